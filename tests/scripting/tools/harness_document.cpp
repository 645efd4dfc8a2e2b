/*
 * Carries out the harness's document steps: Run picks one method by option, and that method parses
 * its words, acts on the document and answers true, or false where the step cannot run. The
 * document and its view are a pair, replaced together by Open. Tool makes a tool current, and
 * Drag, Key and Message refuse to run until it has. Select likewise needs a vector layer to be the
 * selected one. Scripts reach the document through ScriptInterface records made for the single
 * call, while the grid spacing lives in one object shared by the whole process.
 */
#include "harness_document.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grouplayer.h"
#include "headless_view.h"
#include "m_mesh.h"
#include "m_point.h"
#include "plat_unblocking_output.h"
#include "meshlayer.h"
#include "qv_keys.h"
#include "qv_layout_view.h"
#include "read_document.h"
#include "script.h"
#include "script_events.h"
#include "script_grid.h"
#include "script_interface.h"
#include "script_registry.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

// The first id of the tools' option messages.
constexpr int32_t kScriptMessageBase = -10000;

// The format must hold exactly one %s, since what is always passed; callers with nothing to name
// end theirs in %s and pass an empty string. The constant false lets a step fail with a single
// return statement.
bool Fail(const char* format, const std::string& what)
{
    // After the console's lines before it, for a reader of both.
    PlatDrainUnblockingOutput(1, 1000);
    std::fprintf(stderr, "script_harness: ");
    std::fprintf(stderr, format, what.c_str());
    std::fputc('\n', stderr);
    return false;
}

// Accepts a decimal number only if it is the whole text: "12" gives 12, while "12x" stops at the x
// and is refused. Empty text needs its own test, because strtol then leaves end on the terminating
// zero as if all had been read. out is written even when the answer is false.
bool ReadInt(const std::string& text, long& out)
{
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == 0;
}

// A spacing of 0 stands for no grid: it is neither shown nor snapped to, yet the reported spacing
// is then 20, so a caller gets a positive number in either state.
class HarnessGrid : public ScriptGridSource {
public:
    bool GridShown() override { return fSpacing > 0; }
    bool GridSnapping() override { return fSpacing > 0; }
    int32_t GridSpacing() override { return fSpacing > 0 ? fSpacing : 20; }

    int32_t fSpacing = 0;
};

// Outlives any HarnessDocument, so the pointer handed to SetScriptGridSource stays valid; Grid
// changes the spacing in place.
HarnessGrid gGrid;

// Searches depth first, a layer before its children, so of several layers with one name the first
// met wins. The match is exact, with case. Answers null when the subtree has none.
VornLayer* FindLayer(VornLayer* layer, const char* name)
{
    if (std::strcmp(layer->Name().CString(), name) == 0)
        return layer;
    if (!layer->IsGroupType())
        return nullptr;
    // The cast rests on the IsGroupType test above.
    auto* group = static_cast<GroupLayer*>(layer);
    for (int32_t i = 0; i < group->CountLayers(); i++) {
        if (VornLayer* found = FindLayer(group->Layer(i), name))
            return found;
    }
    return nullptr;
}

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// Takes the modifier words out of the arguments.
Modifiers TakeModifiers(std::vector<std::string>& arguments)
{
    Modifiers modifiers;
    std::vector<std::string> rest;
    for (const std::string& word : arguments) {
        if (word == "--shift")
            modifiers.shift = true;
        else if (word == "--ctrl")
            modifiers.ctrl = true;
        else if (word == "--alt")
            modifiers.alt = true;
        else
            rest.push_back(word);
    }
    // The other words keep their order, so "1,2 --shift 3,4" leaves "1,2" and "3,4", wherever the
    // modifiers stood.
    arguments = rest;
    return modifiers;
}

