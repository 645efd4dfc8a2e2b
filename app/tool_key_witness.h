#pragma once

#include <cstdint>

#include "vorndoc.h"

class ToolScript;
class VornLayer;

// What a tool's key may change without keeping a step of the history or marking the document
// modified: the current layer, its points' places and selection and its shapes' selection, the
// frame and the tool. Taken before and after the tool's key callback, two that read the same
// tell a key that changed nothing the canvas or the panels show (an arrow key with no point
// selected), which then costs no drawing of the canvas.
//
// Only a vector layer's selection is read: with any other layer current the readings never
// match, and every key draws.
class ToolKeyWitness {
public:
    static ToolKeyWitness Take(VornDoc* doc, ToolScript* tool);
    bool Same(const ToolKeyWitness& other) const;

private:
    bool fKnown = false;
    VornDoc::EditMark fMark;
    VornLayer* fLayer = nullptr;
    int32_t fFrame = 0;
    ToolScript* fTool = nullptr;
    uint64_t fSelection = 0;
};
