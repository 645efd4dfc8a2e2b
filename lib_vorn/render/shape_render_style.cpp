/*
 * Settles which of a shape's three styles, its own and two optional references, supplies each
 * drawing property. Colours and width are looked up independently, so they may come from different
 * styles, while the brush comes from the first style whose pixels are ready. Effects are instead
 * gathered from all the styles present, own style last.
 */
#include "shape_render_style.h"

#include <cmath>

#include "m_brush.h"
#include "m_shape.h"
#include "m_style.h"

namespace {

// Own style, then the second reference, then the first.
template <typename Defines> M_Style* Definer(M_Shape* shape, Defines defines)
{
    if (defines(&shape->fMyStyle))
        return &shape->fMyStyle;
    if (shape->fStyle2 && defines(shape->fStyle2))
        return shape->fStyle2;
    if (shape->fStyle1 && defines(shape->fStyle1))
        return shape->fStyle1;
    // When no style defines the property, the own style's value still applies, so callers may
    // dereference the result.
    return &shape->fMyStyle;
}

bool BrushResolves(M_Style* style, ShapeBrushUse use)
{
    if (!style)
        return false;
    style->ResolveBrush();
    if (!style->fBrush)
        return false;
    // A style without the pixels this use needs is passed over for the next one.
    if (use == ShapeBrushUse::kEditor)
        return style->fBrushMaskCopy && style->fBrushMaskCopy->buffer.pixels != nullptr;
    return style->fBrush->fImage.buffer.pixels != nullptr;
}

} // namespace

bool ShapeRenderStyle::IsColorBrush() const
{
    // Resolving sets fBrushStyle together with fBrush, so testing one guards both.
    return fBrush && fBrushStyle->fBrushHasAlpha && !fBrushStyle->fBrushTint;
}

QV_BaseImage* ShapeRenderStyle::BrushTexture() const
{
    if (!fBrush)
        return nullptr;
    return IsColorBrush() ? &fBrush->fImage : fBrushStyle->fBrushMask;
}

void ResolveShapeRenderStyle(M_Shape* shape, ShapeRenderStyle& out, ShapeBrushUse use)
{
    out.fFillColor = Definer(shape, [](M_Style* s) { return s->fDefineFillCol; })->fFillCol.value;
    out.fLineColor = Definer(shape, [](M_Style* s) { return s->fDefineLineCol; })->fLineCol.value;
    const float width
        = shape->fHasOutline ? Definer(shape, [](M_Style* s) { return s->fDefineLineWidth; })->fLineWidth : 0;
    // Every drawing of the outline (render, canvas, bands, SWF) takes its width from here: a
    // width that is not a finite number draws no outline rather than one without bounds.
    out.fLineWidth = std::isfinite(width) ? width : 0;
    out.fBrushStyle = nullptr;
    out.fBrush = nullptr;
    for (M_Style* style : { &shape->fMyStyle, shape->fStyle2, shape->fStyle1 }) {
        if (BrushResolves(style, use)) {
            out.fBrushStyle = style;
            out.fBrush = style->fBrush;
            break;
        }
    }
}

int32_t ShapeEffectStyles(M_Shape* shape, M_Style* styles[3])
{
    int32_t n = 0;
    if (shape->fStyle1)
        styles[n++] = shape->fStyle1;
    if (shape->fStyle2)
        styles[n++] = shape->fStyle2;
    // Always entered, so the count is 1 to 3: with only fStyle2 set, the list is fStyle2, own
    // style, and 2 is returned.
    styles[n++] = &shape->fMyStyle;
    return n;
}
