// The effect edit dialogs on SDL's dummy driver: their widgets against the effects they load
// from and commit into, the live preview, the gradient's stop bar, the texture file and the
// menus of the style panel. `Edit` runs its real modal loop, driven from a timer in the dialog's
// window.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "../toolkit/widget_test_support.h"
#include "gradient_stop.h"
#include "image_file.h"
#include "image_format_registry.h"
#include "interface_colors.h"
#include "meshlayer.h"
#include "plat_simulate.h"
#include "qv_angle_widget.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_keys.h"
#include "qv_menu.h"
#include "qv_popup_menu.h"
#include "qv_text_control.h"
#include "shape_style_factory.h"
#include "ss_angledpen_dlog.h"
#include "ss_gradient2_dlog.h"
#include "ss_gradient_dlog.h"
#include "ss_halo_dlog.h"
#include "ss_shaded_dlog.h"
#include "ss_sketchy_dlog.h"
#include "ss_soft_dlog.h"
#include "ss_splotchy_dlog.h"
#include "ss_spots_dlog.h"
#include "ss_texture2_dlog.h"
#include "ss_texture_dlog.h"
#include "style_adapters.h"
#include "style_test_support.h"
#include "vorndoc.h"

namespace {

// A document of that height whose current layer shows layerFrame; counts the commits.
class EditDocument : public StubDocument {
public:
    // The document's own frame goes to the stub and the layer's frame is answered separately, so a
    // test that makes them differ can tell at which of the two a dialog sets its keys.
    EditDocument(int32_t height, int32_t frame, int32_t layerFrame)
        : StubDocument(height, frame)
        , fLayerFrame(layerFrame)
    {
    }
    int32_t CurrentLayerFrame() override { return fLayerFrame; }
    void StyleEdited() override { fEdits++; }
    int32_t fLayerFrame;
    int32_t fEdits = 0;
};

// Writes the style's record to memory and returns it as text, so that two states of a style can be
// compared as strings. A difference in a stored value shows up without the test naming the field.
std::string Record(M_ShapeStyle& style)
{
    QV_MemStream stream;
    WriteToStream(stream, [&](QV_IoStream* s) { style.WriteRecord(s); });
    return StreamText(stream);
}

// The index is one of the zero-based kStyle constants; the factory wants the id, which counts from
// kFirstShapeStyleId. The caller owns the new style.
std::unique_ptr<M_ShapeStyle> NewKind(int32_t index)
{
    return std::unique_ptr<M_ShapeStyle>(NewShapeStyle(kFirstShapeStyleId + index));
}

// Runs one step inside the dialog's modal loop, from a timer of its window.
struct ModalDriver : public QV_Handler {
    // The timer is not stopped here and may fire again. Setting fDone before the step runs keeps a
    // message that arrives during the step, or after it, from running the step twice. Until the
    // opened hook has filled in fDialog there is nothing to drive.
    void HandleMessage(QV_Message*) override
    {
        if (fDone || !fDialog)
            return;
        fDone = true;
        fStep(fDialog);
    }
    std::function<void(StyleDlog*)> fStep;
    StyleDlog* fDialog = nullptr;
    bool fDone = false;
};
// Set only while the fixture's Edit runs. The opened hook tests it, so a dialog that is opened in
// another way gets no timer.
ModalDriver* gDriver = nullptr;

// When the stop bar's presses and releases happen, in milliseconds.
uint32_t TickNow = 0;

// Offers two ways to work with a dialog. Edit goes through the style's own modal loop and so
// covers the commit to the style and the document; Open and Show put the dialog in a window
// without a loop, so a test can call its handlers one by one and look at the widgets in between.
class StyleDialogTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        RegisterShapeStyles();
        ImageFormatRegistry::Init();
        // The lambda captures nothing and finds the running driver through gDriver. The timer
        // message is handled by the window's loop, so the step starts once the modal loop is
        // turning, not while the dialog is still being opened.
        StyleDlog::sOpenedHook = [](StyleDlog* dialog) {
            if (!gDriver)
                return;
            gDriver->fDialog = dialog;
            dialog->fWindow->AddTimer(0.01f, gDriver, 1);
        };
    }
    void TearDown() override
    {
        // The hook is a static member and would outlive this test, so it is cleared before
        // anything else is taken down.
        StyleDlog::sOpenedHook = nullptr;
        gDriver = nullptr;
        // Destroys the window that the test left open. Tests which show several dialogs in a row
        // destroy theirs and set the pointer to null, because Show overwrites it and a stale
        // pointer would be destroyed a second time here.
        if (fDialogWindow)
            PlatWindowDestroy(fDialogWindow->fHwnd);
        fDialogWindow = nullptr;
        PumpPending();
        ImageFormatRegistry::Free();
        WidgetTest::TearDown();
    }
    // The effect's Edit in its modal loop; step runs inside it and must close the dialog.
    int32_t Edit(M_ShapeStyle& style, StyleDocument& doc, std::function<void(StyleDlog*)> step,
        float lineWidth = 0.0f)
    {
        // The driver lives on this stack frame, so gDriver must be cleared again once the modal
        // loop has returned. The step has to end the dialog, or style.Edit does not come back. If
        // the timer never reached the driver, fDone is still false and the expectation below
        // reports it.
        ModalDriver driver;
        driver.fStep = std::move(step);
        gDriver = &driver;
        style.Edit(rgb_color { 200, 40, 40, 255 }, rgb_color { 10, 20, 30, 255 }, lineWidth, nullptr, &doc);
        gDriver = nullptr;
        EXPECT_TRUE(driver.fDone);
        return driver.fDone ? 1 : 0;
    }
    // The dialog of the effect in its window, loaded as DoModal shows it, without the loop.
    template <class D = StyleDlog> D* Open(M_ShapeStyle& style, StyleDocument& doc, float lineWidth = 0.0f)
    {
        // The arguments are the parent, the document, the sample colour, the background colour and
        // the line width. The cast below is unchecked, so D must be the dialog class that belongs
        // to the style's kind.
        StyleDlog* dialog = NewStyleDialog(
            &style, StyleDlogArgs { nullptr, &doc, rgb_color { 200, 40, 40, 255 }, rgb_color { 10, 20, 30, 255 },
                        lineWidth });
        return static_cast<D*>(Show(dialog));
    }
    StyleDlog* Show(StyleDlog* dialog)
    {
        // The layout must come first, because the window takes its size from the frame it
        // produces. The fields are then loaded from the style before the window is shown, so the
        // test sees them as a user would on opening.
        dialog->PrepareLayout();
        dialog->Layout();
        const QV_Rect frame = dialog->Frame();
        // Frames include their last pixel, so the width is right - left + 1. Starting at 64, the
        // window ends at 63 plus that width: a frame from 0 to 299 is 300 wide and gives 64 to
        // 363.
        fDialogWindow = new QV_DialogWnd(
            dialog, "style", nullptr, 64, 64, 63 + frame.right - frame.left + 1, 63 + frame.bottom - frame.top + 1);
        fWindow = nullptr;
        dialog->ExchangeData(false);
        fDialogWindow->Show();
        PumpPending();
        return dialog;
    }
    // Calls the handler directly instead of posting, so the dialog has already reacted to the
    // change when this returns.
    static void Changed(StyleDlog* dialog)
    {
        QV_Message changed(kStyleChanged);
        dialog->HandleMessage(&changed);
    }
    // OK as the Return key gives it.
    static void PressOK(StyleDlog* dialog) { dialog->fWindow->KeyDown(KEY_RETURN, 0); }

    QV_DialogWnd* fDialogWindow = nullptr;
};

