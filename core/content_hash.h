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
