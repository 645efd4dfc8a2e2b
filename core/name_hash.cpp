#include "name_hash.h"

#include <chrono>
#include <cstddef>
#include <cstring>
#include <sys/random.h>

namespace {

uint64_t Rotated(uint64_t x, int bits)
{
    return (x << bits) | (x >> (64 - bits));
}

struct HashKey {
    uint64_t k0;
    uint64_t k1;
};

// Drawn once per run: names that a settings file or a script made share slots in one run only by
// chance, never by design.
const HashKey& RunHashKey()
{
    static const HashKey key = [] {
        HashKey drawn {};
        if (getrandom(&drawn, sizeof drawn, 0) != ssize_t(sizeof drawn)) {
            // No system randomness: the clock and where this run lies in memory still differ.
            drawn.k0 = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
            drawn.k1 = uint64_t(reinterpret_cast<uintptr_t>(&drawn)) ^ Rotated(drawn.k0, 29);
        }
        return drawn;
    }();
    return key;
}

} // namespace

uint32_t KeyedNameHash(const char* name)
{
    const HashKey& key = RunHashKey();
    uint64_t v0 = 0x736f6d6570736575ull ^ key.k0;
    uint64_t v1 = 0x646f72616e646f6dull ^ key.k1;
    uint64_t v2 = 0x6c7967656e657261ull ^ key.k0;
    uint64_t v3 = 0x7465646279746573ull ^ key.k1;
    const auto round = [&] {
        v0 += v1;
        v1 = Rotated(v1, 13) ^ v0;
        v0 = Rotated(v0, 32);
        v2 += v3;
        v3 = Rotated(v3, 16) ^ v2;
        v0 += v3;
        v3 = Rotated(v3, 21) ^ v0;
        v2 += v1;
        v1 = Rotated(v1, 17) ^ v2;
        v2 = Rotated(v2, 32);
    };
    const size_t length = std::strlen(name);
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word = 0;
        for (int i = 0; i < 8; i++)
            word |= uint64_t(bytes[at + i]) << (8 * i);
        v3 ^= word;
        round();
        v0 ^= word;
    }
    uint64_t last = uint64_t(length) << 56;
    for (size_t i = 0; at + i < length; i++)
        last |= uint64_t(bytes[at + i]) << (8 * i);
    v3 ^= last;
    round();
    v0 ^= last;
    v2 ^= 0xff;
    round();
    round();
    round();
    const uint64_t hash = v0 ^ v1 ^ v2 ^ v3;
    return uint32_t(hash ^ (hash >> 32));
}
