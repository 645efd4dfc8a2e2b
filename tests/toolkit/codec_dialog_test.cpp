// The codec dialog's widgets against the records they load from and store into, driven by its
// keys without the nested loop. A refusal's alert is modal and is seen under Xvfb instead.
#include <gtest/gtest.h>

#include "codec_dialog.h"
#include "media_presence.h"
#include "qv_app.h"
#include "qv_check_box.h"
#include "qv_dynamic_text.h"
#include "qv_keys.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_movie_writer.h"
#include "qv_popup_menu.h"
#include "qv_slider.h"
#include "qv_text_control.h"
#include "widget_test_support.h"

namespace {

// The dialog reads and writes global records, so the fixture resets them around each test and
// points gMediaSettings at its own fSettings. Tests fill the records before calling Open, which
// loads them into the widgets.
class CodecDialogTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        gAviOptions = AviCompression();
        gAviOptionsValid = false;
        // The record is owned through this pointer. Leaving it null lets a test tell that OK
        // created a new one.
        delete gQtSettings;
        gQtSettings = nullptr;
        gMediaSettings = &fSettings;
    }
    void TearDown() override
    {
        delete gQtSettings;
        gQtSettings = nullptr;
        // fSettings goes away with the fixture, so the global pointer to it must not outlast the
        // test.
        gMediaSettings = nullptr;
        gAviOptionsValid = false;
        WidgetTest::TearDown();
    }
    // The dialog in its modal window, loaded, as DoModal shows it (without running the loop).
    CodecDialog* Open(int32_t kind, int32_t width = 64, int32_t height = 48)
    {
        auto* dialog = new CodecDialog(kind, nullptr, width, height);
        dialog->Layout();
        // Layout has run by now, so the window receives a dialog with its widgets in place.
        // ExchangeData(false) then copies from the records to the widgets; changes made to the
        // records after that are not seen.
        fDialogWindow = new QV_DialogWnd(dialog, "Compression", nullptr, 64, 64, 463, 363);
        // The inherited helpers work on fWindow; fDialogWindow is the same window, kept under its
        // own type for its modal result.
        fWindow = fDialogWindow;
        dialog->ExchangeData(false);
        return dialog;
    }
    // Chooses the codec of that label as a click on its menu item would.
    static void ChooseCodec(CodecDialog* dialog, const char* label)
    {
        QV_Menu* menu = dialog->fCodecMenu->Menu();
        for (int32_t i = 0; i < menu->CountItems(); ++i) {
            if (menu->fLabels[i] == label) {
                // The item's own message is given straight to the menu button, so no menu has to
                // be opened. An unknown label fails the test but lets it run on.
                QV_Message message(menu->fMessages[i]);
                dialog->fCodecMenu->HandleMessage(&message);
                return;
            }
        }
        ADD_FAILURE() << "no codec " << label;
    }
    // Flips the box and hands its message directly to the dialog, so that the state of the
    // dependent field can be checked on the next line.
    static void Tick(QV_CheckBox* box, CodecDialog* dialog, int32_t message)
    {
        box->SetValue(!box->Value());
        QV_Message toggled(message);
        dialog->HandleMessage(&toggled);
    }

    QV_Message fSettings;
    QV_DialogWnd* fDialogWindow = nullptr;
};

} // namespace

