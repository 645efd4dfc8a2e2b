// A movie cut short, told by the sizes its container declares rather than by its length: a copy
// broken off or a download stopped leaves a file whose last chunk, box or packet says it goes on.

#include "plat_movie_cut.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "plat_files.h"

namespace {

class FileBytes {
public:
    explicit FileBytes(const char* path)
        : fFile(PlatOpenForReading(path))
    {
        fSize = fFile ? PlatOpenFileSize(fFile) : -1;
    }
    ~FileBytes()
    {
        if (fFile)
            std::fclose(fFile);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    int64_t Size() const { return fSize; }
    // The bytes at pos, as many of n as the file holds.
    size_t Read(int64_t pos, uint8_t* out, size_t n)
    {
        if (!fFile || pos < 0 || pos >= fSize || fseeko(fFile, off_t(pos), SEEK_SET) != 0)
            return 0;
        return std::fread(out, 1, n, fFile);
    }
    // Nothing but zero bytes from pos to the end: padding a writer left, not a part cut away.
    bool ZeroFrom(int64_t pos)
    {
        uint8_t block[4096];
        for (size_t got; (got = Read(pos, block, sizeof block)) > 0; pos += int64_t(got))
            if (std::any_of(block, block + got, [](uint8_t b) { return b != 0; }))
                return false;
        return true;
    }

private:
    std::FILE* fFile = nullptr;
    int64_t fSize = -1;
};

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A chunk or box tag: four printable characters. Anything else is not a part of the container
// (bytes appended after it) and is not judged.
bool IsTag(const uint8_t* p)
{
    return std::all_of(p, p + 4, [](uint8_t b) { return b >= 0x20 && b < 0x7F; });
}

// AVI: the RIFF chunks one after another (more than one in files past a gigabyte), each with its
// size. A writer that could not go back leaves the sizes of RIFF and LIST chunks unknown
// (0xFFFFFFFF or 0): the chunks inside them tell instead.
bool RiffCut(FileBytes& file)
{
    const int64_t size = file.Size();
    int64_t pos = 0;
    while (pos < size) {
        uint8_t head[8];
        if (file.Read(pos, head, 8) < 8)
            return !file.ZeroFrom(pos);
        if (!IsTag(head))
            return false;
        const uint32_t n = Le32(head + 4);
        const bool holder = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "LIST", 4) == 0;
        if (holder && (n == 0xFFFFFFFFu || n == 0)) {
            pos += 12;
            continue;
        }
        // The pad byte after a chunk of odd size is not part of what the chunk declares.
        if (int64_t(n) > size - pos - 8)
            return true;
        pos += 8 + int64_t(n) + (n & 1);
    }
    return false;
}

// MP4 and MOV: the boxes at the file's top level, each with its size (a 64-bit one after a size
// of 1; a size of 0 runs to the file's end). Where the last box runs past the file's end, where
// the whole boxes before it end; -1 when none does.
int64_t BoxesWholeEnd(FileBytes& file)
{
    const int64_t size = file.Size();
    int64_t pos = 0;
    while (pos < size) {
        uint8_t head[16];
        if (file.Read(pos, head, 8) < 8)
            return file.ZeroFrom(pos) ? -1 : pos;
        if (!IsTag(head + 4))
            return -1;
        uint64_t n = Be32(head);
        if (n == 0)
            return -1;
        if (n == 1) {
            if (file.Read(pos + 8, head + 8, 8) < 8)
                return pos;
            n = uint64_t(Be32(head + 8)) << 32 | Be32(head + 12);
        }
        if (n < 8)
            return -1;
        if (n > uint64_t(size - pos))
            return pos;
        pos += int64_t(n);
    }
    return -1;
}

// An EBML number at p (of at most avail bytes): its length from the first byte's leading zeros,
// its value with the length marker kept (an element's id) or taken off (a size, all ones for
// "unknown"). 0 when it is not one; -1 when the bytes end inside it.
int EbmlNumber(const uint8_t* p, size_t avail, bool keepMarker, uint64_t& value, bool& unknown)
{
    if (avail == 0)
        return -1;
    int length = 1;
    while (length <= 8 && !(p[0] & (0x80 >> (length - 1))))
        ++length;
    if (length > 8)
        return 0;
    if (size_t(length) > avail)
        return -1;
    value = keepMarker ? p[0] : p[0] & (0xFF >> length);
    bool ones = value == uint64_t(0xFF >> length);
    for (int i = 1; i < length; ++i) {
        value = value << 8 | p[i];
        ones = ones && p[i] == 0xFF;
    }
    unknown = !keepMarker && ones;
    return length;
}

// Matroska and WebM: the EBML header, then the segment with its size. A live writer leaves the
// segment's size (and maybe its clusters') unknown: then its elements, and the blocks of
// clusters of unknown size, are gone through one after another.
bool EbmlCut(FileBytes& file)
{
    const uint64_t kSegment = 0x18538067;
    const uint64_t kCluster = 0x1F43B675;
    const int64_t size = file.Size();
    int64_t pos = 0;
    while (pos < size) {
        uint8_t head[12];
        const size_t got = file.Read(pos, head, sizeof head);
        uint64_t id = 0;
        uint64_t n = 0;
        bool unknown = false;
        const int idLength = EbmlNumber(head, got, true, id, unknown);
        const int sizeLength = idLength > 0 ? EbmlNumber(head + idLength, got - size_t(idLength), false, n, unknown) : 0;
        if (idLength < 0 || sizeLength < 0)
            return !file.ZeroFrom(pos);
        if (idLength == 0 || sizeLength == 0)
            return false;
        const int64_t data = pos + idLength + sizeLength;
        if (unknown) {
            if (id != kSegment && id != kCluster)
                return false;
            pos = data;
            continue;
        }
        if (n > uint64_t(size - data))
            return true;
        pos = data + int64_t(n);
    }
    return false;
}

// The bytes from max(0, end - window) to the file's end.
std::vector<uint8_t> Tail(FileBytes& file, int64_t window, int64_t& from)
{
    from = std::max<int64_t>(0, file.Size() - window);
    std::vector<uint8_t> bytes(size_t(file.Size() - from));
    bytes.resize(file.Read(from, bytes.data(), bytes.size()));
    return bytes;
}

// MPEG transport streams: packets of 188 bytes (192 with a time before each, 204 with a check
// after). A file cut inside a packet is not a whole number of them; one cut between packets may
// still end inside a PES packet whose length was declared (sound, and pictures whose writer gave
// one).
bool TransportCut(FileBytes& file)
{
    uint8_t head[204 * 6];
    const size_t got = file.Read(0, head, sizeof head);
    int packet = 0;
    int64_t start = -1;
    for (int n : { 188, 192, 204 }) {
        for (int at = 0; at < n && start < 0; ++at) {
            bool synced = size_t(at + 4 * n) < got;
            for (int k = 0; synced && k < 5; ++k)
                synced = head[at + k * n] == 0x47;
            if (synced) {
                packet = n;
                start = n == 192 ? (at >= 4 ? at - 4 : at + 188) : at;
            }
        }
        if (start >= 0)
            break;
    }
    if (start < 0)
        return false;
    if ((file.Size() - start) % packet != 0)
        return true;
    const int syncAt = packet == 192 ? 4 : 0;
    int64_t from = 0;
    const std::vector<uint8_t> tail = Tail(file, int64_t(packet) * 2048, from);
    // Each stream's open PES packet: the bytes it declared and those come.
    std::vector<int64_t> declared(8192, 0);
    std::vector<int64_t> come(8192, 0);
    const int64_t first = start + (from > start ? (from - start + packet - 1) / packet * packet : 0);
    for (int64_t at = first - from; at + packet <= int64_t(tail.size()); at += packet) {
        const uint8_t* p = tail.data() + at + syncAt;
        if (p[0] != 0x47)
            return false;
        const int pid = (p[1] & 0x1F) << 8 | p[2];
        const int control = p[3] >> 4 & 3;
        int payload = (control & 2) ? 5 + p[4] : 4;
        if (!(control & 1) || payload >= 188)
            continue;
        const uint8_t* data = p + payload;
        const int length = 188 - payload;
        if (p[1] & 0x40) {
            const bool pes = length >= 6 && data[0] == 0 && data[1] == 0 && data[2] == 1;
            declared[size_t(pid)] = pes ? (int64_t(data[4]) << 8 | data[5]) : 0;
            come[size_t(pid)] = length - 6;
        } else
            come[size_t(pid)] += length;
    }
    for (size_t pid = 0; pid < declared.size(); ++pid)
        if (declared[pid] > 0 && come[pid] < declared[pid])
            return true;
    return false;
}

// MPEG program streams: packs, each a pack header followed by packets of declared length. The
// stream's end is gone through from a pack start found near it.
bool ProgramCut(FileBytes& file)
{
    int64_t from = 0;
    const std::vector<uint8_t> tail = Tail(file, 256 * 1024, from);
    const size_t size = tail.size();
    const uint8_t pack[] = { 0, 0, 1, 0xBA };
    const auto nextPack = [&](size_t at) {
        return size_t(std::search(tail.begin() + std::ptrdiff_t(std::min(at, size)), tail.end(), pack, pack + 4)
            - tail.begin());
    };
    const auto ends = [&](size_t at) {
        return std::all_of(tail.begin() + std::ptrdiff_t(at), tail.end(), [](uint8_t b) { return b == 0; });
    };
    size_t at = nextPack(0);
    while (at < size) {
        const size_t left = size - at;
        if (left < 4)
            return !ends(at);
        if (tail[at] != 0 || tail[at + 1] != 0 || tail[at + 2] != 1) {
            at = nextPack(at + 1);
            continue;
        }
        const uint8_t code = tail[at + 3];
        size_t unit = 0;
        if (code == 0xBA) {
            // An MPEG-2 pack header has 14 bytes and its stuffing, an MPEG-1 one 12.
            const bool second = left > 4 && (tail[at + 4] & 0xC0) == 0x40;
            if (left < (second ? 14u : 12u))
                return true;
            unit = second ? 14 + (tail[at + 13] & 7) : 12;
        } else if (code == 0xB9)
            unit = 4;
        else if (code >= 0xBB) {
            if (left < 6)
                return true;
            unit = 6 + (size_t(tail[at + 4]) << 8 | tail[at + 5]);
        } else {
            at = nextPack(at + 1);
            continue;
        }
        if (unit > left)
            return true;
        at += unit;
    }
    return false;
}

} // namespace

bool PlatMovieCutShort(const char* path, const char* container)
{
    if (!path || !container)
        return false;
    FileBytes file(path);
    if (file.Size() <= 0)
        return false;
    if (std::strcmp(container, "avi") == 0)
        return RiffCut(file);
    if (std::strncmp(container, "mov,", 4) == 0)
        return BoxesWholeEnd(file) >= 0;
    if (std::strncmp(container, "matroska", 8) == 0)
        return EbmlCut(file);
    if (std::strcmp(container, "mpegts") == 0)
        return TransportCut(file);
    if (std::strcmp(container, "mpeg") == 0)
        return ProgramCut(file);
    return false;
}

int64_t PlatMovieWholeBoxesEnd(const char* path)
{
    if (!path)
        return -1;
    FileBytes file(path);
    return file.Size() > 0 ? BoxesWholeEnd(file) : -1;
}
