/*
 * Checks that the shape style factory turns ids into the right effect kinds, and that those kinds
 * answer the questions asked of them through the common base: margin, handle, channels and
 * duration. An id is kFirstShapeStyleId plus the kind's index, and the same index is what a style
 * record stores for a filled slot, with -1 for an empty one. The later tests go through M_Style,
 * writing its three slots to text, reading them back and comparing the text. The fixture registers
 * the kinds first, because creation depends on the installed factory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "animval.h"
#include "gradient_stop.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "shape_style_factory.h"
#include "shape_style_makers.h"
#include "ss_gradient.h"
#include "ss_gradient2.h"
#include "ss_halo.h"
#include "ss_shaded.h"
#include "ss_soft.h"
#include "style_test_support.h"

namespace {

class ShapeStyleFactory : public ::testing::Test {
protected:
    void SetUp() override { RegisterShapeStyles(); }
};

// Takes ownership of the raw pointer the factory returns; an id with no kind gives an empty
// pointer.
std::unique_ptr<M_ShapeStyle> Make(int32_t typeId)
{
    return std::unique_ptr<M_ShapeStyle>(CreateShapeStyle(typeId));
}

TEST_F(ShapeStyleFactory, EveryEffectIdMakesItsKindAndNothingElseMakesAny)
{
    for (int32_t index = kStyleShaded; index <= kStyleTexture2; index++) {
        std::unique_ptr<M_ShapeStyle> style = Make(kFirstShapeStyleId + index);
        ASSERT_NE(style, nullptr) << index;
        EXPECT_EQ(style->StyleType(), index);
    }
    // The second id is the first one past the last kind, and the two extremes check that working
    // out an index from an id does not wrap into the valid range.
    for (int32_t id : { kNoShapeStyleId, kFirstShapeStyleId + kStyleKindCount, 0, -1, INT32_MIN, INT32_MAX })
        EXPECT_EQ(CreateShapeStyle(id), nullptr) << id;
}

// What the renderer, the editor view and the timeline ask of each kind, in its default state.
TEST_F(ShapeStyleFactory, KindsAnswerTheirMarginHandleDependenceAndChannels)
{
    // One kind's expected answers, with the index written as a plain number so that renumbering
    // the kinds makes the test fail.
    struct Row {
        int32_t index;
        float margin;
        bool handle;
        bool positionDependent;
        int32_t channels;
    };
    const Row rows[] = {
        { 0, 1.0f / 30.0f, true, false, 4 },
        { 1, 0, false, false, 0 },
        { 2, 1.0f / 60.0f, false, false, 1 },
        { 3, 0, false, false, 0 },
        { 4, 0, false, false, 3 },
        { 5, 0, false, false, 0 },
        { 6, 0, false, false, 0 },
        { 7, 0, false, false, 0 },
        { 8, 0, false, false, 0 },
        { 9, 0, true, true, 4 },
        { 10, 0, true, true, 0 },
    };
    for (const Row& row : rows) {
        std::unique_ptr<M_ShapeStyle> style = Make(kFirstShapeStyleId + row.index);
        SCOPED_TRACE(row.index);
        EXPECT_FLOAT_EQ(style->Margin(), row.margin);
        EXPECT_EQ(style->HasHandle(), row.handle);
        EXPECT_EQ(style->IsPositionDependent(), row.positionDependent);
        EXPECT_EQ(style->CountChannels(), row.channels);
        EXPECT_EQ(style->Duration(), 0);
        for (int32_t i = 0; i < row.channels; i++)
            EXPECT_NE(style->Channel(i), nullptr) << i;
        // Kind 2 answers its one channel for whatever index it is given, so the null checks just
        // outside the range do not apply to it.
        if (row.index != 2) {
            EXPECT_EQ(style->Channel(row.channels), nullptr);
            EXPECT_EQ(style->Channel(-1), nullptr);
        }
    }
}

TEST_F(ShapeStyleFactory, ChannelsComeInTheirDocumentedOrder)
{
    // Addresses are compared, not values, so two channels that happen to hold equal values cannot
    // be mistaken for each other.
    SS_Shaded shaded;
    EXPECT_EQ(shaded.Channel(0), &shaded.fLightAngle);
    EXPECT_EQ(shaded.Channel(1), &shaded.fOffset);
    EXPECT_EQ(shaded.Channel(2), &shaded.fBlur);
    EXPECT_EQ(shaded.Channel(3), &shaded.fShadowColor);

    SS_Soft soft;
    for (int32_t i : { -5, -1, 0, 1, 7, 1000 })
        EXPECT_EQ(soft.Channel(i), &soft.fRadius) << i;

    SS_Halo halo;
    EXPECT_EQ(halo.Channel(0), &halo.fInsetRadius);
    EXPECT_EQ(halo.Channel(1), &halo.fBlurRadius);
    EXPECT_EQ(halo.Channel(2), &halo.fHaloColor);

    SS_Gradient2 gradient;
    // A new gradient has two stops, and each stop gives a position channel followed by a colour
    // channel. The appended stop 2 therefore gets channels 4 and 5, and 6 is the first index past
    // the end.
    gradient.AppendStop(new GradientStop(0.5f, rgb_color { 1, 2, 3, 255 }));
    ASSERT_EQ(gradient.CountChannels(), 6);
    EXPECT_EQ(gradient.Channel(4), &gradient.Stop(2)->fPosition);
    EXPECT_EQ(gradient.Channel(5), &gradient.Stop(2)->fColor);
    EXPECT_EQ(gradient.Channel(6), nullptr);
}

TEST_F(ShapeStyleFactory, OnlyTheGradientsReportTheirLastKey)
{
    SS_Shaded shaded;
    // The key at frame 30 is real, yet this kind still reports 0.
    shaded.fOffset.SetValue(30, 0.1f);
    EXPECT_EQ(shaded.Duration(), 0);

    SS_Gradient gradient;
    // Two channels are keyed, at 40 and 12, and the later one is set first, so the answer must be
    // the largest frame and not the last one set.
    gradient.fColor2.SetValue(40, rgb_color { 9, 9, 9, 255 });
    gradient.fAngle.SetValue(12, 1.0f);
    EXPECT_EQ(gradient.Duration(), 40);

    SS_Gradient2 stops;
    stops.Stop(1)->fPosition.SetValue(55, 0.7f);
    EXPECT_EQ(stops.Duration(), 55);
    stops.DeleteAllStops();
    EXPECT_EQ(stops.Duration(), 0);
}

TEST_F(ShapeStyleFactory, MarginsFollowTheCurrentValues)
{
    SS_Shaded shaded;
    shaded.fOffset.SetValue(10, 0.25f);
    // Margin reads the current value, so the channel has to be brought to the frame of its key
    // before the new offset counts.
    shaded.fOffset.SetCurFrame(10);
    EXPECT_FLOAT_EQ(shaded.Margin(), 0.25f);
    SS_Soft soft(0.125f);
    EXPECT_FLOAT_EQ(soft.Margin(), 0.125f);
}

TEST_F(ShapeStyleFactory, TheStyleRecordsValueMakersKeyFrameZero)
{
    std::unique_ptr<M_ShapeStyle> soft(CreateSoftEdgeStyle(0.25f));
    ASSERT_NE(soft, nullptr);
    ASSERT_EQ(soft->StyleType(), 2);
    auto& edge = static_cast<SS_Soft&>(*soft);
    // A single key at frame 0 means the value holds for the whole animation.
    EXPECT_EQ(edge.fRadius.CountKeys(), 1);
    EXPECT_FLOAT_EQ(edge.fRadius.GetValue(0), 0.25f);

    std::unique_ptr<M_ShapeStyle> shading(CreateShadingStyle(1.0f, 0.5f, 0.125f, rgb_color { 1, 2, 3, 4 }));
    ASSERT_NE(shading, nullptr);
    ASSERT_EQ(shading->StyleType(), 0);
    auto& shaded = static_cast<SS_Shaded&>(*shading);
    EXPECT_FLOAT_EQ(shaded.fLightAngle.GetValue(0), 1.0f);
    EXPECT_FLOAT_EQ(shaded.fOffset.GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(shaded.fBlur.GetValue(0), 0.125f);
    EXPECT_TRUE(SameColor(shaded.fShadowColor.value, rgb_color { 1, 2, 3, 4 }));
    EXPECT_FALSE(shaded.fShadowOnly);
    // The loop covers all four channels, so a maker that left one without a key, or gave it a
    // second, would be caught.
    for (int32_t i = 0; i < 4; i++)
        EXPECT_EQ(shaded.Channel(i)->CountKeys(), 1);
}

// The style record of the document model makes and stores its effects through the factory.
std::string StyleText(M_Style& style)
{
    QV_MemStream stream;
    WriteToStream(stream, [&](QV_IoStream* s) { style.WriteRecord(s); });
    return StreamText(stream);
}

// Answers what ReadRecord itself reports, so callers can test for failure as well as success.
bool ReadStyle(M_Style& style, const std::string& text)
{
    QV_MemStream stream;
    StreamOfText(stream, text, 19);
    return style.ReadRecord(&stream);
}

TEST_F(ShapeStyleFactory, StyleRecordsCarryTheirEffects)
{
    M_Style style(0);
    style.fEffects[0] = CreateShapeStyle(kFirstShapeStyleId + kStyleSoftEdge);
    // Slot 1 is left empty between two filled ones, to show that effects return to their own slots
    // and do not move up.
    style.fEffects[2] = CreateShapeStyle(kFirstShapeStyleId + kStyleGradient2);
    static_cast<SS_Soft*>(style.fEffects[0])->fRadius.SetValue(0, 0.5f);
    const std::string text = StyleText(style);

    M_Style copy(0);
    ASSERT_TRUE(ReadStyle(copy, text));
    ASSERT_NE(copy.fEffects[0], nullptr);
    EXPECT_EQ(copy.fEffects[0]->StyleType(), 2);
    EXPECT_FLOAT_EQ(static_cast<SS_Soft*>(copy.fEffects[0])->fRadius.GetValue(0), 0.5f);
    EXPECT_EQ(copy.fEffects[1], nullptr);
    ASSERT_NE(copy.fEffects[2], nullptr);
    EXPECT_EQ(copy.fEffects[2]->StyleType(), 9);
    // Writing the copy again must give the same text, which also covers the gradient fields not
    // checked one by one.
    EXPECT_EQ(StyleText(copy), text);
}

TEST_F(ShapeStyleFactory, ThreeEmptySlotsReadAndWriteBackAsThreeMinusOnes)
{
    M_Style style(0);
    const std::string text = StyleText(style);
    ASSERT_NE(text.find("-1\n\t-1\n\t-1\n"), std::string::npos) << text;

    M_Style copy(0);
    // The slot is filled beforehand so that reading -1 has to clear it; a reader that merely
    // skipped empty slots would leave this effect behind.
    copy.fEffects[1] = CreateShapeStyle(kFirstShapeStyleId);
    ASSERT_TRUE(ReadStyle(copy, text));
    for (M_ShapeStyle* effect : copy.fEffects)
        EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(StyleText(copy), text);
}

TEST_F(ShapeStyleFactory, AnEffectNumberBeyondTheKindsFailsTheStyleRecord)
{
    M_Style style(0);
    std::string text = StyleText(style);
    // The last -1 in the text belongs to the third slot, the line effect, so replacing those two
    // characters changes that slot alone.
    const size_t slot = text.rfind("-1");
    // Indexes run from 0 to 10, so 11 is the first one that must be refused.
    for (const char* number : { "11", "12", "99999" }) {
        std::string bad = text;
        bad.replace(slot, 2, number);
        M_Style copy(0);
        EXPECT_FALSE(ReadStyle(copy, bad)) << number;
    }
    // The highest index still reads: an image texture of its defaults.
    std::string highest = text;
    // A filled slot is its index followed by that kind's own record, so the fields have to come
    // along with the number.
    highest.replace(slot, 2, "10\n\"\" 0 ");
    M_Style copy(0);
    EXPECT_TRUE(ReadStyle(copy, highest));
    ASSERT_NE(copy.fEffects[2], nullptr);
    EXPECT_EQ(copy.fEffects[2]->StyleType(), 10);
}

TEST_F(ShapeStyleFactory, SoftEdgeAndShadingFillTheFirstEmptyFillSlotOnly)
{
    M_Style style(0);
    // The soft edge comes first and takes slot 0; the shading then finds that slot taken and goes
    // to slot 1.
    style.SetSoftEdge(0.25f);
    style.SetShading(1.0f, 0.5f, 0.125f, rgb_color { 1, 2, 3, 4 });
    ASSERT_NE(style.fEffects[0], nullptr);
    ASSERT_NE(style.fEffects[1], nullptr);
    EXPECT_EQ(style.fEffects[0]->StyleType(), 2);
    EXPECT_EQ(style.fEffects[1]->StyleType(), 0);

    // Both fill slots are full: nothing more is made, and the line slot is never used.
    M_ShapeStyle* first = style.fEffects[0];
    style.SetSoftEdge(0.5f);
    EXPECT_EQ(style.fEffects[0], first);
    EXPECT_EQ(style.fEffects[kLineEffectSlot], nullptr);
}

} // namespace
