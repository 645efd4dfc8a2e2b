#include "qv_static_text.h"

#include <algorithm>
#include <string>

#include "interface_colors.h"
#include "interface_fonts.h"
#include "qv_font.h"
#include "qv_graphics.h"

void DrawLineCentredAt(QV_Graphics* graphics, int32_t x, int32_t y, const char* text)
{
    if (!graphics->fFont || !text)
        return;
    graphics->MoveTo(x, y);
    graphics->DrawText(text, 4);
}

std::vector<QV_String> WrapText(const QV_Font* font, const char* text, int32_t width)
{
    std::vector<QV_String> lines;
    const std::string all = text ? text : "";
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
        if (!line.empty() && font && font->StringWidth(longer.c_str()) > width) {
            lines.emplace_back(line.c_str());
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty() || lines.empty())
        lines.emplace_back(line.c_str());
    return lines;
}

QV_StaticText::QV_StaticText(const char* text)
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP, false)
    , fLabel(text ? text : "")
{
    ResizeTo((gWidgetFont ? gWidgetFont->StringWidth(fLabel.CString()) : 0) + 4, ScaledMetric20());
}

void QV_StaticText::WrapInto(int32_t lines)
{
    fWrapLines = lines;
    const QV_Rect frame = Frame();
    const int32_t line = fFont ? fFont->LineHeight() : ScaledMetric20();
    ResetSize(frame.right - frame.left + 1, std::max(ScaledMetric20(), lines * line));
}

std::vector<QV_String> QV_StaticText::Lines()
{
    if (fWrapLines <= 0)
        return { fLabel };
    const QV_Rect bounds = Bounds();
    return WrapText(fFont, fLabel.CString(), bounds.right - bounds.left + 1 - 4);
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
