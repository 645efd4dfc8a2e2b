#pragma once
// The reading state of PlatMovieIn, shared by its reading (plat_movie_in.cpp) and its counting
// (plat_movie_count.cpp); only those include it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plat_media_input.h"
#include "plat_movie_in.h"
#include "plat_thread.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

class PlatSoundGather;

struct PlatMovieIn::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool avi = false;
    bool flushed = false;
    int32_t width = 0;
    int32_t height = 0;
    double frameRate = -1;
    // Presentation times of the pictures, in ascending order.
    std::vector<int64_t> times;
    // Where the key pictures' packets start in the file, in file order, with their times: the
    // places a stream without an index of its own is entered at (program and transport streams,
    // whose seeks by time land only roughly).
    struct KeyPlace {
        int64_t time;
        int64_t pos;
    };
    std::vector<KeyPlace> keys;
    // Places in the packet order of the key packets among the shown ones.
    std::vector<size_t> keyPackets;
    // The shown packets' decoding times, in packet order.
    std::vector<int64_t> packetDts;
    bool byKeyPlaces = false;
    // Every packet carried its own distinct presentation time, so that a picture's time names
    // its frame and a seek can be judged by it. Streams that time only some pictures (MPEG
    // program streams) are read by counting pictures from the start instead.
    bool timed = true;
    // Some packets' times were given by TimeUntimedPackets: the decoder may show those pictures
    // without a time.
    bool timesGiven = false;
    // The stream may be entered by time at all (its packets are timed, or it has no index).
    bool seeksByTime = true;
    // Decoded pictures may carry times shifted from their packets' (AVI files with B-frames
    // time pictures by the reordering delay): the first picture's shift, applied to all.
    int64_t shift = 0;
    // Index of the frame the next decoded picture is, -1 when unknown (after a seek or a
    // failure).
    int64_t next = -1;
    // Made for the first picture converted, never from the header alone.
    std::unique_ptr<uint8_t[]> pixels;
    // The size of the first picture the decoder gave; 0 until one came.
    int32_t decodedWidth = 0;
    int32_t decodedHeight = 0;
    // pixels hold frame 0, decoded at opening, and the decoder stands after it.
    bool firstHeld = false;
    // Opened for its first pictures while a thread counts: times is empty and estimate the
    // stream's own idea of its length.
    bool provisional = false;
    // The file ends before its container says it does (PlatMovieCutShort), found as it is counted.
    bool cutShort = false;
    // Pictures decoded since the last one the decoder found broken, -1 when none was in this
    // pass: for telling a stream's end broken off.
    int64_t sinceBroken = -1;
    int64_t estimate = 0;
    // Set while counting on a thread: asked to stop, how many bytes the pass has read, and the
    // sound to gather on the way.
    const std::atomic<bool>* stop = nullptr;
    std::atomic<int64_t>* bytesRead = nullptr;
    PlatSoundGather* sound = nullptr;

    ~State()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        PlatCloseMediaInput(&format);
    }

    // Opens the file's first video stream, without counting; false, with failure set when the
    // reason is known, when there is none to read.
    bool OpenStream(const char* path, const char*& failure);
    // A header may claim pictures of any size in a file of a few bytes, and what reads the movie
    // makes rasters of that size: before anyone does, the stream must give a picture as large as
    // it claims. Decodes until the first picture when none has come yet (no longer than the
    // packets the file holds last); false, with failure set, when none comes or it is smaller.
    bool GivesItsPicture(const char*& failure);
    bool CountFrames();
    // The counting thread was asked to stop.
    bool Stopped() const { return stop && stop->load(std::memory_order_relaxed); }
    // The bytes read so far, for a counting thread's progress.
    void NoteProgress();
    // The length the stream's headers give, at least 1.
    int64_t EstimatedFrames() const;
    // Frame n of a stream not counted yet, into frame.
    bool ReadProvisional(int64_t n);
    // For a stream without an index that times only some of its packets (MPEG program
    // streams): gives the untimed ones (their places in times) the presentation times no timed
    // packet has, among the decoding times put off by the reordering delay; false, times
    // unchanged for the timed ones, when the packets' times do not fit that.
    bool TimeUntimedPackets(const std::vector<size_t>& untimed);
    // Decodes on from where the stream stands, adding the pictures' times (less the shift) up
    // to the first at or past until; false on a picture without a time unless timesGiven, which
    // counts those in untimedPictures (but for the first ones after a key place entered).
    bool DecodeTimes(int64_t until, std::vector<int64_t>& decoded, bool entered, int64_t& untimedPictures);
    // Drops the times of the packets at the stream's two ends that give no picture when
    // decoded; false when the decoder shows a picture no packet was timed for.
    bool KeepDecodedEnds(const std::vector<int64_t>& packetTimes);
    // For a stream whose packets are not all timed: decodes the packets from the key packet
    // before the last one on; true when each from the last key packet on gave a picture, false
    // when that is not so or cannot be judged (untimed or unordered decoding times, a seek
    // landing elsewhere).
    bool DropUndecodedTail();
    // Counts the pictures the decoder shows, with their times: for streams whose packets are not
    // one picture each (pictures an edit list hides, pictures of a cut stream that refer to
    // pictures before the cut).
    bool CountPictures();
    // For a stream that declares no end of its own (program and transport streams), a cut
    // between two of its packets is seen only by the decoder: NotePicture follows the pictures
    // decoded in a pass, and at the stream's end EndOfPictures finds the file cut when one of the
    // last pictures, the last packet's among them, came out broken.
    void NotePicture();
    void EndOfPictures();
    // Seeks for the picture of that time from the last key place at or before it, or an earlier
    // one, decoding it into frame: false when none of them leads to it.
    bool SeekPictureFromKeys(int64_t target, int64_t time);
    bool SeekBytes(int64_t pos);
    bool Seek(int64_t time);
    // Back to the stream's first picture; next is then 0.
    bool Rewind();
    // Decodes and drops pictures until the next one is frame n (n >= next).
    bool SkipTo(int64_t n);
    // Seeks for frame n of a timed stream and decodes it into frame: false when the pictures
    // decoded after the seeks do not include it.
    bool SeekPicture(int64_t n);
    // The next decoded picture into frame; false at the end of the stream or on an error.
    bool DecodeNext();
    bool Convert();
};

// A count running on its own thread, with its own opening of the file.
struct PlatMovieIn::Counter {
    std::string path;
    int64_t soundFrames = 0;
    void (*woken)(void*) = nullptr;
    void* context = nullptr;
    int64_t fileSize = 0;
    std::atomic<bool> stop { false };
    std::atomic<int64_t> bytesRead { 0 };
    std::atomic<bool> finished { false };
    // Written by the thread before finished is set; read after.
    std::unique_ptr<State> counted;
    std::unique_ptr<PlatDecodedSound> sound;
    PlatThread thread;

    // The thread's body: counts, then says it finished, also when memory ran out on the way.
    void Run();
    void Count();
};
