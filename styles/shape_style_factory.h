#pragma once

#include <cstdint>

#include "m_shapestyle.h"

class M_ShapeStyle;
class StyleDlog;
struct StyleDlogArgs;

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

// Which of the style panel's effect menus offer a kind: the fill slots', the line slot's, both or
// neither (a kind only documents and scripts make).
enum EffectMenus : uint32_t {
    kOfferedNowhere = 0,
    kOfferedForFill = 1,
    kOfferedForLine = 2,
    kOfferedForBoth = kOfferedForFill | kOfferedForLine,
};

// A kind's item in the effect menus: its interface text key's last part (the fill menu's key is
// "/Menus/FillStyle/NAME", the line menu's "/Menus/LineStyle/NAME"), its label where the texts
// have none, and the menus that offer it. Items show in style index order.
struct EffectMenuItem {
    const char* name;
    const char* label;
    uint32_t menus;
};

// The kind's menu item; kOfferedNowhere for an index no kind has.
EffectMenuItem ShapeStyleMenuItem(int32_t index);

// A new effect of the type id (kFirstShapeStyleId + a style index) with its defaults, owned by the caller;
// null for every other id.
M_ShapeStyle* NewShapeStyle(int32_t typeId);

// The edit dialog of the effect's kind, or null for a kind without one.
StyleDlog* NewStyleDialog(M_ShapeStyle* style, const StyleDlogArgs& args);

// Installs NewShapeStyle as the maker behind CreateShapeStyle, through which the style records
// of the document model create their effects, and the soft edge and shading value constructors
// behind CreateSoftEdgeStyle and CreateShadingStyle. Called once at start-up, before any document
// is read; calling it again does no harm.
void RegisterShapeStyles();
