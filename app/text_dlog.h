#pragma once

#include "qv_dialog.h"

class QV_CheckBox;
class QV_FontPreview;
class QV_TextControl;
class QV_TextList;
class VornDoc;

// Insert Text: the text, the font and how the glyphs are filled, remembered as preferences.
class TextDlog : public QV_Dialog {
public:
    TextDlog(VornDoc* document, QV_Wnd* owner);
    void HandleMessage(QV_Message* message) override;
    void ExchangeData(bool apply) override;

    void UpdatePreview();

    VornDoc* fDocument;
    QV_TextControl* fText;
    QV_CheckBox* fOneFill;
    QV_CheckBox* fCenter;
    QV_FontPreview* fPreview;
    QV_TextList* fFonts;
};

// The font picked in the dialog's last OK this run (empty when none was): its name and file.
const char* ChosenFontName();
const char* ChosenFontFile();

// The place in the font list of the font the preferences name: the file chosen last, else, for
// settings stored before files were kept, the place itself, as it was read then.
int32_t StoredFontChoice();

// True when the font file opens as a font; otherwise says on the console which font and why, or
// that there is no font at all, at every try (the person tried anew), and gives false.
bool FontFileOpens(const char* file);
