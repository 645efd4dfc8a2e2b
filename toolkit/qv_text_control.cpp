/*
 * Edits text in a field: typing, selecting, clipboard, wheel steps for numbers, and drawing with a
 * blinking caret. The text is UTF-8, and fCaret and fAnchor are byte offsets into it; the
 * selection lies between them and is empty when they are equal. Edits change fText and end in
 * Settle, which puts the caret on a character start and drops the selection. Commit then posts
 * fMessage if the text differs from fCommittedText: on Return, paste or loss of focus, or after
 * each key with fConstantMessages. Hit-testing and drawing measure the displayed text, which for
 * passwords is stars, so positions go through DisplayOffset first.
 */
#include "qv_text_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "widget_rounding.h"
#include "interface_colors.h"
#include "interface_fonts.h"
#include "plat_beep.h"
#include "qv_cursor.h"
#include "qv_font.h"
#include "qv_graphics.h"
#include "qv_keys.h"
#include "qv_layer.h"
#include "qv_message.h"
#include "qv_wnd.h"
#include "text_chars.h"

namespace {

// How close in time and place presses must follow each other to count as one double or triple
// click.
constexpr float kMultiClickSeconds = 0.5f;
constexpr int32_t kClickSlop = 4;

bool IsDigit(uint32_t code)
{
    return code >= '0' && code <= '9';
}

} // namespace

// start and end are byte offsets, and Mid takes an end offset, not a length. An empty or reversed
// range is 0 wide.
int32_t TextWidth(QV_Font* font, const QV_String& text, int32_t start, int32_t end)
{
    if (!font || end <= start)
        return 0;
    const QV_String part = text.Mid(start, end);
    return font->StringWidth(part.CString());
}

QV_String FormatFieldNumber(float value, int32_t fieldType)
{
    char text[64];
    const double x = value;
    if (fieldType == FIELD_INT || fieldType == FIELD_UINT) {
        std::snprintf(text, sizeof text, "%d", RoundHalfAway(x));
        return QV_String(text);
    }
    const double n = std::round(x);
    // A value within a millionth of a whole number prints without decimals, so float noise does
    // not show.
    if (std::fabs(n - x) < 1e-6) {
        std::snprintf(text, sizeof text, "%d", int32_t(n));
        return QV_String(text);
    }
    double whole = 0;
    const double fraction = std::modf(std::fabs(x), &whole);
    std::snprintf(text, sizeof text, "%0.4f", fraction);
    const QV_String fractionText = text;
    // The fraction is printed to four places, and if the last two are zeros two places are enough:
    // 2.5 gives 0.5000 and prints as 2.50, while 0.125 gives 0.1250 and prints as 0.1250.
    const bool shortForm = fractionText.Length() >= 2 && fractionText.Right(2) == "00";
    std::snprintf(text, sizeof text, shortForm ? "%0.2f" : "%0.4f", x);
    return QV_String(text);
}

QV_TextControl::QV_TextControl(int32_t width, const char* text, int32_t message, int32_t fieldType)
    : QV_AnimatedWidget(FOLLOW_LEFT | FOLLOW_TOP, true, 20.0f, false)
    , fBlinkPhase(0)
    , fScrollX(0)
    , fCaret(0)
    , fAnchor(0)
    , fLastMouseX(0)
    , fLastMouseY(0)
    , fFieldType(fieldType)
    , fWheelInc(0)
    , fMessage(message)
    , fConstantMessages(false)
    , fText(text ? text : "")
{
    fCursor = gTextCursor;
    fCaret = fText.Length();
    if (fieldType == FIELD_INT || fieldType == FIELD_UINT)
        fWheelInc = 1.0f;
    else if (fieldType == FIELD_FLOAT || fieldType == FIELD_UFLOAT)
        fWheelInc = 0.25f;
    // The given width can only widen the field: text 100 wide needs 116, so a width of 80 still
    // gives 116 and one of 200 gives 200.
    int32_t fieldWidth = (fFont ? fFont->StringWidth(fText.CString()) : 0) + 16;
    if (width > 0 && width > fieldWidth)
        fieldWidth = width;
    ResizeTo(fieldWidth, ScaledMetric20());
}

