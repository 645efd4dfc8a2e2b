// The document file: writing it (always in the current format), saving it without putting the
// old file at risk, and reading files of the formats this program still opens.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "animrecord.h"
#include "animval.h"
#include "console_sink.h"
#include "document_end_mark.h"
#include "document_read_notes.h"
#include "field_ranges.h"
#include "file_seen.h"
#include "foreign_file.h"
#include "grouplayer.h"
#include "layer_nesting.h"
#include "format_version.h"
#include "layerfactory.h"
#include "m_style.h"
#include "older_document_hook.h"
#include "particlelayer.h"
#include "qv_filestream.h"
#include "qv_iostream.h"
#include "qv_memstream.h"
#include "read_error_words.h"
#include "record_runs.h"
#include "trailing_padding.h"
#include "utf_convert.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

constexpr const char* kHeader = "application/x-vnd.qv_vorndoc";
constexpr int32_t kWordSize = 256;

void Line(QV_IoStream* s, const char* text)
{
    s->WriteText(text);
    s->WriteNewline();
}

void BoolText(QV_IoStream* s, bool value)
{
    s->WriteText(value ? "true" : "false");
}

void BoolLine(QV_IoStream* s, const char* keyword, bool value)
{
    s->WriteText(keyword);
    s->WriteSpace();
    BoolText(s, value);
    s->WriteNewline();
}

void IntPairLine(QV_IoStream* s, const char* keyword, int32_t a, int32_t b)
{
    s->WriteText(keyword);
    s->WriteSpace();
    s->WriteInt(a);
    s->WriteSpace();
    s->WriteInt(b);
    s->WriteNewline();
}

void WriteCreated(QV_IoStream* s)
{
    const std::time_t now = std::time(nullptr);
    char buffer[64] = {};
    struct tm local {};
    if (localtime_r(&now, &local) && std::strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &local) > 0) {
        s->WriteText("### Created: ");
        s->WriteText(buffer);
        s->WriteNewline();
    }
}

bool Fail(QV_IoStream* stream, int32_t line)
{
    ChannelReadError(stream, "lib_vorn/vorndoc", line);
    return false;
}

#define DOC_FAIL(stream) Fail((stream), __LINE__)

// A value of the document's own that could not be read, said in the person's words.
bool ValueReadFailed(QV_IoStream* stream, const char* keyword)
{
    DOC_FAIL(stream);
    QV_String what("the value of \"");
    what.Append(keyword);
    what.Append("\"");
    SayReadErrorInWords(stream, what);
    return false;
}

void SetErrorText(QV_IoStream* stream, const char* first, const char* second = nullptr)
{
    QV_String text(first);
    if (second)
        text.Append(second);
    stream->SetError(text.CString());
}

// The file's name for the notes of its read; "" for a memory stream.
std::string NameForNotes(QV_IoStream* stream)
{
    if (!stream->IsFile())
        return std::string();
    const std::string path = static_cast<QV_FileStream*>(stream)->Path().CString();
    return path.substr(path.find_last_of('/') + 1);
}

// A file that does not start like a document is most often a picture, movie or drawing opened
// by mistake: the message shows its first bytes readably and, when they tell, what it is.
void RefuseHeader(QV_IoStream* stream, const char* word)
{
    unsigned char head[16] = {};
    size_t count = 0;
    if (stream->IsFile()) {
        if (std::FILE* file = std::fopen(static_cast<QV_FileStream*>(stream)->Path().CString(), "rb")) {
            count = std::fread(head, 1, sizeof head, file);
            std::fclose(file);
        }
    }
    if (count == 0) {
        count = std::min(std::strlen(word), sizeof head);
        std::memcpy(head, word, count);
    }
    QV_String text("Bad file header: ");
    // A word cut short by a zero byte shows nothing: the file's first bytes stand in.
    if (word[0] != 0)
        text.Append(ReadableBytes(word, std::strlen(word)));
    else
        text.Append(ReadableBytes(reinterpret_cast<const char*>(head), count, 8));
    const QV_String hint = ForeignFileHint(head, count);
    if (!hint.IsEmpty()) {
        text.Append(" (");
        text.Append(hint);
        text.Append(")");
    } else if (stream->IsFile()) {
        // Whatever it holds, a person learns which file it was and that it is none of ours.
        text.Append(" (the file \"");
        text.Append(NameForNotes(stream).c_str());
        text.Append("\" is not a document)");
    }
    stream->SetError(text.CString());
}

