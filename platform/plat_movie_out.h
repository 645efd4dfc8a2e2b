#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// What a new movie file is made of. The time of frame i is i x frameDuration / timeScale
// seconds.
struct PlatMovieOutOptions {
    // "avi" or "mov".
    const char* container = "avi";
    // The movie library's encoder name ("rawvideo", "mjpeg", "mpeg4", "png", "qtrle", ...).
    const char* encoder = "rawvideo";
    int32_t width = 0;
    int32_t height = 0;
    int32_t timeScale = 30;
    int32_t frameDuration = 1;
    // Keep the frames' alpha where the encoder has a pixel format with one.
    bool alpha = false;
    // Quantiser 1 (best) to 31 for encoders that have one; 0 leaves the encoder's default.
    int32_t qscale = 0;
    // Frames from one key frame to the next; 0 leaves the encoder's default.
    int32_t keyFrameEvery = 0;
    // Bits per second; 0 for none.
    int64_t bitRate = 0;
};

// Interleaved signed 16-bit samples.
struct PlatSoundTrack {
    const int16_t* samples = nullptr;
    int64_t frames = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
};

class PlatMoviePictureMaker;

// One frame in an open movie's own pixel format, made by a PlatMoviePictureMaker on any thread
// and handed to the movie by WritePicture. Its memory is kept for the next frame it is made
// into; memory the encoder still reads is left to it and other memory taken from the movie's
// pictures that the encoder has let go of, fresh only when every one is in use.
class PlatMoviePicture {
public:
    PlatMoviePicture();
    ~PlatMoviePicture();
    PlatMoviePicture(const PlatMoviePicture&) = delete;
    PlatMoviePicture& operator=(const PlatMoviePicture&) = delete;

    struct State;
    std::unique_ptr<State> fState;
};

// A movie file being written, through the program's file writer (PlatAtomicFile): the frames go
// to a hidden temporary file beside the target, a soundtrack given after them is muxed in by
// Finish, and only a complete movie is renamed over the target. A failed or abandoned movie
// leaves no file behind and the old file as it was. A device is written in place (frames only).
class PlatMovieOut {
public:
    PlatMovieOut();
    ~PlatMovieOut();
    PlatMovieOut(const PlatMovieOut&) = delete;
    PlatMovieOut& operator=(const PlatMovieOut&) = delete;

    // 0 when ready for frames; -2 when the encoder refuses frames of this size or kind, or the
    // container has no way to name the codec; -1 for any other failure (no such encoder or
    // container, the file cannot be made).
    int32_t Open(const char* target, const PlatMovieOutOptions& options);
    // Opens a movie of these options in memory and compresses one blank frame: whether the encoder
    // takes such frames, answered as Open would, with nothing written to disk.
    static int32_t TryEncoder(const PlatMovieOutOptions& options);
    bool IsOpen() const;
    // One frame of width x height pixels of the bytes B, G, R, A, top row at `top`, rows
    // rowBytes apart (negative for a bottom-up raster). False when the encoder or the file
    // failed; the movie is then lost.
    bool WriteFrame(const uint8_t* top, ptrdiff_t rowBytes);
    // A converter of frames into this movie's pixel format for another thread, each thread its
    // own; null when frames go in as they are (uncompressed B, G, R, A) or none can be made.
    // Pictures it makes give the same movie as WriteFrame given their frames.
    std::unique_ptr<PlatMoviePictureMaker> MakePictureMaker() const;
    // The bytes of one picture its makers make; 0 when frames go in as they are.
    int64_t PictureBytes() const;
    // The next frame, made by one of this movie's picture makers; as WriteFrame.
    bool WritePicture(PlatMoviePicture& picture);
    // For callers that refuse a frame themselves: the movie is lost as if the encoder had failed.
    void MarkFailed();
    // Copies the samples; they are muxed beside the frames by Finish. False without samples or
    // for a sound the container cannot carry.
    bool SetSoundtrack(const PlatSoundTrack& track);
    // Completes the movie and moves it over the target; false, with no file left, on failure.
    bool Finish();
    // Drops the movie and its temporary files.
    void Abandon();
    // Why Open, a frame or Finish failed, in the system's or the movie library's words; empty
    // while nothing did.
    const std::string& Failure() const;

    int64_t FramesWritten() const;

    struct State;

private:
    std::unique_ptr<State> fState;
    std::string fFailure;
};

// Converts frames of B, G, R, A bytes into one movie's pixel format, on the thread that owns it.
// It holds no reference to the movie, which may finish before it.
class PlatMoviePictureMaker {
public:
    ~PlatMoviePictureMaker();
    // The frame (as PlatMovieOut::WriteFrame takes it) into the picture; false when it cannot
    // be converted or no memory is left for it.
    bool Make(const uint8_t* top, ptrdiff_t rowBytes, PlatMoviePicture& picture);

    struct State;
    explicit PlatMoviePictureMaker(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> fState;
};
