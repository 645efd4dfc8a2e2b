#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imagelayer.h"
#include "layer_render_support.h"
#include "media_test_support.h"
#include "movie_count_watch.h"
#include "qv_interface_thread.h"
#include "vorn_test_support.h"
#include "vorndoc.h"

// A movie layer whose file was cut short says so once, in the same words whether the movie is
// counted where it is opened (an export, a tool) or aside while the editor goes on; a whole
// movie of the same kind says nothing.

namespace {

std::string Said(const std::string& path)
{
    return "The movie " + path + " was read in part: the file ends before its movie does; what it holds is shown.";
}

// The file's first bytes, `percent` hundredths of it and one byte more, as a copy broken off.
void CutCopy(const std::string& from, const std::string& to, int percent)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(to, std::ios::binary) << bytes.substr(0, bytes.size() * size_t(percent) / 100 + 1);
}

} // namespace

TEST(ImageLayer, AMovieCutShortSaysSoOnceWhereverItIsCounted)
{
    REQUIRE_FFMPEG();
    MediaFolder folder;
    ClaimInterfaceThread();
    const struct {
        const char* name;
        const char* encode;
    } kinds[] = {
        { "clip.avi", "-c:v mpeg4 -g 12 -c:a pcm_s16le" },
        { "clip.mp4", "-c:v libx264 -g 12 -c:a aac -movflags +faststart" },
        { "clip.mov", "-c:v mpeg4 -g 12 -c:a pcm_s16le -movflags +faststart" },
        { "clip.ts", "-c:v mpeg2video -g 12 -c:a mp2 -f mpegts" },
        { "clip.m2ts", "-c:v libx264 -g 12 -c:a aac -f mpegts -mpegts_m2ts_mode 1" },
        { "clip.mpg", "-c:v mpeg2video -g 12 -c:a mp2 -f vob" },
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string whole = folder.Path(kind.name);
        ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=32x24:rate=24 -f lavfi -i sine -frames:v 72 -t 3 "
            + std::string(kind.encode) + " '" + whole + "'"));
        const std::string here = folder.Path(std::string("here_") + kind.name);
        const std::string aside = folder.Path(std::string("aside_") + kind.name);
        CutCopy(whole, here, 60);
        CutCopy(whole, aside, 35);
        ConsoleCapture console;
        // Counted where opened, by two layers of one document.
        {
            RenderBench bench(64, 48, 0);
            for (const std::string& path : { whole, here, here }) {
                auto* layer = new ImageLayer;
                bench.doc.AddLayer(layer);
                ASSERT_TRUE(layer->SetSourceImage(path.c_str()));
                layer->LoadMedia(32);
                EXPECT_FALSE(layer->MovieCounting());
                EXPECT_GT(layer->fMovie.FrameCount(), 1);
            }
        }
        // Counted aside: said as the count is taken, not before.
        for (const std::string& path : { whole, aside }) {
            const MovieCountWatch watch { [](void*) { }, nullptr, nullptr };
            RenderBench bench(64, 48, 0);
            bench.doc.SetMovieCountWatch(&watch);
            auto* layer = new ImageLayer;
            bench.doc.AddLayer(layer);
            ASSERT_TRUE(layer->SetSourceImage(path.c_str()));
            layer->LoadMedia(32);
            ASSERT_TRUE(layer->MovieCounting());
            const size_t before = console.lines.size();
            layer->FinishMovieCount();
            if (path == aside) {
                EXPECT_EQ(before, 1u);
            }
        }
        EXPECT_EQ(console.lines, (std::vector<std::string> { Said(here), Said(aside) }));
    }
}
