// The content library: a window browsing the "Library" folder beside the program, handing
// double-clicked files to the main window to open or import.

#include "library_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app_folders.h"
#include "box_blur.h"
#include "command_ids.h"
#include "follow_flags.h"
#include "image_file.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "main_layer.h"
#include "media_report.h"
#include "plat_files.h"
#include "plat_time.h"
#include "plat_window.h"
#include "qv_app.h"
#include "qv_base_widget.h"
#include "qv_button.h"
#include "qv_dc.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_movie_reader.h"
#include "qv_scrolling_view.h"
#include "qv_wnd_kind.h"
#include "resource_images.h"
#include "screen_limits.h"
#include "shell_hooks.h"
#include "view_fill.h"
#include "vorn_wnd.h"

namespace {

// FolderView::Scan sends this to its window with the folder in "path", so the breadcrumb follows
// the grid whichever way the folder was reached.
constexpr int32_t kShowFolder = 9301;
constexpr int32_t kFolderUp = 9302;
constexpr int32_t kZoomOut = 9303;
constexpr int32_t kZoomIn = 9304;
// Crumb n gets the id kCrumbFirst + n, with the root as crumb 0, so the id alone tells how deep
// the wanted folder lies. The range has room for 90 crumbs.
constexpr int32_t kCrumbFirst = 9310;
constexpr int32_t kCrumbLast = 9399;
constexpr float kDoubleClickSeconds = 0.5f;

// Set by ToggleLibraryWindow once the window has a handle, and cleared in Closed, in the
// destructor and in CloseLibraryWindow. A null here means that the next toggle opens a window.
LibraryWnd* gLibraryWnd = nullptr;
// The window went with the main window at quit: it was open, and is to open at the next start.
bool gOpenAtQuit = false;

// The fallback of 11 keeps the cell height usable when no widget font is loaded.
int32_t Ascent() { return gWidgetFont ? gWidgetFont->Ascent() : 11; }

// 2.5 gives 3 and -2.5 gives -3; a bare cast would cut both towards zero.
int32_t RoundHalfAway(float v) { return int32_t(v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f)); }

QV_Message* UserSettings() { return gApp ? &gApp->fUserSettings : nullptr; }

// Nearest-neighbour copy of the picture, shrunk to fit the icon size, into the item's own image.
void ShrinkInto(LibraryItem& item, const QV_PixelBuffer& picture, int32_t iconSize, bool blurInPlace)
{
    // The copies below move four bytes a pixel, and the scale divides by the longer side, so other
    // depths and empty pictures are turned away and the item keeps what it shows.
    if (picture.depth != 32 || picture.width <= 0 || picture.height <= 0)
        return;
    // The longer side decides, so both sides fit: 256 x 128 at icon size 64 gives 0.25 and a
    // result of 64 x 32.
    const float scale = float(iconSize) / float(std::max(picture.width, picture.height));
    // Nearest-neighbour sampling skips pixels, so the source is blurred first by about the size of
    // the step: a scale of 0.25 gives radius 3, while a picture just over the icon size gives 0
    // and stays sharp.
    const int32_t radius = RoundHalfAway(1.0f / scale) - 1;
    QV_BaseImage copy;
    QV_PixelBuffer source = picture;
    if (radius > 0) {
        // Only pixels the item owns may be blurred where they are. A shared icon is also drawn by
        // other cells, so it is blurred in a copy, and only for icon sizes below 64; from 64 up it
        // is sampled as it is.
        if (blurInPlace) {
            BoxBlurRGBA(picture, radius);
        } else if (iconSize < 64 && copy.Allocate(picture.width, picture.height, 32) == 0) {
            QV_PixelBuffer to;
            copy.GetPixelBuffer(to);
            // Copied row by row, because the two buffers may pad their rows differently.
            for (int32_t y = 0; y < picture.height; y++)
                std::memcpy(to.pixels + y * to.rowBytes, picture.pixels + y * picture.rowBytes, size_t(picture.width) * 4);
            BoxBlurRGBA(to, radius);
            // These pixels belong to the local image "copy", which has to live until the sampling
            // loop is done.
            source = to;
        }
    }
    // A long thin picture would round to nothing: 1000 x 2 at size 64 gives a height of 0.128,
    // which is raised to 1.
    const int32_t w = std::max(1, RoundHalfAway(scale * float(picture.width)));
    const int32_t h = std::max(1, RoundHalfAway(scale * float(picture.height)));
    // The result goes to an image of its own first, since the source may be the item's own pixels,
    // which are freed further down.
    QV_BaseImage result;
    QV_PixelBuffer out;
    if (result.Allocate(w, h, 32) != 0 || result.GetPixelBuffer(out) != 0)
        return;
    for (int32_t y = 0; y < h; y++) {
        // At scale 0.25 output row 5 reads source row 20. The clamp keeps float rounding from
        // reaching past the last row.
        const int32_t sy = std::min(source.height - 1, int32_t(float(y) / scale));
        for (int32_t x = 0; x < w; x++) {
            const int32_t sx = std::min(source.width - 1, int32_t(float(x) / scale));
            std::memcpy(out.pixels + y * out.rowBytes + x * 4, source.pixels + sy * source.rowBytes + sx * 4, 4);
        }
    }
    item.fOwnImage.Free();
    item.fOwnImage.Allocate(w, h, 32);
    item.fOwnImage.GetPixelBuffer(item.fOwnBuffer);
    for (int32_t y = 0; y < h; y++)
        std::memcpy(item.fOwnBuffer.pixels + y * item.fOwnBuffer.rowBytes, out.pixels + y * out.rowBytes, size_t(w) * 4);
    item.shown = &item.fOwnBuffer;
}

