#pragma once

#include <vector>

#include "qv_string.h"

// The scripting reference shipped in the application folder: the documentation generator's
// class pages with the writers' descriptions merged in and each function's arguments in its
// heading, written to FOLDER/classes/; the modules' own functions and constants on pages of
// their own; and an index page, FOLDER/index.html, beside the hand-written pages (the kinds of
// script, units, the style sheet) that the build copies there. Every page has one title.
struct ScriptReferenceReport {
    std::vector<QV_String> pages;
    // Keys of entries that still show their placeholder.
    std::vector<QV_String> missing;
    // Keys of descriptions that no binding asked for.
    std::vector<QV_String> unused;
};

// False when the structure file or the descriptions cannot be read, the folder cannot be made or
// a page cannot be written whole; what was written by then stays.
bool BuildScriptReference(const char* structurePath, const char* descriptionsPath, const char* folder,
    ScriptReferenceReport* report);
