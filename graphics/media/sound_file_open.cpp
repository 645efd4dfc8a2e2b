#include "sound_file_open.h"

#include <mutex>

namespace {

std::mutex gOpenLock;

} // namespace

SNDFILE* OpenSoundFile(const char* path, int mode, SF_INFO* info)
{
    std::lock_guard<std::mutex> guard(gOpenLock);
    return sf_open(path, mode, info);
}

SNDFILE* OpenSoundFileVirtual(SF_VIRTUAL_IO* calls, int mode, SF_INFO* info, void* user)
{
    std::lock_guard<std::mutex> guard(gOpenLock);
    return sf_open_virtual(calls, mode, info, user);
}

SNDFILE* OpenSoundFileForReading(const char* path, SF_INFO* info, std::string& failure)
{
    std::lock_guard<std::mutex> guard(gOpenLock);
    SNDFILE* file = sf_open(path, SFM_READ, info);
    if (!file) {
        const char* why = sf_strerror(nullptr);
        failure = why ? why : "";
    }
    return file;
}
