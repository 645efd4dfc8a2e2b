/*
 * Sets up one export and hands the choices back through the caller's RenderSettings. The
 * constructor fills those settings from a static template, ExchangeData moves them to and from the
 * fields, and accepted values are copied back into the template for the next dialog on the same
 * document. Confirming takes two MSG_OK messages: the first checks and stores the fields and opens
 * the Save As chooser, the second brings the chosen path and goes on to QV_Dialog.
 */
#include "anim_dlog.h"

#include <algorithm>
#include <cstring>

#include "app_prefs.h"
#include "dialog_ids.h"
#include "export_formats.h"
#include "file_dialogs.h"
#include "frame_limits.h"
#include "plat_beep.h"
#include "qv_app.h"
#include "qv_box.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_path.h"
#include "qv_popup_menu.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "render_settings.h"
#include "vorndoc.h"

// The static local is built on the first call, so callers get a constructed object whatever the
// order in which other statics are set up.
RenderSettings& ExportSettingsTemplate()
{
    static RenderSettings settings;
    return settings;
}
// Used only as an identity: its address is compared to tell whether the template belongs to the
// document at hand.
VornDoc* ExportTemplateDocument = nullptr;
// Set when the last accepted end frame equalled the default end; the next dialog then takes the
// current default end instead of the stored number.
bool ExportEndAtAnimationEnd = false;

void ProposedExportName(VornDoc* document, int32_t format, QV_String& name, QV_String& folder)
{
    name = "";
    folder = "";
    if (!document)
        return;
    const char* full = document->Name().CString();
    // Only the last dot cuts the name, so "walk.v2.doc" with the extension "swf" is proposed as
    // "walk.v2.swf".
    if (const char* dot = std::strrchr(full, '.'))
        name = QV_String(full).Left(int32_t(dot - full));
    const QV_String extension = FormatExtension(format);
    if (!extension.IsEmpty()) {
        name.Append(".");
        name.Append(extension);
    }
    folder = document->Path().Folder();
}

