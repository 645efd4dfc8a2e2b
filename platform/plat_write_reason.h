#pragma once
#include <string>

// Why a file could not be written, in the words of someone using the program, as a clause that
// reads after "PATH could not be written: " ("there is no room left on the disk", "the folder
// /home/ann/films cannot be written to", "there is a folder of that name"). The target is the
// file that was being written: a reason about its place names the folder, since the person chose
// the folder and may not know which part of the way failed. The system's own texts ("No space
// left on device") speak to a developer and never reach a person.
std::string PlatWriteReason(int error, const std::string& target);

// The same for an error of the movie libraries, which give the system's error number negated:
// a failure of the disk or the file's place is said as above, anything else of their own is
// their text.
std::string PlatMediaWriteReason(int libraryError, const std::string& target, const char* libraryText);
