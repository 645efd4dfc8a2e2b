#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QV_Font;
class QV_Message;

// The installed TrueType fonts, found once per run: the files of the "FontDir" folder and the
// folders below it when that setting is made, else every font file of the system's font folders.
// Entries are sorted by path; only a collection's first face is listed.
void BuildFontList();
int32_t FontCount();
// Null past the end.
const char* FontFilePath(int32_t index);
// The font's family and style name, as the font list shows it.
const char* FontDisplayName(int32_t index);
// Where the listed font of that file stands in the list; -1 when it is not listed.
int32_t FontIndexOfFile(const char* path);
// Why a font file does not open as a font, in a person's words ("it is not a font", "there is no
// such file"); empty when it opens. A listed font may have been changed or removed since.
std::string FontFileProblem(const std::string& path);
// The files of the places searched that look like fonts by their names but could not be listed,
// each with why in a person's words ("the file is empty", "you are not allowed to read it"), in
// path order; found by the same build as the list.
struct UnreadableFont {
    std::string path;
    std::string reason;
};
const std::vector<UnreadableFont>& UnreadableFonts();
// Forgets the list; the next build looks in the folder (null: the usual places).
void ResetFontList(const char* folder);

// The first listed font of that display name, opened; null when none. The caller deletes it.
QV_Font* OpenFontByName(const char* name);
// A font of the family at a pixel size for scripts; null when none opens.
QV_Font* ScriptOpenFontByName(const char* family, int32_t pixelSize);

// The settings whose "FontDir" the list reads when no folder was given: the application's user
// settings while it runs (set and cleared with the application), else null.
extern QV_Message* gFontListSettings;
