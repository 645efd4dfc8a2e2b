#pragma once

#include <cstdint>

#include "qv_string.h"

class QV_IoStream;

// A document's read error in the words of the person who opens it. The record readers leave a
// text naming the reader that failed, for the tests and the logs; the person learns the file, the
// line and what is wrong there instead.

// Replaces a reader's text in the stream's error (one that names no reason of its own) by
// "Read error at line L of "NAME": the file ends inside WHAT." when the read reached the end of
// the data, else "...: WHAT is damaged (DETAIL).", DETAIL saying what stands where a value was
// expected, or that a value there is out of range; "of "NAME"" only on a file stream. what is "the layer "Layer 2" begun at line 12",
// "the value of "fps"" and the like. Errors that already give their reason are kept.
void SayReadErrorInWords(QV_IoStream* stream, const QV_String& what);

// "the layer "NAME" begun at line L", or "the layer of type T begun at line L" while the layer's
// name is not known.
QV_String LayerBegunAt(const QV_String& name, int32_t type, int32_t line);

// Sets the stream's error to "Read error at line L of "NAME": REASON" ("of "NAME"" only on a file
// stream), for a fault found at a line rather than by a record reader.
void SayReadErrorAtLine(QV_IoStream* stream, int32_t line, const char* reason);

// The text with "Read error at line L: " turned into "Read error at line L of "NAME": ", NAME the
// file stream's file; any other text, or a stream that is no file, gives the text as it stands.
QV_String NameFileInReadError(const QV_String& text, QV_IoStream* stream);

// A layer type code of no kind is read as a vector layer, as files have always been. When the
// record that follows fails, the damage is most likely the code, far before the line where a
// record of another kind stopped making sense: the error names the code's line (typeLine).
void SayUnknownLayerType(QV_IoStream* stream, int32_t type, int32_t typeLine);
// When it reads, the read is noted (document_read_notes.h) at the line of the code's position
// in the stream (typeAt), counted for the first such note only.
void NoteUnknownLayerType(QV_IoStream* stream, int32_t type, int32_t typeAt);

// After a failed read of a file: when a quoted text before the failure was left open (it ran
// over lines that read as a record's, or to the end of the file), the error names the quote's
// line instead of the far one where reading broke down.
void SayUnclosedQuote(QV_IoStream* stream);
