// The particle simulation: seeding at layer frame 0, exact forward steps, approximate backward
// steps, and the depth sort. The order of the random draws is part of the document format.

#include <algorithm>
#include <cmath>
#include <vector>

#include "depth_order.h"
#include "interpsetting.h"
#include "particle_work.h"
#include "particlelayer.h"
#include "qv_random.h"
#include "vorndoc.h"

namespace {

// Seeds, steps and depth-sorts a layer's particles as its current frame changes. SetCurFrame turns
// the given frame into a layer frame and picks the path: seeding at 0, one step forward, a walk or
// skip for longer jumps, or an approximate step back. SimulateAt then does the work, sorts, and
// passes the frame to GroupLayer. The state in fParticles belongs to fCurFrame, so a forward step
// must start from the frame just before. Releases reseed the random generator from the layer's
// seed, the particle's place and a frame, so the order of draws decides the picture.
float R()
{
    return float(QV_Rand()) / float(kQVRandMax);
}

float S()
{
    return R() * 2.0f - 1.0f;
}

// The generator's seeds are 32-bit products that wrap.
uint32_t SeedOf(int32_t seed, int32_t a, int32_t b)
{
    // The product is the same in any order: StepBackwardAt passes (j, i) where Release passes (i,
    // t), and both get the same seed for one release.
    return uint32_t(seed) * uint32_t(a) * uint32_t(b);
}

bool Releases(const ParticleState& p, int32_t frame)
{
    // Records made by a larger count have no interval until the next seeding.
    return !p.fActive && p.fInterval > 0 && frame % p.fInterval == 0;
}

int32_t Life(int32_t lifetime)
{
    return std::min(lifetime, ParticleLayer::kLifetimeCap);
}

// Steps left to the full starts of the document being read on this thread, -1 when none is, and
// which read it is (a layer seeded again within the same read keeps what it was given).
thread_local int64_t gReadWarmUp = -1;
thread_local uint64_t gReadSerial = 0;

// Forward jumps longer than this many particle steps are not walked frame by frame.
constexpr int64_t kMaxWalkSteps = 20000000;

} // namespace

ParticleLayer::ReadingDocument::ReadingDocument()
    : fOwner(gReadWarmUp < 0)
{
    // A nested reader leaves the pool alone, so everything read inside the outermost one shares a
    // single budget and a single serial.
    if (!fOwner)
        return;
    gReadWarmUp = ParticleWork::Budget(kMaxFullStartSteps);
    gReadSerial++;
}

ParticleLayer::ReadingDocument::~ReadingDocument()
{
    if (fOwner)
        gReadWarmUp = -1;
}

bool ParticleLayer::ReadingDocument::Open()
{
    return gReadWarmUp >= 0;
}

int32_t ParticleLayer::FullStartFrames()
{
    const int32_t life = Life(fLifetime);
    // At least one, because the budget is divided by it below.
    const int64_t n = std::max(fNumParticles, 1);
    int64_t frames = std::clamp<int64_t>(life, 1, std::max<int64_t>(ParticleWork::Budget(kMaxFullStartSteps) / n, 1));
    // A share given in an earlier read still caps later starts, so seeding again shows the same
    // trails.
    if (fWarmUpFrames >= 1)
        frames = std::min<int64_t>(frames, fWarmUpFrames);
    if (gReadWarmUp >= 0 && fWarmUpRead != gReadSerial) {
        // The first seeding within this read takes its share; later ones keep it.
        frames = std::clamp<int64_t>(gReadWarmUp / n, 1, frames);
        // Stops at 0 because a negative value means that no document is being read. With 600 steps
        // left, 100 particles and 10 frames wanted, the layer gets 6 frames and leaves 0; the next
        // layer still gets its minimum of 1.
        gReadWarmUp = std::max<int64_t>(gReadWarmUp - frames * n, 0);
        fWarmUpFrames = int32_t(frames);
        fWarmUpRead = gReadSerial;
    }
    return int32_t(frames);
}

