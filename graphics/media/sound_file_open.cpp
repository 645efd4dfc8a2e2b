/*
 * Opens sound files through libsndfile, letting one open run at a time behind a single mutex, and
 * recognises MPEG audio by extension or first bytes.
 */
#include "sound_file_open.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "plat_files.h"
#include "plat_mpeg_frame.h"
#include "qv_path.h"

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
        // With a null handle the library gives its process-wide error, so it is read and copied
        // while the lock still keeps other opens from replacing it.
        const char* why = sf_strerror(nullptr);
        failure = why ? why : "";
    }
    return file;
}

bool StartsAsMpegSound(const uint8_t* head, size_t count)
{
    return (count >= 3 && std::memcmp(head, "ID3", 3) == 0) || PlatMpegFrameBytes(head, int(count)) > 0;
}

bool IsMpegSoundFile(const char* path)
{
    if (!path)
        return false;
    if (QV_Path(path).Extension() == "mp3")
        return true;
    std::FILE* file = PlatOpenForReading(path);
    if (!file)
        return false;
    // Four bytes hold either the three-byte tag or a whole MPEG frame header; a shorter file
    // passes its smaller count on.
    uint8_t head[4] = {};
    const size_t count = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return StartsAsMpegSound(head, count);
}
