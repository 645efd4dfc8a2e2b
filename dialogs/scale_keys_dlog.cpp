// Rescale Keyframes: the keys of a frame range spread over a new range, later keys following
// the range's end.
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

// As far as a document's frames reach, so that keys anywhere in a document's range can be scaled.
constexpr int32_t kMaxFrame = kMaxDocumentFrame;

// Carries the dialog's four frames through the untyped data pointer of the channel walks.
// ExchangeData keeps it on its stack, so the pointer is good only while a walk runs.
struct RescaleRun {
    KeyRescale rescale;
};

void RescaleOne(AnimChannel* channel, int32_t offset, void* data)
{
    RescaleChannel(channel, static_cast<const RescaleRun*>(data)->rescale, offset);
}

QV_TextControl* FrameField()
{
    return new QV_TextControl(48, "", 0, FIELD_UINT);
}

// Writes the corrected value; the dialog then stays open.
bool Correct(QV_TextControl* field, int32_t value)
{
    field->SetValue(value);
    return false;
}

} // namespace

// The layer is looked up once, here, so the rows, the duration and the rescale all refer to the
// layer selected when the dialog was made. A null document leaves it null. The frame fields stay
// empty until ExchangeData(false) fills them.
ScaleKeysDlog::ScaleKeysDlog(VornDoc* document, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/ScaleKeys/Title=Rescale Keyframes"), owner)
    , fDocument(document)
    , fLayer(document ? document->GetSelectedLayer() : nullptr)
{
    fSettingsName = "ScaleKeysDlog";
    auto* content = new QV_LayoutView(true, 8, 8, 8);
    fEntireDocument
        = new QV_CheckBox(Localize("/Dialogs/ScaleKeys/RescaleEntireDocument=Rescale entire document"),
            kScaleKeysEntireDocument);
    content->AddChild(fEntireDocument);
    content->PushH(ALIGN_CENTER, 8);
    content->PushV(ALIGN_RIGHT, 8);
    content->AddChild(new QV_StaticText(Localize("/Dialogs/ScaleKeys/StartFrame=Start frame")));
    content->AddChild(new QV_StaticText(Localize("/Dialogs/ScaleKeys/NewStartFrame=New start frame")));
    content->Pop();
    content->PushV(ALIGN_LEFT, 8);
    fStart = FrameField();
    fNewStart = FrameField();
    content->AddChild(fStart);
    content->AddChild(fNewStart);
    content->Pop();
    content->PushV(ALIGN_RIGHT, 8);
    content->AddChild(new QV_StaticText(Localize("/Dialogs/ScaleKeys/EndFrame=End frame")));
    content->AddChild(new QV_StaticText(Localize("/Dialogs/ScaleKeys/NewEndFrame=New end frame")));
    content->Pop();
    content->PushV(ALIGN_LEFT, 8);
    fEnd = FrameField();
    fNewEnd = FrameField();
    content->AddChild(fEnd);
    content->AddChild(fNewEnd);
    content->Pop();
    content->Pop();
    content->AddChild(
        new QV_StaticText(Localize("/Dialogs/ScaleKeys/RescaleFollowingChannels=Rescale the following channels:")));
    fRows.Build(content, fLayer);
    AddOkCancelRow(content);
    AddView(content);
}

ScaleKeysDlog::~ScaleKeysDlog() = default;

// Reads the check box at each call, so after a toggle it already answers for the new scope.
// Without a document or layer it gives 0, which the callers raise to the least value they can use.
int32_t ScaleKeysDlog::Duration() const
{
    if (fEntireDocument->Value())
        return fDocument ? fDocument->AnimDuration() : 0;
    return fLayer ? fLayer->AnimDuration() : 0;
}

void ScaleKeysDlog::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kScaleKeysEntireDocument) {
        // An end lies at least one frame after the start, and a start is at least 1, so 2 is the
        // smallest end offered: a duration of 0 gives 2, one of 120 stays 120. A toggle overwrites
        // ends already typed but leaves both starts.
        fEnd->SetValue(std::max(Duration(), 2));
        fNewEnd->SetValue(fEnd->Value());
        // The whole-document run passes no rows and takes every layer, so the choice of channels
        // has no effect while the box is ticked.
        fRows.EnableAll(!fEntireDocument->Value());
        return;
    }
    QV_Dialog::HandleMessage(message);
}