// Prices a seeding before it runs, with the same limits as FullStartFrames but without taking from
// the reading pool. The extra frame pays for the seeding itself: 100 particles with a full start
// of 30 frames cost 3100 steps, and 100 without one.
int64_t ParticleLayer::SeedSteps() const
{
    const int64_t n = std::max(fNumParticles, 1);
    int64_t frames = fStartFull
        ? std::clamp<int64_t>(Life(fLifetime), 1, std::max<int64_t>(ParticleWork::Budget(kMaxFullStartSteps) / n, 1))
        : 0;
    if (fWarmUpFrames >= 1)
        frames = std::min<int64_t>(frames, fWarmUpFrames);
    return n * (frames + 1);
}

// The velocity gained in one frame, not in one second: the rate is already divided by fFps, so
// callers add it as it is.
QV_Vector2 ParticleLayer::Acceleration() const
{
    QV_Vector2 a;
    a.Set(std::cos(fAccelAngle) * fAccelRate / fFps, std::sin(fAccelAngle) * fAccelRate / fFps);
    return a;
}

// One frame of motion. The position moves by the old velocity before damping and acceleration
// change it; MoveFrames' closed form and the undoing in StepBackwardAt count on this order. Depth
// is left alone, so a particle keeps the z it was spawned with.
void ParticleLayer::Move(ParticleState& p, const QV_Vector2& accel)
{
    p.fPos.x += p.fVelocity.x / fFps;
    p.fPos.y += p.fVelocity.y / fFps;
    if (fDamping > 1e-6f) {
        p.fVelocity.x -= p.fVelocity.x * fDamping / fFps;
        p.fVelocity.y -= p.fVelocity.y * fDamping / fFps;
    }
    p.fVelocity.x += accel.x;
    p.fVelocity.y += accel.y;
}

void ParticleLayer::Spawn(ParticleState& p)
{
    // Five draws in a fixed order: radius, angle, depth, direction, speed. The radius ends at 0.5,
    // so fSourceShape holds full extents: an x of 2 spawns between -1 and 1.
    const float r = R() * 0.5f;
    const float theta = R() * 6.2831855f;
    p.fSpawnPos.x = std::cos(theta) * r * fSourceShape.x;
    p.fSpawnPos.y = std::sin(theta) * r * fSourceShape.y;
    p.fSpawnPos.z = S() * fSourceShape.z * 0.5f;
    p.fPos = p.fSpawnPos;
    const float d = S() * fStartSpread + fStartDir;
    const float s = S() * fVelocitySpread + fVelocity;
    p.fSpawnVelocity.Set(std::cos(d) * s, std::sin(d) * s);
    p.fVelocity = p.fSpawnVelocity;
}

// Draws a number only when fRandomStartTime is set, so that flag also shifts every later draw made
// from the same seed.
int32_t ParticleLayer::StartFrame(int32_t atAge)
{
    return fRandomStartTime ? QV_Rand() % 4096 : atAge;
}

VornLayer* ParticleLayer::PickTemplate()
{
    // An empty group gives null and uses up no draw; the check also keeps the modulo from dividing
    // by zero.
    if (fLayers.fCount == 0)
        return nullptr;
    return static_cast<VornLayer*>(fLayers.fItems[QV_Rand() % fLayers.fCount]);
}

void ParticleLayer::Seed(const QV_Matrix& m0)
{
    const int32_t n = fNumParticles;
    const int32_t life = Life(fLifetime);
    for (int32_t i = 0; i < n; i++) {
        ParticleState& p = fParticles[i];
        // Reseeding for each particle keeps its draws independent of how many the particles before
        // it made.
        QV_SRand(SeedOf(fSeed, i, i));
        Spawn(p);
        // The interval is the frame of the first release, from 1 to the lifetime. Evenly spaced, 4
        // particles with a life of 100 get 1, 26, 51 and 76; with more particles than frames they
        // wrap, so particle 31 with a life of 30 gets 2. The spaced cases make no draw, which
        // changes the draws that follow.
        if (life < 1)
            p.fInterval = 1;
        else if (fEvenlySpaced)
            p.fInterval = n > life ? i % life + 1 : int32_t(int64_t(life) * i / n) + 1;
        else
            p.fInterval = QV_Rand() % life + 1;
        p.fAge = 0;
        p.fTemplateFrame = StartFrame(0);
        p.fActive = false;
        p.fPreview = i < fPreviewParticles;
        p.fEmitterTransform = m0;
        p.fTemplate = PickTemplate();
        if (p.fDynamics)
            p.fDynamics->Close();
    }
    SpreadPreview();
    if (fStartFull && fActivation.GetValue(0))
        RunFullStart();
}

