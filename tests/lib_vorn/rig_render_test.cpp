// Whole frames of bone, switch and particle layers through the frame render job, checked where
// the model says the shapes must land: a 64 x 48 document maps (x, y) to the pixel
// (32 + 24 x, 24 - 24 y) over a white background.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "../graphics/image_test_support.h"
#include "bonelayer.h"
#include "drawing_support.h"
#include "image_file.h"
#include "image_format_registry.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "render_job.h"
#include "shape_render_support.h"
#include "skeleton_test_support.h"
#include "switchlayer.h"

namespace {

// The three fills are far enough apart that each passes exactly one of the colour tests in Rgb:
// Red() needs r above 180 where the other two need r below 90, and Blue() needs g below 110 where
// Green() needs it above 160. A changed fill has to stay inside those bounds.
constexpr rgb_color kSquareRed { 220, 30, 20, 255 };
constexpr rgb_color kSquareBlue { 20, 40, 220, 255 };
constexpr rgb_color kSparkGreen { 20, 200, 40, 255 };
constexpr float kQuarterTurn = 1.5707964f;

struct Rgb {
    int r, g, b;
    bool Red() const { return r > 180 && g < 90 && b < 90; }
    bool Blue() const { return b > 180 && r < 90 && g < 110; }
    bool Green() const { return g > 160 && r < 90 && b < 110; }
    bool White() const { return r > 245 && g > 245 && b > 245; }
};

class FrameRender {
public:
    // EXPECT_EQ stands here because gtest's fatal ASSERT macros return from the function with a
    // void expression, which a constructor does not allow.
    FrameRender()
    {
        BuildBlendTables();
        doc.SetShape(64, 48);
        EXPECT_EQ(frame.Allocate(64, 48, 32), 0);
    }

    // Renders one frame into `frame` by making it both start and end of the range. A failed ASSERT
    // leaves this function but not the test that called it, so the pixel checks after it still
    // run.
    void Render(int32_t at)
    {
        RenderSettings settings;
        settings.SetDefaults();
        settings.fDoc = &doc;
        settings.fImage = &frame;
        settings.fStartFrame = at;
        settings.fEndFrame = at;
        RenderJob job;
        job.fSettings = &settings;
        job.fFrame = at;
        // RenderFrame() is called again for as long as it answers true; the status is read once it
        // has stopped.
        while (job.RenderFrame()) { }
        ASSERT_EQ(job.LastStatus(), 0) << job.LastError().CString();
    }

    // Applies the mapping from the top of the file: (0.5, 0) reads pixel (44, 24) and (-1.25,
    // -0.9) reads (2, 46). The position must fall inside the 64 x 48 image, so callers keep |x| to
    // 1.25 and |y| to 0.9.
    Rgb At(float x, float y) const
    {
        // Pixels lie in memory as blue, green, red, hence the reversed indices when the Rgb is
        // filled.
        const uint8_t* p = ShapeBench::At(frame, int32_t(std::lround(32 + 24 * x)), int32_t(std::lround(24 - 24 * y)));
        return Rgb { p[2], p[1], p[0] };
    }

    VornDoc doc;
    QV_BaseImage frame;
};

// `half` is half the side in document units, so 0.15 makes a square 7.2 pixels wide. The name
// matters under a switch layer, whose keys pick a sub-layer by it.
MeshLayer* SquareLayer(const char* name, float x, float y, float half, rgb_color fill)
{
    MeshLayer* layer = new MeshLayer;
    layer->SetName(name);
    AddSquare(layer->fMesh, x - half, y - half, x + half, y + half, fill);
    return layer;
}

} // namespace

TEST(RigRender, BoundSquareTurnsWithItsBone)
{
    FrameRender r;
    BoneLayer* rig = new BoneLayer;
    M_Bone* bone = AddRestBone(rig->fSkeleton, -1, QV_Vector2 { 0, 0 }, 0, 1);
    bone->fAnimAngle.SetValue(1, 0);
    bone->fAnimAngle.SetValue(10, kQuarterTurn);
    MeshLayer* arm = SquareLayer("Arm", 0.5f, 0, 0.15f, kSquareRed);
    // Parent 0 is the index of the skeleton's one bone. The points must be bound to it for the
    // square to follow the turn.
    for (int32_t i = 0; i < arm->fMesh.fNumPoints; i++)
        arm->fMesh.fPoints[i]->fParent = 0;
    rig->AddLayer(arm);
    r.doc.AddLayer(rig);

    for (const int32_t frame : { 1, 5, 10 }) {
        SCOPED_TRACE(frame);
        r.Render(frame);
        // The angle comes from the bone's own channel, so the check at frame 5 holds whatever the
        // interpolation between the two keys.
        const float a = bone->fAnimAngle.GetValue(frame);
        const float c = std::cos(a), s = std::sin(a);
        // The square's centre and a corner region turn about the bone's base.
        EXPECT_TRUE(r.At(0.5f * c, 0.5f * s).Red());
        // This is (0.6, 0.1) turned by a. At rest the square spans 0.35 to 0.65 by -0.15 to 0.15,
        // so the point lies 0.05, a little over a pixel, inside two edges.
        EXPECT_TRUE(r.At(0.6f * c - 0.1f * s, 0.6f * s + 0.1f * c).Red());
        // Where the square stands at the other end of the turn stays empty.
        const float other = frame == 10 ? 0 : kQuarterTurn;
        // At 0.8 radians the two centres are about 0.39 apart, more than the 0.21 from the
        // square's centre to its corner, so the other place is surely uncovered. With a smaller
        // angle the square might still reach it.
        if (std::fabs(other - a) > 0.8f) {
            EXPECT_TRUE(r.At(0.5f * std::cos(other), 0.5f * std::sin(other)).White());
        }
    }
}

