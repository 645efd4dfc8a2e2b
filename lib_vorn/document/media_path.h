#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class VornDoc;

// Where a media file named in a document (a picture, movie, sound, model, material library or
// texture) is on this disk. Documents and models come from systems whose names ignore case, and
// scripts and the layer settings may give names relative to the document: a relative path is
// taken from the document's folder (from the working folder without a saved document); the name
// is then looked up exactly, and failing that without regard to case in its folder. Answers the
// path to open: the found file, or the path as given when nothing matches (opening it then fails
// as it would have).
std::string FindMediaFile(const char* path, const VornDoc* doc);
// The same for a name relative to another file's folder (an OBJ's material library, an MTL's
// texture): the name as it stands when such a file exists, else the name in the folder of
// `beside`, case-insensitively.
std::string FindMediaFileBeside(const char* name, const char* beside);

// FindMediaFileBeside for many names in a few folders (a material library's textures): each
// folder is read once, however many names are looked up in it.
class MediaFolderCache {
public:
    std::string FindBeside(const char* name, const char* beside);

private:
    std::map<std::string, std::vector<std::string>> fListings;
};

// FindMediaFile for names a document asks for again and again (a model's textures at every
// frame): each name is looked up once, and again only once its folder's entries have changed.
// A document holds one; a document read again starts with an empty one.
class MediaLookups {
public:
    // The path to open; false, with the path as FindMediaFile gives it, when no file answers.
    bool Find(const char* path, const VornDoc* doc, std::string& found);

private:
    struct Answer {
        int64_t stamp = -1;
        bool exists = false;
        std::string path;
    };
    struct Listing {
        int64_t stamp = -1;
        std::vector<std::string> entries;
    };
    std::map<std::string, Answer> fAnswers;
    std::map<std::string, Listing> fListings;
};