TEST_F(StyleDialogTest, MenusOfferPlainAndTheFiveKindsWithPlainChecked)
{
    struct Case {
        QV_Menu* menu;
        const char* title;
    };
    for (const Case& c : { Case { BuildFillStyleMenu(), "Fill Style" }, Case { BuildLineStyleMenu(), "Line Style" } }) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<QV_Menu> menu(c.menu);
        const char* labels[7] = { "<plain>", "", "Shaded", "Soft Edge", "Halo", "Gradient", "Image Texture" };
        // Five of the style kinds are on offer. The gradient and texture entries stand for
        // kStyleGradient2 and kStyleTexture2, not for kStyleGradient and kStyleTexture, which have
        // dialogs too but no entry here.
        const int32_t messages[7] = { kNoShapeStyleId, 0, kFirstShapeStyleId + kStyleShaded,
            kFirstShapeStyleId + kStyleSoftEdge, kFirstShapeStyleId + kStyleHalo,
            kFirstShapeStyleId + kStyleGradient2, kFirstShapeStyleId + kStyleTexture2 };
        ASSERT_EQ(menu->CountItems(), 7);
        for (int32_t i = 0; i < 7; ++i) {
            EXPECT_EQ(menu->fLabels[i], labels[i]);
            EXPECT_EQ(menu->fMessages[i], messages[i]);
            EXPECT_EQ(menu->fShortcuts[i], 0);
        }
        EXPECT_EQ(menu->FirstCheckedMsg(), kNoShapeStyleId);
    }
}

