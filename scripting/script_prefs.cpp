/*
 * Reads and writes script settings in the application's settings message. The setters ask Storable
 * first, so a refused name leaves the message untouched. The getters skip that check and return
 * the fallback when there are no settings, no name or no usable value. Numbers are written as text
 * and scanned back, while booleans use the message's own calls.
 */
#include "script_prefs.h"

#include <cstdio>
#include <cstring>

#include "qv_lua_console.h"
#include "qv_message.h"
#include "qv_string.h"

namespace {

constexpr uint32_t kRefusedColor = 0xff0000ff;

} // namespace

bool ScriptPrefs::Storable(const char* name) const
{
    if (!fSettings || !name)
        return false;
    // Only the exact name "what" is reserved, so "whatever" passes; a double quote is refused
    // anywhere in the name.
    if (std::strcmp(name, "what") != 0 && !std::strchr(name, '"'))
        return true;
    QV_String line("ScriptPrefs: the name ");
    line.Append(name);
    line.Append(" cannot be kept in the settings file - not stored");
    QV_LuaConsole::Print(line.CString(), kRefusedColor);
    return false;
}

void ScriptPrefs::SetBool(const char* name, bool value)
{
    if (Storable(name))
        fSettings->AddBool(name, value);
}

bool ScriptPrefs::GetBool(const char* name, bool fallback)
{
    // The fallback doubles as the result: FindBool puts a stored value into it, and otherwise the
    // caller's value is returned as it came.
    if (fSettings && name)
        fSettings->FindBool(name, fallback);
    return fallback;
}

void ScriptPrefs::SetInt(const char* name, int32_t value)
{
    if (!Storable(name))
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%ld", long(value));
    fSettings->AddString(name, text);
}

int32_t ScriptPrefs::GetInt(const char* name, int32_t fallback)
{
    const char* text = nullptr;
    if (!fSettings || !name || !fSettings->FindString(name, &text))
        return fallback;
    long value = fallback;
    // Where long has 64 bits, a stored 3000000000 scans but does not fit the result, so the
    // fallback is returned instead of a wrapped number. Scanning stops at the first character that
    // is not part of the number, so "12px" gives 12.
    if (std::sscanf(text, "%ld", &value) != 1 || value > INT32_MAX || value < INT32_MIN)
        return fallback;
    return int32_t(value);
}

void ScriptPrefs::SetFloat(const char* name, float value)
{
    if (!Storable(name))
        return;
    char text[64];
    // Six decimals are kept: 0.25 is stored as "0.250000", and 0.0000004 becomes "0.000000" and
    // reads back as 0.
    std::snprintf(text, sizeof text, "%f", double(value));
    fSettings->AddString(name, text);
}

float ScriptPrefs::GetFloat(const char* name, float fallback)
{
    const char* text = nullptr;
    if (!fSettings || !name || !fSettings->FindString(name, &text))
        return fallback;
    float value = fallback;
    if (std::sscanf(text, "%f", &value) != 1)
        return fallback;
    return value;
}

void ScriptPrefs::SetString(const char* name, const char* value)
{
    if (!Storable(name))
        return;
    // A null value is stored as an empty text.
    const char* text = value ? value : "";
    // The settings file keeps a value's own quotes, reading it to the last quote of its line; a
    // value that holds a line end as well would be left out of the file, so it keeps all but its
    // quotes instead.
    if (!std::strpbrk(text, "\r\n")) {
        fSettings->AddString(name, text);
        return;
    }
    QV_String copy;
    for (const char* c = text; *c; c++) {
        // The line ends themselves stay: say "hi" followed by a line end is stored as say hi with
        // that line end.
        if (*c != '"')
            copy.Append(*c);
    }
    fSettings->AddString(name, copy.CString());
}

const char* ScriptPrefs::GetString(const char* name, const char* fallback)
{
    const char* text = nullptr;
    if (fSettings && name && fSettings->FindString(name, &text))
        return text;
    return fallback;
}
