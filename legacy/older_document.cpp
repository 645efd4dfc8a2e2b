#include "older_document.h"

#include <algorithm>
#include <cstring>

#include "older_reading.h"
#include "qv_filestream.h"
#include "qv_iostream.h"
#include "qv_memstream.h"
#include "utf_convert.h"

namespace vorn_v4 {

namespace {

constexpr const char* kHeader = "application/x-vnd.qv_vorndoc";
// Top-level layers an older document holds at most.
constexpr size_t kMaxLayers = 127;
// The camera's distance in the older documents: the rounded value they were made with.
constexpr float kCameraZ = 1.7321f;

bool Is(const char* word, const char* keyword) { return std::strcmp(word, keyword) == 0; }

} // namespace

VornDoc::VornDoc(const char* path)
    : fPath(path ? path : "")
{
    if (fPath.IsEmpty()) {
        fError = true;
        return;
    }
    QV_FileStream stream;
    if (stream.Open(fPath.CString(), true) != 0) {
        fError = true;
        fErrorText = "The file could not be opened again to be converted.";
        return;
    }
    Read(&stream);
    stream.Close();
}

VornDoc::VornDoc(QV_IoStream* stream, const char* path)
    : fPath(path ? path : "")
{
    if (!stream) {
        fError = true;
        return;
    }
    // The stream's reader has set it up for its own format: this one reads it from the start as
    // a stream of its own would be, and leaves it to that reader as it found it.
    const int32_t version = stream->fVersion;
    const int32_t indent = stream->fIndent;
    const bool wholeNumbers = stream->fWholeNumbers;
    const char* integerWhat = stream->fIntegerWhat;
    const QV_String error = stream->fError;
    const int32_t position = stream->Position();
    stream->fVersion = 1;
    stream->fIndent = 0;
    stream->fWholeNumbers = false;
    stream->fIntegerWhat = "a whole number";
    stream->fError = "";
    stream->Rewind();
    Read(stream);
    stream->Seek(position);
    stream->fVersion = version;
    stream->fIndent = indent;
    stream->fWholeNumbers = wholeNumbers;
    stream->fIntegerWhat = integerWhat;
    stream->fError = error;
}

namespace {

// The camera's path: the oldest documents kept it in the plane at the fixed distance, and every
// older one moved it the other way round.
bool ReadCameraTranslation(VornDoc& doc, QV_IoStream* s)
{
    if (doc.fVersion < 9) {
        // The oldest camera moved in the plane only, at the fixed distance.
        AnimVec2 plane;
        if (!plane.ReadRecord(s))
            return false;
        for (int32_t i = 0; i < plane.KeyCount(); i++) {
            const Vec2 xy = plane.KeyValue(i);
            doc.fCameraTrack.SetValue(plane.KeyFrame(i), Vec3 { xy.x, xy.y, kCameraZ });
            doc.fCameraTrack.SetKeyInterp(plane.KeyFrame(i), plane.KeyCode(i));
        }
    } else if (!doc.fCameraTrack.ReadRecord(s)) {
        return false;
    }
    // The older camera moved the other way round.
    for (int32_t i = 0; i < doc.fCameraTrack.KeyCount(); i++) {
        const Vec3 v = doc.fCameraTrack.KeyValue(i);
        doc.fCameraTrack.SetKeyValue(i, Vec3 { -v.x, -v.y, v.z });
    }
    return true;
}

enum class Taken { kNotOwn, kRead, kFailed };

// The document's own values: size, rate, colours, sorting, depth of field, sound and camera.
Taken ReadDocumentValue(VornDoc& doc, QV_IoStream* s, const char* word)
{
    bool read;
    if (Is(word, "dimensions")) {
        read = s->ReadInt(doc.fWidth) && s->ReadInt(doc.fHeight);
    } else if (Is(word, "fps")) {
        read = s->ReadFloat(doc.fFps);
    } else if (Is(word, "back_color")) {
        read = ReadKeptColor(s, doc.fBackColor);
    } else if (Is(word, "noise_grain")) {
        read = s->ReadInt(doc.fNoiseGrain);
    } else if (Is(word, "allow_3d")) {
        read = s->ReadBool(doc.fAllow3D);
    } else if (Is(word, "depth_sort")) {
        read = s->ReadBool(doc.fDepthSort);
    } else if (Is(word, "distance_sort")) {
        read = s->ReadBool(doc.fDistanceSort);
    } else if (Is(word, "depth_of_field")) {
        read = s->ReadBool(doc.fDepthOfField) && s->ReadFloat(doc.fFocusDistance) && s->ReadFloat(doc.fFocusRange)
            && s->ReadFloat(doc.fFocusBlur);
    } else if (Is(word, "soundtrack")) {
        read = ReadText(s, doc.fSoundtrack);
        if (read)
            JoinToDocumentFolder(s, doc.fSoundtrack);
    } else if (Is(word, "camera_translation")) {
        read = ReadCameraTranslation(doc, s);
    } else if (Is(word, "camera_position")) {
        read = doc.fCameraTrack.ReadRecord(s);
    } else if (Is(word, "camera_scale")) {
        read = doc.fCameraZoom.ReadRecord(s);
    } else if (Is(word, "camera_rotation")) {
        read = doc.fCameraRoll.ReadRecord(s);
    } else if (Is(word, "camera_pitch_yaw")) {
        read = doc.fCameraPanTilt.ReadRecord(s);
    } else {
        return Taken::kNotOwn;
    }
    return read ? Taken::kRead : Taken::kFailed;
}

// The layer the document opens with: the one saved as selected, or else the topmost visible one
// (the bottom one when none is); it is shown whatever it was.
void PickCurrentLayer(VornDoc& doc, int32_t selected)
{
    if (doc.fLayers.empty())
        return;
    int32_t i = selected;
    if (i < 0) {
        i = int32_t(doc.fLayers.size()) - 1;
        while (i > 0 && !doc.fLayers[size_t(i)]->fVisible)
            i--;
    }
    i = std::min(i, int32_t(doc.fLayers.size()) - 1);
    doc.fCurrentLayer = doc.fLayers[size_t(i)].get();
    doc.fCurrentLayer->fVisible = true;
}

// Reading stops at the first word it cannot take; each step below gives why, or nothing to go on.

// Where and why reading stopped, as the current reader says it of newer documents.
bool Failed(VornDoc& doc, int32_t line, const QV_String& why)
{
    doc.fError = true;
    doc.fErrorText = "Read error at line ";
    doc.fErrorText.AppendInt(line);
    doc.fErrorText.Append(": ");
    doc.fErrorText.Append(why);
    doc.fErrorText.Append(".");
    return false;
}

// A read that failed for want of data has gone on to the end of the file: the file was cut
// there. One that stopped earlier met a damaged value (at the end or not).
QV_String Damage(QV_IoStream* s, const QV_String& what)
{
    QV_String why;
    if (s->Position() >= s->Size()) {
        why = "the file ends inside ";
        why.Append(what);
    } else {
        why = what;
        why.Append(" is damaged");
    }
    return why;
}

QV_String Quoted(const char* before, const char* name, const char* after)
{
    QV_String text(before);
    text.Append("\"");
    text.Append(name);
    text.Append("\"");
    text.Append(after);
    return text;
}

// The header, after the mark of UTF-8 that text editors save, alone on its line or before it.
QV_String ReadHeader(QV_IoStream* s)
{
    char word[kWordSize];
    bool read = ReadWord(s, word);
    if (read && TakeUtf8Mark(word) && word[0] == 0)
        read = ReadWord(s, word);
    if (!read || !Is(word, kHeader))
        return "the file does not begin with the document header";
    return {};
}

// What the document's words have said so far that the words after depend on.
struct WordsRead {
    bool versioned = false;
    int32_t selected = -1;
};

QV_String ReadVersion(VornDoc& doc, QV_IoStream* s, WordsRead& words)
{
    if (!s->ReadInt(doc.fVersion) || doc.fVersion > 10 || doc.fVersion < 8)
        return "the version is not 8, 9 or 10";
    words.versioned = true;
    s->fVersion = doc.fVersion;
    if (doc.fVersion < 9)
        doc.fAllow3D = doc.fDepthSort = false;
    return {};
}

QV_String ReadLayer(VornDoc& doc, QV_IoStream* s)
{
    // Counted only for the message: counting rereads the stream.
    const int32_t begunAt = s->Position();
    int32_t type;
    if (!s->ReadInt(type))
        return "a layer's type is not a number";
    if (doc.fLayers.size() >= kMaxLayers) {
        QV_String why("the document holds more than ");
        why.AppendInt(int32_t(kMaxLayers));
        why.Append(" layers");
        return why;
    }
    std::unique_ptr<VornLayer> layer = MakeOlderLayer(type);
    if (!layer->ReadRecord(s, 0)) {
        QV_String what("the layer of type ");
        what.AppendInt(type);
        if (!layer->fName.IsEmpty())
            what.Append(Quoted(" (", layer->fName.CString(), ")"));
        what.Append(" begun at line ");
        what.AppendInt(s->LineNumberAt(begunAt));
        return Damage(s, what);
    }
    doc.fLayers.push_back(std::move(layer));
    return {};
}

QV_String ReadEntry(VornDoc& doc, QV_IoStream* s, const char* word, WordsRead& words)
{
    if (word[0] == '#')
        return s->SkipLine() ? QV_String() : QV_String("a comment line does not end");
    // The program sends a file here only when its first line after the header says it is
    // older: any other file is not one this converter may open.
    if (!words.versioned && !Is(word, "version"))
        return Quoted("the document's first word is ", word, ", not its version");
    if (Is(word, "version"))
        return ReadVersion(doc, s, words);
    if (Is(word, "selected_layer"))
        return s->ReadInt(words.selected) ? QV_String() : QV_String("the selected layer is not a number");
    if (Is(word, "layer"))
        return ReadLayer(doc, s);
    if (ReadDocumentValue(doc, s, word) == Taken::kFailed)
        return Damage(s, Quoted("the value of ", word, ""));
    // Any other word is skipped by itself.
    return {};
}

} // namespace

bool VornDoc::Read(QV_IoStream* s)
{
    // A word holding such bytes would end the document early or be skipped as an unknown one:
    // either way what follows would be lost without a word.
    if (const int32_t binary = FirstBinaryLine(s))
        return Failed(*this, binary, "the line holds bytes that are not text; the file is damaged");
    QV_String why = ReadHeader(s);
    WordsRead words;
    char word[kWordSize];
    while (why.IsEmpty() && ReadWord(s, word))
        why = ReadEntry(*this, s, word, words);
    if (why.IsEmpty() && !words.versioned)
        why = "the document has no version line";
    if (!why.IsEmpty())
        return Failed(*this, s->ReadErrorLine(), why);
    PickCurrentLayer(*this, words.selected);
    return true;
}

int32_t VornDoc::AnimDuration() const
{
    int32_t d = std::max({ 0, fCameraTrack.LastKeyFrame(), fCameraZoom.LastKeyFrame(), fCameraRoll.LastKeyFrame(),
        fCameraPanTilt.LastKeyFrame() });
    for (const auto& layer : fLayers)
        d = std::max(d, layer->AnimDuration());
    return d;
}

int32_t VornDoc::WriteCurrentFormat(QV_IoStream* s)
{
    const auto line = [s](const char* text) {
        s->WriteText(text);
        s->WriteNewline();
    };
    const auto keyword = [s](const char* text) {
        s->WriteText(text);
        s->WriteSpace();
    };
    const auto boolLine = [&](const char* text, bool value) {
        keyword(text);
        line(value ? "true" : "false");
    };
    line(kHeader);
    keyword("version");
    s->WriteInt(11);
    s->WriteNewline();
    keyword("dimensions");
    s->WriteInt(fWidth);
    s->WriteSpace();
    s->WriteInt(fHeight);
    s->WriteNewline();
    keyword("frame_range");
    s->WriteInt(1);
    s->WriteSpace();
    s->WriteInt(AnimDuration());
    s->WriteNewline();
    keyword("fps");
    s->WriteFloat(fFps);
    s->WriteNewline();
    keyword("back_color");
    s->WriteColor(fBackColor);
    s->WriteNewline();
    keyword("noise_grain");
    s->WriteInt(fNoiseGrain);
    s->WriteNewline();
    boolLine("allow_3d", fAllow3D);
    boolLine("depth_sort", fDepthSort);
    boolLine("distance_sort", fDistanceSort);
    keyword("depth_of_field");
    s->WriteNewline();
    s->WriteText(fDepthOfField ? "true" : "false");
    for (float v : { fFocusDistance, fFocusRange, fFocusBlur }) {
        s->WriteSpace();
        s->WriteFloat(v);
    }
    s->WriteNewline();
    keyword("soundtrack");
    s->WriteQuoted(fSoundtrack.CString());
    s->WriteNewline();
    keyword("camera_track");
    fCameraTrack.WriteCurrentRecord(s);
    keyword("camera_zoom");
    fCameraZoom.WriteCurrentRecord(s);
    keyword("camera_roll");
    fCameraRoll.WriteCurrentRecord(s);
    keyword("camera_pan_tilt");
    fCameraPanTilt.WriteCurrentRecord(s);
    for (auto& layer : fLayers) {
        keyword("layer_type");
        s->WriteInt(layer->LayerType());
        s->WriteNewline();
        layer->WriteCurrentRecord(s);
    }
    return 0;
}

namespace {

bool WriteConverted(VornDoc& doc, QV_MemStream* out)
{
    if (doc.fError) {
        if (out)
            out->SetError(doc.fErrorText.CString());
        return false;
    }
    doc.WriteCurrentFormat(out);
    return true;
}

} // namespace

bool ConvertOlderDocument(QV_FileStream* file, QV_MemStream* out, ReadNote note)
{
    const ReadNoteInstalled noting(note);
    auto doc = std::make_unique<VornDoc>(file, file ? file->Path().CString() : nullptr);
    return WriteConverted(*doc, out);
}

bool ConvertOlderDocument(const char* path, QV_MemStream* out, ReadNote note)
{
    const ReadNoteInstalled noting(note);
    auto doc = std::make_unique<VornDoc>(path);
    if (doc->fError) {
        if (out)
            out->SetError(doc->fErrorText.CString());
        return false;
    }
    doc->WriteCurrentFormat(out);
    return true;
}

} // namespace vorn_v4