// In a 480-high document: what the fields show and how OK clamps them, beeping and staying open.
TEST_F(StyleDialogTest, FieldsShowPixelsAndOkClampsEachRangeWithABeep)
{
    EditDocument doc(480, 0, 0);
    {
        auto style = NewKind(kStyleShaded);
        auto* dialog = Open<SS_ShadedDlog>(*style, doc);
        // Sizes are stored as fractions of the document's height and shown in pixels: the default
        // offset of 16/480 reads 16.
        EXPECT_STREQ(dialog->fOffset->Value(), "16");
        EXPECT_STREQ(dialog->fBlur->Value(), "16");
        // The widget's value is in radians, while its text field shows degrees with two decimals.
        EXPECT_NEAR(dialog->fAngle->Value() * 180 / 3.1415927f, 135.0f, 0.01f);
        EXPECT_STREQ(dialog->fAngle->fField->Value(), "135.00");
        // This test opens one dialog after another, and TearDown knows only the last window, so
        // each one is destroyed here before the next is shown.
        PlatWindowDestroy(fDialogWindow->fHwnd);
        fDialogWindow = nullptr;
        PumpPending();
    }
    {
        auto style = NewKind(kStyleSoftEdge);
        auto* dialog = Open<SS_SoftDlog>(*style, doc);
        EXPECT_STREQ(dialog->fRadius->Value(), "8");
        PlatWindowDestroy(fDialogWindow->fHwnd);
        fDialogWindow = nullptr;
        PumpPending();
    }
    {
        // An offset of 0.4 pixels would round to 0; the field shows 1 instead.
        SS_Shaded tiny(0, 0.4f / 480, 0, rgb_color { 0, 0, 0, 255 });
        auto* dialog = Open<SS_ShadedDlog>(tiny, doc);
        EXPECT_STREQ(dialog->fOffset->Value(), "1");
        PlatWindowDestroy(fDialogWindow->fHwnd);
        fDialogWindow = nullptr;
        PumpPending();
    }

    // One row per limit under test: the field is typed just or well outside its range, and OK must
    // bring it to the nearest end. The lambdas cast to the dialog class of the row's kind, so kind
    // and field have to be changed together.
    struct Case {
        int32_t kind;
        std::function<QV_TextControl*(StyleDlog*)> field;
        const char* typed;
        const char* clamped;
    };
    const Case cases[] = {
        { kStyleShaded, [](StyleDlog* d) { return static_cast<SS_ShadedDlog*>(d)->fOffset; }, "300", "256" },
        { kStyleShaded, [](StyleDlog* d) { return static_cast<SS_ShadedDlog*>(d)->fBlur; }, "999", "256" },
        { kStyleSoftEdge, [](StyleDlog* d) { return static_cast<SS_SoftDlog*>(d)->fRadius; }, "257", "256" },
        { kStyleHalo, [](StyleDlog* d) { return static_cast<SS_HaloDlog*>(d)->fInset; }, "0", "1" },
        { kStyleHalo, [](StyleDlog* d) { return static_cast<SS_HaloDlog*>(d)->fInset; }, "31", "30" },
        { kStyleSplotchy, [](StyleDlog* d) { return static_cast<SS_SplotchyDlog*>(d)->fMagnitude; }, "0", "1" },
        { kStyleSplotchy, [](StyleDlog* d) { return static_cast<SS_SplotchyDlog*>(d)->fMagnitude; }, "129", "128" },
        { kStyleSpots, [](StyleDlog* d) { return static_cast<SS_SpotsDlog*>(d)->fLength; }, "1", "2" },
        { kStyleSpots, [](StyleDlog* d) { return static_cast<SS_SpotsDlog*>(d)->fLengthSpacing; }, "3", "4" },
        { kStyleSpots, [](StyleDlog* d) { return static_cast<SS_SpotsDlog*>(d)->fWidthSpacing; }, "1025", "1024" },
        { kStyleSketchy, [](StyleDlog* d) { return static_cast<SS_SketchyDlog*>(d)->fRadius; }, "0", "1" },
        { kStyleSketchy, [](StyleDlog* d) { return static_cast<SS_SketchyDlog*>(d)->fRadius; }, "9", "8" },
        { kStyleAngledPen, [](StyleDlog* d) { return static_cast<SS_AngledPenDlog*>(d)->fRadius; }, "0", "1" },
        { kStyleAngledPen, [](StyleDlog* d) { return static_cast<SS_AngledPenDlog*>(d)->fRadius; }, "9", "8" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.typed);
        auto style = NewKind(c.kind);
        const std::string before = Record(*style);
        StyleDlog* dialog = Open(*style, doc);
        QV_TextControl* field = c.field(dialog);
        // The text is set without announcing a change, so OK itself has to read and check the
        // field. The beeps are counted from here on, which leaves those of OK alone.
        field->SetValue(c.typed);
        gBeeps = 0;
        PressOK(dialog);
        EXPECT_STREQ(field->Value(), c.clamped);
        EXPECT_EQ(gBeeps, 1);
        // A refused OK corrects the field and nothing else: the window has no OK result yet and
        // the style's record is still the old one, although the field already shows the clamped
        // number.
        EXPECT_NE(fDialogWindow->fModalResult, MSG_OK);
        EXPECT_EQ(Record(*style), before);
        // The clamped value is valid: a second OK closes the dialog.
        PressOK(dialog);
        EXPECT_EQ(fDialogWindow->fModalResult, MSG_OK);
        EXPECT_EQ(gBeeps, 1);
        PlatWindowDestroy(fDialogWindow->fHwnd);
        fDialogWindow = nullptr;
        PumpPending();
    }
}

// Edit in its real loop: Cancel after changes leaves every kind's record as it was, OK after
// the same changes stores them and tells the document.
TEST_F(StyleDialogTest, CancelKeepsEveryKindByteForByteAndOkCommits)
{
    // A change to a widget of each kind, made as a user would, and announced.
    const std::function<void(StyleDlog*)> changes[kStyleKindCount] = {
        [](StyleDlog* d) { static_cast<SS_ShadedDlog*>(d)->fShadowOnly->SetValue(true); },
        [](StyleDlog* d) { static_cast<SS_SplotchyDlog*>(d)->fMagnitude->SetValue("77"); },
        [](StyleDlog* d) { static_cast<SS_SoftDlog*>(d)->fRadius->SetValue("40"); },
        [](StyleDlog* d) { static_cast<SS_SpotsDlog*>(d)->fColor->SetValue(rgb_color { 1, 2, 3, 4 }); },
        [](StyleDlog* d) { static_cast<SS_HaloDlog*>(d)->fHaloOnly->SetValue(true); },
        [](StyleDlog* d) { static_cast<SS_GradientDlog*>(d)->fRadial->SetValue(true); },
        [](StyleDlog* d) {
            // Stands for the file chooser's answer, which reaches the dialog as a message carrying
            // the path.
            QV_Message chosen(TextureDlog::kChooseImage);
            chosen.AddString("path", "/tmp/elsewhere.png");
            d->HandleMessage(&chosen);
        },
        [](StyleDlog* d) { static_cast<SS_SketchyDlog*>(d)->fRadius->SetValue("5"); },
        [](StyleDlog* d) { static_cast<SS_AngledPenDlog*>(d)->fAngle->SetValue(1.0f); },
        [](StyleDlog* d) {
            auto* g = static_cast<SS_Gradient2Dlog*>(d);
            // The popup keeps its choice as the checked item, so the old one is cleared before the
            // new one is set. Item 8002 is type 2, since the items count from 8000.
            g->fType->Menu()->UncheckAll();
            g->fType->Menu()->SetChecked(8002, true);
        },
        [](StyleDlog* d) {
            QV_Message mode(TextureDlog::kSecondMode);
            static_cast<TextureDlog*>(d)->fSecond->SetValue(true);
            d->HandleMessage(&mode);
        },
    };
    // The changes are looked up by kind, so the array above must list them in the order of the
    // kStyle constants, with one entry for each.
    for (int32_t kind = 0; kind < kStyleKindCount; ++kind) {
        SCOPED_TRACE(kind);
        auto style = NewKind(kind);
        // The texture kinds start out with a path of their own, so that Cancel has one to preserve
        // when the change replaces it with another.
        if (kind == kStyleTexture)
            static_cast<SS_Texture&>(*style).fSource.SetPath("/tmp/before.png");
        if (kind == kStyleTexture2)
            static_cast<SS_Texture2&>(*style).fSource.SetPath("/tmp/before.png");
        const std::string before = Record(*style);
        EditDocument doc(480, 3, 3);
        // The same style goes through both runs. Cancel comes first and must leave it untouched,
        // so that the OK run starts from the same record and its difference is due to the commit
        // alone. The document counts no edit after Cancel and exactly one after OK.
        Edit(*style, doc, [&](StyleDlog* d) {
            changes[kind](d);
            Changed(d);
            d->fWindow->KeyDown(KEY_ESCAPE, 0);
        });
        EXPECT_EQ(Record(*style), before);
        EXPECT_EQ(doc.fEdits, 0);

        Edit(*style, doc, [&](StyleDlog* d) {
            changes[kind](d);
            Changed(d);
            PressOK(d);
        });
        EXPECT_NE(Record(*style), before);
        EXPECT_EQ(doc.fEdits, 1);
    }
}