QV_TextControl::~QV_TextControl()
{
    // The global must not keep pointing at a deleted control.
    if (gFocusedTextControl == this)
        gFocusedTextControl = nullptr;
}

// The new text also counts as committed, so a value set by the program posts nothing when the
// field later loses focus.
void QV_TextControl::SetValue(const char* text)
{
    fText = text ? text : "";
    fCommittedText = fText;
    fCaret = fAnchor = fText.Length();
    Redraw(true);
}

void QV_TextControl::SetValue(int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    SetValue(text);
}

void QV_TextControl::SetValue(float value)
{
    SetValue(FormatFieldNumber(value, fFieldType).CString());
}

// Reads the number the text starts with, so 12abc gives 12. Text without one gives 0, and the
// result stays within a million either way.
int32_t QV_TextControl::IntValue() const
{
    long long value = 0;
    if (fText.IsEmpty() || std::sscanf(fText.CString(), "%lld", &value) != 1)
        return 0;
    return int32_t(std::clamp(value, -1000000LL, 1000000LL));
}

// For numbers beyond IntValue's limits: it keeps the whole 32-bit range. Text that starts with no
// number gives 0.
int32_t QV_TextControl::WideIntValue() const
{
    // strtoll, unlike a scan, gives the nearer end for digits beyond 64 bits.
    const long long value = std::strtoll(fText.CString(), nullptr, 10);
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

float QV_TextControl::FloatValue() const
{
    float value = 0;
    // The text nan scans as a number, and clamp would let it through because its comparisons are
    // all false, so it is caught here.
    if (fText.IsEmpty() || std::sscanf(fText.CString(), "%f", &value) != 1 || std::isnan(value))
        return 0;
    return std::clamp(value, -1e6f, 1e6f);
}

void QV_TextControl::SelectAll()
{
    fCaret = fText.Length();
    fAnchor = 0;
    Redraw(true);
}

void QV_TextControl::Commit()
{
    // Comparing first means that Return followed by a loss of focus posts once, not twice.
    if (fText == fCommittedText)
        return;
    fCommittedText = fText;
    PostMessage(fMessage);
}

bool QV_TextControl::AcceptsFocus()
{
    return true;
}

bool QV_TextControl::WantsReturn()
{
    return fFieldType == FIELD_MULTILINE;
}

void QV_TextControl::FocusChanged(bool focused)
{
    fBlinkPhase = 0;
    // Tells the next MouseDown that the focus has only just arrived, in which case a single click
    // keeps the whole text selected. The first key or press clears it.
    fFocusArrived = focused;
    SelectAll();
    if (focused) {
        gFocusedTextControl = this;
        StartAnimation();
    } else {
        if (gFocusedTextControl == this)
            gFocusedTextControl = nullptr;
        StopAnimation();
        Commit();
    }
}

void QV_TextControl::Tick(QV_Graphics*, int32_t, float, float)
{
    // DrawOneLine shows the caret in the first 12 of these 20 steps. Setting the phase to 0
    // therefore makes it visible at once after a key or a press.
    fBlinkPhase = (fBlinkPhase + 1) % 20;
}

// Judges one character without its place in the text: 1-2 can be typed into a FIELD_INT, and
// IntValue reads it as 1.
bool QV_TextControl::Accepts(uint32_t code) const
{
    switch (fFieldType) {
    case FIELD_INT:
        return IsDigit(code) || code == '-';
    case FIELD_FLOAT:
        return IsDigit(code) || code == '.' || code == '-';
    case FIELD_UINT:
        return IsDigit(code);
    case FIELD_UFLOAT:
        return IsDigit(code) || code == '.';
    case FIELD_NODIGITS:
        return !IsDigit(code);
    default:
        return true;
    }
}

void QV_TextControl::Settle()
{
    fCaret = CharStartAtOrBefore(fText, std::clamp(fCaret, 0, fText.Length()));
    fAnchor = fCaret;
    Redraw(true);
}

// Leaves the redraw to the caller, which ends its edit with Settle.
void QV_TextControl::DeleteSelection()
{
    const int32_t low = std::min(fCaret, fAnchor);
    const int32_t high = std::max(fCaret, fAnchor);
    fText = fText.Left(low) + fText.Mid(high, fText.Length());
    fCaret = fAnchor = low;
}

// A selection is deleted whole, whichever key was used. Otherwise one character goes, with all its
// bytes, and at the text's start or end nothing does.
void QV_TextControl::DeleteAround(bool backwards)
{
    if (fCaret != fAnchor) {
        DeleteSelection();
    } else if (backwards && fCaret > 0) {
        const int32_t start = PreviousCharStart(fText, fCaret);
        fText = fText.Left(start) + fText.Mid(fCaret, fText.Length());
        fCaret = start;
    } else if (!backwards && fCaret < fText.Length()) {
        const int32_t end = NextCharStart(fText, fCaret);
        fText = fText.Left(fCaret) + fText.Mid(end, fText.Length());
    }
    Settle();
}

// Inserts at the caret without replacing a selection, so callers delete that first. The anchor
// stays behind until Settle moves it to the caret.
void QV_TextControl::InsertBytes(const char* bytes)
{
    const QV_String inserted = bytes;
    fText = fText.Left(fCaret) + inserted + fText.Mid(fCaret, fText.Length());
    fCaret += inserted.Length();
}

void QV_TextControl::TypeCharacter(uint32_t code)
{
    if (!Accepts(code)) {
        PlatBeep();
        return;
    }
    // Room for the four bytes of the longest UTF-8 character and the terminating zero.
    char bytes[5];
    if (!EncodeUtf8(code, bytes))
        return;
    // The selection goes only after the character was accepted and encoded, so a refused key loses
    // no text.
    if (fCaret != fAnchor)
        DeleteSelection();
    InsertBytes(bytes);
    Settle();
}

void QV_TextControl::KeyDown(int32_t key, int32_t modifiers)
{
    if (!fEnabled)
        return;
    fFocusArrived = false;
    // With Ctrl or Alt held, nothing gets typed: a key that is no shortcut here ends in the
    // default branch.
    if (modifiers & (MODIFIER_CTRL | MODIFIER_ALT)) {
        const int32_t low = std::min(fCaret, fAnchor);
        const int32_t high = std::max(fCaret, fAnchor);
        QV_Wnd* window = Window();
        switch (key) {
        case 'a':
        case 'A':
            fAnchor = 0;
            fCaret = fText.Length();
            Redraw(true);
            return;
        case 'c':
        case 'C':
        case 'x':
        case 'X':
            if (high > low && window)
                window->CopyTextToClipboard(fText.Mid(low, high).CString());
            if (key == 'x' || key == 'X') {
                DeleteAround(true);
                if (fConstantMessages)
                    Commit();
            }
            return;
        case 'v':
        case 'V': {
            const char* pasted = window ? window->PasteText() : nullptr;
            if (!pasted)
                return;
            // Copied before the selection goes: the paste buffer stays ours.
            const QV_String text = pasted;
            if (fCaret != fAnchor)
                DeleteSelection();
            InsertBytes(text.CString());
            Settle();
            // A paste is committed at once, even without fConstantMessages, where typing waits for
            // Return or the loss of focus.
            Commit();
            return;
        }
        default:
            return;
        }
    }
    switch (key) {
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_HOME:
    case KEY_END:
        if (key == KEY_LEFT)
            fCaret = PreviousCharStart(fText, fCaret);
        else if (key == KEY_RIGHT)
            fCaret = NextCharStart(fText, fCaret);
        else
            fCaret = key == KEY_HOME ? 0 : fText.Length();
        fCaret = std::clamp(fCaret, 0, fText.Length());
        // With Shift the anchor stays, so the selection stretches from it to the caret; without
        // Shift it collapses.
        if (!(modifiers & MODIFIER_SHIFT))
            fAnchor = fCaret;
        fBlinkPhase = 0;
        Redraw(true);
        break;
    case KEY_RETURN:
        // Typed directly, because the default branch drops codes below 32.
        if (fFieldType == FIELD_MULTILINE)
            TypeCharacter(13);
        else
            Commit();
        break;
    case KEY_BACKSPACE:
    case KEY_DELETE:
        DeleteAround(key == KEY_BACKSPACE);
        break;
    default:
        // Characters beyond 16 bits arrive as two keys, a high and a low half. The high half
        // waits, and the low one completes it: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. A low half with none waiting is dropped, and an ordinary character discards a
        // waiting half.
        if (key >= 0xD800 && key <= 0xDBFF) {
            fPendingHighSurrogate = uint32_t(key);
            return;
        }
        if (key >= 0xDC00 && key <= 0xDFFF) {
            if (fPendingHighSurrogate)
                TypeCharacter(0x10000 + ((fPendingHighSurrogate - 0xD800) << 10) + (uint32_t(key) - 0xDC00));
            fPendingHighSurrogate = 0;
            break;
        }
        fPendingHighSurrogate = 0;
        if (key >= 32)
            TypeCharacter(uint32_t(key));
        break;
    }
    // Caret keys get here too; Commit posts nothing while the text equals what was last committed.
    if (fConstantMessages)
        Commit();
}

void QV_TextControl::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (!fEnabled)
        return;
    // Timed by when the presses happened: the program may get to the next long after.
    const PlatEventTime pressed = QV_PressTime(Window());
    // Each press is compared with the one before it, not with the first of the series. fClicks is
    // tested first because before any press there is no earlier time to compare with.
    const bool again = fClicks > 0 && PlatSecondsBetween(fLastPress, pressed) <= kMultiClickSeconds
        && std::abs(x - fLastMouseX) <= kClickSlop && std::abs(y - fLastMouseY) <= kClickSlop;
    fClicks = again ? fClicks + 1 : 1;
    fLastPress = pressed;
    fLastMouseX = x;
    fLastMouseY = y;
    fBlinkPhase = 0;
    const bool focusArrived = fFocusArrived;
    fFocusArrived = false;
    // Marks a selection made by the press itself, which MouseMoved must not undo at the first
    // small movement; a plain caret placement clears it below.
    fPressSelected = true;
    // A note's click places the caret where it lands: its text is too long to retype.
    if (fClicks >= 3 || (focusArrived && fClicks == 1 && fFieldType != FIELD_MULTILINE)) {
        fCaret = fText.Length();
        fAnchor = 0;
    } else if (fClicks == 2) {
        SelectWordAt(HitTest(x, y));
    } else {
        fCaret = fAnchor = HitTest(x, y);
        fPressSelected = false;
    }
    Redraw(true);
}