bool ReadFrameRange(VornDoc& doc, QV_IoStream* stream)
{
    int32_t first, last;
    if (!stream->ReadInt(first) || !stream->ReadInt(last))
        return DOC_FAIL(stream);
    if (!IsInRange(RangedField::kPlayFrame, first) || !IsInRange(RangedField::kPlayFrame, last)) {
        QV_String text("Read error at line ");
        text.AppendInt(stream->LineNumber());
        text.Append(". The frame range ");
        text.AppendInt(first);
        text.Append(" to ");
        text.AppendInt(last);
        text.Append(" reaches beyond the ");
        text.AppendInt(int32_t(RangeOf(RangedField::kPlayFrame).high));
        text.Append(" frames a document may hold either way.");
        SetErrorText(stream, text.CString());
        return DOC_FAIL(stream);
    }
    doc.fStartFrame = first;
    doc.fEndFrame = KeepEndFrameInRange(stream, first, last);
    return true;
}

// Groups put inside groups may go deeper than the reader follows (and than the writer's own
// recursion should): such a document is refused as a value out of range is.
bool NestingStores(VornDoc& doc, QV_IoStream* s)
{
    for (int32_t i = 0; i < doc.CountLayers(); i++) {
        if (NestsWithin(doc.Layer(i), nullptr))
            continue;
        if (s->fError.IsEmpty()) {
            const std::string words = "groups nest more than " + std::to_string(kMaxLayerNesting)
                + " levels deep, and a file holding them would not open again";
            s->SetError(words.c_str());
        }
        return false;
    }
    return true;
}

// The values the reader refuses are checked before anything is written: a document that holds
// one is not written at all (the stream's error says which), since its file would never open.
bool StaticValuesStore(VornDoc& doc, QV_IoStream* s)
{
    return CheckStoredValue(s, RangedField::kPlayFrame, doc.fStartFrame)
        && CheckStoredValue(s, RangedField::kPlayFrame, doc.fEndFrame) && NestingStores(doc, s);
}

// The last line of the stream that holds anything; the position is kept.
int32_t LastLine(QV_IoStream* stream)
{
    const int32_t kept = stream->Position();
    stream->Seek(stream->Size());
    const int32_t line = stream->ReadErrorLine();
    stream->Seek(kept);
    return line;
}

// The header, once a mark of UTF-8 before it is passed over; false with the stream's error set
// for anything else.
bool ReadHeader(QV_IoStream* stream, char* word)
{
    if (!stream->ReadWord(kWordSize, word))
        return DOC_FAIL(stream);
    if (TakeUtf8Mark(word)) {
        // The mark alone on its line leaves the header for the next word.
        if (word[0] == 0 && !stream->ReadWord(kWordSize, word))
            return DOC_FAIL(stream);
    }
    if (word[0] == 0 && stream->IsFile() && stream->Size() > 0) {
        RefuseHeader(stream, word);
        return DOC_FAIL(stream);
    }
    if (word[0] == 0)
        return DOC_FAIL(stream);
    // A file cut inside its first line is a document cut short, not some other file.
    const size_t length = std::strlen(word);
    // (The word is all the file holds, a mark of UTF-8 aside: a NUL may hide more of it.)
    if (length < std::strlen(kHeader) && std::strncmp(word, kHeader, length) == 0
        && stream->Size() <= int32_t(length) + 3 && OnlyPaddingFrom(stream, stream->Position())) {
        SayDocumentCut(stream);
        return DOC_FAIL(stream);
    }
    if (std::strcmp(word, kHeader) != 0) {
        RefuseHeader(stream, word);
        return DOC_FAIL(stream);
    }
    return true;
}

} // namespace

VornDoc::VornDoc(QV_IoStream* stream)
    : VornDoc()
{
    Read(stream);
}

void VornDoc::Write(const char* comment, QV_IoStream* s)
{
    const int32_t frame = fCurFrame;
    SetCurFrame(0);
    WriteAsItStands(comment, s);
    SetCurFrame(frame);
}

