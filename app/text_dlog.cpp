// The Insert Text dialog.

#include "text_dlog.h"

#include "app_prefs.h"
#include "console_sink.h"
#include "font_list.h"
#include "media_report.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_layout_view.h"
#include "qv_message.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "qv_text_list.h"
#include "script_previews.h"
#include "text_shapes.h"

namespace {

// Sent by both the text field and the font list, so a change in either reaches UpdatePreview
// through HandleMessage.
constexpr int32_t kEdited = 4701;

QV_String& Chosen()
{
    // Made at the first call and kept until the program ends. ChosenFontName hands out a pointer
    // into this string, so a caller that needs the name beyond the next OK must copy it.
    static QV_String name;
    return name;
}

QV_String& ChosenFile()
{
    static QV_String file;
    return file;
}

} // namespace

const char* ChosenFontName() { return Chosen().CString(); }
const char* ChosenFontFile() { return ChosenFile().CString(); }

bool FontFileOpens(const char* file)
{
    const std::string path = file ? file : "";
    // Without a font the text would be drawn with nothing: the person hears why nothing came.
    if (path.empty()) {
        ConsolePrint(FontCount() == 0 ? "No text was inserted: no font was found to draw it with."
                                      : "No text was inserted: no font was chosen.",
            rgb_color { 255, 0, 0, 255 });
        return false;
    }
    const std::string problem = FontFileProblem(path);
    if (problem.empty())
        return true;
    // The report of an earlier try is forgotten first, so that this try is reported again.
    ForgetReportsOf(path);
    ReportUnreadableFile("font", path, problem);
    return false;
}

int32_t StoredFontChoice()
{
    // The file is looked up first because a place shifts when fonts are added or removed. If the
    // stored file is now at place 7 and the stored place is 5, the result is 7; the 5 is used only
    // when the file is not listed.
    const int32_t listed = FontIndexOfFile(gPrefs.insertTextFontFile.CString());
    return listed >= 0 ? listed : gPrefs.insertTextFont;
}

TextDlog::TextDlog(VornDoc* document, QV_Wnd* owner)
    : QV_Dialog(Localize("/Dialogs/InsertText/Title=Insert Text"), owner)
    , fDocument(document)
{
    fSettingsName = "TextDlog";
    ReportUnreadableFonts();
    auto* content = new QV_LayoutView(true, 8, 12, 12);
    content->AddChild(new QV_StaticText(Localize("/Dialogs/InsertText/Text=Text")));
    fText = new QV_TextControl(400, "", kEdited, FIELD_TEXT);
    fText->SetConstantMessages(true);
    content->AddChild(fText);
    fOneFill = new QV_CheckBox(Localize("/Dialogs/InsertText/CreateOneFill=Create one fill"), 0);
    fCenter = new QV_CheckBox(Localize("/Dialogs/InsertText/CenterText=Center text horizontally"), 0);
    content->AddChild(fOneFill);
    content->AddChild(fCenter);
    content->AddChild(new QV_StaticText(
        Localize("/Dialogs/InsertText/CurrentFillColor=Text will be created in the current fill color/style.")));
    fPreview = new QV_FontPreview(64, 64);
    content->AddChild(fPreview);
    fFonts = new QV_TextList(kEdited);
    fFonts->SetSize(200, 256);
    // Rows are added in font order, so a row number is also a font index. ExchangeData relies on
    // this when it passes SelItem to FontFilePath and selects the row from StoredFontChoice.
    for (int32_t i = 0; i < FontCount(); i++)
        fFonts->AddItem(FontDisplayName(i));
    content->AddChild(fFonts);
    AddOkCancelRow(content);
    AddView(content);
}

void TextDlog::UpdatePreview()
{
    fPreview->fPreviewText = fText->Value();
    // A negative selection means no row is picked, and the preview then gets an empty font name.
    fPreview->fFontName = fFonts->SelItem() >= 0 ? fFonts->SelItemLabel() : "";
    fPreview->Refresh();
}

void TextDlog::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kEdited) {
        UpdatePreview();
        return;
    }
    QV_Dialog::HandleMessage(message);
}

void TextDlog::ExchangeData(bool apply)
{
    // With apply false the preferences fill the widgets; with apply true the widgets are written
    // back to the preferences.
    if (!apply) {
        fOneFill->SetValue(gPrefs.insertTextOneFill);
        fCenter->SetValue(gPrefs.insertTextCenterH);
        fFonts->SetSelItem(StoredFontChoice());
        fText->SetValue(gPrefs.insertTextText.CString());
        // Called once the text and the font are both set, so the preview starts from the stored
        // choice.
        UpdatePreview();
        fText->SelectAll();
        SetFocus(fText);
        return;
    }
    gPrefs.insertTextText = fText->Value();
    gPrefs.insertTextOneFill = fOneFill->Value();
    gPrefs.insertTextCenterH = fCenter->Value();
    gPrefs.insertTextFont = fFonts->SelItem();
    // With no row selected there may be no path; null is stored as an empty file name.
    const char* file = FontFilePath(fFonts->SelItem());
    gPrefs.insertTextFontFile = file ? file : "";
    KeepPreferences();
    // Set only when the dialog is applied, so a cancelled dialog leaves the previous choice
    // standing. The file is the one just stored in the preferences, which keeps the two in step.
    Chosen() = fFonts->SelItem() >= 0 ? fFonts->SelItemLabel() : "";
    ChosenFile() = gPrefs.insertTextFontFile;
}
