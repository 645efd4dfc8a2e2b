/*
 * Runs the modal dialog in which the user picks a movie's codec and its settings, for AVI or for
 * QuickTime. The constructor builds the widgets for one kind, ExchangeData fills them from
 * fChoice, and ChoiceFromWidgets reads them back into a fresh copy. On OK the fields are validated
 * and the choice is tried at the movie's frame size before the base class gets the message;
 * storing happens in ExchangeData. For AVI, a change of codec or check box also goes through
 * EnableAviSettings, which decides what can be edited.
 */
#include "codec_dialog.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "plat_beep.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_dynamic_text.h"
#include "qv_layout_view.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_movie_writer.h"
#include "qv_popup_menu.h"
#include "qv_slider.h"
#include "qv_static_text.h"
#include "qv_text_control.h"

namespace {

constexpr int32_t kLabelWidth = 80;
constexpr int32_t kFieldWidth = 60;
// A data rate is entered in kilobytes per second and kept in bytes.
constexpr int32_t kKilobyte = 1024;
constexpr int32_t kMaxKeyFrameEvery = 100000;
// Below the largest number a field reads, so that any larger text is put right.
constexpr int32_t kMaxDataRateKilobytes = 999999;
// These two numbers fill the fields while their settings are off, so ticking a box starts from a
// usable value.
constexpr int32_t kShownKeyFrameEvery = 24;
constexpr int32_t kShownDataRateKilobytes = 1000;

// Indexed by the slider value for MOV, 0 to 5, so the order here and the slider's range have to
// stay in step.
const char* const kMovQualityNames[6]
    = { "/Dialogs/Compression/QualityLeast=Least", "/Dialogs/Compression/QualityLow=Low",
          "/Dialogs/Compression/QualityNormal=Normal", "/Dialogs/Compression/QualityHigh=High",
          "/Dialogs/Compression/QualityBest=Best", "/Dialogs/Compression/QualityLossless=Lossless" };

QV_StaticText* Label(const char* text)
{
    auto* label = new QV_StaticText(text);
    // One width for the labels makes the widgets beside them line up.
    label->ResetSize(kLabelWidth, label->Size().y);
    return label;
}

// A codec's label through the interface texts, under a key made of its letters and digits
// ("Motion JPEG" is "/Dialogs/Compression/CodecMotionJPEG").
std::string CodecLabel(const char* label)
{
    std::string key = "/Dialogs/Compression/Codec";
    for (const char* c = label; *c; ++c) {
        // The cast matters: isalnum is undefined for negative values, which a plain char can hold
        // for non-ASCII letters.
        if (std::isalnum(static_cast<unsigned char>(*c)))
            key += *c;
    }
    return Localize((key + "=" + label).c_str());
}

// The settings only one kind of movie has, in a column: for AVI the key-frame interval and the
// data rate, for MOV the alpha channel. Their widgets go to the dialog when one is given.
QV_LayoutView* BuildKindRows(bool avi, CodecDialog* dialog)
{
    auto* rows = new QV_LayoutView(true, 8, 0, 0);
    if (avi) {
        rows->PushH(ALIGN_LEFT, 8);
        auto* keyFrames = new QV_CheckBox(
            Localize("/Dialogs/Compression/KeyFrameEvery=Key frame every"), CodecDialog::kKeyFramesToggled);
        rows->AddChild(keyFrames);
        auto* keyFrameField = new QV_TextControl(kFieldWidth, "", 0, FIELD_UINT);
        rows->AddChild(keyFrameField);
        rows->AddChild(new QV_StaticText(Localize("/Dialogs/Compression/Frames=frames")));
        rows->Pop();
        rows->PushH(ALIGN_LEFT, 8);
        auto* dataRate = new QV_CheckBox(
            Localize("/Dialogs/Compression/LimitDataRate=Limit data rate to"), CodecDialog::kDataRateToggled);
        rows->AddChild(dataRate);
        auto* dataRateField = new QV_TextControl(kFieldWidth, "", 0, FIELD_UINT);
        rows->AddChild(dataRateField);
        rows->AddChild(new QV_StaticText(Localize("/Dialogs/Compression/KilobytesPerSecond=KB/second")));
        rows->Pop();
        // Without a dialog the rows are built only to be measured, and no widget pointer is set.
        if (dialog) {
            dialog->fKeyFrames = keyFrames;
            dialog->fKeyFrameField = keyFrameField;
            dialog->fDataRate = dataRate;
            dialog->fDataRateField = dataRateField;
        }
    } else {
        auto* alpha = new QV_CheckBox(Localize("/Dialogs/Compression/KeepAlpha=Keep the alpha channel"), 0);
        rows->AddChild(alpha, ALIGN_LEFT);
        if (dialog)
            dialog->fAlpha = alpha;
    }
    return rows;
}

} // namespace

