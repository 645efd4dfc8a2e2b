// Motion tracking points: restart, the tracking step and its matching measure, the record.

#include "tracking_point.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "field_ranges.h"
#include "interpsetting.h"
#include "qv_iostream.h"
#include "script_object_record.h"
#include "tracking_limits.h"

namespace {

constexpr int32_t kWeights = 1024;
static_assert(2 * kMaxCompareRadius + 1 <= kWeights);
constexpr float kNoMatch = 20;

int32_t RoundHalfAway(float v)
{
    // NaN and infinities give 0. The clamp runs in double, which holds both int32 limits exactly,
    // so 3e9 becomes INT32_MAX instead of an undefined cast.
    if (!std::isfinite(v))
        return 0;
    return int32_t(std::clamp<double>(std::round(double(v)), INT32_MIN, INT32_MAX));
}

int32_t Truncate(float v)
{
    if (!std::isfinite(v))
        return 0;
    return int32_t(std::clamp<double>(std::trunc(double(v)), INT32_MIN, INT32_MAX));
}

int32_t Saturate(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

QV_Rect WindowAt(int64_t x, int64_t y, int32_t n)
{
    return { Saturate(x - n), Saturate(y - n), Saturate(x + n), Saturate(y + n) };
}

// The unit vector, or (0, 1) for the zero vector.
void Unit(double& x, double& y)
{
    const double length = std::sqrt(x * x + y * y);
    if (length == 0) {
        x = 0;
        y = 1;
        return;
    }
    x /= length;
    y /= length;
}

} // namespace

// Creates an idle point: fTracking is false, so TrackFrame does nothing until Restart. A score of
// -1 means nothing has been measured yet.
TrackingPoint::TrackingPoint(int32_t startFrame)
    : fCompareRadius(8)
    , fSearchRadius(16)
    , fLastFrame(Saturate(int64_t(startFrame) + 1000000))
    , fSelected(false)
    , fLastTrackedFrame(-1000000)
    , fTracking(false)
    , fStartFrame(startFrame)
    , fRefFrame(0)
    , fVelocity { 0, 0 }
    , fScore(-1)
    , fLost(false)
{
    fAnimPos.SetCurFrame(startFrame);
    fAnimPos.SetValue(startFrame, QV_Vector2 { 0, 0 });
}

TrackingPoint::~TrackingPoint()
{
    QV_ScriptObjectsGone(this, sizeof(*this));
}

void TrackingPoint::SetName(const char* name)
{
    fName = name ? name : "";
}

bool TrackingPoint::IsRestartKey(const InterpSetting& setting)
{
    return setting.interpMode == INTERP_LINEAR && setting.val1 == -1 && setting.val2 == -1;
}

void TrackingPoint::Restart(int32_t frame)
{
    fTracking = true;
    fLastTrackedFrame = frame;
    fRefFrame = frame;
    fStartFrame = frame;
    fAnimPos.AddKey(frame);
    fAnimPos.SetKeyInterp(frame, INTERP_LINEAR, -1, -1);
    const QV_Vector2 v = fAnimPos.GetValue(frame);
    const QV_Point p { RoundHalfAway(v.x), RoundHalfAway(v.y) };
    fStartPos = fCurPos = fRefPos = p;
    fVelocity[0] = fVelocity[1] = 0;
    fLost = false;
    fScore = -1;
    // Keys an earlier run tracked after the frame are stale; the next restart key ends them.
    // Tracked keys may be linear themselves (the default interpolation of new keys can be), so
    // restart keys are told by their whole setting.
    const int32_t end = fAnimPos.Duration();
    // The 64-bit counter can pass INT32_MAX without overflow. After a restart at 10, keys at 11
    // and 15 go, and a restart key at 20 stops the loop, so later keys stay.
    for (int64_t f = int64_t(frame) + 1; f <= end; f++) {
        if (!fAnimPos.HasKey(int32_t(f)))
            continue;
        if (IsRestartKey(fAnimPos.GetKeyInterp(int32_t(f))))
            break;
        fAnimPos.DeleteKey(int32_t(f));
    }
}

float TrackingPoint::WindowDifference(const QV_PixelBuffer& a, const QV_Rect& wa, const QV_PixelBuffer& b,
    const QV_Rect& wb, const float* weights)
{
    if (wa.bottom < wa.top || a.bytesPerPixel != 4 || b.bytesPerPixel != 4)
        return kNoMatch;
    double sum = 0;
    int64_t count = 0;
    // Only the rows and columns where both windows lie inside their rasters count.
    const int64_t dy = int64_t(wb.top) - wa.top, dx = int64_t(wb.left) - wa.left;
    // Row i of a pairs with row i + dy of b, so b's limits shift by -dy: with dy = 3 and b 100
    // rows high, i ends at 96 or before. The extent comes from wa alone.
    const int64_t i0 = std::max<int64_t>({ wa.top, 0, -dy }), i1 = std::min<int64_t>({ wa.bottom, a.height - 1, b.height - 1 - dy });
    const int64_t k0 = std::max<int64_t>({ wa.left, 0, -dx }), k1 = std::min<int64_t>({ wa.right, a.width - 1, b.width - 1 - dx });
    for (int64_t i = i0; i <= i1; i++) {
        const uint8_t* rowA = a.pixels + i * a.rowBytes;
        const uint8_t* rowB = b.pixels + (i + dy) * b.rowBytes;
        // Indexed from the window's own edge, not the clipped one, so a pixel keeps its weight
        // when part of the window hangs outside.
        const float wi = weights[i - wa.top];
        for (int64_t k = k0; k <= k1; k++) {
            const uint8_t* pa = rowA + k * 4;
            const uint8_t* pb = rowB + (k + dx) * 4;
            const int32_t d = std::abs(pa[0] - pb[0]) + std::abs(pa[1] - pb[1]) + std::abs(pa[2] - pb[2]);
            sum += double(wi * weights[k - wa.left]) * d;
            // Three colour bytes per pair; the fourth is ignored. Differences of 6, 3 and 0 at
            // weight 1 add 9 to the sum and 3 to the count, a mean of 3.
            count += 3;
        }
    }
    return count ? float(sum / double(count)) : kNoMatch;
}

void TrackingPoint::TrackFrame(int32_t frame, const QV_PixelBuffer& current, const QV_PixelBuffer& previous)
{
    // Frames have to come one after another: after frame 11 only 12 is taken, and a call for 13
    // changes nothing.
    if (!fTracking || int64_t(frame) != int64_t(fLastTrackedFrame) + 1 || frame > fLastFrame || fLost)
        return;

    QV_Point best;
    float bestMeasure = 0;
    const bool kept = fAnimPos.HasKey(frame)
        || (fAnimPos.HasKey(frame - 1) && frame < INT32_MAX && fAnimPos.HasKey(frame + 1));
    if (kept) {
        // A key set by hand (or kept between two) is followed without searching.
        const QV_Vector2 v = fAnimPos.GetValue(frame);
        best = { Truncate(v.x), Truncate(v.y) };
    } else {
        // Whatever a script or a file left in the field, the window stays within the weights.
        const int32_t n = std::clamp(fCompareRadius, 0, kMaxCompareRadius);
        std::vector<float> weights(size_t(kWeights), 0.0f);
        std::fill(weights.begin(), weights.begin() + (2 * n + 1), 1.0f);
        const QV_Rect ref = WindowAt(fRefPos.x, fRefPos.y, n);
        // The patch left where it was sets the mark to beat, without the direction penalty below.
        // Candidates must be strictly better, so on an unchanged flat picture, where none gets
        // below 0, the point stays put.
        bestMeasure = WindowDifference(current, ref, previous, ref, weights.data());
        best = fCurPos;
        // Candidates whose windows all miss the picture measure alike; a search reaching further
        // than that would only spin.
        const int64_t reach = int64_t(std::max(current.width, current.height)) + n + 2;
        const int64_t s = std::clamp<int64_t>(fSearchRadius, 0, reach);
        double vx = fVelocity[0], vy = fVelocity[1];
        Unit(vx, vy);
        // Offsets run from -s to s - 1, so a radius of 16 measures 32 × 32 = 1024 windows.
        for (int64_t y = int64_t(fCurPos.y) - s; y < int64_t(fCurPos.y) + s; y++) {
            for (int64_t x = int64_t(fCurPos.x) - s; x < int64_t(fCurPos.x) + s; x++) {
                float m = WindowDifference(current, WindowAt(x, y, n), previous, ref, weights.data());
                double dx = double(x - fRefPos.x), dy = double(y - fRefPos.y);
                Unit(dx, dy);
                // The dot product is the cosine between the candidate's direction and the last
                // motion. The factor is 1 straight ahead, 1.25 sideways and 1.5 backward, so a
                // backward match measuring 4 counts as 6.
                m = float(m * (1 + (1 - (dx * vx + dy * vy)) / 4));
                if (m < bestMeasure) {
                    bestMeasure = m;
                    best = { Saturate(x), Saturate(y) };
                }
            }
        }
        const double speed = std::hypot(double(fVelocity[0]), double(fVelocity[1]));
        // A point at rest gives no scale for a jump, so none is tested. At speed 3, a jump over 15
        // pixels loses the point in any direction, a backward one already over 10.
        if (speed > 1e-6) {
            const double kx = double(best.x) - fCurPos.x, ky = double(best.y) - fCurPos.y;
            const double jump = std::hypot(kx, ky);
            const bool backward = kx * fVelocity[0] + ky * fVelocity[1] < 0;
            if (jump > 5 * speed || (backward && jump > speed && jump > 10)) {
                // Leaves before any position, key or frame number changes; further calls then stop
                // at the first test until Restart clears fLost.
                fLost = true;
                return;
            }
        }
    }

    fLastTrackedFrame = frame;
    // The step's motion has to be worked out before fCurPos is overwritten.
    fVelocity[0] = float(double(best.x) - fCurPos.x);
    fVelocity[1] = float(double(best.y) - fCurPos.y);
    fCurPos = best;
    if (!kept)
        fAnimPos.SetValue(frame, QV_Vector2 { float(best.x), float(best.y) });
    if (frame > fRefFrame || fLost) {
        // The patch to look for moves along with each step, so the next call's previous picture
        // has to be the one passed as current here.
        fRefFrame = frame;
        fRefPos = fCurPos;
    }
    // Only the centre has to lie in the picture; its window may hang over the edge. A followed key
    // leaves a score of 0, since nothing was measured.
    if (fCurPos.x >= 0 && fCurPos.x < current.width && fCurPos.y >= 0 && fCurPos.y < current.height) {
        fLost = false;
        fScore = bestMeasure;
        return;
    }
    // Out of the picture: the last four frames' motion goes on as one far key.
    fLost = true;
    // Four frames of motion times 250 make 1000 frames: 8 pixels over the last four put the key
    // 2000 pixels further on. Both values are read before the far key can affect them.
    const QV_Vector2 p0 = fAnimPos.GetValue(Saturate(int64_t(frame) - 4));
    const QV_Vector2 p1 = fAnimPos.GetValue(frame);
    fAnimPos.SetValue(Saturate(int64_t(frame) + 1000),
        QV_Vector2 { p1.x + 250 * (p1.x - p0.x), p1.y + 250 * (p1.y - p0.y) });
}

// The order of the fields is the one ReadRecord expects. Velocity, score and the lost flag are not
// stored.
void TrackingPoint::WriteRecord(QV_IoStream* s)
{
    s->WriteIndent();
    s->WriteQuoted(fName.CString());
    auto integer = [s](int32_t v) {
        s->WriteSpace();
        s->WriteInt(v);
    };
    auto boolean = [s](bool v) {
        s->WriteSpace();
        s->WriteText(v ? "true" : "false");
    };
    const int32_t compare = int32_t(KeptValue(RangedField::kCompareRadius, fCompareRadius));
    integer(compare);
    integer(int32_t(KeptValue(RangedField::kSearchRadius, fSearchRadius)));
    integer(fLastFrame);
    boolean(fSelected);
    integer(compare);
    boolean(fTracking);
    integer(fLastTrackedFrame);
    integer(fStartFrame);
    integer(fRefFrame);
    for (const QV_Point& p : { fStartPos, fCurPos, fRefPos }) {
        integer(p.x);
        integer(p.y);
    }
    s->WriteNewline();
    fAnimPos.WriteRecord(s, true);
}

// Most fields are read straight into the members, so after false the point can hold a mix of old
// and new values.
bool TrackingPoint::ReadRecord(QV_IoStream* s)
{
    QV_String name;
    if (!s->ReadString(name))
        return false;
    SetName(name.CString());
    // The compare radius stands twice: the second is the one kept.
    int32_t compare = 0;
    if (!s->ReadInt(compare) || !s->ReadInt(fSearchRadius) || !s->ReadInt(fLastFrame)
        || !s->ReadBool(fSelected) || !s->ReadInt(compare))
        return false;
    fCompareRadius = KeepInRange(s, RangedField::kCompareRadius, compare);
    fSearchRadius = KeepInRange(s, RangedField::kSearchRadius, fSearchRadius);
    return s->ReadBool(fTracking) && s->ReadInt(fLastTrackedFrame) && s->ReadInt(fStartFrame)
        && s->ReadInt(fRefFrame) && s->ReadPoint(fStartPos) && s->ReadPoint(fCurPos) && s->ReadPoint(fRefPos)
        && fAnimPos.ReadRecord(s, false);
}
