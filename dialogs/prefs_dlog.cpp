/*
 * Shows the preferences on four tabs and writes them back to gPrefs and the application's user
 * settings. Tables pair labels with preference members or menu messages, and both building the
 * pages and ExchangeData run over them. Colours work differently from the rest: a swatch change
 * goes into the live variable at once, and the value from the time the dialog was built is kept
 * for Cancel. Other settings wait in their controls until ExchangeData(true). DialogClosed then
 * either puts the colours back or keeps the preferences.
 */
#include "prefs_dlog.h"

#include <algorithm>
#include <string>

#include "app_prefs.h"
#include "command_ids.h"
#include "dialog_ids.h"
#include "interface_colors.h"
#include "layer_script_trust.h"
#include "main_layer.h"
#include "qv_app.h"
#include "qv_box.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_scroll_bar.h"
#include "qv_static_picture.h"
#include "resource_images.h"
#include "qv_static_text.h"
#include "qv_tab_view.h"
#include "qv_text_control.h"

namespace {

// A pointer to member lets one loop read and write any of the boolean preferences.
struct OptionRow {
    const char* label;
    bool ShellPrefs::*pref;
};

// Row i belongs to fChecks[i]. The array size is fixed by kCheckCount, so raising that without
// adding a row would leave a null label and a null member pointer for the loops to use.
const OptionRow kOptions[PrefsDlog::kCheckCount] = {
    { "/Dialogs/Preferences/AutoAssistBoneLocking=Auto-assist with bone locking keyframes", &ShellPrefs::autoLockKeys },
    { "/Dialogs/Preferences/ScaleCompensation=Scale compensation for new layers", &ShellPrefs::scaleCompensation },
    { "/Dialogs/Preferences/ShowPathsForNewLayers=Show paths for new layers", &ShellPrefs::constructionCurves },
    { "/Dialogs/Preferences/AutoName=Auto-name bones and shapes", &ShellPrefs::autoNaming },
    { "/Dialogs/Preferences/BoxZoom=Zoom with drag box", &ShellPrefs::zoomBox },
    { "/Dialogs/Preferences/ConsolidateChannels=Consolidate timeline channels", &ShellPrefs::masterAnimChannel },
    { "/Dialogs/Preferences/StatusAtTopOfWindow=Status bar at top of window", &ShellPrefs::topStatusBar },
    { "/Dialogs/Preferences/HighlightFrame0=Highlight frame 0", &ShellPrefs::markZero },
    { "/Dialogs/Preferences/EnableDrawingToolsOnlyOnFrame0=Enable drawing tools only on frame 0",
        &ShellPrefs::disableDrawingToolsNonZero },
    { "/Dialogs/Preferences/SMPTE=Use SMPTE timecode", &ShellPrefs::smpte },
    { "/Dialogs/Preferences/AnglesInDegrees=Show angles in degrees in timeline", &ShellPrefs::degreesInTimeline },
    { "/Dialogs/Preferences/DisableCustomCursors=Disable custom tool cursors", &ShellPrefs::disableCursors },
    { "/Dialogs/Preferences/DisableAudio=Disable audio feedback", &ShellPrefs::disableAudioFeedback },
};

// The message identifies the menu item, and value is what gPrefs.defaultInterp stores. The two are
// kept apart because menu order is not value order.
struct InterpRow {
    const char* label;
    int32_t message;
    int32_t value;
};

// Rows may be reordered freely, but the values are what the preference holds: Linear is the second
// row and stored as 0, Step the third and stored as 3.
const InterpRow kInterps[] = {
    { "/Dialogs/Preferences/Interpolation/Smooth=Smooth", kPrefsInterpSmooth, 1 },
    { "/Dialogs/Preferences/Interpolation/Linear=Linear", kPrefsInterpLinear, 0 },
    { "/Dialogs/Preferences/Interpolation/Step=Step", kPrefsInterpStep, 3 },
    { "/Dialogs/Preferences/Interpolation/EaseInOut=Ease In/Out", kPrefsInterpEaseInOut, 2 },
    { "/Dialogs/Preferences/Interpolation/Noisy=Noisy", kPrefsInterpNoisy, 4 },
    { "/Dialogs/Preferences/Interpolation/EaseIn=Ease In", kPrefsInterpEaseIn, 7 },
    { "/Dialogs/Preferences/Interpolation/EaseOut=Ease Out", kPrefsInterpEaseOut, 8 },
};

// Like InterpRow, but the stored value is the policy converted to an integer.
struct ScriptsRow {
    const char* label;
    int32_t message;
    LayerScriptPolicy policy;
};

const ScriptsRow kScriptsRows[] = {
    { "/Dialogs/Preferences/LayerScripts/Ask=Ask for each document", kPrefsScriptsAsk, LayerScriptPolicy::kAsk },
    { "/Dialogs/Preferences/LayerScripts/Always=Always run them", kPrefsScriptsAlways, LayerScriptPolicy::kAlways },
    { "/Dialogs/Preferences/LayerScripts/Never=Never run them", kPrefsScriptsNever, LayerScriptPolicy::kNever },
};

// The member pointer serves twice: to find the live colour for a swatch, and to copy a single
// default on reset.
struct EditorColor {
    const char* label;
    rgb_color ShellPrefs::*pref;
};

// Two columns of three.
const EditorColor kEditorColors[6] = {
    { "/Dialogs/Preferences/Background=Background", &ShellPrefs::colBack },
    { "/Dialogs/Preferences/Object=Object", &ShellPrefs::colObj },
    { "/Dialogs/Preferences/Selection=Selection", &ShellPrefs::colSel },
    { "/Dialogs/Preferences/Inactive=Inactive", &ShellPrefs::colInac },
    { "/Dialogs/Preferences/DefaultFill=Default fill", &ShellPrefs::colFill },
    { "/Dialogs/Preferences/DefaultEdge=Default edge", &ShellPrefs::colLine },
};

QV_LayoutView* NewPage()
{
    auto* page = new QV_LayoutView(true, 8, 12, 12);
    page->fFollow = FOLLOW_LEFT | FOLLOW_TOP;
    return page;
}

// Null while there is no application object, so callers test the result before use.
QV_Message* UserSettings()
{
    return gApp ? &gApp->fUserSettings : nullptr;
}

} // namespace

