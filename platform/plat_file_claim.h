#pragma once
#include <string>

// A claim on a file that lasts exactly as long as the process that made it, however it ends: the
// system lets go of it when the process exits, is killed or crashes, and a machine that went down
// holds none. Work kept for a running program is marked so, and another program finds out
// whether its owner still lives.
class PlatFileClaim {
public:
    PlatFileClaim() = default;
    ~PlatFileClaim();
    PlatFileClaim(const PlatFileClaim&) = delete;
    PlatFileClaim& operator=(const PlatFileClaim&) = delete;

    // Makes the file (readable by the owner alone) where it is missing and claims it; false with
    // the system's reason when it cannot be made or another process holds it.
    bool Take(const std::string& path, std::string* reason = nullptr);
    // Gives the claim up and removes the file.
    void Release();
    bool Held() const { return fDescriptor >= 0; }

private:
    int fDescriptor = -1;
    std::string fPath;
};

// Whether a living process holds the file claimed (false for a file that is missing or that no
// one holds any more).
bool PlatFileClaimedElsewhere(const std::string& path);

// Whether the process of that number may still be running: true unless the system says there is
// none (a number reused by another process counts as living).
bool PlatProcessMayLive(long id);
