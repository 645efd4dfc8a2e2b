/*
 * Turns a compression record into encoder settings and drives one movie output through opening,
 * frames, sound and closing. Open settles the codec choice, which a confirmed dialog leaves in
 * gAviOptions, then keeps the frame size that WriteFrame passes on with each raster. A soundtrack
 * is loaded, converted to PCM and handed over in one piece while the movie is still open.
 */
#include "qv_avi_writer.h"

#include <new>

#include "codec_dialog_hook.h"
#include "file_kinds.h"
#include "movie_frame.h"
#include "plat_files.h"
#include "qv_movie_writer.h"
#include "qv_path.h"
#include "qv_pixelbuffer.h"
#include "qv_sound_clip.h"

AviCompression gAviOptions;
bool gAviOptionsValid = false;

namespace {

// 10,000 is the best quality, quantiser 1; 0 the worst, 31.
int32_t QuantiserOfQuality(int32_t quality)
{
    // A negative quality gives 0, outside the 1 to 31 scale, to mean the encoder's default.
    if (quality < 0)
        return 0;
    if (quality > 10000)
        quality = 10000;
    // Adding 5000 rounds to the nearest step: 7500 gives 31 - 230000 / 10000 = 8.
    return 31 - (quality * 30 + 5000) / 10000;
}

} // namespace

PlatMovieOutOptions AviMovieOptions(const AviCompression& compression, int32_t width, int32_t height, int32_t rate)
{
    PlatMovieOutOptions o;
    o.container = "avi";
    o.encoder = compression.fEncoder.Length() > 0 ? compression.fEncoder.CString() : "rawvideo";
    o.width = width;
    o.height = height;
    // One tick per frame on a clock of `rate` ticks per second: at 25, a frame lasts 1/25 second.
    o.timeScale = rate;
    o.frameDuration = 1;
    o.alpha = true;
    o.qscale = QuantiserOfQuality(compression.fQuality);
    o.keyFrameEvery = compression.fKeyFrameEvery;
    // Widened before the multiplication, since a large byte rate times 8 would overflow 32 bits.
    o.bitRate = int64_t(compression.fDataRate) * 8;
    return o;
}

QV_AviWriter::QV_AviWriter()
    : fFrameIndex(0)
    , fWidth(0)
    , fHeight(0)
{
}

QV_AviWriter::~QV_AviWriter() = default;

int32_t QV_AviWriter::Open(const char* path, int32_t rate, int32_t frameCount, const QV_PixelBuffer& frame,
    void* parentWindow, bool skipDialog)
{
    (void)frameCount;
    fFrameIndex = 0;
    if (!path || rate <= 0 || frame.depth != 32 || frame.width <= 0 || frame.height <= 0)
        return -1;
    // The dialog has to run before the options are copied below, or its choice would miss this
    // movie.
    const CodecDialogHook dialog = skipDialog ? nullptr : GetCodecDialogHook();
    if (dialog && !dialog(kMovieKindAvi, parentWindow, frame.width, frame.height))
        return -1;
    const AviCompression options = gAviOptionsValid ? gAviOptions : AviCompression();
    gAviOptions = options;
    gAviOptionsValid = true;
    // The encoder name points into the local copy of the options, which stays alive through this
    // call.
    const int32_t status = fMovie.Open(path, AviMovieOptions(options, frame.width, frame.height, rate));
    if (status != 0)
        return status;
    fWidth = frame.width;
    fHeight = frame.height;
    return 0;
}

bool QV_AviWriter::WriteFrame(const QV_PixelBuffer& raster)
{
    if (!PutFrameIntoMovie(fMovie, fWidth, fHeight, raster))
        return false;
    ++fFrameIndex;
    return true;
}

bool QV_AviWriter::WritePicture(PlatMoviePicture& picture)
{
    if (!fMovie.WritePicture(picture))
        return false;
    ++fFrameIndex;
    return true;
}

bool QV_AviWriter::AddSoundtrack(const char* path)
{
    if (!fMovie.IsOpen() || !path || MimeTypeOf(path) != "audio/x-wav"
        || PlatKindOfFile(path) != PlatFileKind::kRegular)
        return false;
    // Read as floats, whatever the samples' own form (integers of any width, 32- or 64-bit
    // floats), and stored as 16-bit PCM at the file's own rate and channels.
    QV_SoundClip clip;
    if (clip.Load(path) != 0 || !clip.HasSamples())
        return false;
    // The whole clip goes in, not trimmed to the video's length as the MOV writer does.
    const std::unique_ptr<int16_t[]> samples = SoundClipAsPcm16(clip, clip.fFramesRead);
    if (!samples)
        return false;
    PlatSoundTrack track;
    track.samples = samples.get();
    track.frames = clip.fFramesRead;
    track.channels = clip.Channels();
    track.sampleRate = clip.SampleRate();
    return fMovie.SetSoundtrack(track);
}

bool QV_AviWriter::Close()
{
    if (!fMovie.IsOpen())
        return true;
    return fMovie.Finish();
}

bool QV_AviWriter::ChooseCompression(void* parentWindow, int32_t width, int32_t height)
{
    const CodecDialogHook dialog = GetCodecDialogHook();
    return dialog && dialog(kMovieKindAvi, parentWindow, width, height);
}
