#pragma once

#include <cstdint>

class ParticleLayer;
class VornLayer;

// The work particle layers inside other particles' templates may do in one frame. Each particle
// of an outer layer evaluates and draws its template, so nested particle layers multiply their
// work level by level: every level of a hundred particles costs a hundred times the one inside
// it. What runs inside a template (simulation steps, particles drawn) takes from one budget for
// the whole frame; once it is spent, particle layers inside templates stay as they are and draw
// nothing until the next frame. Layers outside any template never take from it.
//
// The state is per thread: every render thread works on a document of its own.
namespace ParticleWork {

// Particle steps a frame's nested layers may take. Drawing one particle costs kDrawCost steps,
// and every frame change or drawing of a nested layer kLevelCost for each layer above it (its
// transforms are made through all of them).
constexpr int64_t kFrameBudget = 20000000;
constexpr int64_t kDrawCost = 256;
constexpr int64_t kLevelCost = 100;

// The budgets here and those of the particle layers' full starts and far jumps are sized for
// about a second of a release build. A build many times slower (the fuzzers' instrumented one)
// divides them all by its slowness, so that an input costs it as much of its own time; the
// divisor is 1 unless set, once, before any work.
void SetBudgetDivisor(int64_t divisor);
// The steps a budget of that many allows in this build.
int64_t Budget(int64_t steps);

// A frame of the whole document is drawn until EndFrame: every particle layer in it shares one
// budget. Without an open frame, each outermost particle layer drawn gets a budget of its own.
void BeginFrame();
void EndFrame();

// Whether the caller runs inside a particle's template.
bool Nested();

// Inside a template: takes steps from the frame's budget, or spends it and returns false when
// they do not fit (the first refusal tells the console once for the outermost layer). Outside
// any template: always true.
bool Take(int64_t steps);
// As Take, but takes nothing when they fit: the steps will be taken one by one.
bool Affords(int64_t steps);

// What a frame change or a drawing of the layer costs beside its particles' steps.
int64_t LevelCost(const VornLayer* layer);

// Held while an outermost particle layer draws or renders: starts its budget when no frame is
// open, and names the layer the budget's message is about.
class OutermostDraw {
public:
    explicit OutermostDraw(ParticleLayer* layer);
    ~OutermostDraw();
    OutermostDraw(const OutermostDraw&) = delete;
    OutermostDraw& operator=(const OutermostDraw&) = delete;

private:
    bool fOutermost;
};

// Held while a particle's template is evaluated and drawn.
class InTemplate {
public:
    InTemplate();
    ~InTemplate();
    InTemplate(const InTemplate&) = delete;
    InTemplate& operator=(const InTemplate&) = delete;
};

} // namespace ParticleWork
