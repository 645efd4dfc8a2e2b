/*
 * Keeps the style index given at construction and reports it.
 */
#include "shape_effect.h"

ShapeEffect::ShapeEffect(int32_t styleType)
    : fStyleType(styleType)
{
}

int32_t ShapeEffect::StyleType()
{
    return fStyleType;
}