// Spreads the preview flags, which Seed gave to the first particles, over the whole evenly spaced
// run. Swapping keeps their number: with 10 particles and 4 previews, places 0 to 3 swap with 0,
// 3, 5 and 8, and the flags end at 0, 1, 5 and 8.
void ParticleLayer::SpreadPreview()
{
    const int32_t n = fNumParticles;
    const int32_t p = fPreviewParticles;
    if (!fEvenlySpaced || p <= 0 || p >= n)
        return;
    const float ratio = float(n) / float(p);
    for (int32_t k = 0; k < p; k++) {
        const int64_t j = std::clamp<int64_t>(std::llround(double(k * ratio)) % n, 0, n - 1);
        std::swap(fParticles[k].fPreview, fParticles[j].fPreview);
    }
}

// Ages the freshly seeded particles so that layer frame 0 already shows a running stream. After a
// full lifetime of 30 frames a particle with interval 10 has age 21. When the budget cuts the run
// to 20 frames, particles with longer intervals are still waiting and are released by later
// forward steps.
void ParticleLayer::RunFullStart()
{
    const int32_t life = Life(fLifetime);
    // Running a whole lifetime ahead for every particle is bounded: beyond the budget the start
    // runs fewer frames, which only shortens the trails the first frame shows.
    const int32_t frames = FullStartFrames();
    const QV_Vector2 accel = Acceleration();
    for (int32_t k = 1; k <= frames; k++) {
        for (int32_t i = 0; i < fNumParticles; i++) {
            ParticleState& p = fParticles[i];
            if (Releases(p, k))
                p.fActive = true;
            if (!p.fActive)
                continue;
            p.fAge++;
            p.fTemplateFrame++;
            if (p.fAge > life && life > 0) {
                p.fAge = 1;
                p.fTemplateFrame = StartFrame(1);
                p.fPos = p.fSpawnPos;
                p.fVelocity = p.fSpawnVelocity;
            }
            Move(p, accel);
        }
    }
}

void ParticleLayer::StepForward(int32_t t, const QV_Matrix& m0, const QV_Matrix& m1, const QV_Matrix& inverse)
{
    const int32_t life = Life(fLifetime);
    // Holds the value for frame t because SimulateAt moves the activation there first.
    const bool on = fActivation.value;
    const QV_Vector2 accel = Acceleration();
    for (int32_t i = 0; i < fNumParticles; i++) {
        ParticleState& p = fParticles[i];
        // The interval decides just the first release; after it the particle comes back every
        // lifetime. An age past the end sends it through the rollover below in this same step.
        // With no lifetime that branch is never taken, and the particle starts from the place and
        // velocity Seed gave it.
        if (Releases(p, t) && on) {
            p.fActive = true;
            p.fAge = life + 1;
            p.fTemplateFrame = StartFrame(life + 1);
        }
        if (!p.fActive)
            continue;
        p.fAge++;
        p.fTemplateFrame++;
        if (p.fAge > life && life > 0) {
            // Switching the activation off lets living particles finish; each then waits for a
            // multiple of its interval at which the activation is on.
            if (!on) {
                p.fActive = false;
                continue;
            }
            Release(p, i, t, m0, m1, inverse);
        }
        Move(p, accel);
    }
}

