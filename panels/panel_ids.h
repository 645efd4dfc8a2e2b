#pragma once
#include <cstdint>

// The commands of the panels' own buttons, menus and fields. The commands they ask of the main
// window are in command_ids.h.

// Layers panel: the bar's buttons.
constexpr int32_t CMD_NEW_LAYER_MENU = 5001;
constexpr int32_t CMD_DUPLICATE_LAYER = 5002;
constexpr int32_t CMD_DELETE_LAYER = 5003;
// Also the main window's, which opens Layer Settings on the current layer.
constexpr int32_t CMD_LAYER_SETTINGS = 5004;
// Layers panel: the new layer menu, one kind each.
constexpr int32_t CMD_NEW_VECTOR_LAYER = 5010;
constexpr int32_t CMD_NEW_IMAGE_LAYER = 5011;
constexpr int32_t CMD_NEW_GROUP_LAYER = 5012;
constexpr int32_t CMD_NEW_BONE_LAYER = 5013;
constexpr int32_t CMD_NEW_SWITCH_LAYER = 5014;
constexpr int32_t CMD_NEW_PARTICLE_LAYER = 5015;
constexpr int32_t CMD_NEW_3D_LAYER = 5016;
constexpr int32_t CMD_NEW_NOTE_LAYER = 5017;
constexpr int32_t CMD_NEW_AUDIO_LAYER = 5018;
// Layers panel: a particle layer's options menu turns its particles on or off.
constexpr int32_t CMD_TOGGLE_PARTICLES = 5030;
// Layers panel: a switch layer's options menu, CMD_SWITCH_CHOICE_FIRST + the sub-layer's index.
constexpr int32_t CMD_SWITCH_CHOICE_FIRST = 5100;
constexpr int32_t CMD_SWITCH_CHOICE_LAST = 5299;

// Timeline: scroll bars, buttons and the keyframe menu.
constexpr int32_t MSG_TIMELINE_HSCROLL = 7009;
constexpr int32_t MSG_TIMELINE_VSCROLL = 7010;
constexpr int32_t CMD_TIMELINE_SETTINGS = 7020;
constexpr int32_t CMD_TIMELINE_ZOOM_OUT = 7021;
constexpr int32_t CMD_TIMELINE_ZOOM_IN = 7022;
constexpr int32_t CMD_ADD_KEYFRAME = 7023;
constexpr int32_t CMD_KEY_SMOOTH = 7024;
constexpr int32_t CMD_KEY_EASE_IN_OUT = 7025;
constexpr int32_t CMD_KEY_LINEAR = 7026;
constexpr int32_t CMD_KEY_STEP = 7027;
constexpr int32_t CMD_KEY_NOISY = 7028;
constexpr int32_t CMD_KEY_CYCLE = 7029;
constexpr int32_t CMD_KEY_EASE_IN = 7030;
constexpr int32_t CMD_KEY_EASE_OUT = 7031;

// Style panel: its fields, boxes, swatches and buttons.
constexpr int32_t MSG_STYLE_NAME = 8001;
constexpr int32_t MSG_STYLE_FILL_BOX = 8002;
constexpr int32_t MSG_STYLE_FILL_COLOR = 8003;
constexpr int32_t CMD_STYLE_EFFECT1 = 8004;
constexpr int32_t CMD_STYLE_EFFECT2 = 8005;
constexpr int32_t MSG_STYLE_LINE_BOX = 8006;
constexpr int32_t MSG_STYLE_LINE_COLOR = 8007;
constexpr int32_t MSG_STYLE_WIDTH = 8008;
constexpr int32_t CMD_STYLE_LINE_EFFECT = 8009;
constexpr int32_t CMD_STYLE_COPY = 8015;
constexpr int32_t CMD_STYLE_PASTE = 8016;
constexpr int32_t CMD_STYLE_RESET = 8017;
constexpr int32_t CMD_STYLE_SWATCH_IMAGE = 8018;
constexpr int32_t CMD_STYLE_ADVANCED = 8019;
// Style panel: the shape style popup, "<None>" then one id for each named style.
constexpr int32_t CMD_STYLE_NO_SHAPE = 8100;
constexpr int32_t CMD_STYLE_SHAPE_FIRST = 8101;
constexpr int32_t CMD_STYLE_SHAPE_LAST = 8199;
// Style panel: the swatch menu, one id for each swatch file.
constexpr int32_t CMD_SWATCH_FIRST = 8500;
constexpr int32_t CMD_SWATCH_LAST = 8599;
