// The installation's drawing, fill and workspace tools end to end: script_harness loads the
// scripts folder of data/, runs a tool's mouse, key and option steps on a small document, and
// the saved document is checked; undo after each edit gives the document back.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "harness_run.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "qv_filestream.h"
#include "vorndoc.h"

namespace {

// The arguments go on as one string after the --app option, so a step holding a space has to carry
// its own quotes, as --key ' ' does in the create shape case.
Result RunHarness(const std::string& arguments)
{
    return RunScriptHarness("--app " + std::string(CELVANE_SOURCE_DIR) + "/data " + arguments);
}

// Gives null both when the file can't be opened and when its content can't be read, so callers
// assert the pointer before using it.
std::unique_ptr<VornDoc> Load(const std::filesystem::path& path)
{
    QV_FileStream in;
    if (in.Open(path.c_str(), true) != 0)
        return nullptr;
    // A constructor can't return a status, so a failed read shows only in fReadFailed and has to
    // be tested before the document is handed out. The stream is a local and is gone once the
    // caller holds the document.
    auto doc = std::make_unique<VornDoc>(&in);
    if (doc->fReadFailed)
        return nullptr;
    return doc;
}

// The cast is unchecked: layer 0 must be a MeshLayer, which holds for documents that MakeInput()
// starts. A test that puts another kind of layer first can't use this or Summary().
M_Mesh* MeshOf(VornDoc& doc) { return static_cast<MeshLayer*>(doc.Layer(0))->Mesh(); }

// What a drawing tool may change, written out at the frame: points, curves, shapes.
std::string Summary(VornDoc& doc, int32_t frame)
{
    // Positions, widths and fill colours are read below without a frame argument, so the document
    // has to be moved to the frame first. It stays there afterwards: a caller that then reads such
    // values directly must set its own frame again.
    doc.SetCurFrame(frame);
    M_Mesh* mesh = MeshOf(doc);
    std::ostringstream out;
    // Four significant digits let two summaries be compared as text despite tiny rounding
    // differences: 0.50001 and 0.5 both print as 0.5.
    out.precision(4);
    for (int32_t i = 0; i < mesh->GetNumPoints(); i++) {
        M_Point* point = mesh->GetPoint(i);
        out << "p" << i << " " << point->fPos.x << "," << point->fPos.y << " w" << point->fWidth.value << "\n";
    }
    for (int32_t c = 0; c < mesh->GetNumCurves(); c++) {
        M_Curve* curve = mesh->GetCurve(c);
        out << "c" << c << (curve->fClosed ? " closed" : " open");
        // An entry is the point's index in the mesh, a slash and its curvature, with a trailing
        // "-" when the segment starting at that point is hidden. Hiding the second segment of a
        // three-point line therefore marks the middle entry.
        for (int32_t i = 0; i < curve->GetNumPoints(); i++)
            out << " " << mesh->GetPointID(curve->GetPoint(i)) << "/" << curve->GetCurvature(i, frame)
                << (curve->IsSegmentOn(i) ? "" : "-");
        out << "\n";
    }
    for (int32_t s = 0; s < mesh->GetNumShapes(); s++) {
        M_Shape* shape = mesh->GetShape(s);
        const rgb_color fill = shape->fMyStyle.fFillCol.value;
        // The casts make the channels print as numbers even if their type is a character type.
        // Alpha and the line's own colour are left out, so a comparison of summaries doesn't
        // notice a change in them.
        out << "s" << s << " edges " << shape->GetNumEdges() << (shape->fHasFill ? " fill" : "")
            << (shape->fHasOutline ? " line" : "") << " " << int(fill.r) << "," << int(fill.g) << ","
            << int(fill.b) << "\n";
    }
    return out.str();
}

// Gives a test its own folder, so the fixed file names used below, such as in.celv and out.celv,
// don't collide between tests. Within one test they are shared, and a later step overwrites them.
class DrawTools : public ::testing::Test {
protected:
    DrawTools()
        : folder(std::filesystem::path(::testing::TempDir())
            / ("draw_tools_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
    {
        // Clears what a run that ended before its destructor may have left, so that a stale file
        // can't be loaded as a fresh result.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    // Runs after a failed test too, so the saved documents are not there to look at afterwards;
    // the failure messages have to say enough.
    ~DrawTools() override { std::filesystem::remove_all(folder); }

    std::string Path(const char* name) const { return (folder / name).string(); }

    // A document of one vector layer "V", 320 x 240 (a pixel is 1/120), drawn on by the
    // harness's steps.
    void MakeInput(const std::string& steps)
    {
        {
            // The inner scope ends the document's life before the harness opens the same file.
            VornDoc doc;
            doc.SetShape(320, 240);
            auto* layer = new MeshLayer;
            layer->SetName("V");
            doc.AddLayer(layer);
            doc.SetSelLayer(layer);
            doc.SetPath(Path("in.celv").c_str());
            // ASSERT macros return from the function they stand in, which must be void. A failure
            // here ends this helper, not the test that called it.
            ASSERT_EQ(doc.Save(""), 0);
        }
        if (steps.empty())
            return;
        // The harness reads and writes the same file, so the tests find the drawn document under
        // in.celv whether or not there were steps.
        const Result made = RunHarness("--doc " + Path("in.celv") + " " + steps + " --save " + Path("in.celv"));
        ASSERT_EQ(made.status, 0) << made.output;
        // The exit status alone isn't enough: anything the harness prints during these steps
        // counts as a failure.
        ASSERT_EQ(made.output, "") << made.output;
    }

    std::filesystem::path folder;
};

TEST_F(DrawTools, EveryScriptLoadsIntoItsGroupWithIconAndCursor)
{
    const Result listed = RunHarness("--list");
    ASSERT_EQ(listed.status, 0) << listed.output;
    std::istringstream lines(listed.output);
    std::string line;
    int tools = 0;
    // Searching backwards from position 0 can match only at the start, so these rfind calls are
    // prefix tests. Menu lines are passed over, and a line that is neither menu nor tool stops the
    // test.
    while (std::getline(lines, line)) {
        if (line.rfind("menu\t", 0) == 0)
            continue;
        ASSERT_EQ(line.rfind("tool\t", 0), 0u) << "not a list line: " << line;
        std::vector<std::string> fields;
        std::istringstream split(line);
        // Empty fields between two tabs are kept, which keeps the later indices in place, but an
        // empty field after the last tab is not: "a", tab, "b", tab gives two fields.
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        // Checked before any index is used, and so for spacers as well; the highest fixed index
        // below is 10.
        ASSERT_GE(fields.size(), 13u) << line;
        if (fields[2] == "spacer")
            continue;
        tools++;
        EXPECT_NE(fields[3], "Other") << line;
        EXPECT_EQ(fields[5].size(), 1u) << "no shortcut: " << line;
        EXPECT_EQ(fields[7].substr(0, 3), "QV_") << line;
        EXPECT_EQ(fields[9], "1") << "no icon: " << line;
        EXPECT_EQ(fields[10], "1") << "no cursor: " << line;
        EXPECT_NE(fields.back(), "???") << "no description: " << line;
    }
    // Without this, a list with no tools in it would pass, since the loop would have nothing to
    // check.
    EXPECT_GT(tools, 0);
}

struct ToolCase {
    const char* name;
    const char* input; // harness steps that make the input document
    const char* steps; // the tool's steps on it
    // Both documents are passed as non-const because reading them can mean changing their current
    // frame. An ASSERT inside the function ends only that function, so the undo comparisons after
    // it still run.
    std::function<void(VornDoc& before, VornDoc& after)> check;
};

TEST_F(DrawTools, EachToolEditsTheDocumentAndUndoGivesItBack)
{
    const char* kRectangle = "--tool QV_Rectangle --drag -0.5,-0.5 0.5,0.5";
    // Two segments along y = 0: (-0.5, 0), (0, 0), (0.5, 0).
    const char* kLine = "--tool QV_AddPoint --drag -0.5,0 0,0 --drag 0.5,0 0.5,0 --select none";
    // Cases run in order but don't build on each other, since the input is made anew for each. The
    // rectangle starts with fill and outline on; --message 1 turns its fill off and --message 2
    // its outline, so inputs sending both contain points and a curve but no shape.
    const ToolCase kCases[] = {
        { "rectangle: four points on one closed curve and one filled, outlined shape", "", kRectangle,
            [](VornDoc&, VornDoc& after) {
                M_Mesh* mesh = MeshOf(after);
                ASSERT_EQ(mesh->GetNumPoints(), 4);
                ASSERT_EQ(mesh->GetNumCurves(), 1);
                EXPECT_TRUE(mesh->GetCurve(0)->fClosed);
                ASSERT_EQ(mesh->GetNumShapes(), 1);
                EXPECT_TRUE(mesh->GetShape(0)->fHasFill);
                EXPECT_TRUE(mesh->GetShape(0)->fHasOutline);
                EXPECT_NEAR(mesh->GetPoint(2)->fPos.x, 0.5, 1e-3);
            } },
        { "rectangle without its fill option: an outline only", "", "--tool QV_Rectangle --message 1 --drag -0.5,-0.5 0.5,0.5",
            [](VornDoc&, VornDoc& after) {
                M_Mesh* mesh = MeshOf(after);
                ASSERT_EQ(mesh->GetNumShapes(), 1);
                EXPECT_FALSE(mesh->GetShape(0)->fHasFill);
                EXPECT_TRUE(mesh->GetShape(0)->fHasOutline);
            } },
        { "oval with Shift: a circle of eight points", "", "--tool QV_Oval --drag -0.5,-0.5 0.5,0.2 --shift",
            [](VornDoc&, VornDoc& after) {
                M_Mesh* mesh = MeshOf(after);
                ASSERT_EQ(mesh->GetNumPoints(), 8);
                ASSERT_EQ(mesh->GetNumShapes(), 1);
                // Centre (0, 0), radius 0.5 on both axes.
                EXPECT_NEAR(mesh->GetPoint(0)->fPos.x, 0.5, 1e-3);
                // The dragged box is 1.0 wide and 0.7 high, and Shift takes the larger side for
                // both. Two of eight steps around the circle are a quarter turn, so point 2 is the
                // top.
                EXPECT_NEAR(mesh->GetPoint(2)->fPos.y, 0.5, 1e-3);
            } },
        { "freehand: a closed, filled curve along the path", "",
            "--tool QV_Freehand --drag -0.5,0 -0.3,0.3 0,0.4 0.3,0.3 0.5,0 0,-0.4",
            [](VornDoc&, VornDoc& after) {
                M_Mesh* mesh = MeshOf(after);
                EXPECT_EQ(mesh->GetNumPoints(), 6);
                ASSERT_EQ(mesh->GetNumCurves(), 1);
                // The drag stops at (0, -0.4), away from its start at (-0.5, 0), and the curve is
                // expected to be closed all the same.
                EXPECT_TRUE(mesh->GetCurve(0)->fClosed);
                ASSERT_EQ(mesh->GetNumShapes(), 1);
            } },
        { "add point on an edge: one more point on that curve", kLine, "--tool QV_AddPoint --drag -0.25,0 -0.25,0",
            [](VornDoc& before, VornDoc& after) {
                EXPECT_EQ(MeshOf(after)->GetNumPoints(), MeshOf(before)->GetNumPoints() + 1);
                EXPECT_EQ(MeshOf(after)->GetNumCurves(), 1);
                // The line had three points. Four on the same curve show that the new point was
                // inserted into it and not left loose or put on a second curve.
                EXPECT_EQ(MeshOf(after)->GetCurve(0)->GetNumPoints(), 4);
            } },
        { "add point off the curve extends the selected end", kLine,
            "--select 2 --tool QV_AddPoint --drag 0.8,0.2 0.9,0.3",
            [](VornDoc&, VornDoc& after) {
                M_Mesh* mesh = MeshOf(after);
                ASSERT_EQ(mesh->GetNumCurves(), 1);
                ASSERT_EQ(mesh->GetCurve(0)->GetNumPoints(), 4);
                // The new point follows the old end, index 2, and lies where the drag was
                // released, not where it was pressed at (0.8, 0.2).
                M_Point* end = mesh->GetCurve(0)->GetPoint(3);
                EXPECT_NEAR(end->fPos.x, 0.9, 1e-3);
                EXPECT_NEAR(end->fPos.y, 0.3, 1e-3);
            } },
        { "select points: a box, Shift adds a click, Ctrl removes; translate moves only those", kLine,
            "--tool QV_SelectPoints --drag -0.6,-0.1 0.1,0.1 --drag 0.5,0 0.5,0 --shift --drag -0.5,0 -0.5,0 --ctrl "
            "--tool QV_TranslatePoints --drag 0.5,0 0.5,0.25",
            [](VornDoc&, VornDoc& after) {
                M_Mesh* mesh = MeshOf(after);
                // The box takes points 0 and 1, the Shift click adds 2 and the Ctrl click removes
                // 0. That leaves 1 and 2 to move up by 0.25 while 0 stays.
                EXPECT_NEAR(mesh->GetPoint(0)->fPos.y, 0, 1e-3);
                EXPECT_NEAR(mesh->GetPoint(1)->fPos.y, 0.25, 1e-3);
                EXPECT_NEAR(mesh->GetPoint(2)->fPos.y, 0.25, 1e-3);
            } },
        { "translate at frame 12 keys the selected points there, frame 0 unchanged", kLine,
            "--frame 12 --select 0 --tool QV_TranslatePoints --drag -0.5,0 -0.5,0.5",
            [](VornDoc& before, VornDoc& after) {
                M_Mesh* mesh = MeshOf(after);
                EXPECT_TRUE(mesh->GetPoint(0)->fAnimPos.HasKey(12));
                EXPECT_FALSE(mesh->GetPoint(1)->fAnimPos.HasKey(12));
                EXPECT_EQ(Summary(after, 0), Summary(before, 0));
                // Summary() has just left this document at frame 0, so the frame must be set again
                // before the moved position is read.
                after.SetCurFrame(12);
                EXPECT_NEAR(mesh->GetPoint(0)->fPos.y, 0.5, 1e-3);
            } },
        { "translate with the grid snaps the pressed point", kLine,
            "--grid 12 --tool QV_TranslatePoints --drag 0,0 0.23,0.04",
            [](VornDoc&, VornDoc& after) {
                // 12 pixels of a 240-pixel height are 0.1 units.
                EXPECT_NEAR(MeshOf(after)->GetPoint(1)->fPos.x, 0.2, 1e-3);
                // The drag ends at (0.23, 0.04), and the nearest grid lines are 0.2 and 0.0.
                EXPECT_NEAR(MeshOf(after)->GetPoint(1)->fPos.y, 0.0, 1e-3);
            } },
        { "scale doubles the selection about its centre", kLine,
            "--select 0,1,2 --tool QV_ScalePoints --drag 0.5,0 1,0",
            [](VornDoc&, VornDoc& after) {
                // The centre of the three points is (0, 0). Dragging from 0.5 to 1 away from it is
                // a factor of 2, so -0.5 becomes -1.
                EXPECT_NEAR(MeshOf(after)->GetPoint(0)->fPos.x, -1, 1e-3);
                EXPECT_NEAR(MeshOf(after)->GetPoint(2)->fPos.x, 1, 1e-3);
            } },
        { "rotate turns the selection a quarter", kLine, "--select 0,1,2 --tool QV_RotatePoints --drag 0.5,0 0,0.5",
            [](VornDoc&, VornDoc& after) {
                EXPECT_NEAR(MeshOf(after)->GetPoint(2)->fPos.x, 0, 1e-3);
                EXPECT_NEAR(MeshOf(after)->GetPoint(2)->fPos.y, 0.5, 1e-3);
            } },
        { "curvature: a click makes the smooth point a corner", kLine, "--tool QV_Curvature --drag 0,0 0,0",
            [](VornDoc& before, VornDoc& after) {
                // Compared with the input and not with a fixed number, so the test doesn't depend
                // on the curvature a smooth point starts with.
                EXPECT_LT(MeshOf(after)->GetCurve(0)->GetCurvature(1, 0), MeshOf(before)->GetCurve(0)->GetCurvature(1, 0));
            } },
        { "delete edge removes the segment clicked", kLine, "--tool QV_DeleteEdge --drag 0.25,0 0.25,0",
            [](VornDoc&, VornDoc& after) {
                M_Mesh* mesh = MeshOf(after);
                int32_t segments = 0;
                for (int32_t c = 0; c < mesh->GetNumCurves(); c++)
                    segments += mesh->GetCurve(c)->GetNumPoints() - 1;
                // An open curve has one segment fewer than points. Summing over the curves gives 1
                // of the former 2 segments whether or not a leftover point keeps a curve of its
                // own, as such a curve adds 0.
                EXPECT_EQ(segments, 1);
            } },
        { "hide edge turns the clicked segment's line off", kLine, "--tool QV_HideEdge --drag 0.25,0 0.25,0",
            [](VornDoc&, VornDoc& after) {
                EXPECT_TRUE(MeshOf(after)->GetCurve(0)->IsSegmentOn(0));
                // Segment 0 runs from -0.5 to 0 and segment 1 from 0 to 0.5, so the click at 0.25
                // falls on segment 1.
                EXPECT_FALSE(MeshOf(after)->GetCurve(0)->IsSegmentOn(1));
            } },
        { "line width: a drag right widens the line at the point", kLine, "--tool QV_LineWidth --drag 0,0 0.5,0",
            [](VornDoc&, VornDoc& after) {
                after.SetCurFrame(0);
                EXPECT_GT(MeshOf(after)->GetPoint(1)->fWidth.value, 1.5f / 240);
            } },
        { "create shape: a space tap fills the selection", "--tool QV_Rectangle --message 1 --message 2 --drag -0.5,-0.5 0.5,0.5",
            "--select 0,1,2,3 --tool QV_CreateShape --key ' '",
            [](VornDoc&, VornDoc& after) {
                // The input was drawn with both options off and has no shape, so the one found
                // here was made by the tool.
                ASSERT_EQ(MeshOf(after)->GetNumShapes(), 1);
                EXPECT_TRUE(MeshOf(after)->GetShape(0)->fHasFill);
            } },
        { "create shape with its Line option: Return makes a line", "--tool QV_Rectangle --message 1 --message 2 --drag -0.5,-0.5 0.5,0.5",
            "--select 0,1,2,3 --tool QV_CreateShape --message 2 --key return",
            [](VornDoc&, VornDoc& after) {
                ASSERT_EQ(MeshOf(after)->GetNumShapes(), 1);
                EXPECT_FALSE(MeshOf(after)->GetShape(0)->fHasFill);
                EXPECT_TRUE(MeshOf(after)->GetShape(0)->fHasOutline);
            } },
        { "select shape then Delete removes the shape, keeping its points", kRectangle,
            "--tool QV_SelectShape --drag 0,0 0,0 --key delete",
            [](VornDoc&, VornDoc& after) {
                EXPECT_EQ(MeshOf(after)->GetNumShapes(), 0);
                EXPECT_EQ(MeshOf(after)->GetNumPoints(), 4);
            } },
        { "select shape: a click just outside the outline, within reach of it, picks the shape", kRectangle,
            "--tool QV_SelectShape --drag 0.505,0.1 0.505,0.1 --key delete",
            [](VornDoc&, VornDoc& after) { EXPECT_EQ(MeshOf(after)->GetNumShapes(), 0); } },
        { "select shape: a click beyond the shape's reach picks nothing", kRectangle,
            "--tool QV_SelectShape --drag 0.6,0.6 0.6,0.6 --key delete",
            [](VornDoc&, VornDoc& after) { EXPECT_EQ(MeshOf(after)->GetNumShapes(), 1); } },
    };
    for (const ToolCase& c : kCases) {
        SCOPED_TRACE(c.name);
        MakeInput(c.input);
        // One run saves twice, before and after a single --undo, so the undo works on the live
        // history and not on a reloaded file. The steps of a new case should amount to one edit.
        const Result run = RunHarness("--doc " + Path("in.celv") + " " + c.steps + " --save " + Path("out.celv") + " --undo --save " + Path("undone.celv"));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        auto before = Load(Path("in.celv"));
        auto after = Load(Path("out.celv"));
        auto undone = Load(Path("undone.celv"));
        ASSERT_TRUE(before && after && undone);
        c.check(*before, *after);
        EXPECT_EQ(Summary(*undone, 0), Summary(*before, 0));
        // Frame 12 is compared as well because a key left behind there, as the translate case
        // could leave, would not show at frame 0.
        EXPECT_EQ(Summary(*undone, 12), Summary(*before, 12));
    }
}

// Every tool that works on points takes the selected ones away on Delete and Backspace, with
// the edges and shapes that lose them, as one undo step; points not selected stay. A key with
// nothing selected changes nothing.
TEST_F(DrawTools, PointToolsDeleteTheSelectedPointsInOneUndoStep)
{
    // A filled square (points 0 to 3) beside a line of three points (4 to 6).
    MakeInput("--tool QV_Rectangle --drag -1,-0.5 -0.2,0.5 --tool QV_AddPoint --drag 0.2,0 0.5,0 --drag 0.8,0 0.8,0 "
              "--select none");
    // Each tool is tried with one of the two keys, alternating down the table, not with both.
    const struct {
        const char* tool;
        const char* key;
    } kTools[] = { { "QV_SelectPoints", "delete" }, { "QV_TranslatePoints", "backspace" },
        { "QV_ScalePoints", "delete" }, { "QV_RotatePoints", "backspace" }, { "QV_AddPoint", "delete" },
        { "QV_Curvature", "backspace" }, { "QV_DeleteEdge", "delete" }, { "QV_Freehand", "backspace" },
        { "QV_Rectangle", "delete" }, { "QV_Oval", "backspace" }, { "QV_CreateShape", "delete" },
        { "QV_LineWidth", "backspace" } };
    // Loaded once for all rows: the runs below save under other names, so in.celv stays as it was
    // made.
    auto before = Load(Path("in.celv"));
    ASSERT_TRUE(before);
    ASSERT_EQ(MeshOf(*before)->GetNumPoints(), 7);
    ASSERT_EQ(MeshOf(*before)->GetNumShapes(), 1);
    for (const auto& row : kTools) {
        SCOPED_TRACE(std::string(row.tool) + " " + row.key);
        // The first key press comes with nothing selected and is saved as untouched.celv. The
        // second has points 0 to 3 and 5 selected, and one --undo must then bring back all that it
        // removed.
        const Result run = RunHarness("--doc " + Path("in.celv") + " --select none --tool " + row.tool + " --key "
            + row.key + " --save " + Path("untouched.celv") + " --select 0,1,2,3,5 --key " + row.key + " --save "
            + Path("out.celv") + " --undo --save " + Path("undone.celv"));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        auto untouched = Load(Path("untouched.celv"));
        auto after = Load(Path("out.celv"));
        auto undone = Load(Path("undone.celv"));
        ASSERT_TRUE(untouched && after && undone);
        EXPECT_EQ(Summary(*untouched, 0), Summary(*before, 0));
        // The square and its shape are gone; the line's ends are left, on a curve of their own.
        M_Mesh* mesh = MeshOf(*after);
        // Five of seven points go, and the rest are renumbered: the line's former points 4 and 6,
        // at x = 0.2 and 0.8, are now 0 and 1.
        ASSERT_EQ(mesh->GetNumPoints(), 2) << Summary(*after, 0);
        EXPECT_NEAR(mesh->GetPoint(0)->fPos.x, 0.2, 1e-3);
        EXPECT_NEAR(mesh->GetPoint(1)->fPos.x, 0.8, 1e-3);
        EXPECT_EQ(mesh->GetNumCurves(), 1);
        EXPECT_EQ(mesh->GetNumShapes(), 0);
        EXPECT_EQ(Summary(*undone, 0), Summary(*before, 0));
    }
}

// The eyedropper takes one shape's style; the paint bucket gives it to another.
TEST_F(DrawTools, EyedropperThenPaintBucketCopiesAStyle)
{
    // Two drags with one tool make two shapes: shape 0 on the left, centred on x = -0.6, and shape
    // 1 on the right, centred on 0.6. The clicks below aim at these centres.
    MakeInput("--tool QV_Rectangle --drag -1,-0.5 -0.2,0.5 --drag 0.2,-0.5 1,0.5");
    {
        auto doc = Load(Path("in.celv"));
        ASSERT_TRUE(doc);
        MeshOf(*doc)->GetShape(0)->fMyStyle.fFillCol.SetValue(0, rgb_color { 200, 30, 40, 255 });
        // Load() gives the document a stream and not a path, so the path has to be set before it
        // can be saved back to its file.
        doc->SetPath(Path("in.celv").c_str());
        ASSERT_EQ(doc->Save(""), 0);
    }
    // Both tools act within one run, with the picked style passing from the first to the second.
    const Result run = RunHarness("--doc " + Path("in.celv")
        + " --tool QV_Eyedropper --drag -0.6,0 -0.6,0 --tool QV_PaintBucket --drag 0.6,0 0.6,0 --save " + Path("out.celv"));
    ASSERT_EQ(run.status, 0) << run.output;
    auto after = Load(Path("out.celv"));
    ASSERT_TRUE(after);
    after->SetCurFrame(0);
    const rgb_color second = MeshOf(*after)->GetShape(1)->fMyStyle.fFillCol.value;
    EXPECT_EQ(int(second.r), 200);
    EXPECT_EQ(int(second.g), 30);
    EXPECT_EQ(int(second.b), 40);
}

// A tool's option changed in one run comes back from the user settings in the next.
TEST_F(DrawTools, TheToolsOptionsAreKeptInThePreferences)
{
    MakeInput("");
    // Creates an empty settings file, so the first run starts with no stored options and both runs
    // are pointed at the same file.
    std::FILE* settings = std::fopen(Path("settings.txt").c_str(), "w");
    ASSERT_NE(settings, nullptr);
    std::fclose(settings);
    // Only changes the option: nothing is drawn or saved to the document, so the settings file is
    // all that can carry the change to the second run.
    const Result first = RunHarness("--settings " + Path("settings.txt") + " --doc " + Path("in.celv") + " --tool QV_Rectangle --message 2");
    ASSERT_EQ(first.status, 0) << first.output;
    const Result second = RunHarness("--settings " + Path("settings.txt") + " --doc " + Path("in.celv") + " --tool QV_Rectangle --drag -0.5,-0.5 0.5,0.5 --save " + Path("b.celv"));
    ASSERT_EQ(second.status, 0) << second.output;
    auto doc = Load(Path("b.celv"));
    ASSERT_TRUE(doc);
    ASSERT_EQ(MeshOf(*doc)->GetNumShapes(), 1);
    // The second run sends no --message, and a rectangle has an outline by default, so a missing
    // outline can come only from the stored option.
    EXPECT_FALSE(MeshOf(*doc)->GetShape(0)->fHasOutline) << "the outline option was not kept";
}

} // namespace
