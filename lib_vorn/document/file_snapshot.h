#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "packed_parts.h"

class QV_IoStream;
class VornDoc;

// The file a Save of a document would write, kept in memory until it is written, in the undo
// levels' compact form (numbers as their bits, a line's indentation as a mark), packed a part at
// a time as it is taken (packed_parts.h): taking it is the only work done on the document's
// thread, and the file is then written from it on any other, with no document read back for it,
// in the memory the packed parts take and a small window.
class FileSnapshot {
public:
    FileSnapshot();
    ~FileSnapshot();
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;

    // Keeps what a Save of the document with that comment would write now, the document left as
    // it stands, except that the paths it names are kept whole (a Save writes those inside the
    // file's folder relative to it); false, holding nothing, when memory runs out, when the
    // document holds a value its reader would refuse, or when `giveWay` (set on any thread) asked
    // the taking to stop. The document must not change
    // meanwhile; taken on another thread, it is read there alone. Taking it reads the document,
    // but for one change a Save makes too: an image layer whose movie is still opening on the
    // movie opening thread waits for it and takes the movie in (ImageLayer::FinishOpening), as
    // the movie's rate and shape are written; what the user made stays as it is.
    bool Take(VornDoc* source, const char* comment, const std::atomic<bool>* giveWay = nullptr);
    // Writes the file into the stream, calling `between` (when given) between parts of it; false
    // with the stream's error in `reason`. With `runs` above 1 the text of that many parts at a
    // time is made at once on the run pool (run_pool.h), the same bytes in the same order. `stop`
    // set (on any thread) ends the writing before its next part, false: the file is then worth
    // nothing.
    bool Write(QV_IoStream* file, std::string& reason, const std::function<void()>& between = {}, int32_t runs = 1,
        const std::atomic<bool>* stop = nullptr) const;
    // Why the last Take failed, in a person's words ("" after one that was taken or gave way).
    const std::string& Failure() const { return fFailure; }
    // What it keeps, in bytes (packed), and the bytes of the file's compact form.
    int64_t Bytes() const { return int64_t(fParts.PackedSize()); }
    int64_t FormBytes() const { return int64_t(fParts.Size()); }

private:
    // False when memory ran out; the stream's own errors stay in it.
    bool WriteInOrder(QV_IoStream* file, const std::function<void()>& between, const std::atomic<bool>* stop) const;
    bool WriteInRuns(
        QV_IoStream* file, int32_t runs, const std::function<void()>& between, const std::atomic<bool>* stop) const;

    PackedParts fParts;
    std::string fFailure;
};
