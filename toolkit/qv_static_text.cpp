#include "qv_static_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_dc.h"
#include "qv_font.h"
#include "qv_graphics.h"

void DrawLineCentredAt(QV_Graphics* graphics, int32_t x, int32_t y, const char* text)
{
    if (!graphics->fFont || !text)
        return;
    graphics->MoveTo(x, y);
    graphics->DrawText(text, 4);
}

namespace {

// Labels up to this wide are never measured against the screen.
constexpr int32_t kWideLabel = 600;
// Room a label's window keeps beside it: the window's frame, its margins, an icon.
constexpr int32_t kScreenMargin = 120;

// Bytes of the UTF-8 character that starts at `at`.
size_t CharacterLength(const std::string& text, size_t at)
{
    size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        end++;
    return end - at;
}

// A word wider than the width (a path, an address) broken into pieces that fit: after the last
// separator that keeps a piece at least half the width, or else at the last character that fits.
// Every character stays, so that the whole word can still be read.
std::vector<std::string> BreakWord(const QV_Font* font, const std::string& word, int32_t width)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < word.size()) {
        size_t end = start + CharacterLength(word, start);
        size_t separated = 0;
        while (end < word.size()) {
            const size_t next = end + CharacterLength(word, end);
            if (font->StringWidth(word.substr(start, next - start).c_str()) > width)
                break;
            const char c = word[end];
            if ((c == '/' || c == '\\' || c == '-' || c == '_' || c == '.' || c == ',')
                && font->StringWidth(word.substr(start, next - start).c_str()) >= width / 2)
                separated = next;
            end = next;
        }
        if (end < word.size() && separated > start)
            end = separated;
        pieces.push_back(word.substr(start, end - start));
        start = end;
    }
    return pieces;
}

// One paragraph (no line break in it) broken at spaces into lines that fit.
void WrapParagraph(const QV_Font* font, const std::string& all, int32_t width, std::vector<QV_String>& lines)
{
    std::string line;
    size_t at = 0;
    while (at < all.size()) {
        const size_t space = all.find(' ', at);
        const size_t end = space == std::string::npos ? all.size() : space;
        const std::string word = all.substr(at, end - at);
        at = end + 1;
        if (word.empty())
            continue;
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!font || font->StringWidth(longer.c_str()) <= width) {
            line = longer;
            continue;
        }
        if (!line.empty())
            lines.emplace_back(line.c_str());
        line = word;
        if (font->StringWidth(word.c_str()) > width) {
            std::vector<std::string> pieces = BreakWord(font, word, width);
            for (size_t i = 0; i + 1 < pieces.size(); i++)
                lines.emplace_back(pieces[i].c_str());
            line = pieces.back();
        }
    }
    lines.emplace_back(line.c_str());
}

// The widest line of a text that holds line breaks.
int32_t WidestLine(const QV_Font* font, const std::string& text)
{
    int32_t widest = 0;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        widest = std::max(widest, font->StringWidth(text.substr(at, end - at).c_str()));
        at = end + 1;
    }
    return widest;
}

} // namespace

std::vector<QV_String> WrapText(const QV_Font* font, const char* text, int32_t width)
{
    // A line break in the text (a list of files, one a line) always starts a new line.
    std::vector<QV_String> lines;
    const std::string all = text ? text : "";
    size_t at = 0;
    while (at <= all.size()) {
        const size_t end = std::min(all.find('\n', at), all.size());
        WrapParagraph(font, all.substr(at, end - at), width, lines);
        at = end + 1;
    }
    return lines;
}

QV_StaticText::QV_StaticText(const char* text)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, false)
    , fLabel(text ? text : "")
{
    const bool broken = std::strchr(fLabel.CString(), '\n') != nullptr;
    int32_t width = 0;
    if (gWidgetFont)
        width = broken ? WidestLine(gWidgetFont, fLabel.CString()) : gWidgetFont->StringWidth(fLabel.CString());
    ResizeTo(width + 4, ScaledMetric20());
    // Lines the text breaks itself are drawn as lines, each under the one before.
    if (broken)
        WrapInto(int32_t(WrapText(fFont, fLabel.CString(), Frame().right - Frame().left + 1 - 4).size()));
    // A label wider than the screen (a long path) would push its window's far side and buttons
    // off it: it wraps within the screen, leaving room for the window's edges and margins.
    const QV_Rect frame = Frame();
    if (frame.right - frame.left + 1 > kWideLabel) {
        const QV_Rect area = UsableScreenRect();
        const int32_t line = fFont ? std::max(1, fFont->LineHeight()) : ScaledMetric20();
        LimitWidth(area.right - area.left + 1 - kScreenMargin, (area.bottom - area.top + 1 - 2 * kScreenMargin) / line);
    }
}

void QV_StaticText::WrapInto(int32_t lines)
{
    fWrapLines = lines;
    const QV_Rect frame = Frame();
    const int32_t line = fFont ? fFont->LineHeight() : ScaledMetric20();
    ResetSize(frame.right - frame.left + 1, std::max(ScaledMetric20(), lines * line));
}

void QV_StaticText::LimitWidth(int32_t width, int32_t mostLines)
{
    const QV_Rect frame = Frame();
    if (!fFont || width <= 8 || frame.right - frame.left + 1 <= width)
        return;
    ResizeTo(width, frame.bottom - frame.top + 1);
    const int32_t count = int32_t(WrapText(fFont, fLabel.CString(), width - 4).size());
    WrapInto(std::max(1, std::min(count, std::max(3, mostLines))));
}

std::vector<QV_String> QV_StaticText::Lines()
{
    if (fWrapLines <= 0)
        return { fLabel };
    const QV_Rect bounds = Bounds();
    std::vector<QV_String> lines = WrapText(fFont, fLabel.CString(), bounds.right - bounds.left + 1 - 4);
    if (fWrapLines < 3 || int32_t(lines.size()) <= fWrapLines)
        return lines;
    // More than the label has room for: its beginning and end, with the middle left out.
    const size_t kept = size_t(fWrapLines - 1);
    std::vector<QV_String> shown(lines.begin(), lines.begin() + long(kept - kept / 2));
    shown.emplace_back("...");
    shown.insert(shown.end(), lines.end() - long(kept / 2), lines.end());
    return shown;
}

void QV_StaticText::DrawWidget(QV_Graphics* graphics)
{
    // Labels stay readable next to disabled fields.
    graphics->SetColorStruct(Text);
    const QV_Rect bounds = Bounds();
    const std::vector<QV_String> lines = Lines();
    const int32_t count = int32_t(lines.size());
    const int32_t height = bounds.bottom - bounds.top + 1;
    const int32_t line = count > 1 && fFont ? fFont->LineHeight() : height;
    const int32_t top = bounds.top + (height - line * count) / 2;
    for (int32_t i = 0; i < count; i++)
        DrawLineCentredAt(graphics, bounds.left, top + i * line + line / 2, lines[size_t(i)].CString());
}
