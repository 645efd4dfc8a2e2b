/*
 * Keeps one note function per thread; a nested installation saves the outer one and its destructor
 * restores it, so installations must end in reverse order.
 */
#include "older_notes.h"

namespace vorn_v4 {

namespace {

thread_local ReadNote gNote = nullptr;

} // namespace

ReadNoteInstalled::ReadNoteInstalled(ReadNote note)
    : fOuter(gNote)
{
    gNote = note;
}

ReadNoteInstalled::~ReadNoteInstalled()
{
    gNote = fOuter;
}

void NoteOlderRead(QV_IoStream* stream, const std::string& kind, const std::string& what)
{
    if (gNote)
        gNote(stream, kind.c_str(), what.c_str());
}

} // namespace vorn_v4
