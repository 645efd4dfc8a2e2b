#include "plat_movie_out.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "plat_atomic_file.h"
#include "plat_machine.h"
#include "plat_media_internal.h"
#include "plat_movie_mux.h"
#include "plat_write_reason.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// Row alignment of the converted pictures, as the movie library allocates its own frames.
constexpr int kPictureAlign = 32;
// Slices of an MPEG-4 frame, each encoded on a thread of its own (the encoder takes fewer on a
// picture of few macroblock rows).
constexpr int kMpeg4Slices = 4;

// The encoder's first pixel format, or its first with alpha when alpha is wanted and it has one.
AVPixelFormat ChoosePixelFormat(const AVCodec* codec, bool alpha)
{
    if (!codec->pix_fmts)
        return AV_PIX_FMT_BGRA;
    if (alpha) {
        for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
            const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(*f);
            if (d && (d->flags & AV_PIX_FMT_FLAG_ALPHA))
                return *f;
        }
    }
    return codec->pix_fmts[0];
}

// The scaler of every conversion into an encoder's format: the same on every thread, so that a
// picture made elsewhere is the one the writer would have made.
SwsContext* MakeScaler(int32_t width, int32_t height, AVPixelFormat pixelFormat)
{
    return sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, pixelFormat,
        SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
}

// Gives the frame (format, width and height set) picture memory of its own unless the memory it
// has is no longer read by the encoder: from the pool when there is one.
bool TakeWritableMemory(AVFrame* frame, AVBufferPool* pool)
{
    if (frame->buf[0] && av_buffer_is_writable(frame->buf[0]))
        return true;
    av_buffer_unref(&frame->buf[0]);
    const AVPixelFormat format = AVPixelFormat(frame->format);
    if (pool)
        frame->buf[0] = av_buffer_pool_get(pool);
    else {
        const int bytes = av_image_get_buffer_size(format, frame->width, frame->height, kPictureAlign);
        frame->buf[0] = bytes > 0 ? av_buffer_alloc(size_t(bytes)) : nullptr;
    }
    if (!frame->buf[0])
        return false;
    return av_image_fill_arrays(
               frame->data, frame->linesize, frame->buf[0]->data, format, frame->width, frame->height, kPictureAlign)
        >= 0;
}

// The B, G, R, A frame into the frame's picture memory. Converting a picture of odd width, the
// scaler pairs the last column with the pixel after it (for chroma shared by two columns) and so
// reads past the row: what lies there (the next row, or memory nobody wrote after the last) made
// the last column's colours, and the movie's bytes, differ from run to run. It converts a copy
// with the last pixel repeated instead, kept in widened for the next frame.
bool ConvertInto(SwsContext* scaler, const uint8_t* top, ptrdiff_t rowBytes, AVFrame* frame,
    std::unique_ptr<uint8_t[]>& widened)
{
    const uint8_t* source = top;
    ptrdiff_t stride = rowBytes;
    if (frame->width & 1) {
        const size_t row = size_t(frame->width) * 4;
        const size_t wide = row + 4;
        // Slack past the last row for a scaler that reads ahead in wide steps.
        constexpr size_t kSlack = 64;
        if (!widened)
            widened.reset(new (std::nothrow) uint8_t[wide * size_t(frame->height) + kSlack]());
        if (!widened)
            return false;
        for (int32_t y = 0; y < frame->height; ++y) {
            const uint8_t* from = top + ptrdiff_t(y) * rowBytes;
            uint8_t* to = widened.get() + size_t(y) * wide;
            std::memcpy(to, from, row);
            std::memcpy(to + row, from + row - 4, 4);
        }
        source = widened.get();
        stride = ptrdiff_t(wide);
    }
    const uint8_t* planes[4] = { source, nullptr, nullptr, nullptr };
    const int strides[4] = { int(stride), 0, 0, 0 };
    return sws_scale(scaler, planes, strides, 0, frame->height, frame->data, frame->linesize) == frame->height;
}

// Picture memory for one movie's frames, shared by its writer and its picture makers: memory the
// encoder lets go of goes back to it for the next picture made on any thread. It is freed once
// the last of them is done with it and the encoder has let go of every picture.
using PicturePool = std::shared_ptr<AVBufferPool>;

