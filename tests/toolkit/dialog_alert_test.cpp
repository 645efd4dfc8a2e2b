// Dialogs shown modally, modelessly and as popups, and the alert box, driven
// by their keys and clicks without running the nested loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface_fonts.h"
#include "qv_alert.h"
#include "qv_base_widget.h"
#include "qv_button.h"
#include "qv_dialog.h"
#include "qv_font.h"
#include "qv_keys.h"
#include "qv_layout_view.h"
#include "qv_static_picture.h"
#include "qv_static_text.h"
#include "qv_text_control.h"
#include "widget_test_support.h"

namespace {

// A dialog of one number field, valid from 0 to 100, that counts its
// applies.
class NumberDialog : public QV_Dialog {
public:
    // The field type is a parameter because one test needs a field that keeps Return for itself.
    // The content view goes in as the dialog's first view, so tests reach it as fViews[0].
    explicit NumberDialog(int32_t fieldType = FIELD_INT)
        : QV_Dialog("Number", nullptr)
    {
        auto* content = new QV_LayoutView(true, 8, 8, 8);
        field = new QV_TextControl(80, "", 0, fieldType);
        content->AddChild(field);
        ok = new QV_Button("OK", MSG_OK, 64, true, 3);
        cancel = new QV_Button("Cancel", MSG_CANCEL, 64, false, 3);
        content->AddChild(ok);
        content->AddChild(cancel);
        AddView(content);
        fDefaultButton = ok;
        fCancelButton = cancel;
        fInitialFocus = field;
    }
    // Refusing a value also corrects it: 150 fails, the field is left at 100, and the next attempt
    // passes. Tests that press Return or click outside twice depend on this.
    bool OnValidate() override { return ValidateFloat(field, 0, 100); }
    // Loading puts in 150, which OnValidate refuses, so a test that loads and then confirms meets
    // a failed validation first. Applying only counts; the field's value is not read.
    void ExchangeData(bool apply) override
    {
        if (apply)
            applies++;
        else
            field->SetValue(150);
    }
    QV_TextControl* field;
    QV_Button* ok;
    QV_Button* cancel;
    int applies = 0;
};

// Records whether the button was drawn pressed when it posted.
class WatchedButton : public QV_Button {
public:
    using QV_Button::QV_Button;
    // Return on the dialog reaches its default button through this method, so a key press sets the
    // flag as a click would. The state is read once the base handler has come back, and a later
    // press overwrites it.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override
    {
        QV_Button::MouseDown(x, y, button, modifiers, message);
        shownPressed = fPressed && AnyButtonDown();
    }
    bool shownPressed = false;
};

using DialogTest = WidgetTest;

} // namespace

TEST_F(DialogTest, ReturnWithAFailingValidationBeepsAndAppliesNothing)
{
    auto* dialog = new NumberDialog;
    auto* watched = new WatchedButton("OK", MSG_OK, 64, true, 3);
    // The unchecked cast relies on the constructor having added its layout view at index 0. The
    // button joins before Layout so that it is given a place with the others.
    static_cast<QV_LayoutView*>(dialog->fViews[0])->AddChild(watched);
    // The dialog's own OK button stays in the layout, but Return now goes to the watched one.
    dialog->fDefaultButton = watched;
    dialog->Layout();
    auto* window = new QV_DialogWnd(dialog, "Number", nullptr, 64, 64, 363, 263);
    ASSERT_NE(window->fHwnd, nullptr);
    fWindow = window;
    // Loads 150, above the limit of 100, so the first Return has something to refuse.
    dialog->ExchangeData(false);
    EXPECT_TRUE(dialog->field->fFocused);
    window->KeyDown(KEY_RETURN, 0);
    EXPECT_TRUE(watched->shownPressed);
    EXPECT_EQ(gBeeps, 1);
    EXPECT_EQ(dialog->applies, 0);
    EXPECT_FALSE(window->fModalDone);
    EXPECT_STREQ(dialog->field->Value(), "100"); // the nearest allowed value
    // The refusal left 100 in the field, which is within the range, so the same key now applies
    // once and ends the dialog with MSG_OK.
    window->KeyDown(KEY_RETURN, 0);
    EXPECT_EQ(dialog->applies, 1);
    EXPECT_TRUE(window->fModalDone);
    EXPECT_EQ(window->fModalResult, MSG_OK);
}

TEST_F(DialogTest, AFieldThatWantsReturnKeepsIt)
{
    auto* dialog = new NumberDialog(FIELD_MULTILINE);
    dialog->Layout();
    auto* window = new QV_DialogWnd(dialog, "Text", nullptr, 64, 64, 363, 263);
    fWindow = window;
    dialog->field->SetValue("ok");
    window->KeyDown(KEY_ESCAPE, 0);
    EXPECT_EQ(window->fModalResult, MSG_CANCEL);
    // Escape has already ended the dialog. Both members are cleared by hand, or the old fModalDone
    // would hide whether Return ends it too.
    window->fModalDone = false;
    window->fModalResult = 0;
    window->KeyDown(KEY_RETURN, 0);
    EXPECT_FALSE(window->fModalDone);
    // Covers both keys: neither cancelling with Escape nor the Return kept by the field may apply.
    EXPECT_EQ(dialog->applies, 0);
}

