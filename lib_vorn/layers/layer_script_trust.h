#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plat_file_stamp.h"

class VornDoc;
class VornLayer;

// The largest layer script file, or file one loads, that runs; a larger one is neither run nor
// digested (a name such as /proc/self/pagemap reads on for hundreds of gigabytes).
constexpr int64_t kLargestLayerScriptBytes = int64_t(16) << 20;

// What the program does with the layer scripts a document names.
enum class LayerScriptPolicy : int32_t {
    kAsk = 0, // only the scripts the user allowed for that document, as their files were then
    kAlways = 1,
    kNever = 2,
};

// Which layer scripts may run. A document is untrusted input: the script files it names run
// only when the policy says always, when they lie in a trusted folder (the installation's own),
// or when the user allowed them for that document. An allowance names the document's path, the
// script's path and a digest of the script's content, so a script file changed since asks
// again; allowances are kept in a store file of the user's settings folder, shared with other
// runs of the program. Safe to use from any thread.
class LayerScriptTrust {
public:
    // The store is read now; an empty path keeps allowances for this run only.
    explicit LayerScriptTrust(std::string storePath = std::string());

    // Allowances are kept from now on in the file at the path, which is read now.
    void SetStorePath(const std::string& storePath);
    void SetPolicy(LayerScriptPolicy policy);
    LayerScriptPolicy Policy() const;
    // Scripts in the folder or below it run whatever the policy.
    void AddTrustedFolder(const std::string& folder);

    // Whether the script file, as it is now, may run for the document at the path (empty for a
    // document never saved).
    bool Allowed(const std::string& documentPath, const std::string& scriptPath);
    // Whether that text, read from the script file, may run for the document: what is allowed
    // is the content seen when it was allowed, so the text that runs is the one judged, however
    // the file changes between the asking and the reading. `openedAt` is where the file read
    // really lies (empty when unknown): a trusted folder counts only for the file read.
    bool AllowedText(const std::string& documentPath, const std::string& scriptPath, const std::string& text,
        const std::string& openedAt);
    // Whether a file layer code loads (dofile, loadfile, require) may run, its text's digest
    // given, for the document whose layer script loads it (null when layer code runs outside
    // any layer's step: a finaliser, a function a menu script calls). What an allowed script
    // loads is covered by its allowance: a file in a trusted folder, or under the policy
    // always, runs; one recorded for the document runs while its text is the one recorded; one
    // not recorded yet is recorded now, as the allowed script's own choice, and runs. Outside
    // a step the file must be recorded, with that text, for some document. False with why.
    bool LoadedFileMayRun(const std::string* documentPath, const std::string& filePath,
        const std::string& textDigest, const std::string& openedAt, std::string* why = nullptr);
    // The files recorded for the document that are there and changed since, other than the
    // given layer scripts: each asks again, as a changed layer script does.
    std::vector<std::string> ChangedLoadedFiles(
        const std::string& documentPath, const std::vector<std::string>& layerScripts);

    // Allows the scripts, as their files are now, for the document: a script that cannot be
    // read is not allowed. The store is read again and written with them at once (another run
    // may have added to it); false with the reason when it cannot be written, the scripts then
    // allowed for this run only. A document without a path is never written to the store.
    bool Allow(const std::string& documentPath, const std::vector<std::string>& scripts,
        std::string* failure = nullptr);
    // Allows for the new path what is allowed for the old one (a document saved under a new
    // name keeps its scripts).
    bool Carry(
        const std::string& oldPath, const std::string& newPath, const std::vector<std::string>& scripts);

    // True the first time the script is noted as held for the document, so that each is said
    // once.
    bool NoteHeld(const std::string& documentPath, const std::string& scriptPath);

    // What was wrong with the store when it was last read, a sentence for the user (empty when
    // nothing was): it could not be read, and is then never written over, or it has damaged lines.
    std::string StoreProblem() const;

private:
    using Entry = std::pair<std::string, std::string>; // document, script (both as resolved)
    struct Seen {
        PlatFileStamp stamp;
        std::string digest;
    };

    // Allowed, against the digest of a text read from the file when one is given (and then with
    // where that file lies).
    bool AllowedAs(const std::string& documentPath, const std::string& scriptPath, const std::string* textDigest,
        const std::string* openedAt);
    // A path that could not be resolved (empty) lies in no trusted folder.
    bool InTrustedFolderLocked(const std::string& resolvedScript) const;
    // The digest of the file as it is now, read again only when its size, times or inode
    // changed; empty when it cannot be read.
    std::string DigestLocked(const std::string& resolvedScript);
    void ReadStoreLocked();
    bool WriteStoreLocked(std::string* failure);

    mutable std::mutex fLock;
    std::string fStorePath;
    bool fStoreUnread = false;
    std::string fStoreProblem;
    LayerScriptPolicy fPolicy;
    std::vector<std::string> fTrustedFolders;
    std::map<Entry, std::string> fAllowed;
    std::map<std::string, Seen> fSeen;
    std::set<Entry> fNoted;
};

// The allowances layer scripts are run under, for the whole program. Until a program sets it up
// the policy is kAsk with nothing allowed and no store, so no document's script runs.
LayerScriptTrust& SharedLayerScriptTrust();

// The one decision every way of running a layer script asks: whether the layer's script may be
// loaded or called now. Never while its document is still being read, nor for a layer outside
// a document; otherwise as the shared trust answers for the document's path. A held script is
// said once on the script host's console (unless it was already named when the document opened).
bool LayerScriptMayRun(VornLayer* layer);
// The same decision for the text the script host read from the layer's script file to run it:
// asked again once the text is read, since the file may have changed after LayerScriptMayRun.
// `openedAt` is where the file read really lies, empty when the system could not say.
bool LayerScriptTextMayRun(VornLayer* layer, const std::string& text, const std::string& openedAt);

// The script files of the document's layers (sub-layers included), each once in layer order,
// that may not run now, then the files its scripts loaded that changed since they were allowed.
std::vector<std::string> HeldLayerScripts(VornDoc* doc);
// The same, each noted as said, for the program or tool that names them when a document opens.
std::vector<std::string> AnnounceHeldLayerScripts(VornDoc* doc);
// Every script file the document's layers name, each once.
std::vector<std::string> DocumentLayerScripts(VornDoc* doc);
// LayerScriptTrust::LoadedFileMayRun in the shared trust, for the document of the layer whose
// script runs on this thread now (none when null).
bool LayerLoadedFileMayRun(VornLayer* layer, const std::string& filePath, const char* text, size_t size,
    const std::string& openedAt, std::string* why = nullptr);
// Allows the document's held scripts in the shared trust and has every layer run its script at
// the document's frame. False (with the reason) when the store could not be written.
bool AllowDocumentLayerScripts(VornDoc* doc, std::string* failure = nullptr);
