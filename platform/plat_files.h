#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What a path names, symbolic links followed. This is the one place that tells regular files and
// folders from everything else: readers open regular files only, since a FIFO, a device or a
// socket named as a document, picture, model or settings file would block them for ever or never
// end. Missing covers every path that cannot be looked at.
enum class PlatFileKind { kMissing, kRegular, kFolder, kOther };
PlatFileKind PlatKindOfFile(const std::string& path);
// When a folder's entries last changed (a file added, removed or renamed in it), in nanoseconds;
// -1 when the folder cannot be looked at. Look-ups in it stay good while this stays the same.
int64_t PlatFolderStamp(const std::string& folder);
// The size in bytes of an open regular file; -1 for anything else (a FIFO or device has no size
// that tells how much is left to read) or when the system cannot say.
int64_t PlatOpenFileSize(std::FILE* file);
// Where an open regular file really lies: the absolute path, every link resolved, of the file
// the descriptor holds, checked to name that very file now. Empty when the system cannot say
// (a path longer than it can give, a file removed or replaced since it was opened): what cannot
// be placed is never taken to lie anywhere.
std::string PlatOpenFileRealPath(std::FILE* file);

// True when nothing at all stands under the name (a link that leads nowhere or round in a loop
// still stands there): the one case a caller may take for a file simply missing.
bool PlatNameIsAbsent(const std::string& path);

// Empty when path names a regular file; otherwise why not, in words for the user, the path
// first: "PATH is not a regular file", "PATH is a folder", or "PATH: " and the reason as a clause
// ("there is no such file", "you are not allowed to read it").
std::string PlatRegularFileProblem(const std::string& path);

// The reason alone of a problem given above, as a clause that reads after "could not be read: ":
// the path and the colon after it taken off ("you are not allowed to read it"), and a folder or
// a device given "it" as subject ("it is a folder, not a picture", noun being "a picture"; "a
// file" when null), for words that name the file themselves.
std::string PlatProblemReason(const std::string& problem, const std::string& path, const char* noun = nullptr);

// Opens a regular file for reading (binary, closed on exec) without ever waiting on a FIFO or a
// device. Null for anything else or a file that cannot be opened, with the problem as above.
std::FILE* PlatOpenForReading(const std::string& path, std::string* problem = nullptr);
// Opens a file as fopen does with `mode` ("r", "w", "a", each with "+" or "b"), closed on exec,
// without ever waiting on a FIFO or a device: the descriptor opened is what is judged, so a name
// that leads elsewhere by the time of the opening is caught too. Null when it is no regular file
// (the problem then says so, as above) or cannot be opened (the problem is empty; errno tells).
std::FILE* PlatOpenRegularFile(const std::string& path, const char* mode, std::string* problem);

// Names on disk are case-sensitive here while stored names come from a system
// where they were not: a name is looked up exactly first, then without regard
// to ASCII case among the entries of the folder. Among several case-insensitive
// matches the first in sorted order (case-insensitive, then bytewise) wins.
// Returns the full path of the file found, or empty.
std::string PlatFindFile(const std::string& folder, const std::string& name);
// The same look-up among the entries PlatListFolder gave for the folder: many names are found
// in one folder without reading it again for each.
std::string PlatFindListedFile(const std::string& folder, const std::vector<std::string>& entries,
    const std::string& name);

// Empty when the folder can be listed or nothing has its name; otherwise why it cannot, in words
// for the user, the path first: "PATH is not a folder" or "PATH: " and the system's reason.
std::string PlatFolderProblem(const std::string& folder);

// The folder's entry names (without "." and ".."), sorted case-insensitively,
// then bytewise. Empty when the folder cannot be read.
std::vector<std::string> PlatListFolder(const std::string& folder);
