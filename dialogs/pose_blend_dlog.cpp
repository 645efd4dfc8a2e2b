// Blend Morphs: weights of the current layer's one-frame actions mixed into keys at the
// document's frame, shown in the canvas while the sliders move.
#include <vector>

#include "command_ids.h"
#include "edit_dialogs.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_slider.h"
#include "qv_static_text.h"
#include "qv_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

constexpr int32_t kSliderLength = 256;

} // namespace

PoseBlendDlog::PoseBlendDlog(VornDoc* document, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/PoseBlendDlog/Title=Blend Morphs"), owner)
    , fDocument(document)
    , fLayer(document ? document->GetSelectedLayer() : nullptr)
    , fCount(0)
    , fNames(nullptr)
    , fWeights(nullptr)
    , fSliders(nullptr)
{
    fSettingsName = "PoseBlendDlog";
    std::vector<const QV_String*> morphs;
    // A null layer ends the loop at once. Longer actions are skipped, as a blend takes
    // single-frame poses.
    for (int32_t i = 0; fLayer && i < fLayer->fPoses.fCount; i++) {
        const auto* name = static_cast<const QV_String*>(fLayer->fPoses.fItems[i]);
        if (name && fLayer->PoseDuration(name->CString()) == 1)
            morphs.push_back(name);
    }
    // Leaving here keeps fCount at 0 and the arrays null, which Apply and the destructor both cope
    // with.
    if (morphs.empty()) {
        gEditDialogAlert(owner, ALERT_INFO,
            Localize("/Dialogs/PoseBlendDlog/NoBlendableMorphs=There are no blendable morphs for this layer."), nullptr,
            Localize("/Strings/OK=OK"), nullptr);
        return;
    }
    // Slot 0 is the Default row, so three morphs give a count of 4 and morph k sits in slot k + 1.
    fCount = 1 + int32_t(morphs.size());
    fNames = new QV_String[size_t(fCount)];
    // The trailing parentheses zero the weights and slider pointers; Apply tests the latter for
    // null.
    fWeights = new float[size_t(fCount)]();
    fSliders = new QV_Slider*[size_t(fCount)]();
    for (int32_t i = 1; i < fCount; i++)
        fNames[i] = *morphs[size_t(i - 1)];

    auto* content = new QV_LayoutView(true, 8, 8, 8);
    content->PushH(ALIGN_LEFT, 8);
    content->PushV(ALIGN_LEFT, 8);
    content->AddChild(new QV_StaticText(Localize("/Dialogs/PoseBlendDlog/Default=Default")));
    for (int32_t i = 1; i < fCount; i++)
        content->AddChild(new QV_StaticText(fNames[i].CString()));
    content->Pop();
    content->PushV(ALIGN_LEFT, 8);
    // Sliders are added in the order of the labels in the column beside them, starting with
    // Default, so row i drives weight i.
    for (int32_t i = 0; i < fCount; i++) {
        content->PushH(ALIGN_LEFT, 8);
        auto* slider = new QV_Slider;
        slider->ResizeTo(kSliderLength, slider->Size().y);
        slider->SetRange(0, 100);
        slider->ResetValue();
        slider->fMessage = MSG_SLIDER;
        fSliders[i] = slider;
        content->AddChild(slider);
        content->AddChild(new QV_StaticText(" "));
        content->Pop();
    }
    content->Pop();
    content->Pop();
    AddOkCancelRow(content);
    AddView(content);
}

PoseBlendDlog::~PoseBlendDlog()
{
    delete[] fNames;
    delete[] fWeights;
    // The sliders are child views, gone with the layer.
    delete[] fSliders;
}

void PoseBlendDlog::Apply()
{
    // Default alone is nothing to blend, hence at least two slots.
    if (!fDocument || !fLayer || fCount < 2)
        return;
    std::vector<const char*> names(static_cast<size_t>(fCount));
    for (int32_t i = 0; i < fCount; i++) {
        // The slider's 0 to 100 becomes a weight from 0 to 1: 25 gives 0.25. Weights are passed as
        // they are and need not add up to 1.
        fWeights[i] = fSliders[i] ? float(fSliders[i]->fValue) / 100.0f : 0.0f;
        // These pointers refer into fNames, which has to stay unchanged until BlendPoses returns.
        names[size_t(i)] = fNames[i].CString();
    }
    fDocument->SetDirty();
    fDocument->PrepUndo(fLayer);
    // The frame is remembered first, because the document leaves it below.
    const int32_t frame = fDocument->CurFrame();
    fLayer->BlendPoses(frame, fCount, names.data(), fWeights);
    // Going to frame 0 and back makes the document evaluate the frame again with the new keys.
    fDocument->SetCurFrame(0);
    fDocument->SetCurFrame(frame);
}

void PoseBlendDlog::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == MSG_SLIDER) {
        // The canvas shows the blend; the document goes straight back to where it was.
        Apply();
        if (fOwnerWindow)
            fOwnerWindow->PostMessage(MSG_REDRAW_VIEWS);
        // Takes back the step Apply prepared, so moving a slider leaves no keys; they stay when
        // ExchangeData(true) calls Apply. Sliders exist only when there is a layer with morphs, so
        // Apply has made a step to undo.
        if (fDocument)
            fDocument->Undo();
        return;
    }
    QV_Dialog::HandleMessage(message);
}

void PoseBlendDlog::ExchangeData(bool apply)
{
    if (apply)
        Apply();
}
