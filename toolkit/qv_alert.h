#pragma once
#include <cstdint>
#include <functional>

#include "qv_layer.h"
#include "qv_string.h"
#include "qv_wnd.h"

class QV_Button;

constexpr int32_t ALERT_INFO = 0;
constexpr int32_t ALERT_WARNING = 1;
constexpr int32_t ALERT_QUESTION = 2;

// A small modal message window: an icon by kind, up to three lines and up
// to three buttons. Returns 0, 1 or 2 for the button pressed. Any text or
// label may be null.
int32_t Alert(QV_Wnd* parent, int32_t kind, const char* line1, const char* line2, const char* line3,
    const char* label1, const char* label2, const char* label3);

// As Alert, but Return presses the button at `defaultButton` (0 to 2), drawn as the default: a
// question whose first choice cannot be taken back makes the safe one the default, for a reflex
// Return. An alert that cannot be shown answers that button as well.
int32_t AlertDefaulting(QV_Wnd* parent, int32_t defaultButton, int32_t kind, const char* line1, const char* line2,
    const char* line3, const char* label1, const char* label2, const char* label3);

// As Alert, but a question about something that may end meanwhile (a render): once `over` holds
// (looked at a few times a second) the alert goes by itself and returns `answer`.
int32_t AlertUntil(QV_Wnd* parent, const std::function<bool()>& over, int32_t answer, int32_t kind,
    const char* line1, const char* line2, const char* line3, const char* label1, const char* label2,
    const char* label3);

// Return presses the default button (the first unless said otherwise), Escape the last one, and
// the first letter of a label its button, unless two labels share it.
class AlertLayer : public QV_Layer {
public:
    AlertLayer(int32_t kind, const char* line1, const char* line2, const char* line3, const char* label1,
        const char* label2, const char* label3, int32_t defaultButton = 0);

    void KeyDown(int32_t key, int32_t modifiers) override;
    void Draw() override;

    int32_t fKind;
    int32_t fCancelId;
    QV_Button* fButton1;
    QV_Button* fButton2;
    QV_Button* fButton3;
    int32_t fKey1;
    int32_t fKey2;
    int32_t fKey3;
    int32_t fDefault;
    // The lines shown, one per text line, so that what a user was told can be checked.
    QV_String fText;
};

class AlertWnd : public QV_Wnd {
public:
    AlertWnd(QV_Wnd* parent, int32_t kind, const char* line1, const char* line2, const char* line3,
        const char* label1, const char* label2, const char* label3, int32_t defaultButton = 0);
    void HandleMessage(QV_Message* message) override;

    AlertLayer* fAlertLayer;
    // What ends the alert by itself, and the answer it then gives; empty for none.
    std::function<bool()> fOver;
    int32_t fOverAnswer = 0;
    // Where the button pressed is told, when set: an alert closed, or ended by a quit, without
    // one leaves the caller's answer as it was.
    int32_t* fPressedOut = nullptr;
};

// The name of the icon image of a kind, or null for a kind without one.
const char* AlertIconName(int32_t kind);
