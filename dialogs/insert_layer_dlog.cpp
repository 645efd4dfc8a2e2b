/*
 * Moves one top-level layer from a document read from disk into the open one. The command handler
 * reads the file, makes the dialog and deletes the source at the end; a source with a single layer
 * is inserted without showing the dialog. The list runs from the topmost layer down, and a choice
 * in it reaches the preview as a message. OK leads to InsertLayerFrom, which checks the nesting,
 * copies the styles, takes the layer out of the source and puts it into the destination. The
 * source has to outlive the dialog, since both the dialog and its preview point into it.
 */
#include "insert_layer_dlog.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "app_prefs.h"
#include "command_ids.h"
#include "console_sink.h"
#include "delayed_progress.h"
#include "dialog_ids.h"
#include "document_shell.h"
#include "grouplayer.h"
#include "interface_colors.h"
#include "layer_nesting.h"
#include "layer_wnd.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_filestream.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_path.h"
#include "qv_text_list.h"
#include "raster_blit.h"
#include "raster_fill.h"
#include "vorn_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"
#include "xgraphics.h"

namespace {

// Searches depth first: a vector layer is settled by its shapes, a group by its children at any
// depth, and a layer of another kind counts as using no style. The first match ends the search.
bool LayerUsesStyle(VornLayer* layer, M_Style* style)
{
    if (layer->LayerType() == LT_VECTOR) {
        M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
        for (int32_t i = 0; i < mesh->fNumShapes; i++) {
            // A shape has two style slots, and a match in either is enough; testing one alone
            // would leave some styles behind in the source.
            if (mesh->fShapes[i]->fStyle1 == style || mesh->fShapes[i]->fStyle2 == style)
                return true;
        }
        return false;
    }
    if (!layer->IsGroupType())
        return false;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int32_t i = 0; i < group->fLayers.fCount; i++) {
        if (LayerUsesStyle(static_cast<VornLayer*>(group->fLayers.fItems[i]), style))
            return true;
    }
    return false;
}

} // namespace

LayerPreview::LayerPreview(int32_t width, int32_t height)
    : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    , fDocument(nullptr)
    , fLayer(nullptr)
    , fGraphics(new XGraphics)
{
    QV_View::ResizeTo(width, height);
}

LayerPreview::~LayerPreview()
{
    delete fGraphics;
}

// The current size is the preferred one, so the layout keeps the size given to the constructor.
QV_Point LayerPreview::PreferredSize()
{
    return Size();
}

void LayerPreview::Refresh()
{
    Draw();
    QV_View::Refresh();
}

void LayerPreview::Draw()
{
    QV_PixelBuffer* target = LayerRaster();
    if (!target || !target->pixels)
        return;
    const QV_Point size = Size();
    // The image is kept between drawings and allocated again only when the size has changed or an
    // earlier allocation left no pixels.
    if (fImage.buffer.width != size.x || fImage.buffer.height != size.y || !fImage.buffer.pixels)
        fImage.Allocate(size.x, size.y, 32);
    if (!fImage.buffer.pixels)
        return;
    // The background is laid down first and does not depend on a layer, so an empty preview still
    // shows a plain field: the document's colour, or the preference when there is no document.
    FillRaster(fImage.buffer, fDocument ? fDocument->fBackColor : gPrefs.colBack);
    if (fLayer && fGraphics->SetRaster(&fImage.buffer) == 0) {
        // The preview is a finished picture: no editing overlays, full quality.
        const int32_t quality = gPrefs.qualityFlags;
        // The quality flags are global and shared with other drawing, so they are saved above and
        // put back after EndDraw. A return added between the two would leave the preview's flags
        // in force for the program.
        gPrefs.qualityFlags = kQuickPreviewQualityFlags | kQualityBrushes;
        fGraphics->SetAntialiasing(true);
        fGraphics->fViewMode = QV_Graphics::kViewCentered;
        fGraphics->BeginDraw();
        int32_t mode = DRAW_ABOVE;
        QV_BaseImage scratch;
        if (scratch.Allocate(size.x, size.y, 32) == 0)
            fLayer->Draw(fDocument, fGraphics, &scratch.buffer, mode, nullptr, nullptr, nullptr);
        fGraphics->EndDraw();
        gPrefs.qualityFlags = quality;
    }
    BlitRasterAlpha(fImage.buffer, *target, 0, 0, false);
    if (QV_Graphics* graphics = GetGraphics()) {
        const QV_Rect b = Bounds();
        graphics->SetColorStruct(WidgetOutline);
        // Each side is a rectangle whose opposite edges coincide. The frame is drawn after the
        // picture, which would otherwise cover it.
        graphics->FillRect(b.left, b.top, b.right, b.top);
        graphics->FillRect(b.left, b.bottom, b.right, b.bottom);
        graphics->FillRect(b.left, b.top, b.left, b.bottom);
        graphics->FillRect(b.right, b.top, b.right, b.bottom);
    }
}

