#pragma once
// Names whose 32-bit FNV-1a hashes (the plain, unseeded one) all end in the same 24 bits, which is
// all that an index of up to 16 million slots looks at: as a settings file can be written to make
// a table keyed by that hash walk one long chain at every look-up.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace colliding_names {

constexpr uint32_t kLowBits = 0xffffff;

inline uint32_t Fnv1a(uint32_t hash, const std::string& bytes)
{
    for (const unsigned char byte : bytes)
        hash = (hash ^ byte) * 16777619u;
    return hash;
}

// `count` distinct names of letters and digits, 4 for each doubling of the count. Built a block at
// a time: the low bits of the hash depend only on the low bits before and the bytes, so from the
// hash so far two different 4-byte blocks leading to the same low bits are found by the birthday
// search, and each name chooses one of the two at every step.
inline std::vector<std::string> CollidingNames(size_t count)
{
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint32_t hash = 2166136261u;
    std::vector<std::pair<std::string, std::string>> steps;
    uint64_t next = 1;
    while ((size_t(1) << steps.size()) < count) {
        std::unordered_map<uint32_t, std::string> seen;
        for (;;) {
            std::string block(4, 'a');
            uint64_t n = next++;
            for (char& c : block) {
                c = alphabet[n % 36];
                n /= 36;
            }
            const uint32_t after = Fnv1a(hash, block);
            const auto [found, fresh] = seen.emplace(after & kLowBits, block);
            if (!fresh && found->second != block) {
                steps.emplace_back(found->second, block);
                hash = after;
                break;
            }
        }
    }
    std::vector<std::string> names;
    for (size_t i = 0; i < count; i++) {
        std::string name;
        for (size_t step = 0; step < steps.size(); step++)
            name += (i >> step & 1) ? steps[step].second : steps[step].first;
        names.push_back(name);
    }
    return names;
}

} // namespace colliding_names
