#pragma once

#include <cstdint>
#include <string>
#include <vector>

class VornDoc;

// The project settings a new document takes from outside the program: a movie it is made
// around, or the settings file.
struct OutsideProject {
    int32_t width;
    int32_t height;
    float fps;
    int32_t start;
    int32_t end;
};

// Sets them, each kept in the range a document file holds, so that the document saves as it
// reads back. Returns what was kept otherwise, one line a value ("the frame rate 240 of
// SOURCE is beyond 1 to 120; it is set to 120"), empty when all came as they were.
std::vector<std::string> SetOutsideProject(
    VornDoc& doc, const OutsideProject& values, const std::string& source);
