// The audio layer record: the common layer part, the sound file, the level and jump channels
// and the kept text.

#include <cstring>

#include "audiolayer.h"
#include "layer_record.h"

namespace {

constexpr const char* kSourceFile = "lib_vorn/audiolayer";

} // namespace

void AudioLayer::WriteRecord(QV_IoStream* s)
{
    WriteLayerRecord(s, this, LT_AUDIO, [&] {
        WriteAudioValues(s);
        RecordKeyword(s, "audio_text");
        s->WriteNewline();
        s->WriteQuoted(fAudioText.CString());
    });
}

// The keywords written here must match those the readers compare against; audio_file is read back
// in ReadRecord, the other three in ReadAudioKeyword.
void AudioLayer::WriteAudioValues(QV_IoStream* s)
{
    RecordPathLine(s, "audio_file", fAudioFile);
    RecordBoolLine(s, "spatial_positioning", fSpatialPositioning);
    RecordLine(s, "audio_level");
    fAudioLevel.WriteRecord(s, true);
    RecordLine(s, "audio_jump");
    fJumpToFrame.WriteRecord(s, true);
}

KeywordRead AudioLayer::ReadAudioKeyword(QV_IoStream* stream, const char* word)
{
    if (std::strcmp(word, "spatial_positioning") == 0)
        return OwnKeyword(stream->ReadBool(fSpatialPositioning), __LINE__);
    if (std::strcmp(word, "audio_level") == 0)
        return OwnKeyword(fAudioLevel.ReadRecord(stream, false), __LINE__);
    if (std::strcmp(word, "audio_jump") == 0)
        return OwnKeyword(fJumpToFrame.ReadRecord(stream, false), __LINE__);
    // Tells the caller that the word is none of the shared audio values, which is different from a
    // value that failed to read.
    return kNotOwnKeyword;
}

bool AudioLayer::ReadRecord(QV_IoStream* stream)
{
    ResetGenericValues(this);
    return ReadLayerRecord(this, stream, kSourceFile, __LINE__, [&](const char* word) {
        // Handled here because ReadAudioKeyword does not know this word and would answer
        // kNotOwnKeyword.
        if (std::strcmp(word, "audio_file") == 0) {
            QV_String path;
            if (!stream->ReadPath(path))
                return OwnKeyword(false, __LINE__);
            // A sound that cannot be decoded leaves the layer silent, never the document unread.
            SetAudioFile(path.CString());
            // SetAudioFile's result is ignored on purpose of loading: it stores the path before
            // trying the file, so WriteAudioValues still has it to write when the sound is absent.
            return OwnKeyword(true, 0);
        }
        if (std::strcmp(word, "audio_text") != 0)
            return ReadAudioKeyword(stream, word);
        // Read into a local first, so a failed read leaves fAudioText as it was.
        QV_String text;
        if (!stream->ReadString(text))
            return OwnKeyword(false, __LINE__);
        SetAudioText(text.CString());
        return OwnKeyword(true, 0);
    });
}