void ParticleLayer::Release(ParticleState& p, int32_t i, int32_t t, const QV_Matrix& m0, const QV_Matrix& m1,
    const QV_Matrix& inverse)
{
    // Must come before the draws below. The same place and frame then give the same particle
    // whether it is reached by stepping or by SkipForward.
    QV_SRand(SeedOf(fSeed, i, t));
    p.fAge = 1;
    p.fTemplateFrame = StartFrame(1);
    Spawn(p);
    // Adds half of the emitter's own speed: a move of 0.1 between two frames at 30 fps gives 1.5
    // per second. The inverse brings it back into layer space, and subtracting the transformed
    // origin cancels the translation, which must not count in a velocity.
    if (fFreeFloating) {
        QV_Vector2 p0, p1, origin;
        p0.Set(p.fSpawnPos.x, p.fSpawnPos.y);
        p1 = p0;
        m0.Transform(p0);
        m1.Transform(p1);
        QV_Vector2 w;
        w.Set((p0.x - p1.x) * fFps * 0.5f, (p0.y - p1.y) * fFps * 0.5f);
        inverse.Transform(w);
        inverse.Transform(origin);
        p.fVelocity.x += w.x - origin.x;
        p.fVelocity.y += w.y - origin.y;
    }
    p.fEmitterTransform = m0;
    p.fTemplate = PickTemplate();
}

// Takes one particle back to layer frame k. Past its birth it becomes the previous release,
// rebuilt from that release's seed and moved up to k. Damping is not undone, so the result is
// approximate.
void ParticleLayer::StepBackwardAt(ParticleState& p, int32_t i, int32_t k)
{
    const int32_t life = Life(fLifetime);
    if (Releases(p, k) && fActivation.GetValue(k)) {
        p.fActive = true;
        p.fAge = -1;
        p.fTemplateFrame = StartFrame(-1);
    }
    if (!p.fActive)
        return;
    p.fAge--;
    p.fTemplateFrame--;
    const QV_Vector2 accel = Acceleration();
    if (p.fAge < 1 && life > 0) {
        // The release whose last frame is k: with a life of 10 and k at 29 it is 20, where the age
        // was 1, so it is 10 at 29.
        const int32_t j = k - life + 1;
        if (!fActivation.GetValue(j)) {
            p.fActive = false;
            return;
        }
        QV_SRand(SeedOf(fSeed, j, i));
        p.fAge = life;
        p.fTemplateFrame = StartFrame(life);
        Spawn(p);
        GetFullTransform(DocFrameOf(j), p.fEmitterTransform, fDoc);
        // One frame more than the life, since the undoing at the end of this method takes one off
        // again: 11 moves less 1 are the 10 that forward play makes.
        const int64_t frames = int64_t(k) + 1 - j + 1;
        if (frames <= 4096) {
            for (int64_t f = 0; f < frames; f++) {
                p.fPos.x += p.fVelocity.x / fFps;
                p.fPos.y += p.fVelocity.y / fFps;
                p.fVelocity.x += accel.x;
                p.fVelocity.y += accel.y;
            }
        } else {
            // The same uniform acceleration in closed form: long lives stay cheap.
            const float m = float(frames);
            // The velocity at frame f has gained f accelerations, so the position gains 0 + 1 +
            // ... + (m - 1) of them; for m = 4 that is 6.
            const float ramp = m * (m - 1.0f) * 0.5f;
            p.fPos.x += (p.fVelocity.x * m + accel.x * ramp) / fFps;
            p.fPos.y += (p.fVelocity.y * m + accel.y * ramp) / fFps;
            p.fVelocity.x += accel.x * m;
            p.fVelocity.y += accel.y * m;
        }
        p.fTemplate = PickTemplate();
    }
    // Undoes an undamped Move in reverse order: the velocity first, because the position had
    // advanced by the velocity from before the acceleration.
    p.fVelocity.x -= accel.x;
    p.fVelocity.y -= accel.y;
    p.fPos.x -= p.fVelocity.x / fFps;
    p.fPos.y -= p.fVelocity.y / fFps;
}

// At most two steps for any distance: from 50 to 20 a particle is stepped at 49 and then at 20,
// with nothing in between. SetCurFrame prices it as 2 * n for this reason.
void ParticleLayer::StepBackward(int32_t t, int32_t last)
{
    for (int32_t i = 0; i < fNumParticles; i++) {
        StepBackwardAt(fParticles[i], i, last - 1);
        if (t < last - 1)
            StepBackwardAt(fParticles[i], i, t);
    }
}

