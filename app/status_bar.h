#pragma once

#include <cstdint>

#include "qv_string.h"
#include "qv_view.h"

// The main layer's one-line bar: the current tool's description on the left, the frame
// indicator on the right, which is always shown whole, and between them a standing note (what
// holds for the document as long as it is open), in the warning colour.
class StatusBar : public QV_View {
public:
    StatusBar(bool atBottom, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Draw() override;
    void SetRightText(const char* text);
    void SetLeftText(const char* text);
    void SetNote(const char* text);
    // A click sends the message to the handler when one is set (a long job's way to be stopped).
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;
    void SetClickMessage(QV_Handler* handler, int32_t what);

    QV_Handler* fClickHandler = nullptr;
    int32_t fClickWhat = 0;

    QV_String fLeftText;
    QV_String fRightText;
    QV_String fNote;
};
