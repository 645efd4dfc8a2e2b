#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "channel_list.h"
#include "interpsetting.h"

class AnimChannel;

// Mixes each value in as whole 64-bit words: the rows of a large mesh hand it millions of
// channels and keys per walk, and a byte at a time made the walk several times slower than
// reading the keys themselves.
class Digest {
public:
    template <typename T> void Mix(const T& value)
    {
        static_assert(sizeof(T) <= sizeof(uint64_t));
        uint64_t word = 0;
        std::memcpy(&word, &value, sizeof(T));
        fHash = (fHash ^ word) * 0x9E3779B97F4A7C15ull;
        fHash ^= fHash >> 29;
    }
    uint64_t Value() const { return fHash; }

private:
    uint64_t fHash = 14695981039346656037ull;
};

// What a timeline row's channels show of their keys.
struct RowKeys {
    // Every channel that is not null and not keyed as the last one before it that is not null, in
    // order: adding only these to a row marks what adding every channel does, as SameKeys holds
    // between channels alike or not at all.
    ChannelList unlike;
    // The channels and their keys, each at its place in the row: the same however the row was
    // shared out.
    uint64_t digest = 0;
};

// Reads the keys of rows' channels, each row's into its RowKeys. With every point of a large mesh
// selected the rows hold hundreds of thousands of channels each, read on every change of the
// document: the channels of all the rows are shared out in ranges on several threads at once
// (each pass starts its threads anew, which costs a millisecond or more on a busy machine), which
// only read them, and each range's findings are put together in order, coming out as reading the
// channels one by one does.
void ReadRowKeys(const std::vector<const ChannelList*>& rows, const InterpSetting& defaults,
    std::vector<RowKeys>& keys);
