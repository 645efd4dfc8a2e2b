/*
 * Lets a person edit a document's size, frame rate, frame range, background and sorting, and keep
 * those values as preferences for later. ExchangeData(false) copies the document into the fields
 * and ExchangeData(true) writes the fields back, marking the document dirty only if its state
 * really changed. In between, HandleMessage works on the fields and the preferences, not on the
 * document. OnValidate passes the numbers through ValidateProjectValues, and the preset menu
 * follows the size fields through MatchPreset. The preset table ties menu entries, messages and
 * sizes together by index.
 */
#include "proj_dlog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app_prefs.h"
#include "field_ranges.h"
#include "interface_fonts.h"
#include "qv_app.h"
#include "qv_box.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_font.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "vorndoc.h"

namespace {

// Preset messages are kPresetFirst plus the table index, 4301 to 4307 here; the table must not
// grow as far as 4320, where the other messages begin.
constexpr int32_t kPresetFirst = 4301;
constexpr int32_t kSizeEdited = 4320;
constexpr int32_t kDepthSortToggled = 4323;
constexpr int32_t kSaveDefaults = 4325;
constexpr int32_t kRestoreDefaults = 4326;

struct Preset {
    const char* label;
    int32_t width;
    int32_t height;
};

// The index gives both the menu order and the message, and a lookup by size stops at the first
// match. Custom has to stay first, as its message is the answer when nothing matches.
const Preset kPresets[] = {
    { "/Dialogs/ProjectSettings/PresetsMenu/Custom=Custom", 0, 0 },
    { "/Dialogs/ProjectSettings/PresetsMenu/NTSCD1=NTSC D1", 720, 534 },
    { "/Dialogs/ProjectSettings/PresetsMenu/PALD1DV=PAL D1/DV", 788, 576 },
    { "/Dialogs/ProjectSettings/PresetsMenu/VGA=VGA", 640, 480 },
    { "/Dialogs/ProjectSettings/PresetsMenu/Web=Web", 320, 240 },
    { "/Dialogs/ProjectSettings/PresetsMenu/WebWidescreen=Web Widescreen", 426, 240 },
    { "/Dialogs/ProjectSettings/PresetsMenu/YouTube=YouTube", 640, 480 },
};
constexpr int32_t kPresetCount = int32_t(sizeof(kPresets) / sizeof(kPresets[0]));

// What the dialog may change of the document.
struct ProjectState {
    int32_t width, height;
    float fps;
    int32_t start, end;
    rgb_color back;
    bool depthSort, distanceSort, extraSwfFrame;
    float stereo;
    // Compares every member, so one added here counts as a change of the document once StateOf
    // fills it.
    bool operator==(const ProjectState&) const = default;
};

ProjectState StateOf(const VornDoc& document)
{
    // Filled by position, so the order must follow the members of ProjectState.
    return ProjectState { document.Width(), document.Height(), document.Fps(), document.StartFrame(),
        document.fEndFrame, document.fBackColor, document.fDepthSort, document.fDistanceSort,
        document.fExtraSwfFrame, document.fStereoSeparation };
}

// The field's whole number, read beyond any range below so that a number past one is clamped to
// it, never read as another number in range; an empty or non-numeric text reads 0.
int32_t ReadInt(QV_TextControl* field)
{
    return field->WideIntValue();
}

int32_t Low(RangedField field)
{
    return int32_t(RangeOf(field).low);
}

int32_t High(RangedField field)
{
    return int32_t(RangeOf(field).high);
}

void SetInt(QV_TextControl* field, int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%d", int(value));
    field->SetValue(text);
}

QV_StaticText* Label(const char* text, int32_t width)
{
    auto* label = new QV_StaticText(text);
    label->ResetSize(width, label->Size().y);
    return label;
}

} // namespace

int32_t MatchProjectPreset(int32_t width, int32_t height)
{
    // 426 x 240 is found at index 5 and gives 4306; 800 x 600 matches nothing and gives 4301.
    for (int32_t i = 0; i < kPresetCount; i++) {
        if (kPresets[i].width == width && kPresets[i].height == height)
            return kPresetFirst + i;
    }
    return kPresetFirst;
}

