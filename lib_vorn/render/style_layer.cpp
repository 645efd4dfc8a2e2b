/*
 * Defines the interface's virtual destructor out of line, so that a StyleLayer can be deleted
 * through a base pointer.
 */
#include "style_layer.h"

StyleLayer::~StyleLayer() = default;
