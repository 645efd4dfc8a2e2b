#include "recovery_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

#include "app_folders.h"
#include "delayed_progress.h"
#include "file_snapshot.h"
#include "document_shell.h"
#include "plat_file_claim.h"
#include "plat_files.h"
#include "plat_folders.h"
#include "plat_quit_signals.h"
#include "plat_write_reason.h"
#include "qv_file_lister.h"
#include "qv_filestream.h"
#include "qv_memstream.h"
#include "qv_message.h"
#include "qv_path.h"
#include "vorn_app.h"
#include "vorndoc.h"

namespace {

constexpr const char* kCopyExtension = ".celv";
constexpr const char* kNoteExtension = ".note";
constexpr const char* kClaimExtension = ".claim";
constexpr const char* kCrashExtension = ".crash";

// Empty when the user has no settings folder: the application folder is never written.
QV_String RecoveryFolder()
{
    if (PlatConfigFolder().empty())
        return "";
    QV_Path folder = UserAppDataFolder();
    folder.Append("Recovered");
    return folder;
}

bool EndsWith(const std::string& text, const char* end)
{
    const size_t n = std::strlen(end);
    return text.size() > n && text.compare(text.size() - n, n, end) == 0;
}

// False with why the note cannot be taken: it cannot be opened, or it lacks the document's name
// or the time it was kept (cut, damaged, or no note of ours).
bool ReadNote(const QV_String& notePath, RecoveryCopy& copy, std::string& problem)
{
    copy.notePath = notePath;
    copy.copyPath = notePath.Left(notePath.Length() - int32_t(std::strlen(kNoteExtension))) + kCopyExtension;
    QV_FileStream file;
    if (file.Open(notePath.CString(), true) != 0) {
        problem = file.Failure().CString();
        return false;
    }
    QV_Message note;
    note.Read(file);
    QV_String kept;
    if (!note.FindString("Name", copy.name) || !note.FindString("KeptAt", kept)) {
        problem = file.Size() == 0 ? "the file is empty" : "it does not say which document was kept, or when";
        return false;
    }
    note.FindString("Original", copy.original);
    QV_String size, digest;
    if (note.FindString("OriginalSize", size) && note.FindString("OriginalDigest", digest) && !copy.original.IsEmpty()) {
        copy.originalSeen.path = copy.original.CString();
        copy.originalSeen.size = std::strtoll(size.CString(), nullptr, 10);
        copy.originalSeen.digest = digest.CString();
    }
    note.FindInt("FormatVersion", copy.version);
    note.FindBool("WhileRunning", copy.whileRunning);
    note.FindBool("MemoryForm", copy.memoryForm);
    copy.keptAt = std::strtoll(kept.CString(), nullptr, 10);
    return true;
}

bool WriteNote(const QV_String& notePath, const RecoveryCopy& facts, QV_String& reason)
{
    QV_Message note;
    note.AddString("Name", facts.name.CString());
    note.AddString("Original", facts.original.CString());
    if (facts.originalSeen.Holds() && facts.originalSeen.path == facts.original.CString()) {
        note.AddString("OriginalSize", std::to_string(facts.originalSeen.size).c_str());
        note.AddString("OriginalDigest", facts.originalSeen.digest.c_str());
    }
    note.AddString("KeptAt", std::to_string(facts.keptAt).c_str());
    note.AddInt("FormatVersion", facts.version);
    if (facts.whileRunning)
        note.AddBool("WhileRunning", true);
    if (facts.memoryForm)
        note.AddBool("MemoryForm", true);
    return note.WriteFile(notePath.CString(), &reason, true);
}

// The first line of a crash's note, when there is one: a few words, never more than a line.
QV_String CrashWords(const QV_String& path)
{
    FILE* file = PlatOpenForReading(path.CString());
    if (!file)
        return "";
    char line[128] = "";
    const size_t read = std::fread(line, 1, sizeof(line) - 1, file);
    std::fclose(file);
    line[read] = 0;
    line[std::strcspn(line, "\n")] = 0;
    return line;
}

// "The note NOTE of a kept copy could not be read: PROBLEM; the copy COPY stays where it is."
QV_String UnreadNote(const RecoveryCopy& copy, std::string problem)
{
    problem = PlatProblemReason(problem, copy.notePath.CString());
    QV_String text = QV_String("The note ") + copy.notePath + " of a kept copy could not be read: ";
    text.Append(problem.empty() ? "it is damaged" : problem.c_str());
    if (PlatKindOfFile(copy.copyPath.CString()) != PlatFileKind::kMissing)
        text.Append(QV_String("; the copy ") + copy.copyPath + " stays where it is");
    text.Append(".");
    return text;
}

} // namespace

