/*
 * Keeps the MOV compression choice and writes MOV files with it. The choice comes from the record
 * in memory, then the stored media settings, then defaults; StoreQtCompression writes both places.
 * Open runs the dialog, reads the choice and turns it into encoder options with a fixed time
 * scale. Written frames are counted, and AddSoundtrack cuts the sound to the length they make, so
 * it belongs after the last frame and before Close.
 */
#include "qv_qt_movie_writer.h"

#include <cmath>
#include <new>

#include "codec_dialog_hook.h"
#include "media_presence.h"
#include "movie_frame.h"
#include "qv_message.h"
#include "qv_movie_writer.h"
#include "qv_pixelbuffer.h"
#include "qv_sound_clip.h"

// Null until the first StoreQtCompression, which allocates the record and replaces it from then
// on.
QtCompression* gQtSettings = nullptr;

namespace {

struct CodecEncoder {
    uint32_t codec;
    const char* encoder;
};

constexpr CodecEncoder kCodecs[] = {
    { FourCharCode("mp4v"), "mpeg4" },
    { FourCharCode("jpeg"), "mjpeg" },
    { FourCharCode("png "), "png" },
    { FourCharCode("rle "), "qtrle" },
};
// Of the table's encoders, the one that keeps up best with large frames.
constexpr const char* kFastestEncoder = "mjpeg";

// Indexed by the quality step, 0 to 5; the settings store the step, not the value.
constexpr int32_t kQualities[] = { 0, 256, 512, 768, 1023, 1024 };

// Quantiser 1 (best) .. 31 for a spatial quality.
int32_t QuantiserOfSpatialQuality(int32_t quality)
{
    // Each test is a lower bound, so values between the table's steps work too: 600 gives 8.
    if (quality >= 1024)
        return 1;
    if (quality >= 1023)
        return 2;
    if (quality >= 768)
        return 4;
    if (quality >= 512)
        return 8;
    if (quality >= 256)
        return 16;
    return 31;
}

} // namespace

int32_t SpatialQualityOfIndex(int32_t index)
{
    if (index < 0)
        index = 0;
    if (index > 5)
        index = 5;
    return kQualities[index];
}

int32_t IndexOfSpatialQuality(int32_t quality)
{
    for (int32_t i = 0; i < 6; ++i) {
        // Only exact values match: 1023 gives 4, while 600 falls through to 2. Step 2 is left out
        // because it is the answer for no match anyway.
        if (kQualities[i] == quality && i != 2)
            return i;
    }
    return 2;
}

const char* EncoderOfCodec(uint32_t codec)
{
    for (const CodecEncoder& c : kCodecs) {
        if (c.codec == codec)
            return c.encoder;
    }
    // A codec missing from the table, perhaps from stored settings, still gets a usable encoder
    // name.
    return kFastestEncoder;
}

QtCompression CurrentQtCompression(int32_t defaultQualityIndex)
{
    if (gQtSettings)
        return *gQtSettings;
    QtCompression c;
    c.fSpatialQuality = SpatialQualityOfIndex(defaultQualityIndex);
    int32_t value = 0;
    if (gMediaSettings) {
        if (gMediaSettings->FindInt("qtCodec", value))
            c.fCodec = uint32_t(value);
        if (gMediaSettings->FindInt("qtDepth", value))
            c.fDepth = value;
        // Set again because value may still hold the depth read above, and the result of FindInt
        // is not tested here.
        value = defaultQualityIndex;
        gMediaSettings->FindInt("qtQuality", value);
        c.fSpatialQuality = SpatialQualityOfIndex(value);
    }
    return c;
}

void StoreQtCompression(const QtCompression& compression)
{
    // Copied before the old record is deleted, since the argument may refer to that very record.
    // When memory runs out, the old record stays.
    QtCompression* kept = new (std::nothrow) QtCompression(compression);
    if (kept) {
        delete gQtSettings;
        gQtSettings = kept;
    }
    if (gMediaSettings) {
        gMediaSettings->AddInt("qtCodec", int32_t(compression.fCodec));
        gMediaSettings->AddInt("qtDepth", compression.fDepth);
        // Saved as a step: 768 is stored as 3 and read back as 768, but a value off the table,
        // such as 600, comes back as 512.
        gMediaSettings->AddInt("qtQuality", IndexOfSpatialQuality(compression.fSpatialQuality));
    }
}