QV_Vector3 ParticleLayer::Eye() const
{
    QV_Vector3 eye;
    eye.Set(0.0f, 0.0f, 1.7321f);
    if (fDoc)
        eye = fDoc->fCameraTrack.value;
    return eye;
}

// Reorders the particles themselves, so the index a later Release puts into its seed is the place
// after sorting. A source without depth puts all particles in one plane and keeps their order.
void ParticleLayer::DepthSortParticles()
{
    if (std::fabs(fSourceShape.z) <= 1e-6f)
        return;
    const QV_Vector3 eye = Eye();
    std::vector<float> keys(size_t(std::max(fNumParticles, 0)));
    for (size_t i = 0; i < keys.size(); i++) {
        const QV_Vector3& p = fParticles[i].fPos;
        const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
        // Squared distances sort like distances, so no root is needed.
        keys[i] = dx * dx + dy * dy + dz * dz;
    }
    // The particle at place k comes from place order[k]: each cycle of moves is walked once.
    const std::vector<int32_t> order = DepthOrder(keys);
    std::vector<bool> placed(order.size(), false);
    for (size_t start = 0; start < order.size(); start++) {
        if (placed[start] || size_t(order[start]) == start)
            continue;
        // With order 2, 0, 1 the first particle is held, place 0 takes 2, place 2 takes 1, and
        // place 1 takes the held one. This needs order to name every place exactly once.
        ParticleState held = std::move(fParticles[start]);
        size_t k = start;
        while (size_t(order[k]) != start) {
            fParticles[k] = std::move(fParticles[order[k]]);
            placed[k] = true;
            k = size_t(order[k]);
        }
        fParticles[k] = std::move(held);
        placed[k] = true;
    }
}

// Decides whether a seeding can be kept. Values are compared exactly, and a NaN equals nothing, so
// it leads to seeding again.
bool ParticleLayer::SeedInputs::operator==(const SeedInputs& o) const
{
    return std::equal(std::begin(emitter.m), std::end(emitter.m), std::begin(o.emitter.m)) && eye.x == o.eye.x
        && eye.y == o.eye.y && eye.z == o.eye.z && sourceShape.x == o.sourceShape.x
        && sourceShape.y == o.sourceShape.y && sourceShape.z == o.sourceShape.z && particles == o.particles
        && templates == o.templates && numParticles == o.numParticles && previewParticles == o.previewParticles
        && lifetime == o.lifetime && seed == o.seed && fps == o.fps && startDir == o.startDir
        && startSpread == o.startSpread && velocity == o.velocity && velocitySpread == o.velocitySpread
        && damping == o.damping && accelAngle == o.accelAngle && accelRate == o.accelRate
        && evenlySpaced == o.evenlySpaced && randomStartTime == o.randomStartTime && startFull == o.startFull
        && running == o.running;
}

// Gathers what Seed, RunFullStart and the depth sort read. A new value that affects any of them
// must be added here and to the comparison, or a stale seeding would be kept.
ParticleLayer::SeedInputs ParticleLayer::CurrentSeedInputs(const QV_Matrix& m0)
{
    SeedInputs in;
    in.emitter = m0;
    in.eye = Eye();
    in.sourceShape = fSourceShape;
    in.particles = fParticles;
    for (int32_t i = 0; i < fLayers.fCount; i++)
        in.templates.push_back(fLayers.fItems[i]);
    in.numParticles = fNumParticles;
    in.previewParticles = fPreviewParticles;
    in.lifetime = fLifetime;
    in.seed = fSeed;
    in.fps = fFps;
    in.startDir = fStartDir;
    in.startSpread = fStartSpread;
    in.velocity = fVelocity;
    in.velocitySpread = fVelocitySpread;
    in.damping = fDamping;
    in.accelAngle = fAccelAngle;
    in.accelRate = fAccelRate;
    in.evenlySpaced = fEvenlySpaced;
    in.randomStartTime = fRandomStartTime;
    in.startFull = fStartFull;
    in.running = fActivation.GetValue(0);
    return in;
}

