// Media files named in documents and models, found on a case-sensitive disk.

#include "media_path.h"

#include "plat_files.h"
#include "qv_path.h"
#include "vorndoc.h"

namespace {

bool IsRegularFile(const std::string& path)
{
    // A folder that bears a media file's name does not count as found.
    return PlatKindOfFile(path) == PlatFileKind::kRegular;
}

// listings: folders already read, or null to read the folder afresh.
std::string FindInFolder(const std::string& path, std::map<std::string, std::vector<std::string>>* listings)
{
    // An exact match is settled here, before any folder is listed.
    if (path.empty() || IsRegularFile(path))
        return path;
    QV_Path p(path.c_str());
    const std::string folder = p.Folder().CString();
    const std::string name = p.FileName().CString();
    std::string found;
    if (listings) {
        auto listing = listings->find(folder);
        // Each folder is listed once per map, so a file added later is found only under its exact
        // name, by the test above.
        if (listing == listings->end())
            listing = listings->emplace(folder, PlatListFolder(folder)).first;
        found = PlatFindListedFile(folder, listing->second, name);
    } else {
        found = PlatFindFile(folder, name);
    }
    // A miss gives back the path asked for, so a result that is not empty does not prove the file
    // exists.
    return found.empty() ? path : found;
}

// Tries the name as it stands, then with its slashes converted, and only then in the folder of
// `beside`. A name that exists by itself therefore wins over one of the same name beside the
// document.
std::string FindBeside(const char* name, const char* beside,
    std::map<std::string, std::vector<std::string>>* listings)
{
    if (!name || !*name)
        return {};
    QV_Path n(name);
    if (IsRegularFile(n.CString()))
        return n.CString();
    QV_Path joined(QV_Path(beside ? beside : "").Folder());
    const int32_t stored = joined.Length();
    // Joined before n.ToSlashes changes n, so the name goes in as stored; `stored` marks where it
    // begins, after the folder.
    joined.Append(n);
    // Beside, a name holding a '\' of its own is found as it stands.
    joined.ToLocalSlashes(stored);
    n.ToSlashes();
    if (IsRegularFile(n.CString()))
        return n.CString();
    return FindInFolder(joined.CString(), listings);
}

// A relative name is taken from the document's folder.
std::string FullMediaPath(const char* path, const VornDoc* doc)
{
    QV_Path p(path);
    // Stays 0 when the path is used alone, and becomes the folder's length once one is put before
    // it. Without a document path a relative name stays relative.
    int32_t stored = 0;
    // A '\' at the start stood for the root on Windows.
    if (p.CString()[0] != '/' && p.CString()[0] != '\\' && doc && !doc->Path().IsEmpty()) {
        QV_Path joined(doc->Path().Folder());
        stored = joined.Length();
        joined.Append(p);
        p = joined;
    }
    p.ToLocalSlashes(stored);
    return p.CString();
}

} // namespace

std::string FindMediaFile(const char* path, const VornDoc* doc)
{
    if (!path || !*path)
        return {};
    return FindInFolder(FullMediaPath(path, doc), nullptr);
}

std::string FindMediaFileBeside(const char* name, const char* beside)
{
    return FindBeside(name, beside, nullptr);
}

std::string MediaFolderCache::FindBeside(const char* name, const char* beside)
{
    // The :: reaches the free function, which this method's own name hides. The listings stay in
    // the member, so later names in the same folder reuse them.
    return ::FindBeside(name, beside, &fListings);
}

// Remembers the answer for each full path and trusts it while the folder's stamp stays the same,
// misses included.
bool MediaLookups::Find(const char* path, const VornDoc* doc, std::string& found)
{
    if (!path || !*path) {
        found.clear();
        return false;
    }
    const std::string full = FullMediaPath(path, doc);
    const std::string folder = QV_Path(full.c_str()).Folder().CString();
    // Taken before the disk is searched: a change during the search then shows as another stamp at
    // the next call.
    const int64_t stamp = PlatFolderStamp(folder);
    Answer& answer = fAnswers[full];
    // A negative stamp cannot vouch for anything, so such a path is looked up afresh each time, by
    // its exact name alone.
    if (stamp < 0 || answer.stamp != stamp) {
        answer.stamp = stamp;
        answer.exists = IsRegularFile(full);
        answer.path = full;
        if (!answer.exists && stamp >= 0) {
            Listing& listing = fListings[folder];
            // Names in one folder share its listing: several misses under the same stamp need not
            // read it again.
            if (listing.stamp != stamp) {
                listing.stamp = stamp;
                listing.entries = PlatListFolder(folder);
            }
            const std::string listed
                = PlatFindListedFile(folder, listing.entries, QV_Path(full.c_str()).FileName().CString());
            // The listed name may be a folder, or gone since the listing was read, so it is tested
            // too.
            answer.exists = !listed.empty() && IsRegularFile(listed);
            if (answer.exists)
                answer.path = listed;
        }
    }
    // On a miss this is the full path that was tried, which a caller can still show; only an empty
    // request clears it.
    found = answer.path;
    return answer.exists;
}
