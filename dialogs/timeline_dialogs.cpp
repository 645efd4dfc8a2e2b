/*
 * Builds the timeline's three modal dialogs, for noisy interpolation, for cycles and for the
 * timeline's settings, and hands them over as function pointers in gTimelineDialogs. In each,
 * ExchangeData(false) fills the controls and ExchangeData(true) writes the results out: through
 * the caller's pointers for noise and cycle, into the global preferences and channel switches for
 * the settings. One table ties popup items, labels and stored modes together and serves the
 * lookups in both directions.
 */
#include "timeline_dialogs.h"

#include <algorithm>
#include <cmath>

#include "app_prefs.h"
#include "channelinfo.h"
#include "dialog_ids.h"
#include "interface_fonts.h"
#include "plat_beep.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_divider.h"
#include "qv_font.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_static_picture.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "timeline_wnd.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// One row of the popup: the menu item's id, its text, and the mode number that is stored. The
// rows' order is the order in the menu and is independent of the mode numbers.
struct InterpItem {
    int32_t item;
    const char* label;
    int32_t mode;
};

// The labels are the interpolation names as the documents' scripts know them: not localized.
const InterpItem kInterpItems[] = {
    { kTimelineInterpSmooth, "Smooth", 1 },
    { kTimelineInterpLinear, "Linear", 0 },
    { kTimelineInterpStep, "Step", 3 },
    { kTimelineInterpEaseInOut, "Ease In/Out", 2 },
    { kTimelineInterpNoisy, "Noisy", 4 },
    { kTimelineInterpEaseIn, "Ease In", 7 },
    { kTimelineInterpEaseOut, "Ease Out", 8 },
};

// Sizes a field to its widest expected text plus 12 for the surround. Without a widget font the
// text counts as 48, which gives 60.
int32_t FieldWidth(const char* sample)
{
    return (gWidgetFont ? gWidgetFont->StringWidth(sample) : 48) + 12;
}

// True only when the dialog ended with OK. Both pointers are kept by the dialog, so they must stay
// valid until DoModal returns.
bool RunNoise(QV_Wnd* owner, float* amplitude, float* scale)
{
    auto* dialog = new NoiseDlog(owner, amplitude, scale);
    return dialog->DoModal() == MSG_OK;
}

bool RunCycle(QV_Wnd* owner, int32_t* relative, int32_t* absolute)
{
    auto* dialog = new CycleDlog(owner, relative, absolute);
    return dialog->DoModal() == MSG_OK;
}

bool RunSettings(QV_Wnd* owner, VornDoc* document)
{
    auto* dialog = new HideChannelsDlog(document, owner);
    return dialog->DoModal() == MSG_OK;
}

} // namespace

NoiseDlog::NoiseDlog(QV_Wnd* owner, float* amplitude, float* scale)
    : QV_Dialog(Localize("/Dialogs/NoisyInterpolation/Title=Noisy Interpolation"), owner)
    , fAmplitude(amplitude)
    , fScale(scale)
{
    auto* content = new QV_LayoutView(true, 8, 12, 12);
    content->PushH(ALIGN_LEFT, 8);
    content->PushV(ALIGN_LEFT, 8);
    content->AddChild(new QV_StaticText(Localize("/Dialogs/NoisyInterpolation/Amplitude=Amplitude")));
    content->AddChild(new QV_StaticText(Localize("/Dialogs/NoisyInterpolation/Scale=Scale")));
    content->Pop();
    content->PushV(ALIGN_LEFT, 8);
    fAmplitudeField = new QV_TextControl(FieldWidth("000.0000"), "", 0, FIELD_UFLOAT);
    fScaleField = new QV_TextControl(FieldWidth("000.0000"), "", 0, FIELD_UFLOAT);
    fAmplitudeField->SetWheelInc(0.1f);
    fScaleField->SetWheelInc(0.1f);
    content->AddChild(fAmplitudeField);
    content->AddChild(fScaleField);
    content->Pop();
    content->Pop();
    AddOkCancelRow(content);
    AddView(content);
}

NoiseDlog::~NoiseDlog() = default;

void NoiseDlog::ExchangeData(bool apply)
{
    if (!apply) {
        // A null pointer is allowed: the field then shows a default, and on OK its value is not
        // written anywhere.
        fAmplitudeField->SetValue(fAmplitude ? *fAmplitude : 0.1f);
        fScaleField->SetValue(fScale ? *fScale : 2.0f);
        fAmplitudeField->SelectAll();
        SetFocus(fAmplitudeField);
        return;
    }
    if (fAmplitude)
        *fAmplitude = fAmplitudeField->FloatValue();
    // What goes out is the reciprocal of what is shown: 2 in the field stores 0.5. A caller that
    // opens the dialog again must invert the stored value first. The limit comes first in std::max
    // so that a NaN from the field, which compares false, also yields kMinNoiseScale.
    if (fScale)
        *fScale = 1.0f / std::max(kMinNoiseScale, fScaleField->FloatValue());
}

