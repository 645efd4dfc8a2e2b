#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A SHA-256 digest as 64 lower-case hex digits: what the program remembers of a file's content
// when a changed file must be told from the one that was seen, whoever changed it.
std::string ContentHash(const void* data, size_t size);

// The digest of the file's bytes as they are now; empty when the file cannot be read to its end,
// holds more than `mostBytes`, or is no file of anyone's (one of the system's own trees, where a
// file may read on for hundreds of gigabytes).
std::string FileContentHash(const char* path, int64_t mostBytes);
// The same, for files large enough to be read for seconds: watch is called after every block read
// with the bytes read so far and the file's size, so that the one waiting can be shown it.
using ContentWatch = void (*)(void* context, int64_t done, int64_t total);
std::string FileContentHash(const char* path, int64_t mostBytes, ContentWatch watch, void* context);

// The same digest taken a piece at a time, of bytes as they go by (read or written).
class ContentDigest {
public:
    void Add(const void* data, size_t size);
    // The digest of everything added so far; more may be added after.
    std::string Finish() const;
    // How many bytes were added.
    uint64_t Length() const { return fLength; }

private:
    void Block();

    uint32_t fState[8] = { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab,
        0x5be0cd19 };
    unsigned char fBlock[64] = {};
    size_t fFill = 0;
    uint64_t fLength = 0;
};
