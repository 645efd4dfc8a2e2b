#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "layer_script_trust.h"
#include "qv_filestream.h"
#include "vorndoc.h"

// Reads the document at the path with the program's reader; the caller owns it. On failure
// prints why (the file cannot be opened, with the reason, or the reader's first error text) and
// answers null.
inline VornDoc* ReadDocument(const char* path)
{
    QV_FileStream in;
    if (in.Open(path, true) != 0) {
        std::printf("cannot open the document: %s\n", in.Failure().CString());
        return nullptr;
    }
    VornDoc* doc = new VornDoc(&in);
    if (doc->fReadFailed) {
        std::printf("%s\n", in.fError.CString());
        delete doc;
        return nullptr;
    }
    in.Close();
    return doc;
}

// Takes "--allow-scripts" out of the arguments wherever it stands and sets the program's layer
// script policy by it: a document's layer scripts run only when it is given.
inline bool TakeAllowScripts(int& argc, char** argv)
{
    bool allow = false;
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--allow-scripts") == 0)
            allow = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    SharedLayerScriptTrust().SetPolicy(allow ? LayerScriptPolicy::kAlways : LayerScriptPolicy::kNever);
    return allow;
}

// One line on standard error when the document names layer scripts that will not run.
inline void SayHeldLayerScripts(VornDoc* doc)
{
    const std::vector<std::string> held = AnnounceHeldLayerScripts(doc);
    if (held.empty())
        return;
    std::string names;
    for (const std::string& script : held)
        names += (names.empty() ? "" : ", ") + script;
    std::fprintf(stderr, "layer scripts not run (give --allow-scripts to run them): %s\n", names.c_str());
}