TEST_F(DialogTest, PopupsMoveInsideCloseOnEscapeAndApplyOnOutsideClicks)
{
    MakeLayer(300, 200);
    NumberDialog popup;
    // A 300 by 200 layer ends at 299 and 199. Opened at 280, 190 the popup would reach past both,
    // so it is moved left and up until its right and bottom edges lie on those limits.
    popup.ShowPopup(fWindow, 280, 190, false);
    EXPECT_EQ(popup.fWindow, fWindow);
    EXPECT_EQ(popup.Frame().right, 299);
    EXPECT_EQ(popup.Frame().bottom, 199);
    // 50 is in range, so the outside click validates, applies and, with false as the last argument
    // of ShowPopup, closes the popup.
    popup.field->SetValue("50");
    popup.MouseDownOutside(0, 0, 1, 0, nullptr);
    EXPECT_EQ(popup.applies, 1);
    EXPECT_EQ(popup.fWindow, nullptr);

    popup.ShowPopup(fWindow, -20, -10, true);
    EXPECT_EQ(popup.Frame().left, -20); // the left and top edges are left alone
    popup.field->SetValue("50");
    popup.MouseDownOutside(0, 0, 1, 0, nullptr);
    EXPECT_EQ(popup.applies, 2);
    EXPECT_EQ(popup.fWindow, fWindow); // persistent: applied, still open
    // Escape closes even a persistent popup, and without applying: the count stays at the 2
    // reached by the outside clicks.
    popup.KeyDown(KEY_ESCAPE, 0);
    EXPECT_EQ(popup.fWindow, nullptr);
    EXPECT_EQ(popup.applies, 2);

    // Invalid: an outside click neither applies nor closes.
    popup.ShowPopup(fWindow, 10, 10, false);
    popup.field->SetValue("150");
    popup.MouseDownOutside(0, 0, 1, 0, nullptr);
    EXPECT_EQ(popup.fWindow, fWindow);
    EXPECT_STREQ(popup.field->Value(), "100");
    // The popup is a local object and the window still holds it here, so it is taken out before
    // its destructor runs.
    fWindow->RemoveLayer(&popup);
}

TEST_F(DialogTest, AlertLettersReturnAndEscape)
{
    // A null label means no such button. The answer is the index of the chosen label, or -1 where
    // the key must leave the alert open.
    struct Case {
        const char* labels[3];
        int32_t key;
        int32_t answer;
    };
    // Letters match the first letter of a label in either case. With "Save" and "Skip", 's' fits
    // both and so chooses neither. Return takes the first button; Escape takes the last one
    // present, index 2 of three or 1 of two, and 0 when no labels are given.
    const Case cases[] = {
        { { "Yes", "No", "Cancel" }, 'y', 0 },
        { { "Yes", "No", "Cancel" }, 'N', 1 },
        { { "Yes", "No", "Cancel" }, 'c', 2 },
        { { "Yes", "No", "Cancel" }, KEY_RETURN, 0 },
        { { "Yes", "No", "Cancel" }, KEY_ESCAPE, 2 },
        { { "Save", "Skip", nullptr }, 's', -1 },
        { { "Save", "Skip", nullptr }, KEY_ESCAPE, 1 },
        { { nullptr, nullptr, nullptr }, KEY_ESCAPE, 0 },
    };
    for (const Case& c : cases) {
        auto* window = new AlertWnd(
            nullptr, ALERT_QUESTION, "Line", nullptr, nullptr, c.labels[0], c.labels[1], c.labels[2]);
        ASSERT_NE(window->fHwnd, nullptr);
        window->KeyDown(c.key, 0);
        if (c.answer < 0)
            EXPECT_FALSE(window->fModalDone) << c.key;
        else
            EXPECT_EQ(window->fModalResult, c.answer) << c.key;
        // The window is ended through its handle, not with delete, and must not be used
        // afterwards. Pending events are run before the next case makes its own alert.
        PlatWindowDestroy(window->fHwnd);
        PumpPending();
    }
}

