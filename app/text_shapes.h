#pragma once

#include <cstdint>

#include "font_list.h"
#include "glyph_outline.h"
#include "qv_string.h"

class M_Mesh;
struct PathBuilder;
struct TextShapeState;

// Progress of a long conversion: finished flag and fraction done.
using TextProgress = void (*)(bool finished, float fraction);

// The text's glyph outlines as filled shapes of the builder's mesh at its frame, in font units
// scaled by the builder (a 2048-unit em is half a document unit high). Without oneFill every
// glyph is its own shape; with centre the text's x range is centred on 0; line n sets the text
// n line heights lower. Nothing is added for an unknown font or text that is not UTF-8.
void BuildTextShapes(const char* text, const char* fontName, PathBuilder& builder, int32_t docHeight,
    bool oneFill, bool centre, int32_t line, TextProgress progress);

// The same for a script's insertion, into the state's mesh at its frame.
void ScriptBuildTextShapes(const char* text, const char* family, int32_t docHeight, bool oneFill, bool centered,
    int32_t line, TextShapeState& state);
// A filled shape (outline off) from the selected edges of the mesh at the frame, in the style of
// new shapes; null when the selection encloses nothing.
bool BuildFilledShapeFromSelection(M_Mesh* mesh, int32_t frame, int32_t docHeight);
