/*
 * Runs the Lua files of the utility, menu and tool folders in one shared state and keeps a
 * MenuScript or ToolScript for each usable menu or tool file. LoadScripts unloads what is there,
 * then loads the three folders in that order, and reads the preferences once both lists are
 * complete. Menu and tool files take the same path: a check of the file, a run that leaves the
 * global ScriptName, and a ReadInfo of the table so named. A file that fails at one of these steps
 * is skipped and the loading goes on with the next. The two lists own their entries until
 * UnloadScripts saves their preferences and deletes them.
 */
#include "script_registry.h"

#include <cctype>
#include <cstdio>
#include <string>

extern "C" {
#include <lua.h>
}

#include "app_folders.h"
#include "image_file.h"
#include "interface_colors.h"
#include "plat_files.h"
#include "qv_gui_module.h"
#include "qv_lua_console.h"
#include "qv_module.h"
#include "script.h"
#include "script_file_check.h"
#include "script_folder.h"
#include "script_prefs.h"
#include "tool_list_reader.h"

namespace {

constexpr uint32_t kMissingNameColor = 0xff0000ff;

std::string LastComponent(const std::string& path)
{
    // "/s/tool/Pen.lua" gives "Pen.lua"; a path without a slash comes back whole, and one that
    // ends in a slash gives an empty string.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Lowered(std::string text)
{
    // The cast matters for bytes above 127: where char is signed they would reach std::tolower as
    // negative numbers, for which its behaviour is undefined.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Says what keeps the script file from loading, or what is odd in one that loads, naming the
// file; true when it may load.
bool ScriptFileMayLoad(const char* kind, const std::string& path)
{
    const ScriptFileCheck check = CheckScriptFile(path);
    if (!check.refusal.empty()) {
        const std::string line
            = std::string("The ") + kind + " " + path + " could not be loaded: " + check.refusal + ".";
        QV_LuaConsole::Print(line.c_str(), kMissingNameColor);
        return false;
    }
    if (!check.note.empty()) {
        const std::string line = std::string("The ") + kind + " " + path + " was loaded, but " + check.note + ".";
        QV_LuaConsole::Print(line.c_str(), kMissingNameColor);
    }
    return true;
}

// The tool list's text; false when there is none or it cannot be read, which is said: its tools
// still load, in the group of the unlisted ones.
bool ReadToolList(const std::string& path, std::string& text)
{
    // An absent list returns without a console line; only a list that is there but cannot be read
    // gets one.
    if (PlatNameIsAbsent(path))
        return false;
    std::string problem;
    std::FILE* file = PlatOpenForReading(path, &problem);
    const int64_t size = file ? PlatOpenFileSize(file) : 0;
    // Checked before the text is resized, so that an oversized file never has memory set aside for
    // it.
    if (file && size > kMaxScriptFileBytes)
        problem = "it is more than the 16 MB a tool list may hold";
    if (file && problem.empty()) {
        text.resize(size_t(size > 0 ? size : 0));
        // The second resize cuts the text to the bytes that fread delivered, so a short read
        // leaves no zero bytes at the end. With empty text the read is skipped.
        text.resize(text.empty() ? 0 : std::fread(text.data(), 1, text.size(), file));
        if (std::ferror(file))
            problem = "the disk could not read it";
    }
    if (file)
        std::fclose(file);
    if (problem.empty())
        return true;
    problem = PlatProblemReason(problem, path, "a tool list");
    const std::string line
        = "The tool list " + path + " could not be read: " + problem + "; its tools are shown under Other.";
    QV_LuaConsole::Print(line.c_str(), kMissingNameColor);
    return false;
}

} // namespace

ScriptRegistry::ScriptRegistry(QV_Message* userSettings, ModuleOpener openDocumentModule)
    : fScriptsFolder(AppFolder())
    , fUserSettings(userSettings)
{
    fScriptsFolder.Append("scripts");
    fMenuScripts.SetCapacity(4);
    fTools.SetCapacity(4);
    // The modules go into the state before a script can run: the constructor loads none itself and
    // leaves that to LoadScripts.
    OpenQVModule(fState);
    OpenQVGUIModule(fState);
    RegisterSimpleDialogSupport(fState);
    if (openDocumentModule)
        openDocumentModule(fState);
}

ScriptRegistry::~ScriptRegistry()
{
    UnloadScripts();
}

MenuScript* ScriptRegistry::MenuScriptAt(int32_t index) const
{
    // The list holds untyped pointers, so the cast relies on nothing but MenuScript objects being
    // appended to fMenuScripts.
    return index >= 0 && index < fMenuScripts.fCount ? static_cast<MenuScript*>(fMenuScripts.fItems[index])
                                                     : nullptr;
}

ToolScript* ScriptRegistry::ToolAt(int32_t index) const
{
    return index >= 0 && index < fTools.fCount ? static_cast<ToolScript*>(fTools.fItems[index]) : nullptr;
}

void ScriptRegistry::LoadScripts()
{
    // Unloading first also saves the current preferences, which the LoadPrefs calls below then
    // read back from the same settings, so a reload keeps the person's values.
    UnloadScripts();
    // Utility files run first because all scripts share the state: the globals they define are
    // there when the menu and tool files run.
    LoadUtilityScripts();
    LoadMenuScripts();
    LoadToolList();
    ScriptPrefs prefs(fUserSettings);
    for (int32_t i = 0; i < fMenuScripts.fCount; i++)
        MenuScriptAt(i)->LoadPrefs(&prefs);
    for (int32_t i = 0; i < fTools.fCount; i++)
        ToolAt(i)->LoadPrefs(&prefs);
}

void ScriptRegistry::UnloadScripts()
{
    // Raised here as well as in LoadToolList, so LoadScripts moves it by two. A number kept from
    // before the tools were deleted stops matching even when no load follows.
    fToolListGeneration++;
    ScriptPrefs prefs(fUserSettings);
    // Runs from the last entry to the first, so that a removal does not shift the entries still to
    // be visited. Each script leaves the list before it is deleted, and the list never holds a
    // dangling pointer.
    for (int32_t i = fMenuScripts.fCount - 1; i >= 0; i--) {
        MenuScript* script = MenuScriptAt(i);
        fMenuScripts.Remove(script);
        script->SavePrefs(&prefs);
        delete script;
    }
    for (int32_t i = fTools.fCount - 1; i >= 0; i--) {
        ToolScript* tool = ToolAt(i);
        fTools.Remove(tool);
        tool->SavePrefs(&prefs);
        delete tool;
    }
}

void ScriptRegistry::LoadUtilityScripts()
{
    const std::string folder = JoinScriptPath(fScriptsFolder.CString(), "utility");
    // Utility files are run for what they leave in the state: no ScriptName is read and no object
    // is kept. The result of DoFile is ignored, so one that fails does not stop the next.
    for (const std::string& name : ListScriptFolder(folder)) {
        const std::string path = JoinScriptPath(folder, name);
        if (IsLuaFile(name) && ScriptFileMayLoad("utility script", path))
            DoFile(path.c_str(), "utility script");
    }
}

void ScriptRegistry::LoadMenuScripts()
{
    const std::string folder = JoinScriptPath(fScriptsFolder.CString(), "menu");
    for (const std::string& name : ListScriptFolder(folder)) {
        const std::string path = JoinScriptPath(folder, name);
        if (IsLuaFile(name)) {
            if (MenuScript* script = LoadMenuScript(path.c_str()))
                fMenuScripts.Append(script);
        } else {
            // An entry that is not a Lua file is tried as a folder. This goes one level deep,
            // since LoadMenuFolder passes over whatever is not a Lua file.
            LoadMenuFolder(path.c_str());
        }
    }
}

void ScriptRegistry::LoadMenuFolder(const char* folder)
{
    std::string submenu;
    // The submenu is named after the folder: ".../menu/Draw" gives "Draw". LastComponent splits at
    // forward slashes alone, so backslashes are dropped here.
    for (char c : LastComponent(folder)) {
        if (c != '/' && c != '\\')
            submenu += c;
    }
    for (const std::string& name : ListScriptFolder(folder)) {
        if (!IsLuaFile(name))
            continue;
        if (MenuScript* script = LoadMenuScript(JoinScriptPath(folder, name).c_str())) {
            script->fSubmenu = submenu.c_str();
            fMenuScripts.Append(script);
        }
    }
}

bool ScriptRegistry::RunScriptFile(const char* kind, const char* path, QV_String& name)
{
    if (!ScriptFileMayLoad(kind, path))
        return false;
    // A file that does not name its table must not inherit the name the previous file left.
    // Raw, so that no __newindex a script gave the globals runs outside a protected call.
    Lock();
    // Assigning nil removes the global. lua_rawset pops the key and the value, which leaves the
    // stack as it was.
    lua_pushstring(fState, "ScriptName");
    lua_pushnil(fState);
    lua_rawset(fState, LUA_GLOBALSINDEX);
    Unlock();
    if (DoFile(path, kind) != kScriptOK)
        return false;
    if (GetScriptName(name) == kScriptOK)
        return true;
    // Reached when the file itself ran well, so this is the one failure after the run that is
    // reported here.
    const std::string line = LastComponent(path) + ": ScriptName not found";
    QV_LuaConsole::Print(line.c_str(), kMissingNameColor);
    return false;
}

MenuScript* ScriptRegistry::LoadMenuScript(const char* path)
{
    QV_String name;
    if (!RunScriptFile("menu script", path, name))
        return nullptr;
    auto* script = new MenuScript(this);
    script->fPath = path;
    // A result other than 0 means that the table could not be used; the half-made script is
    // deleted and the caller gets null. On success the caller takes ownership, normally by
    // appending the script to fMenuScripts.
    if (script->ReadInfo(name.CString()) != 0) {
        delete script;
        return nullptr;
    }
    return script;
}

ToolScript* ScriptRegistry::LoadToolScript(const char* path)
{
    QV_String name;
    if (!RunScriptFile("tool script", path, name))
        return nullptr;
    auto* tool = new ToolScript(this);
    tool->fPath = path;
    if (tool->ReadInfo(name.CString()) != 0) {
        delete tool;
        return nullptr;
    }
    const std::string file(path);
    // For "/s/tool/Pen.lua" the base is "Pen" and the folder "/s/tool/", so the images looked for
    // are "Pen.png" and "Pen_cursor.png" beside the script. Both are optional: a tool without them
    // still loads.
    const size_t dot = file.rfind('.');
    const std::string base = LastComponent(dot == std::string::npos ? file : file.substr(0, dot));
    const std::string folder = file.substr(0, file.size() - LastComponent(file).size());
    const std::string icon = FindScriptFile(folder, base + ".png");
    if (!icon.empty())
        LoadImageFile(icon.c_str(), tool->fIcon, 0);
    const std::string cursor = FindScriptFile(folder, base + "_cursor.png");
    // The cursor is made only after its image has loaded, which LoadImageFile reports with 0.
    if (!cursor.empty() && LoadImageFile(cursor.c_str(), tool->fCursorImage, 0) == 0)
        tool->MakeCursor();
    return tool;
}

void ScriptRegistry::AppendListedTool(
    const char* folder, const char* name, const char* key, bool button, const char* group, rgb_color color)
{
    const std::string file = std::string(name) + ".lua";
    const std::string path = FindScriptFile(folder, file);
    if (path.empty()) {
        const std::string line = file + ": listed in _tool_list.txt but not found";
        QV_LuaConsole::Print(line.c_str(), kMissingNameColor);
        return;
    }
    ToolScript* tool = LoadToolScript(path.c_str());
    if (!tool)
        return;
    fTools.Append(tool);
    tool->fGroup = group;
    // A button is drawn darker than a tool of the same list colour: a component of 110 becomes 77.
    tool->fColor = button ? ScaleToolColor(color, 0.7f) : color;
    tool->fButton = button;
    // Only a word of exactly one byte becomes a shortcut, lower-cased because ToolForKey compares
    // with a lower-cased key. A longer word leaves fKey untouched.
    if (key[0] && !key[1])
        tool->fKey = std::tolower(static_cast<unsigned char>(key[0]));
}

void ScriptRegistry::LoadToolList()
{
    fToolListGeneration++;
    const std::string folder = JoinScriptPath(fScriptsFolder.CString(), "tool");
    const std::string listPath = JoinScriptPath(folder, "_tool_list.txt");
    std::string listText;
    if (ReadToolList(listPath, listText)) {
        ToolListReader reader(listText);
        // Group and colour are running values: each tool, button and spacer takes those in force
        // when it is read, until a later "group" or "color" changes them.
        std::string group;
        rgb_color color = WidgetFill;
        std::string word;
        // The list is read by words, not lines, and a word that is no keyword is passed over. A
        // tool entry must therefore carry both its name and its key, or the first word of the next
        // line is taken as the key.
        while (reader.ReadWord(word)) {
            const std::string keyword = Lowered(word);
            if (keyword == "tool" || keyword == "button") {
                std::string name;
                std::string key;
                if (!reader.ReadWord(name) || !reader.ReadWord(key))
                    break;
                AppendListedTool(
                    folder.c_str(), name.c_str(), key.c_str(), keyword == "button", group.c_str(), color);
            } else if (keyword == "spacer") {
                // A spacer has no script file but takes a place in fTools, so it counts in the
                // tool indices; ToolForKey and ToolNamed step over it.
                auto* spacer = new ToolScript(this);
                spacer->fSpacer = true;
                spacer->fGroup = group.c_str();
                spacer->fColor = color;
                fTools.Append(spacer);
            } else if (keyword == "group") {
                if (!reader.ReadWord(group))
                    break;
            } else if (keyword == "color") {
                long parts[4] = {};
                bool complete = true;
                // After the first part that is not a number no more are read, and the word that
                // stopped it is read next as a keyword. The colour then falls back to WidgetFill.
                for (long& part : parts)
                    complete = complete && reader.ReadInteger(part);
                rgb_color read = WidgetFill;
                if (complete) {
                    // Clamped before narrowing, since 300 would wrap to 44 as a byte. "300 -5 128
                    // 255" becomes 255, 0, 128, 255, and the scaling below makes that 255, 0, 141,
                    // 255.
                    auto clamp = [](long v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
                    read = rgb_color { clamp(parts[0]), clamp(parts[1]), clamp(parts[2]), clamp(parts[3]) };
                }
                color = ScaleToolColor(read, 1.1f);
            }
        }
    }

    // Second pass, for the files that the list did not bring in: they follow the listed tools, in
    // the order ListScriptFolder gives. With no readable list this pass loads all the tools.
    for (const std::string& name : ListScriptFolder(folder)) {
        if (!IsLuaFile(name))
            continue;
        const std::string path = JoinScriptPath(folder, name);
        bool listed = false;
        for (int32_t i = 0; i < fTools.fCount && !listed; i++)
            listed = path == ToolAt(i)->fPath.CString();
        if (listed)
            continue;
        if (ToolScript* tool = LoadToolScript(path.c_str())) {
            fTools.Append(tool);
            tool->fGroup = "Other";
            tool->fColor = WidgetFill;
        }
    }
}
