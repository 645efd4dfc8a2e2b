#pragma once

#include <cstdint>

#include "animrecord.h"
#include "qv_iostream.h"
#include "record_lines.h"
#include "vornlayer.h"

// The frame every layer kind's record shares, so that each *_record.cpp holds only its kind's
// own keywords: the braces, the common part (vornlayer_record.cpp) and the kind's heading when
// writing; the keyword loop, the common keywords and the read-error texts when reading.

// What a kind made of one keyword offered to it. A failed read names the kind's code file and
// the code given here, which says which keyword failed.
struct KeywordRead {
    enum Outcome { kNotOwn, kRead, kFailed };
    Outcome outcome;
    int32_t code;
};

// Not one of the kind's own keywords: the common part reads it.
constexpr KeywordRead kNotOwnKeyword { KeywordRead::kNotOwn, 0 };

// The kind's own keyword, its value read or failed at code.
constexpr KeywordRead OwnKeyword(bool read, int32_t code)
{
    return { read ? KeywordRead::kRead : KeywordRead::kFailed, code };
}

// Writes "{", the common part, the heading line of the writing class's kind (its code, not the
// layer's LayerType: "### mesh layer values"), what writeOwn writes, and "}".
template <class WriteOwn> void WriteLayerRecord(QV_IoStream* s, VornLayer* layer, int32_t kindCode, WriteOwn writeOwn)
{
    RecordLine(s, "{");
    s->fIndent++;
    VornLayer::WriteGenericValues(s, layer);
    s->WriteNewline();
    RecordLine(s, FindLayerKind(kindCode)->heading);
    writeOwn();
    if (s->fIndent > 0)
        s->fIndent--;
    RecordLine(s, "}");
}

// Reads the keywords of a record up to its end, each offered to readOwn(word) first and to the
// common part when it is not the kind's own. An unreadable word fails at unreadableCode; false
// after the first failure, with the stream's error set. Words are read into wordSize bytes (the
// 3D layer has always taken one byte more).
template <class ReadOwn>
bool ReadLayerRecord(VornLayer* layer, QV_IoStream* stream, const char* codeFile, int32_t unreadableCode, ReadOwn readOwn,
    int32_t wordSize = 256)
{
    char word[257];
    wordSize = wordSize > int32_t(sizeof word) ? int32_t(sizeof word) : wordSize;
    for (;;) {
        const RecordWord next = NextRecordWord(stream, wordSize, word);
        if (next == RecordWord::kUnreadable) {
            ChannelReadError(stream, codeFile, unreadableCode);
            return false;
        }
        if (next == RecordWord::kEnd)
            return true;
        const KeywordRead read = readOwn(static_cast<const char*>(word));
        if (read.outcome == KeywordRead::kFailed) {
            ChannelReadError(stream, codeFile, read.code);
            return false;
        }
        if (read.outcome == KeywordRead::kNotOwn && !VornLayer::ReadGenericKeyword(layer, stream, word))
            return false;
    }
}
