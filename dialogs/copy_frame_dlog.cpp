// Copy Current Frame: the values the current frame shows become keys at another frame.
#include <algorithm>

#include "dialog_ids.h"
#include "edit_dialogs.h"
#include "frame_limits.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_check_box.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// Any frame of a document's range.
constexpr int32_t kMaxTarget = kMaxDocumentFrame;

// Both frames are on the document's timeline; CopyOne shifts them to the layer's own.
struct CopyTarget {
    int32_t docFrame;
    int32_t target;
};

// Visitor for the channel walks; data points to the CopyTarget on ExchangeData's stack. The same
// offset goes on both frames: with an offset of 5, a copy from document frame 10 to 30 reads the
// channel at 15 and writes its key at 35.
void CopyOne(AnimChannel* channel, int32_t offset, void* data)
{
    const auto* copy = static_cast<const CopyTarget*>(data);
    CopyChannelValue(channel, copy->docFrame + offset, copy->target + offset);
}

} // namespace

// The selected layer is taken once, here. If none is selected, fLayer stays null, fRows builds no
// rows, and only the entire-document choice can still copy something.
CopyFrameDlog::CopyFrameDlog(VornDoc* document, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/CopyFrame/Title=Copy Current Frame"), owner)
    , fDocument(document)
    , fLayer(document ? document->GetSelectedLayer() : nullptr)
{
    fSettingsName = "CopyFrameDlog";
    auto* content = new QV_LayoutView(true, 8, 8, 8);
    fEntireDocument = new QV_CheckBox(
        Localize("/Dialogs/CopyFrame/CopyEntireDocument=Copy entire document"), kCopyFrameEntireDocument);
    content->AddChild(fEntireDocument);
    content->PushH(ALIGN_CENTER, 8);
    content->AddChild(new QV_StaticText(Localize("/Dialogs/CopyFrame/CopyToFrame=Copy to frame")), ALIGN_CENTER);
    fFrame = new QV_TextControl(48, "", 0, FIELD_UINT);
    content->AddChild(fFrame);
    content->Pop();
    content->AddChild(new QV_StaticText(Localize("/Dialogs/CopyFrame/CopyChannels=Copy the following channels:")));
    fRows.Build(content, fLayer);
    AddOkCancelRow(content);
    AddView(content);
}

CopyFrameDlog::~CopyFrameDlog() = default;

void CopyFrameDlog::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kCopyFrameEntireDocument) {
        // The entire-document copy passes no rows to the walk, so the check boxes have no effect
        // while it is on.
        fRows.EnableAll(!fEntireDocument->Value());
        return;
    }
    QV_Dialog::HandleMessage(message);
}

void CopyFrameDlog::ExchangeData(bool apply)
{
    if (!apply) {
        fFrame->SetValue(0);
        fFrame->SelectAll();
        SetFocus(fFrame);
        return;
    }
    if (!fDocument)
        return;
    CopyTarget copy { fDocument->CurFrame(), fFrame->WideIntValue() };
    // An OK that moves nothing (no channel chosen, keys onto themselves) leaves no step and no
    // modified mark.
    const VornDoc::EditMark mark = fDocument->MarkEdit();
    if (fEntireDocument->Value()) {
        fDocument->PrepUndo(nullptr);
        fDocument->SetDirty();
        // Null rows with recursion take every channel of each layer and of the layers nested in
        // groups, except those of selection-only rows.
        for (int32_t i = 0; i < fDocument->CountLayers(); i++)
            ForEachChosenChannel(fDocument, fDocument->Layer(i), nullptr, true, CopyOne, &copy);
        // The camera channels belong to the document, so the layer loop does not reach them; they
        // are visited with offset 0.
        ForEachCameraChannel(fDocument, CopyOne, &copy);
        fDocument->DropUnchangedStep(mark);
        return;
    }
    if (!fLayer)
        return;
    fDocument->PrepUndo(fLayer);
    fDocument->SetDirty();
    // Without recursion, a selected group copies its own checked channels and leaves its children
    // alone.
    ForEachChosenChannel(fDocument, fLayer, &fRows, false, CopyOne, &copy);
    fDocument->DropUnchangedStep(mark);
}

// An out-of-range frame is refused, not silently used: the field then shows the nearest allowed
// one, 0 for -5. An entire-document copy also needs the first button, Yes, which answers 0.
bool CopyFrameDlog::OnValidate()
{
    const int32_t target = fFrame->WideIntValue();
    if (target < 0 || target > kMaxTarget) {
        fFrame->SetValue(std::clamp(target, 0, kMaxTarget));
        return false;
    }
    if (!fEntireDocument->Value())
        return true;
    // The question is the dialog's own, so that nothing in the dialog can be pressed while it
    // is asked.
    return gEditDialogAlert(fWindow ? fWindow : fOwnerWindow, ALERT_WARNING,
               Localize("/Dialogs/CopyFrame/AreYouSure=Are you sure you want to copy this frame for the entire document?"),
               Localize("/Dialogs/CopyFrame/NoUndo=This action cannot be undone."), Localize("/Strings/Yes=Yes"),
               Localize("/Strings/No=No"))
        == 0;
}
