/*
 * Runs the file button and the two fill-mode radio buttons on a working copy of the texture
 * source. A chosen file or mode is passed to the base dialog as a kStyleChanged message, and
 * CommitStyle carries path and mode to the real source. fCopySource starts null and must be set
 * before values are exchanged, a path is taken or the copy is committed.
 */
#include "texture_dlog.h"

#include "file_dialogs.h"
#include "image_format_registry.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_message.h"
#include "qv_path.h"
#include "qv_static_text.h"
#include "texture_source.h"

// Only the pointer to the key array is kept, so the array must still exist when BuildWidgets runs.
TextureDlog::TextureDlog(const StyleDlogArgs& args, const char* titleKey, TextureSource* source, M_ShapeStyle* copy,
    const char* const keys[4])
    : StyleDlog(args.window, titleKey, args.doc, args.sampleColor, args.backgroundColor, args.lineWidth, copy)
    , fSource(source)
    , fCopySource(nullptr)
    , fKeys(keys)
    , fChoose(nullptr)
    , fTile(nullptr)
    , fSecond(nullptr)
{
}

void TextureDlog::BuildWidgets(QV_LayoutView* column)
{
    fChoose = new QV_Button(Localize(fKeys[0]), kChooseImage, 64, false, 3);
    column->AddChild(fChoose, ALIGN_CENTER);
    column->AddChild(new QV_StaticText(Localize(fKeys[1])));
    fTile = new QV_RadioButton(Localize(fKeys[2]), kFirstMode);
    column->AddChild(fTile, ALIGN_LEFT, 16);
    fSecond = new QV_RadioButton(Localize(fKeys[3]), kSecondMode);
    column->AddChild(fSecond, ALIGN_LEFT, 16);
}

void TextureDlog::ExchangeData(bool apply)
{
    StyleDlog::ExchangeData(apply);
    // Done in both directions, before the early return; with an empty path the button keeps its
    // current label.
    if (!fCopySource->fPath.IsEmpty()) {
        fChoose->fLabel = fCopySource->fPath.FileName();
        fChoose->Redraw(true);
    }
    if (!apply) {
        fTile->SetValue(fCopySource->fFillMode == 0);
        fSecond->SetValue(fCopySource->fFillMode != 0);
        return;
    }
    // Only fTile is read, so the two buttons must stay exclusive.
    fCopySource->fFillMode = fTile->Value() ? 0 : 1;
}

void TextureDlog::CommitStyle()
{
    fCopySource->Drop();
    fSource->fPath = fCopySource->fPath;
    fSource->fFillMode = fCopySource->fFillMode;
    fSource->Drop();
}

void TextureDlog::HandleMessage(QV_Message* message)
{
    const int32_t what = message ? message->fWhat : 0;
    QV_Message changed(kStyleChanged);
    if (what == kChooseImage) {
        const char* path = nullptr;
        // The button's message carries no path and opens the file dialog, which is given the same
        // code; a message with a path delivers the choice.
        if (!message->FindString("path", &path)) {
            const QV_String filter = ImageOpenFilter.IsEmpty() ? QV_String("*.*") : ImageOpenFilter;
            RunOpenFileDialog("Open", this, fWindow, kChooseImage, "Images", filter.CString());
            return;
        }
        fCopySource->SetPath(path);
        StyleDlog::HandleMessage(&changed);
        return;
    }
    // The pressed button clears its partner here before the change is announced.
    if (what == kFirstMode || what == kSecondMode) {
        (what == kFirstMode ? fSecond : fTile)->SetValue(false);
        StyleDlog::HandleMessage(&changed);
        return;
    }
    StyleDlog::HandleMessage(message);
}

// The reverse of CommitStyle: path and fill mode go from the real source to the copy.
void TakeSource(TextureSource& source, TextureSource& copy)
{
    source.Drop();
    copy.fPath = source.fPath;
    copy.fFillMode = source.fFillMode;
    copy.Drop();
}
