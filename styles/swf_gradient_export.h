#pragma once

// Hands the vector layer's SWF export the stops of a shape's multi-stop gradient, and the names
// of the effect kinds it says a movie lost.
void RegisterSwfGradientReader();
