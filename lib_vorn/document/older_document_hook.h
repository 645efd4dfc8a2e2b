#pragma once

#include "qv_string.h"

class QV_FileStream;
class QV_IoStream;
class QV_MemStream;

// The document reader opens files of the older generation (versions 8 to 10) through a converter
// that lives in a later library: it rewrites the file the stream is open on (read from its start,
// through that opening, so that the bytes converted are the bytes the reader took for the file)
// as current-format text into out (an open memory stream) and answers false when the file cannot
// be read. What it changed
// of a file that converts (a value kept in range) it says to note, at the stream of the file it
// reads, while it runs on the reader's thread. The program and the tools that open documents
// install it at start-up; without one, older files are refused.
using OlderReadNote = void (*)(QV_IoStream* stream, const char* kind, const char* what);
using OlderDocumentConverter = bool (*)(QV_FileStream* file, QV_MemStream* out, OlderReadNote note);

void SetOlderDocumentConverter(OlderDocumentConverter converter);
OlderDocumentConverter GetOlderDocumentConverter();

// What the user is told when an older file does not open: the older-file message, followed by
// the reader's reason when the converter's text was refused (a value the converter carried over
// that this version cannot use). readerReason may be null or empty.
QV_String OlderFileRefusal(const char* readerReason);

// What the user is told when the converter could not read an older file: the older-file message
// followed by the converter's reason (the line where it stopped and why). converterReason may be
// null or empty.
QV_String OlderFileDamage(const char* converterReason);
