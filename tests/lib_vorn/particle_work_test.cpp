// Particle documents the program has not seen end their work in ordinary time: layers nested in
// particles share one budget a frame, the full starts of a document read share one budget, and
// far frames are reached without walking to them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layer_render_support.h"
#include "particle_work.h"
#include "particlelayer.h"
#include "qv_memstream.h"
#include "vorn_test_support.h"

namespace {

std::string SeedText(const char* name)
{
    std::ifstream in(std::string(CELVANE_DOCUMENT_SEEDS) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Header()
{
    return "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\nframe_range 1 24\nfps 24\n";
}

struct ReadDoc {
    explicit ReadDoc(const std::string& text)
    {
        FillStream(stream, text);
        doc = std::make_unique<VornDoc>(&stream);
    }
    ParticleLayer& Layer(int32_t i) { return *static_cast<ParticleLayer*>(doc->Layer(i)); }

    QV_MemStream stream;
    std::unique_ptr<VornDoc> doc;
};

// Particles of two layers are the same, positions within the given share of their size.
void ExpectSameParticles(const ParticleLayer& a, const ParticleLayer& b, float tolerance)
{
    ASSERT_EQ(a.fNumParticles, b.fNumParticles);
    for (int32_t i = 0; i < a.fNumParticles; i++) {
        const ParticleState& p = a.Particle(i);
        const ParticleState& q = b.Particle(i);
        ASSERT_EQ(p.fActive, q.fActive) << i;
        if (!p.fActive)
            continue;
        ASSERT_EQ(p.fAge, q.fAge) << i;
        ASSERT_EQ(p.fTemplateFrame, q.fTemplateFrame) << i;
        const float scale = 1.0f + std::fabs(p.fPos.x) + std::fabs(p.fPos.y);
        ASSERT_NEAR(p.fPos.x, q.fPos.x, tolerance * scale) << i;
        ASSERT_NEAR(p.fPos.y, q.fPos.y, tolerance * scale) << i;
        ASSERT_NEAR(p.fVelocity.x, q.fVelocity.x, tolerance * (1.0f + std::fabs(p.fVelocity.x))) << i;
    }
}

} // namespace

// 255 particle layers each inside the one before: every level multiplies the work by a hundred,
// and no frame ever ended. The layers inside particles now stop at the frame's budget and the
// console says so once, naming the outermost layer; the editor's drawing is bounded the same way.
TEST(ParticleWork, NestedParticleLayersShareOneBudgetAFrame)
{
    ReadDoc read(SeedText("nesting_particles_deep.txt"));
    ASSERT_FALSE(read.doc->fReadFailed) << read.stream.fError.CString();
    ConsoleCapture console;
    RenderBench bench(64, 48, 4);
    for (int32_t frame = 1; frame <= 2; frame++) {
        read.doc->SetCurFrame(frame);
        ParticleWork::BeginFrame();
        read.Layer(0).RenderItem(
            read.doc.get(), &bench.graphics, &bench.buffer.buffer, &bench.scratch.buffer, 0, &bench.settings);
        int32_t mode = DRAW_ABOVE;
        read.Layer(0).Draw(read.doc.get(), &bench.graphics, &bench.scratch.buffer, mode, nullptr, nullptr, nullptr);
        ParticleWork::EndFrame();
    }
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0],
        "Particle layer \"L0\": the particle layers inside its particles stop after 20 million particle "
        "steps in a "
        "frame; the rest of them is not drawn");
}

