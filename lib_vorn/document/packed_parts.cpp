/*
 * Collects bytes in a window of kPartBytes and deflates each filled window into a block of its
 * own, which can be inflated without the others. Bytes enter through Room and Wrote, or through
 * Put, which uses both; Pack turns the window into a part when the next bytes do not fit or on
 * Flush. Seal drops the window and deflater, after which Append can move the parts to another
 * object. A failed allocation or deflate while filling empties the object and leaves it failed
 * until Clear.
 */
#include "packed_parts.h"

#include <cstring>
#include <new>

#include <zlib.h>

namespace {

// Raw deflate: the parts are ours alone, and need neither the header nor the checksum a stream
// for others would carry.
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;

} // namespace

// The bytes of the part being filled, and the deflater with its room to pack them into.
struct PackedParts::Packer {
    z_stream stream {};
    bool open = false;
    std::unique_ptr<char[]> window;
    std::unique_ptr<unsigned char[]> out;
    size_t outSize = 0;

    ~Packer()
    {
        if (open)
            deflateEnd(&stream);
    }
    bool Open()
    {
        if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        // Set before the buffers are allocated, so that the destructor ends the stream even when
        // one of them cannot be had.
        open = true;
        // The worst-case packed size of a full window, which lets Pack finish a part in a single
        // deflate call.
        outSize = deflateBound(&stream, uLong(kPartBytes));
        window.reset(new (std::nothrow) char[kPartBytes]);
        out.reset(new (std::nothrow) unsigned char[outSize]);
        return window && out;
    }
};

PackedParts::PackedParts() = default;

PackedParts::~PackedParts() = default;

void PackedParts::Fail()
{
    Clear();
    // Comes after Clear, which resets the flag.
    fFailed = true;
}

void PackedParts::Clear()
{
    fParts.clear();
    fParts.shrink_to_fit();
    fPacker.reset();
    fUsed = fSize = fPacked = 0;
    fFailed = false;
}

char* PackedParts::Room(size_t count)
{
    if (fFailed || count > kPartBytes)
        return nullptr;
    if (!fPacker) {
        fPacker.reset(new (std::nothrow) Packer);
        if (!fPacker || !fPacker->Open()) {
            Fail();
            return nullptr;
        }
    }
    // Bytes asked for together stay in one part, so a part may be packed before it is full: with
    // 100,000 bytes used, 31,072 are left, and a request for 40,000 packs the 100,000 and starts
    // the window again. The pointer is good until the next call that packs or clears.
    if (kPartBytes - fUsed < count && !Pack())
        return nullptr;
    return fPacker->window.get() + fUsed;
}

bool PackedParts::Put(const char* data, size_t count)
{
    // Into an empty window, 300,000 bytes go as steps of 131,072, 131,072 and 37,856; two parts
    // are packed on the way and the last step waits in the window.
    while (count > 0) {
        const size_t step = count < kPartBytes ? count : kPartBytes;
        char* room = Room(step);
        if (!room)
            return false;
        std::memcpy(room, data, step);
        Wrote(step);
        data += step;
        count -= step;
    }
    return !fFailed;
}

bool PackedParts::Pack()
{
    if (fUsed == 0)
        return true;
    z_stream& stream = fPacker->stream;
    // Starts a new stream in the memory already allocated; no part refers back to an earlier one,
    // which is what lets each unpack alone.
    deflateReset(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(fPacker->window.get());
    stream.avail_in = uInt(fUsed);
    stream.next_out = fPacker->out.get();
    stream.avail_out = uInt(fPacker->outSize);
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        Fail();
        return false;
    }
    const size_t packed = fPacker->outSize - stream.avail_out;
    // Kept in a block of its own size: the room to pack into is used again.
    Part part { std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[packed]), uint32_t(packed),
        uint32_t(fUsed) };
    if (!part.bytes) {
        Fail();
        return false;
    }
    std::memcpy(part.bytes.get(), fPacker->out.get(), packed);
    try {
        fParts.push_back(std::move(part));
    } catch (const std::bad_alloc&) {
        Fail();
        return false;
    }
    // The totals grow only as parts are packed, so bytes still in the window are not in Size until
    // a Flush.
    fSize += fUsed;
    fPacked += packed;
    fUsed = 0;
    return true;
}

bool PackedParts::Flush()
{
    // Without a packer no bytes are waiting: nothing was put yet, or it was sealed.
    return !fFailed && (!fPacker || Pack());
}

bool PackedParts::Seal()
{
    if (!Flush())
        return false;
    fPacker.reset();
    return true;
}

bool PackedParts::Append(PackedParts& other)
{
    // Bytes still in the other's window would be lost in the move, so this object fails instead
    // and the other is left as it was.
    if (other.fFailed || other.fUsed > 0) {
        Fail();
        return false;
    }
    if (!Flush())
        return false;
    try {
        // With the room reserved, the moves below cannot throw, so the parts are moved all
        // together or not at all.
        fParts.reserve(fParts.size() + other.fParts.size());
    } catch (const std::bad_alloc&) {
        Fail();
        return false;
    }
    for (Part& part : other.fParts)
        fParts.push_back(std::move(part));
    fSize += other.fSize;
    fPacked += other.fPacked;
    other.Clear();
    return true;
}

bool PackedParts::Unpack(const std::function<void(const char*, size_t)>& take, const std::atomic<bool>* stop) const
{
    z_stream stream {};
    if (inflateInit2(&stream, kRawWindowBits) != Z_OK)
        return false;
    std::unique_ptr<char[]> window(new (std::nothrow) char[kPartBytes]);
    bool whole = window != nullptr;
    for (size_t i = 0; whole && i < fParts.size(); i++) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            whole = false;
            break;
        }
        const Part& part = fParts[i];
        inflateReset(&stream);
        stream.next_in = part.bytes.get();
        stream.avail_in = part.packed;
        stream.next_out = reinterpret_cast<Bytef*>(window.get());
        stream.avail_out = uInt(kPartBytes);
        whole = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == part.size;
        // The window is used again for the next part, so `take` must be done with the bytes when
        // it returns. Parts handed over before a failure or a stop are not taken back.
        if (whole)
            take(window.get(), part.size);
    }
    inflateEnd(&stream);
    return whole;
}

bool PackedParts::UnpackPart(size_t part, char* into) const
{
    z_stream stream {};
    // The index is tested first, so a bad one returns before there is an inflater to end. The
    // stream is local, and calls on several threads share just the packed bytes they read.
    if (part >= fParts.size() || inflateInit2(&stream, kRawWindowBits) != Z_OK)
        return false;
    const Part& kept = fParts[part];
    stream.next_in = kept.bytes.get();
    stream.avail_in = kept.packed;
    stream.next_out = reinterpret_cast<Bytef*>(into);
    stream.avail_out = uInt(kPartBytes);
    const bool whole = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.total_out == kept.size;
    inflateEnd(&stream);
    return whole;
}
