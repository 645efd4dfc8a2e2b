// A layer script in the real program: it runs at every frame change and redraw of its layer, and
// what it does shows on the canvas; a document's scripts run only once the user allows them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "celvane_session.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "red_square.h"
#include "script_interface.h"
#include "vorndoc.h"

namespace {

const char* kTitle = "walk.celv - Celvane";

class LayerScriptScenarios : public CelvaneSession {
protected:
    // The red square document with a script that moves the layer a quarter of a unit to the
    // right at every frame.
    std::string WriteFixture()
    {
        const std::string script = fRoot.File("walk.lua");
        std::ofstream(script) << "function LayerScript(info)\n"
                                 "  info.layer.fTranslation.value.x = info.frame * 0.25\n"
                                 "end\n";
        WriteRedSquareDocument(fRoot.File("walk.celv"), script);
        return fRoot.File("walk.celv");
    }
    // A document whose layer script, once run, writes "ran" into the marker file.
    std::string WriteMarkerFixture()
    {
        std::ofstream(fRoot.File("marker.lua")) << "local f = io.open('" << Marker() << "', 'w')\n"
                                                   "f:write('ran') f:close()\n"
                                                   "function LayerScript(info) end\n";
        VornDoc doc;
        doc.SetShape(320, 240);
        auto* layer = new MeshLayer;
        doc.AddLayer(layer);
        EXPECT_TRUE(layer->SetLayerScript(fRoot.File("marker.lua").c_str()));
        doc.SetPath(fRoot.File("marker.celv").c_str());
        EXPECT_EQ(doc.Save(""), 0);
        return fRoot.File("marker.celv");
    }
    // The same document with its script in that folder.
    std::string WriteMarkerFixtureIn(const std::string& folder)
    {
        std::filesystem::create_directories(folder);
        const std::string script = folder + "/marker.lua";
        std::ofstream(script) << "local f = io.open('" << Marker() << "', 'w')\n"
                                 "f:write('ran') f:close()\n"
                                 "function LayerScript(info) end\n";
        VornDoc doc;
        doc.SetShape(320, 240);
        auto* layer = new MeshLayer;
        doc.AddLayer(layer);
        EXPECT_TRUE(layer->SetLayerScript(script.c_str()));
        doc.SetPath(fRoot.File("marker.celv").c_str());
        EXPECT_EQ(doc.Save(""), 0);
        return fRoot.File("marker.celv");
    }
    std::string Marker() const { return fRoot.File("marker.txt"); }
    std::string AllowedStore() const { return fRoot.File("config/Drelmor/Celvane Pomra/AllowedLayerScripts.txt"); }
    bool WaitForMarker()
    {
        return WaitUntil([&] { return std::filesystem::exists(Marker()); }, kPatienceMs, 20);
    }
    // Whether the status bar (the row under the menu bar and the tool options, above the canvas)
    // holds warning-red text on its right half, where the tool's own text never reaches: the
    // canvas, the timeline and the console keep their red below it.
    bool StatusBarSaysHeld(const std::string& shot, const ScreenBox& window)
    {
        const std::string crop = std::to_string(window.width / 2) + "x30+" + std::to_string(window.x + window.width / 2)
            + "+" + std::to_string(window.y + 50);
        RunProgram({ "convert", shot, "-crop", crop, "+repage", "-fuzz", "30%", "-fill", "black", "+opaque",
                       "rgb(255,0,0)", "-fill", "white", "-opaque", "rgb(255,0,0)", "-format", "%[fx:mean*w*h]", "info:" },
            fRoot.File("note.txt"), nullptr);
        return std::atof(fRoot.Get("note.txt").c_str()) >= 20;
    }
    // The box (screen pixels) of the square's red inside the frame guides; the interface has red
    // of its own elsewhere (the timeline's marker).
    ScreenBox SquareBox(const std::string& shot, const ScreenBox& frame)
    {
        RunProgram({ "convert", shot, "-crop",
                       std::to_string(frame.width) + "x" + std::to_string(frame.height) + "+" + std::to_string(frame.x)
                           + "+" + std::to_string(frame.y),
                       "+repage", "-fill", "black", "+opaque", "rgb(255,0,0)", "-fill", "white", "-opaque",
                       "rgb(255,0,0)", "-format", "%@", "info:" },
            fRoot.File("square.txt"), nullptr);
        ScreenBox box;
        if (std::sscanf(fRoot.Get("square.txt").c_str(), "%dx%d+%d+%d", &box.width, &box.height, &box.x, &box.y) != 4)
            return ScreenBox {};
        box.x += frame.x;
        box.y += frame.y;
        return box;
    }
};

// Right arrow twice: the square moves right by a quarter unit (an eighth of the frame guide's
// height) at each frame.
TEST_F(LayerScriptScenarios, ALayerScriptMovesItsLayerAtEveryFrame)
{
    // Documents' scripts run without asking.
    PutSettings("\"VornVersion\" \"20090526\"\n\"LayerScripts\" \"1\"\n");
    Start({ WriteFixture() });
    ASSERT_TRUE(WaitForTitle(kTitle)) << Output();
    std::string shot;
    const ScreenBox frame = WaitForFrameGuide("start", shot);
    ASSERT_GT(frame.width, 200) << "no frame guides on the canvas";
    const double step = frame.height / 8.0;
    ScreenBox square = SquareBox(shot, frame);
    ASSERT_GT(square.width, 20) << "no red square on the canvas";
    EXPECT_NEAR(square.x + square.width / 2.0, frame.x + frame.width / 2.0, 2.0);
    for (int f = 1; f <= 2; f++) {
        SCOPED_TRACE(f);
        const int before = square.x;
        KeysTo(kTitle, "Right");
        const std::string moved = ShotWhen("frame" + std::to_string(f), [&](const std::string& seen) {
            square = SquareBox(seen, frame);
            return square.width > 20 && square.x > before;
        });
        EXPECT_NEAR(square.x - before, step, 2.0);
    }
    EXPECT_EQ(Quit(kTitle), 0) << Output();
}

// A layer whose script turns it, moves one of its points and widens its outline, exported
// through File > Export Animation (Ctrl+E, AVI, the codec dialog's default) from its last frame,
// where the editor stands after playing: each movie frame is the one render_frames makes of that
// frame, and the frames differ from one another.
TEST_F(LayerScriptScenarios, AnExportedMovieShowsWhatTheScriptDoesAtEveryFrame)
{
    if (!HasProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::string script = fRoot.File("turn.lua");
    std::ofstream(script) << "function LayerScript(si)\n"
                             "  si.layer.fRotationZ.value = math.rad(40) * math.sin(2 * math.pi * si.frame / 12)\n"
                             "  si:Mesh():Point(0).fPos.x = -0.4 - 0.03 * si.frame\n"
                             "  si:Mesh():Shape(0).fMyStyle.fLineWidth = 0.005 * si.frame\n"
                             "end\n";
    const std::string document = fRoot.File("work/turn.celv");
    {
        VornDoc doc;
        doc.SetShape(320, 240);
        doc.SetStartFrame(1);
        doc.SetEndFrame(12);
        auto* layer = new MeshLayer;
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        AddRedSquare(doc, layer, QV_Vector2 { -0.4f, -0.4f }, QV_Vector2 { 0.4f, 0.4f });
        ASSERT_TRUE(layer->SetLayerScript(script.c_str()));
        doc.SetPath(document.c_str());
        ASSERT_EQ(doc.Save(""), 0);
    }
    PutSettings("\"VornVersion\" \"20090526\"\n\"PreferredFormat\" \"5\"\n\"LayerScripts\" \"1\"\n");
    Start({ document });
    const char* title = "turn.celv - Celvane";
    ASSERT_TRUE(WaitForTitle(title)) << Output();
    KeysTo(title, "shift+Right");
    const std::string movie = fRoot.File("work/turn.avi");
    ASSERT_NO_FATAL_FAILURE(ExportAs(movie, title));
    ASSERT_TRUE(WaitForTitle("Compression")) << Output();
    KeysTo("Compression", "Return");
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(movie); })) << Output();
    ASSERT_TRUE(WaitForNoTitle("turn.celv")) << Output();
    EXPECT_EQ(Quit(title), 0) << Output();

    std::filesystem::create_directories(fRoot.File("movie"));
    std::filesystem::create_directories(fRoot.File("tool"));
    ASSERT_EQ(RunProgram({ "ffmpeg", "-nostdin", "-v", "error", "-i", movie, fRoot.File("movie/%04d.png") }, "",
                  nullptr, 60000),
        0);
    ASSERT_EQ(RunProgram({ CELVANE_RENDER_FRAMES, document, "1", "12", fRoot.File("tool/shot.png"), "--allow-scripts" }, "", nullptr,
                  120000),
        0);
    const auto differing = [&](const std::string& a, const std::string& b) {
        RunProgram({ "sh", "-c", "compare -metric AE -fuzz 3% '" + a + "' '" + b + "' null: 2>'" + fRoot.File("ae.txt") + "'" },
            "", nullptr);
        return std::atol(fRoot.Get("ae.txt").c_str());
    };
    for (int frame = 1; frame <= 12; frame++) {
        SCOPED_TRACE(frame);
        char number[8];
        std::snprintf(number, sizeof number, "%04d", frame);
        // The pictures keep their transparency, which the movie fills with the background.
        const std::string picture = fRoot.File(std::string("tool/shot") + number + ".png");
        const std::string flat = picture + "-flat.png";
        RunProgram({ "convert", picture, "-background", "white", "-flatten", flat }, "", nullptr);
        EXPECT_LE(differing(flat, fRoot.File(std::string("movie/") + number + ".png")), 20);
    }
    EXPECT_GT(differing(fRoot.File("movie/0001.png"), fRoot.File("movie/0006.png")), 500);
    EXPECT_GT(differing(fRoot.File("movie/0006.png"), fRoot.File("movie/0012.png")), 500);
}