// The pointers to the kind's own widgets start as null, and BuildKindRows sets only those of this
// kind. Code that uses them must therefore check fKind first: the alpha box is null for AVI, the
// key-frame and data-rate widgets for MOV.
CodecDialog::CodecDialog(int32_t kind, QV_Wnd* owner, int32_t width, int32_t height)
    : QV_Dialog(Localize("/Dialogs/Compression/Title=Compression"), owner)
    , fKind(kind)
    , fWidth(width)
    , fHeight(height)
    , fChoice(CurrentCodecChoice(kind))
    , fKeyFrames(nullptr)
    , fKeyFrameField(nullptr)
    , fDataRate(nullptr)
    , fDataRateField(nullptr)
    , fAlpha(nullptr)
{
    const bool avi = kind == kMovieKindAvi;
    auto* content = new QV_LayoutView(true, 8, 12, 12);
    content->PushH(ALIGN_LEFT, 8);
    content->AddChild(Label(Localize("/Dialogs/Compression/Codec=Codec:")));
    fCodecMenu = new QV_PopupMenu(180, true);
    auto* codecs = new QV_Menu(Localize("/Dialogs/Compression/CodecMenu=Codec"));
    const CodecOffer* offers = nullptr;
    const int32_t count = CodecOffers(kind, offers);
    // The message number carries the offer's index: ExchangeData adds kCodecBase to find an item
    // and ChoiceFromWidgets subtracts it again.
    for (int32_t i = 0; i < count; ++i)
        codecs->AddItem(CodecLabel(offers[i].fLabel).c_str(), 0, kCodecBase + i);
    fCodecMenu->SetMenu(codecs);
    content->AddChild(fCodecMenu);
    content->Pop();

    content->PushH(ALIGN_LEFT, 8);
    content->AddChild(Label(Localize("/Dialogs/Compression/Quality=Quality:")));
    fQuality = new QV_Slider;
    fQuality->ResizeTo(180, fQuality->Size().y);
    fQuality->fMessage = kQualityChanged;
    // AVI quality is a number from 0 to 100; MOV has six named steps.
    fQuality->SetRange(0, avi ? 100 : 5);
    content->AddChild(fQuality);
    fQualityText = new QV_DynamicText("", 60, QV_DynamicText::kAlignLeft);
    content->AddChild(fQualityText);
    content->Pop();

    // The rows of one kind take the room of the larger kind's, so that OK and Cancel stand in
    // one place whichever kind of movie asks.
    QV_LayoutView* own = BuildKindRows(avi, this);
    QV_LayoutView* other = BuildKindRows(!avi, nullptr);
    own->Layout();
    other->Layout();
    const QV_Point ownSize = own->PreferredSize();
    const QV_Point otherSize = other->PreferredSize();
    // These rows never get a parent, so they are freed here, once their size is known.
    delete other;
    auto* room = new QV_LayoutView(true, 0, 0, 0);
    room->AddChild(own, ALIGN_LEFT);
    // The pad adds only the missing height: rows 20 high beside a kind needing 48 get 28 more, and
    // the taller kind gets 0. Its width is the larger of the two, so the dialog's width does not
    // depend on the kind either.
    room->AddChild(new QV_PadView(std::max(ownSize.x, otherSize.x), std::max(0, otherSize.y - ownSize.y)), ALIGN_LEFT);
    content->AddChild(room, ALIGN_LEFT);

    content->PushH(ALIGN_RIGHT, 8);
    auto* ok = new QV_Button(Localize("/Strings/OK=OK"), MSG_OK, 64, true, 3);
    auto* cancel = new QV_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, 64, false, 3);
    content->AddChild(ok);
    content->AddChild(cancel);
    content->Pop();
    AddView(content);
    fDefaultButton = ok;
    fCancelButton = cancel;
}

