#include "plat_movie_in.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "plat_files.h"
#include "plat_media_internal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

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
    bool byKeyPlaces = false;
    // Every packet carried its own distinct presentation time, so that a picture's time names
    // its frame and a seek can be judged by it. Streams that time only some pictures (MPEG
    // program streams) are read by counting pictures from the start instead.
    bool timed = true;
    // Decoded pictures may carry times shifted from their packets' (AVI files with B-frames
    // time pictures by the reordering delay): the first picture's shift, applied to all.
    int64_t shift = 0;
    // Index of the frame the next decoded picture is, -1 when unknown (after a seek or a
    // failure).
    int64_t next = -1;
    std::unique_ptr<uint8_t[]> pixels;

    ~State()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }

    bool CountFrames();
    // Counts the pictures the decoder shows, with their times: for streams whose packets are not
    // one picture each (pictures an edit list hides, pictures of a cut stream that refer to
    // pictures before the cut).
    bool CountPictures();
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

bool PlatMovieIn::State::CountFrames()
{
    const int flags = format->iformat->flags;
    const bool indexless = (flags & AVFMT_TS_DISCONT) && !(flags & AVFMT_NO_BYTE_SEEK);
    bool hidden = false;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            if (packet->flags & AV_PKT_FLAG_DISCARD)
                hidden = true;
            else {
                if (packet->pts == AV_NOPTS_VALUE)
                    timed = false;
                // Untimed packets only need a place for the count; their times are never used.
                times.push_back(packet->pts != AV_NOPTS_VALUE ? packet->pts : int64_t(times.size()));
            }
            const int64_t keyTime = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (indexless && (packet->flags & AV_PKT_FLAG_KEY) && packet->pos >= 0
                && keyTime != AV_NOPTS_VALUE)
                keys.push_back({ keyTime, packet->pos });
        }
        av_packet_unref(packet);
    }
    byKeyPlaces = indexless && !keys.empty();
    // A packet is not always a picture there: only the decoder knows which ones are shown.
    if (indexless || hidden)
        return CountPictures();
    std::sort(times.begin(), times.end());
    if (std::adjacent_find(times.begin(), times.end()) != times.end())
        timed = false;
    if (!Rewind())
        return false;
    if (!timed || times.empty())
        return true;
    if (DecodeNext()) {
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
            shift = frame->best_effort_timestamp - times.front();
        av_frame_unref(frame);
    }
    return Rewind();
}

bool PlatMovieIn::State::CountPictures()
{
    times.clear();
    timed = false;
    if (!Rewind())
        return false;
    bool allTimed = true;
    // Only which pictures come out counts here, not what they look like.
    decoder->skip_idct = AVDISCARD_ALL;
    decoder->skip_loop_filter = AVDISCARD_ALL;
    while (DecodeNext()) {
        const int64_t t = frame->best_effort_timestamp;
        if (t == AV_NOPTS_VALUE)
            allTimed = false;
        times.push_back(t != AV_NOPTS_VALUE ? t : int64_t(times.size()));
        av_frame_unref(frame);
    }
    decoder->skip_idct = AVDISCARD_DEFAULT;
    decoder->skip_loop_filter = AVDISCARD_DEFAULT;
    std::sort(times.begin(), times.end());
    // Without key places such a stream is only entered at its start: its seeks by time land
    // roughly.
    timed = allTimed && std::adjacent_find(times.begin(), times.end()) == times.end()
        && (byKeyPlaces || !(format->iformat->flags & AVFMT_TS_DISCONT));
    return Rewind();
}

bool PlatMovieIn::State::Rewind()
{
    next = -1;
    bool rewound = false;
    const bool byteSeek = !(format->iformat->flags & AVFMT_NO_BYTE_SEEK);
    if (byteSeek && (byKeyPlaces || !timed)) {
        // Files without an index (program and transport streams) seek by time only roughly and
        // may land pictures past the start; from their first byte every picture comes in order.
        rewound = SeekBytes(0);
    } else if (timed)
        rewound = Seek(times.empty() ? 0 : times.front());
    else {
        const int64_t start = format->streams[stream]->start_time;
        rewound = Seek(start != AV_NOPTS_VALUE ? start : 0);
    }
    if (rewound)
        next = 0;
    return rewound;
}

bool PlatMovieIn::State::SeekBytes(int64_t pos)
{
    avcodec_flush_buffers(decoder);
    flushed = false;
    return avformat_seek_file(format, -1, INT64_MIN, pos, INT64_MAX, AVSEEK_FLAG_BYTE) >= 0;
}

bool PlatMovieIn::State::SeekPictureFromKeys(int64_t target, int64_t time)
{
    size_t k = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].time <= time)
            k = i;
    }
    // Pictures shown before their group's key picture, and those that refer to a group before
    // it, come only from an earlier key place.
    for (;; --k) {
        if (!SeekBytes(keys[k].pos))
            return false;
        next = -1;
        while (DecodeNext()) {
            const int64_t t = frame->best_effort_timestamp;
            if (t == target)
                return true;
            av_frame_unref(frame);
            if (t != AV_NOPTS_VALUE && t > target)
                break;
        }
        if (k == 0)
            return false;
    }
}

