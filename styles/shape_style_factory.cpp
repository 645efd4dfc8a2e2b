/*
 * Turns a style index or type id into an effect, an edit dialog or a menu item through one
 * constant table with a row per kind. The rows hold pointers to template instances, so each effect
 * class is paired with its dialog class at compile time. RegisterShapeStyles passes the makers on
 * to the code that creates effects from ids and values, while ShapeEffect::Edit goes from an
 * existing effect through its own StyleType to its dialog.
 */
#include "shape_style_factory.h"

#include <iterator>

#include "swf_gradient_export.h"

#include "m_shapestyle.h"
#include "shape_style_makers.h"
#include "ss_angledpen.h"
#include "ss_angledpen_dlog.h"
#include "ss_gradient.h"
#include "ss_gradient2.h"
#include "ss_gradient2_dlog.h"
#include "ss_gradient_dlog.h"
#include "ss_halo.h"
#include "ss_halo_dlog.h"
#include "ss_shaded.h"
#include "ss_shaded_dlog.h"
#include "ss_sketchy.h"
#include "ss_sketchy_dlog.h"
#include "ss_soft.h"
#include "ss_soft_dlog.h"
#include "ss_splotchy.h"
#include "ss_splotchy_dlog.h"
#include "ss_spots.h"
#include "ss_spots_dlog.h"
#include "ss_texture.h"
#include "ss_texture2.h"
#include "ss_texture2_dlog.h"
#include "ss_texture_dlog.h"
#include "style_dialog.h"

namespace {

M_ShapeStyle* MakeShapeStyle(int32_t typeId)
{
    return NewShapeStyle(typeId);
}

M_ShapeStyle* MakeSoftEdge(float radius)
{
    return new SS_Soft(radius);
}

M_ShapeStyle* MakeShading(float angle, float offset, float blur, rgb_color color)
{
    return new SS_Shaded(angle, offset, blur, color);
}

template <class Kind> M_ShapeStyle* Make()
{
    return new Kind();
}

template <class Kind, class Dialog> StyleDlog* MakeDialog(M_ShapeStyle* style, const StyleDlogArgs& args)
{
    // The cast is unchecked. It holds because NewStyleDialog picks the row by the style's own
    // StyleType, so a class must not report the index of another kind.
    return new Dialog(args, static_cast<Kind*>(style));
}

struct EffectKind {
    M_ShapeStyle* (*make)();
    StyleDlog* (*dialog)(M_ShapeStyle* style, const StyleDlogArgs& args);
    EffectMenuItem menuItem;
};

// Name and label are null here, so the menus value has to be looked at before either text is used.
constexpr EffectMenuItem kNotOffered = { nullptr, nullptr, kOfferedNowhere };

// The effect kinds, by style index (each kind's StyleType): the new effect, its edit dialog and
// its item in the style panel's effect menus.
constexpr EffectKind kKinds[] = {
    { Make<SS_Shaded>, MakeDialog<SS_Shaded, SS_ShadedDlog>, { "Shaded", "Shaded", kOfferedForBoth } },
    { Make<SS_Splotchy>, MakeDialog<SS_Splotchy, SS_SplotchyDlog>, kNotOffered },
    { Make<SS_Soft>, MakeDialog<SS_Soft, SS_SoftDlog>, { "SoftEdge", "Soft Edge", kOfferedForBoth } },
    { Make<SS_Spots>, MakeDialog<SS_Spots, SS_SpotsDlog>, kNotOffered },
    { Make<SS_Halo>, MakeDialog<SS_Halo, SS_HaloDlog>, { "Halo", "Halo", kOfferedForBoth } },
    { Make<SS_Gradient>, MakeDialog<SS_Gradient, SS_GradientDlog>, kNotOffered },
    { Make<SS_Texture>, MakeDialog<SS_Texture, SS_TextureDlog>, kNotOffered },
    { Make<SS_Sketchy>, MakeDialog<SS_Sketchy, SS_SketchyDlog>, kNotOffered },
    { Make<SS_AngledPen>, MakeDialog<SS_AngledPen, SS_AngledPenDlog>, kNotOffered },
    { Make<SS_Gradient2>, MakeDialog<SS_Gradient2, SS_Gradient2Dlog>,
        { "Gradient", "Gradient", kOfferedForBoth } },
    { Make<SS_Texture2>, MakeDialog<SS_Texture2, SS_Texture2Dlog>,
        { "ImageTexture", "Image Texture", kOfferedForBoth } },
};
// This checks the number of rows only. Two swapped rows would still compile, and stored ids would
// then create the wrong effects.
static_assert(std::size(kKinds) == kStyleKindCount, "every style index has its row, in index order");

} // namespace

EffectMenuItem ShapeStyleMenuItem(int32_t index)
{
    if (index < 0 || index >= kStyleKindCount)
        return kNotOffered;
    return kKinds[index].menuItem;
}

M_ShapeStyle* NewShapeStyle(int32_t typeId)
{
    // With eleven kinds the accepted ids run from kFirstShapeStyleId to kFirstShapeStyleId + 10;
    // the id kFirstShapeStyleId + 9 picks row 9 and makes an SS_Gradient2.
    if (typeId < kFirstShapeStyleId || typeId >= kFirstShapeStyleId + kStyleKindCount)
        return nullptr;
    return kKinds[typeId - kFirstShapeStyleId].make();
}

StyleDlog* NewStyleDialog(M_ShapeStyle* style, const StyleDlogArgs& args)
{
    if (!style)
        return nullptr;
    const int32_t index = style->StyleType();
    if (index < 0 || index >= kStyleKindCount)
        return nullptr;
    return kKinds[index].dialog(style, args);
}

void ShapeEffect::Edit(
    rgb_color sampleColor, rgb_color backgroundColor, float lineWidth, QV_Wnd* window, StyleDocument* doc)
{
    StyleDlog* dialog
        = NewStyleDialog(this, StyleDlogArgs { window, doc, sampleColor, backgroundColor, lineWidth });
    // An index outside the table gives no dialog, and the edit request then does nothing.
    if (dialog)
        RunStyleDialog(dialog, doc);
}

void RegisterShapeStyles()
{
    SetShapeStyleFactory(MakeShapeStyle, kStyleKindCount);
    SetShapeStyleValueMakers(MakeSoftEdge, MakeShading);
    RegisterSwfGradientReader();
}
