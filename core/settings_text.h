#pragma once

#include <cstdint>

class QV_IoStream;
class QV_Message;

// The text form of the settings files: one entry per line, the name and the value each in
// double quotes with a TAB between them. There is no header, escape or comment syntax; any
// white space may stand between the tokens. A value runs to the last quote of its line, so it
// may hold quotes as they stand. The name "what" carries the record's id.

// The longest name or value a setting may have: more than any path or field of the program.
constexpr int32_t kMaxSettingLength = 65536;

// Adds the entries read to the record. A malformed entry is skipped up to the end of its line and
// reading goes on after it; an entry whose name or value is longer than kMaxSettingLength is
// left out with a line on standard error naming it. Returns the line of the first malformed
// entry (one cut short, or bytes that are no entry), or 0 when there is none.
int32_t ReadSettingsText(QV_IoStream& stream, QV_Message& message);
// Entries that cannot be read back are left out: a name holding a double quote, or a value
// holding both a double quote and a line end.
// The record's id is never written.
void WriteSettingsText(QV_IoStream& stream, const QV_Message& message);
