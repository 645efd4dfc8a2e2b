#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Bytes kept deflated as they come, a part at a time at zlib's fastest level: a document's file
// waiting to be written takes a fraction of its size, and the packing of a part costs about what
// writing its bytes did. Each part unpacks on its own. Made and filled on one thread; once
// sealed, its parts may be moved to another's and unpacked on any thread.
class PackedParts {
public:
    // The most bytes a part holds unpacked.
    static constexpr size_t kPartBytes = size_t(128) << 10;

    PackedParts();
    ~PackedParts();
    PackedParts(const PackedParts&) = delete;
    PackedParts& operator=(const PackedParts&) = delete;

    // Room for `count` bytes (at most kPartBytes) after those put, the part before packed where
    // it is full; null, everything let go of, when memory runs out. Wrote then says how many
    // were put there.
    char* Room(size_t count);
    void Wrote(size_t count) { fUsed += count; }
    // The bytes after those put; false, everything let go of, when memory runs out.
    bool Put(const char* data, size_t count);
    // Packs the bytes not packed yet into a part of their own: the parts then hold all put.
    // False, everything let go of, when memory runs out.
    bool Flush();
    // Flushes, and lets go of what packing needs: nothing more is put after.
    bool Seal();
    // The sealed parts of another after this one's, flushed; false, everything let go of, when
    // memory runs out (or the other failed).
    bool Append(PackedParts& other);
    // Lets go of everything; it may be filled again.
    void Clear();

    bool Failed() const { return fFailed; }
    // The bytes put, and what their parts take packed.
    size_t Size() const { return fSize; }
    size_t PackedSize() const { return fPacked; }
    // Each part unpacked, in order, handed to `take`; false when memory ran out, a part did not
    // unpack whole, or `stop` (set on any thread) was found set before a part.
    bool Unpack(const std::function<void(const char*, size_t)>& take, const std::atomic<bool>* stop = nullptr) const;
    // The parts one by one, each unpacked on its own (on any thread, several at once): how many
    // there are, the bytes of one, and that part unpacked into `into` (room for kPartBytes),
    // false when it did not unpack whole.
    size_t PartCount() const { return fParts.size(); }
    size_t PartSize(size_t part) const { return fParts[part].size; }
    bool UnpackPart(size_t part, char* into) const;

private:
    struct Part {
        std::unique_ptr<unsigned char[]> bytes;
        uint32_t packed;
        uint32_t size;
    };
    struct Packer;

    bool Pack();
    void Fail();

    std::vector<Part> fParts;
    // Made at the first byte put, gone when sealed.
    std::unique_ptr<Packer> fPacker;
    size_t fUsed = 0;
    size_t fSize = 0;
    size_t fPacked = 0;
    bool fFailed = false;
};
