/*
 * Draws a gradient with any number of stops over a grid in layer space, so that it can follow a
 * deformed or projected layer. ApplyEffect brings the stops to the layer's frame, finds the line
 * between the two handles, gives each grid corner a parameter and a colour, and has the rasteriser
 * fill the triangles. The effect owns its stops through an untyped list. SetFrame evaluates them
 * and sorts them by current position, and ColourAt relies on that order, so SetFrame comes before
 * any colour lookup.
 */
#include "ss_gradient2.h"

#include <cmath>

#include "gradient_stop.h"
#include "layer_grid.h"
#include "m_shape.h"
#include "qv_iostream.h"
#include "raster_fill.h"
#include "raster_polygon_builder.h"
#include "shape_style_factory.h"
#include "style_layer.h"
#include "style_record.h"
#include "style_units.h"
#include "xgraphics.h"

namespace {

// Handles closer than this give the gradient no direction to run along.
constexpr float kShortestHandle = 1e-6f;

uint32_t LookupCallback(float u, float, void* data)
{
    const rgb_color c = static_cast<const SS_Gradient2*>(data)->LookupColour(u);
    // The channels are widened to unsigned before shifting, because an alpha of 128 or more
    // shifted by 24 would not fit a signed int. Opaque red gives 0xFFFF0000.
    return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

float Dot(const QV_Vector2& a, const QV_Vector2& b)
{
    return a.x * b.x + a.y * b.y;
}

// One corner of a grid cell: its parameter, colour and place in the rasteriser's units.
struct GridCorner {
    float t;
    QV_ColorVector color;
    QV_Vector2 position;
};

} // namespace

SS_Gradient2::SS_Gradient2()
    : ShapeEffect(kStyleGradient2)
    , fType(kGradientLinear)
    , fCachedFrame(-1)
{
    AppendStop(new GradientStop(0.0f, rgb_color { 255, 255, 255, 255 }));
    AppendStop(new GradientStop(1.0f, rgb_color { 0, 0, 0, 255 }));
}

SS_Gradient2::~SS_Gradient2()
{
    DeleteAllStops();
}

GradientStop* SS_Gradient2::Stop(int32_t index) const
{
    if (index < 0 || index >= fStops.fCount)
        return nullptr;
    return static_cast<GradientStop*>(fStops.fItems[index]);
}

void SS_Gradient2::AppendStop(GradientStop* stop)
{
    if (stop)
        fStops.Append(stop);
}

void SS_Gradient2::DeleteStop(GradientStop* stop)
{
    // A stop that is not in this list is left alone, since only listed stops are the effect's to
    // delete.
    if (!stop || !fStops.Contains(stop))
        return;
    fStops.Remove(stop);
    delete stop;
}

void SS_Gradient2::DeleteAllStops()
{
    for (int32_t i = 0; i < fStops.fCount; i++)
        delete static_cast<GradientStop*>(fStops.fItems[i]);
    fStops.fCount = 0;
}

bool SS_Gradient2::ReadRecord(QV_IoStream* stream)
{
    DeleteAllStops();
    fCachedFrame = -1;
    int32_t count;
    // The old stops are gone by now, so a failure here leaves an effect without stops, which
    // ColourAt has to cope with.
    if (!ReadKeptInt(stream, RangedField::kGradientKind, fType) || !stream->ReadCount(count))
        return false;
    for (int32_t i = 0; i < count; i++) {
        GradientStop* stop = new GradientStop();
        // The stop joins the list before it is read, so that after a failed read the list still
        // owns it and the destructor frees it.
        AppendStop(stop);
        if (!ReadChannelRecordFresh(stream, stop->fPosition) || !ReadChannelRecordFresh(stream, stop->fColor))
            return false;
    }
    fCachedFrame = -1;
    return true;
}

void SS_Gradient2::WriteRecord(QV_IoStream* stream)
{
    stream->WriteInt(int32_t(KeptValue(RangedField::kGradientKind, fType)));
    stream->WriteSpace();
    stream->WriteInt(fStops.fCount);
    stream->WriteNewline();
    // Stops are written in list order, which is the order the last sort left and not always the
    // order they were added in.
    for (int32_t i = 0; i < fStops.fCount; i++) {
        GradientStop* stop = Stop(i);
        WriteChannelThenTabs(stream, stop->fPosition);
        WriteChannelThenTabs(stream, stop->fColor);
    }
}

void SS_Gradient2::SetFrame(int32_t frame)
{
    // Setting fCachedFrame to -1, as ReadRecord does, is what makes the next call evaluate and
    // sort the stops again.
    if (frame == fCachedFrame)
        return;
    for (int32_t i = 0; i < fStops.fCount; i++) {
        GradientStop* stop = Stop(i);
        stop->fPosition.SetCurFrame(frame);
        stop->fColor.SetCurFrame(frame);
    }
    fCachedFrame = frame;
    // Positions are animated, so stops can pass each other from one frame to the next.
    SortStops();
}

void SS_Gradient2::SortStops()
{
    void** items = fStops.fItems;
    for (int32_t i = 1; i < fStops.fCount; i++) {
        void* moving = items[i];
        const float position = static_cast<GradientStop*>(moving)->fPosition.value;
        int32_t j = 0;
        // Stops only at a strictly greater position, so stops at equal positions keep their order.
        // Positions 0.5 (first), 0.2, 0.5 (second) end as 0.2, 0.5 (first), 0.5 (second). That
        // order matters, as it decides which colour lies on which side of a hard edge.
        while (j < i && !(static_cast<GradientStop*>(items[j])->fPosition.value > position))
            j++;
        for (int32_t k = i; k > j; k--)
            items[k] = items[k - 1];
        items[j] = moving;
    }
}

QV_ColorVector SS_Gradient2::ColourAt(float t) const
{
    QV_ColorVector result;
    const int32_t n = fStops.fCount;
    if (n == 0)
        return result;
    auto colour = [this](int32_t i) {
        QV_ColorVector c;
        c.Set(Stop(i)->fColor.value);
        return c;
    };
    if (t < Stop(0)->fPosition.value)
        return colour(0);
    for (int32_t i = 0; i + 1 < n; i++) {
        const float next = Stop(i + 1)->fPosition.value;
        // In sorted stops the first pair with t below its end also has its start at or below t, so
        // the divisor is above zero even when stops coincide. With stops at 0, 0.5, 0.5 and 1, t =
        // 0.5 skips both pairs ending at 0.5 and takes the third stop's colour, which makes a hard
        // edge.
        if (t < next) {
            const float here = Stop(i)->fPosition.value;
            float f = (t - here) / (next - here);
            // Positions beyond any float (or unordered ones) must not blend outside the pair.
            f = f >= 0.0f ? (f <= 1.0f ? f : 1.0f) : 0.0f;
            const QV_ColorVector a = colour(i);
            const QV_ColorVector b = colour(i + 1);
            result.r = f * b.r + (1.0f - f) * a.r;
            result.g = f * b.g + (1.0f - f) * a.g;
            result.b = f * b.b + (1.0f - f) * a.b;
            result.a = f * b.a + (1.0f - f) * a.a;
            return result;
        }
    }
    // Reached when t is at or past the last stop, with a single stop, and for a t that is not a
    // number.
    return colour(n - 1);
}

rgb_color SS_Gradient2::LookupColour(float t) const
{
    // Undoes the extra turn ApplyEffect adds at the seam: 1.02 is looked up as 0.02.
    if (fType == kGradientAngle && t > 1.0f)
        t -= 1.0f;
    return ColourAt(t).AsColorStruct();
}

// Expects a unit direction and a length above zero, both of which ApplyEffect ensures. Results may
// fall outside 0..1, where ColourAt holds the end colours.
float SS_Gradient2::Parameter(
    const QV_Vector2& point, const QV_Vector2& origin, const QV_Vector2& direction, float length) const
{
    const QV_Vector2 q { point.x - origin.x, point.y - origin.y };
    switch (fType) {
    case kGradientRadial:
        return std::sqrt(Dot(q, q)) / length;
    case kGradientReflected:
        return std::fabs(Dot(q, direction)) / length;
    case kGradientAngle: {
        const QV_Vector2 n = q.Norm();
        const float x = Dot(n, direction);
        const float y = direction.x * n.y - direction.y * n.x;
        // x and y are the cosine and sine of the angle from the direction to the point. Negating
        // both and adding half a turn moves the jump of atan2 onto the direction itself: a quarter
        // turn on gives 0.25, the opposite side 0.5.
        return (std::atan2(-y, -x) + 3.1415927f) / 6.2831855f;
    }
    default:
        return Dot(q, direction) / length;
    }
}

void SS_Gradient2::ApplyEffect(const EffectPass& pass)
{
    if (!pass.graphics || !pass.doc || !IsEffectRaster(&pass.graphics->fTarget) || !IsEffectRaster(pass.work))
        return;
    QV_PixelBuffer target = pass.graphics->fTarget;
    QV_PixelBuffer workTarget;
    QV_PixelBuffer workArea;
    if (!LayerSpaceWorkAreas(pass.rect, target, *pass.work, workTarget, workArea))
        return;
    // Without a layer the stops keep the values of the last SetFrame.
    if (pass.layer)
        SetFrame(pass.layer->CurrentFrame());

    // The grid reaches 7.5 percent past the bounds on each side: 100 units become 115.
    const LayerGridArea area(pass.bounds, 1.149999976158142f);
    QV_Vector2 h1;
    QV_Vector2 h2;
    // Without a shape the handles come from the bounds. For bounds of 0..200 by 0..100, radial and
    // angle run from (100, 50) to (100, 100), reflected from (100, 50) to (200, 50), and linear
    // from (0, 50) to (200, 50).
    if (pass.shape) {
        h1 = pass.shape->EffectHandle1();
        h2 = pass.shape->EffectHandle2();
    } else if (fType == kGradientRadial || fType == kGradientAngle) {
        h1 = area.centre;
        h2 = QV_Vector2 { area.centre.x, pass.bounds.max.y };
    } else if (fType == kGradientReflected) {
        h1 = area.centre;
        h2 = QV_Vector2 { pass.bounds.max.x, area.centre.y };
    } else {
        h1 = QV_Vector2 { pass.bounds.min.x, area.centre.y };
        h2 = QV_Vector2 { pass.bounds.max.x, area.centre.y };
    }
    QV_Vector2 direction { h2.x - h1.x, h2.y - h1.y };
    const float length = std::sqrt(Dot(direction, direction));
    // Written as a negated comparison so that a length that is not a number is turned away too,
    // before the division below.
    if (!(length >= kShortestHandle) || !std::isfinite(length))
        return;
    direction.x /= length;
    direction.y /= length;

    const SavedTransform saved(*pass.graphics);
    const LayerPointMapper mapper(*pass.graphics, pass.doc, pass.layer, false);
    StartGridWorkArea(pass.rect, target, workArea, pass.finalRender != 0);
    QV_Raster raster;
    raster.SetRaster(workTarget, nullptr);
    raster.fProcedure = LookupCallback;
    raster.fProcedureData = this;
    // The final render gets each colour from LookupCallback by the parameter; the editor view
    // blends the corner colours instead, so stops falling inside a cell do not show exactly.
    const uint8_t kind = pass.finalRender ? kRasterProcedure : kRasterSmoothAlpha;

    int32_t across;
    int32_t down;
    LayerGridCells(pass.rect, pass.finalRender != 0, across, down);
    // LayerGridCells gives at least one cell each way, so neither division is by zero. A shape 120
    // pixels wide has 20 cells across when rendering, a step of 0.05.
    const float su = 1.0f / static_cast<float>(across);
    const float sv = 1.0f / static_cast<float>(down);
    const bool angleType = fType == kGradientAngle;

    auto corner = [&](float u, float v, GridCorner& out) {
        const QV_Vector2 point = area.At(u, v);
        // The parameter is taken from the point before Map moves it, so the colours bend along
        // with the layer.
        out.t = Parameter(point, h1, direction, length);
        out.color = ColourAt(out.t);
        return mapper.Map(point, out.position);
    };
    auto triangle
        = [&](const GridCorner& a, const GridCorner& b, const GridCorner& c, const GridCorner* other) {
              float low = std::fmin(a.t, std::fmin(b.t, c.t));
              float high = std::fmax(a.t, std::fmax(b.t, c.t));
              // For the cell's second triangle E counts as well, so a seam that shows only at E is
              // still noticed.
              if (other) {
                  low = std::fmin(low, other->t);
                  high = std::fmax(high, other->t);
              }
              // Around the angle type's seam t jumps from 1 to 0; drawing the low side one turn on keeps
              // the cell from running through every colour backwards.
              const bool unwrap = angleType && high - low > 0.85f;
              RasterPolygonBuilder polygon(kind);
              // With parameters 0.98, 0.99 and 0.02 the spread is 0.97, so 0.02 is passed as 1.02
              // and the triangle covers only the short way round.
              for (const GridCorner* p : { &a, &b, &c })
                  polygon.Add(p->position, p->color, unwrap && p->t < 0.5f ? p->t + 1.0f : p->t);
              polygon.Draw(raster);
          };
    WalkGridCells<GridCorner>(su, sv, corner, triangle);
    FinishGridWorkArea(pass.rect, target, workArea, pass.finalRender != 0);
}

int32_t SS_Gradient2::Duration()
{
    int32_t last = 0;
    for (int32_t i = 0; i < fStops.fCount; i++) {
        GradientStop* stop = Stop(i);
        const int32_t position = stop->fPosition.Duration();
        const int32_t color = stop->fColor.Duration();
        last = position > last ? position : last;
        last = color > last ? color : last;
    }
    return last;
}

bool SS_Gradient2::IsPositionDependent()
{
    return true;
}

bool SS_Gradient2::HasHandle()
{
    return true;
}

int32_t SS_Gradient2::CountChannels()
{
    return 2 * fStops.fCount;
}

AnimChannel* SS_Gradient2::Channel(int32_t index)
{
    // Needed besides the check in Stop, because -1 / 2 is 0 and would reach the first stop.
    if (index < 0)
        return nullptr;
    // Each stop takes two indexes, position and then colour, so index 5 is the colour of stop 2.
    // Numbering follows the list, so a sort can change which stop an index means.
    GradientStop* stop = Stop(index / 2);
    if (!stop)
        return nullptr;
    return index % 2 == 0 ? static_cast<AnimChannel*>(&stop->fPosition) : &stop->fColor;
}
