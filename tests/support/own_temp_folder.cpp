// Every test program gets a temporary folder of its own, removed when it ends: the tests that
// name their files under ::testing::TempDir() then never meet the files of another test run at
// the same time (ctest -j, or another build's tests on the same machine).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class OwnTempFolder {
public:
    OwnTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "celvane-run-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        fPath = pattern;
        setenv("TEST_TMPDIR", (fPath + "/").c_str(), 1);
    }
    // A forked child that ends through exit() leaves the folder to the program that made it.
    ~OwnTempFolder()
    {
        std::error_code ignored;
        if (!fPath.empty() && getpid() == fOwner)
            std::filesystem::remove_all(fPath, ignored);
    }

private:
    std::string fPath;
    pid_t fOwner = getpid();
};

const OwnTempFolder gFolder;

} // namespace
