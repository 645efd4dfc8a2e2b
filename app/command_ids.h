#pragma once
#include <cstdint>

#include "message_ids.h"
#include "shell_messages.h"

// The commands of the application shell: the main window's menus, the playback bar, the
// shortcuts and the panels and dialogs that ask the main window or the main layer for them.
// The notifications posted up to the main window are in shell_messages.h (scripts send them
// too), Quit is the toolkit's MSG_QUIT.

// The application shell's own rows among the toolkit's negative ids.
constexpr int32_t CMD_ABOUT = -1009;
constexpr int32_t CMD_PREFERENCES = -1010;

// The playback bar and its keys.
constexpr int32_t CMD_PREVIOUS_KEYFRAME = 1100;
constexpr int32_t CMD_REWIND = 1101;
constexpr int32_t CMD_STEP_BACK = 1102;
constexpr int32_t CMD_STOP = 1103;
constexpr int32_t CMD_PLAY = 1104;
constexpr int32_t CMD_STEP_FORWARD = 1105;
constexpr int32_t CMD_JUMP_TO_END = 1106;
constexpr int32_t CMD_NEXT_KEYFRAME = 1107;
// The playback timer.
constexpr int32_t MSG_PLAY_TICK = 1108;
// The timer that shows how far a movie's pictures are counted, and the status bar's click
// that stops the count.
constexpr int32_t MSG_MOVIE_COUNT_TICK = 1109;
constexpr int32_t CMD_STOP_MOVIE_COUNT = 1110;

// The frame fields of the playback bar.
constexpr int32_t CMD_FRAME_FIELD = 3001;
constexpr int32_t CMD_END_FRAME_FIELD = 3002;
// The tool options' reset menu.
constexpr int32_t CMD_RESET_TOOL = 3008;
constexpr int32_t CMD_RESET_ALL_TOOLS = 3009;

// File.
constexpr int32_t CMD_NEW = 3110;
constexpr int32_t CMD_OPEN = 3111;
constexpr int32_t CMD_CLOSE = 3112;
constexpr int32_t CMD_SAVE = 3113;
constexpr int32_t CMD_SAVE_AS = 3114;
constexpr int32_t CMD_PROJECT_SETTINGS = 3115;
constexpr int32_t CMD_QUICK_PREVIEW = 3116;
constexpr int32_t CMD_PREVIEW = 3117;
constexpr int32_t CMD_EXPORT_ANIMATION = 3118;
constexpr int32_t CMD_UPLOAD_VIDEO = 3119;
constexpr int32_t CMD_BATCH_EXPORT = 3120;
constexpr int32_t CMD_IMPORT_OBJECT = 3121;
constexpr int32_t CMD_IMPORT_IMAGE = 3122;
constexpr int32_t CMD_IMPORT_MOVIE = 3123;
constexpr int32_t CMD_IMPORT_ILLUSTRATOR = 3124;
constexpr int32_t CMD_IMPORT_EPS = 3125;
// The tracing image's file, chosen or dropped.
constexpr int32_t CMD_TRACING_IMAGE_FILE = 3126;
constexpr int32_t CMD_IMPORT_AUDIO = 3127;
constexpr int32_t CMD_IMPORT_OBJ = 3128;
// The F5 movie preview.
constexpr int32_t CMD_MOVIE_PREVIEW = 3129;

// Edit.
constexpr int32_t CMD_UNDO = 3130;
constexpr int32_t CMD_REDO = 3131;
constexpr int32_t CMD_CUT = 3132;
constexpr int32_t CMD_COPY = 3133;
constexpr int32_t CMD_PASTE = 3134;
constexpr int32_t CMD_CLEAR = 3135;
constexpr int32_t CMD_SELECT_ALL = 3136;
constexpr int32_t CMD_SELECT_NONE = 3137;
constexpr int32_t CMD_SELECT_INVERSE = 3138;
constexpr int32_t CMD_SELECT_CONNECTED = 3139;

// Draw (Insert Text is CMD_INSERT_TEXT of shell_messages.h).
constexpr int32_t CMD_SNAP_POINTS_TO_GRID = 3151;
constexpr int32_t CMD_RESET_LINE_WIDTH = 3152;
constexpr int32_t CMD_RANDOM_LINE_WIDTH = 3153;
constexpr int32_t CMD_PEAK = 3154;
constexpr int32_t CMD_SMOOTH = 3155;
constexpr int32_t CMD_RAISE_SHAPE = 3156;
constexpr int32_t CMD_LOWER_SHAPE = 3157;
constexpr int32_t CMD_RAISE_TO_FRONT = 3158;
constexpr int32_t CMD_LOWER_TO_BACK = 3159;
constexpr int32_t CMD_HIDE_SHAPE = 3160;
constexpr int32_t CMD_SHOW_ALL_SHAPES = 3161;
constexpr int32_t CMD_RESET_POINTS = 3162;
constexpr int32_t CMD_RESET_ALL_POINTS = 3163;

