#pragma once
#include <cstdint>

#include "message_ids.h"
#include "qv_base_widget.h"
#include "qv_string.h"

// What the check box and the radio button share: a label beside a box, a press that follows the
// pointer until the release, and the message posted when a click changes the value.
class QV_ToggleButton : public QV_BaseWidget {
public:
    QV_ToggleButton(const char* label, int32_t message);

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* message) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;

    bool Value() const { return fValue; }

    bool fValue;
    QV_String fLabel;
    int32_t fMessage;
    int32_t fBoxSize;
    bool fPressed;

protected:
    // A click on the enabled button: the new value, before the message is posted.
    virtual void Clicked() = 0;

private:
    bool Inside(int32_t x, int32_t y) const;
};

// A labelled square box that toggles on each click.
class QV_CheckBox : public QV_ToggleButton {
public:
    QV_CheckBox(const char* label, int32_t message);

    void DrawWidget(QV_Graphics* graphics) override;

    // No message.
    void SetValue(bool value);

protected:
    void Clicked() override;
};

// A labelled round button that turns on when clicked and turns off the other
// radio buttons of its parent view: the group is the parent's children.
class QV_RadioButton : public QV_ToggleButton {
public:
    QV_RadioButton(const char* label, int32_t message);

    void HandleMessage(QV_Message* message) override;
    void DrawWidget(QV_Graphics* graphics) override;

    // On also turns the siblings off; no message of its own.
    void SetValue(bool value);
    void UncheckSiblings();

protected:
    void Clicked() override;
};
