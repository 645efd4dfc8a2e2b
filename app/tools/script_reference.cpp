// script_reference STRUCTURE DESCRIPTIONS FOLDER [--list]
// Writes the scripting reference (class pages with the descriptions merged in, and the index)
// into FOLDER. With --list, prints "missing KEY" for every entry still without a description
// and "unused KEY" for every description no binding asks for. Exit status 1 when the reference
// cannot be written or on bad usage.
#include <cstdio>
#include <cstring>

#include "script_reference.h"

int main(int argc, char** argv)
{
    const bool list = argc == 5 && std::strcmp(argv[4], "--list") == 0;
    if (argc != 4 && !list) {
        std::fprintf(stderr, "usage: script_reference STRUCTURE DESCRIPTIONS FOLDER [--list]\n");
        return 1;
    }
    ScriptReferenceReport report;
    if (!BuildScriptReference(argv[1], argv[2], argv[3], &report)) {
        std::fprintf(stderr, "script_reference: cannot write the reference into %s\n", argv[3]);
        return 1;
    }
    if (list) {
        for (const QV_String& key : report.missing)
            std::printf("missing %s\n", key.CString());
        for (const QV_String& key : report.unused)
            std::printf("unused %s\n", key.CString());
    }
    return 0;
}
