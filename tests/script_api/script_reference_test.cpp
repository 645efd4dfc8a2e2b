// The scripting reference against what a script can reach: every callback the program calls on
// a script's table (read from the sources that make the calls), every function and constant the
// real Lua state's modules hold, each with its entry; and the examples of the menu-script and
// layer-script pages, taken from the pages and run through script_harness.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness_run.h"

#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"
#include "qv_filestream.h"
#include "script_reference.h"
#include "vorndoc.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of every <pre class=example> of a page, its entities read back.
std::vector<std::string> Examples(const std::string& page)
{
    std::vector<std::string> examples;
    const std::string open = "<pre class=example>\n";
    for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const size_t begin = at + open.size();
        std::string text = page.substr(begin, page.find("</pre>", begin) - begin);
        for (const auto& [entity, c] : { std::pair { "&lt;", "<" }, { "&gt;", ">" }, { "&amp;", "&" } }) {
            for (size_t e = text.find(entity); e != std::string::npos; e = text.find(entity, e + 1))
                text.replace(e, std::string(entity).size(), c);
        }
        examples.push_back(text);
    }
    return examples;
}

class ScriptReference : public ::testing::Test {
protected:
    ScriptReference()
        : folder(fs::path(::testing::TempDir()) / "script_reference")
    {
        fs::remove_all(folder);
        fs::create_directories(folder / "app/scripts");
    }
    ~ScriptReference() override { fs::remove_all(folder); }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    // A 320 x 240 document with one vector layer "V" holding two points, and a layer script
    // when one is given.
    void WriteDocument(const std::string& layerScript)
    {
        VornDoc doc;
        doc.SetShape(320, 240);
        auto* layer = new MeshLayer;
        layer->SetName("V");
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        layer->Mesh()->AddLonePoint(QV_Vector2 { 0.2f, 0.1f }, 0);
        layer->Mesh()->AppendPoint(QV_Vector2 { 0.5f, -0.3f }, 0);
        if (!layerScript.empty()) {
            EXPECT_TRUE(layer->SetLayerScript(layerScript.c_str()));
        }
        doc.SetPath(Path("in.celv").c_str());
        EXPECT_EQ(doc.Save(""), 0);
    }

    std::unique_ptr<VornDoc> Load(const std::string& name) const
    {
        QV_FileStream in;
        if (in.Open(Path(name).c_str(), true) != 0)
            return nullptr;
        auto doc = std::make_unique<VornDoc>(&in);
        return doc->fReadFailed ? nullptr : std::move(doc);
    }

    fs::path folder;
};

// The names the program calls on a script's table or looks up as its globals, as the calling
// code spells them.
std::set<std::string> CallbackNames()
{
    std::set<std::string> names;
    const std::regex call(R"re(\b(?:ReadText|Call|MouseCall)\("([A-Za-z]+)")re");
    const std::regex begin(R"re(BeginScriptCall\([^,]*,([^)]*)\))re");
    const std::regex global(R"re(LookUp\(nullptr, "([A-Za-z]+)"\))re");
    // The layer scripts' own globals are read by name (LayerScript).
    const std::regex layerGlobal(R"re(lua_pushliteral\(fState, "([A-Za-z]+)"\);\s*lua_rawget)re");
    const std::regex literal("\"([A-Za-z]+)\"");
    for (const char* source :
        { "/scripting/script.cpp", "/scripting/qv/qv_simple_dialog.cpp", "/scripting/qv_lua_context.cpp" }) {
        const std::string text = Read(std::string(CELVANE_SOURCE_DIR) + source);
        EXPECT_FALSE(text.empty()) << source;
        for (const std::regex* pattern : { &call, &global, &layerGlobal }) {
            for (std::sregex_iterator m(text.begin(), text.end(), *pattern), end; m != end; ++m)
                names.insert((*m)[1]);
        }
        for (std::sregex_iterator m(text.begin(), text.end(), begin), end; m != end; ++m) {
            const std::string arguments = (*m)[1];
            for (std::sregex_iterator l(arguments.begin(), arguments.end(), literal); l != end; ++l)
                names.insert((*l)[1]);
        }
    }
    return names;
}

