// The Style panel's swatch picture: the swatches folder's menu, loading a picture, drawing it and
// picking colours from it.
#include "style_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app_folders.h"
#include "file_dialogs.h"
#include "file_kinds.h"
#include "image_file.h"
#include "image_format_registry.h"
#include "interface_colors.h"
#include "main_layout.h"
#include "media_report.h"
#include "meshlayer.h"
#include "panel_ids.h"
#include "plat_files.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_dynamic_text.h"
#include "qv_graphics.h"
#include "qv_layer.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_path.h"
#include "qv_text_control.h"
#include "style_dialog.h"
#include "view_fill.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// BuildSwatchMenu numbers its items upward from CMD_SWATCH_FIRST, so this limit also bounds the
// range of command ids the swatches take up.
constexpr int32_t kMaxSwatches = 100;

// A half goes away from zero: 29.5 becomes 30 and -29.5 becomes -30.
int32_t RoundHalfAway(float value)
{
    return int32_t(std::lround(value));
}

QV_Path SwatchesFolder()
{
    QV_Path folder = AppFolder();
    folder.Append("swatches");
    return folder;
}

} // namespace

std::vector<std::string> ListSwatchFiles(const char* folder)
{
    std::vector<std::string> names;
    if (!folder)
        return names;
    for (const std::string& name : PlatListFolder(folder)) {
        // The limit counts the pictures taken and not the folder entries looked at, so files of
        // other kinds use up no places.
        if (names.size() == size_t(kMaxSwatches))
            break;
        QV_Path path(folder);
        path.Append(name.c_str());
        // The name is judged first, so the disk is asked only about names that look like pictures.
        // The second test drops a folder that happens to be named like one.
        if (MediaTypeOf(name.c_str()) == "image"
            && PlatKindOfFile(path.CString()) == PlatFileKind::kRegular)
            names.push_back(name);
    }
    return names;
}

void StyleWnd::BuildSwatchMenu()
{
    // Earlier panels left the menu detached; every panel lists the folder afresh.
    delete gSwatchMenu;
    gSwatchMenu = new QV_Menu("Color Swatches");
    // Freeing the picture brings its width to zero, which the loop below reads as "nothing loaded
    // yet".
    gSwatchImage.Free();
    const QV_Path folder = SwatchesFolder();
    int32_t id = CMD_SWATCH_FIRST;
    for (const std::string& name : ListSwatchFiles(folder.CString())) {
        gSwatchMenu->AddItem(name.c_str(), 0, id);
        // The first picture that loads becomes the shown one and gets the check mark. If a file
        // fails, the width stays zero and the next name is tried, so one bad file does not leave
        // the pad empty.
        if (gSwatchImage.Width() == 0) {
            QV_Path path = folder;
            path.Append(name.c_str());
            if (LoadSwatch(path.CString()))
                gSwatchMenu->SetChecked(id, true);
        }
        id++;
    }
    gSwatchMenu->AddItem("", 0, 0);
    gSwatchMenu->AddItem(Localize("/Windows/Style/CustomImage=Custom Image..."), 0, CMD_STYLE_SWATCH_IMAGE);
}

// Only the file name is kept in the menu, as the item's label, so the path is built again from the
// swatches folder. With no menu or no checked item the current picture stays.
void StyleWnd::LoadCheckedSwatch()
{
    const QV_String name = gSwatchMenu ? gSwatchMenu->FirstCheckedLabel() : QV_String();
    if (!name.IsEmpty()) {
        QV_Path path = SwatchesFolder();
        path.Append(name.CString());
        LoadSwatch(path.CString());
    }
}