// A picture's memory, on large pages: a 1080p picture is about 800 small pages, each one's first
// use a page fault, which on the render threads' first frames measured as long as the conversion
// itself.
AVBufferRef* AllocatePicture(size_t bytes)
{
    void* block = PlatAllocatePixels(bytes);
    if (!block)
        return nullptr;
    AVBufferRef* buffer = av_buffer_create(
        static_cast<uint8_t*>(block), bytes, [](void*, uint8_t* data) { std::free(data); }, nullptr, 0);
    if (!buffer)
        std::free(block);
    return buffer;
}

PicturePool MakePicturePool(int bytes)
{
    AVBufferPool* pool = bytes > 0 ? av_buffer_pool_init(size_t(bytes), AllocatePicture) : nullptr;
    if (!pool)
        return nullptr;
    // Without memory for the count, the deleter has already released the pool.
    try {
        return PicturePool(pool, [](AVBufferPool* done) { av_buffer_pool_uninit(&done); });
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool UsableOptions(const PlatMovieOutOptions& o)
{
    return o.container && o.encoder && o.width > 0 && o.height > 0 && int64_t(o.width) * o.height <= kPlatMaxPixels
        && o.timeScale > 0 && o.frameDuration > 0;
}

} // namespace

struct PlatMovieOut::State {
    // The movie library writes the frames into the file's write path by name.
    PlatAtomicFile file;
    std::string container;
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    // The frame with its last column repeated, for a picture of odd width.
    std::unique_ptr<uint8_t[]> widened;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameDuration = 1;
    int64_t frames = 0;
    // A trial movie goes to a growing buffer, never to a file.
    bool inMemory = false;
    bool headerWritten = false;
    bool failed = false;
    // The movie library's reason for the first failure.
    std::string failure;
    // Uncompressed frames in the rasters' own B, G, R, A layout are stored as they are: the
    // frame's bytes become the packet, with no conversion and no copy on the writing thread.
    bool stored = false;
    // A stored frame whose rows are not laid out top-down and contiguous, made so.
    std::unique_ptr<uint8_t[]> packed;
    // The converted pictures the encoder reads; a picture still held by an encoder thread is
    // left to it and a free one taken, so that no picture is copied before it is overwritten.
    // The picture makers take theirs from it too.
    PicturePool pictures;
    int pictureBytes = 0;
    std::unique_ptr<int16_t[]> sound;
    PlatSoundTrack track;

    ~State() { Release(); }

    // Keeps the library's reason for the first failure; answers false.
    bool Fail(int error)
    {
        failed = true;
        if (failure.empty()) {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(error, text, sizeof text);
            failure = PlatMediaWriteReason(error, file.Target(), text);
        }
        return false;
    }

    void Release()
    {
        if (format && format->pb) {
            if (inMemory) {
                uint8_t* bytes = nullptr;
                avio_close_dyn_buf(format->pb, &bytes);
                av_free(bytes);
                format->pb = nullptr;
            } else
                avio_closep(&format->pb);
        }
        avformat_free_context(format);
        format = nullptr;
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&frame);
        pictures.reset();
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
    }

    int32_t Open(const PlatMovieOutOptions& o);
    bool Encode(const uint8_t* top, ptrdiff_t rowBytes);
    bool Store(const uint8_t* top, ptrdiff_t rowBytes);
    // Sends a converted picture to the encoder and writes what comes out.
    bool Send(AVFrame* picture);
    bool Drain();
};

