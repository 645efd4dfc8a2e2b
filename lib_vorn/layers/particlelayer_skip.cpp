// Far frames without the frames in between. While the activation keeps one value a particle
// only ages, moves and is released every lifetime, and each release starts it afresh from its
// own seed: its state at a far frame follows from its last release there, and the motion since
// then has a closed form. A timing offset of a million frames opens as fast as one of ten.

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "interpsetting.h"
#include "particlelayer.h"
#include "vorndoc.h"

namespace {

// Motions of up to this many frames are stepped as forward play steps them.
constexpr int64_t kSteppedMotion = 256;

struct Emitter {
    QV_Matrix m0, m1, inverse;
};

void AddFrames(ParticleState& p, int64_t frames)
{
    p.fAge = ClampFrame(int64_t(p.fAge) + frames);
    p.fTemplateFrame = ClampFrame(int64_t(p.fTemplateFrame) + frames);
}

} // namespace

void ParticleLayer::MoveFrames(ParticleState& p, int64_t frames, const QV_Vector2& accel)
{
    if (frames <= kSteppedMotion) {
        for (int64_t k = 0; k < frames; k++)
            Move(p, accel);
        return;
    }
    // v(k + 1) = q v(k) + a, and the position gains v(k) / fps at every frame.
    const double n = double(frames);
    const double q = fDamping > 1e-6f ? 1.0 - double(fDamping) / fFps : 1.0;
    auto advance = [&](float& pos, float& velocity, float a) {
        const double v0 = velocity;
        double sum, last;
        if (q == 1.0) {
            sum = n * v0 + a * n * (n - 1.0) * 0.5;
            last = v0 + n * a;
        } else {
            const double qn = std::pow(q, n);
            const double geometric = (1.0 - qn) / (1.0 - q);
            sum = v0 * geometric + a / (1.0 - q) * (n - geometric);
            last = qn * v0 + a * geometric;
        }
        pos = float(pos + sum / fFps);
        velocity = float(last);
    };
    advance(p.fPos.x, p.fVelocity.x, accel.x);
    advance(p.fPos.y, p.fVelocity.y, accel.y);
}

int64_t ParticleLayer::SkipToRelease(ParticleState& p, int32_t from, int32_t to, bool on)
{
    const int32_t life = std::min(fLifetime, ParticleLayer::kLifetimeCap);
    const QV_Vector2 accel = Acceleration();
    if (!p.fActive) {
        if (!on || p.fInterval <= 0)
            return -1;
        const int64_t first = (int64_t(from) / p.fInterval + 1) * p.fInterval;
        if (first > to)
            return -1;
        // Released at once, as a forward step releases it.
        p.fActive = true;
        p.fAge = life + 1;
        p.fTemplateFrame = StartFrame(life + 1);
        from = int32_t(first - 1);
    }
    const int64_t frames = int64_t(to) - from;
    const int64_t due
        = life < 1 ? INT64_MAX : int64_t(from) + std::max<int64_t>(1, int64_t(life) + 1 - p.fAge);
    if (due > to) {
        AddFrames(p, frames);
        MoveFrames(p, frames, accel);
        return -1;
    }
    MoveFrames(p, due - 1 - from, accel);
    if (!on) {
        p.fActive = false;
        return -1;
    }
    return due + (to - due) / life * life;
}

void ParticleLayer::SkipForward(int32_t target)
{
    const int32_t from = fCurFrame;
    if (fDoc)
        fFps = fDoc->Fps();
    fSeedFresh = false;
    // The frames where the activation may change: between them it keeps one value.
    std::vector<int32_t> changes;
    for (int32_t k = 0; k < fActivation.CountKeys(); k++) {
        const int32_t when = fActivation.GetKeyWhen(k);
        if (when > from + 1 && when <= target)
            changes.push_back(when);
    }
    std::sort(changes.begin(), changes.end());
    changes.push_back(target + 1);
    // Particles released at the same frame share their emitter's place.
    std::map<int64_t, Emitter> emitters;
    auto emitterAt = [&](int64_t frame) -> const Emitter& {
        auto found = emitters.find(frame);
        if (found != emitters.end())
            return found->second;
        Emitter& e = emitters[frame];
        const int32_t docFrame = DocFrameOf(int32_t(frame));
        GetFullTransform(docFrame, e.m0, fDoc);
        GetFullTransform(ClampFrame(int64_t(docFrame) - 1), e.m1, fDoc);
        e.inverse = e.m0;
        e.inverse.Invert();
        return e;
    };
    const QV_Vector2 accel = Acceleration();
    int32_t start = from;
    for (int32_t change : changes) {
        const int32_t end = change - 1;
        if (end <= start)
            continue;
        const bool on = fActivation.GetValue(start + 1);
        for (int32_t i = 0; i < fNumParticles; i++) {
            ParticleState& p = fParticles[i];
            const int64_t released = SkipToRelease(p, start, end, on);
            if (released < 0)
                continue;
            const Emitter& e = emitterAt(released);
            Release(p, i, int32_t(released), e.m0, e.m1, e.inverse);
            MoveFrames(p, end - released + 1, accel);
            AddFrames(p, end - released);
        }
        emitters.clear();
        start = end;
    }
    fCurFrame = target;
    fActivation.SetCurFrame(target);
}
