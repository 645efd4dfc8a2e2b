// Every tool of the installation's scripts folder, driven as script_harness drives it (the same
// document steps, in this process) on a small document: a click, a drag that comes back to where
// it began, a drag and the tool's keys. Each gesture that changed the saved document is one undo
// step whose undo gives back the text saved before and whose redo the text after; one that
// changed nothing keeps no step and leaves the document unmodified.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bonelayer.h"
#include "grouplayer.h"
#include "harness_document.h"
#include "headless_view.h"
#include "image_format_registry.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "../lib_vorn/mesh_test_support.h"
#include "../lib_vorn/skeleton_test_support.h"
#include "qv_lua_console.h"
#include "qv_memstream.h"
#include "qv_message.h"
#include "script.h"
#include "script_interface.h"
#include "script_registry.h"
#include "shape_style_factory.h"
#include "vorn_module.h"
#include "vorndoc.h"

namespace {

namespace fs = std::filesystem;

std::string SavedText(VornDoc& doc)
{
    QV_MemStream stream;
    stream.Open(0);
    doc.Write(nullptr, &stream);
    return std::string(stream.Data(), size_t(stream.Position()));
}

// The saved text with every point, shape and bone unselected: what is selected is no step of the
// history of its own (selecting keeps none), and an undo gives back the selection of its step.
void Unselected(VornLayer* layer, std::vector<bool*>& flags)
{
    if (auto* vector = dynamic_cast<MeshLayer*>(layer)) {
        M_Mesh* mesh = vector->Mesh();
        for (int32_t i = 0; i < mesh->GetNumPoints(); i++)
            flags.push_back(&mesh->GetPoint(i)->fSelected);
        for (int32_t i = 0; i < mesh->GetNumShapes(); i++)
            flags.push_back(&mesh->GetShape(i)->fSelected);
    }
    if (auto* bones = dynamic_cast<BoneLayer*>(layer)) {
        M_Skeleton* skeleton = bones->Skeleton();
        for (int32_t i = 0; i < skeleton->GetNumBones(); i++)
            flags.push_back(&skeleton->GetBone(i)->fSelected);
    }
    if (auto* group = dynamic_cast<GroupLayer*>(layer)) {
        for (int32_t i = 0; i < group->CountLayers(); i++)
            Unselected(group->Layer(i), flags);
    }
}

std::string ContentText(VornDoc& doc)
{
    std::vector<bool*> flags;
    for (int32_t i = 0; i < doc.CountLayers(); i++)
        Unselected(doc.Layer(i), flags);
    std::vector<bool> kept;
    for (bool* flag : flags) {
        kept.push_back(*flag);
        *flag = false;
    }
    const std::string text = SavedText(doc);
    for (size_t i = 0; i < flags.size(); i++)
        *flags[i] = kept[i];
    return text;
}

// An action weighed by the content text and undo level from before it: one level and the
// modified mark exactly when the content changed, and Undo and Redo give back the texts before
// and after. Whether it changed goes into changed.
void WeighStep(VornDoc& doc, const std::string& before, int32_t level, bool& changed)
{
    const std::string after = ContentText(doc);
    changed = after != before;
    EXPECT_EQ(doc.fUndoLevel, level + (changed ? 1 : 0));
    EXPECT_EQ(doc.fDirty, changed);
    if (!changed || doc.fUndoLevel != level + 1)
        return;
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(ContentText(doc), before);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(ContentText(doc), after);
}

// A rig "Rig" of two bones along x (the first selected) holding a vector layer "Skin", and a
// vector layer "Sheet" of one filled square from -0.3 to 0.3 with its first two points selected.
void WriteFixture(const fs::path& path)
{
    VornDoc doc;
    doc.SetShape(200, 200);
    auto* rig = new BoneLayer;
    rig->SetName("Rig");
    M_Skeleton* skeleton = rig->Skeleton();
    for (int i = 0; i < 2; i++)
        AddRestBone(*skeleton, i - 1, { i == 0 ? 0.0f : 0.5f, 0 }, 0, 0.5f);
    skeleton->GetBone(0)->fSelected = true;
    skeleton->UpdateBoneMatrix(-1);
    auto* skin = new MeshLayer;
    skin->SetName("Skin");
    skin->Mesh()->AddLonePoint(QV_Vector2 { 0.2f, 0.3f }, 0);
    skin->Mesh()->AppendPoint(QV_Vector2 { 0.7f, 0.3f }, 0);
    rig->AddLayer(skin);
    doc.AddLayer(rig);
    auto* sheet = new MeshLayer;
    sheet->SetName("Sheet");
    M_Mesh* mesh = sheet->Mesh();
    const int32_t c = AddCurve(*mesh, { { -0.3f, -0.3f }, { 0.3f, -0.3f }, { 0.3f, 0.3f }, { -0.3f, 0.3f } }, true);
    AddShape(*mesh, { { c, 0 }, { c, 1 }, { c, 2 }, { c, 3 } });
    mesh->SelectNone();
    mesh->GetPoint(0)->fSelected = true;
    mesh->GetPoint(1)->fSelected = true;
    doc.AddLayer(sheet);
    doc.SetPath(path.c_str());
    ASSERT_EQ(doc.Save(""), 0);
}

class Lines : public QV_ConsoleLineSink {
public:
    void ConsoleLine(const char* text, rgb_color) override { fText += std::string(text) + "\n"; }
    std::string fText;
};

class ToolSteps : public ::testing::Test {
protected:
    ToolSteps()
        : folder(fs::path(::testing::TempDir()) / "tool_steps")
        , registry(&settings, OpenVornModule)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        ImageFormatRegistry::Init();
        RegisterShapeStyles();
        registry.fScriptsFolder = CELVANE_DATA_FOLDER;
        registry.fScriptsFolder.Append("scripts");
        registry.LoadScripts();
    }
    ~ToolSteps() override
    {
        QV_LuaConsole::FlushPending();
        ImageFormatRegistry::Free();
        fs::remove_all(folder);
    }
    fs::path folder;
    QV_Message settings;
    ScriptRegistry registry;
};

