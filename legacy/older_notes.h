#pragma once

#include <string>

class QV_IoStream;

namespace vorn_v4 {

// What the converter changed of a file that still converts (a value kept in range), said at the
// stream it was reading: the reader that runs the converter passes a function of its own, which
// names the line and gathers the notes with those of its own reading. Null says nothing.
using ReadNote = void (*)(QV_IoStream* stream, const char* kind, const char* what);

// The function said to while a conversion runs on this thread.
class ReadNoteInstalled {
public:
    explicit ReadNoteInstalled(ReadNote note);
    ~ReadNoteInstalled();
    ReadNoteInstalled(const ReadNoteInstalled&) = delete;
    ReadNoteInstalled& operator=(const ReadNoteInstalled&) = delete;

private:
    ReadNote fOuter;
};

// Says "WHAT" under the kind to the function installed on this thread, if any: each kind is
// told once for every value it concerns.
void NoteOlderRead(QV_IoStream* stream, const std::string& kind, const std::string& what);

} // namespace vorn_v4