TEST(RigRender, SwitchShowsOneSubLayerOrBlendsTowardsTheNext)
{
    struct Case {
        int32_t frame;
        bool blend;
        // What the left, middle and right places show: 'r', 'b' or ' '.
        const char* expected;
    };
    const Case cases[] = {
        { 1, false, "r  " },
        { 4, false, "r  " },
        { 10, false, "  b" },
        { 12, false, "  b" },
        // Halfway to the next key the shown square has moved halfway over.
        { 5, true, " r " },
        { 10, true, "  b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << (c.blend ? " blended" : ""));
        // A new document and image per case, so no case sees what an earlier one drew.
        FrameRender r;
        SwitchLayer* mouth = new SwitchLayer;
        mouth->AddLayer(SquareLayer("Left", -0.6f, 0, 0.15f, kSquareRed));
        mouth->AddLayer(SquareLayer("Right", 0.6f, 0, 0.15f, kSquareBlue));
        mouth->fSwitchValues.SetValue(0, QV_String("Left"));
        mouth->fSwitchValues.SetValue(10, QV_String("Right"));
        mouth->SetInterpMode(c.blend);
        r.doc.AddLayer(mouth);
        r.Render(c.frame);
        const float xs[3] = { -0.6f, 0, 0.6f };
        for (int32_t k = 0; k < 3; k++) {
            const Rgb p = r.At(xs[k], 0);
            // A colour that fits none of the tests becomes '?', which no expected string contains,
            // so a half-mixed pixel fails.
            const char seen = p.Red() ? 'r' : p.Blue() ? 'b' : p.White() ? ' ' : '?';
            EXPECT_EQ(seen, c.expected[k]) << "place " << k;
        }
    }
}

namespace {

// Thirty particles of a green square about five pixels wide; full start on, so the first frames
// show trails.
ParticleLayer* Sparks(VornDoc& doc)
{
    // The layer joins the document before it is set up, and the returned pointer lets tests read
    // particle states for as long as the document lives.
    ParticleLayer* sparks = new ParticleLayer;
    doc.AddLayer(sparks);
    sparks->AddLayer(SquareLayer("Spark", 0, 0, 0.1f, kSparkGreen));
    sparks->SetNumParticles(30, 10);
    sparks->SetVelocity(1.5f, 0.5f);
    sparks->SetDirection(kQuarterTurn, 1.0f);
    // Half a turn from the direction above, so the acceleration pulls against the way the sparks
    // set out.
    sparks->SetAcceleration(3 * kQuarterTurn, 1.0f);
    sparks->SetRandomSeed(1234);
    return sparks;
}

} // namespace

TEST(RigRender, EveryReleasedParticleShowsItsTemplateWhereItIs)
{
    FrameRender r;
    ParticleLayer* sparks = Sparks(r.doc);
    for (const int32_t frame : { 1, 6, 12 }) {
        SCOPED_TRACE(frame);
        r.Render(frame);
        int32_t checked = 0;
        for (int32_t i = 0; i < 30; i++) {
            // Read after Render(), as the states compared with the pixels are those the render
            // left in the layer.
            const ParticleState& p = sparks->Particle(i);
            // Inactive particles and those near or past the border are skipped; 1.2 and 0.9 keep
            // the sampled pixel inside the image.
            if (!p.fActive || std::fabs(p.fPos.x) > 1.2f || std::fabs(p.fPos.y) > 0.9f)
                continue;
            EXPECT_TRUE(r.At(p.fPos.x, p.fPos.y).Green()) << "particle " << i;
            checked++;
        }
        // Without a minimum count the test would pass when no particle was active.
        EXPECT_GE(checked, 10);
        // The corners are far from every path.
        EXPECT_TRUE(r.At(-1.25f, -0.9f).White());
        EXPECT_TRUE(r.At(1.25f, -0.9f).White());
    }
}

TEST(RigRender, OneSeedRendersTheSameParticlesInTwoProcesses)
{
    ScratchFolder folder;
    {
        VornDoc doc;
        doc.SetShape(64, 48);
        Sparks(doc);
        doc.SetPath((folder / "sparks.celv").c_str());
        ASSERT_EQ(doc.Save(nullptr), 0);
    }
    auto render = [&](const char* name) {
        const std::string out = folder / name;
        const CommandResult run
            = RunCommand(std::string(CELVANE_RENDER_FRAMES) + " '" + (folder / "sparks.celv") + "' 7 7 '" + out + "'");
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
        // The renderer puts the frame number before the extension: "first.png" loses its last four
        // characters and becomes "first0007.png".
        std::ifstream in(out.substr(0, out.size() - 4) + "0007.png", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string first = render("first.png");
    const std::string second = render("second.png");
    // A file that could not be read gives an empty string, and two of those would compare equal.
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "the two processes drew different particles";

    // The frame holds the particles: green wherever the model of this process puts them.
    ImageFormatRegistry::Init();
    QV_BaseImage image;
    ASSERT_EQ(LoadImageFile((folder / "first0007.png").c_str(), image, 0), 0);
    VornDoc doc;
    ParticleLayer* sparks = Sparks(doc);
    // Particles carry their state from frame to frame, so the model steps through 1 to 7 rather
    // than jumping to 7.
    for (int32_t f = 1; f <= 7; f++)
        doc.SetCurFrame(f);
    int32_t checked = 0;
    for (int32_t i = 0; i < 30; i++) {
        const ParticleState& p = sparks->Particle(i);
        if (!p.fActive || std::fabs(p.fPos.x) > 1.2f || std::fabs(p.fPos.y) > 0.9f)
            continue;
        const uint8_t* px
            = ShapeBench::At(image, int32_t(std::lround(32 + 24 * p.fPos.x)), int32_t(std::lround(24 - 24 * p.fPos.y)));
        EXPECT_TRUE((Rgb { px[2], px[1], px[0] }).Green()) << "particle " << i;
        checked++;
    }
    EXPECT_GE(checked, 10);
}

// render_frames on three threads writes the files it writes on one: a turning rig and particles,
// both carried from frame to frame, into numbered PNG files and movies, whose frames the render
// threads convert for the encoder where the writer's thread converts them alone.
TEST(RigRender, RenderFramesOnThreeThreadsWritesTheFilesOfOne)
{
    ScratchFolder folder;
    {
        VornDoc doc;
        doc.SetShape(64, 48);
        doc.SetEndFrame(12);
        BoneLayer* rig = new BoneLayer;
        M_Bone* bone = AddRestBone(rig->fSkeleton, -1, QV_Vector2 { 0, 0 }, 0, 1);
        bone->fAnimAngle.SetValue(12, kQuarterTurn);
        MeshLayer* arm = SquareLayer("Arm", 0.5f, 0, 0.15f, kSquareRed);
        for (int32_t i = 0; i < arm->fMesh.fNumPoints; i++)
            arm->fMesh.fPoints[i]->fParent = 0;
        rig->AddLayer(arm);
        doc.AddLayer(rig);
        Sparks(doc);
        doc.SetPath((folder / "rig.celv").c_str());
        ASSERT_EQ(doc.Save(nullptr), 0);
    }
    const struct {
        const char* extension;
        const char* codec;
    } outputs[] = { { "png", "" }, { "avi", "" }, { "avi", " --codec mjpeg" }, { "mov", " --codec mjpeg" },
        { "mov", " --codec png" }, { "mov", " --codec rle" } };
    for (const auto& [extension, codec] : outputs) {
        SCOPED_TRACE(std::string(extension) + codec);
        std::map<std::string, std::string> written[2];
        for (int32_t run = 0; run < 2; run++) {
            const std::string out = folder / "out";
            // Emptied before each run, so files from the previous run or format can't enter the
            // comparison.
            std::filesystem::remove_all(out);
            std::filesystem::create_directory(out);
            const CommandResult result = RunCommand(std::string(CELVANE_RENDER_FRAMES) + " '" + (folder / "rig.celv")
                + "' 1 12 '" + out + "/f." + extension + "' --workers " + (run == 0 ? "1" : "3") + codec);
            EXPECT_EQ(WEXITSTATUS(result.status), 0) << result.output;
            for (const auto& entry : std::filesystem::directory_iterator(out)) {
                std::ifstream in(entry.path(), std::ios::binary);
                // Keyed by file name, so comparing the maps checks both which files were written
                // and their bytes.
                written[run][entry.path().filename().string()]
                    = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        // PNG output gives a file for each of the 12 frames, a movie a single file.
        EXPECT_EQ(written[0].size(), std::string(extension) == "png" ? 12u : 1u);
        EXPECT_TRUE(written[1] == written[0]);
    }
    const CommandResult refused = RunCommand(std::string(CELVANE_RENDER_FRAMES) + " '" + (folder / "rig.celv")
        + "' 1 12 '" + (folder / "g.png") + "' --workers many");
    // A worker count that is not a number ends the program with status 2.
    EXPECT_EQ(WEXITSTATUS(refused.status), 2);
}
