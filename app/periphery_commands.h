#pragma once

#include <cstdint>

class QV_Wnd;
class VornDoc;
class VornWnd;

// The commands of the shell's small windows and imports, for the main window's dispatch:
// Illustrator and EPS import of a chosen file (the main window's command runs the file dialog),
// About Scripts and the Welcome Screen. True when handled. Insert Text and Random Line Width are the main
// layer's (RunInsertText, RunRandomThickness).
bool HandlePeripheryCommand(VornWnd* owner, int32_t command, const char* path);

// File > Import > Illustrator File or EPS File, once the file is chosen: the drawing as a new
// vector layer, read off the interface thread (drawing_import.h). Nothing without a path, nor
// while another import runs.
void ImportDrawing(VornWnd* owner, const char* path);
// Draw > Insert Text: the dialog, then the text as shapes of the current vector layer with one
// undo level, under the shell's progress pane; false when there was no vector layer or the
// dialog was cancelled.
bool RunInsertText(VornDoc* document, QV_Wnd* owner);

// Sets the EPS reader of the documents and the shell's splash, About and welcome hooks.
void InstallPeripheryHooks();