// Opened, the document shows, but its script does not run until Allow in the alert naming it;
// the allowance is kept, so the next opening runs it unasked, until the script file changes.
TEST_F(LayerScriptScenarios, ADocumentsScriptRunsOnlyOnceAllowed)
{
    const std::string doc = WriteMarkerFixture();
    const char* title = "marker.celv - Celvane";
    Start({ doc });
    ASSERT_TRUE(WaitForTitle(title)) << Output();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "no alert about the document's scripts: " << Output();
    EXPECT_FALSE(std::filesystem::exists(Marker())) << "the script ran before it was allowed";
    KeysTo(kAppName, "a");
    ASSERT_TRUE(WaitForNoTitle(kAppName)) << Output();
    EXPECT_TRUE(WaitForMarker()) << "Allow did not run the script: " << Output();
    EXPECT_TRUE(std::filesystem::exists(AllowedStore()));
    EXPECT_EQ(Quit(title), 0) << Output();

    // Allowed before: it runs, and nothing asks first (the question would come before the run).
    std::filesystem::remove(Marker());
    Start({ doc });
    ASSERT_TRUE(WaitForTitle(title)) << Output();
    EXPECT_TRUE(WaitForMarker()) << Output();
    ScreenBox alert;
    EXPECT_FALSE(WindowBox(kAppName, alert)) << "asked again for an allowed script";
    EXPECT_EQ(Quit(title), 0) << Output();

    // The script changed: asked again; Don't Allow leaves it unrun.
    std::filesystem::remove(Marker());
    std::ofstream(fRoot.File("marker.lua"), std::ios::app) << "-- changed\n";
    Start({ doc });
    ASSERT_TRUE(WaitForTitle(title)) << Output();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "a changed script was not asked about: " << Output();
    KeysTo(kAppName, "d");
    ASSERT_TRUE(WaitForNoTitle(kAppName)) << Output();
    // Frames drawn after the refusal run nothing either.
    KeysTo(title, "Right Right");
    EXPECT_EQ(Quit(title), 0) << Output();
    EXPECT_FALSE(std::filesystem::exists(Marker()));
}