// Why the file gave no picture, as a clause: what stands in the way of reading it, the reader's
// reason, or the fallback.
std::string WhyNoPicture(const char* path, const char* reason, const char* fallback)
{
    const std::string problem = PlatRegularFileProblem(path);
    if (!problem.empty())
        return problem;
    return reason && *reason ? std::string(reason) : WhyNoReaderOpened(path, fallback);
}

// Sets item.shown only on success; on failure it fills in the reason and leaves the caller to
// choose another picture. The item's former image is gone either way.
bool LoadOwn(LibraryItem& item, const char* path, int32_t maxSize, std::string& why)
{
    item.fOwnImage.Free();
    QV_String failure;
    if (LoadImageFile(path, item.fOwnImage, maxSize, &failure) != 0
        || item.fOwnImage.GetPixelBuffer(item.fOwnBuffer) != 0) {
        why = WhyNoPicture(path, failure.CString(), "it is not a picture that can be read");
        return false;
    }
    item.shown = &item.fOwnBuffer;
    return true;
}

bool LoadMovieFrame(LibraryItem& item, const char* path, std::string& why)
{
    QV_MovieReader reader;
    if (!reader.Open(path) || reader.Width() <= 0 || reader.Height() <= 0) {
        why = WhyNoPicture(path, reader.Failure(), "it is not a movie that can be read");
        return false;
    }
    item.fOwnImage.Free();
    if (item.fOwnImage.Allocate(reader.Width(), reader.Height(), 32) != 0
        || item.fOwnImage.GetPixelBuffer(item.fOwnBuffer) != 0)
        return false;
    // A frame a quarter of the way in stands for the movie: frame 25 of 100, and frame 0 when
    // there are fewer than four.
    reader.GetFrame(item.fOwnBuffer, reader.FrameCount() / 4);
    for (int32_t y = 0; y < item.fOwnBuffer.height; y++) {
        // The cell is drawn with alpha, so the fourth byte of each pixel is made opaque, whatever
        // the reader left in it.
        for (int32_t x = 0; x < item.fOwnBuffer.width; x++)
            item.fOwnBuffer.pixels[y * item.fOwnBuffer.rowBytes + x * 4 + 3] = 255;
    }
    item.shown = &item.fOwnBuffer;
    return true;
}

} // namespace

