/*
 * Builds the HTML scripting reference in a folder from a structure file and an optional file of
 * descriptions. BuildScriptReference has the class pages generated into a subfolder, then writes
 * the module pages and last the index. That order matters, because the index reads the finished
 * class pages back to learn their class names. When generating or writing fails the result is
 * false, and what earlier steps wrote stays on disk.
 */
#include "script_reference.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "plat_folders.h"
#include "qv_filestream.h"
#include "qv_path.h"
#include "script_descriptions.h"
#include "script_docs.h"
#include "script_module_pages.h"

namespace {

// The class a page was written for, from its file name (the generator names pages after
// their class in lower case) and its heading.
QV_String PageTitle(const QV_String& page)
{
    QV_FileStream in;
    if (in.Open(page.CString(), true) != 0)
        return QV_String();
    char buffer[1024];
    // The lookup relies on the page having this exact text on one line with the class name. A page
    // that cannot be opened or has no such heading gives an empty title.
    static const std::string kHeading = "<h1>Class: ";
    while (in.ReadLine(int32_t(sizeof(buffer)), buffer)) {
        const std::string line(buffer);
        const size_t at = line.find(kHeading);
        if (at == std::string::npos)
            continue;
        const size_t end = line.find("</h1>", at);
        // For "<h1>Class: M_Bone</h1>" the heading text is 11 characters long and the closing tag
        // starts at 17, which leaves the 6 characters of M_Bone. Without a closing tag end is npos
        // and the title runs to the end of the line.
        return QV_String(line.substr(at + kHeading.size(), end - at - kHeading.size()).c_str());
    }
    return QV_String();
}

bool WriteIndex(const QV_String& folder, const std::vector<QV_String>& pages)
{
    std::vector<std::pair<std::string, std::string>> classes;
    for (const QV_String& page : pages) {
        const QV_String title = PageTitle(page);
        const std::string path(page.CString());
        // A std::string cannot be built from null, hence the test on the title. The file name is
        // what follows the last slash; with no slash, npos + 1 wraps to 0 and the whole path is
        // kept.
        classes.emplace_back(title.CString() ? title.CString() : "", path.substr(path.find_last_of('/') + 1));
    }
    // Pairs compare by title first and by file name between equal titles. The comparison goes by
    // bytes, so capitals come before lower case.
    std::sort(classes.begin(), classes.end());
    std::string text = ReferencePageHead("Scripting Reference", "scripting.css")
        + "</div>\n\n"
          "<p class=indented>\nTool scripts, menu scripts and layer scripts are written in Lua 5.1. "
          "They reach the program through three modules: <b>QV</b> (vectors, colours, "
          "strings and other basic types), <b>QV.GUI</b> (the dialogs and controls a script "
          "can show) and <b>VORN</b> (the document, its layers, meshes and the view). New to "
          "scripting? Start with <a href=\"first_tool.html\">your first tool</a>.\n</p>\n\n"
          "<h2>Kinds of script</h2>\n<ul class=classes>\n"
          "<li><a href=\"first_tool.html\">Your first tool</a></li>\n"
          "<li><a href=\"tool_callbacks.html\">Tool scripts: the callbacks</a></li>\n"
          "<li><a href=\"menu_scripts.html\">Menu scripts</a></li>\n"
          "<li><a href=\"layer_scripts.html\">Layer scripts</a></li>\n"
          "<li><a href=\"units.html\">Units, frames and keys</a></li>\n"
          "<li><a href=\"limits.html\">What scripts may not do</a></li>\n"
          "</ul>\n\n<h2>Modules</h2>\n<ul class=classes>\n"
          "<li><a href=\"functions.html\">Module functions</a></li>\n"
          "<li><a href=\"constants.html\">Constants</a></li>\n"
          "</ul>\n\n<h2>Classes</h2>\n<ul class=classes>\n";
    // The links are relative to the index, which lies one folder above the class pages.
    for (const auto& [title, file] : classes)
        text += "<li><a href=\"classes/" + file + "\">" + title + "</a></li>\n";
    text += "</ul>\n\n</body>\n\n</html>\n";
    QV_Path path(folder);
    path.Append("index.html");
    QV_FileStream out;
    if (out.Open(path.CString(), false) != 0)
        return false;
    out.WriteBytes(text.data(), int32_t(text.size()));
    return out.Commit();
}

} // namespace

bool BuildScriptReference(const char* structurePath, const char* descriptionsPath, const char* folder,
    ScriptReferenceReport* report)
{
    if (!structurePath || !folder)
        return false;
    ScriptDescriptions descriptions;
    // Descriptions are optional, but a path that was given and cannot be loaded fails the run
    // before anything is written.
    if (descriptionsPath && !descriptions.Load(descriptionsPath))
        return false;
    QV_Path classes(folder);
    classes.Append("classes");
    if (!PlatMakeFolders(classes.CString()))
        return false;
    // Pages every user of the installation reads, as the folders around them; a folder made
    // for the user's own settings would be the user's alone.
    std::error_code ignored;
    // Owner everything, all others read and enter, 755 in octal. The overload with an error code
    // does not throw, and a failure here does not stop the build.
    std::filesystem::permissions(classes.CString(),
        std::filesystem::perms::owner_all | std::filesystem::perms::group_read
            | std::filesystem::perms::group_exec | std::filesystem::perms::others_read
            | std::filesystem::perms::others_exec,
        ignored);
    ScriptReferenceReport local;
    // The steps need somewhere to put their lists even when the caller wants no report, since the
    // index is built from the list of pages.
    ScriptReferenceReport& out = report ? *report : local;
    ScriptDocsOptions options;
    // The options point into local objects and the report, which therefore have to stay alive
    // until GenerateScriptDocs returns.
    options.folder = classes.CString();
    options.pages = &out.pages;
    options.descriptions = &descriptions;
    options.missing = &out.missing;
    options.title = "Celvane Scripting Reference";
    options.signatures = true;
    std::vector<ScriptModuleEntry> moduleEntries;
    options.moduleEntries = &moduleEntries;
    // A run that yields no class page is a failure too, even when the generator itself reports
    // success.
    if (!GenerateScriptDocs(structurePath, options) || out.pages.empty())
        return false;
    // Registered by the module's own code rather than its package file, so the structure
    // file does not know it; listed before the Lua function that calls it.
    ScriptModuleEntry registerDialog;
    registerDialog.module = "QV.GUI";
    registerDialog.name = "SimpleDialogRegister";
    registerDialog.type = "void";
    registerDialog.arguments.push_back({ QV_String("dialog"), QV_String("QV_SimpleDialog"), QV_String() });
    for (auto at = moduleEntries.begin(); at != moduleEntries.end(); ++at) {
        if (at->module == "QV.GUI" && !at->constant && at->name == "SimpleDialog") {
            // Inserting invalidates the iterators, so the loop has to end here. The position also
            // keeps the QV.GUI entries together under one heading. When SimpleDialog is not in the
            // list, the extra entry is left out.
            moduleEntries.insert(at, registerDialog);
            break;
        }
    }
    if (!WriteModulePages(QV_String(folder), moduleEntries, descriptions, &out.missing))
        return false;
    // Asked for only after the class pages and the module pages have made their lookups; any
    // earlier, descriptions used by the module pages alone would be reported as unused.
    out.unused = descriptions.UnusedKeys();
    return WriteIndex(QV_String(folder), out.pages);
}
