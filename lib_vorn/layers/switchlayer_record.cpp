// The switch layer record and the switch data file.

#include <cstdint>
#include <cstring>
#include <string>

#include "console_sink.h"
#include "document_read_notes.h"
#include "field_ranges.h"
#include "layer_record.h"
#include "qv_filestream.h"
#include "switchlayer.h"

namespace {

constexpr const char* kSource = "lib_vorn/switchlayer";
constexpr int32_t kErrorWord = 37;
// A switch layer reads no group keywords but these two.
constexpr GroupKeywordCodes kGroupCodes { .expanded = 49, .layerType = 63 };
constexpr int32_t kErrorSourceFile = 53;
constexpr int32_t kErrorInterpolation = 58;
constexpr int32_t kErrorKeys = 59;
constexpr int32_t kErrorSkeleton = 80;

constexpr const char* kDataFileTag = "VornSwitch1";
// Longer names are cut to this many bytes.
constexpr size_t kDataLineSize = 127;

std::string Trimmed(const std::string& text)
{
    const char* space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// One line of a data file after the first, its line end consumed: CR, LF and CR LF each end one.
// Twice kDataLineSize bytes are kept, room for a frame number and a name; false at the end of
// the file.
bool ReadDataLine(QV_IoStream& stream, std::string& line, bool& afterCR)
{
    line.clear();
    char c;
    bool any = false;
    while (stream.ReadChar(c)) {
        const bool skipLF = afterCR && c == '\n' && !any;
        afterCR = false;
        if (skipLF)
            continue;
        any = true;
        if (c == '\r' || c == '\n') {
            afterCR = c == '\r';
            return true;
        }
        if (line.size() < 2 * kDataLineSize)
            line += c;
    }
    return any;
}

enum class FrameWord { kRemark, kFrame, kMalformed };

// A line whose first word starts as a number starts with a frame number, which must be a whole
// integer: "1e9" or "12abc" would otherwise give frame 1 or 12 and a name made of the rest. Other
// lines are remarks. A frame of more digits than 32 bits hold is kept as a far one, to be said.
FrameWord ParseFrameWord(const std::string& word, int64_t& frame)
{
    size_t at = 0;
    const bool negative = !word.empty() && word[0] == '-';
    if (!word.empty() && (word[0] == '-' || word[0] == '+'))
        at = 1;
    if (at >= word.size() || word[at] < '0' || word[at] > '9')
        return FrameWord::kRemark;
    int64_t magnitude = 0;
    for (; at < word.size(); at++) {
        if (word[at] < '0' || word[at] > '9')
            return FrameWord::kMalformed;
        if (magnitude < INT64_C(1) << 40)
            magnitude = magnitude * 10 + (word[at] - '0');
    }
    frame = negative ? -magnitude : magnitude;
    return FrameWord::kFrame;
}

} // namespace

void SwitchLayer::WriteRecord(QV_IoStream* s)
{
    WriteLayerRecord(s, this, LT_SWITCH, [&] {
        RecordBoolLine(s, "expanded", fExpanded);
        RecordPathLine(s, "switch_data", fSourceFile);
        RecordBoolLine(s, "switch_interpolation", fInterpolate);
        RecordLine(s, "switch_keys");
        fSwitchValues.WriteRecord(s, true);
        WriteSkeletonAndSubLayers(s);
    });
}

bool SwitchLayer::ReadRecord(QV_IoStream* stream)
{
    DiscardForReading();
    fSkeleton.DeleteAllBones();
    const bool read = ReadLayerRecord(this, stream, kSource, kErrorWord, [&](const char* word) {
        if (std::strcmp(word, "switch_data") == 0) {
            QV_String path;
            if (!stream->ReadPath(path))
                return OwnKeyword(false, kErrorSourceFile);
            fSourceFile = path.CString();
            LoadSourceFile();
            return OwnKeyword(true, 0);
        }
        if (std::strcmp(word, "switch_interpolation") == 0)
            return OwnKeyword(stream->ReadBool(fInterpolate), kErrorInterpolation);
        if (std::strcmp(word, "switch_keys") == 0)
            return OwnKeyword(fSwitchValues.ReadRecord(stream, false), kErrorKeys);
        return ReadBoneKeyword(stream, word, kGroupCodes, kErrorSkeleton);
    });
    EndReading(read);
    if (!read)
        return false;
    SettleBonesAfterReading();
    return true;
}

bool SwitchLayer::SetSourceFile(const char* path)
{
    fSourceFile = path ? path : "";
    LoadSourceFile();
    return true;
}

void SwitchLayer::LoadSourceFile()
{
    if (fSourceFile.IsEmpty())
        return;
    // A device or pipe named by a document could be read forever: only files have an end (the
    // file stream opens nothing else).
    QV_FileStream file;
    if (file.Open(fSourceFile.CString(), true) != 0)
        return;
    // The keys go only once the file proved to be a data file: a mistyped path or a wrong
    // file must not cost the user every key.
    std::string line;
    bool afterCR = false;
    if (!ReadDataLine(file, line, afterCR) || line != kDataFileTag)
        return;
    fSwitchValues.Clear();
    // What was not read as it stands is said at its line, as a document's reader says it.
    DocumentReadNotes notes(fSourceFile.CString());
    for (int32_t lineNumber = 2; ReadDataLine(file, line, afterCR); lineNumber++) {
        const std::string text = Trimmed(line);
        const size_t wordEnd = text.find_first_of(" \t\f\v");
        const std::string word = text.substr(0, wordEnd);
        int64_t frame = 0;
        const FrameWord kind = ParseFrameWord(word, frame);
        if (kind == FrameWord::kRemark)
            continue;
        if (kind == FrameWord::kMalformed) {
            notes.Add("frame word", lineNumber,
                "\"" + word + "\" is not a whole frame number; the line is left out");
            continue;
        }
        const std::string name
            = wordEnd == std::string::npos ? std::string() : Trimmed(text.substr(wordEnd)).substr(0, kDataLineSize);
        if (name.empty())
            continue;
        const double kept = KeptValue(RangedField::kKeyFrame, double(frame));
        if (kept != double(frame)) {
            const FieldRange& range = RangeOf(RangedField::kKeyFrame);
            notes.Add("far frame", lineNumber,
                std::string(range.what) + " " + word + " is beyond " + ShownValue(range.low) + " to "
                    + ShownValue(range.high) + "; it is read as " + ShownValue(kept));
        }
        fSwitchValues.SetValue(int32_t(kept), QV_String(name.c_str()));
    }
    for (const std::string& text : notes.Texts())
        ConsolePrint(text.c_str(), rgb_color { 255, 0, 0, 255 });
    file.Close();
    SetCurFrame(fCurFrame);
}