void LibraryItem::LoadThumbnail(int32_t iconSize)
{
    // The old pointer may lead to fOwnBuffer, whose pixels the loaders free, so it is dropped
    // before anything is loaded.
    shown = nullptr;
    const std::string sibling = LibraryThumbnailPath(entry);
    // What does not load is said once, naming the file; the cell shows what it can in its place.
    std::string why;
    // Remembers whether the pixels shown are this item's own rather than a shared icon; ShrinkInto
    // needs that to know if it may blur them in place.
    bool own = !sibling.empty() && LoadOwn(*this, sibling.c_str(), 0, why);
    if (!sibling.empty() && !own)
        ReportUnreadableFile("thumbnail", sibling, why);
    // Reached without a sibling picture and also after a broken one, so a bad thumbnail still
    // leaves the cell with what its kind can offer.
    if (!own) {
        switch (entry.kind) {
        case LibraryKind::Folder:
            shown = GetResourceImage("FolderIcon");
            break;
        case LibraryKind::Document:
            shown = GetResourceImage("DocumentIcon");
            break;
        case LibraryKind::Image:
            own = LoadOwn(*this, entry.path.c_str(), iconSize, why);
            if (!own) {
                shown = GetResourceImage("missing_img");
                ReportUnreadableFile("picture", entry.path, why);
            }
            break;
        case LibraryKind::Video:
            own = LoadMovieFrame(*this, entry.path.c_str(), why);
            if (!own) {
                shown = GetResourceImage("missing_img");
                ReportUnreadableFile("movie", entry.path, why);
            }
            break;
        case LibraryKind::Audio:
            shown = GetResourceImage("AudioIcon");
            break;
        }
    }
    // Pictures that already fit are not enlarged; Draw centres them in the icon square.
    if (shown && (shown->width > iconSize || shown->height > iconSize)) {
        // A copy of the descriptor, because shown may point at fOwnBuffer, which ShrinkInto fills
        // anew.
        const QV_PixelBuffer picture = *shown;
        ShrinkInto(*this, picture, iconSize, own);
    }
}

FolderView::FolderView(QV_ScrollingView* scroller, const char* root)
    : QV_View(FOLLOW_LEFT + FOLLOW_TOP)
    , fScroller(scroller)
    , fRoot(root)
    , fIconSize(64)
    , fCellWidth(96)
    , fCellHeight(64)
    , fColumns(1)
    , fPressed(-1)
    , fDoubleClick(false)
{
    // Stays at 64 when nothing is stored or the stored text is not a number.
    int32_t size = 64;
    QV_String stored;
    if (QV_Message* settings = UserSettings(); settings && settings->FindString("LibraryIconSize", stored)) {
        long value = 0;
        if (std::sscanf(stored.CString(), "%ld", &value) == 1)
            size = QV_ClampExtentToScreen(value);
    }
    QV_String folder;
    // A stored folder counts only while it lies in this root; otherwise browsing starts at the
    // root.
    if (QV_Message* settings = UserSettings(); !settings || !settings->FindString("LibraryCurrentFolder", folder)
        || !LibraryFolderInside(folder.CString(), fRoot.CString()))
        folder = fRoot;
    // Has to come before SetIconSize, which scans fCurrent and so fills the grid for the first
    // time. The view has no window at that point, so LibraryWnd::Opened asks for the first
    // breadcrumb itself.
    fCurrent = folder;
    SetIconSize(size);
}

FolderView::~FolderView()
{
    for (int32_t i = 0; i < fItems.fCount; i++)
        delete Item(i);
}

// Stores the size, works out the cells and scans the folder again, since thumbnails are shrunk to
// the icon size when they load.
void FolderView::SetIconSize(int32_t size)
{
    size = QV_ClampExtentToScreen(size);
    char text[32];
    std::snprintf(text, sizeof text, "%ld", long(size));
    if (QV_Message* settings = UserSettings())
        settings->AddString("LibraryIconSize", text);
    fIconSize = size;
    // Small icons still get 96 pixels for their labels: size 64 gives a cell 96 wide, size 128 one
    // of 136.
    fCellWidth = std::max(size + 8, 96);
    fCellHeight = Ascent() + size + 8;
    fColumns = 1;
    if (!fCurrent.IsEmpty())
        Scan(fCurrent.CString());
}

void FolderView::Zoom(bool in)
{
    // A step that leaves the size alone is dropped here, which spares loading each thumbnail
    // again.
    const int32_t next = LibraryZoomStep(fIconSize, in);
    if (next != fIconSize)
        SetIconSize(next);
}