// With apply the widgets are stored as the current choice; without it they are filled from
// fChoice. fChoice itself is not changed in either direction.
void CodecDialog::ExchangeData(bool apply)
{
    if (apply) {
        StoreCodecChoice(ChoiceFromWidgets());
        return;
    }
    QV_Menu* codecs = fCodecMenu->Menu();
    codecs->UncheckAll();
    const int32_t offer = OfferOfChoice(fChoice);
    // When no offer matches the choice, no item is checked, and ChoiceFromWidgets then keeps the
    // codec that fChoice came with.
    if (offer >= 0)
        codecs->SetChecked(kCodecBase + offer, true);
    fCodecMenu->Redraw(true);
    if (fKind == kMovieKindAvi) {
        const AviCompression& a = fChoice.fAvi;
        // Quality is kept in hundredths and rounded to the nearest whole step: 7549 shows as 75,
        // 7550 as 76. A negative value shows the default.
        fQuality->fValue = a.fQuality < 0 ? kDefaultAviQuality : (a.fQuality + 50) / 100;
        fKeyFrames->SetValue(a.fKeyFrameEvery > 0);
        fKeyFrameField->SetValue(a.fKeyFrameEvery > 0 ? a.fKeyFrameEvery : kShownKeyFrameEvery);
        fDataRate->SetValue(a.fDataRate > 0);
        // Rounded to the nearest kilobyte, so a rate can shift slightly on its way through the
        // dialog: 1500000 bytes shows as 1465 and is read back as 1500160.
        fDataRateField->SetValue(a.fDataRate > 0 ? (a.fDataRate + kKilobyte / 2) / kKilobyte : kShownDataRateKilobytes);
        // Must follow the lines above, because it reads the menu and the boxes they have just set.
        EnableAviSettings();
    } else {
        fQuality->fValue = IndexOfSpatialQuality(fChoice.fQt.fSpatialQuality);
        fAlpha->SetValue(fChoice.fQt.fDepth == 32);
    }
    fQuality->Redraw(true);
    ShowQuality();
}

CodecChoice CodecDialog::ChoiceFromWidgets() const
{
    // Starting from fChoice rather than from an empty choice preserves the settings that have no
    // widget here.
    CodecChoice choice = fChoice;
    const int32_t checked = fCodecMenu->Menu()->FirstCheckedMsg();
    if (checked >= kCodecBase)
        SetOfferOfChoice(choice, checked - kCodecBase);
    if (fKind == kMovieKindAvi) {
        AviCompression& a = choice.fAvi;
        a.fQuality = fQuality->fValue * 100;
        // An unticked box gives 0, the value ExchangeData shows as an unticked box; the number
        // left in the field is ignored.
        a.fKeyFrameEvery = fKeyFrames->Value() ? fKeyFrameField->IntValue() : 0;
        // The largest rate OnValidate lets through, 999999 KB, makes 1023998976 bytes, which still
        // fits in 32 bits.
        a.fDataRate = fDataRate->Value() ? fDataRateField->IntValue() * kKilobyte : 0;
    } else {
        QtCompression& q = choice.fQt;
        q.fSpatialQuality = SpatialQualityOfIndex(fQuality->fValue);
        // A depth other than these two stays unless the box is ticked.
        if (fAlpha->Value())
            q.fDepth = 32;
        else if (q.fDepth == 32)
            q.fDepth = 24;
    }
    return choice;
}

// Only fields whose box is ticked are checked, since the others do not count. MOV has no number
// fields, so it passes at once.
bool CodecDialog::OnValidate()
{
    if (fKind != kMovieKindAvi)
        return true;
    // ValidateFloat stands before "&& valid" below so that the second field is checked even when
    // the first has failed.
    bool valid = true;
    if (fKeyFrames->Value())
        valid = ValidateFloat(fKeyFrameField, 1, float(kMaxKeyFrameEvery)) && valid;
    if (fDataRate->Value())
        valid = ValidateFloat(fDataRateField, 1, float(kMaxDataRateKilobytes)) && valid;
    return valid;
}

