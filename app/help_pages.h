#pragma once

#include "qv_path.h"

// The pages and folders of the application folder that the Help menu and the welcome screen
// open in the desktop's viewer.

// The user guide (Help > Help), the quick-start guide (Help > Quick Start Guide and the welcome
// screen), the page of what scripts may not do (Help > What Scripts May Not Do) and the content
// library's folder (Help > Open Content Library).
QV_Path UserGuidePath();
QV_Path QuickStartGuidePath();
QV_Path ScriptLimitsPath();
QV_Path ContentLibraryPath();

// Hands the file or folder to the desktop's viewer; false, with nothing started, when it does
// not exist, so that the caller can say so.
bool OpenHelpPage(const QV_Path& page);

// The first line of the alert for a missing page; the page's path is its second.
const char* MissingHelpPageLine();