bool ValidateProjectValues(ProjectValues& v)
{
    // Every size, rate and range a document file holds is taken as it stands: the limits are
    // the document reader's, so that OK never shrinks what a document already holds.
    const ProjectValues before = v;
    v.width = std::clamp(v.width, Low(RangedField::kDocumentSide), High(RangedField::kDocumentSide));
    v.height = std::clamp(v.height, Low(RangedField::kDocumentSide), High(RangedField::kDocumentSide));
    v.start = std::clamp(v.start, Low(RangedField::kPlayFrame), High(RangedField::kPlayFrame));
    // Start is clamped first because it is the lower limit of end: a start of 10 within the range
    // raises an end of 5 to 10. An end of 0 is left as it is, even below start.
    if (v.end != 0)
        v.end = std::clamp(v.end, v.start, High(RangedField::kPlayFrame));
    const float lowFps = float(RangeOf(RangedField::kFrameRate).low);
    const float highFps = float(RangeOf(RangedField::kFrameRate).high);
    // Written as a negated >= so that a NaN rate, for which >= is false, also becomes the lowest
    // rate.
    if (!(v.fps >= lowFps))
        v.fps = lowFps;
    else if (v.fps > highFps)
        v.fps = highFps;
    return before.width == v.width && before.height == v.height && before.start == v.start && before.end == v.end
        && before.fps == v.fps;
}