// Answers 0 for a name it does not know, which Key takes as failure.
int32_t KeyCode(const std::string& name)
{
    static const struct {
        const char* name;
        int32_t code;
    } kNames[] = { { "return", KEY_RETURN }, { "escape", KEY_ESCAPE }, { "tab", KEY_TAB },
        { "backspace", KEY_BACKSPACE }, { "delete", KEY_DELETE }, { "home", KEY_HOME }, { "end", KEY_END },
        { "pageup", KEY_PAGEUP }, { "pagedown", KEY_PAGEDOWN }, { "left", KEY_LEFT }, { "up", KEY_UP },
        { "right", KEY_RIGHT }, { "down", KEY_DOWN } };
    // One character is its own code, so "f" is the letter and not a function key. The cast keeps
    // bytes above 127 from turning negative.
    if (name.size() == 1)
        return uint8_t(name[0]);
    for (const auto& entry : kNames) {
        if (name == entry.name)
            return entry.code;
    }
    long number = 0;
    // Function key codes run downwards from KEY_F1: "f3" gives KEY_F1 - 2. "f0" and "f13" fall
    // outside the range and end as unknown.
    if (name.size() >= 2 && name[0] == 'f' && ReadInt(name.substr(1), number) && number >= 1 && number <= 12)
        return KEY_F1 - int32_t(number - 1);
    return 0;
}

} // namespace

// The view is built on fDoc's pointer, so fDoc must be initialised first; the member order in the
// class sees to that and also destroys the view before the document.
HarnessDocument::HarnessDocument(ScriptRegistry* registry)
    : fRegistry(registry)
    , fDoc(std::make_unique<VornDoc>())
    , fView(std::make_unique<HeadlessView>(fDoc.get()))
{
    SetScriptGridSource(&gGrid);
}

// Unregisters the grid source that the constructor set.
HarnessDocument::~HarnessDocument() { SetScriptGridSource(nullptr); }

// Keep this list in step with Run: an option named here without a branch there would be carried
// out as a save.
bool HarnessDocument::IsStep(const std::string& option)
{
    for (const char* step : { "--doc", "--frame", "--layer", "--select", "--grid", "--menu", "--tool", "--drag", "--key", "--save", "--message", "--undo", "--redo" }) {
        if (option == step)
            return true;
    }
    return false;
}

// These are the two steps whose methods call TakeModifiers; for them the command line's parser
// lets the modifier options through as arguments.
bool HarnessDocument::TakesModifiers(const std::string& option) { return option == "--drag" || option == "--key"; }

// Expects an option that IsStep accepts. Drag and Key come first because they count their own
// words; undo and redo take none, and the rest take exactly one.
bool HarnessDocument::Run(const std::string& option, const std::vector<std::string>& arguments)
{
    if (option == "--drag")
        return Drag(arguments);
    if (option == "--key")
        return Key(arguments);
    if (option == "--undo" || option == "--redo") {
        if (!arguments.empty())
            return Fail("%s takes no value", option);
        if (option == "--undo")
            fDoc->Undo();
        else
            fDoc->Redo();
        return true;
    }
    if (arguments.size() != 1)
        return Fail("%s takes one value", option);
    const std::string& value = arguments[0];
    if (option == "--doc")
        return Open(value);
    if (option == "--frame")
        return SetFrame(value);
    if (option == "--layer")
        return SelectLayer(value);
    if (option == "--select")
        return Select(value);
    if (option == "--grid")
        return Grid(value);
    if (option == "--menu")
        return Menu(value);
    if (option == "--tool")
        return Tool(value);
    if (option == "--message")
        return Message(value);
    return Save(value);
}

// When reading fails, the previous document and view stay in place.
bool HarnessDocument::Open(const std::string& path)
{
    VornDoc* doc = ReadDocument(path.c_str());
    if (!doc) {
        std::fflush(stdout);
        return false;
    }
    doc->SetPath(path.c_str());
    SayHeldLayerScripts(doc);
    // The view holds a pointer to the old document, so it must go before the reset frees that
    // document.
    fView.reset();
    fDoc.reset(doc);
    fView = std::make_unique<HeadlessView>(fDoc.get());
    return true;
}

bool HarnessDocument::SetFrame(const std::string& frame)
{
    long number = 0;
    if (!ReadInt(frame, number))
        return Fail("bad frame %s", frame);
    fDoc->SetCurFrame(int32_t(number));
    return true;
}

