/*
 * Decides whether a script file may load and, if not, puts the reason in words. CheckScriptFile
 * goes from the cheap tests to the costly ones: kind of file, opening, size, then the whole
 * content held in memory, and the first refusal ends it. Bytes that are not UTF-8 refuse nothing;
 * they only leave a note.
 */
#include "script_file_check.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "plat_files.h"
#include "utf_convert.h"

namespace {

// A control byte no text holds: tab, line feed, vertical tab, form feed and carriage return are
// white space to Lua, escape starts a compiled chunk (said on its own).
bool IsControlByte(unsigned char c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') || c == 0x7f;
}

// The length of the UTF-8 sequence starting at text[i], or 0 when none starts there.
size_t Utf8Length(const std::string& text, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    // The bounds test comes first, so a sequence cut off by the end is not read past it: 0xe2 as
    // the last byte asks for 3 bytes and gives 0.
    if (i + size_t(length) > text.size() || !IsLegalUTF8(text.data() + i, length))
        return 0;
    return size_t(length);
}

} // namespace

ScriptFileCheck CheckScriptFile(const std::string& path)
{
    ScriptFileCheck check;
    switch (PlatKindOfFile(path)) {
    case PlatFileKind::kFolder:
        check.refusal = "it is a folder, not a script";
        return check;
    case PlatFileKind::kOther:
        check.refusal = "it is not a script but a device, a pipe or the like";
        return check;
    default:
        break;
    }
    std::string problem;
    std::FILE* file = PlatOpenForReading(path, &problem);
    if (!file) {
        check.refusal = PlatProblemReason(problem, path, "a script");
        if (check.refusal.empty())
            check.refusal = "it cannot be opened";
        return check;
    }
    const int64_t size = PlatOpenFileSize(file);
    if (size > kMaxScriptFileBytes) {
        std::fclose(file);
        // Rounded up to whole megabytes, so a file one byte over the limit is said to be 17 MB,
        // not 16.
        check.refusal = "it is " + std::to_string((size + (1 << 20) - 1) >> 20)
            + " MB, more than the 16 MB a script file may hold";
        return check;
    }
    std::string text;
    text.resize(size > 0 ? size_t(size) : 0);
    const size_t read = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // Cut to what was really read, as the file may have shrunk since its size was asked.
    text.resize(read);
    if (failed) {
        check.refusal = "the disk could not read it";
        return check;
    }
    if (text.empty()) {
        check.refusal = "the file is empty";
        return check;
    }
    // The first line may be a "#!" line, which Lua skips.
    if (text[0] == '\x1b') {
        check.refusal = "it is a compiled chunk, not Lua source text";
        return check;
    }
    // Must come before the byte loop: plain letters in UTF-16 carry NUL bytes, which would be
    // refused there with a less helpful reason.
    if (LooksLikeUtf16(reinterpret_cast<const unsigned char*>(text.data()), std::min<size_t>(text.size(), 512))) {
        check.refusal = "it is written in UTF-16; scripts are read as UTF-8 text";
        return check;
    }
    int32_t line = 1;
    int32_t firstNotUtf8 = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsControlByte(c)) {
            check.refusal = std::string("it holds bytes that are not text (")
                + (c == 0 ? "a NUL byte" : "a control byte") + " at line " + std::to_string(line) + ")";
            return check;
        }
        if (c == '\n')
            line++;
        const size_t length = Utf8Length(text, i);
        if (length == 0) {
            if (firstNotUtf8 == 0)
                firstNotUtf8 = line;
            // Steps over one byte only, so that the next valid character is found again and later
            // control bytes and line feeds still count.
            i++;
        } else {
            i += length;
        }
    }
    if (firstNotUtf8 > 0)
        check.note = "its text is not UTF-8 from line " + std::to_string(firstNotUtf8)
            + ", so its names and messages may show wrongly";
    return check;
}
