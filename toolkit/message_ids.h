#pragma once
#include <cstdint>

// The message ids that the toolkit itself sends or answers, all in one place so that the
// libraries above can tell them from their own commands. Negative ids are the toolkit's.

// A widget's value changed: a colour picker's number field, an angle widget's knob.
constexpr int32_t MSG_PICKER_NUMBER = -1000;
constexpr int32_t MSG_ANGLE_KNOB = MSG_PICKER_NUMBER;
// The text field inside a compound widget was entered.
constexpr int32_t MSG_PICKER_HEX = -1001;
constexpr int32_t MSG_ANGLE_FIELD = MSG_PICKER_HEX;
// The toolkit's timer tick: animated widgets, tool-tip delays, menus and
// auto-repeat all receive it.
constexpr int32_t MSG_TICK = -1004;
// A tool tip hides itself.
constexpr int32_t MSG_TIP_HIDE = -1005;
// Dialogs end with these; a modal window's close box ends its loop with
// MSG_CANCEL.
constexpr int32_t MSG_OK = -1006;
constexpr int32_t MSG_CANCEL = -1007;
// The quit command: the main window asks QuitRequested and, when allowed,
// ends the run (QV_App::Quit).
constexpr int32_t MSG_QUIT = -1008;
// The system ends the program (a termination signal): the main window keeps what would be lost
// and stops what cannot finish, asking nothing; the run ends right after, whatever it answers.
constexpr int32_t MSG_SESSION_END = -1014;
// The scroll bars of a scrolling view (and of a text list).
constexpr int32_t MSG_VSCROLL = -1011;
constexpr int32_t MSG_HSCROLL = -1012;
// A radio check box asks the others of its group to clear.
constexpr int32_t MSG_UNCHECK_RADIO = -1013;
// The file chooser's folder list: a row was picked, a row was opened.
constexpr int32_t MSG_CHOOSER_ROW = -1020;
constexpr int32_t MSG_CHOOSER_OPEN = -1021;
// The chooser's file type popup: MSG_CHOOSER_FIRST_TYPE - index for each type.
constexpr int32_t MSG_CHOOSER_FIRST_TYPE = -1200;
// A tab bar whose tab was clicked.
constexpr int32_t MSG_TAB_CHOSEN = 7001;
// A slider's thumb was pressed or dragged.
constexpr int32_t MSG_SLIDER = 9101;