void VornDoc::WriteAsItStands(const char* comment, QV_IoStream* s)
{
    // Read back, the copy numbers its channels' noise as this write does.
    NoiseNumbering numbering;

    if (!StaticValuesStore(*this, s))
        return;
    Line(s, kHeader);
    s->WriteText("version ");
    s->WriteInt(kCurrentFormatVersion);
    s->WriteNewline();
    WriteDocumentStartMark(s);
    if (comment) {
        s->WriteText("### ");
        // The comment has its line to itself: a line end of its own would start a line the
        // reader takes for the document's.
        s->WriteBytes(comment, int32_t(std::strcspn(comment, "\r\n")));
        s->WriteNewline();
        WriteCreated(s);
    }
    s->WriteNewline();

    Line(s, "### static values");
    IntPairLine(s, "dimensions", fWidth, fHeight);
    IntPairLine(s, "frame_range", fStartFrame, fEndFrame);
    s->WriteText("fps ");
    s->WriteFloat(fFps);
    s->WriteNewline();
    s->WriteText("back_color ");
    s->WriteColor(fBackColor);
    s->WriteNewline();
    s->WriteText("noise_grain ");
    s->WriteInt(int32_t(KeptValue(RangedField::kNoiseGrain, fNoiseGrain)));
    s->WriteNewline();
    BoolLine(s, "allow_3d", fAllow3D);
    BoolLine(s, "depth_sort", fDepthSort);
    BoolLine(s, "distance_sort", fDistanceSort);
    s->WriteText("depth_of_field ");
    BoolText(s, fDepthOfField);
    s->WriteSpace();
    s->WriteFloat(fFocusDistance);
    s->WriteSpace();
    s->WriteFloat(float(KeptValue(RangedField::kFocusRange, fFocusRange)));
    s->WriteSpace();
    s->WriteFloat(float(KeptValue(RangedField::kFocusBlur, fMaxBlur)));
    s->WriteNewline();
    s->WriteText("stereo_separation ");
    s->WriteFloat(float(KeptValue(RangedField::kStereoSeparation, fStereoSeparation)));
    s->WriteNewline();
    BoolLine(s, "extra_swf_frame", fExtraSwfFrame);
    s->WriteText("soundtrack ");
    s->WritePath(fSoundtrack.CString());
    s->WriteNewline();
    s->WriteNewline();

    Line(s, "### styles");
    for (int32_t i = 0; i < fStyles.fCount; i++) {
        Line(s, "style");
        static_cast<M_Style*>(fStyles.fItems[i])->WriteRecord(s);
    }
    s->WriteNewline();

    Line(s, "### animated values");
    Line(s, "camera_track");
    fCameraTrack.WriteRecord(s, true);
    Line(s, "camera_zoom");
    fCameraZoom.WriteRecord(s, true);
    Line(s, "camera_roll");
    fCameraRoll.WriteRecord(s, true);
    Line(s, "camera_pan_tilt");
    fCameraPanTilt.WriteRecord(s, true);
    s->WriteNewline();

    Line(s, "### layers");
    for (int32_t i = 0; i < fLayers.fCount && !StreamGivingWay(s); i++) {
        VornLayer* layer = static_cast<VornLayer*>(fLayers.fItems[i]);
        s->WriteText("layer_type ");
        s->WriteInt(layer->LayerType());
        s->WriteNewline();
        layer->WriteRecord(s);
    }
    // A write that gave way is no document: it must not read as a whole one.
    if (!StreamGivingWay(s))
        WriteDocumentEndMark(s);
}

int32_t VornDoc::Save(const char* comment, QV_String* reason, FileSeen* written, QV_FileStream::Watch watch,
    void* watchContext)
{
    // The file stream writes beside the target and renames only when every byte, the flush and
    // the close succeeded: a full disk leaves the old document and the dirty flag as they were.
    QV_FileStream file;
    file.WatchProgress(watch, watchContext);
    // Written into a device or a pipe another program put in its place, the document would be
    // marked saved with its changes gone: only a file is a document's place.
    file.SetFilesOnly(true);
    // What was written is what a later save may replace unasked: its record is taken as it goes.
    file.SetRecorded(written != nullptr);
    bool saved = file.Open(fPath.CString(), false) == 0;
    if (saved) {
        Write(comment, &file);
        // A value the reader would refuse leaves the file on the disk as it was.
        if (!file.fError.IsEmpty()) {
            file.Discard();
            if (reason)
                *reason = file.fError;
            return -7;
        }
        saved = file.Commit();
    }
    if (!saved) {
        if (reason)
            *reason = file.Failure();
        return -7;
    }
    if (written)
        *written = SeenThrough(file, fPath.CString());
    fVersion = kCurrentFormatVersion;
    fDirty = false;
    return 0;
}