// Reads into a local image first, so a file that cannot be read leaves gSwatchImage untouched.
// Returns true only once the new pixels are in place.
bool StyleWnd::LoadSwatch(const char* path)
{
    QV_BaseImage loaded;
    QV_String failure;
    if (!path || LoadImageFile(path, loaded, 0, &failure) != 0 || loaded.Width() <= 0) {
        // The swatch pad would stay as it was, as if the choice were not taken.
        if (path && *path) {
            const std::string problem = PlatRegularFileProblem(path);
            // A problem with the file itself is reported before the decoder's message, and the
            // general wording is used only when both are empty.
            ReportUnreadableFile("swatch", path,
                !problem.empty() ? problem : failure.IsEmpty() ? "it is not a picture that can be read" : failure.CString());
        }
        return false;
    }
    if (gSwatchImage.Allocate(loaded.Width(), loaded.Height(), 32) != 0)
        return false;
    const QV_PixelBuffer& from = loaded.buffer;
    QV_PixelBuffer& to = gSwatchImage.buffer;
    // Rows are copied one at a time because the two buffers may pad their rows differently. Each
    // row carries four bytes per pixel.
    for (int32_t row = 0; row < from.height; row++)
        std::memcpy(to.pixels + size_t(row) * size_t(to.rowBytes), from.pixels + size_t(row) * size_t(from.rowBytes),
            size_t(from.width) * 4);
    // Without graphics to draw on, the picture is still loaded and simply waits for the next Draw.
    if (GetGraphics()) {
        Draw();
        QV_View::Refresh();
    }
    return true;
}

// Works out where the picture lies in the panel's own coordinates, edges inclusive, and sets
// fSwatchScale on the way. PickAt divides by that scale, so it must call this first. With no pad
// or no picture, right is less than left, which Draw takes as nothing to show.
QV_Rect StyleWnd::PictureRect()
{
    QV_Rect rect { 0, 0, -1, -1 };
    fSwatchScale = 1;
    if (!fSwatchPad)
        return rect;
    const QV_Rect pad = fSwatchPad->FrameInLayer();
    const QV_Rect panel = FrameInLayer();
    const int32_t left = pad.left - panel.left;
    const int32_t top = pad.top - panel.top;
    const int32_t padWidth = RectWidth(pad);
    const int32_t padHeight = RectHeight(pad);
    const int32_t width = gSwatchImage.Width();
    const int32_t height = gSwatchImage.Height();
    if (width <= 0 || height <= 0)
        return rect;
    // A picture that fits is never enlarged: it is centred across the pad and set at its top. A
    // width of 41 in a pad of 100 starts 30 pixels in.
    if (width <= padWidth && height <= padHeight) {
        rect.left = left + RoundHalfAway(float(padWidth - width) / 2);
        rect.top = top;
        rect.right = rect.left + width - 1;
        rect.bottom = top + height - 1;
        return rect;
    }
    const float sx = float(padWidth) / float(width);
    const float sy = float(padHeight) / float(height);
    fSwatchScale = std::min(sx, sy);
    // The tighter direction sets the scale and the other is centred. A 200 by 100 picture in a 100
    // by 80 pad has sx 0.5 and sy 0.8, so it is shown 100 by 50, starting 15 pixels down.
    if (sx < sy) {
        const int32_t shown = RoundHalfAway(float(height) * fSwatchScale);
        rect.left = left;
        rect.right = left + padWidth - 1;
        rect.top = top + RoundHalfAway(float(padHeight - shown) / 2);
        rect.bottom = rect.top + shown - 1;
    } else {
        const int32_t shown = RoundHalfAway(float(width) * fSwatchScale);
        rect.top = top;
        rect.bottom = top + padHeight - 1;
        rect.left = left + RoundHalfAway(float(padWidth - shown) / 2);
        rect.right = rect.left + shown - 1;
    }
    return rect;
}