// Replaces the whole list: the old items are deleted, so pointers to them, and strings inside
// them, are dead once this returns.
void FolderView::Scan(const char* folder)
{
    fCurrent = folder;
    if (QV_Message* settings = UserSettings())
        settings->AddString("LibraryCurrentFolder", folder);
    for (int32_t i = 0; i < fItems.fCount; i++)
        delete Item(i);
    fItems.fCount = 0;
    // A folder that cannot be listed would show as empty without a word.
    if (const std::string problem = LibraryFolderProblem(folder); !problem.empty())
        ReportUnreadableFile("library folder", folder, problem);
    for (const LibraryEntry& entry : ScanLibraryFolder(folder)) {
        auto* item = new LibraryItem;
        item->entry = entry;
        item->LoadThumbnail(fIconSize);
        fItems.Append(item);
    }
    // fPressed is an index into the old list. Without the reset, a quick press on the same cell of
    // the new folder would pass for a double click.
    fPressed = -1;
    Layout();
    // Handled at once rather than posted, so the breadcrumb matches the grid by the time Scan
    // returns.
    if (QV_Wnd* window = Window()) {
        QV_Message message(kShowFolder);
        message.AddString("path", folder);
        window->HandleMessage(&message);
    }
}

QV_Wnd* FolderView::Window() const
{
    // The view sits inside the scroller, so only its ancestors know the layer.
    QV_Layer* layer = OwnerLayer();
    return layer ? layer->fWindow : nullptr;
}

void FolderView::Layout()
{
    // Rectangles include their last pixel, hence the + 1: 0 to 319 is 320 wide. Without a scroller
    // that width is assumed.
    const int32_t visible = fScroller ? std::max(1, fScroller->ContentBounds().right - fScroller->ContentBounds().left + 1) : 320;
    fColumns = std::max(1, visible / fCellWidth);
    // Seven items in 3 columns with cells 83 high need (7 / 3 + 1) * 83 + 16 = 265, the 16 being
    // the margins of 8 above and below. The product is taken in 64 bits so that a huge folder
    // cannot overflow before the clamp.
    ResetSize(visible, QV_ClampToScreen((int64_t(fItems.fCount) / fColumns + 1) * fCellHeight + 16, kQV_ViewLimit));
    if (fScroller)
        fScroller->UpdateScrollBars();
    if (QV_Layer* layer = OwnerLayer()) {
        layer->Draw();
        layer->Flush();
    }
}

// The inverse of the cell placement in Draw; the margin of 8 and the cell sizes must stay the same
// in both. With cells of 96 x 83 in 3 columns, the point (200, 100) is column 2, row 1, so index
// 5.
int32_t FolderView::ItemAt(int32_t x, int32_t y) const
{
    if (x < 8 || y < 8)
        return -1;
    const int32_t column = (x - 8) / fCellWidth;
    // Without this check, the strip right of the last column would count as the first cell of the
    // next row.
    if (column >= fColumns)
        return -1;
    const int32_t index = ((y - 8) / fCellHeight) * fColumns + column;
    return index < fItems.fCount ? index : -1;
}

void FolderView::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    fDoubleClick = false;
    for (int32_t i = 0; i < fItems.fCount; i++)
        Item(i)->selected = false;
    const int32_t index = ItemAt(x, y);
    // Timed by when the presses happened: the program may get to the second long after.
    const PlatEventTime pressed = QV_PressTime(Window());
    // Both presses must hit the same item. The flag is only noted here; the item opens in MouseUp.
    if (index >= 0 && index == fPressed && PlatSecondsBetween(fPressTime, pressed) < kDoubleClickSeconds)
        fDoubleClick = true;
    if (index >= 0)
        Item(index)->selected = true;
    fPressed = index;
    fPressTime = pressed;
    Draw();
    Refresh();
}

void FolderView::MouseUp(int32_t, int32_t, int32_t, int32_t, QV_Message*)
{
    // The index is checked again, as the list may have changed between press and release.
    const bool open = fDoubleClick && fPressed >= 0 && fPressed < fItems.fCount;
    fDoubleClick = false;
    if (!open)
        return;
    LibraryItem* item = Item(fPressed);
    if (item->entry.kind == LibraryKind::Folder) {
        // A copy, because Scan deletes the items and this path would go with its item.
        const std::string folder = item->entry.path;
        Scan(folder.c_str());
        return;
    }
    QV_Wnd* window = Window();
    VornWnd* main = window ? dynamic_cast<VornWnd*>(window->fParent) : nullptr;
    // Without a main window, or with no document in it, the choice is made as for no open
    // document.
    const int32_t command = LibraryCommandFor(item->entry.kind, main && main->fDocument);
    if (!window || command == 0)
        return;
    QV_Message message(command);
    message.AddString("path", item->entry.path.c_str());
    // The command is not one of the library window's own, so its HandleMessage passes it on to
    // QV_Wnd.
    window->HandleMessage(&message);
}

