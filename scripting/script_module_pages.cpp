/*
 * Turns a list of module entries into two HTML pages, one of functions and one of constants.
 * WriteModulePages starts both texts with the shared head, adds each entry to the page it belongs
 * on and writes the files at the end. ModulePage renders single entries and looks up their texts
 * by key. Entries should arrive grouped by module, because a heading is written whenever the
 * module changes.
 */
#include "script_module_pages.h"

#include <string>

#include "qv_filestream.h"
#include "qv_path.h"
#include "script_descriptions.h"

namespace {

// Holds a reference and a pointer to the caller's objects, so it must not outlive them.
class ModulePage {
public:
    ModulePage(const ScriptDescriptions& descriptions, std::vector<QV_String>* missing)
        : fDescriptions(descriptions)
        , fMissing(missing)
    {
    }

    std::string Describe(const QV_String& key)
    {
        if (const char* text = fDescriptions.Find(key))
            return text;
        // The list may be null when the caller does not want the gaps; the page shows the
        // asterisks either way.
        if (fMissing)
            fMissing->push_back(key);
        return "***";
    }

    std::string Entry(const ScriptModuleEntry& entry)
    {
        // Module "QV.GUI" and name "Alert" give "QV.GUI.Alert", which serves as lookup key, as
        // visible name and as the id that links can point to.
        const QV_String key = entry.module + "." + entry.name;
        if (entry.constant)
            return std::string("\n<hr>\n<span class=variable id=\"") + key.CString() + "\">" + key.CString()
                + "</span>\n<p class=indented>\n" + Describe(key) + "\n</p>\n";
        std::string text = std::string("\n<hr>\n<span class=function id=\"") + key.CString() + "\">"
            + ScriptSignature(entry.type.IsEmpty() ? QV_String("function") : entry.type, key, entry.arguments)
                  .CString()
            + "</span>\n<p class=indented>\n" + Describe(key) + "\n</p>\n";
        // A function that is void or has no known type gets no return line. Asking Describe for it
        // would put a ".return" key on the missing list for a result that is not documented.
        if (!entry.type.IsEmpty() && entry.type != "void")
            text += std::string("<span class=argument>Return value (") + entry.type.CString()
                + "): " + Describe(key + ".return") + "</span>\n";
        for (const ScriptDocArgument& argument : entry.arguments) {
            text += std::string("<span class=argument>") + argument.name.CString();
            if (!argument.type.IsEmpty())
                text += std::string(" (") + argument.type.CString() + ")";
            // Argument x of QV.Clamp is looked up as "QV.Clamp.x".
            text += ": " + Describe(key + "." + argument.name) + "</span>\n";
        }
        return text;
    }

private:
    const ScriptDescriptions& fDescriptions;
    std::vector<QV_String>* fMissing;
};

bool WritePage(const QV_String& folder, const char* file, const std::string& text)
{
    QV_Path path(folder);
    path.Append(file);
    QV_FileStream out;
    if (out.Open(path.CString(), false) != 0)
        return false;
    out.WriteBytes(text.data(), int32_t(text.size()));
    // The page counts as written only when the commit succeeds.
    return out.Commit();
}

} // namespace

std::string ReferencePageHead(const char* heading, const char* styleSheet)
{
    // The masthead div and the body are left open here. Callers add their own lines to the
    // masthead and must close both, as kBack and kTail do for the module pages.
    return std::string("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n\n<head>\n"
                       "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                       "\t<title>Celvane Scripting Reference</title>\n"
                       "\t<link rel=stylesheet type=\"text/css\" href=\"")
        + styleSheet + "\">\n</head>\n\n<body>\n\n<div id=masthead>\n<h1>" + heading + "</h1>\n";
}

bool WriteModulePages(const QV_String& folder, const std::vector<ScriptModuleEntry>& entries,
    const ScriptDescriptions& descriptions, std::vector<QV_String>* missing)
{
    ModulePage page(descriptions, missing);
    const char* const kBack
        = "<span class=subtitle><a href=\"index.html\">Scripting reference</a></span>\n</div>\n\n";
    std::string functions = ReferencePageHead("Module Functions", "scripting.css") + kBack
        + "<p class=indented>\nThe functions the modules hold themselves, outside every class: call them "
          "with the module's name, as <code>QV.Clamp(x, 0, 1)</code> or <code>VORN.Redraw()</code>.\n</p>\n";
    std::string constants = ReferencePageHead("Constants", "scripting.css") + kBack
        + "<p class=indented>\nThe named numbers of the modules, read with the module's name, as "
          "<code>VORN.LT_VECTOR</code> or <code>QV.GUI.KEY_ESCAPE</code>. Their values never change; "
          "use the names.\n</p>\n";
    QV_String functionModule, constantModule;
    for (const ScriptModuleEntry& entry : entries) {
        // References, so that the lines below update the chosen page and that page's own last
        // module. With separate names a QV function, a QV constant and another QV function still
        // give one QV heading on each page.
        std::string& text = entry.constant ? constants : functions;
        QV_String& module = entry.constant ? constantModule : functionModule;
        if (entry.module != module) {
            module = entry.module;
            text += std::string("\n<h2>") + module.CString() + "</h2>\n";
        }
        text += page.Entry(entry);
    }
    const char* const kTail = "\n</body>\n\n</html>\n";
    // When the functions page fails, the constants page is not attempted.
    return WritePage(folder, "functions.html", functions + kTail)
        && WritePage(folder, "constants.html", constants + kTail);
}
