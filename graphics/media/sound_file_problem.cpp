#include "sound_file_problem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plat_files.h"
#include "qv_sound_clip.h"
#include "sound_file_open.h"
#include "stored_sample_rate.h"

namespace {

// The RIFF family of WAV files.
bool IsWaveHeader(const unsigned char* head, size_t count)
{
    return count >= 12
        && (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0 || std::memcmp(head, "RF64", 4) == 0)
        && std::memcmp(head + 8, "WAVE", 4) == 0;
}

bool NamedWave(const char* path)
{
    const size_t length = std::strlen(path);
    if (length < 4)
        return false;
    const char* dot = path + length - 4;
    return dot[0] == '.' && std::tolower(static_cast<unsigned char>(dot[1])) == 'w'
        && std::tolower(static_cast<unsigned char>(dot[2])) == 'a'
        && std::tolower(static_cast<unsigned char>(dot[3])) == 'v';
}

// The sound library's reason as part of a sentence: its last sentence, which says what is
// wrong, first letter small, no full stop.
std::string AsClause(std::string text)
{
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    if (const size_t stop = text.rfind(". "); stop != std::string::npos)
        text.erase(0, stop + 2);
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    if (!text.empty())
        text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Whether the file's first frames fail to decode, for a header the library takes.
bool NothingDecodes(const char* path)
{
    SF_INFO info = SF_INFO();
    SNDFILE* sound = OpenSoundFile(path, SFM_READ, &info);
    if (!sound)
        return false;
    std::vector<float> frames(size_t(1024) * size_t(std::max(info.channels, 1)));
    const bool nothing = sf_readf_float(sound, frames.data(), 1024) <= 0;
    sf_close(sound);
    return nothing;
}

} // namespace

std::string SoundFileProblem(const char* path)
{
    if (!path || !*path)
        return "no sound file was named";
    std::string problem = PlatRegularFileProblem(path);
    if (!problem.empty())
        return problem;
    std::FILE* file = PlatOpenForReading(path, &problem);
    if (!file)
        return problem;
    // The header and the chunks that follow it lie within the first bytes.
    unsigned char head[4096];
    const size_t count = std::fread(head, 1, sizeof head, file);
    const int64_t size = PlatOpenFileSize(file);
    std::fclose(file);
    if (size == 0 || count == 0)
        return "the file is empty";
    // The sound library is not asked: its MPEG decoder writes its notes to the console.
    if (IsMpegSoundFile(path))
        return StartsAsMpegSound(head, count) ? "none of its sound can be decoded" : "it is not a sound file that can be read";
    if (std::string rate = StoredSampleRateProblem(head, count); !rate.empty())
        return rate;
    SF_INFO info = SF_INFO();
    std::string failure;
    if (SNDFILE* sound = OpenSoundFileForReading(path, &info, failure)) {
        sf_close(sound);
        if (info.channels <= 0 || info.channels > QV_SoundClip::kMaxChannels)
            return "its header names " + std::to_string(info.channels) + " channels";
        if (info.samplerate <= 0)
            return "its header names no sample rate";
        if (info.frames <= 0)
            return "it holds no samples";
        if (NothingDecodes(path))
            return "none of its sound can be decoded";
        return "its samples could not be held in memory";
    }
    const bool wave = IsWaveHeader(head, count);
    if (!wave)
        return NamedWave(path) ? "this is not a WAV file" : "it is not a sound file that can be read";
    // A header without the chunk that holds the samples, in a file shorter than it should be,
    // was cut.
    static constexpr char kDataChunk[] = "data";
    const bool hasData = std::search(head, head + count, kDataChunk, kDataChunk + 4) != head + count;
    if (wave && !hasData && size < 4096)
        return "the WAV file ends inside its header";
    return "the WAV header is damaged (" + AsClause(failure) + ")";
}

namespace {

// What the library noted of the file while opening and reading it.
std::vector<char> LogOf(SNDFILE* file)
{
    std::vector<char> log(16384, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size()) - 1);
    return log;
}

} // namespace

bool SoundFileHasHoles(SNDFILE* file)
{
    // "Ogg : Warning, libogg reports a hole at 16597 bytes.", "Corrupted bitstream?!": pages
    // passed over, their sound missing, while reading goes on without an error.
    const std::vector<char> log = LogOf(file);
    return std::strstr(log.data(), "reports a hole") || std::strstr(log.data(), "Corrupted bitstream");
}

bool SoundFileEndsEarly(SNDFILE* file, const SF_INFO& info, int64_t framesRead)
{
    // An unknown length (an Ogg stream without its last page) is judged by the log alone.
    if (info.frames != SF_COUNT_MAX && framesRead < info.frames)
        return true;
    // The library trims a samples chunk to the file and keeps what it found in its log:
    // "data : 88200 (should be 44061)" for WAV, "SSND : ..." for AIFF, "Data Size : ..." for AU.
    const std::vector<char> log = LogOf(file);
    const char* text = log.data();
    if (std::strstr(text, "File ended unexpectedly"))
        return true;
    for (const char* line = text; line && *line; line = std::strchr(line, '\n') ? std::strchr(line, '\n') + 1 : nullptr) {
        while (*line == ' ')
            line++;
        if (std::strncmp(line, "data ", 5) != 0 && std::strncmp(line, "SSND ", 5) != 0
            && std::strncmp(line, "Data Size ", 10) != 0)
            continue;
        const char* colon = std::strchr(line, ':');
        const char* should = std::strstr(line, "(should be ");
        const char* end = std::strchr(line, '\n');
        if (!colon || !should || (end && should > end))
            continue;
        const long long said = std::strtoll(colon + 1, nullptr, 10);
        const long long there = std::strtoll(should + 11, nullptr, 10);
        if (said > there && said != 0xFFFFFFFFLL && said != -1)
            return true;
    }
    return false;
}