void ScaleKeysDlog::ExchangeData(bool apply)
{
    if (!apply) {
        fStart->SetValue(1);
        // The new range starts out equal to the old one, so an OK without edits puts the keys onto
        // themselves.
        fNewStart->SetValue(fStart->Value());
        fEnd->SetValue(std::max(Duration(), 2));
        fNewEnd->SetValue(fEnd->Value());
        fStart->SelectAll();
        SetFocus(fStart);
        return;
    }
    if (!fDocument)
        return;
    // The order is old start, old end, new start, new end. All four are plain frame numbers, so a
    // swapped pair would still compile.
    RescaleRun run { { fStart->WideIntValue(), fEnd->WideIntValue(), fNewStart->WideIntValue(), fNewEnd->WideIntValue() } };
    // An OK that moves nothing (no channel chosen, keys onto themselves) leaves no step and no
    // modified mark.
    const VornDoc::EditMark mark = fDocument->MarkEdit();
    if (fEntireDocument->Value()) {
        // Null stands here where the other branch names its layer, as this edit reaches all layers
        // and the camera's channels.
        fDocument->PrepUndo(nullptr);
        fDocument->SetDirty();
        for (int32_t i = 0; i < fDocument->CountLayers(); i++)
            ForEachChosenChannel(fDocument, fDocument->Layer(i), nullptr, true, RescaleOne, &run);
        ForEachCameraChannel(fDocument, RescaleOne, &run);
        fDocument->DropUnchangedStep(mark);
        return;
    }
    if (!fLayer)
        return;
    fDocument->PrepUndo(fLayer);
    fDocument->SetDirty();
    ForEachChosenChannel(fDocument, fLayer, &fRows, false, RescaleOne, &run);
    fDocument->DropUnchangedStep(mark);
}

// Stops at the first bad field and corrects that one alone, so several bad fields take several
// OKs. With a duration of 50, a start of 60 and an end of 40, the first OK sets the start to 50,
// the second sets the end to 51, and the third goes on to the new range. The end may lie past the
// duration, up to kMaxFrame.
bool ScaleKeysDlog::OnValidate()
{
    // Without keys the duration is 0, and a start corrected to it would be corrected back to 1
    // at every OK.
    const int32_t duration = std::max(Duration(), 1);
    const int32_t start = fStart->WideIntValue();
    if (start < 1)
        return Correct(fStart, 1);
    if (start > duration)
        return Correct(fStart, duration);
    const int32_t end = fEnd->WideIntValue();
    if (end < start + 1)
        return Correct(fEnd, start + 1);
    if (end > kMaxFrame)
        return Correct(fEnd, kMaxFrame);
    const int32_t newStart = fNewStart->WideIntValue();
    const int32_t newEnd = fNewEnd->WideIntValue();
    // The new range may begin before frame 1. Its start stops one short of kMaxFrame so that
    // newStart + 1, the least new end, is still allowed.
    if (newStart < -kMaxFrame || newStart > kMaxFrame - 1)
        return Correct(fNewStart, std::clamp(newStart, -kMaxFrame, kMaxFrame - 1));
    if (newEnd < newStart + 1)
        return Correct(fNewEnd, newStart + 1);
    if (newEnd > kMaxFrame)
        return Correct(fNewEnd, kMaxFrame);
    if (!fEntireDocument->Value())
        return true;
    // The question is the dialog's own, so that nothing in the dialog can be pressed while it
    // is asked.
    return gEditDialogAlert(fWindow ? fWindow : fOwnerWindow, ALERT_WARNING,
               Localize("/Dialogs/ScaleKeys/AreYouSure=Are you sure you want to rescale all animation in the document?"),
               Localize("/Dialogs/ScaleKeys/NoUndo=This action cannot be undone."), Localize("/Strings/Yes=Yes"),
               Localize("/Strings/No=No"))
        == 0;
}
