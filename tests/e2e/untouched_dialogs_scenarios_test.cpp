// OK on a dialog left as it opened changes nothing, as a person meets it under a window manager:
// a document holding what a file may hold (a frame wider and taller than the old limits, a range
// of 5,000 frames, opacity keyed on a layer whose effects are not animated) is saved again after
// each dialog's OK, and the file reads as it was written.
#include <cstdio>
#include <string>

#include "desktop_scenario.h"
#include "red_square.h"

namespace {

const char* kHeld = "held.celv - Celvane";
// The selected row of the Layers panel.
const char* kSelectedRow = "rgb(114,121,184)";

// The document's text from its values on: the header says who wrote it and when.
std::string Values(const std::string& text)
{
    const size_t at = text.find("### static values");
    return at == std::string::npos ? text : text.substr(at);
}

class UntouchedDialogScenarios : public DesktopScenario {
protected:
    // 1920 x 1080, frames 0 to 5000; Layer 1 holds a red square, its opacity keyed 1 at frame 0
    // and 0.5 at frame 48 with its effects' animation off, as a file or a script may hold it.
    std::string WriteHeldDocument()
    {
        const std::string path = fRoot.File("work/held.celv");
        VornDoc doc;
        EXPECT_TRUE(doc.SetShape(1920, 1080));
        doc.SetStartFrame(0);
        doc.SetEndFrame(5000);
        auto* layer = new MeshLayer;
        layer->SetName("Layer 1");
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        AddRedSquare(doc, layer, QV_Vector2 { -0.5f, -0.5f }, QV_Vector2 { 0.5f, 0.5f });
        layer->SetAnimatedLayerEffects(false);
        layer->fAlpha.SetValue(0, 1.0f);
        layer->fAlpha.SetValue(48, 0.5f);
        doc.SetPath(path.c_str());
        EXPECT_EQ(doc.Save(""), 0);
        return path;
    }
};

// Each row opens a dialog on the document (Project Settings by its shortcut, Layer Settings by a
// double click on the selected row of the Layers panel) and presses Return, its OK; the document
// saved then reads exactly as the file it was opened from.
TEST_F(UntouchedDialogScenarios, OkOnADialogLeftAsItOpenedChangesNothing)
{
    const std::string path = WriteHeldDocument();
    const std::string written = fRoot.Get("work/held.celv");
    ASSERT_NE(written.find("dimensions 1920 1080"), std::string::npos) << written.substr(0, 400);
    ASSERT_NE(written.find("frame_range 0 5000"), std::string::npos) << written.substr(0, 400);
    fMainTitle = kHeld;
    Start({ path });
    ASSERT_TRUE(WaitForTitle(kHeld)) << Output();
    const ScreenBox canvas = Canvas();
    ASSERT_GT(canvas.width, 200);
    const int panelX = canvas.x + canvas.width + 20;
    const struct {
        const char* dialog;
        bool byShortcut;
    } kRows[] = { { "Project Settings", true }, { "Layer Settings", false } };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.dialog);
        if (row.byShortcut) {
            Keys({ "ctrl+shift+p" });
        } else {
            const ScreenBox selected = ColourIn({ panelX, 0, 1280 - panelX, 1024 }, kSelectedRow, "layer-row");
            ASSERT_GT(selected.width, 0) << "no selected row in the Layers panel";
            PointerTo(selected.x + selected.width / 2, selected.y + selected.height / 2);
            ClickHere("1", 2);
        }
        ASSERT_TRUE(WaitForTitle(row.dialog)) << Output();
        KeysTo(row.dialog, "Return");
        const bool closed = WaitForNoTitle(row.dialog, 4000);
        EXPECT_TRUE(closed) << "OK left the dialog up";
        if (!closed) {
            KeysTo(row.dialog, "Escape");
            ASSERT_TRUE(WaitForNoTitle(row.dialog));
        }
        EXPECT_TRUE(SaveBy(kHeld, "ctrl+s", path)) << "nothing saved";
        EXPECT_EQ(Values(fRoot.Get("work/held.celv")), Values(written)) << "the saved document differs";
    }
    EXPECT_EQ(Quit(kHeld), 0) << Output();
}

// OK on Project Settings left as it opened leaves the document as unchanged as its file: Ctrl+Q
// then quits without asking to save it.
TEST_F(UntouchedDialogScenarios, OkOnProjectSettingsLeavesNothingToSave)
{
    const std::string path = WriteHeldDocument();
    fExtraEnv.push_back("CELVANE_ALERT_ECHO=" + fRoot.File("alerts.txt"));
    fMainTitle = kHeld;
    Start({ path });
    ASSERT_TRUE(WaitForTitle(kHeld)) << Output();
    Keys({ "ctrl+shift+p" });
    ASSERT_TRUE(WaitForTitle("Project Settings")) << Output();
    KeysTo("Project Settings", "Return");
    ASSERT_TRUE(WaitForNoTitle("Project Settings", 4000)) << "OK left the dialog up";
    KeysTo(kHeld, "ctrl+q");
    // Until the program ends or asks something.
    int status = -1;
    std::string said;
    WaitUntil([&] {
        int ended = 0;
        if (waitpid(fPid, &ended, WNOHANG) == fPid) {
            fPid = 0;
            status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
            return true;
        }
        return !(said = fRoot.Get("alerts.txt")).empty();
    });
    EXPECT_EQ(said, "") << "the quit asked about a document identical to its file";
    if (fPid > 0) {
        ASSERT_TRUE(WaitForTitle(kAppName)) << Output();
        KeysTo(kAppName, "n");
        EXPECT_EQ(WaitForExit(), 0) << Output();
        return;
    }
    EXPECT_EQ(status, 0) << Output();
}

} // namespace