int32_t PlatMovieOut::State::Open(const PlatMovieOutOptions& o)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(o.encoder);
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) {
        failure = std::string("there is no video encoder named \"") + o.encoder + "\"";
        return -1;
    }
    if (avformat_alloc_output_context2(&format, nullptr, o.container, nullptr) < 0 || !format)
        return -1;
    // A container without a tag for the codec would declare the frames as something they are not
    // (AVI calls them uncompressed), and no reader could play them.
    if (avformat_query_codec(format->oformat, codec->id, FF_COMPLIANCE_NORMAL) == 0) {
        failure = std::string("a ") + o.container + " movie cannot hold " + o.encoder + " frames";
        return -2;
    }
    encoder = avcodec_alloc_context3(codec);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    stream = avformat_new_stream(format, nullptr);
    if (!encoder || !frame || !packet || !stream)
        return -1;
    const AVPixelFormat pixelFormat = ChoosePixelFormat(codec, o.alpha);
    // Odd sizes stay as they are: subsampled chroma covers the last column and row by rounding
    // up, and an encoder that cannot take them refuses here.
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = pixelFormat;
    encoder->time_base = AVRational { 1, o.timeScale };
    encoder->framerate = AVRational { o.timeScale, o.frameDuration };
    encoder->sample_aspect_ratio = AVRational { 1, 1 };
    // Frame threads where the encoder has them, as many as the processors. Slices only for
    // MPEG-4, whose encoder takes every frame in turn and so sets the pace of a whole export: a
    // fixed number of them, so that the bytes never depend on the processor count. Its slice
    // threads halve the writing thread's time inside the encoder; the render threads give way to
    // them. Other encoders keep whole frames: their files stay as they were.
    if (codec->id == AV_CODEC_ID_MPEG4) {
        encoder->thread_count = kMpeg4Slices;
        encoder->thread_type = FF_THREAD_SLICE;
    } else {
        encoder->thread_count = 0;
        encoder->thread_type = FF_THREAD_FRAME;
    }
    if (o.qscale > 0) {
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        encoder->global_quality = FF_QP2LAMBDA * o.qscale;
    }
    if (o.keyFrameEvery > 0)
        encoder->gop_size = o.keyFrameEvery;
    if (o.bitRate > 0)
        encoder->bit_rate = o.bitRate;
    if (pixelFormat == AV_PIX_FMT_YUVJ420P || pixelFormat == AV_PIX_FMT_YUVJ422P || pixelFormat == AV_PIX_FMT_YUVJ444P)
        encoder->color_range = AVCOL_RANGE_JPEG;
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // An encoder that will not take these frames is the caller's "incompatible compression".
    if (avcodec_open2(encoder, codec, nullptr) < 0) {
        failure = std::string(o.encoder) + " does not take frames of " + std::to_string(width) + " x "
            + std::to_string(height) + " pixels";
        return -2;
    }
    if (avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        return -1;
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = encoder->framerate;
    frame->format = pixelFormat;
    frame->width = encoder->width;
    frame->height = encoder->height;
    stored = codec->id == AV_CODEC_ID_RAWVIDEO && pixelFormat == AV_PIX_FMT_BGRA;
    if (!stored) {
        pictureBytes = av_image_get_buffer_size(pixelFormat, encoder->width, encoder->height, kPictureAlign);
        pictures = MakePicturePool(pictureBytes);
        if (!pictures)
            return -1;
        scaler = MakeScaler(encoder->width, encoder->height, pixelFormat);
        if (!scaler)
            return -1;
    }
    // Named as a file, so that a colon in a folder name is not taken for a protocol.
    const int opened = inMemory
        ? avio_open_dyn_buf(&format->pb)
        : avio_open(&format->pb, ("file:" + file.WritePath()).c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) {
        Fail(opened);
        return -1;
    }
    AVDictionary* muxOptions = PlatMovieMuxOptions(container.c_str(), o.timeScale);
    const int header = avformat_write_header(format, &muxOptions);
    av_dict_free(&muxOptions);
    if (header < 0) {
        Fail(header);
        return -1;
    }
    headerWritten = true;
    return 0;
}

