/*
 * Supplies the out-of-line destructor and the two optional answers, of which the layer frame goes
 * through the virtual CurrentFrame and so follows an override of it.
 */
#include "style_document.h"

StyleDocument::~StyleDocument() = default;

int32_t StyleDocument::CurrentLayerFrame()
{
    return CurrentFrame();
}

void StyleDocument::StyleEdited() { }
