#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "movie_test_support.h"
#include "plat_movie_in.h"

// Movies cut short say so once counted, by what their container declares: a file of every writer
// that is whole says nothing, whatever its container and however it was written (its index in
// front or behind, or written to a pipe with its sizes left unknown).

namespace {

struct Writer {
    const char* name;
    // ffmpeg's arguments after the sources; the output follows them.
    const char* encode;
    // Written to a pipe, so that the writer cannot go back to fill in sizes.
    bool piped;
    // The container's packets are this many bytes each, with no size for the whole (MPEG program
    // and transport streams): it is also cut between two of them, inside a picture, which only
    // the decoder sees. 0 for containers whose sizes tell every cut, even one between two
    // pictures.
    int packetBytes;
};

void PrintTo(const Writer& w, std::ostream* os)
{
    *os << w.name;
}

// The first stream's packets as ffprobe finds them: where each starts and the bytes it holds.
struct PacketPlace {
    int64_t pos;
    int64_t size;
};

std::vector<PacketPlace> PacketPlaces(const std::string& path)
{
    const CommandResult r = RunCommand(
        "ffprobe -v quiet -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 '" + path + "'");
    std::vector<PacketPlace> places;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        // ffprobe gives the size first, whatever the order asked.
        const size_t comma = line.find(',');
        if (comma != std::string::npos && line.compare(comma + 1, 3, "N/A") != 0)
            places.push_back({ std::atoll(line.c_str() + comma + 1), std::atoll(line.c_str()) });
    }
    return places;
}

// Where each box after the index (moov) at the top level of an MP4 or MOV file ends; none for
// other containers. (A file cut in its index has nothing left to find its pictures by.)
std::vector<size_t> TopLevelBoxEnds(const std::vector<uint8_t>& bytes)
{
    std::vector<size_t> ends;
    if (bytes.size() < 8 || std::string(bytes.begin() + 4, bytes.begin() + 8) != "ftyp")
        return ends;
    bool indexed = false;
    for (size_t pos = 0; pos + 8 <= bytes.size();) {
        const size_t n = size_t(bytes[pos]) << 24 | size_t(bytes[pos + 1]) << 16 | size_t(bytes[pos + 2]) << 8 | bytes[pos + 3];
        if (n < 8)
            break;
        if (indexed)
            ends.push_back(pos + n);
        indexed = indexed || std::string(bytes.begin() + std::ptrdiff_t(pos) + 4, bytes.begin() + std::ptrdiff_t(pos) + 8) == "moov";
        pos += n;
    }
    return ends;
}

class MovieCutShort : public ::testing::TestWithParam<Writer> {
protected:
    std::string MakeWhole(const Writer& w)
    {
        const std::string path = fFolder / w.name;
        const std::string sources = "-f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 "
                                    "-frames:v 100 -t 4 ";
        const std::string out = w.piped ? "- > '" + path + "'" : "'" + path + "'";
        return Ffmpeg(sources + w.encode + " " + out) ? path : std::string();
    }

    ScratchFolder fFolder;
};