TEST_F(CodecDialogTest, AviWidgetsLoadTheRecordAndOkStoresThem)
{
    gAviOptions.fEncoder = "mjpeg";
    // The record counts quality in hundredths of the slider's steps, so 6000 shows as 60. The data
    // rate is kept in bytes and shown in units of 1024, so 51200 shows as "50".
    gAviOptions.fQuality = 6000;
    gAviOptions.fKeyFrameEvery = 12;
    gAviOptions.fDataRate = 50 * 1024;
    gAviOptionsValid = true;
    CodecDialog* dialog = Open(kMovieKindAvi);
    EXPECT_EQ(dialog->fCodecMenu->Menu()->FirstCheckedLabel(), "Motion JPEG");
    EXPECT_EQ(dialog->fQuality->fValue, 60);
    EXPECT_EQ(dialog->fQualityText->fText, "60");
    EXPECT_TRUE(dialog->fKeyFrames->Value());
    EXPECT_STREQ(dialog->fKeyFrameField->Value(), "12");
    EXPECT_TRUE(dialog->fDataRate->Value());
    EXPECT_STREQ(dialog->fDataRateField->Value(), "50");
    // An AVI dialog has no alpha box, so code shared by both kinds must allow for null here.
    EXPECT_EQ(dialog->fAlpha, nullptr);

    ChooseCodec(dialog, "PNG");
    dialog->fQuality->fValue = 90;
    // The box was on because 12 was loaded, so this turns it off: the field greys, and OK stores 0
    // for no key frame interval.
    Tick(dialog->fKeyFrames, dialog, CodecDialog::kKeyFramesToggled);
    EXPECT_FALSE(dialog->fKeyFrameField->IsEnabled());
    dialog->fDataRateField->SetValue("200");
    // Nothing is stored before OK.
    EXPECT_EQ(gAviOptions.fEncoder, "mjpeg");
    fDialogWindow->KeyDown(KEY_RETURN, 0);
    EXPECT_EQ(fDialogWindow->fModalResult, MSG_OK);
    EXPECT_TRUE(gAviOptionsValid);
    EXPECT_EQ(gAviOptions.fEncoder, "png");
    // 90 on the slider times 100. The rate goes back the same way: 200 * 1024 = 204800.
    EXPECT_EQ(gAviOptions.fQuality, 9000);
    EXPECT_EQ(gAviOptions.fKeyFrameEvery, 0);
    EXPECT_EQ(gAviOptions.fDataRate, 200 * 1024);
}

// Nothing chosen yet: uncompressed, where quality, key frames and data rate mean nothing.
TEST_F(CodecDialogTest, UncompressedGreysTheCompressionSettings)
{
    CodecDialog* dialog = Open(kMovieKindAvi);
    EXPECT_EQ(dialog->fCodecMenu->Menu()->FirstCheckedLabel(), "Uncompressed");
    EXPECT_EQ(dialog->fQuality->fValue, CodecDialog::kDefaultAviQuality);
    EXPECT_FALSE(dialog->fKeyFrames->Value());
    // The casts give the list one element type, without which the loop could not deduce it.
    for (QV_View* view : { (QV_View*)dialog->fQuality, (QV_View*)dialog->fKeyFrames, (QV_View*)dialog->fDataRate,
             (QV_View*)dialog->fKeyFrameField })
        EXPECT_FALSE(view->IsEnabled());
    ChooseCodec(dialog, "MPEG-4 Part 2");
    EXPECT_TRUE(dialog->fQuality->IsEnabled());
    EXPECT_TRUE(dialog->fKeyFrames->IsEnabled());
    // A codec frees the key frame box, but the field beside it waits until that box is ticked.
    EXPECT_FALSE(dialog->fKeyFrameField->IsEnabled());
    Tick(dialog->fKeyFrames, dialog, CodecDialog::kKeyFramesToggled);
    EXPECT_TRUE(dialog->fKeyFrameField->IsEnabled());
    // Reads the widgets into a new choice without touching the global records.
    const CodecChoice choice = dialog->ChoiceFromWidgets();
    EXPECT_EQ(choice.fAvi.fEncoder, "mpeg4");
    // No interval was recorded, so the newly ticked box brings the default of 24.
    EXPECT_EQ(choice.fAvi.fKeyFrameEvery, 24);
    EXPECT_EQ(choice.fAvi.fQuality, CodecDialog::kDefaultAviQuality * 100);
}

