#pragma once
#include <vector>

#include "qv_base_widget.h"
#include "qv_string.h"

class QV_Font;

// A label: one line, or lines broken at spaces to the width of its frame. It keeps no
// background copy: only a full repaint of its layer rebuilds its look cleanly.
class QV_StaticText : public QV_BaseWidget {
public:
    explicit QV_StaticText(const char* text);
    void DrawWidget(QV_Graphics* graphics) override;
    // From now on the label wraps within its frame's width, tall enough for that many lines:
    // for a label whose text changes after its window was laid out.
    void WrapInto(int32_t lines);
    // A label wider than `width` wraps within it, on as many lines as it takes up to mostLines;
    // beyond that its middle lines are left out. Narrower labels stay as they are.
    void LimitWidth(int32_t width, int32_t mostLines);
    // The lines the label is drawn in: the whole label unless it wraps.
    std::vector<QV_String> Lines();

    QV_String fLabel;
    // 0 for one line.
    int32_t fWrapLines = 0;
};

// Draws one line with its left end at x, vertically centred on the line y
// (view coordinates).
void DrawLineCentredAt(QV_Graphics* graphics, int32_t x, int32_t y, const char* text);

// The text broken at spaces into lines no wider than `width` in the font; a word wider than
// that (a path) is broken within, after a separator where one falls well into the line.
std::vector<QV_String> WrapText(const QV_Font* font, const char* text, int32_t width);