// The size fields show whole pixels of the document's height: OK with nothing edited leaves each
// effect's sizes as they were, not rounded to those pixels, and an edited field is still taken.
TEST_F(StyleDialogTest, OkWithNothingEditedKeepsSizesBetweenWholePixels)
{
    // The field shows this as 6. Reading it back would store 6/480 = 0.0125, so a commit that
    // always takes the field changes the record and fails the comparison.
    static constexpr float kOdd = 0.0123457f; // 5.93 pixels of 480
    const struct {
        int32_t kind;
        std::function<void(M_ShapeStyle&)> setSizes;
    } cases[] = {
        { kStyleShaded,
            [](M_ShapeStyle& s) {
                // The sizes held as animated values are set at frame 0, where the document of this
                // test also works; the other kinds keep plain numbers.
                static_cast<SS_Shaded&>(s).fOffset.SetValue(0, kOdd);
                static_cast<SS_Shaded&>(s).fBlur.SetValue(0, kOdd);
            } },
        { kStyleSplotchy, [](M_ShapeStyle& s) { static_cast<SS_Splotchy&>(s).fScale = kOdd; } },
        { kStyleSoftEdge, [](M_ShapeStyle& s) { static_cast<SS_Soft&>(s).fRadius.SetValue(0, kOdd); } },
        { kStyleSpots,
            [](M_ShapeStyle& s) {
                auto& spots = static_cast<SS_Spots&>(s);
                spots.fSpotLength = spots.fSpotWidth = spots.fLengthSpacing = spots.fWidthSpacing = kOdd;
            } },
        { kStyleHalo,
            [](M_ShapeStyle& s) {
                static_cast<SS_Halo&>(s).fInsetRadius.SetValue(0, kOdd);
                static_cast<SS_Halo&>(s).fBlurRadius.SetValue(0, kOdd);
            } },
        { kStyleSketchy, [](M_ShapeStyle& s) { static_cast<SS_Sketchy&>(s).fRadius = kOdd; } },
        { kStyleAngledPen, [](M_ShapeStyle& s) { static_cast<SS_AngledPen&>(s).fRadius = kOdd; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto style = NewKind(c.kind);
        c.setSizes(*style);
        const std::string before = Record(*style);
        EditDocument doc(480, 0, 0);
        // The step presses OK and touches no widget. The records must match exactly, which is
        // stricter than comparing the sizes with a tolerance.
        Edit(*style, doc, [](StyleDlog* d) { PressOK(d); });
        EXPECT_EQ(Record(*style), before);
    }

    auto style = NewKind(kStyleSketchy);
    static_cast<SS_Sketchy&>(*style).fRadius = kOdd;
    EditDocument doc(480, 0, 0);
    Edit(*style, doc, [](StyleDlog* d) {
        static_cast<SS_SketchyDlog*>(d)->fRadius->SetValue("3");
        Changed(d);
        PressOK(d);
    });
    // Here the field was edited, so its whole pixels replace the odd value: 3 of 480 is 0.00625.
    EXPECT_FLOAT_EQ(static_cast<SS_Sketchy&>(*style).fRadius, 3.0f / 480.0f);
}

TEST_F(StyleDialogTest, AnimatedValuesAreKeyedAtTheLayerFrameAndTheGradientAtTheDocumentFrame)
{
    // The document stands at frame 5 and its layer at frame 12, so the key's position tells which
    // of the two a dialog asked for.
    EditDocument doc(480, 5, 12);
    SS_Shaded shaded;
    Edit(shaded, doc, [](StyleDlog* d) {
        static_cast<SS_ShadedDlog*>(d)->fOffset->SetValue("48");
        Changed(d);
        PressOK(d);
    });
    // 48 pixels of 480 is 0.1, stored as a new key at frame 12. The key at frame 0 keeps its
    // 16/480, which makes two keys in all; a commit that overwrote the first key would leave one.
    EXPECT_NEAR(shaded.fOffset.GetValue(12), 0.1f, 1e-6f);
    EXPECT_NEAR(shaded.fOffset.GetValue(0), 16.0f / 480, 1e-6f);
    EXPECT_EQ(shaded.fOffset.fKeyCount, 2);

    SS_Gradient gradient;
    Edit(gradient, doc, [](StyleDlog* d) {
        static_cast<SS_GradientDlog*>(d)->fColor1->SetValue(rgb_color { 255, 0, 0, 255 });
        Changed(d);
        PressOK(d);
    });
    EXPECT_EQ(gradient.fColor1.fKeyCount, 2);
    // This gradient's colour gets its second key at the document's frame 5, unlike the shaded
    // offset above, which went to the layer's frame.
    EXPECT_EQ(gradient.fColor1.fKeyFrames[1], 5);
}

// The real document through its adapter: OK empties the undo history and marks it modified;
// Cancel changes neither. A document without layers keys at its own frame.
TEST_F(StyleDialogTest, OkEmptiesTheDocumentsUndoAndMarksItModified)
{
    VornDoc doc;
    auto* layer = new MeshLayer();
    doc.AddLayer(layer);
    // Gives the undo history one level to lose. The modified flag is then reset, so that what the
    // setup did to the document cannot pass for the effect of a dialog.
    doc.PrepUndo(layer);
    doc.fDirty = false;
    ASSERT_EQ(doc.fUndoLevel, 1);
    VornDocStyleAdapter adapter(&doc);
    SS_Soft soft;
    // The Cancel run goes first, while the undo level and the clear flag are still there to be
    // kept. After the OK run both must have changed, and the history entry must no longer hold an
    // object.
    Edit(soft, adapter, [](StyleDlog* d) {
        static_cast<SS_SoftDlog*>(d)->fRadius->SetValue("30");
        d->fWindow->KeyDown(KEY_ESCAPE, 0);
    });
    EXPECT_EQ(doc.fUndoLevel, 1);
    EXPECT_FALSE(doc.fDirty);
    Edit(soft, adapter, [](StyleDlog* d) {
        static_cast<SS_SoftDlog*>(d)->fRadius->SetValue("30");
        PressOK(d);
    });
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_EQ(doc.fHistory[0].objects[0], nullptr);
    EXPECT_TRUE(doc.fDirty);

    VornDoc empty;
    empty.SetCurFrame(7);
    VornDocStyleAdapter emptyAdapter(&empty);
    // With no layer to ask, the adapter falls back to the document's own frame. The halo's blur is
    // therefore keyed at 7, next to the key it already had.
    EXPECT_EQ(emptyAdapter.CurrentLayerFrame(), 7);
    SS_Halo halo;
    Edit(halo, emptyAdapter, [](StyleDlog* d) {
        static_cast<SS_HaloDlog*>(d)->fBlur->SetValue("9");
        PressOK(d);
    });
    EXPECT_EQ(halo.fBlurRadius.fKeyCount, 2);
    EXPECT_EQ(halo.fBlurRadius.fKeyFrames[1], 7);
}

// The preview on its own: sample shape, background, outline and a do-nothing effect.
TEST_F(StyleDialogTest, PreviewDrawsTheSampleInItsColourOverATransparentBackground)
{
    StubDocument doc(480);
    const rgb_color sample { 200, 40, 40, 255 };
    // Draws one preview into a new 180 by 180 raster, so that results can be compared side by
    // side. The two images are working storage that the renderer fills, and they start out empty
    // on each call.
    auto render = [&](M_ShapeStyle* style, float width) {
        auto raster = std::make_unique<TestRaster>(180, 180);
        QV_BaseImage sampleImage;
        QV_BaseImage work;
        RenderStylePreview(style, &doc, sample, rgb_color { 10, 20, 30, 255 }, width, sampleImage, work, *raster->Buffer());
        return raster;
    };
    // The preview keeps the target's alpha, which the background made 0: colours tell.
    const rgb_color back { 10, 20, 30, 0 };
    // Packs the colour without its alpha, because the alpha is 0 over sample and background alike
    // and would say nothing.
    auto rgb = [](rgb_color c) { return c.r << 16 | c.g << 8 | c.b; };
    auto filled = render(nullptr, 0.0f);
    EXPECT_EQ(rgb(filled->At(89, 89)), rgb(sample));
    // The middle row is filled at least from 34 to 145 and is background again at 30, so these
    // points catch a sample that is shifted or scaled.
    EXPECT_EQ(rgb(filled->At(34, 89)), rgb(sample));
    EXPECT_EQ(rgb(filled->At(145, 89)), rgb(sample));
    EXPECT_EQ(rgb(filled->At(89, 34)), rgb(sample));
    EXPECT_EQ(rgb(filled->At(30, 89)), rgb(back));
    EXPECT_EQ(rgb(filled->At(89, 149)), rgb(back));
    for (int32_t x = 0; x < 180; x += 11)
        EXPECT_EQ(filled->At(x, 89).a, 0);

    // A width of 0 asks for a filled sample, and anything above 0 for an outline, however thin.
    // That is why the centre shows the background here.
    auto outline = render(nullptr, 0.000001f);
    EXPECT_EQ(rgb(outline->At(89, 89)), rgb(back));
    auto thick = render(nullptr, 6.0f);
    EXPECT_EQ(rgb(thick->At(89, 89)), rgb(back));
    // The outline lies on both sides of the sample's edge. With a width of 6 it reaches about 3
    // pixels out from the edge near 34, so pixel 32 is covered.
    EXPECT_EQ(rgb(thick->At(32, 89)), rgb(sample));
    EXPECT_EQ(rgb(thick->At(89, 32)), rgb(sample));

    // A texture without an image does nothing: the plain sample.
    SS_Texture2 texture;
    // The comparison with the plain sample runs over a grid of every seventh pixel and includes
    // the alpha. ASSERT stops at the first difference instead of reporting hundreds.
    auto plain = render(&texture, 0.0f);
    for (int32_t y = 0; y < 180; y += 7)
        for (int32_t x = 0; x < 180; x += 7)
            ASSERT_TRUE(SameColor(plain->At(x, y), filled->At(x, y))) << x << "," << y;
    // An effect changes it.
    SS_Shaded shaded;
    auto shadedPreview = render(&shaded, 0.0f);
    // The default shading alters the lower right of the sample and leaves the upper left in its
    // plain colour.
    EXPECT_NE(rgb(shadedPreview->At(125, 125)), rgb(sample));
    EXPECT_EQ(rgb(shadedPreview->At(60, 60)), rgb(sample));
}

TEST_F(StyleDialogTest, EveryChangeRedrawsThePreviewWithTheWorkingCopy)
{
    EditDocument doc(480, 0, 0);
    SS_Shaded style;
    auto* dialog = Open<SS_ShadedDlog>(style, doc);
    // The preview's frame is relative to the dialog's image, so it can be used to find the pixels
    // in there. The lambda takes coordinates within the preview; the bytes of a pixel are stored
    // blue, green, red.
    const QV_Rect r = dialog->fPreview->FrameInLayer();
    auto at = [&](int32_t x, int32_t y) {
        const uint8_t* p = dialog->fImage.buffer.pixels + int64_t(r.top + y) * dialog->fImage.buffer.rowBytes
            + 4 * (r.left + x);
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    const uint32_t before = at(60, 120);
    const int32_t renders = dialog->fPreviewRenders;
    dialog->fShadowOnly->SetValue(true);
    Changed(dialog);
    // The counter shows that a redraw took place and the pixel that it used the new setting.
    // Either check alone could pass by mistake: a redraw may still use old values.
    EXPECT_GT(dialog->fPreviewRenders, renders);
    EXPECT_NE(at(60, 120), before);
    // The copy changed, the real style not.
    EXPECT_TRUE(dialog->fCopy.fShadowOnly);
    EXPECT_FALSE(style.fShadowOnly);
}

// A gradient dialog whose picker is counted rather than opened.
class CountingGradientDlog : public SS_Gradient2Dlog {
public:
    using SS_Gradient2Dlog::SS_Gradient2Dlog;
    void OpenStopPicker() override { fPickers++; }
    int32_t fPickers = 0;
};

class StopBarTest : public StyleDialogTest {
protected:
    CountingGradientDlog* OpenBar(SS_Gradient2& style, int32_t layerFrame = 0)
    {
        // The document is a member because the dialog keeps working with it after this function
        // has returned.
        fDoc = std::make_unique<EditDocument>(480, 0, layerFrame);
        // Built directly rather than through NewStyleDialog, which would make the ordinary dialog
        // and not the counting one.
        auto* dialog = new CountingGradientDlog(
            StyleDlogArgs { nullptr, fDoc.get(), rgb_color { 0, 0, 0, 255 }, rgb_color { 0, 0, 0, 255 }, 0.0f },
            &style);
        Show(dialog);
        const QV_Rect bar = dialog->BarRect();
        fLeft = bar.left;
        fRight = bar.right;
        // Ten pixels below the bar, the row in which the stops' markers are drawn and in which the
        // presses of these tests land.
        fRow = bar.bottom + 10;
        return dialog;
    }
    // Rounds a position to a pixel, so the position the dialog computes back from it need not be
    // exactly t. Tests that compare positions in between therefore divide the pixel distance by
    // the bar's width again.
    int32_t XAt(float t) const { return fLeft + int32_t(std::lround(t * float(fRight - fLeft))); }
    static std::vector<float> Positions(SS_Gradient2Dlog* d)
    {
        std::vector<float> out;
        for (int32_t i = 0; i < d->fCopy.CountStops(); ++i)
            out.push_back(d->fCopy.Stop(i)->fPosition.value);
        return out;
    }
    // A press or release that happened at TickNow, as the window hands it over.
    void Press(SS_Gradient2Dlog* d, int32_t x, int32_t modifiers = 0)
    {
        // The handlers are called directly and take no time as an argument, so the press time has
        // to be on the window before MouseDown runs. Release does the same with the release time.
        d->fWindow->fClickTime = { TickNow, 0, false };
        d->MouseDown(x, fRow, 1, modifiers, nullptr);
    }
    void Release(SS_Gradient2Dlog* d, int32_t x)
    {
        d->fWindow->fReleaseTime = { TickNow, 0, false };
        d->MouseUp(x, fRow, 1, 0, nullptr);
    }

    std::unique_ptr<EditDocument> fDoc;
    int32_t fLeft = 0;
    int32_t fRight = 0;
    int32_t fRow = 0;
};

TEST_F(StopBarTest, APressAwayAddsAStopWithTheColourThereAndADragResorts)
{
    SS_Gradient2 style;
    auto* d = OpenBar(style);
    ASSERT_EQ(d->fCopy.CountStops(), 2);
    EXPECT_TRUE(d->fCopy.Stop(0)->fSelected);
    const int32_t x = fLeft + 64;
    const float t = float(x - fLeft) / float(fRight - fLeft);
    // Taken before the press, while the gradient has just its two original stops; the new stop
    // must carry the blend that was visible at that place.
    const rgb_color expected = d->fCopy.ColourAt(t).AsColorStruct();
    Press(d, x);
    ASSERT_EQ(d->fCopy.CountStops(), 3);
    GradientStop* added = d->fCopy.Stop(1);
    EXPECT_FLOAT_EQ(added->fPosition.value, t);
    EXPECT_TRUE(SameColor(added->fColor.value, expected));
    EXPECT_TRUE(added->fSelected);
    EXPECT_FALSE(d->fCopy.Stop(0)->fSelected);
    EXPECT_TRUE(SameColor(d->fColor->Value(), expected));

    // Dragged across the stop at 0.5, it sorts behind it and the drag follows it.
    d->fCopy.AppendStop(new GradientStop(0.5f, rgb_color { 9, 9, 9, 255 }));
    // The appended stop goes to the end of the list, so the order is restored by hand. The dragged
    // stop lies left of 0.5 and stays at index 1.
    d->fCopy.SortStops();
    ASSERT_EQ(d->fCopy.Stop(1), added);
    // Moving past 0.5 changes the stop's index from 1 to 2. The checks compare pointers, because
    // the drag must hold on to the stop and not to its index.
    d->MouseMoved(XAt(0.75f), fRow, 0, nullptr);
    EXPECT_EQ(d->fCopy.Stop(2), added);
    EXPECT_FLOAT_EQ(added->fPosition.value, float(XAt(0.75f) - fLeft) / float(fRight - fLeft));
    // Beyond the bar's right end the position is held at 1.0, level with the last stop. Coming
    // back to 0.25 then must still move the same stop and not the one it was lying on.
    d->MouseMoved(fRight + 20, fRow, 0, nullptr);
    EXPECT_EQ(Positions(d), (std::vector<float> { 0.0f, 0.5f, 1.0f, 1.0f }));
    d->MouseMoved(XAt(0.25f), fRow, 0, nullptr);
    EXPECT_EQ(d->fCopy.Stop(1), added);
    Release(d, XAt(0.25f));
    EXPECT_EQ(d->fDragStop, nullptr);
    // The real style is untouched until OK.
    EXPECT_EQ(style.CountStops(), 2);
    PressOK(d);
    EXPECT_EQ(fDialogWindow->fModalResult, MSG_OK);
    // The two original stops, the one made by the press and the one appended at 0.5.
    EXPECT_EQ(style.CountStops(), 4);
}

// The bar shows the blend over its width, each stop's marker in its colour below it, and a filled
// triangle only over the selected stop.
TEST_F(StopBarTest, TheBarDrawsTheBlendAndTheMarkers)
{
    SS_Gradient2 style;
    auto* d = OpenBar(style);
    const QV_Rect bar = d->BarRect();
    auto at = [&](int32_t x, int32_t y) {
        const uint8_t* p = d->fImage.buffer.pixels + int64_t(y) * d->fImage.buffer.rowBytes + 4 * x;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    auto packed = [](rgb_color c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };
    // The default gradient runs from white to black across the full width, so both end pixels are
    // exact. The middle falls between two values of the blend and gets a tolerance of 2.
    EXPECT_EQ(at(bar.left, bar.top + 3), 0xFFFFFFu);
    EXPECT_EQ(at(bar.right, bar.top + 3), 0x000000u);
    const uint32_t middle = at((bar.left + bar.right) / 2, bar.top + 3) & 0xFF;
    EXPECT_NEAR(double(middle), 128.0, 2.0);
    EXPECT_EQ(at(bar.left - 1, bar.top + 3), packed(WidgetOutline));
    // Markers: white under the first stop, black under the last.
    EXPECT_EQ(at(bar.left + 2, bar.bottom + 12), 0xFFFFFFu);
    EXPECT_EQ(at(bar.right - 2, bar.bottom + 12), 0x000000u);
    // The first stop is selected on opening, so its triangle is filled with the outline colour;
    // the same spot over the last stop shows the window's background.
    EXPECT_EQ(at(bar.left, bar.bottom + 5), packed(WidgetOutline));
    EXPECT_EQ(at(bar.right, bar.bottom + 5), packed(WindowBackground));
}

TEST_F(StopBarTest, AltCopiesTheHitStopAndAwayFromStopsAddsOne)
{
    SS_Gradient2 style;
    auto* d = OpenBar(style);
    // With this modifier, a press on a stop duplicates it instead of just selecting it. The copy
    // has the same position and colour, sorts behind the original and is the one being dragged, so
    // the original stays in place.
    Press(d, XAt(1.0f), 4);
    ASSERT_EQ(d->fCopy.CountStops(), 3);
    EXPECT_EQ(Positions(d), (std::vector<float> { 0.0f, 1.0f, 1.0f }));
    EXPECT_TRUE(SameColor(d->fCopy.Stop(2)->fColor.value, rgb_color { 0, 0, 0, 255 }));
    EXPECT_EQ(d->fDragStop, d->fCopy.Stop(2));
    Release(d, XAt(1.0f));
    // The same modifier where there is no stop adds one, just as a plain press does. The release
    // before it ends the drag of the copy.
    Press(d, XAt(0.5f), 4);
    EXPECT_EQ(d->fCopy.CountStops(), 4);
    EXPECT_FLOAT_EQ(d->fCopy.Stop(1)->fPosition.value, float(XAt(0.5f) - fLeft) / float(fRight - fLeft));
}

TEST_F(StopBarTest, DeleteKeepsTwoStopsAndEndsTheDragOfARemovedStop)
{
    SS_Gradient2 style;
    auto* d = OpenBar(style);
    // A gradient at its minimum of two stops ignores the key.
    d->KeyDown(KEY_DELETE, 0);
    EXPECT_EQ(d->fCopy.CountStops(), 2);
    // The press adds a third stop, selects it and holds it; there is deliberately no release
    // before the deletion.
    Press(d, XAt(0.5f));
    ASSERT_EQ(d->fCopy.CountStops(), 3);
    // Deleted while still held: the drag and the press count end with it.
    d->KeyDown(KEY_BACKSPACE, 0);
    EXPECT_EQ(d->fCopy.CountStops(), 2);
    EXPECT_EQ(d->fDragStop, nullptr);
    EXPECT_EQ(d->fLastPressed, nullptr);
    // The pointer moves on after the held stop is gone. A drag still pointing at it would use a
    // deleted object, so the remaining two stops must not move.
    d->MouseMoved(XAt(0.9f), fRow, 0, nullptr);
    EXPECT_EQ(Positions(d), (std::vector<float> { 0.0f, 1.0f }));
}

TEST_F(StopBarTest, ASecondPressReleasedWithinASecondOpensThePicker)
{
    // TickNow is shared by the tests of this file, so it is set to a known start. The first pair
    // happens at 1000, the second press at 1400 and its release at 1700: 700 ms after the first
    // press, which opens the picker.
    TickNow = 1000;
    SS_Gradient2 style;
    auto* d = OpenBar(style);
    Press(d, XAt(1.0f));
    Release(d, XAt(1.0f));
    TickNow += 400;
    Press(d, XAt(1.0f));
    TickNow += 300;
    Release(d, XAt(1.0f));
    EXPECT_EQ(d->fPickers, 1);

    // Too slow, or on another stop: no picker.
    TickNow += 5000;
    // The pause keeps this press from pairing with the earlier ones. The second press on the first
    // stop comes 1200 ms after the first and is too late; the press on the last stop follows at
    // once, but the one before it was on another stop.
    Press(d, XAt(0.0f));
    Release(d, XAt(0.0f));
    TickNow += 1200;
    Press(d, XAt(0.0f));
    Release(d, XAt(0.0f));
    Press(d, XAt(1.0f));
    Release(d, XAt(1.0f));
    EXPECT_EQ(d->fPickers, 1);

    // The swatch's new colour goes to the selected stop.
    d->fColor->SetValue(rgb_color { 0, 255, 0, 255 });
    QV_Message colour(SS_Gradient2Dlog::kStopColor);
    d->HandleMessage(&colour);
    EXPECT_TRUE(SameColor(d->fCopy.Stop(1)->fColor.value, rgb_color { 0, 255, 0, 255 }));
    EXPECT_TRUE(SameColor(d->fCopy.Stop(0)->fColor.value, rgb_color { 255, 255, 255, 255 }));
}

TEST_F(StopBarTest, TheTypePopupSetsTheType)
{
    SS_Gradient2 style;
    auto* d = OpenBar(style);
    EXPECT_EQ(d->fType->Menu()->FirstCheckedMsg(), 8000);
    // The popup starts at type 0, so counting down from 3 makes each round a real change, the last
    // one back to 0 included.
    for (int32_t type = 3; type >= 0; --type) {
        d->fType->Menu()->UncheckAll();
        d->fType->Menu()->SetChecked(8000 + type, true);
        QV_Message chosen(8000 + type);
        d->HandleMessage(&chosen);
        EXPECT_EQ(d->fCopy.fType, type);
    }
}

// A gradient read without stops: nothing is selected, and the first stop made is keyed at the
// frame the dialog works at.
TEST_F(StopBarTest, AGradientWithoutStopsKeysItsFirstStopAtTheWorkingFrame)
{
    SS_Gradient2 style;
    style.DeleteAllStops();
    // The layer's frame is 9 while the document's is 0, so a key at the wrong one of the two would
    // be noticed.
    auto* d = OpenBar(style, 9);
    EXPECT_EQ(d->fCopy.CountStops(), 0);
    Press(d, XAt(0.5f));
    ASSERT_EQ(d->fCopy.CountStops(), 1);
    GradientStop* stop = d->fCopy.Stop(0);
    // With no stops there is no blend to take a colour from, and the new stop becomes white.
    EXPECT_TRUE(SameColor(stop->fColor.value, rgb_color { 255, 255, 255, 255 }));
    EXPECT_EQ(stop->fPosition.GetCurFrame(), 9);
    // The key at 9 must be the last one, and the value's current frame must agree with it, so that
    // later edits of the stop work at the same frame.
    EXPECT_EQ(stop->fPosition.fKeyFrames[stop->fPosition.fKeyCount - 1], 9);
}

TEST_F(StyleDialogTest, TexturesTakeAChosenFileAndSwitchModes)
{
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "/style_texture_green.png";
    {
        QV_BaseImage image;
        ASSERT_EQ(image.Allocate(8, 8, 32), 0);
        FillRaster(image.buffer, rgb_color { 0, 255, 0, 255 });
        ASSERT_EQ(SaveImageFile(image, path.c_str(), PngWriterIndex), 0);
    }
    EditDocument doc(480, 0, 0);
    SS_Texture2 style;
    auto* d = Open<SS_Texture2Dlog>(style, doc);
    EXPECT_TRUE(d->fTile->Value());
    EXPECT_FALSE(d->fSecond->Value());
    QV_Message chosen(TextureDlog::kChooseImage);
    chosen.AddString("path", path.c_str());
    d->HandleMessage(&chosen);
    // The button shows the file's name without its directory.
    EXPECT_EQ(d->fChoose->fLabel, "style_texture_green.png");
    const QV_Rect r = d->fPreview->FrameInLayer();
    // The centre of the preview lies well inside the sample, whose own colour has a red of 200. No
    // red and full green there mean the chosen image was loaded and drawn.
    const uint8_t* centre = d->fImage.buffer.pixels + int64_t(r.top + 89) * d->fImage.buffer.rowBytes + 4 * (r.left + 89);
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(centre[1], 255);

    // The two boxes act as a pair. Setting one changes just that box; the message that follows
    // makes the dialog clear the other and store the mode, 1 for the second and 0 for the first.
    d->fSecond->SetValue(true);
    QV_Message second(TextureDlog::kSecondMode);
    d->HandleMessage(&second);
    EXPECT_FALSE(d->fTile->Value());
    EXPECT_EQ(d->fCopy.fSource.fFillMode, 1);
    d->fTile->SetValue(true);
    QV_Message first(TextureDlog::kFirstMode);
    d->HandleMessage(&first);
    EXPECT_FALSE(d->fSecond->Value());
    EXPECT_EQ(d->fCopy.fSource.fFillMode, 0);
}

// A path holding a double quote is taken whole: the record doubles it.
TEST_F(StyleDialogTest, ATexturePathWithADoubleQuoteIsTakenWhole)
{
    EditDocument doc(480, 0, 0);
    SS_Texture style;
    style.fSource.SetPath("/tmp/old.png");
    auto* d = static_cast<SS_TextureDlog*>(Show(new SS_TextureDlog(
        StyleDlogArgs { nullptr, &doc, rgb_color { 0, 0, 0, 255 }, rgb_color { 0, 0, 0, 255 }, 0.0f }, &style)));
    QV_Message chosen(TextureDlog::kChooseImage);
    chosen.AddString("path", "/tmp/a\"b.png");
    d->HandleMessage(&chosen);
    // The copy holds the quote once, as it was given; the doubling belongs to the written record.
    // After OK the real style must hold the same path, not one cut off at the quote.
    EXPECT_EQ(d->fCopy.fSource.fPath, "/tmp/a\"b.png");
    EXPECT_EQ(d->fChoose->fLabel, "a\"b.png");
    PressOK(d);
    EXPECT_EQ(style.fSource.fPath, "/tmp/a\"b.png");
}

} // namespace
