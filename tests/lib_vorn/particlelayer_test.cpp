/*
 * Puts particle layers through text records, frame changes, rendering and editor drawing, and
 * checks what each particle holds afterwards. Most tests fill a layer with known settings through
 * Settle, which ends in a seeding at frame 0, then move it with SetCurFrame and compare the
 * particle array with values worked out by hand or with an earlier copy. Records go through memory
 * streams, so RecordText and ReadLayer form a round trip without any file. The render tests set
 * the document's frame and let RenderItem bring the layer there, then read the passes or the
 * matrix left in the template. Results depend on seed, array order and the order of calls, so
 * settings come before the seeding and copies are taken before the next frame change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channelinfo.h"
#include "drawing_support.h"
#include "format_version.h"
#include "layer_render_support.h"
#include "layerfactory.h"
#include "bonelayer.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "qv_memstream.h"
#include "skeleton_test_support.h"
#include "vorn_test_support.h"

namespace {

std::string RecordText(VornLayer& layer)
{
    QV_MemStream stream;
    stream.Open(0);
    layer.WriteRecord(&stream);
    return StreamText(stream);
}

// Returns null when the record cannot be read, so a caller tests the pointer alone. The error text
// is copied out on success as well, because the stream that holds it ends with this function.
std::unique_ptr<VornLayer> ReadLayer(const std::string& text, std::string* error = nullptr)
{
    QV_MemStream stream;
    FillStream(stream, text);
    // A bare record has no document header to state its version, so the stream is given the
    // current one before reading.
    stream.fVersion = kCurrentFormatVersion;
    std::unique_ptr<VornLayer> layer(LayerFactory(LT_PARTICLE));
    const bool ok = layer && layer->ReadRecord(&stream);
    if (error)
        *error = stream.fError.CString();
    if (!ok)
        layer.reset();
    return layer;
}

// A layer of 100 evenly spaced particles living 24 frames, seeded again at frame 0.
void Settle(ParticleLayer& layer, bool fullStart, int32_t lifetime = 24, int32_t seed = 7)
{
    layer.SetNumParticles(100, 20);
    layer.SetLifetime(lifetime);
    layer.SetEvenlySpaced(true);
    layer.SetFullSpeedStart(fullStart);
    // The seed comes last so that the count, lifetime, spacing and start mode are already in place
    // for the seeding.
    layer.SetRandomSeed(seed);
}

// Compares floats exactly, which suits particles made by the same draws and the same steps.
// Particles that went through written text need a tolerance instead, and depth, spawn values and
// template are not compared here.
void ExpectSameParticle(const ParticleMotion& a, const ParticleMotion& b)
{
    EXPECT_EQ(a.fActive, b.fActive);
    EXPECT_EQ(a.fAge, b.fAge);
    EXPECT_EQ(a.fInterval, b.fInterval);
    EXPECT_EQ(a.fPos.x, b.fPos.x);
    EXPECT_EQ(a.fPos.y, b.fPos.y);
    EXPECT_EQ(a.fVelocity.x, b.fVelocity.x);
    EXPECT_EQ(a.fVelocity.y, b.fVelocity.y);
}

} // namespace

TEST(ParticleLayer, RecordRoundTripsWithTemplates)
{
    ParticleLayer layer;
    layer.SetName("Sparks");
    layer.SetNumParticles(40, 10);
    layer.SetLifetime(12);
    layer.SetRandomSeed(1234);
    layer.SetEvenlySpaced(true);
    layer.SetSourceDimensions(QV_Vector3().Set(0.5f, 0.25f, 0.125f));
    layer.SetVelocity(3.5f, 0.25f);
    layer.SetFullSpeedStart(false);
    layer.RunningTrack()->SetValue(30, false);
    MeshLayer* spark = new MeshLayer;
    spark->SetName("spark");
    layer.AddLayer(spark);
    // Seeds the particles again now that the template and all settings are in place. Without it
    // the layer would be compared below in a state from before some of those changes, while the
    // layer read back starts from the complete record.
    layer.FinalizeSettings();
    const std::string written = RecordText(layer);
    EXPECT_NE(written.find("### particle layer values"), std::string::npos);
    EXPECT_NE(written.find("num_particles 40"), std::string::npos);

    std::string error;
    std::unique_ptr<VornLayer> back = ReadLayer(written, &error);
    ASSERT_NE(back, nullptr) << error;
    ParticleLayer& read = static_cast<ParticleLayer&>(*back);
    int32_t total, preview;
    read.GetNumParticles(total, preview);
    EXPECT_EQ(total, 40);
    EXPECT_EQ(preview, 10);
    EXPECT_EQ(read.RandomSeed(), 1234);
    EXPECT_EQ(read.CountLayers(), 1);
    EXPECT_FALSE(read.RunningTrack()->GetValue(30));
    // Writing the layer read back must give the same text, which covers the settings that are not
    // compared one by one here.
    EXPECT_EQ(RecordText(read), written);
    // The written floats carry six decimals, so only the lives must match exactly.
    for (int32_t i = 0; i < 40; i++) {
        EXPECT_EQ(read.Particle(i).fActive, layer.Particle(i).fActive) << i;
        EXPECT_EQ(read.Particle(i).fAge, layer.Particle(i).fAge) << i;
        EXPECT_EQ(read.Particle(i).fInterval, layer.Particle(i).fInterval) << i;
        EXPECT_NEAR(read.Particle(i).fPos.y, layer.Particle(i).fPos.y, 1e-4f) << i;
    }
    // The template pointer must lead to the child of the layer that was read, not to the child of
    // the layer that was written.
    EXPECT_EQ(read.Particle(0).fTemplate, read.Layer(0));
}

// The running track takes row 0 and shifts the other channels down by one, so the layer ordering
// is found at row 1. Code that addresses channels by index depends on this order.
TEST(ParticleLayer, ChannelRowComesFirst)
{
    ParticleLayer layer;
    EXPECT_EQ(layer.CountChannels(), 22);
    ChannelInfo info;
    layer.GetChannelInfo(0, info);
    EXPECT_EQ(info.fID, 10050);
    EXPECT_TRUE(info.fBoolGroup);
    EXPECT_TRUE(info.fVisibilityRow);
    EXPECT_EQ(layer.GetChannel(0, 0, nullptr), layer.RunningTrack());
    EXPECT_EQ(layer.GetChannel(1, 0, nullptr), &layer.fLayerOrdering);
}

TEST(ParticleLayer, DamagedCountsAreReadErrors)
{
    // The expected messages include the position in the record and the place in the reader that
    // refused it, so a reader that reports another place needs these strings changed with it. Both
    // counts, -1 and 2000000000, are refused at the same place.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        { "{\n\tnum_particles -1\n}\n", "Read error at line 2. In code file lib_vorn/particlelayer, line 99." },
        { "{\n\tnum_particles 2000000000\n}\n", "Read error at line 2. In code file lib_vorn/particlelayer, line 99." },
        { "{\n\tseed x\n}\n", "Read error at line 2. In code file lib_vorn/particlelayer, line 102." },
        { "{\n\tsource_shape 1 2\n}\n", "Read error at line 3. In code file lib_vorn/particlelayer, line 107." },
        { "{\n\tgroup_mask 1\n}\n", "Unknown keyword: group_mask at line 2" },
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ReadLayer(c.text, &error), nullptr) << c.text;
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test: the message may go on after the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(ParticleLayer, HugeLifetimesAndCountsStayBounded)
{
    // A full start would run two billion frames for a hundred thousand particles.
    std::string error;
    std::unique_ptr<VornLayer> layer = ReadLayer(
        "{\n\tnum_particles 100000\n\tparticle_lifetime 2147483647\n\tstart_full true\n}\n", &error);
    ASSERT_NE(layer, nullptr) << error;
    ParticleLayer& p = static_cast<ParticleLayer&>(*layer);
    // The main check is that these calls come back at all. They cover two single steps forward, a
    // jump from 2 to 5 and a step back to 3, each of which could otherwise repeat the long full
    // start.
    p.SetCurFrame(1);
    p.SetCurFrame(2);
    p.SetCurFrame(5);
    p.SetCurFrame(3);
    EXPECT_EQ(p.CurFrame(), 3);
}

// Evenly spaced particles get the intervals i mod 24 + 1. At frame 1 those of interval 1 start,
// which are 0, 24, 48, 72 and 96; at frame 2 those of interval 2 follow. Particle 2 has interval 3
// and still waits.
TEST(ParticleLayer, EvenlySpacedReleaseFollowsTheIntervals)
{
    ParticleLayer layer;
    Settle(layer, false);
    layer.SetCurFrame(1);
    for (int32_t i = 0; i < 100; i++)
        EXPECT_EQ(layer.Particle(i).fActive, i % 24 == 0) << i;
    layer.SetCurFrame(2);
    for (int32_t i : { 1, 25, 49, 73, 97 })
        EXPECT_TRUE(layer.Particle(i).fActive) << i;
    EXPECT_FALSE(layer.Particle(2).fActive);
}

TEST(ParticleLayer, OneSeedGivesTheSameParticles)
{
    ParticleLayer a, b, other;
    Settle(a, true, 24, 99);
    Settle(b, true, 24, 99);
    Settle(other, true, 24, 100);
    // Thirty frames go past the lifetime of 24, so the comparison also takes in particles that
    // were released a second time, not just the values of the first seeding.
    for (int32_t frame = 1; frame <= 30; frame++) {
        a.SetCurFrame(frame);
        b.SetCurFrame(frame);
        other.SetCurFrame(frame);
    }
    for (int32_t i = 0; i < 100; i++)
        ExpectSameParticle(a.Particle(i), b.Particle(i));
    // Particle 0 is seeded with 0 whatever the seed.
    EXPECT_EQ(a.Particle(0).fSpawnVelocity.x, other.Particle(0).fSpawnVelocity.x);
    EXPECT_EQ(a.Particle(0).fSpawnVelocity.y, other.Particle(0).fSpawnVelocity.y);
    EXPECT_NE(a.Particle(1).fSpawnVelocity.x, other.Particle(1).fSpawnVelocity.x);
}

TEST(ParticleLayer, WithoutLifetimeParticlesNeverDie)
{
    ParticleLayer layer;
    Settle(layer, false, 0);
    // Copies the motion values, since later frames overwrite the particles in place. The range
    // starts at the address of particle 0, so it relies on the particles lying in one continuous
    // array.
    std::vector<ParticleMotion> seeded(&layer.Particle(0), &layer.Particle(0) + 100);
    for (int32_t frame = 1; frame <= 200; frame++)
        layer.SetCurFrame(frame);
    for (int32_t i = 0; i < 100; i++) {
        const ParticleState& p = layer.Particle(i);
        EXPECT_TRUE(p.fActive) << i;
        // Released at frame 1 with one frame of age past the lifetime, then never again.
        EXPECT_EQ(p.fAge, 201) << i;
        // A further release would make new random draws, so spawn values equal to the seeded ones
        // show that 200 frames brought no second life.
        EXPECT_EQ(p.fSpawnVelocity.x, seeded[i].fSpawnVelocity.x) << i;
        EXPECT_EQ(p.fSpawnPos.y, seeded[i].fSpawnPos.y) << i;
    }
}

TEST(ParticleLayer, SteppingBackRestoresAges)
{
    ParticleLayer layer;
    Settle(layer, true);
    for (int32_t frame = 1; frame <= 10; frame++)
        layer.SetCurFrame(frame);
    std::vector<ParticleMotion> at10(&layer.Particle(0), &layer.Particle(0) + 100);
    // One frame forward and one back has to restore who is alive, the ages and the template
    // frames. Positions are left out of this first comparison; the replay from frame 1 below
    // compares them exactly.
    layer.SetCurFrame(11);
    layer.SetCurFrame(10);
    for (int32_t i = 0; i < 100; i++) {
        const ParticleState& p = layer.Particle(i);
        EXPECT_EQ(p.fActive, at10[i].fActive) << i;
        EXPECT_EQ(p.fAge, at10[i].fAge) << i;
        EXPECT_EQ(p.fTemplateFrame, at10[i].fTemplateFrame) << i;
    }
    // Back to frame 1 and forward again replays forward play exactly.
    layer.SetCurFrame(1);
    for (int32_t frame = 2; frame <= 10; frame++)
        layer.SetCurFrame(frame);
    for (int32_t i = 0; i < 100; i++)
        ExpectSameParticle(layer.Particle(i), at10[i]);
}

TEST(ParticleLayer, NegativeOffsetSeedsAtDocumentFrameZero)
{
    ParticleLayer layer;
    Settle(layer, false);
    // Moves the particles away from their seeded state first, so that the return to frame 0 has
    // something to undo.
    layer.SetCurFrame(3);
    layer.SetTimingOffset(-5);
    layer.SetCurFrame(0);
    EXPECT_EQ(layer.CurFrame(), 0);
    std::vector<ParticleMotion> seeded(&layer.Particle(0), &layer.Particle(0) + 100);
    // With an offset of -5 the document frames 1 to 4 would be layer frames -4 to -1. The layer
    // holds at 0 for all of them, and the particles must stay as seeded rather than advance once
    // per call.
    for (int32_t frame = 1; frame <= 4; frame++) {
        layer.SetCurFrame(frame);
        EXPECT_EQ(layer.CurFrame(), 0);
    }
    for (int32_t i = 0; i < 100; i++)
        ExpectSameParticle(layer.Particle(i), seeded[i]);
}

TEST(ParticleLayer, RecordsBeyondTheLastSeedingStayInactive)
{
    ParticleLayer layer;
    Settle(layer, false);
    layer.SetTimingOffset(3);
    // A larger count without a new seeding: the new records have no release period yet.
    ASSERT_TRUE(layer.SetNumParticles(150, 20));
    // With an offset of 3 these are layer frames 4 to 8, so the walk does not touch frame 0, where
    // a seeding would give the new records their periods.
    for (int32_t frame = 1; frame <= 5; frame++)
        layer.SetCurFrame(frame);
    for (int32_t i = 100; i < 150; i++)
        EXPECT_FALSE(layer.Particle(i).fActive) << i;
    // A negative count is refused through the return value.
    EXPECT_FALSE(layer.SetNumParticles(-3, 0));
}

namespace {

// Renders the particle layer of a 40 x 40 document at a frame and counts the template passes.
int32_t RenderedParticles(bool reduced, int32_t* expected)
{
    RenderBench bench(40, 40, 4);
    ParticleLayer* layer = new ParticleLayer;
    bench.doc.AddLayer(layer);
    RectLayer* spark = new RectLayer(0, 0, 2, 2);
    layer->AddLayer(spark);
    Settle(*layer, false);
    // Sets the frame number in the document without moving the layer, so RenderItem itself has to
    // bring the particles from frame 0 to frame 5.
    bench.doc.fCurFrame = 5;
    bench.settings.fReducedParticles = reduced;
    layer->RenderItem(&bench.doc, &bench.graphics, &bench.buffer.buffer, &bench.scratch.buffer, 0, &bench.settings);
    *expected = 0;
    // Counted after the render, because the particles stand at frame 5 only then. A reduced render
    // leaves out the active particles that are not marked for preview.
    for (int32_t i = 0; i < 100; i++) {
        const ParticleState& p = layer->Particle(i);
        if (p.fActive && (p.fPreview || !reduced))
            (*expected)++;
    }
    return int32_t(spark->calls.size());
}

} // namespace

TEST(ParticleLayerRender, EveryReleasedParticleRendersItsTemplate)
{
    int32_t expected = 0;
    // Frames 1 to 5 release the particles of intervals 1 to 5: five of each of the first four,
    // four of interval 5 (particles 4, 28, 52 and 76).
    EXPECT_EQ(RenderedParticles(false, &expected), 24);
    EXPECT_EQ(expected, 24);
    // The bounds on both sides matter: fewer than 24 shows that the setting left particles out,
    // and more than 0 shows that the equality above did not merely compare two empty renders.
    const int32_t reduced = RenderedParticles(true, &expected);
    EXPECT_EQ(reduced, expected);
    EXPECT_LT(reduced, 24);
    EXPECT_GT(reduced, 0);
}

TEST(ParticleLayerRender, TheTemplatesOriginLandsOnTheParticle)
{
    RenderBench bench(40, 40, 4);
    ParticleLayer* layer = new ParticleLayer;
    bench.doc.AddLayer(layer);
    RectLayer* spark = new RectLayer(0, 0, 2, 2);
    // An origin away from (0, 0) on both axes, with different values, tells a matrix that places
    // the origin from one that places the template's corner or swaps the axes.
    spark->SetOrigin(QV_Vector2 { 1.0f, 0.5f });
    layer->AddLayer(spark);
    Settle(*layer, true);
    bench.doc.fCurFrame = 3;
    layer->RenderItem(&bench.doc, &bench.graphics, &bench.buffer.buffer, &bench.scratch.buffer, 0, &bench.settings);
    // The shared template keeps the matrix of the last pass. Particles are rendered in array
    // order, so that pass belongs to the last active one.
    const ParticleState* last = nullptr;
    for (int32_t i = 0; i < 100; i++) {
        if (layer->Particle(i).fActive)
            last = &layer->Particle(i);
    }
    ASSERT_NE(last, nullptr);
    QV_Vector3 origin;
    origin.Set(1.0f, 0.5f, 0.0f);
    spark->fParticleMatrix.TransformAffine(origin);
    EXPECT_NEAR(origin.x, last->fPos.x, 1e-5f);
    EXPECT_NEAR(origin.y, last->fPos.y, 1e-5f);
    // Orient turns the template's upward axis along the motion.
    QV_Vector3 above;
    above.Set(1.0f, 1.5f, 0.0f);
    spark->fParticleMatrix.TransformAffine(above);
    // The point above lies one unit over the origin, so the transformed difference is the
    // direction of motion with length 1. A velocity of (3, 4) has speed 5 and would give (0.6,
    // 0.8).
    const float speed = std::hypot(last->fVelocity.x, last->fVelocity.y);
    EXPECT_NEAR(above.x - origin.x, last->fVelocity.x / speed, 1e-4f);
    EXPECT_NEAR(above.y - origin.y, last->fVelocity.y / speed, 1e-4f);
}

TEST(ParticleLayerDraw, TheCurrentLayerOutlinesItsEmitter)
{
    EditorCanvas canvas;
    EditorColours colours({ { "VornColObj", rgb_color { 0, 0, 255, 255 } } });
    ParticleLayer* layer = new ParticleLayer;
    layer->SetSourceDimensions(QV_Vector3().Set(1.0f, 1.0f, 0.0f));
    canvas.doc.AddLayer(layer);
    canvas.doc.fSelLayer = layer;
    int32_t mode = DRAW_EDIT;
    layer->Draw(&canvas.doc, &canvas.graphics, nullptr, mode, layer, nullptr, nullptr);
    // Accepts a range of blues, so that edge pixels blended with the background still count as
    // outline.
    auto blue = [](rgb_color c) { return c.b > 200 && c.r < 100; };
    // The ellipse of half-axes 0.5 passes pixels (75, 50), (50, 25), (25, 50) and (50, 75).
    EXPECT_GT(canvas.Count(blue, 73, 48, 77, 52), 0);
    EXPECT_GT(canvas.Count(blue, 48, 23, 52, 27), 0);
    EXPECT_GT(canvas.Count(blue, 23, 48, 27, 52), 0);
    EXPECT_GT(canvas.Count(blue, 48, 73, 52, 77), 0);
    // This square lies about 14 to 23 pixels from the centre (50, 50), inside the radius of 25, so
    // blue here would mean that the ellipse was filled instead of outlined.
    EXPECT_EQ(canvas.Count(blue, 60, 60, 66, 66), 0);
}

TEST(ParticleLayer, SwitchedOffParticlesFinishTheirLivesAndWait)
{
    ParticleLayer layer;
    layer.RunningTrack()->SetValue(10, false);
    layer.RunningTrack()->SetValue(50, true);
    Settle(layer, false);
    // Releases stop at frame 10, so the latest possible one is at frame 9 and its 24 frames are
    // over by about frame 33. At 40 nothing may be alive.
    for (int32_t frame = 1; frame <= 40; frame++)
        layer.SetCurFrame(frame);
    for (int32_t i = 0; i < 100; i++)
        EXPECT_FALSE(layer.Particle(i).fActive) << i;
    // Particle 9 has interval 10, which divides 50, and starts again as the track switches on.
    // Particle 2 has interval 3 and must wait for a later frame.
    for (int32_t frame = 41; frame <= 50; frame++)
        layer.SetCurFrame(frame);
    // Intervals are i mod 24 + 1: those dividing 50 release again at once.
    for (int32_t i = 0; i < 100; i++)
        EXPECT_EQ(layer.Particle(i).fActive, 50 % (i % 24 + 1) == 0) << i;
}

namespace {

// A particle layer of four never-dying particles whose one template is a bone layer with an
// upright dynamic bone: each particle's motion swings the bone its own way.
struct SwingingParticles {
    explicit SwingingParticles(RenderBench& bench)
    {
        bench.doc.AddLayer(layer);
        rig = new BoneLayer;
        bone = AddRestBone(rig->fSkeleton, -1, QV_Vector2 { 0, 0 }, 1.5707964f, 0.2f);
        bone->fBoneDynamics.SetValue(0, true);
        // With spring and damping at zero, the torque from the particle's motion is what moves the
        // bone, so differences in angle come from differences in motion.
        bone->fSpringForce = 0;
        bone->fDampingForce = 0;
        bone->fTorqueForce = 1;
        layer->AddLayer(rig);
        layer->SetNumParticles(4, 1);
        // Without a lifetime no particle is released again during the test, so each bone state
        // builds up over all the rendered frames.
        layer->SetLifetime(0);
        layer->SetFullSpeedStart(false);
        layer->SetDirection(0.0f, 3.0f);
        layer->SetRandomSeed(11);
    }
    // The dynamic angle this particle's own state holds.
    float DynAngle(int32_t i)
    {
        // Loads the particle's saved state into the one skeleton that all particles share, so the
        // call overwrites what the bone held. The particle must have a dynamics stream by then,
        // which the test asserts before it asks for an angle.
        rig->fSkeleton.RestoreDynamicsState(layer->Particle(i).fDynamics.get());
        return bone->fDynAngle;
    }
    // The initialiser here runs before the constructor's body, which adds the layer to the
    // document in its first statement.
    ParticleLayer* layer = new ParticleLayer;
    BoneLayer* rig = nullptr;
    M_Bone* bone = nullptr;
};

} // namespace

TEST(ParticleLayerRender, EachParticleCarriesItsOwnBoneDynamics)
{
    // One layer renders all four particles, the other (the same seed) only the preview one.
    RenderBench all(40, 40, 4), one(40, 40, 4);
    SwingingParticles everyone(all), alone(one);
    one.settings.fReducedParticles = true;
    // The frames are rendered one after another because the bone's swing depends on the state left
    // by the frame before. Both benches take the same steps, so their particle 0 can be compared
    // byte for byte.
    for (int32_t frame = 1; frame <= 6; frame++) {
        for (RenderBench* bench : { &all, &one }) {
            bench->doc.fCurFrame = frame;
            ParticleLayer* layer = bench == &all ? everyone.layer : alone.layer;
            layer->RenderItem(&bench->doc, &bench->graphics, &bench->buffer.buffer, &bench->scratch.buffer, 0,
                &bench->settings);
        }
    }
    // Particle 0 has to be a preview particle, or the reduced bench would never have rendered it
    // and the comparison would mean nothing.
    ASSERT_TRUE(everyone.layer->Particle(0).fPreview);
    ASSERT_TRUE(everyone.layer->Particle(0).fDynamics);
    // Particle 0 swung exactly as it does alone, whatever the others did with the shared template.
    EXPECT_EQ(StreamText(*everyone.layer->Particle(0).fDynamics), StreamText(*alone.layer->Particle(0).fDynamics));
    const float angle0 = everyone.DynAngle(0);
    EXPECT_GT(std::fabs(angle0 - 1.5707964f), 1e-3f) << "the bone lags behind its moving particle";
    for (int32_t i = 1; i < 4; i++) {
        ASSERT_TRUE(everyone.layer->Particle(i).fDynamics) << i;
        EXPECT_NE(everyone.DynAngle(i), angle0) << i;
    }

    // Seeding again starts every particle's dynamics afresh.
    all.doc.fCurFrame = 0;
    everyone.layer->SetCurFrame(0);
    // The stream object stays with the particle, but a closed stream means that no state is saved,
    // so the next render starts the bone from rest.
    EXPECT_FALSE(everyone.layer->Particle(0).fDynamics->IsOpen());
}

namespace {

// FNV-1a over what a particle shows, in array order: the order numbers each particle's random
// draws at its next release, so a change of order changes the animation.
uint64_t Digest(const ParticleLayer& layer)
{
    uint64_t h = 1469598103934665603ull;
    // Works on the bytes as they lie in memory, so two values that compare equal but differ in
    // bits, such as 0 and -0, give different digests.
    auto mix = [&h](const void* data, size_t size) {
        for (size_t i = 0; i < size; i++) {
            h ^= static_cast<const unsigned char*>(data)[i];
            h *= 1099511628211ull;
        }
    };
    for (int32_t i = 0; i < layer.fNumParticles; i++) {
        const ParticleState& p = layer.Particle(i);
        // Fields are hashed one by one, because the whole record would also bring in pointers and
        // padding, which differ from run to run.
        mix(&p.fPos, sizeof p.fPos);
        mix(&p.fAge, sizeof p.fAge);
        mix(&p.fActive, sizeof p.fActive);
    }
    return h;
}

} // namespace

// With depth, particles are drawn far to near; the order is the one documents were always
// animated with, forward, backward and from a new seeding.
TEST(ParticleLayer, DepthOrderKeepsTheAnimation)
{
    ParticleLayer layer;
    layer.SetNumParticles(300, 30);
    layer.SetLifetime(10);
    // A source with depth gives the particles different distances, which is what makes the
    // far-to-near ordering do any work.
    layer.SetSourceDimensions(QV_Vector3().Set(0.6f, 0.4f, 0.5f));
    layer.SetVelocity(1.5f, 1.0f);
    layer.SetRandomSeed(321);
    std::vector<uint64_t> digests;
    digests.push_back(Digest(layer));
    // With lives of 10 frames, 25 frames take particles through repeated releases, where a wrong
    // array order would change the random draws and then the digest.
    for (int32_t frame = 1; frame <= 25; frame++)
        layer.SetCurFrame(frame);
    digests.push_back(Digest(layer));
    layer.SetCurFrame(7);
    digests.push_back(Digest(layer));
    // Taken from the insertion sort the particles were drawn with before.
    EXPECT_EQ(digests, (std::vector<uint64_t> { 0x5a17921018ad4d27ull, 0x2498e206f586ddc5ull, 0x209939e933bdb8bbull }));
}

// Particle layers inside particle layers are seeded once the document's tree is whole (not once
// per enclosing layer as each finished reading): the particles are those a seeding of the
// finished tree gives, at the document's frame.
TEST(ParticleLayer, NestedLayersReadAreSeededAsTheFinishedTree)
{
    const std::string text = "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\nframe_range 1 24\nfps 24\n"
                             "layer_type 6\n{\nname \"Outer\"\n"
                             "layer_type 6\n{\nname \"Middle\"\nnum_particles 40\n"
                             "layer_type 6\n{\nname \"Inner\"\nnum_particles 50\nseed 5\n}\n}\n}\n";
    QV_MemStream stream;
    FillStream(stream, text);
    VornDoc doc(&stream);
    ASSERT_FALSE(doc.fReadFailed) << stream.fError.CString();
    ASSERT_EQ(doc.CountLayers(), 1);
    auto* middle = static_cast<ParticleLayer*>(static_cast<ParticleLayer*>(doc.Layer(0))->Layer(0));
    auto* inner = static_cast<ParticleLayer*>(middle->Layer(0));
    // The casts above are unchecked, so the name confirms that the tree was built as written
    // before its particles are compared.
    ASSERT_STREQ(inner->Name().CString(), "Inner");
    doc.SetCurFrame(6);
    // The copies must be taken before FinalizeSettings seeds the same particles again in place.
    std::vector<ParticleMotion> read;
    for (int32_t i = 0; i < 50; i++)
        read.push_back(inner->Particle(i));
    inner->FinalizeSettings();
    int32_t active = 0;
    for (int32_t i = 0; i < 50; i++) {
        ExpectSameParticle(read[size_t(i)], inner->Particle(i));
        active += read[size_t(i)].fActive ? 1 : 0;
    }
    // Two sets of inactive particles could match without showing much, so at least one has to be
    // alive at frame 6.
    EXPECT_GT(active, 0);
}

// Setting frame 0 again keeps the particles only while everything their seeding reads is
// unchanged: after each change the layer shows what a seeding from scratch shows.
TEST(ParticleLayer, FrameZeroSetAgainFollowsEveryChangeOfWhatSeedingReads)
{
    const std::vector<std::pair<const char*, std::function<void(EditorCanvas&, ParticleLayer&)>>> changes {
        { "nothing", [](EditorCanvas&, ParticleLayer&) {} },
        { "velocity", [](EditorCanvas&, ParticleLayer& l) { l.SetVelocity(3.0f, 0.2f); } },
        { "lifetime", [](EditorCanvas&, ParticleLayer& l) { l.SetLifetime(17); } },
        { "count", [](EditorCanvas&, ParticleLayer& l) { l.SetNumParticles(150, 10); } },
        { "source", [](EditorCanvas&, ParticleLayer& l) { l.SetSourceDimensions(QV_Vector3().Set(0.2f, 0.9f, 0.7f)); } },
        { "acceleration", [](EditorCanvas&, ParticleLayer& l) { l.SetAcceleration(1.0f, 2.0f); } },
        { "emitter moved", [](EditorCanvas&, ParticleLayer& l) { l.fTranslation.SetValue(0, QV_Vector3().Set(0.5f, 0.1f, 0)); } },
        { "camera moved", [](EditorCanvas& c, ParticleLayer&) { c.doc.fCameraTrack.SetValue(0, QV_Vector3().Set(0.3f, 0, 2.5f)); } },
        { "template added", [](EditorCanvas&, ParticleLayer& l) { l.AddLayer(new MeshLayer); } },
        { "drawn", [](EditorCanvas& c, ParticleLayer& l) {
             int32_t mode = DRAW_ABOVE;
             l.Draw(&c.doc, &c.graphics, nullptr, mode, nullptr, nullptr, nullptr);
         } },
    };
    for (const auto& [what, change] : changes) {
        // A new canvas and layer for each case keep one change from carrying over into the next.
        EditorCanvas canvas;
        VornDoc& doc = canvas.doc;
        auto* layer = new ParticleLayer;
        layer->AddLayer(new MeshLayer);
        layer->SetSourceDimensions(QV_Vector3().Set(0.6f, 0.4f, 0.5f));
        Settle(*layer, true, 10, 11);
        doc.AddLayer(layer);
        // This call leaves the layer seeded at frame 0. After the change the same frame is set
        // again, which is the moment when the layer has to decide between keeping its particles
        // and seeding them anew.
        doc.SetCurFrame(0);
        change(canvas, *layer);
        doc.SetCurFrame(0);
        // What a particle shows, the template it shows and where its emitter stood.
        auto shown = [&] {
            // The digest covers position, age and activity. Template and emitter transform are
            // added because adding a template or moving the emitter could leave those three
            // unchanged.
            std::vector<std::pair<const VornLayer*, std::vector<float>>> all;
            for (int32_t i = 0; i < layer->fNumParticles; i++) {
                const ParticleState& p = layer->Particle(i);
                all.emplace_back(p.fTemplate, std::vector<float>(std::begin(p.fEmitterTransform.m), std::end(p.fEmitterTransform.m)));
            }
            return std::make_pair(Digest(*layer), all);
        };
        const auto kept = shown();
        // Forces a seeding from scratch on the same layer, so the template pointers in both
        // results can be compared directly.
        layer->FinalizeSettings();
        EXPECT_EQ(kept, shown()) << what;
    }
}
