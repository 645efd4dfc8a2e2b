#pragma once

#include <vector>

#include "qv_string.h"

// The scripting documentation generator: reads a structure file (what the binding generator
// prints for a package with -P) and writes, into the structure file's folder, one HTML page per
// class, named after the class in lower case, with its member functions, their arguments and
// its member variables, each with a marked description for a writer to fill in. An unreadable
// structure file writes nothing.
// With pages, the path of every page opened is appended to it. False when the structure file
// cannot be read or a page could not be written whole (a page written before stays as it was).
bool GenerateScriptDocs(const char* structurePath, std::vector<QV_String>* pages = nullptr);

class ScriptDescriptions;

// One argument of a function as the structure file gives it; def is its default value, empty
// when the script must give it.
struct ScriptDocArgument {
    QV_String name, type, def;
};

// A function or a constant of a module itself (QV.Beep, VORN.LT_VECTOR), not of a class.
struct ScriptModuleEntry {
    QV_String module; // "QV", "QV.GUI", "VORN"
    QV_String name;
    bool constant = false;
    QV_String type; // a function's result type
    std::vector<ScriptDocArgument> arguments;
};

// "type name(argument, argument = default)", the arguments that Lua passes by itself left out.
QV_String ScriptSignature(
    const QV_String& type, const QV_String& name, const std::vector<ScriptDocArgument>& arguments);

struct ScriptDocsOptions {
    // Where the pages go; the structure file's folder when null.
    const char* folder = nullptr;
    // The path of every page opened is appended here.
    std::vector<QV_String>* pages = nullptr;
    // Texts shown in place of the placeholders of the entries they describe; an entry without
    // one keeps its placeholder and, with missing, has its key appended there.
    const ScriptDescriptions* descriptions = nullptr;
    std::vector<QV_String>* missing = nullptr;
    // The title of every page; "Vorn Scripting" when null.
    const char* title = nullptr;
    // Each function's heading names its arguments in its parentheses.
    bool signatures = false;
    // The modules' own functions and constants are gathered here instead of being written on
    // the page of the class before them.
    std::vector<ScriptModuleEntry>* moduleEntries = nullptr;
};
bool GenerateScriptDocs(const char* structurePath, const ScriptDocsOptions& options);