bool VornDoc::Read(QV_IoStream* stream)
{
    const ParticleLayer::ReadingDocument reading;
    DocumentReadNotes notes(NameForNotes(stream));
    fReadingLayers = true;
    const bool wholeNumbers = stream->fWholeNumbers;
    stream->fWholeNumbers = true;
    const bool read = ReadBody(stream);
    stream->fWholeNumbers = wholeNumbers;
    fReadingLayers = false;
    // Whatever failed on the way names its reader; the person learns the line and what is wrong.
    if (!read) {
        SayReadErrorInWords(stream, "the document");
        SayUnclosedQuote(stream);
        // Whatever broke down, a file that should end with its mark and does not was cut short.
        if (CarriesEndMark(stream) && !HoldsEndMark(stream))
            SayDocumentCut(stream);
    }
    FullDepthSort();
    if (!read)
        fReadFailed = true;
    fReadNotes.clear();
    if (read && stream->IsFile()) {
        // A file that opens with values kept in range says so; copies and undo read in silence.
        fReadNotes = notes.Texts();
        for (const std::string& text : fReadNotes)
            ConsolePrint(text.c_str(), rgb_color { 255, 0, 0, 255 });
    }
    return read;
}

bool VornDoc::ReadConverted(QV_FileStream* stream)
{
    const int32_t olderVersion = fVersion;
    // The file is read again from its start by the converter: whatever came before its version
    // line is read again from the converted text.
    while (CountLayers() > 0) {
        VornLayer* layer = Layer(0);
        RemoveLayer(layer);
        delete layer;
    }
    const OlderDocumentConverter convert = GetOlderDocumentConverter();
    QV_MemStream converted;
    // The converter's changes are said with the reader's own, at the lines of the older file.
    const OlderReadNote note = [](QV_IoStream* older, const char* kind, const char* what) {
        NoteDocumentRead(older, kind, what);
    };
    if (!convert || converted.Open(0) != 0 || !convert(stream, &converted, note)) {
        SetErrorText(stream, OlderFileDamage(NameFileInReadError(converted.fError, stream).CString()).CString());
        return DOC_FAIL(stream);
    }
    converted.Rewind();
    converted.fReading = true;
    if (!ReadBody(&converted)) {
        // The converter carried over something this reader refuses (a rate of 0, a negative
        // size): the user learns what, not only that the file did not open.
        SetErrorText(stream, OlderFileRefusal(converted.fError.CString()).CString());
        return DOC_FAIL(stream);
    }
    stream->fVersion = converted.fVersion;
    // An older file cut inside a line before its first layer reads as a document without layers:
    // the person may have lost them, and is told. One whose last line ends is a document without
    // layers as its writer left it (no older writer marked where the layers begin or end).
    if (CountLayers() == 0 && EndsInsideALine(stream))
        NoteDocumentReadAt(stream, LastLine(stream), "no layers",
            "the document ends here in the middle of a line, without a layer; this copy was cut short, and "
            "opens without any layers it had");
    // Until it is saved, the document is the older file's: Save asks for a new name.
    fVersion = olderVersion;
    return true;
}