// A hundred layers whose particles live for ever ran a full start of 200,000 frames each (17 s
// to open). They share one budget now: the first layer takes it, the others run a frame. Each
// keeps its share, so that coming back to the first frames shows the particles the read made.
TEST(ParticleWork, TheLayersOfADocumentReadShareOneFullStart)
{
    std::string text = Header();
    for (int32_t i = 0; i < 100; i++)
        text += "layer_type 6\n{\nname \"P" + std::to_string(i) + "\"\nparticle_lifetime 2147483647\nseed "
            + std::to_string(i + 1) + "\n}\n";
    ReadDoc read(text);
    ASSERT_FALSE(read.doc->fReadFailed) << read.stream.fError.CString();
    ASSERT_EQ(read.doc->CountLayers(), 100);
    int64_t steps = 0;
    for (int32_t i = 0; i < 100; i++)
        steps += int64_t(read.Layer(i).fWarmUpFrames) * read.Layer(i).fNumParticles;
    EXPECT_LE(steps, ParticleLayer::kMaxFullStartSteps + 100 * 100);
    EXPECT_EQ(read.Layer(0).fWarmUpFrames, ParticleLayer::kMaxFullStartSteps / 100);
    EXPECT_EQ(read.Layer(99).fWarmUpFrames, 1);

    read.doc->SetCurFrame(1);
    ParticleLayer& first = read.Layer(0);
    std::vector<ParticleMotion> atOne(first.fParticles, first.fParticles + first.fNumParticles);
    read.doc->SetCurFrame(5);
    read.doc->SetCurFrame(1);
    for (int32_t i = 0; i < first.fNumParticles; i++) {
        EXPECT_EQ(first.Particle(i).fAge, atOne[size_t(i)].fAge) << i;
        EXPECT_EQ(first.Particle(i).fPos.x, atOne[size_t(i)].fPos.x) << i;
    }
}

// A far frame is reached from each particle's last release: the same particles as a walk through
// every frame, with the activation switched off and on again on the way, an emitter that moves,
// damping, lives that end and lives that never do.
TEST(ParticleWork, FarFramesShowWhatAWalkToThemShows)
{
    struct Case {
        const char* name;
        int32_t lifetime;
        float tolerance;
    } cases[] = { { "short lives", 24, 0 }, { "endless lives", 0, 2e-3f }, { "long lives", 700, 2e-3f } };
    // 20,000 particles over 1,001 frames: past what a jump walks.
    constexpr int32_t kFar = 1001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto make = [&](ParticleLayer& layer) {
            layer.SetNumParticles(20000, 10);
            layer.SetLifetime(c.lifetime);
            layer.SetDamping(0.3f);
            layer.RunningTrack()->SetValue(400, false);
            layer.RunningTrack()->SetValue(430, true);
            layer.fTranslation.SetValue(kFar, QV_Vector3().Set(2, 1, 0));
            layer.SetRandomSeed(99);
        };
        ParticleLayer walked, jumped;
        make(walked);
        make(jumped);
        for (int32_t frame = 1; frame <= kFar; frame++)
            walked.SetCurFrame(frame);
        jumped.SetCurFrame(kFar);
        EXPECT_EQ(jumped.CurFrame(), kFar);
        ExpectSameParticles(walked, jumped, c.tolerance);
    }
}

// Offsets a record holds are refused beyond a million frames, with the reason; at a million a
// particle layer opens at once (it walked the offset frame by frame: an hour for the largest).
TEST(ParticleWork, TimingOffsetsHaveABound)
{
    const std::string layer = "layer_type 6\n{\nname \"Far\"\nparticle_lifetime 24\n";
    ReadDoc largest(Header() + layer + "timing_offset 1000000\n}\n");
    ASSERT_FALSE(largest.doc->fReadFailed) << largest.stream.fError.CString();
    EXPECT_EQ(largest.Layer(0).CurFrame(), 1000000);
    int32_t active = 0;
    for (int32_t i = 0; i < 100; i++)
        active += largest.Layer(0).Particle(i).fActive ? 1 : 0;
    EXPECT_EQ(active, 100);

    for (const char* offset : { "1000001", "-1000001", "2147483647" }) {
        ReadDoc beyond(Header() + layer + "timing_offset " + offset + "\n}\n");
        EXPECT_TRUE(beyond.doc->fReadFailed) << offset;
        EXPECT_EQ(std::string(beyond.stream.fError.CString()),
            std::string("Read error at line 10. The timing offset ") + offset
                + " is beyond the 1000000 frames a layer may be shifted either way.");
    }
    ParticleLayer set;
    set.SetTimingOffset(INT32_MIN);
    EXPECT_EQ(set.TimingOffset(), -VornLayer::kMaxTimingOffset);
}
