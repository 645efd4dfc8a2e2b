#pragma once

#include <cstddef>
#include <string>

// Which text of a script file ran. A script may rewrite its own file while it runs, so what is
// recorded against a script (stopped, an error shown) names the text that was loaded, never the
// file as it is afterwards.

// The version of a script's text: its length and a hash of its bytes.
std::string ScriptTextVersion(const std::string& text);

// Reads the whole script file (a regular file, at most `limit` bytes); false with the reason in
// words otherwise. With `openedAt`, where the file read really lies (empty when the system cannot
// say), so that what is judged by its folder is the file read, not the name looked up again.
bool ReadScriptText(const char* path, size_t limit, std::string& text, std::string& problem,
    std::string* openedAt = nullptr);

// The version of the file's text as it is now, "?" when it cannot be read. The text is read again
// only when the file's size, time or identity changed since the last look.
std::string ScriptFileVersion(const char* path);
