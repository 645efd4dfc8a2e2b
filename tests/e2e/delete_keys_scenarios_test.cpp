// The keys that delete, as a user presses them in the real program: with a point tool, the
// points Select All chose go on Delete, Backspace, Edit > Clear and Edit > Cut, in one undo
// step. The saved document judges.
#include <cstring>
#include <sstream>

#include "celvane_session.h"
#include "red_square.h"

namespace {

const char* kTitle = "square.celv - Celvane";
constexpr int kEditMenu = 1;
// Undo, Redo, a separator, Cut, Copy, Paste, Clear.
constexpr int kClearItem = 6;

class DeleteKeyScenarios : public CelvaneSession {
protected:
    // work/square.celv: one vector layer holding a red square, nothing selected.
    std::string WriteSquare()
    {
        WriteRedSquareDocument(fRoot.File("work/square.celv"));
        return fRoot.File("work/square.celv");
    }
    // The saved mesh's counts, "points N curves N shapes N".
    std::string SavedCounts()
    {
        std::istringstream lines(fRoot.Get("work/square.celv"));
        std::string counts;
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t start = line.find_first_not_of("\t ");
            if (start == std::string::npos)
                continue;
            for (const char* word : { "points ", "curves ", "shapes " }) {
                if (line.compare(start, std::strlen(word), word) == 0)
                    counts += (counts.empty() ? "" : " ") + line.substr(start);
            }
        }
        return counts;
    }
};

// Each row: a point tool's key, then the way its selection is deleted (keys, or Edit > Clear).
TEST_F(DeleteKeyScenarios, PointToolsDeleteTheSelectedPointsInOneUndoStep)
{
    const std::string doc = WriteSquare();
    Start({ doc });
    ASSERT_TRUE(WaitForTitle(kTitle)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kTitle, window));
    const std::string square = "points 4 curves 1 shapes 1";
    ASSERT_EQ(SavedCounts(), square);
    const struct {
        const char* tool;
        const char* keys; // null for Edit > Clear
    } kRows[] = { { "s", "Delete" }, { "s", nullptr }, { "t", "BackSpace" }, { "y", nullptr }, { "a", "Delete" },
        { "s", "ctrl+x" } };
    for (const auto& row : kRows) {
        SCOPED_TRACE(std::string(row.tool) + ", then " + (row.keys ? row.keys : "Edit > Clear"));
        KeysTo(kTitle, row.tool);
        KeysTo(kTitle, "ctrl+a");
        if (row.keys)
            KeysTo(kTitle, row.keys);
        else {
            // The menu is seen open by what changes under it: the tool's options bar, redrawn for
            // the tool just chosen, must have settled first.
            SteadyShot("settled", { window.x, window.y, window.width, 200 });
            ChooseMenuItem(window, kEditMenu, kClearItem);
        }
        EXPECT_TRUE(SaveBy(kTitle, "ctrl+s", doc)) << "nothing changed to save";
        EXPECT_EQ(SavedCounts(), "points 0 curves 0 shapes 0");
        EXPECT_TRUE(SaveBy(kTitle, "ctrl+z ctrl+s", doc));
        EXPECT_EQ(SavedCounts(), square) << "one undo gives the square back";
    }
    EXPECT_EQ(Quit(kTitle), 0) << Output();
}

} // namespace