// Only spaces, tabs and line feeds end a word, so a click inside a/b.c selects all of it. Stepping
// by bytes cannot split a character, since these blanks never occur within a longer UTF-8
// sequence. Between two blanks the selection is empty.
void QV_TextControl::SelectWordAt(int32_t position)
{
    const char* text = fText.CString() ? fText.CString() : "";
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    int32_t start = position, end = position;
    while (start > 0 && !blank(text[start - 1]))
        start--;
    while (end < fText.Length() && !blank(text[end]))
        end++;
    fAnchor = start;
    fCaret = end;
}

void QV_TextControl::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message)
{
    if (!fEnabled)
        return;
    if (fLeftDown) {
        // A selection made by the press stays until the pointer really moves away.
        if (fPressSelected && std::abs(x - fLastMouseX) <= kClickSlop
            && std::abs(y - fLastMouseY) <= kClickSlop)
            return;
        // A real drag gives up the word or whole-text selection and starts a new one from the
        // point of the press.
        if (fPressSelected)
            fAnchor = HitTest(fLastMouseX, fLastMouseY);
        fPressSelected = false;
        fCaret = HitTest(x, y);
        Redraw(true);
    } else if (fRightDown) {
        // A drag with the right button acts as the wheel, one step for 8 pixels. The reference
        // point stays put until a full step is reached, so small movements add up.
        const int32_t steps = (x - fLastMouseX) / 8;
        if (steps != 0) {
            MouseWheel(float(steps), x, y, modifiers, message);
            fLastMouseX = x;
            fLastMouseY = y;
        }
    }
}