// The list counts from the top and the document from the bottom: with 5 layers, item 0 is layer 4
// and item 4 is layer 0. The item is not checked here; -1 would ask for layer 5.
VornLayer* InsertItemLayer(VornDoc* source, int32_t item)
{
    if (!source)
        return nullptr;
    return source->Layer(source->CountLayers() - item - 1);
}

VornLayer* InsertLayerFrom(VornDoc* source, VornDoc* destination, int32_t item, std::string* refusal)
{
    if (!source || !destination || item < 0 || item >= source->CountLayers())
        return nullptr;
    VornLayer* layer = InsertItemLayer(source, item);
    if (!layer)
        return nullptr;
    VornLayer* current = destination->GetSelectedLayer();
    // The depth is tested before anything is changed, which is what lets a refusal leave both
    // documents as they were. With no selected layer the test is made against the top level.
    if (!NestsWithin(layer, current ? current->Parent() : nullptr)) {
        if (refusal)
            *refusal = TooDeepWords();
        return nullptr;
    }
    destination->SetDirty();

    for (int32_t i = source->fStyles.fCount - 1; i >= 0; i--) {
        M_Style* style = source->Style(i);
        if (!style || !LayerUsesStyle(layer, style))
            continue;
        // A layer "Arm" with a style "Skin" gives "Arm - Skin"; if the destination has that name
        // already, "Arm - Skin 2" is tried, then "Arm - Skin 3", until one is free.
        QV_String base(layer->Name().CString());
        base.Append(" - ");
        base.Append(style->fName);
        QV_String name(base.CString());
        for (int32_t n = 2; destination->FindStyle(name.CString()); n++) {
            name = base.CString();
            name.Append(" ");
            name.AppendInt(n);
        }
        // The source's style takes the new name too, so both documents agree on it. RenameStyle
        // comes first because it is given the old name, which the next line overwrites.
        source->RenameStyle(style->fName.CString(), name.CString());
        style->fName = name.CString();
        // The copy goes through the style's record, so its effects are objects of its own.
        auto* copy = new M_Style(0);
        *copy = *style;
        destination->AddStyle(copy);
    }

    source->SetCurFrame(0);
    // From here the layer no longer belongs to the source, so it survives when the command handler
    // deletes that document.
    source->RemoveLayer(layer);

    const int32_t frame = destination->CurFrame();
    if (frame != 0 && frame != 1) {
        // The object starts where the user is: hidden before, its own frame 1 here.
        layer->fVisibility.SetValue(0, false);
        // Read before the next line sets a value at frame 1, after which a key there could not be
        // told from an older one. Only a new key gets the default interpolation.
        const bool hadKey = layer->fVisibility.HasKey(1);
        layer->fVisibility.SetValue(1, true);
        if (!hadKey)
            layer->fVisibility.SetKeyInterp(1, gPrefs.defaultInterp, 0.1f, 0.5f);
        // Only a layer whose current pose is empty is shifted in time. At destination frame 25 the
        // offset becomes 1 - 25 = -24, so the layer is at its own frame 25 - 24 = 1. The total
        // offset it had before is taken out of its current frame.
        if (layer->CurrentPose().IsEmpty()) {
            const int32_t before = layer->TotalTimingOffset();
            layer->SetTimingOffset(1 - frame);
            layer->SetCurFrame(layer->CurFrame() - before);
        }
    }

    // The styles it brought stay through an undo: unused, they change no drawing.
    destination->PrepAddUndo(current ? current->Parent() : nullptr);
    // Beside a layer inside a group, the new one joins that group, and its document is set by hand
    // first. Otherwise the document's own InsertLayer puts it at the top level.
    if (current && current->Parent()) {
        layer->SetDocument(destination);
        current->Parent()->InsertLayer(layer, current, true);
    } else {
        destination->InsertLayer(layer, current, true);
    }
    layer->SetCurFrame(frame);
    destination->SetSelLayer(layer);
    // Done last, when the copied styles and the layer are both in the destination and can be
    // matched to each other.
    destination->ResolveStyleRefs(nullptr);
    return layer;
}