void StyleWnd::Draw()
{
    QV_Graphics* graphics = FillViewBounds(this, WindowBackground);
    if (!graphics)
        return;
    QV_DockingView::Draw();
    const QV_Rect rect = PictureRect();
    if (rect.right < rect.left || !(graphics = GetGraphics()))
        return;
    graphics->SetColorStruct(WindowBackground);
    graphics->FillRect(rect.left, rect.top, rect.right, rect.bottom);
    // Equal sizes mean a scale of 1, so the pixels are drawn without resampling.
    if (RectWidth(rect) == gSwatchImage.Width() && RectHeight(rect) == gSwatchImage.Height())
        graphics->DrawImage(&gSwatchImage.buffer, float(rect.left), float(rect.top));
    else
        graphics->DrawImageScaled(&gSwatchImage.buffer, float(rect.left), float(rect.top), float(RectWidth(rect)),
            float(RectHeight(rect)));
    graphics->SetColor(0, 0, 0, 255);
    // The frame lies one pixel outside the picture and covers none of its colours.
    graphics->FrameRect(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
}

void StyleWnd::PickerPress(int32_t x, int32_t y, bool left, bool right, int32_t modifiers)
{
    const QV_Rect rect = PictureRect();
    if (gSwatchImage.Width() <= 0 || x < rect.left || x > rect.right || y < rect.top || y > rect.bottom)
        return;
    fPicking = true;
    fPickDocument = fDocument;
    // The mark is taken before PrepareUndo, so that PickerRelease can tell which step belongs to
    // this pick.
    if (fDocument)
        fPickMark = fDocument->MarkEdit();
    if (!PrepareUndo())
        return;
    PickAt(x, y, left, right, modifiers);
}

void StyleWnd::PickerMove(int32_t x, int32_t y, bool left, bool right, int32_t modifiers)
{
    if (fPicking && (left || right))
        PickAt(x, y, left, right, modifiers);
}

void StyleWnd::PickerRelease()
{
    fPicking = false;
    // A pick of the colour the shape had keeps no step. A colour posted by the last move and not
    // yet set is set after this, outside the pick, and weighed as an edit of its own.
    if (fPickDocument && fPickDocument == fDocument)
        fPickDocument->DropUnchangedStep(fPickMark);
    fPickDocument = nullptr;
    fEditOpen = false;
}

void StyleWnd::PickAt(int32_t x, int32_t y, bool left, bool right, int32_t modifiers)
{
    const QV_Rect rect = PictureRect();
    const QV_PixelBuffer& picture = gSwatchImage.buffer;
    if (picture.width <= 0)
        return;
    // Turns a panel position back into a picture pixel: at scale 0.5, 30 pixels from the left edge
    // is column 60. A drag may leave the picture, and the clamp then holds it to the nearest edge
    // pixel.
    const int32_t column = std::clamp(RoundHalfAway(float(x - rect.left) / fSwatchScale), 0, picture.width - 1);
    const int32_t row = std::clamp(RoundHalfAway(float(y - rect.top) / fSwatchScale), 0, picture.height - 1);
    const uint8_t* pixel = picture.pixels + size_t(row) * size_t(picture.rowBytes) + size_t(column) * 4;
    QV_ColorSwatch* target = nullptr;
    int32_t message = 0;
    // The right button, or any modifier with either button, picks the line colour; a plain left
    // press picks the fill.
    if (right || modifiers != 0) {
        target = fLineSwatch;
        message = MSG_STYLE_LINE_COLOR;
    } else if (left) {
        target = fFillSwatch;
        message = MSG_STYLE_FILL_COLOR;
    }
    if (!target || !target->IsEnabled())
        return;
    // The pixel's bytes are stored blue, green, red. The swatch keeps its own alpha, so picking
    // changes the colour but not the opacity.
    target->SetValue(rgb_color { pixel[2], pixel[1], pixel[0], target->Value().a });
    PostMessage(message);
}

// Serves both halves of choosing a custom image. Without a path in the message it opens the
// dialog, handing over this same command; with a path it loads that file.
void StyleWnd::SwatchImage(QV_Message* message)
{
    QV_String path;
    if (message->FindString("path", path)) {
        // Chosen anew, a picture that cannot be read is said again.
        ForgetReportsOf(path.CString());
        LoadSwatch(path.CString());
    }
    else
        RunOpenFileDialog(Localize("/Windows/Style/SelectImage=Select Image"), this, Window(),
            CMD_STYLE_SWATCH_IMAGE, "Image Files", ImageOpenFilter.CString());
}