AnimDlog::AnimDlog(VornDoc* document, RenderSettings* settings, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/Animation/Title=Export Animation"), owner)
    , fDocument(document)
    , fDefaultEnd(DefaultEndFrame(document))
    , fSettings(settings)
{
    fSettingsName = "AnimDlog";
    RenderSettings& model = ExportSettingsTemplate();
    // Another document resets the template, since the old frame range and path belong to a
    // different animation. The end never lies below the start: a default end of 0 with a start of
    // 10 gives the range 10 to 10.
    if (ExportTemplateDocument != document) {
        model.SetDefaults();
        model.fPath = "";
        model.fStartFrame = document ? document->StartFrame() : 0;
        model.fEndFrame = std::max(fDefaultEnd, model.fStartFrame);
        ExportTemplateDocument = document;
    }
    // The destination comes first: here the template flows into the caller's settings, and at the
    // end of ExchangeData the settings flow back.
    if (fSettings)
        CopyRenderSettings(*fSettings, model);

    auto* content = new QV_LayoutView(true, 8, 12, 12);
    content->PushH(ALIGN_LEFT, 8);
    fStart = new QV_TextControl(64, "", 0, FIELD_UINT);
    fEnd = new QV_TextControl(64, "", 0, FIELD_UINT);
    content->AddChild(new QV_StaticText(Localize("/Dialogs/Animation/StartFrame=Start frame")), ALIGN_CENTER);
    content->AddChild(fStart);
    content->AddChild(new QV_StaticText(Localize("/Dialogs/Animation/EndFrame=End frame")), ALIGN_CENTER);
    content->AddChild(fEnd);
    content->AddChild(new QV_Button(Localize("/Dialogs/Animation/EntireAnimation=Entire Animation"),
        kAnimDlogEntireAnimation, 0, false, 3));
    content->Pop();

    content->PushH(ALIGN_CENTER, 8);
    content->AddChild(new QV_StaticText(Localize("/Dialogs/Animation/OutputFormat=Output format")), ALIGN_CENTER);
    fFormat = new QV_PopupMenu(160, true);
    fFormatMenu = new QV_Menu("Format");
    // Item ids carry list positions, which begin after those of the export writers. With 4 writers
    // and SWF at position 7, the items at indexes 0, 1 and 2 have positions 5, 6 and 7;
    // ExchangeData gets from index 2 back to 7 by adding 4 and 1. SWF must stay the last item,
    // because UpdateFormatOptions recognises it by that.
    const int32_t n = ExportWriterCount();
    const int32_t swf = SwfListPosition();
    for (int32_t p = n + 1; p < swf && p < 50; p++) {
        const char* label = p == n + 1 ? "AVI Movie" : p == n + 2 ? "QuickTime Movie" : "Movie Format Error";
        fFormatMenu->AddItem(label, 0, kAnimDlogFormatFirst + p);
    }
    fFormatMenu->AddItem(Localize("/Dialogs/Animation/Flash=Flash (SWF)"), 0, kAnimDlogFormatFirst + swf);
    fFormat->SetMenu(fFormatMenu);
    content->AddChild(fFormat);
    content->Pop();

    auto* quality = new QV_Box(Localize("/Dialogs/Animation/RenderQuality=Render Quality"));
    auto* column = new QV_LayoutView(true, 8, 0, 0);
    fLayerEffects = new QV_CheckBox(Localize("/Dialogs/Animation/ApplyLayerEffects=Apply layer effects"), 0);
    fHalfSize = new QV_CheckBox(Localize("/Dialogs/Animation/RenderHalfSize=Render at half dimensions"), 0);
    fHalfFrameRate = new QV_CheckBox(Localize("/Dialogs/Animation/RenderHalfFrameRate=Render at half frame rate"), 0);
    fExtraSmooth = new QV_CheckBox(Localize("/Dialogs/Animation/ExtraSmoothImages=Extra-smooth images"), 0);
    for (QV_CheckBox* box : { fLayerEffects, fHalfSize, fHalfFrameRate, fExtraSmooth })
        column->AddChild(box);
    quality->AddChild(column);
    content->AddChild(quality);

    AddOkCancelRow(content);
    AddView(content);
    fInitialFocus = fStart;
}

void AnimDlog::ExchangeData(bool apply)
{
    if (!fSettings)
        return;
    RenderSettings& s = *fSettings;
    if (!apply) {
        fStart->SetValue(s.fStartFrame);
        // The end follows an animation that has changed length: a stored 100 becomes 120 when the
        // default end is now 120.
        if (ExportEndAtAnimationEnd)
            s.fEndFrame = fDefaultEnd;
        fEnd->SetValue(s.fEndFrame);
        fFormatMenu->UncheckAll();
        // The preference may name a position this menu does not have. The check then does not
        // take, and the first item is chosen so that a format is selected whenever the menu has
        // items.
        const int32_t wanted = kAnimDlogFormatFirst + gPrefs.preferredFormat;
        fFormatMenu->SetChecked(wanted, true);
        if (fFormatMenu->CountItems() == 0 || !fFormatMenu->IsChecked(wanted)) {
            fFormatMenu->UncheckAll();
            if (fFormatMenu->CountItems() > 0)
                fFormatMenu->SetChecked(fFormatMenu->fMessages[0], true);
        }
        fFormat->Draw();
        fFormat->Refresh();
        fLayerEffects->SetValue(s.fLayerEffects);
        fHalfSize->SetValue(s.fHalfSize);
        fHalfFrameRate->SetValue(s.fHalfFrameRate);
        fExtraSmooth->SetValue(s.fExtraSmooth);
        UpdateFormatOptions();
        fStart->SelectAll();
        fStart->SetFocus(true);
        return;
    }
    s.fStartFrame = fStart->WideIntValue();
    s.fEndFrame = fEnd->WideIntValue();
    ExportEndAtAnimationEnd = s.fEndFrame == fDefaultEnd;
    const int32_t position = fFormatMenu->FirstChecked() + ExportWriterCount() + 1;
    gPrefs.preferredFormat = position;
    KeepPreferences();
    // The preference keeps the list position, while the settings get the format found at that
    // position.
    s.fFormat = FormatOfListPosition(position);
    s.fLayerEffects = fLayerEffects->Value();
    s.fHalfSize = fHalfSize->Value();
    s.fHalfFrameRate = fHalfFrameRate->Value();
    s.fExtraSmooth = fExtraSmooth->Value();
    CopyRenderSettings(ExportSettingsTemplate(), s);
}

// Corrects an out-of-range field in place and still returns false, so the user sees the new value
// and has to confirm again.
bool AnimDlog::OnValidate()
{
    bool valid = true;
    // From the earliest frame the document reaches up to the last frame a range may reach.
    const int32_t start = fStart->WideIntValue();
    const int32_t earliest = fDocument ? fDocument->EarliestFrame() : 0;
    if (start < earliest) {
        fStart->SetValue(earliest);
        valid = false;
    } else if (start > kMaxDocumentFrame) {
        fStart->SetValue(kMaxDocumentFrame);
        valid = false;
    }
    // Read again because the start may just have been corrected. A start past the limit becomes
    // the limit, and an end below it is then raised to the same frame in one pass.
    const int32_t startAgain = fStart->WideIntValue();
    const int32_t end = fEnd->WideIntValue();
    if (end < startAgain) {
        fEnd->SetValue(startAgain);
        return false;
    }
    if (end > kMaxDocumentFrame) {
        fEnd->SetValue(kMaxDocumentFrame);
        return false;
    }
    return valid;
}

void AnimDlog::UpdateFormatOptions()
{
    const int32_t count = fFormatMenu->CountItems();
    const bool swf = count > 0 && fFormatMenu->FirstChecked() == count - 1;
    fLayerEffects->Enable(!swf);
    fExtraSmooth->Enable(!swf);
}

void AnimDlog::ChooseListPosition(int32_t position)
{
    fFormatMenu->UncheckAll();
    fFormatMenu->SetChecked(kAnimDlogFormatFirst + position, true);
    // The item's own message follows the check mark, so the options are updated along the same
    // path as after a click.
    QV_Message message(kAnimDlogFormatFirst + position);
    HandleMessage(&message);
}

void AnimDlog::HandleMessage(QV_Message* message)
{
    if (!message) {
        QV_Dialog::HandleMessage(message);
        return;
    }
    const int32_t what = message->fWhat;
    // The 50 ids match the constructor's bound on movie positions. The menu's check mark must
    // already be set here, since UpdateFormatOptions reads the menu and not the id.
    if (what >= kAnimDlogFormatFirst && what <= kAnimDlogFormatFirst + 49) {
        UpdateFormatOptions();
        return;
    }
    if (what == kAnimDlogEntireAnimation) {
        const int32_t start = fDocument ? fDocument->StartFrame() : 0;
        fStart->SetValue(start);
        fEnd->SetValue(std::max(fDefaultEnd, start));
        fStart->SelectAll();
        fStart->SetFocus(true);
        return;
    }
    if (what == MSG_OK) {
        QV_String path;
        // Only the chooser's answer carries a path. The fields were checked and stored before the
        // chooser opened, so just the path is added.
        if (message->FindString("path", path)) {
            if (fSettings)
                fSettings->fPath = path.CString();
            QV_Dialog::HandleMessage(message);
            return;
        }
        if (!OnValidate()) {
            PlatBeep();
            return;
        }
        // Must come before the name is proposed: the extension is taken from fFormat, which this
        // call sets.
        ExchangeData(true);
        QV_String name;
        QV_String folder;
        ProposedExportName(fDocument, fSettings ? fSettings->fFormat : 0, name, folder);
        RunSaveFileDialog(Localize("/Dialogs/Animation/SaveAs=Save As"), this, fWindow, MSG_OK, name.CString(),
            folder.CString());
        return;
    }
    QV_Dialog::HandleMessage(message);
}