// Tries the settings now in the widgets at the movie's real frame size and tells the user when
// they fail. False keeps the dialog open, as HandleMessage then returns before the base class sees
// the OK.
bool CodecDialog::TrialAccepted()
{
    const int32_t status = TryCodecChoice(ChoiceFromWidgets(), fWidth, fHeight);
    if (status == 0)
        return true;
    const std::string size = std::to_string(fWidth) + " x " + std::to_string(fHeight) + " "
        + Localize("/Dialogs/Compression/Pixels=pixels.");
    const char* another
        = Localize("/Dialogs/Compression/ChooseAnother=Choose another codec or other settings.");
    const char* ok = Localize("/Strings/OK=OK");
    // Only -2 is reported as a matter of frame size, with a line such as "640 x 480 pixels.";
    // other failures get the general message.
    if (status == -2)
        Alert(fWindow, ALERT_WARNING,
            Localize("/Dialogs/Compression/RefusesFrames=This compression does not accept frames of"),
            size.c_str(), another, ok, nullptr, nullptr);
    else
        Alert(fWindow, ALERT_WARNING,
            Localize("/Dialogs/Compression/Unusable=This compression cannot be used here."), another, nullptr,
            ok, nullptr, nullptr);
    return false;
}

void CodecDialog::HandleMessage(QV_Message* message)
{
    const int32_t what = message ? message->fWhat : 0;
    if (what == MSG_OK) {
        // Validation puts fields right, so a second one in the window would pass: answer here.
        if (!OnValidate()) {
            PlatBeep();
            return;
        }
        if (!TrialAccepted())
            return;
    } else if (what == kQualityChanged) {
        ShowQuality();
        return;
    } else if ((what >= kCodecBase && what < kCodecBase + kMaxOffers) || what == kKeyFramesToggled || what == kDataRateToggled) {
        // MOV has no settings that depend on the codec or on these boxes, and the widgets
        // EnableAviSettings uses are null there.
        if (fKind == kMovieKindAvi)
            EnableAviSettings();
        return;
    }
    QV_Dialog::HandleMessage(message);
}

// Called both when the slider moves and after ExchangeData sets its value, so the text keeps up
// with it. For MOV a value outside 0 to 5 leaves the old text, as the table of names has no entry
// for it.
void CodecDialog::ShowQuality()
{
    if (fKind == kMovieKindAvi)
        fQualityText->SetValue(fQuality->fValue);
    else if (fQuality->fValue >= 0 && fQuality->fValue <= 5)
        fQualityText->SetValue(Localize(kMovQualityNames[fQuality->fValue]));
}

void CodecDialog::EnableAviSettings()
{
    // Read from the widgets, not from fChoice, because a codec just picked is so far known only to
    // the menu.
    const CodecChoice choice = ChoiceFromWidgets();
    // An empty encoder name means no compression, so quality, key frames and data rate are all
    // disabled.
    const bool compressed = choice.fAvi.fEncoder.Length() > 0;
    fQuality->Enable(compressed);
    fKeyFrames->Enable(compressed);
    fDataRate->Enable(compressed);
    // A number can be edited only when the codec compresses and its own box is ticked.
    fKeyFrameField->Enable(compressed && fKeyFrames->Value());
    fDataRateField->Enable(compressed && fDataRate->Value());
}

// Returns true only when the dialog ended with OK; an unknown kind gives false without showing
// anything. parentWindow must have been a QV_Wnd pointer, as the cast back from void is not
// checked.
bool ShowCodecDialog(int32_t kind, void* parentWindow, int32_t width, int32_t height)
{
    if (kind != kMovieKindAvi && kind != kMovieKindQuickTime)
        return false;
    auto* dialog = new CodecDialog(kind, static_cast<QV_Wnd*>(parentWindow), width, height);
    return dialog->DoModal() == MSG_OK;
}
