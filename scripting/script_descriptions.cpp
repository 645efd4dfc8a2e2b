/*
 * Reads a text file of descriptions into a map and answers lookups from it. Find records the name
 * it is asked for, and UnusedKeys compares that record with the map, so it means something only
 * after the lookups are done.
 */
#include "script_descriptions.h"

#include <fstream>
#include <sstream>

namespace {

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

bool ScriptDescriptions::Load(const char* path)
{
    if (!path)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    Parse(text.str());
    return true;
}

void ScriptDescriptions::Parse(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    // The entry that an indented line would extend; null after a blank line, a comment or a line
    // with no key.
    std::string* current = nullptr;
    while (std::getline(lines, line)) {
        const std::string body = Trimmed(line);
        if (body.empty() || body[0] == '#') {
            current = nullptr;
            continue;
        }
        // Tested on the untrimmed line, since trimming removes the indent.
        if ((line[0] == ' ' || line[0] == '\t') && current) {
            current->append(" ").append(body);
            continue;
        }
        // Only the first sign splits, so "A = b = c" gives key "A" and text "b = c".
        const size_t equals = body.find('=');
        if (equals == std::string::npos) {
            current = nullptr;
            continue;
        }
        const std::string key = Trimmed(body.substr(0, equals));
        if (key.empty()) {
            current = nullptr;
            continue;
        }
        // A repeated key replaces the earlier text.
        current = &fTexts[key];
        *current = Trimmed(body.substr(equals + 1));
    }
}

const char* ScriptDescriptions::Find(const QV_String& key) const
{
    const std::string name(key.CString() ? key.CString() : "");
    fAsked[name] = true;
    const auto found = fTexts.find(name);
    // An entry with empty text counts as having none.
    if (found == fTexts.end() || found->second.empty())
        return nullptr;
    return found->second.c_str();
}

std::vector<QV_String> ScriptDescriptions::UnusedKeys() const
{
    std::vector<QV_String> unused;
    for (const auto& [key, text] : fTexts)
        if (!fAsked.count(key))
            unused.push_back(QV_String(key.c_str()));
    return unused;
}
