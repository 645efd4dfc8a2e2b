#pragma once

#include <cstdint>

// The kinds a QV_Wnd is made as (its fKind): what frame, caption and task bar entry the system
// window gets, and whether keys go on to the owner.
enum QV_WndKind : int32_t {
    // A normal window with a caption and a task bar entry (a resizable one can be maximised).
    kNormalWindow = 0,
    // As kNormalWindow, and stored as one whenever there is an application.
    kNormalWindowNoApp = 1,
    kDialogWindow = 2,
    // A popup with a frame and no caption, and one without either; neither has a task bar entry.
    kFramedPopup = 3,
    kBorderlessPopup = 4,
    // A tool window: small caption and a close box; with an owner, the keys its layers leave go
    // on to the owner.
    kToolWindow = 5,
    // A tool window without a close box, stored as kToolWindow once made.
    kToolWindowNoClose = 6,
};
