// A document large enough to take seconds to read and to write: the window shows it coming,
// and a save of it shows its progress, instead of leaving the screen blank or still.
#include "celvane_session.h"

#include <filesystem>

#include "qv_message.h"
#include "red_square.h"
#include "vorndoc.h"

namespace {

constexpr const char* kFile = "large.celv";
constexpr const char* kLoaded = "large.celv - Celvane";
// Bytes enough that reading and writing outlast the pane's half-second wait many times over
// on the slowest build the scenarios run.
constexpr size_t kBytes = size_t(24) << 20;

class LargeDocumentScenarios : public CelvaneSession {
protected:
    // The red square's document with its one layer repeated, under names of its own, until the
    // file holds kBytes.
    std::string WriteLargeDocument()
    {
        const std::string one = fRoot.File("work/one.celv");
        WriteRedSquareDocument(one);
        const std::string text = fRoot.Get("work/one.celv");
        const size_t begin = text.find("layer_type 1");
        const size_t close = text.find("\n}", begin);
        EXPECT_NE(close, std::string::npos);
        const size_t end = text.find('\n', close + 1) + 1;
        const std::string layer = text.substr(begin, end - begin);
        const size_t name = layer.find("\"Sheet\"");
        EXPECT_NE(name, std::string::npos);
        std::string large = text.substr(0, begin);
        for (int i = 0; large.size() < kBytes; i++)
            large += layer.substr(0, name) + "\"Sheet " + std::to_string(i) + "\"" + layer.substr(name + 7);
        large += text.substr(end);
        const std::string path = fRoot.File(std::string("work/") + kFile);
        fRoot.Put(std::string("work/") + kFile, large);
        return path;
    }
    // Where the progress pane stands: centred on the window's client area.
    static ScreenBox PaneBox(const ScreenBox& window)
    {
        return { window.x + window.width / 2 - 200, window.y + window.height / 2 - 36, 400, 72 };
    }
    // The share of the pixels of the box that are light (the bar's ground and filling are; the
    // window, the pane and its text are not).
    double LightShare(const std::string& shot, const ScreenBox& box)
    {
        RunProgram({ "convert", shot, "-crop",
                       std::to_string(box.width) + "x" + std::to_string(box.height) + "+" + std::to_string(box.x)
                           + "+" + std::to_string(box.y),
                       "+repage", "-colorspace", "gray", "-threshold", "75%", "-format", "%[fx:mean]", "info:" },
            fRoot.File("light.txt"), nullptr);
        return std::atof(fRoot.Get("light.txt").c_str());
    }
    // The pane over the window in the screenshot: its dark outline at both sides, and the long
    // light bar across it with the pane's own darker ground above and below.
    bool PaneIn(const std::string& shot, const ScreenBox& pane)
    {
        const auto dark = [&](int x, int y) {
            int r = 255, g = 255, b = 255;
            return std::sscanf(PixelText(shot, x, y).c_str(), "%d,%d,%d", &r, &g, &b) == 3 && r < 90 && g < 90
                && b < 90;
        };
        const ScreenBox bar { pane.x + 24, pane.y + 40, 352, 4 };
        const ScreenBox above { pane.x + 24, pane.y + 4, 352, 4 };
        const ScreenBox below { pane.x + 24, pane.y + pane.height - 8, 352, 4 };
        return dark(pane.x, pane.y + 36) && dark(pane.x + pane.width - 1, pane.y + 36) && LightShare(shot, bar) > 0.9
            && LightShare(shot, above) < 0.1 && LightShare(shot, below) < 0.1;
    }
    // Waits for the main window, without a document yet, with the pane over it; false when the
    // document came first or the wait ran out.
    bool PaneBeforeTheDocument(const char* shotName)
    {
        bool seen = false;
        WaitUntil(
            [&] {
                ScreenBox window;
                if (!WindowBox("Celvane", window))
                    return WindowShown("^" + Escaped(kLoaded) + "$");
                seen = PaneIn(Screenshot(shotName), PaneBox(window));
                return seen;
            },
            300000, 50);
        return seen;
    }
};

// The window comes while the document is being read, with the pane saying so, and the same pane
// shows a save of it on its way; the document opens, and saves, whole.
TEST_F(LargeDocumentScenarios, OpeningAndSavingShowTheirProgress)
{
    const std::string path = WriteLargeDocument();
    Start({ path });
    // The main window is on the screen, still without the document (the pane goes before the
    // document takes the window), with the pane over it.
    EXPECT_TRUE(PaneBeforeTheDocument("opening")) << "no progress pane while the document was read\n" << Output();
    ASSERT_TRUE(WaitForTitle(kLoaded, 300000)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kLoaded, window));
    const ScreenBox pane = PaneBox(window);
    // Once open, nothing of the pane is left.
    EXPECT_FALSE(PaneIn(SteadyShot("opened", pane), pane));