// Bone.
constexpr int32_t CMD_RELEASE_POINTS = 3170;
// Without a menu item; enabled as its neighbours.
constexpr int32_t CMD_BIND_POINTS = 3171;
constexpr int32_t CMD_FLEXI_BIND_POINTS = 3172;
constexpr int32_t CMD_RELEASE_LAYER = 3173;
constexpr int32_t CMD_FLEXI_BIND_LAYER = 3174;
constexpr int32_t CMD_HIDE_CONTROLLED_BONES = 3175;
constexpr int32_t CMD_TRACK_BONE_TO_VIDEO = 3176;
constexpr int32_t CMD_RESET_BONE = 3177;
constexpr int32_t CMD_RESET_ALL_BONES = 3178;

// View.
constexpr int32_t CMD_RESET_VIEW = 3180;
// Without a menu item: the same as CMD_RESET_VIEW.
constexpr int32_t CMD_RESET_VIEW_TOO = 3181;
constexpr int32_t CMD_CAMERA_FRONT = 3182;
constexpr int32_t CMD_CAMERA_TOP = 3183;
constexpr int32_t CMD_CAMERA_RIGHT = 3184;
constexpr int32_t CMD_CAMERA_BACK = 3185;
constexpr int32_t CMD_CAMERA_BOTTOM = 3186;
constexpr int32_t CMD_CAMERA_LEFT = 3187;
constexpr int32_t CMD_SHOW_GRID = 3188;
constexpr int32_t CMD_GRID_SETTINGS = 3189;
constexpr int32_t CMD_DISABLE_GRID_SNAPPING = 3190;
constexpr int32_t CMD_SHOW_SAFE_AREA = 3191;
constexpr int32_t CMD_SHOW_OUTPUT_ONLY = 3192;
constexpr int32_t CMD_SELECT_TRACING_IMAGE = 3193;
constexpr int32_t CMD_SHOW_TRACING_IMAGE = 3194;
// Takes away every onion-skin frame set by Shift+clicks on the timeline's ruler.
constexpr int32_t CMD_CLEAR_ONION_SKINS = 3195;

// Animation.
constexpr int32_t CMD_ALLOW_FRAME_SKIPPING = 3200;
constexpr int32_t CMD_CLEAR_LAYER_ANIMATION = 3201;
constexpr int32_t CMD_CLEAR_DOCUMENT_ANIMATION = 3202;
constexpr int32_t CMD_RESET_ALL_CHANNELS = 3203;
constexpr int32_t CMD_SET_LAYER_START_TIME = 3204;
constexpr int32_t CMD_SELECT_ALL_KEYFRAMES = 3205;
constexpr int32_t CMD_RESCALE_KEYFRAMES = 3206;
constexpr int32_t CMD_COPY_CURRENT_FRAME = 3207;
constexpr int32_t CMD_BLEND_MORPHS = 3208;
constexpr int32_t CMD_TRACK_LAYER_TO_VIDEO = 3209;
// Rows without a menu item: the first enabled with a document, the second never.
constexpr int32_t CMD_ANIMATION_SPARE = 3210;
constexpr int32_t CMD_ANIMATION_SPARE_OFF = 3211;
constexpr int32_t CMD_MUTE_AUDIO = 3212;
constexpr int32_t CMD_RESTART_AUDIO_TRACK = 3213;
constexpr int32_t CMD_AUDIO_LEVEL = 3214;

// Window.
constexpr int32_t CMD_TOOLS_PANEL = 3250;
constexpr int32_t CMD_LAYERS_PANEL = 3251;
constexpr int32_t CMD_TIMELINE_PANEL = 3252;
constexpr int32_t CMD_STYLE_PANEL = 3253;
constexpr int32_t CMD_ACTIONS = 3254;
constexpr int32_t CMD_LIBRARY = 3255;
constexpr int32_t CMD_LUA_CONSOLE = 3256;

// Help.
constexpr int32_t CMD_HELP = 3280;
constexpr int32_t CMD_ABOUT_SCRIPTS = 3281;
// The maker's web pages, when the installation gave their addresses.
constexpr int32_t CMD_BUY_CONTENT = 3282;
constexpr int32_t CMD_CHECK_FOR_UPDATES = 3283;
// The page of what scripts may not do.
constexpr int32_t CMD_SCRIPT_LIMITS = 3284;
constexpr int32_t CMD_ONLINE_TUTORIALS = 3285;
constexpr int32_t CMD_WELCOME_SCREEN = 3286;
constexpr int32_t CMD_OPEN_CONTENT_LIBRARY = 3287;
// Writes the scripting interface's documentation from a structure file.
constexpr int32_t CMD_SCRIPT_DOCS = 3289;
constexpr int32_t CMD_QUICK_START = 3290;

// File > Open Recent: one id for each entry.
constexpr int32_t kRecentFileCount = 5;
constexpr int32_t CMD_RECENT_FIRST = 3300;
constexpr int32_t CMD_RECENT_LAST = CMD_RECENT_FIRST + kRecentFileCount - 1;

// The Scripts menu: CMD_MENU_SCRIPT_FIRST + the index of the menu script.
constexpr int32_t CMD_MENU_SCRIPT_FIRST = 3400;
constexpr int32_t CMD_MENU_SCRIPT_LAST = 3599;
// The tools: CMD_TOOL_FIRST + the index of the tool in the script registry.
constexpr int32_t CMD_TOOL_FIRST = 3600;
constexpr int32_t CMD_TOOL_LAST = 3799;