bool VornDoc::ReadBody(QV_IoStream* stream)
{
    NoiseNumbering numbering;
    char word[kWordSize];
    if (!ReadHeader(stream, word))
        return false;

    const int32_t afterHeader = stream->Position();
    fVersion = -1;
    int32_t selected = -1;
    DocumentEndSigns signs;
    for (;;) {
        const int32_t wordFrom = stream->Position();
        if (!stream->ReadWord(kWordSize, word))
            break;
        // Files kept by older tools may end in a 0x1A mark or NUL padding after the last record.
        if (IsPaddingByte(static_cast<unsigned char>(word[0])) && OnlyPaddingFrom(stream, wordFrom))
            break;
        // A word that begins with a zero byte reads as empty: binary data, not the document's end.
        // No word of a document begins with any other control byte either.
        // Nor is a keyword anything but plain text: one of bytes that are no UTF-8 is damage.
        const unsigned char first = static_cast<unsigned char>(word[0]);
        if (first < 0x20 || first == 0x7f || (first >= 0x80 && !IsUTF8Text(word))) {
            SayReadErrorAtLine(
                stream, stream->LineNumber(), "the line holds bytes that are not text; the file is damaged.");
            return DOC_FAIL(stream);
        }
        if (word[0] == '#') {
            const CommentMark mark = ReadCommentMark(stream, word);
            signs.Saw(mark);
            if (mark == CommentMark::kCutMark) {
                SayDocumentCut(stream);
                return DOC_FAIL(stream);
            }
            // The document ends at its mark: records written after it are no part of it.
            if (signs.marked && mark == CommentMark::kEnd) {
                NoteAnythingAfterEndMark(stream);
                break;
            }
            continue;
        }
        signs.anyRecord = signs.anyRecord || std::strcmp(word, "version") != 0;
        if (std::strcmp(word, "version") == 0 && fVersion < 0) {
            if (!ReadVersion(stream))
                return ValueReadFailed(stream, word);
            if (fVersion < kFirstCurrentGeneration && stream->IsFile())
                return ReadConverted(static_cast<QV_FileStream*>(stream));
            // A NUL would end the text or value it stands in, unseen: what follows it on its line
            // would be lost, or the line taken for the file's end.
            if (const int32_t line = FirstStrayNulLine(stream)) {
                SayReadErrorAtLine(stream, line, "the line holds bytes that are not text; the file is damaged.");
                return DOC_FAIL(stream);
            }
            stream->fVersion = fVersion;
        } else if (std::strcmp(word, "selected_layer") == 0) {
            if (!stream->ReadInt(selected))
                return ValueReadFailed(stream, word);
        } else if (!ReadDocumentKeyword(stream, word)) {
            return ValueReadFailed(stream, word);
        }
    }
    if (!BodyEndsWhole(stream, signs, fVersion >= 0, afterHeader))
        return DOC_FAIL(stream);
    if (fVersion < 0) {
        // Every document says its version; a file without one was cut short or is no document.
        QV_String text("Read error at line ");
        text.AppendInt(stream->ReadErrorLine());
        text.Append(": the document has no version line.");
        stream->SetError(text.CString());
        return DOC_FAIL(stream);
    }
    if (!signs.marked && stream->IsFile() && !SayUnmarkedCut(stream, CountLayers(), signs))
        return DOC_FAIL(stream);
    SelectReadLayer(selected);
    KeepReadBonesInRange(stream);
    DropUnknownStyleNames(stream);
    ResolveStyleRefs(nullptr);
    return true;
}

bool VornDoc::ReadVersion(QV_IoStream* stream)
{
    char word[kWordSize];
    if (!stream->ReadWord(kWordSize, word))
        return DOC_FAIL(stream);
    const char* end = word + std::strlen(word);
    int32_t version = 0;
    const auto parsed = std::from_chars(word, end, version);
    const bool whole = parsed.ec == std::errc() && parsed.ptr == end;
    // "version 1" of a file cut inside "version 19" is no old file. (A version this program
    // opens reads on: the end of the file is judged where the document ends.)
    if ((!whole || version < kOldestFormatVersion || version > kCurrentFormatVersion)
        && OnlyPaddingFrom(stream, stream->Position()) && EndsInsideALine(stream)) {
        SayReadErrorAtLine(stream, stream->LineNumber(), "the file ends in the middle of this line; it was cut short.");
        return DOC_FAIL(stream);
    }
    // Versions count up from 1 in whole numbers: anything else is damage, not an old or new file.
    if (!whole || version < 1) {
        QV_String reason("the version \"");
        reason.Append(ReadableBytes(word, std::strlen(word)));
        reason.Append("\" is no version number; the file is damaged.");
        SayReadErrorAtLine(stream, stream->LineNumber(), reason.CString());
        return DOC_FAIL(stream);
    }
    fVersion = version;
    if (fVersion > kCurrentFormatVersion) {
        SetErrorText(stream, "This file is from a newer version of Vorn, and cannot be opened by this version.");
        return DOC_FAIL(stream);
    }
    if (fVersion < kOldestFormatVersion) {
        SetErrorText(
            stream, "This file is from an old version of Vorn, and must be updated with the updater application.");
        return DOC_FAIL(stream);
    }
    return true;
}