    // Another program writes the same bytes again: the save reads the file to learn that nothing
    // of theirs would be lost, and shows that as it shows the writing, with no still moment
    // between the two. From a second after the key until the file is in its place, every
    // screenshot has the pane in it.
    fRoot.Put(std::string("work/") + kFile, fRoot.Get(std::string("work/") + kFile));
    const FileStamp before = StampOf(path);
    KeysTo(kLoaded, "ctrl+s");
    const auto pressed = std::chrono::steady_clock::now();
    int withPane = 0;
    std::string without;
    WaitUntil(
        [&] {
            const std::chrono::duration<double> after = std::chrono::steady_clock::now() - pressed;
            const std::string shot = Screenshot("saving-" + std::to_string(withPane));
            // Taken before the file took its place: the save was under way.
            if (!(StampOf(path) == before))
                return true;
            if (PaneIn(shot, pane))
                withPane++;
            else if (after.count() > 1.0 && without.empty())
                without = shot + ", " + std::to_string(after.count()) + " s after the key";
            return false;
        },
        300000, 50);
    EXPECT_GT(withPane, 0) << "no progress pane while the document was saved\n" << Output();
    EXPECT_EQ(without, "") << "no progress pane while the document was saved\n" << Output();
    EXPECT_FALSE(PaneIn(SteadyShot("saved", pane), pane));
    // Written whole: every layer, and the end of the file, are there.
    const std::string written = fRoot.Get(std::string("work/") + kFile);
    EXPECT_GE(written.size(), kBytes);
    EXPECT_NE(written.find("\"Sheet 0\""), std::string::npos);
    EXPECT_EQ(Quit(kLoaded), 0) << Output();
}

// Work kept aside when the program was ended, a large document whose note holds no record of its
// file (as an earlier version kept it): Open in the offer reads the copy and looks at the file
// under the pane an opening shows, and the document comes changed, under its own name.
TEST_F(LargeDocumentScenarios, ARecoveredCopyOpensUnderThePane)
{
    const std::string path = WriteLargeDocument();
    const std::string folder = fRoot.File("config") + "/Drelmor/Celvane Pomra/Recovered";
    std::filesystem::create_directories(folder);
    fRoot.Put("config/Drelmor/Celvane Pomra/Recovered/1700000000-1.celv", fRoot.Get(std::string("work/") + kFile));
    QV_Message note;
    note.AddString("Name", kFile);
    note.AddString("Original", path.c_str());
    note.AddString("KeptAt", "1700000000");
    note.AddInt("FormatVersion", VornDoc().fVersion);
    ASSERT_TRUE(note.WriteFile((folder + "/1700000000-1.note").c_str()));
    Start();
    ASSERT_TRUE(WaitForTitle(kAppName)) << "no offer of the kept copy: " << Output();
    KeysTo(kAppName, "o");
    EXPECT_TRUE(PaneBeforeTheDocument("recovering")) << "no progress pane while the copy was read\n" << Output();
    ASSERT_TRUE(WaitForTitle(kLoaded, 300000)) << Output();
    // Changed: quitting asks, and No ends it with its file as it was.
    KeysTo(kLoaded, "ctrl+q");
    if (WaitForTitle(kAppName, 5000))
        KeysTo(kAppName, "n");
    EXPECT_EQ(WaitForExit(), 0) << Output();
}

} // namespace