QV_String MakeRecoveryFolder(QV_String& reason)
{
    reason = "";
    const QV_String folder = RecoveryFolder();
    if (folder.IsEmpty()) {
        reason = "there is no settings folder to keep it in";
        return "";
    }
    errno = 0;
    if (!PlatMakeFolders(folder.CString())) {
        // The folder's own trouble (no room, no permission, a file in its place), not its absence.
        const int error = errno ? errno : EACCES;
        reason = QV_String("the folder ") + folder + " could not be made: "
            + (PlatKindOfFile(folder.CString()) == PlatFileKind::kMissing
                    ? PlatWriteReason(error, folder.CString())
                    : std::string("something else has its name"))
                  .c_str();
        return "";
    }
    return folder;
}

QV_String RecoveryClaimPath(const QV_String& base)
{
    return base + kClaimExtension;
}

QV_String RecoveryCrashPath(const QV_String& base)
{
    return base + kCrashExtension;
}

QV_String RecoveryCopyPath(const QV_String& base)
{
    return base + kCopyExtension;
}

namespace {

// The copy at base.celv through the file writer (what `write` puts in it, false with the reason
// when it could not), then its note; false with the reason, nothing then left.
bool WriteCopyAndNote(const QV_String& base, const std::function<bool(QV_FileStream&, QV_String&)>& write,
    const RecoveryCopy& facts, QV_String& reason)
{
    reason = "";
    const QV_String copyPath = base + kCopyExtension;
    QV_FileStream file;
    file.SetOwnerOnly(true);
    if (file.Open(copyPath.CString(), false) != 0) {
        reason = file.Failure();
        return false;
    }
    if (!write(file, reason)) {
        file.Discard();
        if (reason.IsEmpty())
            reason = file.Failure();
        return false;
    }
    // A note already there (this copy written once before) offers whatever whole copy stands
    // under the name, this one as well as the last.
    const QV_String notePath = base + kNoteExtension;
    const bool noted = PlatKindOfFile(notePath.CString()) == PlatFileKind::kRegular;
    if (!file.Commit()) {
        reason = file.Failure();
        return false;
    }
    if (!WriteNote(notePath, facts, reason)) {
        // The last copy is gone already, replaced by this one: removed, it would leave no copy.
        if (noted) {
            reason = QV_String("its note could not be written (") + reason
                + "); the copy is offered under the time of the one before";
        } else {
            std::remove(copyPath.CString());
        }
        return false;
    }
    return true;
}

} // namespace

bool WriteRecoveryFiles(const QV_String& base, const FileSnapshot& snapshot, const RecoveryCopy& facts,
    QV_String& reason, const std::function<void()>& between, int32_t runs, const std::atomic<bool>* stop)
{
    return WriteCopyAndNote(
        base,
        [&snapshot, &between, runs, stop](QV_FileStream& file, QV_String& why) {
            std::string problem;
            if (snapshot.Write(&file, problem, between, runs, stop))
                return true;
            why = problem.c_str();
            return false;
        },
        facts, reason);
}

