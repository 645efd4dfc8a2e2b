#include <map>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "mesh_test_support.h"
#include "script_object_record.h"

namespace {

struct Seen {
    int calls = 0;
    bool elsewhere = false;
};

// Hook calls by (object, type), and whether any came on another thread than the test's.
std::map<std::pair<void*, std::string>, Seen> gSeen;
std::thread::id gTestThread;

void NoteGone(void*, void* object, const char* typeName)
{
    Seen& seen = gSeen[{ object, typeName }];
    seen.calls++;
    seen.elsewhere = seen.elsewhere || std::this_thread::get_id() != gTestThread;
}

char gState[] = "state";

void Record(void* object, const char* type)
{
    QV_ScriptObjectRecordAdd(gState, object, type);
}

// Closed curves of four points, each with a shape on it, every object and some of their members
// handed to a script; read back from an undo snapshot first where asked.
void FillRecorded(M_Mesh& mesh, int32_t squares, bool readBack)
{
    AddSquares(mesh, squares);
    if (readBack)
        ReadBackFromUndo(mesh);
    mesh.AddGroup("group");
    for (int32_t i = 0; i < mesh.fNumPoints; i++) {
        Record(mesh.fPoints[i], "M_Point");
        Record(&mesh.fPoints[i]->fAnimPos, "AnimVec2");
    }
    for (int32_t i = 0; i < mesh.fNumCurves; i++)
        Record(mesh.fCurves[i], "M_Curve");
    for (int32_t i = 0; i < mesh.fNumShapes; i++) {
        Record(mesh.fShapes[i], "M_Shape");
        Record(&mesh.fShapes[i]->fMyStyle, "M_Style");
        Record(&mesh.fShapes[i]->fMyStyle.fFillCol, "AnimColor");
    }
    Record(mesh.fGroups[0], "M_PointGroup");
}

// Emptying a mesh, small or large, made here or read back on several threads into its own
// memory, reaches the hook once for every object a script holds (its members included), on
// the emptying thread, and for nothing else.
TEST(MMeshEmpty, EveryHeldObjectIsReportedOnceOnTheEmptyingThread)
{
    gTestThread = std::this_thread::get_id();
    QV_ScriptObjectRecordSetHook(NoteGone);
    for (const auto& [squares, readBack] : { std::pair { 3, false }, { 6000, false }, { 6000, true } }) {
        SCOPED_TRACE(testing::Message() << squares << (readBack ? " read back" : ""));
        gSeen.clear();
        M_Mesh other;
        AddCurve(other, { { 0, 0 }, { 1, 0 } });
        Record(other.fPoints[0], "M_Point");
        const size_t before = QV_ScriptObjectRecordCount();
        M_Mesh mesh;
        FillRecorded(mesh, squares, readBack);
        const size_t held = QV_ScriptObjectRecordCount() - before;
        ASSERT_EQ(held, size_t(4 * 2 * squares + 4 * squares + 1));

        mesh.Empty();
        EXPECT_EQ(mesh.fNumPoints + mesh.fNumCurves + mesh.fNumShapes + mesh.fNumGroups, 0);
        EXPECT_EQ(QV_ScriptObjectRecordCount(), before);
        EXPECT_EQ(gSeen.size(), held);
        int wrong = 0;
        for (const auto& entry : gSeen)
            wrong += entry.second.calls != 1 || entry.second.elsewhere;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(gSeen.count({ other.fPoints[0], "M_Point" }), 0u);

        gSeen.clear();
        QV_ScriptObjectRecordForget(gState);
    }
    QV_ScriptObjectRecordSetHook(nullptr);
}

} // namespace