// Press and drag have already set caret and anchor, so a release has nothing to finish, and the
// base version is not called.
void QV_TextControl::MouseUp(int32_t, int32_t, int32_t, int32_t, QV_Message*) { }

void QV_TextControl::MouseWheel(float delta, int32_t, int32_t, int32_t modifiers, QV_Message* message)
{
    if (!fEnabled || fFieldType == FIELD_TEXT || fFieldType == FIELD_NODIGITS)
        return;
    const QV_String before = fText;
    const float v = FloatValue();
    // In a float field one notch is 0.25, with Shift or Alt 0.5 and with Ctrl 0.125.
    float d = fWheelInc * delta;
    if (modifiers & (MODIFIER_SHIFT | MODIFIER_ALT))
        d *= 2;
    if (modifiers & MODIFIER_CTRL)
        d /= 2;
    // Ctrl halves a whole-number step to 0.5. Downwards it is widened to a full 1, so that
    // rounding cannot bring back the old number: 5 goes to 4.
    if ((fFieldType == FIELD_INT || fFieldType == FIELD_UINT) && d > -1 && d < 0)
        d = -1;
    const float n = v + d;
    switch (fFieldType) {
    case FIELD_INT:
        SetValue(RoundHalfAway(n));
        break;
    case FIELD_UINT:
        // Unsigned fields stop at 0: a step of -2 from 1 gives 0.
        SetValue(n < 0 ? 0 : RoundHalfAway(n));
        break;
    case FIELD_FLOAT:
        SetValue(n);
        break;
    case FIELD_UFLOAT:
        SetValue(n < 0 ? 0.0f : n);
        break;
    default:
        break;
    }
    if (message)
        message->AddBool("HandledMouseWheel", true);
    Redraw(true);
    // SetValue has already marked the new text as committed, so Commit would post nothing. The
    // comparison with the earlier text decides instead, and a step that changes nothing stays
    // silent.
    if (fText != before)
        PostMessage(fMessage);
}

