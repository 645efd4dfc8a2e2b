/*
 * Builds the key event handed to a tool's callback; the event owns its key text, and each change
 * swaps in a fresh heap copy.
 */
#include "script_events.h"

#include <cstring>

#include "qv_keys.h"

KeyEvent::KeyEvent()
    : view(nullptr)
    , key(new char[2] { 0, 0 })
    , keyCode(0)
    , shiftKey(false)
    , ctrlKey(false)
    , altKey(false)
{
}

KeyEvent::~KeyEvent()
{
    delete[] key;
}

void KeyEvent::Fill(VornView* canvas, int32_t code, int32_t modifiers)
{
    view = canvas;
    const char text[2] = { char(uint32_t(code) & 0xff), 0 };
    SetKey(text);
    keyCode = code;
    shiftKey = (modifiers & MODIFIER_SHIFT) != 0;
    ctrlKey = (modifiers & MODIFIER_CTRL) != 0;
    altKey = (modifiers & MODIFIER_ALT) != 0;
}

void KeyEvent::SetKey(const char* text)
{
    // The copy is made before the old text is freed, so the event's own key may be passed in.
    char* copy = nullptr;
    if (text) {
        const size_t size = std::strlen(text) + 1;
        copy = new char[size];
        std::memcpy(copy, text, size);
    }
    delete[] key;
    key = copy;
}
