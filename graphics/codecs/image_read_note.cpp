/*
 * Keeps, per thread, the notes and the text of a read in part, which also stands among the notes.
 * While gInPart is set, further such texts are dropped.
 */
#include "image_read_note.h"

namespace {

// One per thread: render threads load pictures of their own copies of a document.
thread_local std::string gNotes;
thread_local std::string gInPart;

} // namespace

void ClearImageReadNotes()
{
    gNotes.clear();
    gInPart.clear();
}

void AddImageReadNote(const char* text)
{
    if (!text || !*text)
        return;
    gNotes += text;
    gNotes += '\n';
}

const std::string& ImageReadNotes()
{
    return gNotes;
}

void NoteImageReadInPart(const char* text)
{
    if (!text || !*text || !gInPart.empty())
        return;
    gInPart = text;
    AddImageReadNote(text);
}

void RetractImageReadInPart()
{
    if (gInPart.empty())
        return;
    const std::string line = gInPart + '\n';
    const size_t at = gNotes.rfind(line);
    // The match must start a line, or the tail of a longer note could be cut off.
    if (at != std::string::npos && (at == 0 || gNotes[at - 1] == '\n'))
        gNotes.erase(at, line.size());
    gInPart.clear();
}

const std::string& ImageReadInPart()
{
    return gInPart;
}

std::string LastImageReadNote()
{
    if (gNotes.empty())
        return std::string();
    // Starting at size - 2 steps over the final line feed: in "a\nbc\n" the search from 3 finds 1,
    // giving "bc".
    const size_t start = gNotes.rfind('\n', gNotes.size() - 2);
    return gNotes.substr(start == std::string::npos ? 0 : start + 1, gNotes.size() - 1 - (start == std::string::npos ? 0 : start + 1));
}