// A gesture that changed the document (what is selected aside) is one step, marks it modified,
// and its undo and redo give back the texts before and after; one that changed nothing keeps no
// step and leaves the mark alone. A drag that comes back to the pixel it began at counts as a
// click and keeps nothing when nothing changed, though the layer tools read the mouse through a
// layer the drag has moved meanwhile. The paint bucket does its work at the press and a drag
// of it is not weighed: telling whether a drag changed anything would save its layers again.
TEST_F(ToolSteps, AGestureIsOneStepWhenItChangesTheDocumentAndNoneWhenItDoesNot)
{
    const fs::path fixture = folder / "fixture.celv";
    WriteFixture(fixture);
    struct Gesture {
        const char* what;
        std::vector<std::string> words;
        bool key = false;
    };
    const Gesture gestures[] = {
        { "click away", { "0.8,-0.8", "0.8,-0.8" } },
        { "click a corner", { "0.3,0.3", "0.3,0.3" } },
        { "click inside", { "0.05,0.05", "0.05,0.05" } },
        { "there and back", { "0.3,0.3", "0.5,0.6", "0.3,0.3" } },
        { "there and back with Alt", { "0.3,0.3", "0.5,0.6", "0.3,0.3", "--alt" } },
        { "there and back with Shift", { "0.3,0.3", "0.5,0.6", "0.3,0.3", "--shift" } },
        { "there and back with Ctrl", { "0.3,0.3", "0.5,0.6", "0.3,0.3", "--ctrl" } },
        { "round a loop", { "-0.3,-0.3", "0.9,0.1", "0.2,0.8", "-0.3,-0.3" } },
        { "drag", { "0.3,0.3", "0.5,0.6" } },
        { "drag away", { "0.8,-0.8", "0.7,-0.6" } },
        { "Delete", { "delete" }, true },
        { "Return", { "return" }, true },
        { "Left", { "left" }, true },
        { "Up", { "up" }, true },
        { "Escape", { "escape" }, true },
        { "Tab", { "tab" }, true },
    };
    int32_t changes = 0;
    for (int32_t i = 0; i < registry.CountTools(); i++) {
        ToolScript* tool = registry.ToolAt(i);
        if (tool->fSpacer)
            continue;
        const std::string name = tool->fTableName.CString();
        for (const Gesture& gesture : gestures) {
            if (name == "QV_PaintBucket" && !gesture.key && gesture.words.front() != gesture.words.back())
                continue;
            for (const char* layer : { "Sheet", "Rig" }) {
                for (const char* frame : { "0", "10" }) {
                    SCOPED_TRACE(name + " " + gesture.what + " on " + layer + " at " + frame);
                    HarnessDocument document(&registry);
                    ASSERT_TRUE(document.Open(fixture.string()));
                    ASSERT_TRUE(document.SelectLayer(layer));
                    ASSERT_TRUE(document.SetFrame(frame));
                    VornDoc& doc = *document.fDoc;
                    {
                        ScriptInterface record(&doc, document.fView.get());
                        if (!tool->IsEnabled(&record))
                            continue;
                    }
                    ASSERT_TRUE(document.Tool(name));
                    doc.fDirty = false;
                    const std::string before = ContentText(doc);
                    const int32_t level = doc.fUndoLevel;
                    ASSERT_TRUE(gesture.key ? document.Key(gesture.words) : document.Drag(gesture.words));
                    bool changed = false;
                    ASSERT_NO_FATAL_FAILURE(WeighStep(doc, before, level, changed));
                    changes += changed ? 1 : 0;
                }
            }
        }
    }
    // The walk reached the tools' edits, not only their refusals.
    EXPECT_GT(changes, 100);
}