bool VornDoc::ReadDocumentKeyword(QV_IoStream* stream, const char* word)
{
    using Reader = bool (*)(VornDoc& doc, QV_IoStream* s);
    static const struct {
        const char* word;
        Reader read;
    } kReaders[] = {
        { "dimensions",
            [](VornDoc& doc, QV_IoStream* s) {
                int32_t width, height;
                if (!s->ReadInt(width) || !s->ReadInt(height))
                    return DOC_FAIL(s);
                // Both later divide: the aspect ratio, the raster sizes.
                if (width < 1 || height < 1)
                    return DOC_FAIL(s);
                doc.fWidth = KeepInRange(s, RangedField::kDocumentSide, width);
                doc.fHeight = KeepInRange(s, RangedField::kDocumentSide, height);
                return true;
            } },
        { "frame_range", [](VornDoc& doc, QV_IoStream* s) { return ReadFrameRange(doc, s); } },
        { "fps",
            [](VornDoc& doc, QV_IoStream* s) {
                float fps;
                if (!s->ReadFloat(fps))
                    return DOC_FAIL(s);
                if (!std::isfinite(fps) || fps <= 0)
                    return DOC_FAIL(s);
                doc.fFps = KeepInRange(s, RangedField::kFrameRate, fps);
                return true;
            } },
        { "back_color", [](VornDoc& doc, QV_IoStream* s) { return ReadKeptColor(s, doc.fBackColor) || DOC_FAIL(s); } },
        { "noise_grain",
            [](VornDoc& doc, QV_IoStream* s) {
                int32_t grain;
                if (!s->ReadInt(grain))
                    return DOC_FAIL(s);
                doc.fNoiseGrain = KeepInRange(s, RangedField::kNoiseGrain, grain);
                return true;
            } },
        { "allow_3d", [](VornDoc& doc, QV_IoStream* s) { return s->ReadBool(doc.fAllow3D) || DOC_FAIL(s); } },
        { "depth_sort", [](VornDoc& doc, QV_IoStream* s) { return s->ReadBool(doc.fDepthSort) || DOC_FAIL(s); } },
        { "distance_sort",
            [](VornDoc& doc, QV_IoStream* s) { return s->ReadBool(doc.fDistanceSort) || DOC_FAIL(s); } },
        { "depth_of_field", [](VornDoc& doc, QV_IoStream* s) { return doc.ReadDepthOfField(s); } },
        { "stereo_separation",
            [](VornDoc& doc, QV_IoStream* s) {
                float separation;
                if (!s->ReadFloat(separation))
                    return DOC_FAIL(s);
                doc.fStereoSeparation = KeepInRange(s, RangedField::kStereoSeparation, separation);
                return true;
            } },
        { "extra_swf_frame",
            [](VornDoc& doc, QV_IoStream* s) { return s->ReadBool(doc.fExtraSwfFrame) || DOC_FAIL(s); } },
        { "soundtrack",
            [](VornDoc& doc, QV_IoStream* s) {
                if (!s->ReadPath(doc.fSoundtrack))
                    return DOC_FAIL(s);
                return doc.fSoundtrack.IsEmpty() || doc.SoundtrackToAudioLayer() || DOC_FAIL(s);
            } },
        { "style", [](VornDoc& doc, QV_IoStream* s) { return doc.ReadDocumentStyle(s); } },
        { "camera_track",
            [](VornDoc& doc, QV_IoStream* s) { return doc.fCameraTrack.ReadRecord(s, false) || DOC_FAIL(s); } },
        { "camera_zoom",
            [](VornDoc& doc, QV_IoStream* s) { return doc.fCameraZoom.ReadRecord(s, false) || DOC_FAIL(s); } },
        { "camera_roll",
            [](VornDoc& doc, QV_IoStream* s) { return doc.fCameraRoll.ReadRecord(s, false) || DOC_FAIL(s); } },
        { "camera_pan_tilt",
            [](VornDoc& doc, QV_IoStream* s) { return doc.fCameraPanTilt.ReadRecord(s, false) || DOC_FAIL(s); } },
        { "layer_type", [](VornDoc& doc, QV_IoStream* s) { return doc.ReadDocumentLayer(s); } },
    };
    for (const auto& reader : kReaders) {
        if (std::strcmp(word, reader.word) == 0)
            return reader.read(*this, stream);
    }
    UnknownKeywordError(stream, word);
    DOC_FAIL(stream);
    // The word itself is what went wrong, not a value of it.
    SayReadErrorInWords(stream, "the document");
    return false;
}