bool PlatMovieIn::State::SeekPicture(int64_t n)
{
    const int64_t target = times[size_t(n)] + shift;
    if (byKeyPlaces)
        return SeekPictureFromKeys(target, times[size_t(n)]);
    // A key frame's packet may come after pictures shown before it (B-frames of an open group
    // of pictures), so a seek can land past the wanted picture: the seek goes further back
    // until it does not, and gives up at the first frame.
    for (int64_t back = 0;; back = back ? back * 2 : 1) {
        const int64_t from = std::max<int64_t>(0, n - back);
        if (!Seek(times[size_t(from)]))
            return false;
        next = -1;
        for (;;) {
            if (!DecodeNext())
                return false;
            const int64_t t = frame->best_effort_timestamp;
            if (t == AV_NOPTS_VALUE || t == target)
                return true;
            av_frame_unref(frame);
            if (t > target)
                break;
        }
        if (from == 0)
            return false;
    }
}

bool PlatMovieIn::State::SkipTo(int64_t n)
{
    while (next < n) {
        if (!DecodeNext()) {
            next = -1;
            return false;
        }
        av_frame_unref(frame);
        ++next;
    }
    return true;
}

bool PlatMovieIn::State::Seek(int64_t time)
{
    avcodec_flush_buffers(decoder);
    flushed = false;
    if (av_seek_frame(format, stream, time, AVSEEK_FLAG_BACKWARD) >= 0)
        return true;
    // Some files seek only by bytes; from the start every frame is still reachable.
    return avformat_seek_file(format, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE) >= 0
        || av_seek_frame(format, stream, INT64_MIN, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0;
}

bool PlatMovieIn::State::DecodeNext()
{
    for (;;) {
        const int got = avcodec_receive_frame(decoder, frame);
        if (got == 0)
            return true;
        if (got != AVERROR(EAGAIN) || flushed)
            return false;
        const int read = av_read_frame(format, packet);
        if (read < 0) {
            flushed = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        if (packet->stream_index == stream)
            avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
    }
}

bool PlatMovieIn::State::Convert()
{
    if (frame->width != width || frame->height != height)
        return false;
    scaler = sws_getCachedContext(scaler, width, height, AVPixelFormat(frame->format), width, height,
        AV_PIX_FMT_BGRA, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!scaler)
        return false;
    uint8_t* planes[4] = { pixels.get(), nullptr, nullptr, nullptr };
    int strides[4] = { width * 4, 0, 0, 0 };
    return sws_scale(scaler, frame->data, frame->linesize, 0, height, planes, strides) == height;
}

PlatMovieIn::PlatMovieIn() = default;
PlatMovieIn::~PlatMovieIn() = default;

void PlatMovieIn::Close()
{
    fState.reset();
}

bool PlatMovieIn::IsOpen() const
{
    return fState != nullptr;
}

bool PlatMovieIn::Open(const char* path)
{
    Close();
    // A FIFO or device named as a movie would block the reader for ever.
    if (!path || PlatKindOfFile(path) != PlatFileKind::kRegular)
        return false;
    PlatQuietMediaLog();
    auto s = std::make_unique<State>();
    if (avformat_open_input(&s->format, path, nullptr, nullptr) < 0)
        return false;
    if (avformat_find_stream_info(s->format, nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (s->stream < 0 || !codec)
        return false;
    AVStream* st = s->format->streams[s->stream];
    const AVCodecParameters* par = st->codecpar;
    // Headers are outside data: the picture must fit a raster before anything is allocated.
    if (par->width <= 0 || par->height <= 0 || int64_t(par->width) * par->height > kPlatMaxPixels)
        return false;
    s->width = par->width;
    s->height = par->height;
    s->decoder = avcodec_alloc_context3(codec);
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    if (!s->decoder || !s->packet || !s->frame)
        return false;
    if (avcodec_parameters_to_context(s->decoder, par) < 0 || avcodec_open2(s->decoder, codec, nullptr) < 0)
        return false;
    s->pixels.reset(new (std::nothrow) uint8_t[size_t(s->width) * size_t(s->height) * 4]);
    if (!s->pixels)
        return false;
    std::memset(s->pixels.get(), 0, size_t(s->width) * size_t(s->height) * 4);
    AVRational rate = st->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = st->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        s->frameRate = av_q2d(rate);
    s->avi = std::strcmp(s->format->iformat->name, "avi") == 0;
    if (!s->CountFrames())
        return false;
    fState = std::move(s);
    return true;
}

bool PlatMovieIn::IsAvi() const
{
    return fState && fState->avi;
}

int32_t PlatMovieIn::Width() const
{
    return fState ? fState->width : 0;
}

int32_t PlatMovieIn::Height() const
{
    return fState ? fState->height : 0;
}

double PlatMovieIn::FrameRate() const
{
    return fState ? fState->frameRate : -1;
}

int64_t PlatMovieIn::FrameCount() const
{
    return fState ? int64_t(fState->times.size()) : 0;
}

bool PlatMovieIn::ReadFrame(int64_t n)
{
    if (!fState || n < 0 || n >= int64_t(fState->times.size()))
        return false;
    State& s = *fState;
    // Decoding on is exact whenever the next picture's place is known; a timed stream seeks
    // for anything but the next frame, an untimed one counts from its start.
    bool found = false;
    if (s.next < 0 || n < s.next || (s.timed && n != s.next)) {
        if (s.timed)
            found = s.SeekPicture(n);
        if (!found && !s.Rewind())
            return false;
    }
    if (!found && (!s.SkipTo(n) || !s.DecodeNext())) {
        s.next = -1;
        return false;
    }
    const bool ok = s.Convert();
    av_frame_unref(s.frame);
    s.next = ok ? n + 1 : -1;
    return ok;
}

uint8_t* PlatMovieIn::Pixels()
{
    return fState ? fState->pixels.get() : nullptr;
}

ptrdiff_t PlatMovieIn::RowBytes() const
{
    return fState ? ptrdiff_t(fState->width) * 4 : 0;
}
