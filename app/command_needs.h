#pragma once
#include <cstdint>

#include "qv_menu_bar.h"

// What a menu command needs of the editor to be enabled. Each row of the command tables
// (the main layer's in main_layer_commands.cpp, the main window's in vorn_wnd.cpp) names the
// facts its command needs; MainLayer::UpdateMenus enables the command when the editor has
// them all. A command that needs nothing keeps the state its menu was built with.
enum CommandNeed : uint32_t {
    NEEDS_NOTHING = 0,
    NEEDS_DOCUMENT = 1u << 0,
    // The current layer is a vector layer.
    NEEDS_VECTOR_LAYER = 1u << 1,
    // The current layer's points, shapes and bones (for a bone or switch layer), any or selected.
    NEEDS_POINTS = 1u << 2,
    NEEDS_SELECTED_POINTS = 1u << 3,
    NEEDS_SHAPES = 1u << 4,
    NEEDS_SELECTED_SHAPES = 1u << 5,
    NEEDS_BONES = 1u << 6,
    NEEDS_SELECTED_BONES = 1u << 7,
    NEEDS_ONE_SELECTED_BONE = 1u << 8,
    NEEDS_POINTS_OR_BONES = 1u << 9,
    NEEDS_SELECTED_POINTS_OR_BONES = 1u << 10,
    // The current layer sits in a bone or switch layer.
    NEEDS_BONE_PARENT = 1u << 11,
    // The document's frame is not 0; is after 0.
    NEEDS_FRAME_NOT_ZERO = 1u << 12,
    NEEDS_FRAME_AFTER_ZERO = 1u << 13,
    NEEDS_GRID_SHOWN = 1u << 14,
    NEEDS_UNDO = 1u << 15,
    NEEDS_REDO = 1u << 16,
    NEEDS_COPYABLE = 1u << 17,
    NEEDS_PASTEABLE = 1u << 18,
    // A movie layer beside the current layer has tracking points to follow.
    NEEDS_TRACKED_MOVIE = 1u << 19,
    // The current layer has actions to blend.
    NEEDS_POSES = 1u << 20,
    NEEDS_AUDIO_LAYER = 1u << 21,
    // The current canvas view has a tracing image.
    NEEDS_TRACING_IMAGE = 1u << 22,
    NEEDS_ONION_SKINS = 1u << 23,
    // A fact the editor never has: the command stays disabled.
    NEEDS_NEVER = 1u << 31,
};

// Enables a command of the menus by what it needs and what the editor has.
inline void EnableByNeeds(QV_MenuBar* bar, int32_t command, uint32_t needs, uint32_t have)
{
    if (needs != NEEDS_NOTHING)
        bar->SetEnabled(command, (needs & have) == needs);
}
