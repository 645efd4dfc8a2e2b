#pragma once

#include <string>
#include <vector>

#include "qv_string.h"
#include "script_docs.h"

class ScriptDescriptions;

// The reference's pages of what the modules hold themselves, outside every class: FOLDER/
// functions.html (QV.Beep, QV.GUI.Alert, VORN.Redraw, ...) and FOLDER/constants.html (LT_*,
// INTERP_*, KEY_*, ...), grouped by module. Each entry is described by the key "MODULE.NAME"
// (its arguments "MODULE.NAME.ARGUMENT", its result "MODULE.NAME.return"); keys without a
// description are appended to missing. False when a page cannot be written.
bool WriteModulePages(const QV_String& folder, const std::vector<ScriptModuleEntry>& entries,
    const ScriptDescriptions& descriptions, std::vector<QV_String>* missing);

// The head every page of the reference shares, up to and including the masthead's heading.
std::string ReferencePageHead(const char* heading, const char* styleSheet);