void FolderView::Draw()
{
    QV_Graphics* g = FillViewBounds(this, WindowBackground, true);
    if (!g)
        return;
    const int32_t ascent = Ascent();
    for (int32_t i = 0; i < fItems.fCount; i++) {
        LibraryItem* item = Item(i);
        const int32_t left = 8 + (i % fColumns) * fCellWidth;
        const int32_t top = 8 + (i / fColumns) * fCellHeight;
        if (item->selected) {
            g->SetColorStruct(Selection);
            g->FillRoundRect(ScaledMetric3(), left, top, left + fCellWidth - 1, top + fCellHeight - 1);
            g->SetColorStruct(WidgetOutline);
            g->FrameRoundRect(ScaledMetric3(), left, top, left + fCellWidth - 1, top + fCellHeight - 1);
        }
        if (item->shown) {
            // Centred in the cell's width and in the icon square above the label.
            const float x = float(left + (fCellWidth - item->shown->width) / 2);
            const float y = float(top + (fIconSize - item->shown->height) / 2);
            g->DrawImageAlpha(item->shown, x, y, false);
        }
        if (gWidgetFont) {
            QV_Path path(item->entry.path.c_str());
            const QV_String label = item->entry.kind == LibraryKind::Folder ? path.FileName() : path.BaseName();
            const int32_t boxLeft = left + 4;
            const int32_t boxRight = left + fCellWidth - 5;
            const int32_t width = gWidgetFont->StringWidth(label.CString());
            // A label that fits is centred, a longer one starts at the left edge so that the clip
            // cuts its end: in a cell of 96 the box is 88 wide, and a label of 40 starts 24 pixels
            // in.
            const int32_t x = width < boxRight - boxLeft + 1 ? boxLeft + (boxRight - boxLeft + 1 - width) / 2 : boxLeft;
            const int32_t labelTop = top + fIconSize;
            g->SetClipRect(boxLeft, labelTop, boxRight, labelTop + ascent + 4);
            g->SetFont(gWidgetFont);
            g->SetColorStruct(Text);
            g->MoveTo(x, labelTop + ascent);
            g->DrawText(label.CString(), 0);
            g->ResetClip();
        }
    }
    g->EndDraw();
}

LibraryLayer::LibraryLayer(const char* root)
    : QV_Layer(FOLLOW_LEFT + FOLLOW_TOP + FOLLOW_RIGHT + FOLLOW_BOTTOM)
    , fBreadcrumb(nullptr)
{
    fZoomRow = new QV_LayoutView(false, 2, 0, 0);
    fZoomRow->AddChild(new QV_Button(GetResourceImage("zoom_out"), Localize("/Windows/Library/ZoomOut=Zoom Out"),
        false, kZoomOut, FOLLOW_LEFT + FOLLOW_TOP));
    fZoomRow->AddChild(new QV_Button(GetResourceImage("zoom_in"), Localize("/Windows/Library/ZoomIn=Zoom In"), false,
        kZoomIn, FOLLOW_LEFT + FOLLOW_TOP));
    fZoomRow->Layout();
    AddView(fZoomRow);
    fScroller = new QV_ScrollingView(320, 240 - ScaledMetric20(), FOLLOW_LEFT + FOLLOW_TOP + FOLLOW_RIGHT + FOLLOW_BOTTOM);
    fScroller->MoveTo(0, ScaledMetric20());
    fScroller->fDrawFrame = false;
    AddView(fScroller);
    // The scroller must exist first: the view's constructor already lays out its grid by the
    // scroller's width.
    fFolderView = new FolderView(fScroller, root);
    fScroller->fContent = fFolderView;
    fScroller->fClipView->AddChild(fFolderView);
}

void LibraryLayer::PlaceZoomRow()
{
    const QV_Rect zoom = fZoomRow->fFrame;
    const int32_t width = fFrame.right - fFrame.left + 1;
    // Right-aligned with two pixels to spare: a row 50 wide in a layer of 320 starts at 268.
    fZoomRow->MoveTo(width - (zoom.right - zoom.left + 1) - 2, 1);
}

