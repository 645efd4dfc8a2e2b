#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of data coded by LZW as PostScript's and PDF's LZWDecode filter reads it (codes of 9
// to 12 bits, first bit first, 256 clearing the table and 257 ending the data, the codes growing
// a bit wider one code early), as Ghostscript codes the sampled functions of a flattened drawing.
// False for data that names a code not yet in its table, or that comes to more than most bytes.
bool EPSFromLZW(const std::vector<uint8_t>& coded, std::vector<uint8_t>& bytes, size_t most);