TEST_P(MovieCutShort, ACutFileSaysSoAndAWholeOneDoesNot)
{
    REQUIRE_MEDIA_TOOLS();
    const Writer& w = GetParam();
    const std::string whole = MakeWhole(w);
    ASSERT_FALSE(whole.empty());
    PlatMovieIn movie;
    ASSERT_TRUE(movie.Open(whole.c_str()));
    EXPECT_FALSE(movie.CutShort()) << "whole " << w.name;
    const std::vector<uint8_t> bytes = ReadBytes(whole);
    std::vector<size_t> cuts;
    // Inside a packet, chunk or box.
    for (int percent : { 10, 30, 50, 75, 90, 95 })
        cuts.push_back(bytes.size() * size_t(percent) / 100 + 1);
    const std::vector<PacketPlace> places = PacketPlaces(whole);
    ASSERT_GT(places.size(), 10u);
    for (size_t at : { places.size() / 5, places.size() * 3 / 5, places.size() - 3 }) {
        const PacketPlace& picture = places[at];
        if (w.packetBytes == 0) {
            // Where a picture's packet starts.
            cuts.push_back(size_t(picture.pos));
            continue;
        }
        // Between two of the container's packets, inside a picture's data: at the first
        // boundary past the picture's start from which later pictures still hold bytes.
        const int64_t unit = w.packetBytes;
        for (size_t next = at; next < places.size(); ++next) {
            const int64_t boundary = (places[next].pos / unit + 1) * unit;
            if (boundary < places[next].pos + places[next].size) {
                cuts.push_back(size_t(boundary));
                break;
            }
        }
    }
    // Just short of the end of every box after an MP4's or MOV's index: a fragment's header cut
    // before its last bytes is one the demuxer refuses whole.
    // (Cuts that leave no whole picture are refused, rightly.)
    const size_t firstPictureEnd = size_t(places.front().pos + places.front().size);
    for (size_t end : TopLevelBoxEnds(bytes))
        if (end > firstPictureEnd + 5 && end < bytes.size())
            cuts.push_back(end - 5);
    // (An MP4 whose index comes last has none left to find its sound by.)
    const bool sounding = std::string(w.encode).find("-an") == std::string::npos && std::string(w.name) != "back.mp4";
    std::string unsaid;
    std::string refused;
    std::string silent;
    for (size_t cut : cuts) {
        const std::string path = fFolder / ("cut_" + std::to_string(cut) + "_" + w.name);
        WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
        if (!movie.Open(path.c_str())) {
            refused += " " + std::to_string(cut * 100 / bytes.size()) + "%";
            continue;
        }
        if (!movie.CutShort())
            unsaid += " " + std::to_string(cut) + " (" + std::to_string(cut * 100 / bytes.size()) + "%)";
        // The movie layer's sound comes from the same file, through its own reader.
        PlatDecodedSound sound;
        if (sounding && cut > bytes.size() / 2 && !PlatDecodeSound(path.c_str(), int64_t(1) << 24, sound))
            silent += " " + std::to_string(cut);
    }
    EXPECT_TRUE(silent.empty()) << w.name << " cut at" << silent << ": its sound not read";
    EXPECT_TRUE(unsaid.empty()) << w.name << " of " << bytes.size() << " bytes, cut at" << unsaid << " not said";
    // An MP4 whose index comes last has none left: it is refused saying so (see movie_damaged_test).
    EXPECT_TRUE(refused.empty() || std::string(w.name) == "back.mp4") << w.name << " refused at" << refused;
}

INSTANTIATE_TEST_SUITE_P(Writers, MovieCutShort,
    ::testing::Values(Writer { "clip.avi", "-c:v mpeg4 -g 12 -c:a pcm_s16le", false, 0 },
        Writer { "piped.avi", "-c:v mpeg4 -g 12 -c:a pcm_s16le -f avi", true, 0 },
        Writer { "noindex.avi", "-c:v mpeg4 -g 12 -bf 2 -an -f avi", true, 0 },
        Writer { "faststart.mp4", "-c:v libx264 -g 12 -c:a aac -movflags +faststart", false, 0 },
        Writer { "back.mp4", "-c:v libx264 -g 12 -c:a aac", false, 0 },
        Writer { "clip.mov", "-c:v mpeg4 -g 12 -c:a pcm_s16le -movflags +faststart", false, 0 },
        Writer { "fragments.mp4", "-c:v libx264 -g 12 -c:a aac -movflags frag_keyframe+empty_moov -f mp4", true, 0 },
        Writer { "clip.ts", "-c:v mpeg2video -g 12 -bf 2 -c:a mp2 -f mpegts", false, 188 },
        Writer { "silent.ts", "-c:v mpeg2video -g 12 -an -f mpegts", true, 188 },
        Writer { "clip.m2ts", "-c:v libx264 -g 12 -c:a aac -f mpegts -mpegts_m2ts_mode 1", false, 192 },
        Writer { "clip.vob", "-c:v mpeg2video -g 12 -bf 2 -c:a mp2 -f vob", false, 2048 },
        Writer { "clip.mpg", "-c:v mpeg2video -g 12 -c:a mp2 -f mpeg", true, 2048 },
        Writer { "silent.mpg", "-c:v mpeg2video -g 12 -an -f dvd", false, 2048 },
        Writer { "clip.mkv", "-c:v libx264 -g 12 -c:a aac", false, 0 },
        Writer { "live.webm", "-c:v libvpx -g 12 -c:a libvorbis -f webm", true, 0 }),
    [](const auto& info) {
        std::string name = info.param.name;
        return name.substr(0, name.find('.')) + "_" + name.substr(name.find('.') + 1);
    });

} // namespace