TEST_F(DialogTest, AlertButtonsTakeTheWidestLabelAndKindsChooseTheirIcon)
{
    const std::string ten = TextOfWidth(gMenuFont, 10);
    const std::string sixty = TextOfWidth(gMenuFont, 60);
    ASSERT_FALSE(ten.empty());
    AlertLayer narrow(ALERT_INFO, "a", nullptr, nullptr, ten.c_str(), nullptr, nullptr);
    // The label is 10 wide and the button 48, while in the next alert a label of 60 gives 92,
    // which is 32 more. The same margin here would give only 42, so 48 acts as a minimum.
    EXPECT_EQ(narrow.fButton1->Size().x, 48);
    AlertLayer wide(ALERT_INFO, "a", nullptr, nullptr, ten.c_str(), sixty.c_str(), nullptr);
    EXPECT_EQ(wide.fButton1->Size().x, 92);
    // The second button has the long label, yet the first is as wide: the widest label sets the
    // size for both.
    EXPECT_EQ(wide.fButton2->Size().x, 92);

    // A lambda cannot name itself inside its own initializer, so it is handed to itself as the
    // second argument. The search goes depth first and stops at the first picture.
    const auto hasPicture = [](QV_View* view, const auto& self) -> bool {
        if (dynamic_cast<QV_StaticPicture*>(view))
            return true;
        for (int32_t i = 0; i < view->fChildCount; ++i) {
            if (self(view->fChildren[i], self))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(hasPicture(narrow.fViews[0], hasPicture));
    // Kind 3 has no icon name, and the layout then holds no picture view at all, not an empty one.
    AlertLayer plain(3, "a", nullptr, nullptr, "OK", nullptr, nullptr);
    EXPECT_FALSE(hasPicture(plain.fViews[0], hasPicture));
    EXPECT_EQ(AlertIconName(3), nullptr);
}

// A message of many lines (files with their reasons, one a line) shows each as a line of its own,
// under the one before, and a line longer than an alert's lines wraps at a width a reader can
// follow rather than stretching the alert across the screen.
TEST_F(DialogTest, AnAlertShowsItsLinesAsLinesAndWrapsToAReadableWidth)
{
    std::string reason;
    for (int i = 0; i < 40; i++)
        reason += "word" + std::to_string(i) + " ";
    const std::string list
        = "/work/one.celv: it cannot be opened\n/work/two.celv: " + reason + "\n/work/three.celv: done";
    AlertLayer alert(
        ALERT_WARNING, "These files could not be exported:", list.c_str(), nullptr, "OK", nullptr, nullptr);
    // The lines and sizes read below are those of the finished layout, so this has to come first.
    alert.Layout();
    std::vector<QV_StaticText*> texts;
    // Gathers the texts in the order of the view tree, parents before children, so the heading is
    // texts[0] and the list texts[1]. It appends to texts, which must be cleared before the next
    // alert is searched.
    const auto collect = [&](QV_View* view, const auto& self) -> void {
        if (auto* text = dynamic_cast<QV_StaticText*>(view))
            texts.push_back(text);
        for (int32_t i = 0; i < view->fChildCount; ++i)
            self(view->fChildren[i], self);
    };
    collect(alert.fViews[0], collect);
    ASSERT_EQ(texts.size(), 2u);
    const std::vector<QV_String> lines = texts[1]->Lines();
    // Two line breaks make three lines, and the forty words of the middle one have to wrap at
    // least once, which makes four or more.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_STREQ(lines[0].CString(), "/work/one.celv: it cannot be opened");
    EXPECT_EQ(std::string(lines[1].CString()).rfind("/work/two.celv: word0 ", 0), 0u) << lines[1].CString();
    EXPECT_STREQ(lines.back().CString(), "/work/three.celv: done");
    for (const QV_String& line : lines) {
        EXPECT_EQ(std::string(line.CString()).find('\n'), std::string::npos);
        // Wrapped text must leave at least 4 pixels of the view's width free.
        EXPECT_LE(gWidgetFont->StringWidth(line.CString()), texts[1]->Size().x - 4) << line.CString();
    }
    // Tall enough for every line, and no wider than a readable line.
    EXPECT_GE(texts[1]->Size().y, int32_t(lines.size()) * gWidgetFont->LineHeight());
    EXPECT_LE(texts[1]->Size().x, ScaledMetric(520));
    const QV_Rect frame = alert.Frame();
    EXPECT_LT(frame.right - frame.left + 1, ScaledMetric(520) + 160);

    // A path longer than that stays whole where the screen has room for it: the alert widens.
    std::string path = "/work";
    // Grows the path by the font's own measure until it is at least 60 pixels wider than the usual
    // limit, whichever font is loaded. It has no spaces at which it could be wrapped.
    while (gWidgetFont->StringWidth(path.c_str()) < ScaledMetric(520) + 60)
        path += "/folder";
    const std::string named = "The uploader " + path + " is missing.";
    AlertLayer wide(ALERT_WARNING, named.c_str(), nullptr, nullptr, "OK", nullptr, nullptr);
    wide.Layout();
    texts.clear();
    collect(wide.fViews[0], collect);
    ASSERT_EQ(texts.size(), 1u);
    bool whole = false;
    // The path has to be found within a single line; broken over two, it would match in neither.
    for (const QV_String& line : texts[0]->Lines())
        whole = whole || std::string(line.CString()).find(path) != std::string::npos;
    EXPECT_TRUE(whole) << "the path was broken";
}
