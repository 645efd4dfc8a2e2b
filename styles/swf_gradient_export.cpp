/*
 * Registers two callbacks for the SWF export: one copies a gradient's stops as they stand at a
 * given frame, the other names an effect kind. Styles that are not SS_Gradient2 make the reader
 * answer false.
 */
#include "swf_gradient_export.h"

#include "gradient_stop.h"
#include "shape_style_factory.h"
#include "ss_gradient2.h"
#include "swf_gradient_reader.h"

namespace {

bool ReadGradient(M_ShapeStyle* style, int32_t frame, SwfGradientEffect& out)
{
    SS_Gradient2* gradient = dynamic_cast<SS_Gradient2*>(style);
    if (!gradient)
        return false;
    out.fType = gradient->fType;
    out.fCount = 0;
    // A null stop takes no slot in the output; once kSwfMaxGradientStops are copied, the remaining
    // stops are left out.
    for (int32_t i = 0; i < gradient->CountStops() && out.fCount < kSwfMaxGradientStops; i++) {
        GradientStop* stop = gradient->Stop(i);
        if (!stop)
            continue;
        out.fStops[out.fCount++] = { stop->fPosition.GetValue(frame), stop->fColor.GetValue(frame).AsColorStruct() };
    }
    return true;
}

// The effect menus' label; the kinds they do not offer by their class's name.
const char* NameEffect(M_ShapeStyle* style)
{
    // Indexed by style type, and consulted only when the menu item has no label.
    static const char* const kUnoffered[kStyleKindCount]
        = { nullptr, "Splotchy", nullptr, "Spots", nullptr, "Gradient", "Texture", "Sketchy", "Angled Pen" };
    // A null style becomes -1 and so gets a null name.
    const int32_t index = style ? style->StyleType() : -1;
    if (index < 0 || index >= kStyleKindCount)
        return nullptr;
    const char* label = ShapeStyleMenuItem(index).label;
    return label ? label : kUnoffered[index];
}

}  // namespace

void RegisterSwfGradientReader()
{
    SetSwfGradientReader(ReadGradient);
    SetSwfEffectNamer(NameEffect);
}