bool KeepRecoveryCopy(VornDoc* document, QV_String& reason, const FileSeen& originalSeen)
{
    const QV_String folder = document ? MakeRecoveryFolder(reason) : QV_String();
    if (!document || folder.IsEmpty()) {
        if (!document)
            reason = "there is no settings folder to keep it in";
        return false;
    }
    // Cut short, the copy would be worth nothing: the quit's deadline waits for it.
    const PlatQuitDeadlineHold hold;
    // Two programs ending together each keep their own.
    const int64_t now = int64_t(std::time(nullptr));
    char stem[64];
    std::snprintf(stem, sizeof(stem), "%lld-%ld", static_cast<long long>(now), static_cast<long>(getpid()));
    QV_Path base(folder);
    base.Append(stem);
    RecoveryCopy facts;
    facts.name = document->Name();
    facts.original = document->Path();
    facts.originalSeen = originalSeen;
    facts.keptAt = now;
    facts.version = document->fVersion;
    // Paths inside the document are written as they stand (absolute), so the copy names the same
    // pictures and sounds from its own folder.
    return WriteCopyAndNote(
        base,
        [document](QV_FileStream& file, QV_String&) {
            document->Write(
                (QV_String("Created in Vorn version ") + kAppVersion + ", kept when the program was ended").CString(),
                &file);
            return true;
        },
        facts, reason);
}

bool FindRecoveryCopy(RecoveryCopy& copy, std::vector<QV_String>* unread)
{
    const QV_String folder = RecoveryFolder();
    if (folder.IsEmpty())
        return false;
    // Work kept there would be passed over without a word.
    // (A file in its place is said when work is to be kept there.)
    const PlatFileKind kind = PlatKindOfFile(folder.CString());
    const bool inTheWay = kind == PlatFileKind::kRegular || kind == PlatFileKind::kOther;
    if (const std::string problem = PlatFolderProblem(folder.CString()); !problem.empty() && !inTheWay && unread)
        unread->push_back(QV_String("Kept copies of unsaved work could not be looked for: ") + problem.c_str() + ".");
    bool found = false;
    QV_FileLister lister(folder.CString());
    while (const char* name = lister.NextFile()) {
        if (!EndsWith(name, kNoteExtension))
            continue;
        QV_Path notePath(folder);
        notePath.Append(name);
        // Work a running program keeps is its own, even to a note not fully read yet.
        const QV_String base = notePath.Left(notePath.Length() - int32_t(std::strlen(kNoteExtension)));
        if (PlatFileClaimedElsewhere(RecoveryClaimPath(base).CString()))
            continue;
        RecoveryCopy read;
        std::string problem;
        const bool noteRead = ReadNote(notePath, read, problem);
        if (noteRead && read.whileRunning)
            read.crash = CrashWords(RecoveryCrashPath(base));
        if (!noteRead) {
            if (unread)
                unread->push_back(UnreadNote(read, problem));
            continue;
        }
        // Only a copy that is gone makes its note worthless: one that cannot be read now is
        // offered, and opening it says why.
        if (PlatNameIsAbsent(read.copyPath.CString())) {
            std::remove(read.notePath.CString());
            continue;
        }
        if (!found || read.keptAt >= copy.keptAt) {
            copy = read;
            found = true;
        }
    }
    return found;
}

namespace {

// Fills bytes from the file, block by block, each told to the pane.
bool ReadWhole(FILE* file, std::vector<char>& bytes, DelayedProgress* progress)
{
    constexpr size_t kBlock = size_t(1) << 20;
    for (size_t done = 0; done < bytes.size();) {
        const size_t want = std::min(kBlock, bytes.size() - done);
        if (std::fread(bytes.data() + done, 1, want, file) != want)
            return false;
        done += want;
        if (progress)
            progress->Report(float(double(done) / double(bytes.size())));
    }
    return true;
}

} // namespace

