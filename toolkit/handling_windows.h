#pragma once
#include <cstdint>
#include <vector>

// The windows whose handlers run now on the interface thread, the outermost first: each waits for
// the ones after it to return. Kept by the window procedure as window ids (PlatWindowId). A modal
// loop takes input from all of them besides its parent (qv_wnd_modal.cpp): the main window whose
// command opened an export that asks a question waits for the answer as much as the export does.
std::vector<uint32_t>& QV_HandlingWindows();
