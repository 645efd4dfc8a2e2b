// The note layer record: the common layer part and the note text.

#include <cstring>

#include "layer_record.h"
#include "notelayer.h"

namespace {

constexpr const char* kSourceFile = "lib_vorn/notelayer";

} // namespace

void NoteLayer::WriteRecord(QV_IoStream* s)
{
    WriteLayerRecord(s, this, LT_NOTE, [&] {
        s->WriteIndent();
        s->WriteText("note_text ");
        s->WriteQuoted(fNoteText.CString());
        s->WriteNewline();
    });
}

bool NoteLayer::ReadRecord(QV_IoStream* stream)
{
    ResetGenericValues(this);
    return ReadLayerRecord(this, stream, kSourceFile, __LINE__, [&](const char* word) {
        if (std::strcmp(word, "note_text") != 0)
            return kNotOwnKeyword;
        // Any length: the text is set without a limit, and a note must never make its
        // document unreadable.
        QV_String text;
        if (!stream->ReadString(text))
            return OwnKeyword(false, __LINE__);
        fNoteText = text;
        return OwnKeyword(true, 0);
    });
}
