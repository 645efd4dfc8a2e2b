// The content library's folder listing and navigation rules.

#include "library_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "command_ids.h"
#include "file_kinds.h"
#include "plat_files.h"
#include "qv_file_lister.h"
#include "qv_path.h"

namespace {

// Gives an ASCII letter one form, so that extensions and names compare without regard to case. The
// cast to unsigned char is needed because tolower is undefined for negative values, which bytes
// above 127 can be.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The extension comes back in lower case without its dot: "Clip.MOV" gives "mov". It is empty both
// for a name without a dot and for one that ends in a dot.
std::string ExtensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

// Cuts the path at its last dot, but only when that dot lies in the last component: "/a.b/clip"
// comes back whole.
std::string StemOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

bool Readable(const std::string& path)
{
    FILE* file = PlatOpenForReading(path);
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

std::string Joined(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Drops trailing slashes so that two spellings of one folder compare equal. The size test keeps
// "/" from becoming empty.
std::string Trimmed(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

std::vector<LibraryEntry> ScanLibraryFolder(const std::string& folder)
{
    std::vector<LibraryEntry> items;
    QV_FileLister lister(folder.c_str());
    while (const char* entry = lister.NextFile()) {
        const std::string name = entry;
        const std::string path = Joined(folder, name);
        const std::string extension = ExtensionOf(name);
        const QV_String media = MediaTypeOf(path.c_str());
        // An entry starts as a folder and the chain below changes that by name. What is still
        // unclassified stays a folder only if its name has no dot, so "v1.2" is left out, as is
        // "textures".
        LibraryEntry item { path, name, LibraryKind::Folder };
        if (extension == "celv" || extension == "vorn")
            item.kind = LibraryKind::Document;
        else if (media == "video")
            item.kind = LibraryKind::Video;
        else if (media == "audio")
            item.kind = LibraryKind::Audio;
        else if (media == "image")
            item.kind = LibraryKind::Image;
        else if (!extension.empty() || name.find('.') != std::string::npos || name == "textures")
            continue;
        // A PNG beside a file of the same stem serves as that file's thumbnail and gets no entry:
        // "Walk.png" is dropped when "Walk.celv" can be read. A PNG without such a neighbour is
        // listed as an image.
        if (item.kind == LibraryKind::Image && MimeTypeOf(path.c_str()) == "image/png") {
            const std::string stem = StemOf(path);
            bool thumbnail = false;
            for (const char* other : { ".celv", ".vorn", ".mov", ".jpg" })
                thumbnail = thumbnail || Readable(stem + other);
            if (thumbnail)
                continue;
        }
        items.push_back(item);
    }
    // Names that differ only in case keep the lister's order. Digits compare as characters, so
    // "Take 10" comes before "Take 2".
    std::stable_sort(items.begin(), items.end(),
        [](const LibraryEntry& a, const LibraryEntry& b) { return Lower(a.name) < Lower(b.name); });
    return items;
}

std::string LibraryFolderProblem(const std::string& folder)
{
    // A library not installed is no trouble of a file's: the window is simply empty.
    if (PlatNameIsAbsent(folder))
        return {};
    const PlatFileKind kind = PlatKindOfFile(folder);
    // A missing folder passes this test so that its reason comes from PlatFolderProblem below.
    if (kind != PlatFileKind::kFolder && kind != PlatFileKind::kMissing)
        return "it is not a folder";
    return PlatProblemReason(PlatFolderProblem(folder), folder);
}

std::string LibraryThumbnailPath(const LibraryEntry& entry)
{
    // For a PNG the candidate below would be the image itself, so it reports no separate
    // thumbnail.
    if (entry.kind == LibraryKind::Image && MimeTypeOf(entry.path.c_str()) == "image/png")
        return std::string();
    // A folder keeps its whole path, since a dot in its name would not start an extension: "Props"
    // looks for "Props.png".
    const std::string candidate = (entry.kind == LibraryKind::Folder ? entry.path : StemOf(entry.path)) + ".png";
    return Readable(candidate) ? candidate : std::string();
}

// Moves one step along 32, 48, 64, 96, 128 and stays put at either end. A size off that ladder,
// such as 50, goes to 64 in both directions.
int32_t LibraryZoomStep(int32_t size, bool zoomIn)
{
    switch (size) {
    case 32:
        return zoomIn ? 48 : 32;
    case 48:
        return zoomIn ? 64 : 32;
    case 64:
        return zoomIn ? 96 : 48;
    case 96:
        return zoomIn ? 128 : 64;
    case 128:
        return zoomIn ? 128 : 96;
    default:
        return 64;
    }
}

bool LibraryFolderInside(const std::string& folder, const std::string& root)
{
    const std::string f = Trimmed(folder);
    const std::string r = Trimmed(root);
    // The test is on text alone and resolves nothing, so a path with a ".." component after a
    // slash is refused outright. An empty root contains nothing.
    if (r.empty() || f.find("/../") != std::string::npos || (f.size() >= 3 && f.compare(f.size() - 3, 3, "/..") == 0))
        return false;
    // The slash after the root's length keeps "/lib/props2" from counting as inside "/lib/props".
    return f == r || (f.size() > r.size() && f.compare(0, r.size(), r) == 0 && f[r.size()] == '/');
}

// The first part is the root's own name: root "/data/Lib" with folder "/data/Lib/Props/Hats" gives
// "Lib", "Props", "Hats". The root itself, or a folder outside it, gives just "Lib".
std::vector<std::string> LibraryBreadcrumb(const std::string& folder, const std::string& root)
{
    const std::string r = Trimmed(root);
    const size_t slash = r.rfind('/');
    std::vector<std::string> parts;
    parts.push_back(slash == std::string::npos ? r : r.substr(slash + 1));
    const std::string f = Trimmed(folder);
    if (!LibraryFolderInside(f, r) || f == r)
        return parts;
    std::string rest = f.substr(r.size() + 1);
    size_t start = 0;
    while (start <= rest.size()) {
        const size_t end = rest.find('/', start);
        const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Doubled slashes inside the path yield empty parts, which get no crumb.
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Removes one component per level and stops at the root, however many levels are asked for: from
// "/lib/a/b" under "/lib", one level gives "/lib/a" and five give "/lib".
std::string LibraryFolderUp(const std::string& folder, const std::string& root, int32_t levels)
{
    std::string f = Trimmed(folder);
    const std::string r = Trimmed(root);
    for (int32_t i = 0; i < levels && f != r && LibraryFolderInside(f, r); i++) {
        const size_t slash = f.rfind('/');
        if (slash == std::string::npos)
            break;
        f = f.substr(0, slash);
    }
    // A folder outside the root never enters the loop and ends up at the root here.
    return LibraryFolderInside(f, r) ? f : r;
}

// Without a document, documents and videos are opened instead of imported; audio and images map to
// their import command either way. A folder has no command and gives 0.
int32_t LibraryCommandFor(LibraryKind kind, bool hasDocument)
{
    switch (kind) {
    case LibraryKind::Document:
        return hasDocument ? CMD_IMPORT_OBJECT : CMD_OPEN;
    case LibraryKind::Video:
        return hasDocument ? CMD_IMPORT_MOVIE : CMD_OPEN;
    case LibraryKind::Audio:
        return CMD_IMPORT_AUDIO;
    case LibraryKind::Image:
        return CMD_IMPORT_IMAGE;
    case LibraryKind::Folder:
        break;
    }
    return 0;
}
