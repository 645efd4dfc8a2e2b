// The recovery copy kept while a changed document is worked on, as a user meets it: what the copy
// on disk holds after the gestures made meanwhile.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "celvane_session.h"
#include "document_text.h"
#include "red_square.h"

namespace {

const char* kTitle = "squares.celv - Celvane";

class RecoveryCopyScenarios : public CelvaneSession {
protected:
    std::string RecoveryFolder() const { return fRoot.File("config/Drelmor/Celvane Pomra/Recovered"); }
    // The text of the folder's one copy, without its comment lines (which say when it was
    // written); empty while there is none, or more than one.
    std::string CopyText() const
    {
        std::vector<std::string> copies;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(RecoveryFolder(), ignored)) {
            if (entry.path().extension() == ".celv")
                copies.push_back(entry.path().string());
        }
        return copies.size() == 1 ? WithoutComments(DocumentFileText(copies[0])) : std::string();
    }
    // work/squares.celv: a 320 x 240 document whose one vector layer holds 1,200 small red
    // squares in rows over the middle of the frame.
    std::string WriteSquares()
    {
        const std::string path = fRoot.File("work/squares.celv");
        VornDoc doc;
        doc.SetShape(320, 240);
        auto* layer = new MeshLayer;
        layer->SetName("Sheet");
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        for (int row = 0; row < 30; row++) {
            for (int column = 0; column < 40; column++) {
                const QV_Vector2 low { -0.6f + 0.03f * float(column), -0.45f + 0.03f * float(row) };
                AddRedSquare(doc, layer, low, QV_Vector2 { low.x + 0.02f, low.y + 0.02f });
            }
        }
        doc.SetPath(path.c_str());
        EXPECT_EQ(doc.Save(""), 0);
        return path;
    }
};

} // namespace

// Every point dragged with Translate Points, the button held past the copy's time (copies every
// 2 seconds) and the points moved on after the copy taken meanwhile: the tool marked the document
// changed at the press only, and that copy holds the points as they stood then. Another follows
// the release, holding the points where the drag left them, as a save of the document then writes
// them.
TEST_F(RecoveryCopyScenarios, ADragHeldAcrossACopyIsKeptOnceItEnds)
{
    PutSettings("\"VornVersion\" \"20090526\"\n\"RecoveryCopySeconds\" \"2\"\n");
    const std::string doc = WriteSquares();
    Start({ doc });
    ASSERT_TRUE(WaitForTitle(kTitle)) << Output();
    std::string shot;
    const ScreenBox frame = WaitForFrameGuide("squares", shot);
    ASSERT_GE(frame.width, 200) << Output();
    KeysTo(kTitle, "ctrl+a t");
    const int x = frame.x + frame.width / 2, y = frame.y + frame.height / 2;
    PointerTo(x, y);
    Press();
    MoveHeld(x + 10, y + 5);
    // Held until a copy is on disk, taken during the drag.
    ASSERT_TRUE(WaitUntil([&] { return !CopyText().empty(); }, 3 * kPatienceMs)) << Output();
    const std::string midway = CopyText();
    // One move more: any copy from here on holds the points where the drag leaves them.
    MoveHeld(x + 60, y + 35);
    Release();
    EXPECT_TRUE(WaitUntil([&] { return !CopyText().empty() && CopyText() != midway; }, 2 * kPatienceMs))
        << "no copy followed the drag's end";
    const std::string kept = CopyText();
    ASSERT_TRUE(SaveBy(kTitle, "ctrl+s", doc)) << Output();
    EXPECT_EQ(kept, WithoutComments(DocumentFileText(doc))) << "the copy does not hold the points where the drag left them";
    EXPECT_EQ(Quit(kTitle), 0) << Output();
}
