#pragma once

struct PlatWindow;

// Brings the window above the others without taking the keyboard from the one that has it,
// where the system allows (elsewhere it is raised and given the keyboard).
void PlatWindowRaise(PlatWindow* window);