// Return on the question about a document's scripts refuses them (a reflex Enter must not run a
// stranger's code); while they are held the status bar says so in red.
TEST_F(LayerScriptScenarios, ReturnRefusesTheScriptsAndTheStatusBarSaysTheyAreHeld)
{
    const std::string doc = WriteMarkerFixture();
    const char* title = "marker.celv - Celvane";
    Start({ doc });
    ASSERT_TRUE(WaitForTitle(title)) << Output();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "no alert about the document's scripts: " << Output();
    KeysTo(kAppName, "Return");
    ASSERT_TRUE(WaitForNoTitle(kAppName)) << Output();
    KeysTo(title, "Right Right");
    ScreenBox window;
    ASSERT_TRUE(WindowBox(title, window));
    const std::string shot = ShotWhen("held", [&](const std::string& seen) { return StatusBarSaysHeld(seen, window); });
    EXPECT_TRUE(StatusBarSaysHeld(shot, window)) << "the status bar does not say the scripts are held";
    EXPECT_EQ(Quit(title), 0) << Output();
    EXPECT_FALSE(std::filesystem::exists(Marker())) << "Return allowed the document's scripts";
    EXPECT_FALSE(std::filesystem::exists(AllowedStore()));
}

// A script named by a path of some 3,000 bytes: the question about it fits the 1280 x 1024 screen
// with its name wrapped on many lines (not left out), and its buttons, on the screen, answer.
TEST_F(LayerScriptScenarios, TheQuestionAboutALongScriptPathFitsTheScreen)
{
    std::string folder = fRoot.File("scripts");
    for (int i = 0; folder.size() < 2950; i++)
        folder += "/" + std::string(200, char('a' + i % 26)) + "-" + std::to_string(i);
    const std::string doc = WriteMarkerFixtureIn(folder);
    const char* title = "marker.celv - Celvane";
    Start({ doc });
    ASSERT_TRUE(WaitForTitle(title)) << Output();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "no alert about the document's scripts: " << Output();
    ScreenBox alert;
    ASSERT_TRUE(WindowBox(kAppName, alert));
    EXPECT_GE(alert.x, 0);
    EXPECT_GE(alert.y, 0);
    EXPECT_LE(alert.x + alert.width, 1280) << alert.width << " wide";
    EXPECT_LE(alert.y + alert.height, 1024) << alert.height << " high";
    // The path's 3,000 bytes take many lines of the alert's text: it is taller than wide enough.
    EXPECT_GT(alert.height, 300);
    // The buttons stand in the alert's bottom row: its dark label text on the light buttons.
    const std::string shot = Screenshot("long-path");
    const ScreenBox buttons { alert.x, alert.y + alert.height - 40, alert.width, 40 };
    RunProgram({ "convert", shot, "-crop",
                   std::to_string(buttons.width) + "x" + std::to_string(buttons.height) + "+"
                       + std::to_string(buttons.x) + "+" + std::to_string(buttons.y),
                   "+repage", "-colorspace", "Gray", "-threshold", "40%", "-negate", "-format", "%[fx:mean*w*h]",
                   "info:" },
        fRoot.File("dark.txt"), nullptr);
    EXPECT_GE(std::atof(fRoot.Get("dark.txt").c_str()), 30) << "no button labels in the alert's bottom row";
    KeysTo(kAppName, "d");
    ASSERT_TRUE(WaitForNoTitle(kAppName)) << Output();
    EXPECT_EQ(Quit(title), 0) << Output();
    EXPECT_FALSE(std::filesystem::exists(Marker()));
}

} // namespace