// The installation's menu scripts likewise, on each layer at frames 0 and 10, with the fixture's
// selection and with every point selected, without keys and with keys after frame 0: a run that
// changed something is one step, and one that changed nothing keeps none and says why in the
// console.
TEST_F(ToolSteps, AMenuScriptIsOneStepWhenItChangesTheDocumentAndSaysWhyWhenItDoesNot)
{
    const fs::path fixture = folder / "fixture.celv";
    WriteFixture(fixture);
    Lines lines;
    QV_LuaConsole::AddSink(&lines);
    int32_t changes = 0, refusals = 0;
    for (int32_t i = 0; i < registry.CountMenuScripts(); i++) {
        MenuScript* script = registry.MenuScriptAt(i);
        const std::string label = script->fUILabel.CString();
        for (const char* layer : { "Sheet", "Skin", "Rig" }) {
            for (const char* frame : { "0", "10" }) {
                for (int32_t variant = 0; variant < 4; variant++) {
                    SCOPED_TRACE(label + " on " + layer + " at " + frame + " variant " + std::to_string(variant));
                    HarnessDocument document(&registry);
                    ASSERT_TRUE(document.Open(fixture.string()));
                    ASSERT_TRUE(document.SelectLayer(layer));
                    ASSERT_TRUE(document.SetFrame(frame));
                    VornDoc& doc = *document.fDoc;
                    VornLayer* current = doc.GetSelectedLayer();
                    auto* vector = dynamic_cast<MeshLayer*>(current);
                    if ((variant & 1) && vector)
                        vector->Mesh()->SelectAll();
                    if (variant & 2) {
                        current->fAlpha.SetValue(5, 0.5f);
                        current->fAlpha.SetValue(15, 0.25f);
                    }
                    {
                        ScriptInterface record(&doc, document.fView.get());
                        if (!script->IsEnabled(&record))
                            continue;
                    }
                    doc.fDirty = false;
                    const std::string before = ContentText(doc);
                    const int32_t level = doc.fUndoLevel;
                    QV_LuaConsole::FlushPending();
                    lines.fText.clear();
                    ASSERT_TRUE(document.Menu(label));
                    QV_LuaConsole::FlushPending();
                    const std::string said = lines.fText;
                    bool changed = false;
                    ASSERT_NO_FATAL_FAILURE(WeighStep(doc, before, level, changed));
                    changes += changed ? 1 : 0;
                    refusals += changed ? 0 : 1;
                    EXPECT_EQ(said.empty(), changed) << said;
                }
            }
        }
    }
    QV_LuaConsole::RemoveSink(&lines);
    EXPECT_GT(changes, 0);
    EXPECT_GT(refusals, 0);
}

} // namespace