bool PlatMovieOut::State::Drain()
{
    for (;;) {
        const int got = avcodec_receive_packet(encoder, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (const int written = av_interleaved_write_frame(format, packet); written < 0)
            return Fail(written);
    }
}

bool PlatMovieOut::State::Store(const uint8_t* top, ptrdiff_t rowBytes)
{
    const size_t row = size_t(width) * 4;
    const uint8_t* bytes = top;
    if (rowBytes != ptrdiff_t(row)) {
        if (!packed)
            packed.reset(new (std::nothrow) uint8_t[row * size_t(height)]);
        if (!packed) {
            failed = true;
            return false;
        }
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(packed.get() + size_t(y) * row, top + ptrdiff_t(y) * rowBytes, row);
        bytes = packed.get();
    }
    // The packet borrows the frame's bytes: the muxer writes them before av_write_frame returns
    // and keeps no reference to a packet without a buffer of its own.
    av_packet_unref(packet);
    packet->data = const_cast<uint8_t*>(bytes);
    packet->size = int(row * size_t(height));
    packet->pts = frames * frameDuration;
    packet->dts = packet->pts;
    packet->flags = AV_PKT_FLAG_KEY;
    packet->stream_index = stream->index;
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    const int written = av_write_frame(format, packet);
    packet->data = nullptr;
    packet->size = 0;
    if (written < 0)
        return Fail(written);
    ++frames;
    return true;
}

bool PlatMovieOut::State::Encode(const uint8_t* top, ptrdiff_t rowBytes)
{
    if (failed)
        return false;
    if (stored)
        return Store(top, rowBytes);
    if (!TakeWritableMemory(frame, pictures.get()) || !ConvertInto(scaler, top, rowBytes, frame, widened)) {
        failed = true;
        return false;
    }
    return Send(frame);
}

bool PlatMovieOut::State::Send(AVFrame* picture)
{
    if (failed)
        return false;
    picture->pts = frames * frameDuration;
    if (avcodec_send_frame(encoder, picture) < 0 || !Drain()) {
        failed = true;
        return false;
    }
    ++frames;
    return true;
}

PlatMovieOut::PlatMovieOut() = default;

PlatMovieOut::~PlatMovieOut()
{
    Abandon();
}

int32_t PlatMovieOut::Open(const char* target, const PlatMovieOutOptions& options)
{
    Abandon();
    fFailure.clear();
    if (!target || !*target || !UsableOptions(options))
        return -1;
    PlatQuietMediaLog();
    auto s = std::make_unique<State>();
    s->container = options.container;
    s->width = options.width;
    s->height = options.height;
    s->frameDuration = options.frameDuration;
    if (!s->file.Open(target)) {
        fFailure = s->file.Failure();
        return -1;
    }
    const int32_t status = s->Open(options);
    if (status != 0) {
        fFailure = s->failure;
        return status;
    }
    fState = std::move(s);
    return 0;
}

int32_t PlatMovieOut::TryEncoder(const PlatMovieOutOptions& options)
{
    if (!UsableOptions(options))
        return -1;
    PlatQuietMediaLog();
    State s;
    s.inMemory = true;
    s.container = options.container;
    s.width = options.width;
    s.height = options.height;
    s.frameDuration = options.frameDuration;
    const int32_t status = s.Open(options);
    if (status != 0)
        return status;
    const size_t rowBytes = size_t(options.width) * 4;
    std::unique_ptr<uint8_t[]> blank(new (std::nothrow) uint8_t[rowBytes * size_t(options.height)]());
    if (!blank)
        return -1;
    // Some encoders accept the settings and only refuse once a picture arrives.
    if (!s.Encode(blank.get(), ptrdiff_t(rowBytes)) || avcodec_send_frame(s.encoder, nullptr) < 0 || !s.Drain())
        return -2;
    return 0;
}

bool PlatMovieOut::IsOpen() const
{
    return fState != nullptr;
}

bool PlatMovieOut::WriteFrame(const uint8_t* top, ptrdiff_t rowBytes)
{
    if (!fState || !top)
        return false;
    if (!fState->Encode(top, rowBytes))
        return false;
    if (!fState->inMemory)
        fState->file.SyncAlong();
    return true;
}

void PlatMovieOut::MarkFailed()
{
    if (fState)
        fState->failed = true;
}

bool PlatMovieOut::SetSoundtrack(const PlatSoundTrack& track)
{
    if (!fState || !track.samples || track.frames <= 0 || track.channels <= 0 || track.channels > 64
        || track.sampleRate <= 0)
        return false;
    const int64_t count = track.frames * track.channels;
    std::unique_ptr<int16_t[]> copy(new (std::nothrow) int16_t[size_t(count)]);
    if (!copy)
        return false;
    std::memcpy(copy.get(), track.samples, size_t(count) * sizeof(int16_t));
    fState->sound = std::move(copy);
    fState->track = track;
    fState->track.samples = fState->sound.get();
    return true;
}

bool PlatMovieOut::Finish()
{
    if (!fState)
        return false;
    std::unique_ptr<State> s = std::move(fState);
    if (s->frames == 0 && !s->failed)
        s->failure = "the movie has no frames";
    bool ok = !s->failed && s->frames > 0;
    if (ok && avcodec_send_frame(s->encoder, nullptr) < 0)
        ok = s->Fail(AVERROR_UNKNOWN);
    if (ok)
        ok = s->Drain();
    if (ok) {
        const int trailer = av_write_trailer(s->format);
        if (trailer < 0)
            ok = s->Fail(trailer);
    }
    if (s->format->pb) {
        // A buffered write that failed is known only to the file context.
        const int pending = s->format->pb->error;
        const int closed = avio_closep(&s->format->pb);
        if (ok && (pending < 0 || closed < 0))
            ok = s->Fail(pending < 0 ? pending : closed);
    }
    s->Release();
    if (ok && s->sound) {
        // The frames written so far are read again beside the sound; a device took them as they
        // came and cannot give them back.
        if (s->file.InPlace()) {
            fFailure = "a soundtrack cannot be added to a file that is not a regular file";
            return false;
        }
        ok = PlatMuxSoundtrack(
            s->file.WritePath(), s->file.Target(), s->container.c_str(), s->track, &fFailure);
        s->file.Discard();
        return ok;
    }
    if (!ok)
        s->file.MarkFailed(s->failure.c_str());
    if (!s->file.Commit()) {
        fFailure = s->file.Failure();
        return false;
    }
    return true;
}

void PlatMovieOut::Abandon()
{
    fState.reset();
}

const std::string& PlatMovieOut::Failure() const
{
    return fState && !fState->failure.empty() ? fState->failure : fFailure;
}

int64_t PlatMovieOut::FramesWritten() const
{
    return fState ? fState->frames : 0;
}

struct PlatMoviePicture::State {
    AVFrame* frame = nullptr;
    ~State() { av_frame_free(&frame); }
};

PlatMoviePicture::PlatMoviePicture() = default;
PlatMoviePicture::~PlatMoviePicture() = default;

struct PlatMoviePictureMaker::State {
    SwsContext* scaler = nullptr;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int32_t width = 0;
    int32_t height = 0;
    PicturePool pictures;
    std::unique_ptr<uint8_t[]> widened;
    ~State() { sws_freeContext(scaler); }
};

PlatMoviePictureMaker::PlatMoviePictureMaker(std::unique_ptr<State> state)
    : fState(std::move(state))
{
}

PlatMoviePictureMaker::~PlatMoviePictureMaker() = default;

bool PlatMoviePictureMaker::Make(const uint8_t* top, ptrdiff_t rowBytes, PlatMoviePicture& picture)
{
    if (!top)
        return false;
    if (!picture.fState) {
        picture.fState.reset(new (std::nothrow) PlatMoviePicture::State);
        if (!picture.fState || !(picture.fState->frame = av_frame_alloc()))
            return false;
    }
    AVFrame* frame = picture.fState->frame;
    if (frame->format != fState->format || frame->width != fState->width || frame->height != fState->height) {
        av_frame_unref(frame);
        frame->format = fState->format;
        frame->width = fState->width;
        frame->height = fState->height;
    }
    return TakeWritableMemory(frame, fState->pictures.get())
        && ConvertInto(fState->scaler, top, rowBytes, frame, fState->widened);
}

std::unique_ptr<PlatMoviePictureMaker> PlatMovieOut::MakePictureMaker() const
{
    if (!fState || fState->stored || fState->failed)
        return nullptr;
    auto state = std::unique_ptr<PlatMoviePictureMaker::State>(new (std::nothrow) PlatMoviePictureMaker::State);
    if (!state)
        return nullptr;
    state->format = fState->encoder->pix_fmt;
    state->width = fState->encoder->width;
    state->height = fState->encoder->height;
    state->pictures = fState->pictures;
    state->scaler = MakeScaler(state->width, state->height, state->format);
    if (!state->scaler)
        return nullptr;
    return std::unique_ptr<PlatMoviePictureMaker>(new (std::nothrow) PlatMoviePictureMaker(std::move(state)));
}

int64_t PlatMovieOut::PictureBytes() const
{
    return fState && !fState->stored ? fState->pictureBytes : 0;
}

bool PlatMovieOut::WritePicture(PlatMoviePicture& picture)
{
    if (!fState || !picture.fState)
        return false;
    const AVFrame* frame = picture.fState->frame;
    if (frame->format != fState->encoder->pix_fmt || frame->width != fState->width || frame->height != fState->height
        || !frame->buf[0]) {
        fState->failed = true;
        return false;
    }
    if (!fState->Send(picture.fState->frame))
        return false;
    if (!fState->inMemory)
        fState->file.SyncAlong();
    return true;
}
