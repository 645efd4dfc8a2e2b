#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

struct PlatDecodedSound;

// A movie file opened for reading the pictures of its first video stream; frame n is the stream's
// n-th picture, wherever the stream starts; pictures the stream does not show (hidden by an edit
// list, referring to pictures cut away, or cut short themselves) are not frames. Opening reads the
// file's packets once, so that the frame count is exact; where packets and pictures may differ
// (program streams, streams with hidden pictures or untimed packets) the stream is decoded for
// it, and otherwise only its two ends are. A frame after the last one read is decoded on. Any
// other frame is reached by seeking to the key frame at or before it when every picture carries
// its time (by its byte place in streams without an index), and otherwise by decoding from the
// stream's first picture.
class PlatMovieIn {
public:
    PlatMovieIn();
    ~PlatMovieIn();
    PlatMovieIn(const PlatMovieIn&) = delete;
    PlatMovieIn& operator=(const PlatMovieIn&) = delete;

    // False, with nothing open, when the file holds no decodable video stream or its picture is
    // larger than any raster may be.
    bool Open(const char* path);
    // Why the last Open failed, when the reason is known (a movie whose index is missing, or
    // places every picture past the file's end); null otherwise.
    const char* Failure() const;
    // Opens as Open does but counts on a thread of its own, gathering at most soundFrames frames of
    // the file's sound on the way; until the count is taken, FrameCount is the stream's own estimate
    // and ReadFrame reads the next frame, frame 0, or the picture at a frame's estimated time.
    // woken(context) is called on that thread as the count starts and as it ends; it must only
    // post.
    bool OpenCounting(const char* path, int64_t soundFrames, void (*woken)(void*), void* context);
    // Opens as OpenCounting does with no count at all: the size and rate in the time a glance at
    // the file's head takes, with FrameCount the stream's own estimate.
    bool OpenEstimating(const char* path);
    // The count runs on its thread, or ended and is not taken yet.
    bool Counting() const;
    // How far the count has come, 0 to 1.
    float CountProgress() const;
    // Once the count has ended: takes it, and the sound when one was gathered (into sound,
    // which may be null), and answers true; false while it runs or when none was started. A
    // count that failed leaves the estimate.
    bool TakeCount(PlatDecodedSound* sound);
    // Waits for the count to end, then takes it as TakeCount does.
    bool FinishCount(PlatDecodedSound* sound);
    // Ends a count unfinished, keeping the estimate.
    void StopCounting();
    void Close();
    bool IsOpen() const;
    // The container is AVI.
    bool IsAvi() const;

    int32_t Width() const;
    int32_t Height() const;
    // Frames per second from the stream's timing; -1 when it gives none.
    double FrameRate() const;
    // Pictures the stream shows; may be 0.
    int64_t FrameCount() const;
    // Once counted: the file ends before its container says it does (a copy broken off), so that
    // what it holds is less than the movie was.
    bool CutShort() const;

    // Decodes frame n (presentation order, 0-based) into the frame buffer; false when the frame
    // cannot be had, leaving the buffer as it was.
    bool ReadFrame(int64_t n);
    // Width x Height pixels of the bytes B, G, R, A, top row first; alpha is 255 for movies
    // without one. Valid after a successful ReadFrame until the next call or Close.
    uint8_t* Pixels();
    ptrdiff_t RowBytes() const;

    struct State;
    struct Counter;

private:
    std::unique_ptr<State> fState;
    std::unique_ptr<Counter> fCounter;
    const char* fFailure = nullptr;
};

// A sound decoded to interleaved samples from -1 to 1 (16-bit samples over 32767), the form the
// program plays and draws: whoever decodes it, a counting thread among them, also makes that form,
// so that the interface thread that takes it only takes the block.
struct PlatDecodedSound {
    std::unique_ptr<float[]> samples;
    int64_t frames = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    // The decoder refused part of the file and found its way back: sound is missing within.
    bool damaged = false;
    // Nothing missing within, but the end is: the decoder refused the file's last part, its last
    // frame is cut, or less sound came than the header promises.
    bool brokenOff = false;
};

// Decodes the first audio stream of any file the movie libraries read (AAC, a movie's sound),
// keeping at most maxFrames frames. False, leaving the output empty, when there is no audio
// stream, nothing decodes or the samples cannot be held.
bool PlatDecodeSound(const char* path, int64_t maxFrames, PlatDecodedSound& out);