// Drawing, clipping and hit-testing share this rectangle, so a change here moves text and click
// positions together.
QV_Rect QV_TextControl::TextRect() const
{
    const QV_Rect bounds = Bounds();
    const int32_t inset = ScaledMetric3();
    return { bounds.left + inset, bounds.top + 3, bounds.right - inset, bounds.bottom - 3 };
}

QV_String QV_TextControl::DisplayText() const
{
    if (fFieldType != FIELD_PASSWORD)
        return fText;
    QV_String stars;
    // One star for each character, not each byte: an accented letter of two bytes shows as one
    // star.
    const int32_t count = CharCount(fText, fText.Length());
    for (int32_t i = 0; i < count; ++i)
        stars.Append('*');
    return stars;
}

// Turns a byte offset in fText into one in DisplayText. In a password of a two-byte letter and a
// one-byte letter, the end is byte 3 but star 2.
int32_t QV_TextControl::DisplayOffset(int32_t position) const
{
    return fFieldType == FIELD_PASSWORD ? CharCount(fText, position) : position;
}

int32_t QV_TextControl::HitTest(int32_t x, int32_t y)
{
    if (fFieldType == FIELD_MULTILINE)
        return HitTestLines(x, y);
    return HitTestOneLine(x);
}

int32_t QV_TextControl::HitTestOneLine(int32_t x)
{
    // Measured on what is drawn, so a click in a password field lands where
    // the stars suggest.
    const QV_String shown = DisplayText();
    const QV_Rect rect = TextRect();
    int32_t pen = rect.left - fScrollX;
    int32_t result = 0;
    int32_t position = 0;
    while (position < fText.Length()) {
        const int32_t next = NextCharStart(fText, position);
        const int32_t w = TextWidth(fFont, shown, DisplayOffset(position), DisplayOffset(next));
        // The nearer edge of a character wins. One 10 wide that starts at 100 keeps the caret
        // before it up to 105 and puts it after from 106.
        if (x > pen + w / 2)
            result = next;
        pen += w;
        position = next;
    }
    return std::clamp(result, 0, fText.Length());
}