PrefsDlog::PrefsDlog(QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/Preferences/Title=Preferences"), owner)
    , fChecks {}
    , fColorCount(0)
    , fColors {}
{
    fSettingsName = "PrefsDlog";
    auto* content = new QV_LayoutView(true, 8, 8, 8);
    // fColorCount is already 0 at this point, which matters because building the pages appends to
    // fColors through AddSwatch.
    fTabs = new QV_TabView();
    // In the order of the tab numbers "ActivateTab" names.
    const struct {
        // The position in this table is the tab number: Options is 0, Video Uploads 1, Editor
        // Colors 2 and GUI Colors 3. Moving a row changes which page a caller's number opens.
        const char* label;
        QV_LayoutView* (PrefsDlog::*build)();
    } kTabs[] = {
        { "/Dialogs/Preferences/Options=Options", &PrefsDlog::BuildOptionsTab },
        { "/Dialogs/Preferences/VideoUploads=Video Uploads", &PrefsDlog::BuildVideoUploadsTab },
        { "/Dialogs/Preferences/EditorColors=Editor Colors", &PrefsDlog::BuildEditorColorsTab },
        { "/Dialogs/Preferences/GUI Colors=GUI Colors", &PrefsDlog::BuildGuiColorsTab },
    };
    for (const auto& tab : kTabs) {
        // The builder is called through its member pointer. It also stores the page's controls in
        // the dialog's fields, which ExchangeData uses without a null test, so all four pages have
        // to be built.
        QV_LayoutView* page = (this->*tab.build)();
        fTabs->AddTab(Localize(tab.label), page);
    }
    content->AddChild(fTabs);
    AddOkCancelRow(content);
    AddView(content);
}

QV_LayoutView* PrefsDlog::BuildOptionsTab()
{
    QV_LayoutView* page = NewPage();
    // Boxes start unchecked; ExchangeData(false) sets them from gPrefs.
    for (int32_t i = 0; i < kCheckCount; i++) {
        fChecks[i] = new QV_CheckBox(Localize(kOptions[i].label), 0);
        page->AddChild(fChecks[i], ALIGN_LEFT);
    }
    fInterpPopup = AddPopupRow(page, "/Dialogs/Preferences/DefaultInterpolation=Default interpolation:", 128,
        "Interpolation", kInterps);
    fScriptsPopup = AddPopupRow(page, "/Dialogs/Preferences/LayerScripts=Layer scripts of documents:", 180,
        "LayerScripts", kScriptsRows);
    page->PushH(ALIGN_LEFT, 8);
    page->AddChild(new QV_StaticText(Localize(
                       "/Dialogs/Preferences/RecoveryCopyEvery=Keep a recovery copy of unsaved changes every")),
        ALIGN_CENTER);
    // Accepts unsigned numbers; the upper limit is applied when the value is stored.
    fRecoverySeconds = new QV_TextControl(48, "", 0, FIELD_UINT);
    page->AddChild(fRecoverySeconds, ALIGN_CENTER);
    page->AddChild(
        new QV_StaticText(Localize("/Dialogs/Preferences/RecoveryCopySeconds=seconds (0: none)")), ALIGN_CENTER);
    page->Pop();
    return page;
}

// Works for any row type with a label and a message. The array size is deduced from the table, so
// a row added there appears in the menu without a change here.
template <class Row, size_t N>
QV_PopupMenu* PrefsDlog::AddPopupRow(
    QV_LayoutView* page, const char* label, int32_t width, const char* menuName, const Row (&rows)[N])
{
    page->PushH(ALIGN_LEFT, 8);
    page->AddChild(new QV_StaticText(Localize(label)), ALIGN_CENTER);
    auto* popup = new QV_PopupMenu(width, true);
    auto* menu = new QV_Menu(menuName);
    for (const Row& row : rows)
        menu->AddItem(Localize(row.label), 0, row.message);
    // The menu is filled but nothing is checked yet; ExchangeData(false) marks the current item.
    popup->SetMenu(menu);
    page->AddChild(popup, ALIGN_CENTER);
    page->Pop();
    return popup;
}

void PrefsDlog::AddSwatchColumns(QV_LayoutView* page, const SwatchGrid& grid)
{
    page->PushH(ALIGN_LEFT, grid.columnGap);
    for (int32_t column = 0; column < grid.columns; column++) {
        page->PushV(ALIGN_LEFT, grid.rowGap);
        for (int32_t row = 0; row < grid.rows; row++) {
            // Entries run down each column before moving right: with 7 rows, column 2 and row 3
            // give index 17.
            const int32_t i = column * grid.rows + row;
            page->PushH(ALIGN_LEFT, grid.labelGap);
            // AddSwatch also registers the colour variable, so building the grid is what connects
            // it to editing, reset and Cancel.
            page->AddChild(AddSwatch(grid.variable(i)), ALIGN_CENTER);
            page->AddChild(new QV_StaticText(grid.label(i)), ALIGN_CENTER);
            page->Pop();
        }
        page->Pop();
    }
    page->Pop();
}

QV_LayoutView* PrefsDlog::BuildEditorColorsTab()
{
    QV_LayoutView* page = NewPage();
    // The swatches keep addresses inside gPrefs. They stay valid when a reset assigns to gPrefs as
    // a whole, since the object itself stays in place. Index 3, Inactive, is the top of the second
    // column.
    AddSwatchColumns(page,
        SwatchGrid { 2, 3, 24, 8, 8, [](int32_t i) { return &(gPrefs.*kEditorColors[i].pref); },
            [](int32_t i) { return Localize(kEditorColors[i].label); } });
    page->AddChild(new QV_Button(Localize("/Dialogs/Preferences/Reset=Reset"), kResetEditorColors, 64, false, 3));
    return page;
}

QV_LayoutView* PrefsDlog::BuildGuiColorsTab()
{
    // The grid of four columns by seven rows reads entries 0 to 27, so kInterfaceColors needs at
    // least 28 of them.
    QV_LayoutView* page = NewPage();
    page->PushH(ALIGN_LEFT, 16);
    page->PushV(ALIGN_LEFT, 8);
    // The keys are the colours' names; they are not translated.
    AddSwatchColumns(page,
        SwatchGrid { 4, 7, 12, 4, 6, [](int32_t i) { return kInterfaceColors[i].color; },
            [](int32_t i) { return kInterfaceColors[i].key; } });
    page->AddChild(new QV_Button(Localize("/Dialogs/Preferences/Reset=Reset"), kResetGuiColors, 64, false, 3));
    page->Pop();
    page->AddChild(BuildSampleWidgets());
    page->Pop();
    fLargeFonts = new QV_CheckBox(Localize("/Dialogs/Preferences/UseLargeFonts=Use large fonts"), 0);
    page->AddChild(fLargeFonts);
    page->AddChild(new QV_StaticText(
        Localize("/Dialogs/Preferences/RestartApplication=NOTE: Restart Celvane if you make any changes here.")));
    return page;
}

QV_Box* PrefsDlog::BuildSampleWidgets()
{
    auto* samples = new QV_Box(Localize("/Dialogs/Preferences/SampleWidgets=Sample Widgets"));
    auto* column = new QV_LayoutView(true, 6, 6, 6);
    // The sample controls carry message 0, which HandleMessage passes on to the base class without
    // touching a preference.
    column->AddChild(new QV_Button("Button 1", 0, 64, false, 3));
    auto* disabledButton = new QV_Button("Disabled", 0, 64, false, 3);
    // Disabled variants are included so that their colours can be judged as well.
    disabledButton->Enable(false);
    column->AddChild(disabledButton);
    column->AddChild(new QV_CheckBox("Checkbox", 0));
    column->AddChild(new QV_RadioButton("Radio button", 0));
    column->AddChild(new QV_TextControl(128, "Text control", 0, FIELD_TEXT));
    auto* disabledField = new QV_TextControl(128, "Text control", 0, FIELD_TEXT);
    disabledField->Enable(false);
    column->AddChild(disabledField);
    column->AddChild(new QV_ScrollBar(false, 128, 0, FOLLOW_LEFT | FOLLOW_TOP));
    samples->AddChild(column);
    return samples;
}

PrefsDlog::~PrefsDlog() = default;

QV_LayoutView* PrefsDlog::BuildVideoUploadsTab()
{
    QV_LayoutView* page = NewPage();
    page->AddChild(new QV_StaticText(Localize("/Dialogs/Preferences/CreateAccount=In order to upload to a video "
                                              "sharing site, you'll first need to create an account with that site.")),
        ALIGN_LEFT);
    const char* home = Localize("/Dialogs/Preferences/VideoServiceHome=https://www.youtube.com/");
    auto* badge = new QV_StaticPicture(GetResourceImage("YouTubeBadge"), home);
    badge->fLink = home;
    page->AddChild(badge, ALIGN_LEFT);
    page->PushH(ALIGN_LEFT, 8);
    page->PushV(ALIGN_RIGHT, 8);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/Preferences/Username=Username:")), ALIGN_RIGHT);
    page->AddChild(new QV_StaticText(Localize("/Dialogs/Preferences/Password=Password:")), ALIGN_RIGHT);
    page->Pop();
    page->PushV(ALIGN_LEFT, 8);
    // Both fields start empty and are filled by ExchangeData(false).
    fUserName = new QV_TextControl(256, "", 0, FIELD_TEXT);
    fPassword = new QV_TextControl(256, "", 0, FIELD_PASSWORD);
    page->AddChild(fUserName, ALIGN_LEFT);
    page->AddChild(fPassword, ALIGN_LEFT);
    page->Pop();
    page->Pop();
    return page;
}

QV_ColorSwatch* PrefsDlog::AddSwatch(rgb_color* variable)
{
    // The swatch starts with the variable's present colour, and the entry keeps that same colour
    // as the one Cancel returns to.
    auto* swatch = new QV_ColorSwatch(false, *variable, kSwatchChanged);
    // A swatch beyond kMaxColors would still be shown, but without an entry its changes would
    // reach no variable. The two colour pages ask for 6 + 28 = 34 entries.
    if (fColorCount < kMaxColors)
        fColors[fColorCount++] = ColorEntry { swatch, variable, *variable };
    return swatch;
}

void PrefsDlog::Redraw()
{
    Draw();
    Flush();
}

void PrefsDlog::HandleMessage(QV_Message* message)
{
    // A null message counts as 0 and goes on to the base class.
    const int32_t what = message ? message->fWhat : 0;
    switch (what) {
    // The handler does not work out which swatch changed; it copies them all, and unchanged ones
    // write back the value they had.
    case kSwatchChanged:
        for (int32_t i = 0; i < fColorCount; i++)
            *fColors[i].variable = fColors[i].swatch->Value();
        // The dialog is drawn again so that its own controls, the samples included, show the new
        // colours.
        if (fWindow)
            Redraw();
        return;
    case kResetEditorColors:
    case kResetGuiColors:
        if (what == kResetEditorColors) {
            // The first-start values come from the one place that knows them; nothing else of
            // the preferences may change here.
            const ShellPrefs kept = gPrefs;
            // ResetPreferences works on the globals, so the toggles are set aside along with the
            // preferences and put back afterwards.
            const EditorToggles toggles = gToggles;
            ResetPreferences();
            const ShellPrefs defaults = gPrefs;
            // The user's values return before the six colours are copied in; the other way round,
            // this assignment would wipe out the reset.
            gPrefs = kept;
            gToggles = toggles;
            for (const EditorColor& entry : kEditorColors)
                gPrefs.*entry.pref = defaults.*entry.pref;
        } else {
            ResetInterfaceColors();
        }
        // Loads the swatches from the variables just reset. The entries' initial colours are left
        // alone, so Cancel still returns to the colours from before the reset.
        ExchangeData(false);
        if (fWindow)
            Redraw();
        return;
    default:
        break;
    }
    QV_Dialog::HandleMessage(message);
}

void PrefsDlog::ExchangeData(bool apply)
{
    // With apply false the controls are loaded from the preferences, with apply true the
    // preferences are taken from the controls. Colours are absent from the second half because the
    // swatches have already written them.
    QV_Menu* menu = fInterpPopup->Menu();
    if (!apply) {
        for (int32_t i = 0; i < kCheckCount; i++)
            fChecks[i]->SetValue(gPrefs.*kOptions[i].pref);
        if (menu) {
            // Clears the old mark first: on apply, FirstCheckedMsg gives just one item, and a
            // leftover mark could be the one it finds.
            menu->UncheckAll();
            // A stored value that matches no row shows as Smooth.
            int32_t item = kPrefsInterpSmooth;
            for (const InterpRow& row : kInterps) {
                if (row.value == gPrefs.defaultInterp)
                    item = row.message;
            }
            menu->SetChecked(item, true);
        }
        if (QV_Menu* scripts = fScriptsPopup->Menu()) {
            scripts->UncheckAll();
            // An unknown stored policy falls back to asking, the same choice the apply branch
            // makes.
            int32_t item = kPrefsScriptsAsk;
            for (const ScriptsRow& row : kScriptsRows) {
                if (int32_t(row.policy) == gPrefs.layerScripts)
                    item = row.message;
            }
            scripts->SetChecked(item, true);
        }
        // Drawn anew: the popup shows the marked item's label, which was none until now.
        if (fWindow) {
            fInterpPopup->Redraw(true);
            fScriptsPopup->Redraw(true);
        }
        // Here the variables are the source and the swatches follow, the reverse of the swatch
        // message.
        for (int32_t i = 0; i < fColorCount; i++)
            fColors[i].swatch->SetValue(*fColors[i].variable);
        // Without a stored setting the box is left as it is, which after construction means
        // unchecked.
        bool large = false;
        if (QV_Message* settings = UserSettings(); settings && settings->FindBool("UseLargeFonts", large))
            fLargeFonts->SetValue(large);
        fRecoverySeconds->SetValue(gPrefs.recoveryCopySeconds);
        fUserName->SetValue(gPrefs.ytu.CString());
        fPassword->SetValue(gPrefs.ytp.CString());
        return;
    }
    for (int32_t i = 0; i < kCheckCount; i++)
        gPrefs.*kOptions[i].pref = fChecks[i]->Value();
    const int32_t checked = menu ? menu->FirstCheckedMsg() : 0;
    // Smooth, stored as 1, stands unless a row matches the checked item; a missing menu or mark
    // therefore gives Smooth too.
    gPrefs.defaultInterp = 1;
    for (const InterpRow& row : kInterps) {
        if (row.message == checked)
            gPrefs.defaultInterp = row.value;
    }
    // Starts from asking for each document, so running scripts without a question takes an
    // explicit match in the table.
    const int32_t scripts = fScriptsPopup->Menu() ? fScriptsPopup->Menu()->FirstCheckedMsg() : 0;
    gPrefs.layerScripts = int32_t(LayerScriptPolicy::kAsk);
    for (const ScriptsRow& row : kScriptsRows) {
        if (row.message == scripts)
            gPrefs.layerScripts = int32_t(row.policy);
    }
    // Called after gPrefs.layerScripts has its new value, so that the choice takes effect from
    // that value.
    ApplyLayerScriptPreference();
    if (QV_Message* settings = UserSettings())
        settings->AddBool("UseLargeFonts", fLargeFonts->Value());
    // Past the longest interval, the longest: a copy now and then is kept rather than none.
    gPrefs.recoveryCopySeconds = std::clamp(fRecoverySeconds->IntValue(), 0, kLongestRecoveryCopySeconds);
    gPrefs.ytu = fUserName->Value();
    gPrefs.ytp = fPassword->Value();
}

void PrefsDlog::DialogClosed(int32_t id)
{
    // Only the colours need undoing on Cancel, since the other settings are written by
    // ExchangeData(true) alone. That covers every registered swatch, including changes made by a
    // reset button.
    if (id == MSG_CANCEL) {
        for (int32_t i = 0; i < fColorCount; i++)
            *fColors[i].variable = fColors[i].initial;
    } else if (id == MSG_OK) {
        // Keeping the preferences is tied to OK; any other id passes straight to the base class.
        KeepPreferences();
    }
    // The base class comes last, once the colours are restored or the preferences kept.
    QV_Dialog::DialogClosed(id);
}

int32_t RunPrefsDlog(QV_Wnd* owner, QV_Message* message)
{
    auto* dialog = new PrefsDlog(owner);
    int32_t tab = 0;
    // The tab is chosen before the dialog runs. Without the message or its "ActivateTab" entry,
    // the tab view keeps its own starting page.
    if (message && message->FindInt("ActivateTab", tab))
        dialog->fTabs->SelectTab(tab);
    return dialog->DoModal();
}

int32_t RunPrefsCommand(MainLayer* layer, int32_t command, QV_Message* message)
{
    if (command != CMD_PREFERENCES)
        return 0;
    // The dialog can run without a main layer; it then has no owner window.
    return RunPrefsDlog(layer ? layer->fWindow : nullptr, message);
}