bool NoiseDlog::OnValidate()
{
    const float scale = fScaleField->FloatValue();
    // A NaN fails the comparison and an infinity fails isfinite, whose reciprocal would be 0.
    // Either is replaced by the minimum, just like a scale that is too small. The amplitude is not
    // checked.
    if (scale >= kMinNoiseScale && std::isfinite(scale))
        return true;
    // A scale of 0 would store an infinite parameter.
    fScaleField->SetValue(kMinNoiseScale);
    PlatBeep();
    return false;
}

CycleDlog::CycleDlog(QV_Wnd* owner, int32_t* relative, int32_t* absolute)
    : QV_Dialog(Localize("/Dialogs/CycleInterpolation/Title=Cycle Interpolation"), owner)
    , fRelative(relative)
    , fAbsolute(absolute)
{
    auto* content = new QV_LayoutView(true, 8, 8, 8);
    fAbsoluteButton = new QV_RadioButton(
        Localize("/Dialogs/CycleInterpolation/Absolute=Absolute (cycle back to this exact frame)"), 0);
    fRelativeButton = new QV_RadioButton(
        Localize("/Dialogs/CycleInterpolation/Relative=Relative (cycle back this many frames)"), 0);
    content->AddChild(fAbsoluteButton);
    content->AddChild(fRelativeButton);
    content->PushH(ALIGN_CENTER, 8);
    content->AddChild(new QV_StaticText(Localize("/Dialogs/CycleInterpolation/Value=Value")), ALIGN_CENTER);
    fValueField = new QV_TextControl(FieldWidth("0000"), "", 0, FIELD_UINT);
    content->AddChild(fValueField);
    content->Pop();
    AddOkCancelRow(content);
    AddView(content);
}

CycleDlog::~CycleDlog() = default;

// Opens as Absolute whatever the caller's relative value is; only the absolute frame is shown, or
// 1 when its pointer is null.
void CycleDlog::ExchangeData(bool apply)
{
    if (!apply) {
        fAbsoluteButton->SetValue(true);
        fValueField->SetValue(fAbsolute ? *fAbsolute : 1);
        fValueField->SelectAll();
        SetFocus(fValueField);
        return;
    }
    const int32_t value = fValueField->IntValue();
    const bool relative = fRelativeButton->Value();
    // One result gets the value and the other -1, which tells the caller which kind was chosen.
    // Relative with 12 gives relative 12 and absolute -1; Absolute with 12 gives the reverse.
    if (fRelative)
        *fRelative = relative ? value : -1;
    if (fAbsolute)
        *fAbsolute = relative ? -1 : value;
}

bool CycleDlog::OnValidate()
{
    // The limits apply to a count of frames back, not to an absolute frame, which passes as typed.
    // A relative 0 becomes 1 and the dialog stays open to show it.
    if (!fRelativeButton->Value())
        return true;
    const int32_t value = fValueField->IntValue();
    const int32_t clamped = std::clamp(value, 1, int32_t(kMaxCycleLength));
    if (clamped == value)
        return true;
    fValueField->SetValue(clamped);
    return false;
}

// Modes 5 and 6, for instance, have no row and come out as Smooth. If the default interpolation
// held one of them, an OK in the settings dialog would replace it with mode 1.
int32_t InterpItemForMode(int32_t mode)
{
    for (const InterpItem& item : kInterpItems) {
        if (item.mode == mode)
            return item.item;
    }
    return kTimelineInterpSmooth;
}

int32_t InterpModeForItem(int32_t item)
{
    for (const InterpItem& entry : kInterpItems) {
        if (entry.item == item)
            return entry.mode;
    }
    return INTERP_SMOOTH;
}