void QV_TextControl::DrawWidget(QV_Graphics* graphics)
{
    const QV_Rect bounds = Bounds();
    const int32_t r = ScaledMetric3();
    graphics->SetColorStruct(fEnabled ? TextBackground : DisabledTextBackground);
    graphics->FillRoundRect(r, bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1);
    graphics->SetSmoothing(true);
    graphics->SetColorStruct(WidgetShadow);
    graphics->FrameRoundRect(r, bounds.left + 1, bounds.top, bounds.right - 1, bounds.bottom);
    if (fEnabled) {
        graphics->SetColorStruct(WidgetOutline);
        graphics->FrameRoundRect(r, bounds.left, bounds.top + 1, bounds.right, bounds.bottom - 1);
    }
    graphics->SetSmoothing(false);
    if (fFieldType == FIELD_MULTILINE)
        DrawLines(graphics);
    else
        DrawOneLine(graphics);
    // Lifts the clip to the text area that DrawOneLine sets, so it does not cut off later drawing.
    graphics->ResetClip();
}

void QV_TextControl::DrawOneLine(QV_Graphics* graphics)
{
    const QV_Rect rect = TextRect();
    graphics->SetClipRect(rect.left, rect.top, rect.right, rect.bottom);
    const int32_t y = rect.top + (rect.bottom - rect.top + 1) / 2;
    const QV_String shown = DisplayText();
    if (fFocused && fFont) {
        const int32_t caretX = rect.left + TextWidth(fFont, shown, 0, DisplayOffset(fCaret));
        const int32_t v = caretX - fScrollX;
        // Keeps the caret 8 pixels clear of both edges. With the area at 3 to 102 and the caret at
        // 150, the scroll becomes 150 - 102 + 8 = 56 and the caret shows at 94. A caret at the
        // text's end is also pulled back to that right-hand limit, so deleting there brings hidden
        // text in again from the left.
        if (v > rect.right - 8)
            fScrollX = caretX - rect.right + 8;
        else if (v < rect.left + 8)
            fScrollX = caretX - rect.left - 8;
        else if (fCaret == fText.Length() && v < rect.right - 8)
            fScrollX = caretX - rect.right + 8;
        // Text too short to reach that limit would give a negative scroll; it starts at the left
        // edge instead.
        if (fScrollX < 0)
            fScrollX = 0;
    } else {
        // Without focus the field shows its text from the beginning.
        fScrollX = 0;
    }
    const int32_t start = rect.left - fScrollX;
    if (!fFocused) {
        graphics->SetColorStruct(fEnabled ? Text : DisabledText);
        graphics->MoveTo(start, y);
        graphics->DrawText(shown.CString(), 4);
        return;
    }
    const int32_t low = DisplayOffset(std::min(fCaret, fAnchor));
    const int32_t high = DisplayOffset(std::max(fCaret, fAnchor));
    if (low == high) {
        graphics->SetColorStruct(Text);
        graphics->MoveTo(start, y);
        graphics->DrawText(shown.CString(), 4);
    } else {
        // Both edges are measured from the start of the text, and each of the three pieces is
        // drawn at its own edge, so the highlight and the pieces meet.
        const int32_t lowX = start + TextWidth(fFont, shown, 0, low);
        const int32_t highX = start + TextWidth(fFont, shown, 0, high);
        graphics->SetColorStruct(Selection);
        // FillRect includes its right column, so the fill stops one short of where the text after
        // the selection begins.
        graphics->FillRect(lowX, rect.top, highX - 1, rect.bottom);
        graphics->SetColorStruct(Text);
        graphics->MoveTo(start, y);
        graphics->DrawText(shown.Left(low).CString(), 4);
        graphics->SetColorStruct(SelectedText);
        graphics->MoveTo(lowX, y);
        graphics->DrawText(shown.Mid(low, high).CString(), 4);
        graphics->SetColorStruct(Text);
        graphics->MoveTo(highX, y);
        graphics->DrawText(shown.Mid(high, shown.Length()).CString(), 4);
    }
    // Drawn last, so that the caret lies over the text and the selection.
    if (fBlinkPhase < 12) {
        const int32_t caretX = start + TextWidth(fFont, shown, 0, DisplayOffset(fCaret));
        graphics->SetColorStruct(Text);
        graphics->FillRect(caretX, rect.top, caretX + 1, rect.bottom);
    }
}
