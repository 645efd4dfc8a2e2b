/*
 * Defines the two shared pointers, constant-initialized to null and so readable before any dynamic
 * initializer has run.
 */
#include "style_panel_refs.h"

std::atomic<M_Shape*> gNewShapeProperties { nullptr };
std::atomic<M_Style*> gCurrentDocStyle { nullptr };