// The arrays start zeroed, so slots past the layer's channels keep a null check box, and the loops
// over all kMaxChannels slots rely on that to skip them. A null document or a missing layer gives
// a dialog with no channel rows.
HideChannelsDlog::HideChannelsDlog(VornDoc* document, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/TimelineSettings/Title=Timeline Settings"), owner)
    , fDocument(document)
    , fLayer(document ? document->GetSelectedLayer() : nullptr)
    , fChecks {}
    , fChannelIDs {}
    , fColumnOf {}
{
    fSettingsName = "HideChannelsDlog";
    auto* content = new QV_LayoutView(true, 8, 12, 12);
    content->PushH(ALIGN_CENTER, 8);
    content->AddChild(
        new QV_StaticText(Localize("/Dialogs/TimelineSettings/DefaultInterpolation=Default interpolation:")),
        ALIGN_CENTER);
    fInterpPopup = new QV_PopupMenu(128, true);
    auto* menu = new QV_Menu("Interpolation");
    for (const InterpItem& item : kInterpItems)
        menu->AddItem(item.label, 0, item.item);
    fInterpPopup->SetMenu(menu);
    content->AddChild(fInterpPopup);
    content->Pop();
    auto* divider = new QV_Divider(false);
    divider->ResizeTo(32, 2);
    content->AddChild(divider, ALIGN_CENTER);
    content->AddChild(
        new QV_StaticText(Localize("/Dialogs/TimelineSettings/ShowChannels=Show the following channels in the timeline:")),
        ALIGN_CENTER);
    content->PushH(ALIGN_CENTER, 8);
    content->AddChild(
        new QV_Button(Localize("/Dialogs/TimelineSettings/All=All"), kTimelineAllChannels, 0, false, 3));
    content->AddChild(
        new QV_Button(Localize("/Dialogs/TimelineSettings/None=None"), kTimelineNoChannels, 0, false, 3));
    content->Pop();

    content->PushH(ALIGN_CENTER, 24);
    // Capped at the size of the arrays: of 70 channels the first 64 get a row.
    const int32_t count = fLayer ? std::min(fLayer->CountChannels(), int32_t(kMaxChannels)) : 0;
    int32_t column = -1;
    for (int32_t i = 0; i < count; i++) {
        ChannelInfo info;
        fLayer->GetChannelInfo(i, info);
        // Group rows begin a column, so a group never splits across two.
        if (i == 0 || info.fSeparator) {
            // The first channel opens a column even when it is no separator, and there is no
            // earlier column to close then. With a separator at channel 2 only, channels 0, 1 and
            // 2 land in columns 0, 0 and 1.
            if (i > 0)
                content->Pop();
            content->PushV(ALIGN_LEFT, 8);
            column++;
        }
        content->PushH(ALIGN_LEFT, 8);
        content->AddChild(new QV_StaticPicture(info.fIcon, info.fLabel.CString()), ALIGN_CENTER);
        content->AddChild(new QV_StaticText(info.fLabel.CString()), ALIGN_CENTER);
        fChecks[i] = new QV_CheckBox("", 0);
        fChannelIDs[i] = info.fID;
        fColumnOf[i] = column;
        content->AddChild(fChecks[i], ALIGN_CENTER);
        content->Pop();
    }
    // Closes the last column, which exists only if there was a channel. Popping without one would
    // close the surrounding row, and the next Pop would then be one too many.
    if (count > 0)
        content->Pop();
    content->Pop();
    AddOkCancelRow(content);
    AddView(content);
}

HideChannelsDlog::~HideChannelsDlog() = default;

// All and None change just the boxes. The switches themselves follow in ExchangeData(true), so
// cancelling leaves them as they were.
void HideChannelsDlog::HandleMessage(QV_Message* message)
{
    const int32_t what = message ? message->fWhat : 0;
    if (what == kTimelineAllChannels || what == kTimelineNoChannels) {
        for (QV_CheckBox* check : fChecks) {
            if (check) {
                check->SetValue(what == kTimelineAllChannels);
                check->Draw();
                check->Refresh();
            }
        }
        return;
    }
    QV_Dialog::HandleMessage(message);
}

void HideChannelsDlog::ExchangeData(bool apply)
{
    QV_Menu* menu = fInterpPopup->Menu();
    if (!apply) {
        if (menu) {
            menu->UncheckAll();
            menu->SetChecked(InterpItemForMode(gPrefs.defaultInterp), true);
        }
        for (int32_t i = 0; i < kMaxChannels; i++) {
            // Switches are found by channel ID, not by row: the ID CHANNEL_FIRST + 3 uses switch 3
            // wherever its row stands. An ID outside the switch table leaves its box as built.
            const int32_t index = fChannelIDs[i] - CHANNEL_FIRST;
            if (fChecks[i] && index >= 0 && index < kChannelSwitchCount)
                fChecks[i]->SetValue(gChannelSwitches[index]);
        }
        return;
    }
    gPrefs.defaultInterp = InterpModeForItem(menu ? menu->FirstCheckedMsg() : 0);
    KeepPreferences();
    // Only switches of channels this layer has are written; the others keep their value. Should
    // two rows share an ID, the later row decides.
    for (int32_t i = 0; i < kMaxChannels; i++) {
        const int32_t index = fChannelIDs[i] - CHANNEL_FIRST;
        if (fChecks[i] && index >= 0 && index < kChannelSwitchCount)
            gChannelSwitches[index] = fChecks[i]->Value();
    }
}

// Must run before the timeline calls through these pointers. The signatures of the three Run
// functions have to match the members they are assigned to.
void InstallTimelineDialogs()
{
    gTimelineDialogs.noise = RunNoise;
    gTimelineDialogs.cycle = RunCycle;
    gTimelineDialogs.settings = RunSettings;
}
