/*
 * Computes SHA-256 over bytes in memory or in a file, with ContentDigest carrying the state
 * between pieces. Add gathers bytes into 64-byte blocks, or hands whole blocks straight to
 * ShaBlocks when nothing is buffered and the processor has the instructions. Block compresses one
 * buffered block by either route, and both routes must leave the same state. Finish pads a copy,
 * and the file reader feeds Add until the end of the file.
 */
#include "content_hash.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "plat_system_files.h"

namespace {

constexpr uint32_t kRounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined.
uint32_t Rotate(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

#if defined(__x86_64__)
// The blocks through the processor's own SHA-256 instructions, where it has them: a document's
// file is digested whole when it is opened and before each save, and the plain rounds took a
// tenth of a large document's opening.
bool HasShaInstructions()
{
    // A static local, so the processor is asked once and later calls, one per block, only read the
    // answer.
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        // SSSE3 and SSE4.1 in leaf 1, SHA in leaf 7.
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 9)) || !(c & (1u << 19)))
            return false;
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29));
    }();
    return has;
}

// The target attribute compiles these instructions without requiring them of the whole build, so
// callers must check HasShaInstructions first. The data needs no alignment.
__attribute__((target("sha,sse4.1,ssse3"))) void ShaBlocks(uint32_t state[8], const unsigned char* data, size_t blocks)
{
    // The bytes of each word big-endian, as the digest reads them.
    const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions keep the state as ABEF and CDGH.
    const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
    for (; blocks > 0; blocks--, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        // The schedule's last four quads of words, quad q at w[q % 4].
        __m128i w[4];
        // Each pass does four rounds, so 16 passes make the 64.
        for (int q = 0; q < 16; q++) {
            if (q < 4) {
                w[q] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * q)), swap);
            } else {
                // The slot being replaced still holds quad q - 4. For q = 4 this makes words 16 to
                // 19: msg1 combines words 0 to 4, the alignr supplies words 9 to 12 (seven back),
                // and msg2 adds the part that depends on the two words before each.
                __m128i next = _mm_sha256msg1_epu32(w[q % 4], w[(q + 1) % 4]);
                next = _mm_add_epi32(next, _mm_alignr_epi8(w[(q + 3) % 4], w[(q + 2) % 4], 4));
                w[q % 4] = _mm_sha256msg2_epu32(next, w[(q + 3) % 4]);
            }
            const __m128i words
                = _mm_add_epi32(w[q % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRounds[4 * q])));
            // Each instruction does two rounds and returns the new ABEF, while the old ABEF serves
            // as the new CDGH. The two variables therefore swap roles and are back in place after
            // the second call, which takes the upper two words.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(words, 0x0E));
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    // Undoes the shuffles made on entry, so that the state is stored as a to h again and Block's
    // plain rounds could continue from it.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}
#else
bool HasShaInstructions()
{
    return false;
}

// Only lets the callers compile: with HasShaInstructions false, it is never reached.
void ShaBlocks(uint32_t*, const unsigned char*, size_t) {}
#endif

} // namespace

void ContentDigest::Add(const void* bytes, size_t size)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    fLength += uint64_t(size);
    // Whole blocks may skip the buffer only when it is empty, or they would be digested ahead of
    // earlier bytes. Of 150 bytes, 128 go directly and 22 are left for the loop.
    if (fFill == 0 && size >= 64 && HasShaInstructions()) {
        ShaBlocks(fState, data, size / 64);
        data += size / 64 * 64;
        size %= 64;
    }
    while (size > 0) {
        const size_t take = size < 64 - fFill ? size : 64 - fFill;
        std::memcpy(fBlock + fFill, data, take);
        fFill += take;
        data += take;
        size -= take;
        // A full block is compressed at once, so fFill is below 64 whenever Add returns.
        if (fFill == 64) {
            Block();
            fFill = 0;
        }
    }
}

std::string ContentDigest::Finish() const
{
    // Padding goes into a copy, which leaves this digest open to more bytes.
    ContentDigest last = *this;
    // Taken before the padding, because Add counts the padding bytes in fLength too.
    const uint64_t bits = fLength * 8;
    const unsigned char one = 0x80;
    last.Add(&one, 1);
    const unsigned char zero = 0;
    // Leaves exactly 8 bytes for the length. With 60 bytes buffered, the 0x80 makes 61, three
    // zeros complete that block, and 56 more fill the next one up to the length.
    while (last.fFill != 56)
        last.Add(&zero, 1);
    unsigned char length[8];
    for (int i = 0; i < 8; i++)
        length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    // These 8 bytes complete the block, so Add compresses it and fState is final.
    last.Add(length, 8);
    std::string text;
    char digits[9];
    for (uint32_t word : last.fState) {
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(word));
        text += digits;
    }
    return text;
}

// Expects all 64 bytes of fBlock to be filled, and leaves resetting fFill to Add.
void ContentDigest::Block()
{
    if (HasShaInstructions()) {
        ShaBlocks(fState, fBlock, 1);
        return;
    }
    uint32_t w[64];
    // Built by shifts, the words come out big-endian whatever the machine's byte order.
    for (int i = 0; i < 16; i++)
        w[i] = uint32_t(fBlock[4 * i]) << 24 | uint32_t(fBlock[4 * i + 1]) << 16 | uint32_t(fBlock[4 * i + 2]) << 8
            | uint32_t(fBlock[4 * i + 3]);
    for (int i = 16; i < 64; i++) {
        const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = fState[0], b = fState[1], c = fState[2], d = fState[3];
    uint32_t e = fState[4], f = fState[5], g = fState[6], h = fState[7];
    for (int i = 0; i < 64; i++) {
        const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRounds[i] + w[i];
        const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The variables move down from h to a, so each is copied before it is overwritten; sums
        // wrap at 32 bits as the digest requires.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    fState[0] += a;
    fState[1] += b;
    fState[2] += c;
    fState[3] += d;
    fState[4] += e;
    fState[5] += f;
    fState[6] += g;
    fState[7] += h;
}

std::string ContentHash(const void* data, size_t size)
{
    ContentDigest digest;
    digest.Add(data, size);
    return digest.Finish();
}

std::string FileContentHash(const char* path, int64_t mostBytes)
{
    return FileContentHash(path, mostBytes, nullptr, nullptr);
}

std::string FileContentHash(const char* path, int64_t mostBytes, ContentWatch watch, void* context)
{
    // Opened without waiting, and only a regular file read: a pipe or a device named by a
    // document would otherwise hold the reader for ever.
    const int file = path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (file < 0)
        return {};
    struct stat info {};
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || !PlatOpenSystemTreeOf(file).empty()) {
        close(file);
        return {};
    }
    ContentDigest digest;
    unsigned char buffer[65536];
    ssize_t got = 0;
    int64_t total = 0;
    // The size the system gives is no bound: a file of the system's own says 0 and reads on.
    while ((got = read(file, buffer, sizeof buffer)) > 0 && (total += got) <= mostBytes) {
        digest.Add(buffer, size_t(got));
        // The total passed is the size at opening, so done can exceed it if the file grows or
        // reports 0.
        if (watch)
            watch(context, total, int64_t(info.st_size));
    }
    close(file);
    // Only a read that returned 0 reached the end. A failed read leaves -1 and passing mostBytes
    // leaves a positive count, and both give an empty string; a file of exactly mostBytes is still
    // digested.
    return got == 0 ? digest.Finish() : std::string();
}