// The number of columns depends on the width, so the grid is laid out again: 320 visible pixels
// hold 3 columns of 96, 400 hold 4.
void LibraryLayer::FrameResized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    QV_Layer::FrameResized(oldWidth, oldHeight, newWidth, newHeight);
    PlaceZoomRow();
    if (fFolderView)
        fFolderView->Layout();
}

QV_Path LibraryRoot()
{
    QV_Path root = AppFolder();
    root.Append("Library");
    return root;
}

LibraryWnd::LibraryWnd(QV_Wnd* owner)
    : QV_Wnd(kToolWindow, Localize("/Windows/Library/Title=Content Library"), true, owner, 32, 32, 287, 159)
    , fLayer(nullptr)
    , fCrumbCount(0)
{
    // Without a platform window nothing else is set up; ToggleLibraryWindow sees the missing
    // handle and deletes the object.
    if (!fHwnd)
        return;
    ResizeTo(320, 240);
    PlaceOverCanvas(owner);
    fLocationName = "LibraryWnd";
    fShapeName = "LibraryWnd";
    Show();
}

void LibraryWnd::PlaceOverCanvas(QV_Wnd* owner)
{
    const QV_Rect screen = UsableScreenRect();
    // The fallback near the screen's lower right corner, kept when there is no main window layer
    // to ask or the canvas is too small.
    int32_t x = screen.right - 560;
    int32_t y = screen.bottom - 272;
    // The main window fills the screen, so the screen's corner is one of its panels (the
    // timeline); the canvas's lower right corner hides no panel.
    auto* main = dynamic_cast<VornWnd*>(owner);
    int32_t clientX = 0;
    int32_t clientY = 0;
    if (main && main->fMainLayer
        && PlatWindowClientPosition(main->fHwnd, clientX, clientY)) {
        const QV_Rect canvas = main->fMainLayer->CanvasArea();
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        PlatWindowFrameExtents(fHwnd, left, top, right, bottom);
        // The size limits apply when the window shows.
        const QV_Rect client = Bounds();
        QV_Point minimum;
        QV_Point maximum;
        SizeLimits(minimum, maximum);
        // Measured as the window will be once shown: a client 240 high counts as 256, the minimum
        // of SizeLimits, and the frame comes on top.
        const int32_t outerWidth = std::max(client.right - client.left + 1, minimum.x) + left + right;
        const int32_t outerHeight = std::max(client.bottom - client.top + 1, minimum.y) + top + bottom;
        constexpr int32_t kInset = 8;
        // The inset must fit on both sides: an outer size of 330 x 290 needs a canvas of at least
        // 346 x 306.
        if (canvas.right - canvas.left + 1 >= outerWidth + 2 * kInset
            && canvas.bottom - canvas.top + 1 >= outerHeight + 2 * kInset) {
            // The canvas is given within the main window's client area, so the client's screen
            // position is added.
            x = clientX + canvas.right - kInset - outerWidth;
            y = clientY + canvas.bottom - kInset - outerHeight;
        }
    }
    MoveOuterTo(x, y);
}

LibraryWnd::~LibraryWnd()
{
    if (gLibraryWnd == this)
        gLibraryWnd = nullptr;
}

void LibraryWnd::Opened()
{
    const QV_Rect bounds = Bounds();
    const int32_t width = bounds.right - bounds.left + 1;
    const int32_t height = bounds.bottom - bounds.top + 1;
    // Building the layer already scans the first folder, at the scroller's provisional size; the
    // calls below bring everything to the real size and lay the grid out again.
    fLayer = new LibraryLayer(LibraryRoot().CString());
    fLayer->ResizeTo(width, height);
    fLayer->PlaceZoomRow();
    fLayer->fScroller->ResizeTo(width, height - ScaledMetric20());
    AddLayer(fLayer);
    fLayer->fFolderView->Layout();
    // The scan in the view's constructor had no window to tell, so the first breadcrumb is asked
    // for here, once fLayer is set.
    QV_Message message(kShowFolder);
    message.AddString("path", fLayer->fFolderView->fCurrent.CString());
    HandleMessage(&message);
}