// A field out of range is put right and beeped at, and nothing is stored; Cancel changes nothing.
TEST_F(CodecDialogTest, BadFieldsStayAndCancelStoresNothing)
{
    CodecDialog* dialog = Open(kMovieKindAvi);
    ChooseCodec(dialog, "Motion JPEG");
    Tick(dialog->fKeyFrames, dialog, CodecDialog::kKeyFramesToggled);
    Tick(dialog->fDataRate, dialog, CodecDialog::kDataRateToggled);
    dialog->fKeyFrameField->SetValue("0");
    dialog->fDataRateField->SetValue("9999999");
    fDialogWindow->KeyDown(KEY_RETURN, 0);
    // OK was refused, so the modal loop would go on.
    EXPECT_FALSE(fDialogWindow->fModalDone);
    // One beep answers both bad fields. Each is moved to the nearest allowed value: 0 becomes 1,
    // and 9999999 becomes 999999.
    EXPECT_EQ(gBeeps, 1);
    EXPECT_STREQ(dialog->fKeyFrameField->Value(), "1");
    EXPECT_STREQ(dialog->fDataRateField->Value(), "999999");
    EXPECT_FALSE(gAviOptionsValid);
    fDialogWindow->KeyDown(KEY_ESCAPE, 0);
    EXPECT_EQ(fDialogWindow->fModalResult, MSG_CANCEL);
    EXPECT_FALSE(gAviOptionsValid);
    EXPECT_EQ(gAviOptions.fEncoder, "");
}

TEST_F(CodecDialogTest, MovWidgetsMapOntoTheSettingsKeys)
{
    // The settings hold the four-character code as a signed number, hence the casts here and when
    // it is read back.
    fSettings.AddInt("qtCodec", int32_t(FourCharCode("png ")));
    fSettings.AddInt("qtDepth", 32);
    CodecDialog* dialog = Open(kMovieKindQuickTime);
    EXPECT_EQ(dialog->fCodecMenu->Menu()->FirstCheckedLabel(), "PNG");
    // No quality was stored, so the slider starts at 2, which reads "Normal". The depth of 32 is
    // what ticks the alpha box.
    EXPECT_EQ(dialog->fQuality->fValue, 2);
    EXPECT_EQ(dialog->fQualityText->fText, "Normal");
    EXPECT_TRUE(dialog->fAlpha->Value());
    EXPECT_EQ(dialog->fKeyFrames, nullptr);

    ChooseCodec(dialog, "Run-length");
    dialog->fQuality->fValue = 5;
    // Setting fValue directly tells nobody, so the message of a moved slider is sent by hand to
    // refresh the text.
    QV_Message moved(CodecDialog::kQualityChanged);
    dialog->HandleMessage(&moved);
    EXPECT_EQ(dialog->fQualityText->fText, "Lossless");
    dialog->fAlpha->SetValue(false);
    fDialogWindow->KeyDown(KEY_RETURN, 0);
    EXPECT_EQ(fDialogWindow->fModalResult, MSG_OK);
    ASSERT_NE(gQtSettings, nullptr);
    EXPECT_EQ(gQtSettings->fCodec, FourCharCode("rle "));
    EXPECT_EQ(gQtSettings->fDepth, 24);
    // The two stores differ: the record holds the codec's own 1024 for the top step, while
    // "qtQuality" keeps the slider position 5.
    EXPECT_EQ(gQtSettings->fSpatialQuality, 1024);
    int32_t value = 0;
    EXPECT_TRUE(fSettings.FindInt("qtCodec", value));
    EXPECT_EQ(uint32_t(value), FourCharCode("rle "));
    EXPECT_TRUE(fSettings.FindInt("qtDepth", value));
    EXPECT_EQ(value, 24);
    EXPECT_TRUE(fSettings.FindInt("qtQuality", value));
    EXPECT_EQ(value, 5);
}

