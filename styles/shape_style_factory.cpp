#include "shape_style_factory.h"

#include <iterator>

#include "swf_gradient_export.h"

#include "m_shapestyle.h"
#include "shape_style_makers.h"
#include "ss_angledpen.h"
#include "ss_gradient.h"
#include "ss_gradient2.h"
#include "ss_halo.h"
#include "ss_shaded.h"
#include "ss_sketchy.h"
#include "ss_soft.h"
#include "ss_splotchy.h"
#include "ss_spots.h"
#include "ss_texture.h"
#include "ss_texture2.h"
#include "style_dialogs.h"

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
    return new Dialog(args, static_cast<Kind*>(style));
}

struct EffectKind {
    M_ShapeStyle* (*make)();
    StyleDlog* (*dialog)(M_ShapeStyle* style, const StyleDlogArgs& args);
};

// The effect kinds, by style index (each kind's StyleType): the new effect and its edit dialog.
constexpr EffectKind kKinds[] = {
    { Make<SS_Shaded>, MakeDialog<SS_Shaded, SS_ShadedDlog> },
    { Make<SS_Splotchy>, MakeDialog<SS_Splotchy, SS_SplotchyDlog> },
    { Make<SS_Soft>, MakeDialog<SS_Soft, SS_SoftDlog> },
    { Make<SS_Spots>, MakeDialog<SS_Spots, SS_SpotsDlog> },
    { Make<SS_Halo>, MakeDialog<SS_Halo, SS_HaloDlog> },
    { Make<SS_Gradient>, MakeDialog<SS_Gradient, SS_GradientDlog> },
    { Make<SS_Texture>, MakeDialog<SS_Texture, SS_TextureDlog> },
    { Make<SS_Sketchy>, MakeDialog<SS_Sketchy, SS_SketchyDlog> },
    { Make<SS_AngledPen>, MakeDialog<SS_AngledPen, SS_AngledPenDlog> },
    { Make<SS_Gradient2>, MakeDialog<SS_Gradient2, SS_Gradient2Dlog> },
    { Make<SS_Texture2>, MakeDialog<SS_Texture2, SS_Texture2Dlog> },
};
static_assert(std::size(kKinds) == kStyleKindCount, "every style index has its row, in index order");

} // namespace

M_ShapeStyle* NewShapeStyle(int32_t typeId)
{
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

void RegisterShapeStyles()
{
    SetShapeStyleFactory(MakeShapeStyle, kStyleKindCount);
    SetShapeStyleValueMakers(MakeSoftEdge, MakeShading);
    RegisterSwfGradientReader();
}