// Top-level layers are tried in index order, each with its whole subtree before the next.
bool HarnessDocument::SelectLayer(const std::string& name)
{
    for (int32_t i = 0; i < fDoc->CountLayers(); i++) {
        if (VornLayer* layer = FindLayer(fDoc->Layer(i), name.c_str())) {
            fDoc->SetSelLayer(layer);
            return true;
        }
    }
    return Fail("no layer named %s", name);
}

// Replaces the point selection. The list is checked in full before any point is touched, so a bad
// word leaves the old selection as it was.
bool HarnessDocument::Select(const std::string& list)
{
    VornLayer* layer = fDoc->GetSelectedLayer();
    if (!layer || layer->LayerType() != LT_VECTOR)
        return Fail("the current layer is no vector layer (%s)", list);
    M_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
    std::vector<bool> selected(size_t(mesh->GetNumPoints()), false);
    if (list != "none") {
        size_t start = 0;
        // With "0,2" the first round reads "0" and moves start to 2, the second finds no comma,
        // reads "2" and ends. The <= lets an empty list or a trailing comma produce an empty word,
        // which ReadInt refuses.
        while (start <= list.size()) {
            const size_t comma = list.find(',', start);
            const std::string word = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            long index = 0;
            if (!ReadInt(word, index) || index < 0 || index >= long(selected.size()))
                return Fail("no point %s", word);
            selected[size_t(index)] = true;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    // Writes every point, so those not listed are deselected and "none" clears all.
    for (int32_t i = 0; i < mesh->GetNumPoints(); i++)
        mesh->GetPoint(i)->fSelected = selected[size_t(i)];
    return true;
}

bool HarnessDocument::Grid(const std::string& pixels)
{
    long spacing = 0;
    if (!ReadInt(pixels, spacing) || spacing < 1 || spacing > 1024)
        return Fail("bad grid spacing %s", pixels);
    gGrid.fSpacing = int32_t(spacing);
    return true;
}

bool HarnessDocument::Menu(const std::string& label)
{
    for (int32_t i = 0; i < fRegistry->CountMenuScripts(); i++) {
        MenuScript* script = fRegistry->MenuScriptAt(i);
        if (label != script->fUILabel.CString())
            continue;
        // Put back after the run, so that a script which steps through frames leaves the document
        // on the frame it found.
        const int32_t frame = fDoc->CurFrame();
        {
            // The scope ends this record before the one for the run is made. A disabled script
            // ends the search, even if a later one has the same label.
            ScriptInterface record(fDoc.get(), fView.get());
            if (!script->IsEnabled(&record))
                return Fail("menu script %s is not enabled", label);
        }
        ScriptInterface record(fDoc.get(), fView.get());
        script->Run(&record);
        fDoc->SetCurFrame(frame);
        return true;
    }
    return Fail("no menu script labelled %s", label);
}

bool HarnessDocument::Tool(const std::string& name)
{
    for (int32_t i = 0; i < fRegistry->CountTools(); i++) {
        ToolScript* tool = fRegistry->ToolAt(i);
        if (tool->fSpacer || name != tool->fTableName.CString())
            continue;
        {
            ScriptInterface record(fDoc.get(), fView.get());
            if (!tool->IsEnabled(&record))
                return Fail("tool %s is not enabled", name);
        }
        // A button runs once and does not become current; the tool chosen before stays.
        if (tool->fButton) {
            ScriptInterface record(fDoc.get(), fView.get());
            tool->Run(&record);
            return true;
        }
        fTool = tool;
        // The layout is filled before UpdateWidgets runs, so widgets that the script makes in its
        // layout exist by then.
        QV_LayoutView layout(false, 4, 0, 0);
        {
            ScriptInterface record(fDoc.get(), fView.get());
            tool->DoLayout(&record, &layout);
        }
        ScriptInterface record(fDoc.get(), fView.get());
        tool->UpdateWidgets(&record);
        // The hook reads fTool, fDoc and fView when it is called, not when it is set, so it draws
        // whichever tool is current at that time.
        fView->fDrawHook = [this] {
            ScriptInterface drawRecord(fDoc.get(), fView.get());
            fTool->DrawMe(&drawRecord, fView.get());
        };
        return true;
    }
    return Fail("no tool named %s", name);
}

// Three points give down, moved, moved and up: the release repeats the last point after the move
// to it. All points are parsed first, so a bad one sends the tool nothing.
bool HarnessDocument::Drag(const std::vector<std::string>& words)
{
    if (!fTool)
        return Fail("no current tool%s", "");
    std::vector<std::string> arguments = words;
    const Modifiers modifiers = TakeModifiers(arguments);
    if (arguments.size() < 2)
        return Fail("a drag takes two points or more%s", "");
    std::vector<QV_Vector2> points;
    for (const std::string& word : arguments) {
        float x = 0, y = 0;
        char extra = 0;
        // The extra %c catches trailing text: "3,4" converts two items, "3,4x" three and "3" one.
        // The isfinite tests are needed because %f also reads "nan" and "inf".
        if (std::sscanf(word.c_str(), "%f,%f%c", &x, &y, &extra) != 2 || !std::isfinite(x) || !std::isfinite(y))
            return Fail("bad point %s", word);
        points.push_back(QV_Vector2 { x, y });
    }
    MouseEvent event(fView.get());
    event.shiftKey = modifiers.shift;
    event.ctrlKey = modifiers.ctrl;
    event.altKey = modifiers.alt;
    event.penPressure = 0;
    QV_Matrix transform;
    for (size_t i = 0; i < points.size(); i++) {
        // Asked again for each point, since the tool may have changed the layer during the
        // previous event.
        fView->LayerTransform(transform);
        event.pt = fView->DocToPixel(points[i].x, points[i].y);
        event.vec = HeadlessView::UnprojectToLayer(transform, points[i].x, points[i].y);
        // The start values are set once and stay in the event for the moves and the release.
        if (i == 0) {
            event.startPt = event.pt;
            event.startVec = event.vec;
        }
        ScriptInterface record(fDoc.get(), fView.get());
        if (i == 0)
            fTool->OnMouseDown(&record, &event);
        else
            fTool->OnMouseMoved(&record, &event);
        if (i + 1 == points.size()) {
            ScriptInterface upRecord(fDoc.get(), fView.get());
            fTool->OnMouseUp(&upRecord, &event);
        }
    }
    return true;
}

bool HarnessDocument::Key(const std::vector<std::string>& words)
{
    if (!fTool)
        return Fail("no current tool%s", "");
    std::vector<std::string> arguments = words;
    const Modifiers modifiers = TakeModifiers(arguments);
    if (arguments.size() != 1)
        return Fail("a key step takes one key%s", "");
    const int32_t code = KeyCode(arguments[0]);
    if (code == 0)
        return Fail("unknown key %s", arguments[0]);
    KeyEvent event;
    // The modifiers are packed as bits, so --shift with --alt gives 1 | 4 = 5.
    event.Fill(fView.get(), code, (modifiers.shift ? 1 : 0) | (modifiers.ctrl ? 2 : 0) | (modifiers.alt ? 4 : 0));
    ScriptInterface record(fDoc.get(), fView.get());
    fTool->OnKeyDown(&record, &event);
    return true;
}

bool HarnessDocument::Message(const std::string& offset)
{
    if (!fTool)
        return Fail("no current tool%s", "");
    long number = 0;
    if (!ReadInt(offset, number) || number < 0 || number > 1000)
        return Fail("bad message offset %s", offset);
    ScriptInterface record(fDoc.get(), fView.get());
    // Offset 5 is sent as -10000 + 5 = -9995.
    fTool->HandleMessage(&record, fView.get(), kScriptMessageBase + int32_t(number));
    return true;
}

// The document takes the new path before it is written and keeps it even if the save fails, in
// which case the reason Save filled in is reported.
bool HarnessDocument::Save(const std::string& path)
{
    fDoc->SetPath(path.c_str());
    QV_String reason;
    if (fDoc->Save("", &reason) != 0)
        return Fail("%s", reason.CString());
    return true;
}