InsertLayerDlog::InsertLayerDlog(VornDoc* source, VornDoc* destination, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/InsertLayer/Title=Insert Object"), owner)
    , fDestination(destination)
    , fSource(source)
{
    fSettingsName = "InsertLayerDlog";
    if (source)
        source->SetCurFrame(1);
    auto* content = new QV_LayoutView(true, 8, 12, 12);
    content->PushH(ALIGN_LEFT, 8);
    fList = new QV_TextList(kInsertLayerListChosen);
    fList->ResizeTo(200, 240);
    content->AddChild(fList);
    fPreview = new LayerPreview(240, 240);
    content->AddChild(fPreview);
    content->Pop();
    AddOkCancelRow(content);
    AddView(content);
}

InsertLayerDlog::~InsertLayerDlog() = default;

// The preview gets the document together with the layer, since it needs both to draw. It is
// redrawn only once the dialog has a window.
void InsertLayerDlog::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kInsertLayerListChosen) {
        fPreview->fDocument = fSource;
        fPreview->fLayer = InsertItemLayer(fSource, fList->SelItem());
        if (fWindow)
            fPreview->Refresh();
        return;
    }
    QV_Dialog::HandleMessage(message);
}

void InsertLayerDlog::ExchangeData(bool apply)
{
    if (!apply) {
        fList->RemoveAllItems();
        // Filled from the last layer to the first, the order InsertItemLayer reverses. Without a
        // source the count starts at -1 and the list stays empty.
        for (int32_t i = fSource ? fSource->CountLayers() - 1 : -1; i >= 0; i--)
            fList->AddItem(fSource->Layer(i)->Name().CString());
        fList->SetSelItem(0);
        // The first item is selected by code, so the message a click would bring is handed over
        // directly to make the preview follow.
        if (fWindow && fList->CountItems() > 0) {
            QV_Message chosen(kInsertLayerListChosen);
            HandleMessage(&chosen);
        }
        return;
    }
    if (fList->SelItem() < 0)
        return;
    std::string refusal;
    // A dialog that was never shown has no window, and then nothing is posted here; the command
    // handler posts for it. Failure without words, as for an item that names no layer, stays
    // silent.
    if (InsertLayerFrom(fSource, fDestination, fList->SelItem(), &refusal) && fWindow) {
        fWindow->PostMessage(MSG_REFRESH_PANELS);
        fWindow->PostMessage(MSG_DOCUMENT_CHANGED);
    } else if (!refusal.empty()) {
        refusal[0] = char(std::toupper(refusal[0]));
        gLayerAlert(fOwnerWindow, Localize("/Dialogs/InsertLayer/NotInserted=The object was not inserted."),
            (refusal + ".").c_str(), Localize("/Strings/OK=OK"), nullptr);
    }
}

// True means the command was dealt with, which includes a file that could not be read; false
// leaves it to other handlers.
bool HandleInsertObjectCommand(VornWnd* owner, int32_t command, const char* path)
{
    if (command != CMD_IMPORT_OBJECT || !path || !owner)
        return false;
    bool opened = false;
    QV_String reason;
    // A large document to import from is read under the pane an opening shows.
    std::unique_ptr<DelayedProgress> progress = owner->OpeningProgress(QV_Path(path).FileName().CString());
    VornDoc* source = DocumentShell::ReadDocumentFile(path, opened, reason, nullptr, progress.get());
    // The pane goes before an alert or the dialog can come up.
    progress.reset();
    if (!source) {
        owner->UnreadableFileAlert(opened, reason.CString());
        return true;
    }
    if (!owner->fDocument)
        owner->NewDocument();
    VornDoc* destination = owner->fDocument;
    if (destination) {
        auto* dialog = new InsertLayerDlog(source, destination, owner);
        if (source->CountLayers() == 1) {
            // Nothing to choose between: the one layer comes in at once.
            dialog->ExchangeData(false);
            dialog->ExchangeData(true);
            delete dialog;
            owner->PostMessage(MSG_REFRESH_PANELS);
            owner->PostMessage(MSG_DOCUMENT_CHANGED);
        } else if (dialog->DoModal() == MSG_OK) {
            owner->PostMessage(MSG_REFRESH_PANELS);
            owner->PostMessage(MSG_DOCUMENT_CHANGED);
        }
        destination->SetCurFrame(destination->CurFrame());
        owner->PostMessage(MSG_REDRAW_VIEWS);
    }
    // Deleted after the dialog is done, because its list, preview and insertion all read from this
    // document.
    delete source;
    return true;
}
