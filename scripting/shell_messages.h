#pragma once
#include <cstdint>

// The notifications that the panels, the dialogs, the main layer and scripts post up to the
// main window. They live below the application shell because scripts send them too.

// The bars and controls follow the document.
constexpr int32_t MSG_UPDATE_CONTROLS = 1000;
// The canvas views draw again.
constexpr int32_t MSG_REDRAW_VIEWS = 1001;
// The canvas views other than the current one draw again.
constexpr int32_t MSG_REDRAW_OTHER_VIEWS = 1002;
// The main layer and its views draw again at once, then the controls follow.
constexpr int32_t MSG_REDRAW_NOW = 1003;
// The document's frame changed.
constexpr int32_t MSG_FRAME_CHANGED = 1004;
// After undo, redo or a change of the current layer: the bars, the timeline, the actions
// window and the canvas views.
constexpr int32_t MSG_REFRESH_PANELS = 1005;
// The document changed: the audio tracks are rebuilt and every panel refreshed in turn.
constexpr int32_t MSG_DOCUMENT_CHANGED = 1006;
// The keyboard focus goes back to the canvas view.
constexpr int32_t MSG_FOCUS_CANVAS = 1007;
// The main layer tells the timeline that the selection changed.
constexpr int32_t MSG_SELECTION_CHANGED = 1008;
// After a change of the current layer alone, nothing else in the document changed: as
// MSG_REFRESH_PANELS, the canvas views taking their layers from the picture they kept of them
// where they can.
constexpr int32_t MSG_REFRESH_AFTER_SELECTION = 1009;

// Insert Text, a command of the main layer that scripts run too.
constexpr int32_t CMD_INSERT_TEXT = 3150;
