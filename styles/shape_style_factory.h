#pragma once

#include <cstdint>

#include "m_shapestyle.h"

class M_ShapeStyle;

// The style index of every effect kind (its StyleType), in the order of the factory's table; the
// type id is kFirstShapeStyleId + the index, and kNoShapeStyleId means plain, no effect. Indexes
// are stored in documents, so a new kind takes the next one, just before the count.
enum ShapeStyleIndex : int32_t {
    kStyleShaded = 0,
    kStyleSplotchy = 1,
    kStyleSoftEdge = 2,
    kStyleSpots = 3,
    kStyleHalo = 4,
    kStyleGradient = 5,
    kStyleTexture = 6,
    kStyleSketchy = 7,
    kStyleAngledPen = 8,
    kStyleGradient2 = 9,
    kStyleTexture2 = 10,
    kStyleKindCount
};

// A new effect of the type id (kFirstShapeStyleId + a style index) with its defaults, owned by the caller;
// null for every other id.
M_ShapeStyle* NewShapeStyle(int32_t typeId);

// Installs NewShapeStyle as the maker behind CreateShapeStyle, through which the style records
// of the document model create their effects, and the soft edge and shading value constructors
// behind CreateSoftEdgeStyle and CreateShadingStyle. Called once at start-up, before any document
// is read; calling it again does no harm.
void RegisterShapeStyles();
