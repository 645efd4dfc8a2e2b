// The per-frame budget of particle layers inside particle templates.

#include "particle_work.h"

#include "console_sink.h"
#include "particlelayer.h"

namespace {

// Budget state of one thread: how deep it is inside templates, the steps left, and the outermost
// layer, which a warning names.
struct WorkState {
    int32_t depth = 0;
    bool frameOpen = false;
    int64_t left = ParticleWork::kFrameBudget;
    ParticleLayer* outermost = nullptr;
};

thread_local WorkState gWork;
int64_t gDivisor = 1;

// Empties the budget, so once one request is refused even smaller ones fail until it is refilled.
// The warning appears once per outermost layer.
void Refuse()
{
    gWork.left = 0;
    ParticleLayer* layer = gWork.outermost;
    if (!layer || layer->fNestingWarned)
        return;
    layer->fNestingWarned = true;
    QV_String text("Particle layer \"");
    text.Append(layer->Name().CString());
    text.Append("\": the particle layers inside its particles stop after ");
    text.AppendInt(int32_t(ParticleWork::Budget(ParticleWork::kFrameBudget) / 1000000));
    text.Append(" million particle steps in a frame; the rest of them is not drawn");
    ConsolePrint(text.CString(), rgb_color { 255, 0, 0, 255 });
}

} // namespace

namespace ParticleWork {

void SetBudgetDivisor(int64_t divisor)
{
    gDivisor = divisor > 1 ? divisor : 1;
}

int64_t Budget(int64_t steps)
{
    // Never below one: 5 steps with a divisor of 10 give 1, not 0.
    return steps / gDivisor > 1 ? steps / gDivisor : 1;
}

void BeginFrame()
{
    gWork.frameOpen = true;
    gWork.left = Budget(kFrameBudget);
}

void EndFrame()
{
    gWork.frameOpen = false;
}

bool Nested()
{
    return gWork.depth > 0;
}

bool Take(int64_t steps)
{
    // Work outside templates is neither limited nor counted.
    if (gWork.depth == 0)
        return true;
    if (gWork.left <= 0 || steps > gWork.left) {
        Refuse();
        return false;
    }
    gWork.left -= steps;
    return true;
}

// The same test as Take without the deduction, but a refusal still empties the budget.
bool Affords(int64_t steps)
{
    if (gWork.depth == 0)
        return true;
    if (gWork.left <= 0 || steps > gWork.left) {
        Refuse();
        return false;
    }
    return true;
}

int64_t LevelCost(const VornLayer* layer)
{
    // Counts the layer itself and its ancestors: two parents make three levels, and a null layer
    // costs nothing.
    int64_t levels = 0;
    for (const VornLayer* l = layer; l; l = l->Parent())
        levels++;
    return kLevelCost * levels;
}

OutermostDraw::OutermostDraw(ParticleLayer* layer)
    : fOutermost(gWork.depth == 0)
{
    if (!fOutermost)
        return;
    gWork.outermost = layer;
    // Within an open frame the outermost draws share what BeginFrame set; outside one, each starts
    // with a full budget.
    if (!gWork.frameOpen)
        gWork.left = Budget(kFrameBudget);
}

OutermostDraw::~OutermostDraw()
{
    if (fOutermost)
        gWork.outermost = nullptr;
}

// Marks the scope as inside a template. Scopes may nest, so depth is a count, and Take charges
// until the last one ends.
InTemplate::InTemplate()
{
    gWork.depth++;
}

InTemplate::~InTemplate()
{
    gWork.depth--;
}

} // namespace ParticleWork
