#pragma once

#include <cstdint>

class QV_IoStream;

// A document this program writes says on its third line that it ends with a line of its own, and
// ends with that line; both are comments, which every reader of the format passes over. A file
// that says so but lacks its end was cut short: the reader says so rather than open what is left.
// A file that does not say so (written before, or by other tools) is read as it always was.

void WriteDocumentStartMark(QV_IoStream* stream);
void WriteDocumentEndMark(QV_IoStream* stream);

// What a comment line of the document's own level is, once its first word (given) is read; the
// rest of the line is consumed, as skipping it would. kCutMark: the stream ends, without a line
// end, inside what can only be the start of one of the marks.
enum class CommentMark { kNone, kStart, kEnd, kCutMark };
CommentMark ReadCommentMark(QV_IoStream* stream, const char* word);

// Whether the stream says, near its start, that it ends with the end mark. The position is kept.
bool CarriesEndMark(QV_IoStream* stream);

// Whether the stream holds an end mark line anywhere (what follows it is read, as before). The
// position is kept.
bool HoldsEndMark(QV_IoStream* stream);

// Sets the stream's error to "Read error at line L of "NAME": the file ends here, before the end
// of the document; it was cut short.", L the stream's last line that holds anything. A text that
// already says where the file ends is kept.
void SayDocumentCut(QV_IoStream* stream);
