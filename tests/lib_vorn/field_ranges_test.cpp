// The words that refuse a value beyond its range show the value as it was given: one just past
// an end never reads as that end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "field_ranges.h"

TEST(FieldRangeWords, AValueIsShownWithTheDigitsThatTellItFromTheEnds)
{
    const struct {
        double value;
        const char* shown;
    } cases[] = {
        { 1000000.01, "1000000.01" },
        { 1000000.000001, "1000000.000001" },
        { -0.001, "-0.001" },
        // Values read from a document or taken by a binding as floats keep a float's digits.
        { double(0.1f), "0.1" },
        { double(1000.3f), "1000.3" },
        { double(1000000.0625f), "1000000.06" },
        { 0.25, "0.25" },
        { 120, "120" },
        { 1099511627776.0, "1099511627776" },
        { -1e30, "-1e+30" },
        { 3.4e38, "3.4e+38" },
        { std::numeric_limits<double>::infinity(), "inf" },
        { std::nan(""), "nan" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownValue(c.value), c.shown) << c.shown;
    EXPECT_EQ(BeyondRangeWords(RangedField::kParticleVelocity, 1000000.01),
        "the particle velocity 1000000.01 is beyond 0 to 1000000");
    EXPECT_EQ(BeyondRangeWords(RangedField::kMovieRate, double(1000000.1f)),
        "the movie rate 1000000.1 is beyond 0 to 1000000");
}
