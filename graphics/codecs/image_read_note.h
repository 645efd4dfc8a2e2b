#pragma once
// What the picture readers said while reading a file on this thread: the reason a file was
// refused, in the reader's words, instead of lines printed to the process's standard error.

#include <string>

// Forgets what was said; LoadImageFile calls it before each file.
void ClearImageReadNotes();
// Adds one line a reader said (an error or a warning).
void AddImageReadNote(const char* text);
// Every line since the last clear, each ended by a line feed.
const std::string& ImageReadNotes();
// The last line said, without its line end; empty when none was.
std::string LastImageReadNote();
// Says, once per file, that the file ended before its picture did and that what came before is
// the picture: the load succeeds, and the caller tells the user. Also added as a note.
void NoteImageReadInPart(const char* text);
// Takes back what NoteImageReadInPart said, line and all: the reader found the picture whole
// after all (a file that lost only what follows its picture).
void RetractImageReadInPart();
// What was said of the last file read in part; empty when it was read whole.
const std::string& ImageReadInPart();
