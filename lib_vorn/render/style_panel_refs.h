#pragma once

#include <atomic>

class M_Shape;
class M_Style;

// The two references the Style panel publishes to the model. The panel sets them; the model only
// clears them when it deletes what they point at. Both are null until a panel exists. Render
// threads compare their own shapes with them as they delete their copies of a document, while
// the panel may set them: they are atomic.

// The shape whose style the panel shows and new shapes take; not owned.
extern std::atomic<M_Shape*> gNewShapeProperties;
// The document style the panel edits while no shape is selected; not owned.
extern std::atomic<M_Style*> gCurrentDocStyle;
