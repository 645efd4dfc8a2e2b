#pragma once

class VornDoc;
class VornWnd;

// File > Import of an EPS or Illustrator drawing, read on a thread of its own: the window goes
// on repainting and taking input under a pane that shows how far the reading has come and stops
// it when clicked. The drawing joins the document, as a new layer, only once the reading has
// ended, and only on the interface thread; a stopped import leaves the document as it was. One
// import runs at a time.

// Starts the import of the file into the window's document; false when one runs already (the
// file is not read) or the window has no document. Interface thread only.
bool StartDrawingImport(VornWnd* owner, const char* path);

// Whether an import is under way.
bool DrawingImportRunning();

// The window or its document is going: the import under way for it stops and is let go, its
// reading waited for. Interface thread only; nothing when it has none.
void AbandonDrawingImport(const VornWnd* owner);

// A script's import (si:ImportEPS) of a drawing into the document: read on a thread of its own as
// File > Import reads it, while the calling interface thread shows the pane on the window, lets
// its repaints and timers through, and stops the reading at a press on the pane, at Escape or at
// a quit. Other input waits for the end, as for a dialog a script opens. The layer joins the
// document when the reading ended by itself. False when it was stopped (nothing joined). Off the
// interface thread, or without a shown window, the document's own import, which nothing stops.
bool ImportDrawingForScript(VornWnd* owner, VornDoc* document, const char* path);
