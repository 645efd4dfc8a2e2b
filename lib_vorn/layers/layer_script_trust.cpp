/*
 * Decides whether a document's layer script may run, by its place, the policy, or an allowance
 * recorded for the pair of document and script. An allowance holds the digest of the script's
 * text, so a changed file is held until it is allowed again. The free functions at the end take
 * the paths from layers and documents and ask one shared LayerScriptTrust, which keeps the
 * allowances in memory and in a text store. Its methods named Locked expect fLock to be held
 * already, while the public ones take it themselves.
 */
#include "layer_script_trust.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <system_error>

#include "content_hash.h"
#include "grouplayer.h"
#include "layer_script_host.h"
#include "plat_atomic_file.h"
#include "plat_files.h"
#include "plat_folders.h"
#include "vorndoc.h"
#include "vornlayer.h"
#include "plat_unblocking_output.h"

namespace {

// The leading '#' makes the reader skip this line like any other comment in the store.
constexpr const char* kStoreHeader = "# Layer scripts allowed for documents: digest, document, script";
// Far more allowances than anyone gives (a line is a digest and two paths); a store past it is
// no store of ours and allows nothing.
constexpr int64_t kMaxStoreSize = int64_t(16) << 20;

// The store's text, read only from a regular file of a bounded size: a FIFO or a device put in
// its place would hold the program at start for ever. False when there is none, or with why
// (the path first) when one is there that cannot be read.
bool ReadStoreText(const std::string& path, std::string& text, std::string& problem)
{
    text.clear();
    problem.clear();
    // Absence leaves the problem text empty, which is how ReadStoreLocked tells a store not yet
    // written from one it failed to read.
    if (PlatNameIsAbsent(path))
        return false;
    std::FILE* file = PlatOpenForReading(path, &problem);
    const int64_t size = file ? PlatOpenFileSize(file) : -1;
    if (!file || size < 0 || size > kMaxStoreSize) {
        if (file) {
            std::fclose(file);
            problem = path + " is larger than a list of allowed scripts may be";
        }
        PlatErrorLine("Celvane: %s; no layer script is taken as allowed from it.\n", problem.c_str());
        return false;
    }
    char buffer[65536];
    size_t got = 0;
    // The size is checked again while reading, since the file can grow after it was measured. The
    // loop stops as soon as the text passes the limit, and the text is then refused as a whole.
    while (int64_t(text.size()) <= kMaxStoreSize && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    const bool whole = !std::ferror(file) && int64_t(text.size()) <= kMaxStoreSize;
    std::fclose(file);
    if (!whole) {
        // A partial text is dropped, so that a cut-off list is never parsed as if it were
        // complete.
        text.clear();
        problem = path + ": the disk could not read it";
    }
    return whole;
}

// Makes the key under which a path is stored, so that different spellings of one file share an
// allowance. A path that does not resolve keeps its own text, and an empty one, a document never
// saved, stays empty.
std::string Resolved(const std::string& path)
{
    if (path.empty())
        return path;
    const std::string real = PlatRealFilePath(path);
    return real.empty() ? path : real;
}

// Paths may hold any byte but NUL; the store's fields are separated by tabs and lines.
std::string Escaped(const std::string& text)
{
    // A tab inside a path becomes a backslash and a 't'. The backslash is doubled as well, so a
    // path that really holds a backslash followed by 't' reads back as those two characters and
    // not as a tab.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Reverses Escaped. It returns false for a backslash at the end of the text or before a character
// that Escaped never writes there; out then holds only the part decoded so far and must not be
// used.
bool Unescaped(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

// Only lower-case hexadecimal passes, because digests are later compared as plain text.
bool IsDigest(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Walks the layer and its sub-layers depth first and appends each script path once, in the order
// of first appearance. Paths are compared as written, so two spellings of one file both stay in
// the list.
void CollectScripts(VornLayer* layer, std::vector<std::string>& scripts)
{
    if (!layer)
        return;
    if (!layer->fLayerScript.IsEmpty()) {
        const std::string path = layer->fLayerScript.CString();
        bool known = false;
        for (const std::string& script : scripts)
            known = known || script == path;
        if (!known)
            scripts.push_back(path);
    }
    if (!layer->IsGroupType())
        return;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int32_t i = 0; i < group->fLayers.fCount; i++)
        CollectScripts(static_cast<VornLayer*>(group->fLayers.fItems[i]), scripts);
}

std::string DocumentPath(VornDoc* doc)
{
    return doc ? std::string(doc->Path().CString()) : std::string();
}

} // namespace

LayerScriptTrust::LayerScriptTrust(std::string storePath)
    : fStorePath(std::move(storePath))
    , fPolicy(LayerScriptPolicy::kAsk)
{
    std::lock_guard<std::mutex> guard(fLock);
    // The allowances are in memory before the object can answer its first question.
    ReadStoreLocked();
}

void LayerScriptTrust::SetStorePath(const std::string& storePath)
{
    std::lock_guard<std::mutex> guard(fLock);
    fStorePath = storePath;
    // Entries already in memory stay, and those of the new store are added to them.
    ReadStoreLocked();
}

void LayerScriptTrust::SetPolicy(LayerScriptPolicy policy)
{
    std::lock_guard<std::mutex> guard(fLock);
    fPolicy = policy;
}

LayerScriptPolicy LayerScriptTrust::Policy() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return fPolicy;
}

void LayerScriptTrust::AddTrustedFolder(const std::string& folder)
{
    std::error_code error;
    // canonical needs the folder to exist and resolves its links; a folder that fails here is not
    // added at all.
    std::string resolved = std::filesystem::canonical(folder, error).string();
    if (error || resolved.empty())
        return;
    // The closing slash makes the prefix test stop at a folder boundary: "/a/scripts/" matches
    // "/a/scripts/x.lua" but not "/a/scripts2/x.lua".
    if (resolved.back() != '/')
        resolved += '/';
    std::lock_guard<std::mutex> guard(fLock);
    fTrustedFolders.push_back(resolved);
}

bool LayerScriptTrust::InTrustedFolderLocked(const std::string& resolvedScript) const
{
    // Callers pass an empty path for a file that could not be resolved, and that lies in no
    // folder.
    if (resolvedScript.empty())
        return false;
    for (const std::string& folder : fTrustedFolders) {
        if (resolvedScript.compare(0, folder.size(), folder) == 0)
            return true;
    }
    return false;
}

// Returns the digest of the file as it is now, or an empty string when it cannot be stamped or
// hashed. Digests are kept in fSeen beside the file's stamp, so an unchanged script is not read
// again each time it is asked about.
std::string LayerScriptTrust::DigestLocked(const std::string& resolvedScript)
{
    Seen now;
    // The stamp is taken before the file is read. If the file changes in between, the digest is
    // kept under the older stamp, and the next call finds a different one and hashes again.
    if (!PlatStampFile(resolvedScript.c_str(), now.stamp)) {
        fSeen.erase(resolvedScript);
        return {};
    }
    auto found = fSeen.find(resolvedScript);
    if (found != fSeen.end() && found->second.stamp == now.stamp)
        return found->second.digest;
    now.digest = FileContentHash(resolvedScript.c_str(), kLargestLayerScriptBytes);
    if (now.digest.empty()) {
        // The old digest is forgotten too, so a file that has become unreadable cannot be answered
        // for by its earlier contents.
        fSeen.erase(resolvedScript);
        return {};
    }
    fSeen[resolvedScript] = now;
    return now.digest;
}

bool LayerScriptTrust::Allowed(const std::string& documentPath, const std::string& scriptPath)
{
    return AllowedAs(documentPath, scriptPath, nullptr, nullptr);
}

bool LayerScriptTrust::AllowedText(const std::string& documentPath, const std::string& scriptPath,
    const std::string& text, const std::string& openedAt)
{
    // The digest comes from the text the caller already holds, so the answer is about that text
    // even if the file has changed since it was read.
    const std::string digest = ContentHash(text.data(), text.size());
    return AllowedAs(documentPath, scriptPath, &digest, &openedAt);
}

bool LayerScriptTrust::AllowedAs(const std::string& documentPath, const std::string& scriptPath,
    const std::string* textDigest, const std::string* openedAt)
{
    // The unresolved text is only a key of what the user allowed; taken for a place, a name
    // that cannot be resolved (too long, a loop of links) would pass for whatever folder it
    // begins with.
    const std::string real = scriptPath.empty() ? std::string() : PlatRealFilePath(scriptPath);
    const std::string script = real.empty() ? scriptPath : real;
    const std::string document = Resolved(documentPath);
    // The paths are resolved before the lock is taken, so other threads do not wait for that disk
    // work.
    std::lock_guard<std::mutex> guard(fLock);
    // For text already read, the place it was opened at decides, not where the path leads now.
    if (InTrustedFolderLocked(openedAt ? *openedAt : real))
        return true;
    // Only kAsk goes on to the recorded allowances; any other policy answers for every script
    // outside the added folders.
    if (fPolicy != LayerScriptPolicy::kAsk)
        return fPolicy == LayerScriptPolicy::kAlways;
    const auto found = fAllowed.find(Entry { document, script });
    if (found == fAllowed.end())
        return false;
    const std::string digest = textDigest ? *textDigest : DigestLocked(script);
    // An empty digest means the file could not be read, which never counts as a match.
    return !digest.empty() && digest == found->second;
}

bool LayerScriptTrust::Allow(
    const std::string& documentPath, const std::vector<std::string>& scripts, std::string* failure)
{
    const std::string document = Resolved(documentPath);
    std::lock_guard<std::mutex> guard(fLock);
    // The store is read again before it is rewritten, so allowances another running program has
    // added since are kept. An entry already in memory wins over the store's line for the same
    // pair.
    ReadStoreLocked();
    for (const std::string& path : scripts) {
        const std::string script = Resolved(path);
        const std::string digest = DigestLocked(script);
        // A script that cannot be read gains no allowance, but the rest of the list is still
        // recorded.
        if (!digest.empty())
            fAllowed[Entry { document, script }] = digest;
        // Should the file change again, the script is held and said anew.
        fNoted.erase(Entry { document, script });
    }
    // False speaks only of the store: the allowances above are in memory already and hold for this
    // run.
    return WriteStoreLocked(failure);
}

// Judges a file that a script loads, by the digest of the text read from it. The first load for a
// document records that digest, and later loads must match it; a different text is refused until
// Allow records it anew.
bool LayerScriptTrust::LoadedFileMayRun(const std::string* documentPath, const std::string& filePath,
    const std::string& textDigest, const std::string& openedAt, std::string* why)
{
    const std::string script = Resolved(filePath);
    std::lock_guard<std::mutex> guard(fLock);
    if (InTrustedFolderLocked(openedAt) || fPolicy == LayerScriptPolicy::kAlways)
        return true;
    // Without a document there is no pair to look up, so an allowance of the same file and text
    // for any document is enough, and nothing new is recorded.
    if (!documentPath) {
        for (const auto& [entry, digest] : fAllowed) {
            if (entry.second == script && digest == textDigest)
                return true;
        }
        if (why)
            *why = filePath + " was never allowed with its text as it is now for any document";
        return false;
    }
    const Entry entry { Resolved(*documentPath), script };
    const auto found = fAllowed.find(entry);
    if (found == fAllowed.end()) {
        fAllowed[entry] = textDigest;
        // With the note gone, NoteHeld reports this pair as new should it be held later.
        fNoted.erase(entry);
        // A store that cannot be written keeps the record for this run.
        WriteStoreLocked(nullptr);
        return true;
    }
    if (found->second == textDigest)
        return true;
    if (why)
        *why = filePath + " changed since the document's scripts were allowed: it runs once they are allowed again";
    return false;
}

// Lists the files recorded for this document, other than its layers' own scripts, whose contents
// no longer match. HeldLayerScripts checks the layers' scripts itself, so leaving them out here
// keeps them from being listed twice.
std::vector<std::string> LayerScriptTrust::ChangedLoadedFiles(
    const std::string& documentPath, const std::vector<std::string>& layerScripts)
{
    const std::string document = Resolved(documentPath);
    std::set<std::string> named;
    for (const std::string& script : layerScripts)
        named.insert(Resolved(script));
    std::vector<std::string> changed;
    std::lock_guard<std::mutex> guard(fLock);
    // Under the other policies there is nothing to ask the user, so the list stays empty.
    if (fPolicy != LayerScriptPolicy::kAsk)
        return changed;
    for (const auto& [entry, digest] : fAllowed) {
        if (entry.first != document || named.count(entry.second) || InTrustedFolderLocked(entry.second))
            continue;
        // A file that is gone loads nothing: there is nothing to ask about.
        const std::string now = DigestLocked(entry.second);
        if (!now.empty() && now != digest)
            changed.push_back(entry.second);
    }
    return changed;
}

// Gives the document's new path the allowances its old path has. Scripts that were held stay held,
// and with nothing to carry it succeeds without touching the store.
bool LayerScriptTrust::Carry(
    const std::string& oldPath, const std::string& newPath, const std::vector<std::string>& scripts)
{
    std::vector<std::string> allowed;
    for (const std::string& script : scripts) {
        // Allowed and Allow each take fLock, which is not recursive, so this method must not hold
        // it around them.
        if (Allowed(oldPath, script))
            allowed.push_back(script);
    }
    return allowed.empty() || Allow(newPath, allowed);
}

bool LayerScriptTrust::NoteHeld(const std::string& documentPath, const std::string& scriptPath)
{
    const Entry entry { Resolved(documentPath), Resolved(scriptPath) };
    std::lock_guard<std::mutex> guard(fLock);
    // insert reports whether the pair was new, so only the first call returns true until Allow
    // erases the note.
    return fNoted.insert(entry).second;
}

void LayerScriptTrust::ReadStoreLocked()
{
    // Both are reset first, so that a store that can be read again may also be written again.
    fStoreUnread = false;
    fStoreProblem.clear();
    if (fStorePath.empty())
        return;
    std::string text;
    std::string problem;
    if (!ReadStoreText(fStorePath, text, problem)) {
        if (!problem.empty()) {
            // This flag makes WriteStoreLocked refuse, which keeps the unread list on disk from
            // being replaced.
            fStoreUnread = true;
            fStoreProblem = "The list of allowed layer scripts could not be read from " + problem
                + ": every document's layer scripts are asked about again, and the list is left as it is.";
        }
        return;
    }
    std::istringstream in(text);
    std::string line;
    int32_t number = 0;
    // The number of the first damaged line, counted from 1 with comments and blank lines included;
    // 0 while none is damaged.
    int32_t damaged = 0;
    while (std::getline(in, line)) {
        number++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t first = line.find('\t');
        // With no first tab there is no second either. The condition below tests second before it
        // cuts out the fields, so a line short of tabs never reaches those substr calls.
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        const std::string digest = line.substr(0, first);
        std::string document;
        std::string script;
        // A damaged line allows nothing; the rest of the store still counts. A NUL is no byte of
        // a path.
        if (second == std::string::npos || !IsDigest(digest)
            || !Unescaped(line.substr(first + 1, second - first - 1), document)
            || !Unescaped(line.substr(second + 1), script) || document.empty() || script.empty()
            || line.find('\0') != std::string::npos) {
            // Padding an older tool left after the last line is no damage.
            if (damaged == 0 && line.find_first_not_of(std::string("\0\x1a \t", 4)) != std::string::npos)
                damaged = number;
            continue;
        }
        // emplace leaves an existing entry alone, so what was allowed in this run is not undone by
        // an older line in the store.
        fAllowed.emplace(Entry { document, script }, digest);
    }
    if (damaged > 0)
        fStoreProblem = "The list of allowed layer scripts " + fStorePath + " is damaged at line "
            + std::to_string(damaged) + ": the scripts its damaged lines allowed are asked about again.";
}

std::string LayerScriptTrust::StoreProblem() const
{
    std::lock_guard<std::mutex> guard(fLock);
    return fStoreProblem;
}

bool LayerScriptTrust::WriteStoreLocked(std::string* failure)
{
    // With no store path the allowances live in memory only, and that counts as success.
    if (fStorePath.empty())
        return true;
    // Written over, a list that could not be read would lose every allowance it holds.
    if (fStoreUnread) {
        if (failure)
            *failure = fStorePath + " could not be read, and is left as it is";
        return false;
    }
    const std::string folder = std::filesystem::path(fStorePath).parent_path().string();
    if (!folder.empty())
        PlatMakeFolders(folder);
    std::string text = std::string(kStoreHeader) + "\n";
    for (const auto& [entry, digest] : fAllowed) {
        // What a document never saved allows lasts for this run only.
        if (entry.first.empty())
            continue;
        // The digest needs no escaping, as it holds hexadecimal digits only; the two paths do.
        text += digest + "\t" + Escaped(entry.first) + "\t" + Escaped(entry.second) + "\n";
    }
    PlatAtomicFile file;
    // Set before Open, so that it is in force when the file is made.
    file.SetOwnerOnly(true);
    const bool written
        = file.Open(fStorePath.c_str()) && file.Write(text.data(), text.size()) && file.Commit();
    if (!written && failure)
        *failure = file.Failure();
    return written;
}

LayerScriptTrust& SharedLayerScriptTrust()
{
    // Built at the first call, and only once even when several threads make that call together.
    static LayerScriptTrust trust;
    return trust;
}

namespace {

// LayerScriptMayRun, for the file as it is now or for the text read from it and where it lay.
bool LayerScriptMayRunAs(VornLayer* layer, const std::string* text, const std::string* openedAt)
{
    // Nothing of a document runs before it is whole: a layer still being read has no document
    // yet, or one that is still reading.
    VornDoc* doc = layer ? layer->fDoc : nullptr;
    if (!doc || doc->IsBeingRead())
        return false;
    const std::string script = layer->fLayerScript.CString();
    const std::string document = DocumentPath(doc);
    LayerScriptTrust& trust = SharedLayerScriptTrust();
    // text and openedAt come both null or both set, and the dereference of openedAt relies on it.
    if (text ? trust.AllowedText(document, script, *text, *openedAt) : trust.Allowed(document, script))
        return true;
    // This is reached at every attempt to run a held script, and the note limits the host to one
    // message for each pair.
    if (trust.NoteHeld(document, script)) {
        if (LayerScriptHost* host = GetLayerScriptHost())
            host->ScriptHeld(layer);
    }
    return false;
}

} // namespace

bool LayerScriptMayRun(VornLayer* layer)
{
    return LayerScriptMayRunAs(layer, nullptr, nullptr);
}

bool LayerScriptTextMayRun(VornLayer* layer, const std::string& text, const std::string& openedAt)
{
    return LayerScriptMayRunAs(layer, &text, &openedAt);
}

std::vector<std::string> DocumentLayerScripts(VornDoc* doc)
{
    std::vector<std::string> scripts;
    if (!doc)
        return scripts;
    for (int32_t i = 0; i < doc->fLayers.fCount; i++)
        CollectScripts(static_cast<VornLayer*>(doc->fLayers.fItems[i]), scripts);
    return scripts;
}

// Joins the layers' own scripts that are not allowed now with the loaded files that changed since
// they were recorded. The list can go straight to Allow, as AllowDocumentLayerScripts does.
std::vector<std::string> HeldLayerScripts(VornDoc* doc)
{
    std::vector<std::string> held;
    const std::string document = DocumentPath(doc);
    const std::vector<std::string> scripts = DocumentLayerScripts(doc);
    for (const std::string& script : scripts) {
        if (!SharedLayerScriptTrust().Allowed(document, script))
            held.push_back(script);
    }
    if (doc) {
        for (const std::string& loaded : SharedLayerScriptTrust().ChangedLoadedFiles(document, scripts))
            held.push_back(loaded);
    }
    return held;
}

bool LayerLoadedFileMayRun(VornLayer* layer, const std::string& filePath, const char* text, size_t size,
    const std::string& openedAt, std::string* why)
{
    const std::string digest = ContentHash(text, size);
    VornDoc* doc = layer ? layer->fDoc : nullptr;
    // A layer outside a document is refused here, because a null document would otherwise be
    // judged by the looser rule meant for calls without a layer.
    if (layer && !doc) {
        if (why)
            *why = filePath + ": its layer is in no document";
        return false;
    }
    const std::string document = DocumentPath(doc);
    return SharedLayerScriptTrust().LoadedFileMayRun(doc ? &document : nullptr, filePath, digest, openedAt, why);
}

std::vector<std::string> AnnounceHeldLayerScripts(VornDoc* doc)
{
    const std::vector<std::string> held = HeldLayerScripts(doc);
    // Noting the scripts here keeps LayerScriptMayRun from telling the host about the same ones
    // again.
    for (const std::string& script : held)
        SharedLayerScriptTrust().NoteHeld(DocumentPath(doc), script);
    return held;
}

bool AllowDocumentLayerScripts(VornDoc* doc, std::string* failure)
{
    if (!doc)
        return true;
    // The held list is complete before Allow takes the lock, which each check behind the list also
    // needs.
    const bool stored = SharedLayerScriptTrust().Allow(DocumentPath(doc), HeldLayerScripts(doc), failure);
    // The budget is renewed before the layers are set to the current frame again, so time already
    // spent does not keep the newly allowed scripts from running.
    LayerScriptFrameStarts();
    for (int32_t i = 0; i < doc->fLayers.fCount; i++)
        static_cast<VornLayer*>(doc->fLayers.fItems[i])->SetCurFrame(doc->fCurFrame);
    return stored;
}