void ParticleLayer::SetCurFrame(int32_t a)
{
    if (fUnseeded && !fReading) {
        fUnseeded = false;
        ComeBackTo(a);
        return;
    }
    const int32_t offset = TotalTimingOffset();
    // Layer frames end where 32 bits do, as the base layer's do.
    const int64_t t = std::min<int64_t>(int64_t(a) + offset, INT32_MAX);
    const int32_t last = fCurFrame;
    // Before the layer's start only document frame 0 has an effect: with an offset of -20 it goes
    // to frame 20 instead, which is layer frame 0, and seeds.
    if (t < 0) {
        if (a == 0)
            SetCurFrame(ClampFrame(-int64_t(offset)));
        return;
    }
    if (fReading)
        return;
    if (t > int64_t(last) + 1) {
        JumpForward(a, t);
        return;
    }
    if (t == 1 && last > 1) {
        // Back at the first step: seeded again, then one step.
        fSeedFresh = false;
        SetCurFrame(ClampFrame(-int64_t(offset)));
        // A seeding the frame's budget refused leaves the layer where it was.
        if (fCurFrame == 0)
            SetCurFrame(ClampFrame(1 - int64_t(offset)));
        return;
    }
    // Inside another particle's template the steps come from the frame's budget.
    const int64_t n = fNumParticles;
    // Seeding counts as 0 here because SimulateAt takes SeedSteps for it.
    const int64_t steps = t == 0 ? 0 : t == int64_t(last) + 1 ? n : t < last ? 2 * n : 0;
    if (ParticleWork::Nested() && !ParticleWork::Take(steps + ParticleWork::LevelCost(this)))
        return;
    SimulateAt(a, int32_t(t), last);
}

void ParticleLayer::JumpForward(int32_t a, int64_t t)
{
    const int32_t last = fCurFrame;
    const int64_t n = std::max(fNumParticles, 1);
    if ((t - last - 1) * n > ParticleWork::Budget(kMaxWalkSteps)) {
        // A far frame (a large timing offset, a jump across hours) is reached from what each
        // particle's last release did; the last frame is an ordinary step.
        if (!ParticleWork::Take(4 * n))
            return;
        // Stops one frame short, so the call below finds t just after fCurFrame and takes the
        // ordinary forward step.
        SkipForward(int32_t(t - 1));
        SetCurFrame(a);
        return;
    }
    // Asked for the whole walk before its first step, so a refusal leaves the layer at its old
    // frame.
    if (!ParticleWork::Affords((t - last) * n))
        return;
    // Counts in document frames: with a = 100, t = 80 and last = 77 it visits 98, 99 and 100,
    // which are layer frames 78 to 80.
    for (int64_t f = int64_t(a) - (t - last) + 1; f <= a; f++)
        SetCurFrame(int32_t(f));
}

void ParticleLayer::SimulateAt(int32_t a, int32_t t, int32_t last)
{
    if (fDoc)
        fFps = fDoc->Fps();
    QV_Matrix m0, m1;
    GetFullTransform(a, m0, fDoc);
    if (t > 0)
        GetFullTransform(a - 1, m1, fDoc);
    else
        m1 = m0;
    QV_Matrix inverse = m0;
    inverse.Invert();
    fActivation.SetCurFrame(t);
    if (t == 0) {
        SeedInputs inputs = CurrentSeedInputs(m0);
        // Nothing has moved since the last seeding and its inputs are unchanged, so just the child
        // layers need the new frame.
        if (fSeedFresh && inputs == fSeededWith) {
            GroupLayer::SetCurFrame(a);
            return;
        }
        // Refusing here leaves fCurFrame as it was, which SetCurFrame checks before it goes on to
        // frame 1.
        if (!ParticleWork::Take(SeedSteps()))
            return;
        Seed(m0);
        DepthSortParticles();
        fSeededWith = std::move(inputs);
        fSeedFresh = true;
        GroupLayer::SetCurFrame(a);
        return;
    }
    fSeedFresh = false;
    if (t == int64_t(last) + 1) {
        StepForward(t, m0, m1, inverse);
    } else if (t < last) {
        // Particles released again ask for the emitter's place at their release frame: the
        // same frame for all of them, made once.
        const FullTransformScope kept(this);
        StepBackward(t, last);
    }
    DepthSortParticles();
    GroupLayer::SetCurFrame(a);
}
