#include "content_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "scratch_folder.h"

namespace {

// The standard vectors, and the digests of bytes of the lengths where a block, its padding and the
// file's reads part, as sha256sum gives them: through the processor's own instructions on a
// machine that has them.
TEST(ContentHash, DigestsAreThoseOfTheStandardAndOfSha256sum)
{
    const std::pair<std::string, const char*> vectors[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const auto& [text, digest] : vectors)
        EXPECT_EQ(ContentHash(text.data(), text.size()), digest) << text.substr(0, 20);

    std::string bytes;
    for (int32_t i = 0; i < 200000; i++)
        bytes += static_cast<char>((i * 2654435761u) >> 13);
    ScratchFolder folder;
    for (const size_t size : { size_t(55), size_t(56), size_t(63), size_t(64), size_t(65), size_t(119), size_t(120),
             size_t(128), size_t(1000), size_t(65536 + 7), size_t(200000) }) {
        SCOPED_TRACE(size);
        const std::string path = folder.File("bytes");
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(size));
        std::FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::array<char, 65> told {};
        ASSERT_EQ(std::fread(told.data(), 1, 64, pipe), 64u);
        pclose(pipe);
        EXPECT_EQ(ContentHash(bytes.data(), size), told.data());
        EXPECT_EQ(FileContentHash(path.c_str(), INT64_MAX), told.data());
    }
}

} // namespace