PlatMovieOutOptions QtMovieOptions(const QtCompression& compression, int32_t width, int32_t height,
    int32_t frameDuration)
{
    PlatMovieOutOptions o;
    o.container = "mov";
    o.encoder = EncoderOfCodec(compression.fCodec);
    o.width = width;
    o.height = height;
    o.timeScale = QV_QtMovieWriter::kTimeScale;
    o.frameDuration = frameDuration;
    // Only a depth of 32 keeps the alpha channel, though the incoming frames are always 32-bit.
    o.alpha = compression.fDepth == 32;
    o.qscale = QuantiserOfSpatialQuality(compression.fSpatialQuality);
    return o;
}

QV_QtMovieWriter::QV_QtMovieWriter()
    : fFrameDuration(0)
    , fFrameIndex(0)
    , fWidth(0)
    , fHeight(0)
{
}

QV_QtMovieWriter::~QV_QtMovieWriter() = default;

int32_t QV_QtMovieWriter::Open(const QV_PixelBuffer& frame, const char* path, float rate, bool skipDialog,
    void* parentWindow)
{
    fFrameIndex = 0;
    if (!gQuickTimePresent || !path || !(rate > 0) || frame.depth != 32 || frame.width <= 0 || frame.height <= 0)
        return -1;
    // Ticks per frame, rounded to the nearest: a scale of 600, for example, would give 20 at 29.97
    // frames per second. The range is tested before the conversion to int32_t, which could not
    // hold a huge value.
    const double duration = std::floor(double(kTimeScale) / rate + 0.5);
    if (duration < 1 || duration > 1e9)
        return -1;
    fFrameDuration = int32_t(duration);
    const CodecDialogHook dialog = skipDialog ? nullptr : GetCodecDialogHook();
    if (dialog && !dialog(kMovieKindQuickTime, parentWindow, frame.width, frame.height))
        return -1;

    // Read only after the dialog, so that a choice just confirmed is used. With nothing stored,
    // step 3 means quality 768 and quantiser 4.
    const QtCompression c = CurrentQtCompression(3);
    StoreQtCompression(c);
    const int32_t status = fMovie.Open(path, QtMovieOptions(c, frame.width, frame.height, fFrameDuration));
    if (status != 0)
        return status;
    fWidth = frame.width;
    fHeight = frame.height;
    return 0;
}

bool QV_QtMovieWriter::WriteFrame(const QV_PixelBuffer& raster)
{
    if (!PutFrameIntoMovie(fMovie, fWidth, fHeight, raster))
        return false;
    // Counted only on success, because AddSoundtrack derives the video's length from this number.
    ++fFrameIndex;
    return true;
}

bool QV_QtMovieWriter::WritePicture(PlatMoviePicture& picture)
{
    if (!fMovie.WritePicture(picture))
        return false;
    ++fFrameIndex;
    return true;
}

bool QV_QtMovieWriter::AddSoundtrack(const char* path)
{
    if (!fMovie.IsOpen() || !path || !*path)
        return false;
    QV_SoundClip clip;
    if (clip.Load(path) != 0 || !clip.HasSamples())
        return false;
    // The shorter of video and sound decides: 2 seconds of frames with a 5 second clip at 44,100
    // Hz keep 88,200 sample frames. With no frames written yet the length is 0 and the sound is
    // refused.
    const double videoSeconds = double(fFrameIndex) * fFrameDuration / kTimeScale;
    const double soundSeconds = double(clip.fFramesRead) / clip.SampleRate();
    const double seconds = videoSeconds < soundSeconds ? videoSeconds : soundSeconds;
    const int64_t frames = int64_t(std::floor(seconds * clip.SampleRate() + 0.5));
    if (frames <= 0)
        return false;
    const std::unique_ptr<int16_t[]> samples = SoundClipAsPcm16(clip, frames);
    if (!samples)
        return false;
    PlatSoundTrack track;
    // The track only borrows the samples, which are freed when this method returns.
    track.samples = samples.get();
    track.frames = frames;
    track.channels = clip.Channels();
    track.sampleRate = clip.SampleRate();
    return fMovie.SetSoundtrack(track);
}

bool QV_QtMovieWriter::Close()
{
    if (!fMovie.IsOpen())
        return true;
    return fMovie.Finish();
}

bool QV_QtMovieWriter::ChooseCompression(void* parentWindow, int32_t width, int32_t height)
{
    const CodecDialogHook dialog = GetCodecDialogHook();
    return gQuickTimePresent && dialog && dialog(kMovieKindQuickTime, parentWindow, width, height);
}
