#pragma once

#include <map>
#include <string>
#include <vector>

#include "qv_string.h"

// The texts the scripting reference shows in place of its placeholders, read from a plain text
// file a writer edits: one entry a line as "KEY = text", where KEY is "Class",
// "Class.function", "Class.function.argument", "Class.function.return" or "Class.variable".
// A line that starts with a blank continues the entry above it; lines starting with "#" and
// blank lines are skipped. Every key looked up is remembered, so the keys that no binding
// asked for (a renamed or removed binding) can be listed after a run of the generator.
class ScriptDescriptions {
public:
    // False, with nothing kept, when the file cannot be read.
    bool Load(const char* path);
    // Takes the file's text as it stands, for callers that have it in memory.
    void Parse(const std::string& text);

    // The text of KEY, or null; either way KEY counts as asked for.
    const char* Find(const QV_String& key) const;

    // The keys of the file that no lookup asked for, in the file's key order.
    std::vector<QV_String> UnusedKeys() const;
    int32_t Count() const { return int32_t(fTexts.size()); }

private:
    std::map<std::string, std::string> fTexts;
    mutable std::map<std::string, bool> fAsked;
};
