#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "../graphics/audio_measure.h"
#include "audiolayer.h"
#include "media_test_support.h"
#include "vorn_test_support.h"
#include "plat_unblocking_output.h"

// Compressed sounds damaged or cut, of every container and codec read, judged against what the
// ffmpeg tool decodes of them: what decodes plays, what is lost is said in true words, and the
// decoding libraries print nothing of their own.

namespace {

std::string BytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the process writes on its standard error while it lives, the libraries' own lines among it.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        fFile = std::tmpfile();
        fSaved = dup(2);
        if (fFile && fSaved >= 0)
            dup2(fileno(fFile), 2);
    }
    ~StderrCapture()
    {
        Restore();
        if (fFile)
            std::fclose(fFile);
    }
    std::string Text()
    {
        Restore();
        if (!fFile)
            return "(no capture)";
        std::rewind(fFile);
        std::string text;
        char buffer[512];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, fFile)) > 0)
            text.append(buffer, got);
        return text;
    }

private:
    void Restore()
    {
        if (fSaved < 0)
            return;
        std::fflush(stderr);
        PlatDrainUnblockingOutput(2, 2000);
        dup2(fSaved, 2);
        close(fSaved);
        fSaved = -1;
    }
    std::FILE* fFile = nullptr;
    int fSaved = -1;
};

// Bytes of no pattern over count bytes from the given share of the file on.
std::function<std::string(std::string)> Garble(double at, size_t count)
{
    return [at, count](std::string bytes) {
        uint32_t state = 12345;
        const size_t from = size_t(double(bytes.size()) * at);
        for (size_t i = from; i < bytes.size() && i < from + count; i++) {
            state = state * 1103515245u + 12345u;
            bytes[i] = char(state >> 24);
        }
        return bytes;
    };
}

std::function<std::string(std::string)> CutAt(double share)
{
    return [share](std::string bytes) { return bytes.substr(0, size_t(double(bytes.size()) * share)); };
}

const std::string kDamaged = "parts of the file are damaged; the sound around them is played";
const std::string kCut = "the file ends before its sound does; what it holds is played";

struct DamageCase {
    const char* name;
    int rate;
    // ffmpeg's encoding arguments; the extension names the container.
    std::string encoding;
    std::function<std::string(std::string)> change;
    std::string said;
};

// Ten seconds of a tone, encoded, changed, read by an audio layer: its length at least what the
// ffmpeg tool decodes (less a frame of the codec), never beyond the whole, and the words said.
void Judge(const MediaFolder& folder, const DamageCase& c)
{
    SCOPED_TRACE(c.name);
    const std::string whole = folder.Path(std::string("whole-") + c.name);
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:duration=10 -ac 2 -ar " + std::to_string(c.rate) + " "
        + c.encoding + " '" + whole + "'"));
    const std::string path = folder.Write(c.name, c.change(BytesOf(whole)));
    const double judged = DecodedFrames(path) / c.rate;
    ASSERT_GT(judged, 0.0);
    ConsoleCapture console;
    StderrCapture stderrCapture;
    AudioLayer layer;
    EXPECT_EQ(layer.SetAudioFile(path.c_str()), 0);
    EXPECT_EQ(stderrCapture.Text(), "");
    ASSERT_NE(layer.Sound(), nullptr);
    EXPECT_GT(layer.Sound()->Duration(), judged - 0.05);
    EXPECT_LT(layer.Sound()->Duration(), 10.05f);
    EXPECT_EQ(console.lines,
        c.said.empty() ? std::vector<std::string> {}
                       : std::vector<std::string> { "The sound " + path + " was read in part: " + c.said + "." });
}

} // namespace

// MP3s damaged anywhere, by few bytes or many, play on after the damage as the ffmpeg tool does;
// a cut one says so whether or not a header counts its frames.
TEST(DamagedSound, MpegSoundPlaysOnPastDamageAndACutIsSaid)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const std::string vbr = "-q:a 4 ";
    const std::string cbr = "-b:a 128k ";
    const DamageCase cases[] = {
        { "middle.mp3", 44100, cbr, Garble(0.5, 2000), kDamaged },
        { "few.mp3", 44100, cbr, Garble(0.3, 600), kDamaged },
        { "many.mp3", 44100, cbr, Garble(0.6, 20000), kDamaged },
        { "near-end.mp3", 44100, vbr, Garble(0.9, 2000), kDamaged },
        { "vbr-middle.mp3", 44100, vbr, Garble(0.45, 2000), kDamaged },
        { "mono.mp3", 22050, "-ac 1 ", Garble(0.5, 2000), kDamaged },
        { "layer2.mp2", 48000, "", Garble(0.5, 2000), kDamaged },
        { "cut.mp3", 44100, vbr, CutAt(0.5), kCut },
        { "cbr-cut.mp3", 44100, cbr + "-write_xing 0 ", CutAt(0.5), kCut },
        { "cbr-cut-late.mp3", 44100, cbr + "-write_xing 0 ", CutAt(0.87), kCut },
        { "cbr-whole.mp3", 44100, cbr + "-write_xing 0 ", CutAt(1), "" },
        { "whole.mp3", 44100, vbr, CutAt(1), "" },
        // Of 576 samples a frame, whose delay and padding outlast a twentieth of a second.
        { "8k-whole.mp3", 8000, vbr, CutAt(1), "" },
        { "16k-whole.mp3", 16000, vbr, CutAt(1), "" },
        { "8k-cut.mp3", 8000, vbr, CutAt(0.5), kCut },
        { "8k-cbr-cut.mp3", 8000, "-b:a 32k -write_xing 0 ", CutAt(0.5), kCut },
    };
    for (const auto& c : cases)
        Judge(folder, c);
}

// Ogg (Vorbis and Opus), FLAC and AAC damaged within say it and play on; cut, say that.
TEST(DamagedSound, OtherCompressedSoundsSayDamageAndCuts)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    const DamageCase cases[] = {
        { "middle.opus", 48000, "-c:a libopus ", Garble(0.5, 2000), kDamaged },
        { "start.opus", 48000, "-c:a libopus ", Garble(0.02, 2000), kDamaged },
        { "many.opus", 48000, "-c:a libopus ", Garble(0.3, 20000), kDamaged },
        { "cut.opus", 48000, "-c:a libopus ", CutAt(0.5), kCut },
        { "whole.opus", 48000, "-c:a libopus ", CutAt(1), "" },
        { "middle.ogg", 48000, "-c:a libvorbis ", Garble(0.5, 2000), kDamaged },
        { "near-end.ogg", 48000, "-c:a libvorbis ", Garble(0.9, 2000), kDamaged },
        { "middle.flac", 44100, "", Garble(0.5, 2000), kDamaged },
        { "middle.aac", 44100, "", Garble(0.5, 2000), kDamaged },
        { "middle.m4a", 44100, "", Garble(0.5, 2000), kDamaged },
        { "cut.m4a", 44100, "-movflags +faststart ", CutAt(0.5), kCut },
        { "whole.m4a", 44100, "", CutAt(1), "" },
    };
    for (const auto& c : cases)
        Judge(folder, c);
}
