#pragma once
#include <cstdint>

// The message ids of the dialogs' and windows' own widgets and timers. Their OK and Cancel are
// the toolkit's MSG_OK and MSG_CANCEL; the main window's commands they carry out are in
// command_ids.h.

// Actions window.
constexpr int32_t kActionNew = 5201;
constexpr int32_t kActionInsertRef = 5202;
constexpr int32_t kActionInsertCopy = 5203;
constexpr int32_t kActionDelete = 5204;
constexpr int32_t kActionMakeActive = 5205;
constexpr int32_t kActionUpdateButtons = 5206;
constexpr int32_t kActionOptions = 5207;
constexpr int32_t kActionRename = 5208;

// Batch export window.
constexpr int32_t kBatchOptionChanged = 5401;
constexpr int32_t kBatchStart = 5402;
constexpr int32_t kBatchSelection = 5403;
constexpr int32_t kBatchDone = 5404;
constexpr int32_t kBatchAdd = 5405;
constexpr int32_t kBatchFormatFirst = 5450;
constexpr int32_t kBatchPoll = 5406;

// Render and preview window.
constexpr int32_t kRenderDone = 4801;
constexpr int32_t kRenderCopy = 4802;
// Posted by the view when the render stopped on an error.
constexpr int32_t kRenderFailed = 4804;
constexpr int32_t kRenderSaveFirst = 4850;
constexpr int32_t kRenderPoll = 4803;
// The window's own timer while it waits for the worker to end.
constexpr int32_t kRenderTimerTick = -1005;

// Export Animation dialog and window.
constexpr int32_t kAnimDlogEntireAnimation = 6401;
constexpr int32_t kAnimDlogFormatFirst = 6450;
constexpr int32_t kAnimPoll = 6502;
constexpr int32_t kAnimClose = 6501;

// Layer Settings.
// Messages of the dialog's widgets and of the file choosers' answers.
constexpr int32_t LD_HSV_IMAGE = 6010;
constexpr int32_t LD_SCRIPT = 6011;
constexpr int32_t LD_BLEND_FIRST = 6030;
constexpr int32_t LD_SHADOW_ON = 6050;
constexpr int32_t LD_SHADING_ON = 6060;
constexpr int32_t LD_MOTION_BLUR_ON = 6070;
constexpr int32_t LD_MASKING = 6080;
constexpr int32_t LD_NOISY_OUTLINES = 6110;
constexpr int32_t LD_NOISY_FILLS = 6111;
constexpr int32_t LD_ANIMATED_NOISE = 6112;
constexpr int32_t LD_EXTRA_SKETCHY = 6113;
constexpr int32_t LD_DEPTH_SORT = 6125;
constexpr int32_t LD_SOURCE_IMAGE = 6130;
constexpr int32_t LD_SWITCH_DATA = 6140;
constexpr int32_t LD_LIPSYNC_NONE = 6141;
constexpr int32_t LD_ON_AT_START = 6150;
constexpr int32_t LD_SOURCE_AUDIO = 6160;
// LD_LIPSYNC_FIRST + the index of an audio layer among the document's audio layers.
constexpr int32_t LD_LIPSYNC_FIRST = 6200;
constexpr int32_t LD_LIPSYNC_LAST = 6300;

// Preferences.
constexpr int32_t kSwatchChanged = 4250;
constexpr int32_t kResetEditorColors = 4230;
constexpr int32_t kResetGuiColors = 4251;
// The default interpolation popup, one item for each mode.
constexpr int32_t kPrefsInterpSmooth = 4201;
constexpr int32_t kPrefsInterpLinear = 4202;
constexpr int32_t kPrefsInterpStep = 4203;
constexpr int32_t kPrefsInterpEaseInOut = 4204;
constexpr int32_t kPrefsInterpNoisy = 4205;
constexpr int32_t kPrefsInterpEaseIn = 4206;
constexpr int32_t kPrefsInterpEaseOut = 4207;
// The layer scripts popup: ask, always run, never run.
constexpr int32_t kPrefsScriptsAsk = 4211;
constexpr int32_t kPrefsScriptsAlways = 4212;
constexpr int32_t kPrefsScriptsNever = 4213;

// Copy Current Frame.
constexpr int32_t kCopyFrameEntireDocument = 6701;

// Rescale Keyframes.
constexpr int32_t kScaleKeysEntireDocument = 6801;

// Import Celvane Object.
constexpr int32_t kInsertLayerListChosen = 8800;

// Motion tracking.
constexpr int32_t kTrackingNoneItem = 8901;
constexpr int32_t kTrackingFirstPointItem = 8910;
constexpr int32_t kTrackingFirstMovieItem = 8950;

// Timeline settings and key dialogs.
constexpr int32_t kTimelineAllChannels = 6901;
constexpr int32_t kTimelineNoChannels = 6902;
// The interpolation popup, one item for each mode.
constexpr int32_t kTimelineInterpSmooth = 6903;
constexpr int32_t kTimelineInterpLinear = 6904;
constexpr int32_t kTimelineInterpStep = 6905;
constexpr int32_t kTimelineInterpEaseInOut = 6906;
constexpr int32_t kTimelineInterpNoisy = 6907;
constexpr int32_t kTimelineInterpEaseIn = 6908;
constexpr int32_t kTimelineInterpEaseOut = 6909;
