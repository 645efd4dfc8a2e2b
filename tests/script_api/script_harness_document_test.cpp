// script_harness's document steps end to end: a menu script's layers and a tool's point keys
// reach the saved file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "harness_run.h"

#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "qv_filestream.h"
#include "vorndoc.h"

namespace {

// Makes the parent folders first because an output stream does not create them. Binary mode keeps
// the line ends as given, and the temporary stream closes at the end of its statement, so the file
// is complete before a harness run opens it.
void Write(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class HarnessDocument : public ::testing::Test {
protected:
    HarnessDocument()
        : folder(std::filesystem::path(::testing::TempDir())
            / ("harness_document_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
    {
        // A run that was cut short can leave its folder behind. Clearing it first keeps an old
        // saved file from satisfying, or failing, a check on what this run wrote.
        std::filesystem::remove_all(folder);
        const std::filesystem::path scripts = folder / "scripts";
        // The script adds one group and one copy of it, so a document that starts with one layer
        // ends with three.
        Write(scripts / "menu" / "layers.lua",
            "Layers = {} ScriptName = 'Layers'\n"
            "function Layers:UILabel() return 'Add layers' end\n"
            "function Layers:Run(si)\n"
            "  local group = si:CreateNewLayer(VORN.LT_GROUP)\n"
            "  si:DuplicateLayer(group)\n"
            "  print('frame', si.frame, si.layerFrame)\n"
            "end\n");
        // Each callback prints what it was handed, so the event values can be checked as text.
        // SnapToGrid changes the vector in place, hence the copy in v. The pick goes through
        // si.view only while no global named view exists; with one, the line would print 1 instead
        // of the picked point.
        Write(scripts / "tool" / "keyer.lua",
            "Keyer = {} ScriptName = 'Keyer'\n"
            "function Keyer:DoLayout(si, layout) print('layout') end\n"
            "function Keyer:OnMouseDown(si, ev)\n"
            "  print(string.format('down %d %d %.2f %.2f %s', ev.pt.x, ev.pt.y, ev.vec.x, ev.vec.y, tostring(ev.shiftKey)))\n"
            "  local v = QV.Vector2:new_local() v.x = ev.vec.x v.y = ev.vec.y si:SnapToGrid(v)\n"
            "  print(string.format('snap %.2f %.2f %d', v.x, v.y, view and 1 or si.view:PickPoint(ev.pt)))\n"
            "end\n"
            "function Keyer:OnMouseMoved(si, ev) print(string.format('move %d %d', ev.startPt.x, ev.pt.x)) end\n"
            "function Keyer:OnMouseUp(si, ev) si:AddPointKeyframe(si.frame) print('up', si.layerFrame) end\n"
            "function Keyer:OnKeyDown(si, ev) print('key', ev.key, ev.keyCode, tostring(ev.ctrlKey)) end\n");
        Write(scripts / "tool" / "_tool_list.txt", "tool keyer K");

        VornDoc doc;
        doc.SetShape(160, 80);
        auto* points = new MeshLayer;
        points->SetName("Pts");
        // The offset makes the two clocks differ: document frame 12 is layer frame 12 + 5 = 17, so
        // a key or a printout using the wrong one shows up.
        points->SetTimingOffset(5);
        doc.AddLayer(points);
        M_Mesh* mesh = points->Mesh();
        // These two calls leave three points in the mesh, which is why points 0 and 2 can be
        // selected below and point 7 cannot.
        mesh->AddPoint(QV_Vector2 { 0.5f, 0.5f }, -1, 0);
        mesh->AddPoint(QV_Vector2 { -0.5f, -0.5f }, 1, 0);
        doc.SetPath((folder / "in.vorn").c_str());
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(doc.Save(""), 0);
    }
    ~HarnessDocument() override { std::filesystem::remove_all(folder); }

    std::string Harness(const std::string& steps)
    {
        return "--app " + folder.string() + " --doc " + (folder / "in.vorn").string() + " " + steps;
    }

    std::filesystem::path folder;
};

TEST_F(HarnessDocument, MenuLayersAndToolKeysReachTheSavedFile)
{
    const std::filesystem::path out = folder / "out.vorn";
    // Steps run from left to right, and a modifier follows the step it belongs to: --shift applies
    // to the first drag and --ctrl to the key a. Pts is chosen a second time so that the tool
    // works on it after the menu script has made other layers.
    const Result result = RunScriptHarness(Harness("--frame 12 --layer Pts --select 0,2 --grid 20 --menu 'Add layers' "
                                             "--layer Pts --tool Keyer --drag 0.25,-0.25 0.5,0.5 --shift --drag 0.5,0.5 0,0 --key a --ctrl "
                                             "--key escape --save "
        + out.string()));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("frame\t12\t17"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("layout"), std::string::npos);
    // (w/2 + X h/2, h/2 - Y h/2) for 160 x 80: (90, 50); the layer has no transform.
    EXPECT_NE(result.output.find("down 90 50 0.25 -0.25 true"), std::string::npos) << result.output;
    // At 40 pixels to a unit, a grid of 20 has a line every 0.5, so 0.25 and -0.25 move out to 0.5
    // and -0.5. The -1 means that no point was picked at the press.
    EXPECT_NE(result.output.find("snap 0.50 -0.50 -1"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("move 90 100"), std::string::npos);
    // The canvas picks the point whose marker is under the pointer.
    EXPECT_NE(result.output.find("snap 0.50 0.50 0"), std::string::npos) << result.output;
    // The start point stays at the press, x = 90, while the pointer has reached 80 + 0.5 * 40 =
    // 100.
    EXPECT_NE(result.output.find("up\t17"), std::string::npos);
    EXPECT_NE(result.output.find("key\ta\t97\ttrue"), std::string::npos) << result.output;
    // The escape key reports false for ctrl, so the modifier given to the key before it does not
    // carry over.
    EXPECT_NE(result.output.find("\t-2\tfalse"), std::string::npos) << result.output;

    QV_FileStream in;
    ASSERT_EQ(in.Open(out.c_str(), true), 0);
    VornDoc saved(&in);
    // A constructor has no return value, so a failed read is known only from this flag and must be
    // ruled out before the layers are used.
    ASSERT_FALSE(saved.fReadFailed);
    ASSERT_EQ(saved.CountLayers(), 3);
    EXPECT_STREQ(saved.Layer(0)->Name().CString(), "Pts");
    EXPECT_STREQ(saved.Layer(1)->Name().CString(), "Layer 2");
    EXPECT_STREQ(saved.Layer(2)->Name().CString(), "Layer 3");
    M_Mesh* mesh = static_cast<MeshLayer*>(saved.Layer(0))->Mesh();
    ASSERT_EQ(mesh->GetNumPoints(), 3);
    // The tool passed document frame 12, yet the key stands at layer frame 17. Only the selected
    // points 0 and 2 have it; point 1 shows that the drags did not key the whole mesh.
    EXPECT_TRUE(mesh->GetPoint(0)->fAnimPos.HasKey(17));
    EXPECT_FALSE(mesh->GetPoint(1)->fAnimPos.HasKey(17));
    EXPECT_TRUE(mesh->GetPoint(2)->fAnimPos.HasKey(17));
}

TEST_F(HarnessDocument, StepsThatCannotRunSayWhyAndSaveNothing)
{
    const std::filesystem::path out = folder / "never.vorn";
    // Each row pairs steps that must fail with a part of the message expected for them. The bad
    // point comes after a valid tool, and point 7 after a valid point 0, so just one thing is
    // wrong in each.
    const struct {
        const char* steps;
        const char* why;
    } kCases[] = {
        { "--layer Nowhere", "no layer named Nowhere" },
        { "--menu 'No such'", "no menu script labelled No such" },
        { "--tool nothing", "no tool named nothing" },
        { "--drag 0,0 1,1", "no current tool" },
        { "--tool Keyer --drag 0,0 x,1", "bad point x,1" },
        { "--layer Pts --select 0,7", "no point 7" },
    };
    for (const auto& c : kCases) {
        // Saving is the last step, so the absence of the file shows that the run stopped at the
        // failing one. The rows share one output path, and a file written by an early row would
        // fail the later ones too.
        const Result result = RunScriptHarness(Harness(std::string(c.steps) + " --save " + out.string()));
        EXPECT_EQ(result.status, 1) << c.steps;
        EXPECT_NE(result.output.find(c.why), std::string::npos) << c.steps << ": " << result.output;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.steps;
    }
    const Result missing = RunScriptHarness("--doc " + (folder / "missing.vorn").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot open"), std::string::npos);
}

// A script's EPS import reads the drawing as the program does, and one it cannot use says why.
TEST_F(HarnessDocument, ScriptsImportDrawingsAndHearWhyNot)
{
    // The first drawing is a filled triangle, which can become a layer. The second holds nothing
    // but text, which gives the importer nothing to use.
    Write(folder / "triangle.eps", "%!PS-Adobe-3.0 EPSF-3.0\n10 20 m\n30 20 l\n30 40 l\nf\n");
    Write(folder / "words.eps", "%!PS-Adobe-3.0 EPSF-3.0\n/Times findfont 12 scalefont setfont\n(Hi) show\n");
    Write(folder / "scripts" / "menu" / "eps.lua",
        "Eps = {} ScriptName = 'Eps'\n"
        "function Eps:UILabel() return 'Import drawings' end\n"
        "function Eps:Run(si)\n"
        "  si:ImportEPS('" + (folder / "triangle.eps").string() + "')\n"
        "  si:ImportEPS('" + (folder / "words.eps").string() + "')\n"
        "  print('layers', si.document:CountLayers())\n"
        "end\n");
    const Result result = RunScriptHarness(Harness("--menu 'Import drawings'"));
    // The status stays 0 although one import fails: that is reported on the console and the script
    // carries on to its last line. The count is the fixture's one layer plus one for the triangle.
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("layers\t2"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Nothing could be imported from \"words.eps\"."), std::string::npos) << result.output;
}

} // namespace
