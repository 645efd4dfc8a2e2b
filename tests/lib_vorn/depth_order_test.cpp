#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "depth_order.h"

namespace {

// The order particles and layers were always drawn in: an insertion sort whose comparison has a
// tolerance, far to near.
std::vector<int32_t> InsertionOrder(const std::vector<float>& keys)
{
    std::vector<int32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    for (size_t i = 1; i < order.size(); i++) {
        for (size_t j = i; j > 0 && keys[size_t(order[j - 1])] + 1e-6f < keys[size_t(order[j])]; j--)
            std::swap(order[j - 1], order[j]);
    }
    return order;
}

std::vector<float> Ramp(int32_t n, float start, float step)
{
    std::vector<float> keys;
    for (int32_t i = 0; i < n; i++)
        keys.push_back(start + step * float(i));
    return keys;
}

} // namespace

// Keys closer than the tolerance make the comparison intransitive: the order must still be the
// insertion sort's, item for item, whatever the keys.
TEST(DepthOrder, GivesTheInsertionSortsOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> keys;
    };
    std::vector<Case> cases = {
        { "empty", {} },
        { "one", { 3 } },
        { "equal", { 2, 2, 2, 2 } },
        { "near to far", { 1, 2, 3, 4, 5 } },
        { "far to near", { 5, 4, 3, 2, 1 } },
        { "creeping up inside the tolerance", Ramp(40, 1.0f, 0.6e-6f) },
        { "creeping down inside the tolerance", Ramp(40, 1.0f, -0.6e-6f) },
        { "a jump after a creep", { 1.0f, 1.0000006f, 1.0000012f, 1.0000018f, 1.0000009f, 1.0000030f, 0.5f } },
        { "not numbers and infinities", { 1, nan, 3, inf, 2, nan, inf, 0, 5 } },
        { "large keys where the tolerance is below a step", { 1e6f, 3e6f, 1e6f, 2e6f, 3e6f } },
    };
    std::mt19937 random(4711);
    for (int32_t round = 0; round < 20; round++) {
        // Clustered keys: many pairs within the tolerance, some just outside it.
        std::uniform_int_distribution<int32_t> ticks(0, 12);
        std::vector<float> keys;
        for (int32_t i = 0; i < 300; i++)
            keys.push_back(1.0f + float(ticks(random)) * 0.4e-6f);
        cases.push_back({ "clustered", keys });
    }
    // Far to near with a little jitter, some of it inside the tolerance: items move a few places.
    std::uniform_int_distribution<int32_t> jitter(0, 6);
    std::vector<float> jittered;
    for (int32_t i = 0; i < 2000; i++)
        jittered.push_back(1.0f - float(i) * 0.3e-6f + float(jitter(random)) * 0.4e-6f);
    cases.push_back({ "jittered", jittered });
    // In place for a long while, then items that each travel to the front: the way of sorting
    // changes midway.
    std::vector<float> settled = Ramp(1000, 1000.0f, -1.0f);
    for (int32_t i = 0; i < 100; i++)
        settled.push_back(2000.0f + float(i));
    cases.push_back({ "in place, then far from it", settled });
    std::uniform_real_distribution<float> spread(0.0f, 4.0f);
    std::vector<float> wide;
    for (int32_t i = 0; i < 3000; i++)
        wide.push_back(spread(random));
    cases.push_back({ "spread", wide });

    for (const Case& c : cases)
        EXPECT_EQ(DepthOrder(c.keys), InsertionOrder(c.keys)) << c.name;
}

// 100,000 particles front to back, each moving past every one before it: the work grows as
// n log n, where the insertion sort took five billion steps.
TEST(DepthOrder, TakesLogarithmicStepsPerParticle)
{
    constexpr int32_t n = 100000;
    for (const float step : { 1e-3f, -1e-3f }) {
        std::vector<float> keys = Ramp(n, step > 0 ? 1.0f : 1000.0f, step);
        int64_t steps = 0;
        const std::vector<int32_t> order = DepthOrder(keys, &steps);
        ASSERT_EQ(order.size(), size_t(n));
        EXPECT_EQ(order.front(), step > 0 ? n - 1 : 0);
        EXPECT_LT(steps, int64_t(n) * 200) << step;
    }
}