void LibraryWnd::Closed()
{
    // CloseLibraryWindow clears the pointer beforehand, so closing by command skips this. A window
    // still registered here notes whether it went because the program is quitting.
    if (gLibraryWnd == this) {
        gLibraryWnd = nullptr;
        gOpenAtQuit = gApp && gApp->fQuitting;
    }
    QV_Wnd::Closed();
}

void LibraryWnd::SizeLimits(QV_Point& minimum, QV_Point& maximum)
{
    minimum = { 256, 256 };
    maximum = { 8192, 8192 };
}

void LibraryWnd::RebuildBreadcrumb(const char* folder)
{
    if (!fLayer)
        return;
    // A newly listed folder starts at its top.
    if (fLayer->fScroller && fLayer->fScroller->fVScroll)
        fLayer->fScroller->fScrollY = 0;
    if (fLayer->fBreadcrumb) {
        fLayer->RemoveView(fLayer->fBreadcrumb);
        delete fLayer->fBreadcrumb;
        fLayer->fBreadcrumb = nullptr;
    }
    const std::vector<std::string> parts = LibraryBreadcrumb(folder, fLayer->fFolderView->fRoot.CString());
    auto* row = new QV_LayoutView(false, 2, 0, 0);
    for (size_t i = 0; i < parts.size() && kCrumbFirst + int32_t(i) <= kCrumbLast; i++)
        row->AddChild(new QV_ShortButton(parts[i].c_str(), kCrumbFirst + int32_t(i)));
    row->Layout();
    row->MoveTo(1, 1);
    fCrumbCount = int32_t(std::min<size_t>(parts.size(), kCrumbLast - kCrumbFirst + 1));
    fLayer->fBreadcrumb = row;
    fLayer->AddView(row);
    fLayer->Draw();
    fLayer->Flush();
}

void LibraryWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    FolderView* view = fLayer ? fLayer->fFolderView : nullptr;
    // The window shows files, not the document, so a document change needs no work and goes no
    // further.
    if (what == MSG_DOCUMENT_CHANGED)
        return;
    if (what == kShowFolder) {
        QV_String path;
        if (message->FindString("path", path))
            RebuildBreadcrumb(path.CString());
        return;
    }
    if (what == kFolderUp) {
        if (view && view->fCurrent != view->fRoot)
            view->Scan(LibraryFolderUp(view->fCurrent.CString(), view->fRoot.CString(), 1).c_str());
        return;
    }
    if (what == kZoomOut || what == kZoomIn) {
        if (view)
            view->Zoom(what == kZoomIn);
        return;
    }
    if (what >= kCrumbFirst && what <= kCrumbLast) {
        const int32_t n = what - kCrumbFirst;
        // The last crumb is the folder shown and does nothing. For Library, a, b, c the count is
        // 4, so pressing crumb 1 goes up 4 - 1 - 1 = 2 levels, to a.
        if (view && n < fCrumbCount - 1)
            view->Scan(LibraryFolderUp(view->fCurrent.CString(), view->fRoot.CString(), fCrumbCount - 1 - n).c_str());
        return;
    }
    QV_Wnd::HandleMessage(message);
}

void ToggleLibraryWindow(VornWnd* owner)
{
    if (gLibraryWnd) {
        CloseLibraryWindow(owner);
        return;
    }
    gOpenAtQuit = false;
    auto* window = new LibraryWnd(owner);
    // A window that could not be made is never registered, so the next toggle tries again.
    if (!window->fHwnd) {
        delete window;
        return;
    }
    gLibraryWnd = window;
}

bool LibraryWindowOpen(VornWnd*) { return gLibraryWnd != nullptr || gOpenAtQuit; }

void CloseLibraryWindow(VornWnd*)
{
    if (gLibraryWnd && gLibraryWnd->fHwnd) {
        LibraryWnd* window = gLibraryWnd;
        // Cleared before the window is destroyed, so that Closed does not take this for a window
        // lost at quit.
        gLibraryWnd = nullptr;
        PlatWindowDestroy(window->fHwnd);
    }
}

void InstallLibraryHooks()
{
    gShellHooks.toggleLibrary = ToggleLibraryWindow;
    gShellHooks.libraryOpen = LibraryWindowOpen;
    gShellHooks.closeLibrary = CloseLibraryWindow;
}
