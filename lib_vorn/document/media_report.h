#pragma once
// Telling the user that a file a document or an import uses could not be read, and why.

#include <string>

// Prints "The KIND PATH could not be read: REASON." on the console (the Lua console in the
// program, standard error in the tools), once per file and reason for the whole process: a layer
// that fails to load its picture at every redraw says it once. kind is "picture", "movie",
// "model" and the like; a reason that starts with the path has it taken off, and one that has
// the path as its subject reads "it is a folder, not a KIND".
void ReportUnreadableFile(const char* kind, const std::string& path, const std::string& reason);

// Lets the next report of the file be said again: for a file the user asked for anew (an import
// chosen once more), whose words would otherwise be taken for said already.
void ForgetReportsOf(const std::string& path);

// Prints "The KIND PATH was read in part: WHAT." on the console, once per file and text for the
// whole process, for a file whose use lacks something the user would see missing.
void ReportPartlyReadFile(const char* kind, const std::string& path, const std::string& what);

// Says of a movie whose file ends before its container says it does (a copy broken off) that it
// was read in part, as ReportPartlyReadFile does: its pictures and sound stop where the file does.
void ReportMovieCutShort(const std::string& path);

// Why a file no reader opened cannot be read, for a reader that gives no reason of its own: it
// is not a regular file (a folder, a device, a link in a loop), it is empty, or otherwise
// fallback ("it is not a movie that can be read").
std::string WhyNoReaderOpened(const std::string& path, const char* fallback);

// Says each font file of the font list that could not be listed, as ReportUnreadableFile does
// (once per file), where the person meets the list: Insert Text and scripts that list fonts.
void ReportUnreadableFonts();

// Says each brush the last LoadBrushes could not load, as ReportUnreadableFile does, at every
// load: the brushes loaded again (the person asked for it) say their trouble again.
void ReportUnreadableBrushes();
