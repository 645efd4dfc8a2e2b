#pragma once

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
