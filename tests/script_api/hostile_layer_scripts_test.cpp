// Layer scripts that would make their own frame again (setting the frame, redrawing, duplicating
// their layer) or never end, in the two tools that run a document's layer scripts as the program
// does: each run ends, saying why once.

#include <string>

#include <gtest/gtest.h>

#include "harness_run.h"
#include "hostile_layer_documents.h"

namespace {

// A run that never ended would hang the suite: the limit only turns that into a failure.
const std::string kLimit = "timeout -s KILL 300 ";

TEST(HostileLayerScripts, RenderFramesEndsWithTheReasonOnce)
{
    ScratchFolder folder;
    for (const HostileLayerDocument& kind : kHostileLayerDocuments) {
        SCOPED_TRACE(kind.name);
        const std::string doc = WriteHostileLayerDocument(folder.Path(), kind);
        const CommandResult run = RunCommand(kLimit + CELVANE_RENDER_FRAMES + " '" + doc + "' 0 9 '"
            + (folder / kind.name) + ".png' 40 30 --allow-scripts");
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
        EXPECT_EQ(Count(run.output, kind.reason), 1u) << run.output;
        EXPECT_EQ(Count(run.output, "nested more than"), 0u) << run.output;
        EXPECT_TRUE(std::ifstream(folder / kind.name + "0009.png").good()) << run.output;
    }
}

TEST(HostileLayerScripts, ScriptHarnessEndsWithTheReasonOnce)
{
    ScratchFolder folder;
    for (const HostileLayerDocument& kind : kHostileLayerDocuments) {
        SCOPED_TRACE(kind.name);
        const std::string doc = WriteHostileLayerDocument(folder.Path(), kind);
        const std::string saved = folder / kind.name + "_saved.celv";
        const Result run = RunScriptHarness(
            "--allow-scripts --doc '" + doc + "' --frame 3 --frame 4 --frame 5 --save '" + saved + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(Count(run.output, kind.reason), 1u) << run.output;
        // Nothing was duplicated: the group still holds its one layer.
        std::ifstream in(saved);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Count(text, "Inner"), kind.sixLayers ? 0u : 1u);
    }
}

} // namespace