bool VornDoc::ReadDepthOfField(QV_IoStream* stream)
{
    bool on;
    float distance, range, blur;
    if (!stream->ReadBool(on) || !stream->ReadFloat(distance) || !stream->ReadFloat(range)
        || !stream->ReadFloat(blur))
        return DOC_FAIL(stream);
    // The far limit of the focus range divides the blur: it must lie beyond the eye. A
    // range that is never used does not cost the document; it gets the defaults.
    const float far = distance + range / 2;
    if (!std::isfinite(far) || far <= 0) {
        if (on)
            return DOC_FAIL(stream);
        NoteDocumentRead(stream, "the focus",
            "the focus distance " + ShownValue(distance) + " and range " + ShownValue(range)
                + " end behind the eye; they are read as " + ShownValue(kDefaultFocusDistance) + " and "
                + ShownValue(kDefaultFocusRange));
        distance = kDefaultFocusDistance;
        range = kDefaultFocusRange;
    }
    if (!std::isfinite(blur))
        return DOC_FAIL(stream);
    fDepthOfField = on;
    fFocusDistance = distance;
    fFocusRange = KeepInRange(stream, RangedField::kFocusRange, range);
    fMaxBlur = KeepInRange(stream, RangedField::kFocusBlur, blur);
    return true;
}

bool VornDoc::ReadDocumentStyle(QV_IoStream* stream)
{
    M_Style* style = new (std::nothrow) M_Style(0);
    if (!style)
        return DOC_FAIL(stream);
    if (!style->ReadRecord(stream)) {
        delete style;
        return DOC_FAIL(stream);
    }
    AddStyle(style);
    return true;
}

bool VornDoc::ReadDocumentLayer(QV_IoStream* stream)
{
    // The line is counted only when there is something to say of the layer: counting rereads
    // the stream, once per layer a square of the file.
    const int32_t begunAt = stream->Position();
    int32_t type;
    if (!stream->ReadInt(type))
        return DOC_FAIL(stream);
    VornLayer* layer = LayerFactory(type);
    if (!layer)
        return DOC_FAIL(stream);
    // A code of no kind reads as a vector layer, as files have always been read.
    const bool known = FindLayerKind(type) != nullptr;
    if (!layer->ReadRecord(stream)) {
        DOC_FAIL(stream);
        const int32_t begun = stream->LineNumberAt(begunAt);
        SayReadErrorInWords(stream, LayerBegunAt(layer->Name(), type, begun));
        // The record of another kind read as a vector layer's fails far from the damage.
        if (!known && !std::strstr(stream->fError.CString(), "is no kind of layer"))
            SayUnknownLayerType(stream, type, begun);
        delete layer;
        return false;
    }
    if (!known)
        NoteUnknownLayerType(stream, type, begunAt);
    AddLayer(layer);
    return true;
}

void VornDoc::SelectReadLayer(int32_t selected)
{
    if (fLayers.fCount == 0) {
        fSelLayer = nullptr;
        return;
    }
    int32_t index = 0;
    if (selected >= 0) {
        index = selected < fLayers.fCount ? selected : fLayers.fCount - 1;
    } else {
        for (int32_t i = fLayers.fCount - 1; i >= 1; i--) {
            if (static_cast<VornLayer*>(fLayers.fItems[i])->fVisible) {
                index = i;
                break;
            }
        }
    }
    fSelLayer = static_cast<VornLayer*>(fLayers.fItems[index]);
    fSelLayer->fVisible = true;
}