VornDoc* ReadRecoveryCopy(const RecoveryCopy& copy, bool& opened, QV_String& reason, DelayedProgress* progress)
{
    if (!copy.memoryForm)
        return DocumentShell::ReadDocumentFile(copy.copyPath.CString(), opened, reason, nullptr, progress);
    reason = "";
    std::string problem;
    FILE* file = PlatOpenForReading(copy.copyPath.CString(), &problem);
    opened = file != nullptr;
    if (!file) {
        reason = problem.c_str();
        return nullptr;
    }
    const int64_t size = PlatOpenFileSize(file);
    QV_MemStream stream;
    bool read = size > 0 && size < INT32_MAX - 16 && stream.Open(int32_t(size) + 16) == 0;
    std::vector<char> bytes(read ? size_t(size) : 0);
    read = read && ReadWhole(file, bytes, progress)
        && stream.WriteBytes(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
    std::fclose(file);
    if (!read) {
        reason = size == 0 ? "the file is empty" : "it could not be read whole";
        return nullptr;
    }
    stream.Rewind();
    stream.fReading = true;
    auto* document = new VornDoc();
    // Media named relative to the document are found from its own folder.
    document->SetPath(copy.original.CString());
    if (!document->Read(&stream)) {
        reason = stream.fError;
        delete document;
        return nullptr;
    }
    return document;
}

void ForgetRecoveryCopy(const RecoveryCopy& copy)
{
    std::remove(copy.notePath.CString());
    std::remove(copy.copyPath.CString());
    const QV_String base = copy.notePath.Left(copy.notePath.Length() - int32_t(std::strlen(kNoteExtension)));
    std::remove(RecoveryClaimPath(base).CString());
    std::remove(RecoveryCrashPath(base).CString());
}

bool MoveRecoveryCopy(const RecoveryCopy& copy, const QV_String& base, const RecoveryCopy& facts)
{
    // The new note first: until the copy follows it, the old note is the one whose copy is there.
    const QV_String notePath = base + kNoteExtension;
    QV_String reason;
    if (!WriteNote(notePath, facts, reason))
        return false;
    if (copy.notePath == notePath) {
        // Under that name already (a program of the same number, in the same second): only the
        // word of what ended the last one goes.
        std::remove(RecoveryCrashPath(base).CString());
        return true;
    }
    if (std::rename(copy.copyPath.CString(), (base + kCopyExtension).CString()) != 0) {
        std::remove(notePath.CString());
        return false;
    }
    RecoveryCopy rest = copy;
    rest.copyPath = "";
    ForgetRecoveryCopy(rest);
    return true;
}

namespace {

// Whether the name is that of a write of a copy or a note not finished yet (".NAME.PID-N.tmp",
// the file writer's): the number of the program writing it, and the copy's path without its
// extension.
bool UnfinishedWrite(const QV_String& folder, const std::string& name, long& writer, QV_String& base)
{
    constexpr size_t kTempLength = 4;
    if (name.size() < 2 + kTempLength || name[0] != '.' || !EndsWith(name, ".tmp"))
        return false;
    const std::string inner = name.substr(1, name.size() - 1 - kTempLength);
    const size_t dot = inner.rfind('.');
    const size_t dash = dot == std::string::npos ? dot : inner.find('-', dot);
    if (dash == std::string::npos || dash == dot + 1 || dash + 1 == inner.size())
        return false;
    for (size_t i = dot + 1; i < inner.size(); i++) {
        if (i != dash && (inner[i] < '0' || inner[i] > '9'))
            return false;
    }
    const std::string target = inner.substr(0, dot);
    for (const char* extension : { kCopyExtension, kNoteExtension }) {
        if (EndsWith(target, extension)) {
            QV_Path path(folder);
            path.Append(target.substr(0, target.size() - std::strlen(extension)).c_str());
            base = path;
            writer = std::strtol(inner.c_str() + dot + 1, nullptr, 10);
            return true;
        }
    }
    return false;
}

} // namespace

void ClearUnfinishedWrites()
{
    const QV_String folder = RecoveryFolder();
    if (folder.IsEmpty())
        return;
    QV_FileLister lister(folder.CString());
    while (const char* name = lister.NextFile()) {
        long writer = 0;
        QV_String base;
        if (!UnfinishedWrite(folder, name, writer, base))
            continue;
        // A number the system says is no one's cannot be writing; the claim covers a writer the
        // system does not show this program (another namespace of processes sharing the folder).
        if (PlatProcessMayLive(writer) || PlatFileClaimedElsewhere(RecoveryClaimPath(base).CString()))
            continue;
        QV_Path path(folder);
        path.Append(name);
        std::remove(path.CString());
    }
}

QV_String KeptAtText(int64_t seconds)
{
    const std::time_t when = std::time_t(seconds);
    std::tm local {};
    char text[64] = "";
    if (localtime_r(&when, &local))
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M", &local);
    return text;
}