TEST_F(ScriptReference, EveryCallbackModuleFunctionAndConstantHasAnEntry)
{
    const fs::path reference = folder / "ref";
    ScriptReferenceReport report;
    ASSERT_TRUE(BuildScriptReference(SCRIPT_STRUCTURE,
        (std::string(CELVANE_SOURCE_DIR) + "/scripting/script_descriptions.txt").c_str(), reference.c_str(),
        &report));
    EXPECT_TRUE(report.missing.empty());

    // The hand-written pages: a callback's entry is an anchor named after it.
    std::string handPages;
    for (const auto& entry :
        fs::directory_iterator(std::string(CELVANE_SOURCE_DIR) + "/data/Help/scripting")) {
        if (entry.path().extension() == ".html")
            handPages += Read(entry.path());
    }
    const std::set<std::string> callbacks = CallbackNames();
    for (const char* known : { "OnMouseDown", "DrawMe", "HandleMessage", "LayerScript", "OnValidate" })
        EXPECT_EQ(callbacks.count(known), 1u) << known << " not found in the calling code";
    std::string unlisted;
    for (const std::string& name : callbacks) {
        if (handPages.find("id=\"" + name + "\"") == std::string::npos)
            unlisted += " callback:" + name;
    }

    // What the modules of the real Lua state hold, functions and numbers.
    std::ofstream(Path("walk.lua")) << R"(
local function walk(prefix, t)
    for k, v in pairs(t) do
        if type(v) == "number" then print("constant " .. prefix .. k)
        elseif type(v) == "function" then print("function " .. prefix .. k) end
    end
end
walk("QV.", QV); walk("QV.GUI.", QV.GUI); walk("VORN.", VORN)
)";
    const Result run = RunScriptHarness("--app " + Path("app") + " " + Path("walk.lua"));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string functions = Read(reference / "functions.html");
    const std::string constants = Read(reference / "constants.html");
    EXPECT_EQ(functions.find("***"), std::string::npos);
    EXPECT_EQ(constants.find("***"), std::string::npos);
    std::istringstream lines(run.output);
    int reached = 0;
    for (std::string kind, name; lines >> kind >> name; reached++) {
        const std::string& page = kind == "constant" ? constants : functions;
        if (page.find("id=\"" + name + "\"") == std::string::npos)
            unlisted += " " + kind + ":" + name;
    }
    EXPECT_GT(reached, 100);
    EXPECT_EQ(unlisted, "") << "reachable from a script without an entry in the reference";

    // The classes folder is readable by every user, as the rest of the installation.
    EXPECT_EQ(
        fs::status(reference / "classes").permissions() & fs::perms::others_read, fs::perms::others_read);
    EXPECT_EQ(
        fs::status(reference / "classes").permissions() & fs::perms::others_exec, fs::perms::others_exec);
}

// The menu-script page's example, saved in a sub-folder of the menu folder, is an item of that
// sub-menu and mirrors the layer's points at the current frame.
TEST_F(ScriptReference, TheMenuScriptPagesExampleRuns)
{
    const auto examples
        = Examples(Read(std::string(CELVANE_SOURCE_DIR) + "/data/Help/scripting/menu_scripts.html"));
    ASSERT_EQ(examples.size(), 1u);
    fs::create_directories(folder / "app/scripts/menu/Points");
    std::ofstream(Path("app/scripts/menu/Points/mirror_points.lua")) << examples[0];
    WriteDocument("");

    const Result list = RunScriptHarness("--app " + Path("app") + " --list");
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("menu\t0\tPoints\tMirror Points\t"), std::string::npos) << list.output;

    const Result run = RunScriptHarness("--app " + Path("app") + " --doc " + Path("in.celv")
        + " --menu 'Mirror Points' --save " + Path("out.celv"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    auto doc = Load("out.celv");
    ASSERT_TRUE(doc);
    M_Mesh* mesh = static_cast<MeshLayer*>(doc->Layer(0))->Mesh();
    ASSERT_EQ(mesh->GetNumPoints(), 2);
    EXPECT_NEAR(mesh->GetPoint(0)->fPos.x, -0.2f, 1e-6);
    EXPECT_NEAR(mesh->GetPoint(0)->fPos.y, 0.1f, 1e-6);
    EXPECT_NEAR(mesh->GetPoint(1)->fPos.x, -0.5f, 1e-6);
    EXPECT_NEAR(mesh->GetPoint(1)->fPos.y, -0.3f, 1e-6);
}

// The layer-script page's example as a layer's script: at frames 12 and 36 (a quarter and three
// quarters of its 48-frame sway) the layer stands a tenth of a unit right and left.
TEST_F(ScriptReference, TheLayerScriptPagesExampleRuns)
{
    const auto examples
        = Examples(Read(std::string(CELVANE_SOURCE_DIR) + "/data/Help/scripting/layer_scripts.html"));
    ASSERT_EQ(examples.size(), 1u);
    std::ofstream(Path("sway.lua")) << examples[0];
    WriteDocument(Path("sway.lua"));
    // A menu script that reports where the layer stands.
    fs::create_directories(folder / "app/scripts/menu");
    std::ofstream(Path("app/scripts/menu/probe.lua"))
        << "Probe = {}\nScriptName = \"Probe\"\nfunction Probe:UILabel() return \"Probe\" end\n"
           "function Probe:Run(si)\n"
           "    print(string.format('%.4f', si.document:Layer(0).fTranslation.value.x))\nend\n";

    const Result run = RunScriptHarness("--allow-scripts --app " + Path("app") + " --doc " + Path("in.celv")
        + " --frame 12 --menu Probe --frame 36 --menu Probe --frame 48 --menu Probe");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "0.1000\n-0.1000\n-0.0000\n");
}

} // namespace