// A translation of the interface texts reaches the title, the codec names and the quality names.
TEST_F(CodecDialogTest, ItsTextsComeFromTheInterfaceTexts)
{
    // The file must be there before LoadStrings reads it. Texts it does not name keep their
    // built-in wording, as "MPEG-4 Part 2" shows below.
    PutFile(kStrings,
        "/Dialogs/Compression/Title=Kompression\n/Dialogs/Compression/CodecRunlength=Lauflaenge\n"
        "/Dialogs/Compression/QualityNormal=Mittel\n");
    QV_App app;
    app.LoadStrings();
    CodecDialog* dialog = Open(kMovieKindQuickTime);
    EXPECT_EQ(dialog->fTitle, "Kompression");
    QV_Menu* codecs = dialog->fCodecMenu->Menu();
    ASSERT_EQ(codecs->CountItems(), 4);
    EXPECT_EQ(codecs->fLabels[0], "MPEG-4 Part 2");
    EXPECT_EQ(codecs->fLabels[3], "Lauflaenge");
    EXPECT_EQ(dialog->fQualityText->fText, "Mittel");
}

// A codec chosen elsewhere that the list lacks stays chosen through an OK that did not touch it;
// an odd depth stays unless the alpha box is ticked.
TEST_F(CodecDialogTest, UnlistedChoicesSurviveAnUntouchedOk)
{
    gAviOptions.fEncoder = "ffv1";
    gAviOptionsValid = true;
    CodecDialog* dialog = Open(kMovieKindAvi);
    // With no item checked, the dialog has to remember the encoder itself and hand it back
    // unchanged.
    EXPECT_EQ(dialog->fCodecMenu->Menu()->FirstChecked(), -1);
    EXPECT_EQ(dialog->ChoiceFromWidgets().fAvi.fEncoder, "ffv1");
    // Open will overwrite fWindow, so the first dialog's window is destroyed while it can still be
    // reached, and what that leaves pending is worked off.
    PlatWindowDestroy(fWindow->fHwnd);
    PumpPending();

    fSettings.AddInt("qtDepth", 16);
    dialog = Open(kMovieKindQuickTime);
    // A depth of 16 does not count as alpha. Left unticked the box keeps 16, and ticking it forces
    // 32.
    EXPECT_FALSE(dialog->fAlpha->Value());
    EXPECT_EQ(dialog->ChoiceFromWidgets().fQt.fDepth, 16);
    dialog->fAlpha->SetValue(true);
    EXPECT_EQ(dialog->ChoiceFromWidgets().fQt.fDepth, 32);
}

// OK and Cancel stand in one place whichever kind of movie asks, so that a hand used to one
// finds them in the other: the dialogs are one size.
TEST_F(CodecDialogTest, OkAndCancelStandInOnePlaceForAviAndMov)
{
    QV_Rect ok[2];
    QV_Rect cancel[2];
    QV_Rect whole[2];
    const int32_t kinds[2] = { kMovieKindAvi, kMovieKindQuickTime };
    for (int32_t i = 0; i < 2; i++) {
        // Layout alone places the buttons, so no window is made, and the test deletes the dialog
        // itself.
        auto* dialog = new CodecDialog(kinds[i], nullptr, 64, 48);
        dialog->Layout();
        ok[i] = dialog->fDefaultButton->FrameInLayer();
        cancel[i] = dialog->fCancelButton->FrameInLayer();
        whole[i] = dialog->Frame();
        delete dialog;
    }
    const auto same = [](const QV_Rect& a, const QV_Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    EXPECT_TRUE(same(ok[0], ok[1])) << ok[0].left << "," << ok[0].top << " / " << ok[1].left << "," << ok[1].top;
    EXPECT_TRUE(same(cancel[0], cancel[1]));
    EXPECT_TRUE(same(whole[0], whole[1])) << whole[0].right << "x" << whole[0].bottom << " / " << whole[1].right << "x"
                                          << whole[1].bottom;
}