ProjDlog::ProjDlog(VornDoc* document, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/ProjectSettings/Title=Project Settings"), owner)
    , fDocument(document)
{
    fSettingsName = "ProjDlog";
    auto* content = new QV_LayoutView(true, 8, 12, 12);

    auto* grid = new QV_LayoutView(true, 4, 0, 0);
    // The menu's width is measured from one long label rather than from its entries, plus 40;
    // without a widget font it is 140 + 40 = 180.
    const int32_t popupWidth = (gWidgetFont ? gWidgetFont->StringWidth(Localize(
                                                  "/Dialogs/ProjectSettings/PresetsMenu/PALD1DVWidescreen=PAL D1/DV Widescreen"))
                                            : 140)
        + 40;
    fPresets = new QV_PopupMenu(popupWidth, true);
    auto* presets = new QV_Menu(Localize("/Dialogs/ProjectSettings/Presets=Presets"));
    for (int32_t i = 0; i < kPresetCount; i++)
        presets->AddItem(Localize(kPresets[i].label), 0, kPresetFirst + i);
    fPresets->SetMenu(presets);
    grid->AddChild(fPresets);
    const int32_t labelWidth = 90;
    // Each row opens a horizontal group and must close it, or the next row would land inside it.
    // The fixed label width lines the fields up.
    auto row = [&](const char* label, QV_TextControl* field) {
        grid->PushH(ALIGN_LEFT, 8);
        grid->AddChild(Label(label, labelWidth), ALIGN_CENTER);
        grid->AddChild(field);
        grid->Pop();
    };
    // Both size fields send the same message, so an edit of either marks the matching preset
    // again.
    fWidth = new QV_TextControl(64, "", kSizeEdited, FIELD_UINT);
    fHeight = new QV_TextControl(64, "", kSizeEdited, FIELD_UINT);
    fFps = new QV_TextControl(64, "", 0, FIELD_UFLOAT);
    // A document's range may begin before frame 0, and its end with it.
    fStart = new QV_TextControl(64, "", 0, FIELD_INT);
    fEnd = new QV_TextControl(64, "", 0, FIELD_INT);
    row(Localize("/Dialogs/ProjectSettings/Width=Width"), fWidth);
    row(Localize("/Dialogs/ProjectSettings/Height=Height"), fHeight);
    row(Localize("/Dialogs/ProjectSettings/FrameRate=Frame rate"), fFps);
    grid->AddPadding(8);
    row(Localize("/Dialogs/ProjectSettings/StartFrame=Start frame"), fStart);
    row(Localize("/Dialogs/ProjectSettings/EndFrame=End frame"), fEnd);
    auto* dimensions = new QV_Box(Localize("/Dialogs/ProjectSettings/Dimensions=Dimensions"));
    dimensions->AddChild(grid);
    content->AddChild(dimensions);

    auto* colorBox = new QV_Box(Localize("/Dialogs/ProjectSettings/BackgroundColor=Background Color"));
    fBackColor = new QV_ColorSwatch(false, rgb_color { 234, 234, 234, 255 }, 0);
    colorBox->AddChild(fBackColor);
    content->AddChild(colorBox);

    fDepthSort = new QV_CheckBox(Localize("/Dialogs/ProjectSettings/SortByDepth=Sort layers by depth"), kDepthSortToggled);
    fDistanceSort = new QV_CheckBox(Localize("/Dialogs/ProjectSettings/SortByDistance=Sort by true distance"), 0);
    fExtraSwfFrame = new QV_CheckBox(Localize("/Dialogs/ProjectSettings/ExtraSWFFrame=Extra SWF frame"), 0);
    content->AddChild(fDepthSort);
    content->AddChild(fDistanceSort);
    content->AddChild(fExtraSwfFrame);

    content->PushH(ALIGN_LEFT, 8);
    content->AddChild(new QV_Button(Localize("/Dialogs/ProjectSettings/SaveDefaults=Save As Defaults"), kSaveDefaults, 0, false, 3));
    content->AddChild(
        new QV_Button(Localize("/Dialogs/ProjectSettings/RestoreDefaults=Restore Defaults"), kRestoreDefaults, 0, false, 3));
    content->Pop();

    AddOkCancelRow(content);
    AddView(content);
}

void ProjDlog::MatchPreset(int32_t width, int32_t height)
{
    QV_Menu* menu = fPresets->Menu();
    if (!menu)
        return;
    // The old mark goes first, so that only the entry for this size stays checked.
    menu->UncheckAll();
    menu->SetChecked(MatchProjectPreset(width, height), true);
    fPresets->Draw();
    fPresets->Refresh();
}

ProjectValues ProjDlog::FieldValues() const
{
    // Reads the fields as they stand, with no clamping; ValidateProjectValues does that.
    ProjectValues values;
    values.width = ReadInt(fWidth);
    values.height = ReadInt(fHeight);
    values.fps = fFps->FloatValue();
    values.start = ReadInt(fStart);
    values.end = ReadInt(fEnd);
    return values;
}

void ProjDlog::ExchangeData(bool apply)
{
    if (!fDocument)
        return;
    if (!apply) {
        MatchPreset(fDocument->Width(), fDocument->Height());
        SetInt(fWidth, fDocument->Width());
        SetInt(fHeight, fDocument->Height());
        fFps->SetValue(fDocument->Fps());
        // Taken after SetValue, so it holds the field's own text for the rate; the apply branch
        // compares against it.
        fShownFps = fFps->fText;
        SetInt(fStart, fDocument->StartFrame());
        SetInt(fEnd, fDocument->fEndFrame);
        fBackColor->SetValue(fDocument->fBackColor);
        fDepthSort->SetValue(fDocument->fDepthSort);
        fDistanceSort->SetValue(fDocument->fDistanceSort);
        fExtraSwfFrame->SetValue(fDocument->fExtraSwfFrame);
        // Distance sorting can be chosen only while depth sorting is on, here as after each
        // toggle.
        fDistanceSort->Enable(fDepthSort->Value());
        fWidth->SelectAll();
        SetFocus(fWidth);
        return;
    }
    const ProjectValues values = FieldValues();
    // Taken before the first change below, the stereo reset included, so the comparison at the end
    // covers them all.
    const ProjectState before = StateOf(*fDocument);
    // A separation chosen for one frame size is set back to the automatic one for another; an
    // OK that keeps the size keeps it, as it keeps everything else left as it was.
    if (values.width != fDocument->Width() || values.height != fDocument->Height())
        fDocument->fStereoSeparation = -1.0f;
    // Has to follow the size test above, which needs the document's old size.
    fDocument->SetShape(values.width, values.height);
    // Compares text, not numbers: an untouched field may read back as a rounded rate that differs
    // from the document's.
    if (fFps->fText != fShownFps)
        fDocument->SetFps(values.fps);
    fDocument->SetStartFrame(values.start);
    fDocument->SetEndFrame(values.end);
    fDocument->fBackColor = fBackColor->Value();
    fDocument->fDepthSort = fDepthSort->Value();
    fDocument->FullDepthSort();
    fDocument->fDistanceSort = fDistanceSort->Value();
    // Sorted again, now with both flags at their new values.
    fDocument->FullDepthSort();
    fDocument->fExtraSwfFrame = fExtraSwfFrame->Value();
    // An OK that left everything as it was changes nothing, its mark included: the quit would
    // otherwise ask to save a document identical to its file.
    if (StateOf(*fDocument) != before)
        fDocument->SetDirty();
}

bool ProjDlog::OnValidate()
{
    ProjectValues values = FieldValues();
    // When a number is out of range, the fields are corrected and the answer is false, so the
    // person sees the corrected values before another OK applies them. The document is not touched
    // here.
    const bool unchanged = ValidateProjectValues(values);
    if (!unchanged) {
        SetInt(fWidth, values.width);
        SetInt(fHeight, values.height);
        SetInt(fStart, values.start);
        SetInt(fEnd, values.end);
        QV_Dialog::ValidateFloat(
            fFps, float(RangeOf(RangedField::kFrameRate).low), float(RangeOf(RangedField::kFrameRate).high));
    }
    return unchanged;
}

void ProjDlog::HandleMessage(QV_Message* message)
{
    // A null message counts as 0, matches no case and goes on to the base class.
    const int32_t what = message ? message->fWhat : 0;
    // The strict lower bound shuts Custom out. Message 4305 is index 4 and puts 320 x 240 into the
    // fields; 4307 puts in 640 x 480, which MatchPreset then marks as VGA, the first entry of that
    // size.
    if (what > kPresetFirst && what < kPresetFirst + kPresetCount) {
        const Preset& preset = kPresets[what - kPresetFirst];
        SetInt(fWidth, preset.width);
        SetInt(fHeight, preset.height);
        MatchPreset(preset.width, preset.height);
        return;
    }
    switch (what) {
    // Custom has no size of its own, so the fields stay as they are.
    case kPresetFirst:
        return;
    case kSizeEdited:
        MatchPreset(ReadInt(fWidth), ReadInt(fHeight));
        return;
    case kDepthSortToggled:
        fDistanceSort->Enable(fDepthSort->Value());
        return;
    case kSaveDefaults: {
        // Called for its corrections, not its answer: the fields are read afterwards, so the
        // corrected values are the ones stored. The document itself does not change.
        OnValidate();
        const ProjectValues values = FieldValues();
        gPrefs.projWidth = values.width;
        gPrefs.projHeight = values.height;
        gPrefs.projFps = values.fps;
        gPrefs.projStart = values.start;
        gPrefs.projEnd = values.end;
        gPrefs.projBackCol = fBackColor->Value();
        gPrefs.projDepthSort = fDepthSort->Value();
        gPrefs.projDistanceSort = fDistanceSort->Value();
        KeepPreferences();
        return;
    }
    case kRestoreDefaults:
        // Comes first because the swatch below takes its colour from gPrefs; the other values are
        // written out here. The document follows only when the dialog is applied.
        RestoreProjectDefaults();
        KeepPreferences();
        SetInt(fWidth, 720);
        SetInt(fHeight, 534);
        fFps->SetValue(24.0f);
        SetInt(fStart, 1);
        SetInt(fEnd, 240);
        fBackColor->SetValue(gPrefs.projBackCol);
        fDepthSort->SetValue(false);
        fDistanceSort->SetValue(false);
        fExtraSwfFrame->SetValue(false);
        fDistanceSort->Enable(false);
        MatchPreset(720, 534);
        return;
    default:
        QV_Dialog::HandleMessage(message);
    }
}
