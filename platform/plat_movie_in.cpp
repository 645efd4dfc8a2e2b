#include "plat_movie_in.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "plat_files.h"
#include "plat_media_internal.h"
#include "plat_movie_in_state.h"

bool PlatMovieIn::State::Rewind()
{
    next = -1;
    bool rewound = false;
    const bool byteSeek = !(format->iformat->flags & AVFMT_NO_BYTE_SEEK);
    // Not an AVI file: its reader keeps its place inside a chunk across a seek by bytes, so that
    // one cut inside a chunk would give that chunk's rest as its first picture. Entered by time,
    // it starts at its first key picture even without its index.
    if (byteSeek && (byKeyPlaces || !timed) && !avi) {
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
        if (got == 0) {
            if (decodedWidth == 0) {
                decodedWidth = frame->width;
                decodedHeight = frame->height;
            }
            return true;
        }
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
    if (!pixels) {
        pixels.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 4]);
        if (!pixels)
            return false;
    }
    uint8_t* planes[4] = { pixels.get(), nullptr, nullptr, nullptr };
    int strides[4] = { width * 4, 0, 0, 0 };
    return sws_scale(scaler, frame->data, frame->linesize, 0, height, planes, strides) == height;
}

PlatMovieIn::PlatMovieIn() = default;

const char* PlatMovieIn::Failure() const
{
    return fFailure;
}
PlatMovieIn::~PlatMovieIn()
{
    Close();
}

void PlatMovieIn::Close()
{
    StopCounting();
    fState.reset();
}

bool PlatMovieIn::IsOpen() const
{
    return fState != nullptr;
}

namespace {

// Containers whose pictures are found through an index the file holds (a header listing every
// sample, or one written at the end): cut or damaged there, nothing of the movie can be found.
bool HoldsAnIndex(const AVInputFormat* kind)
{
    if (!kind || !kind->name)
        return false;
    const char* name = kind->name;
    return std::strncmp(name, "mov,", 4) == 0 || std::strcmp(name, "avi") == 0
        || std::strcmp(name, "asf") == 0;
}

// The container the file's first bytes name, or null; the file's name is no evidence.
const AVInputFormat* ProbeKind(const char* path)
{
    AVIOContext* io = nullptr;
    if (avio_open(&io, path, AVIO_FLAG_READ) < 0)
        return nullptr;
    const AVInputFormat* kind = nullptr;
    if (av_probe_input_buffer2(io, &kind, "", nullptr, 0, 0) < 0)
        kind = nullptr;
    avio_closep(&io);
    return kind;
}

// Whether a picture the index lists lies whole within the file: an index whose every entry
// points past the end would be decoded from whatever bytes the demuxer makes up there.
bool IndexReachesPictures(AVFormatContext* format, AVStream* stream)
{
    const int entries = avformat_index_get_entries_count(stream);
    const int64_t size = format->pb ? avio_size(format->pb) : -1;
    if (entries <= 0 || size < 0)
        return true;
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && entry->pos >= 0 && entry->pos + entry->size <= size)
            return true;
    }
    return false;
}

} // namespace

bool PlatMovieIn::State::OpenStream(const char* path, const char*& failure)
{
    const bool opened = PlatOpenMediaInput(&format, path) >= 0
        && avformat_find_stream_info(format, nullptr) >= 0;
    const AVCodec* codec = nullptr;
    if (opened)
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    // A container read whole that holds no picture to show is no damaged index: what it holds
    // is said instead.
    if (opened && stream == AVERROR_STREAM_NOT_FOUND) {
        const bool sound = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
        failure = sound ? "it holds sound but no pictures" : "it holds no pictures";
        return false;
    }
    if (opened && (stream == AVERROR_DECODER_NOT_FOUND || (stream >= 0 && !codec))) {
        failure = "its pictures are stored in a way that cannot be decoded";
        return false;
    }
    if (!opened || stream < 0 || !codec) {
        const AVInputFormat* kind = format ? format->iformat : ProbeKind(path);
        if (HoldsAnIndex(kind))
            failure = "the movie's index is missing or damaged (the file may have been cut short)";
        return false;
    }
    AVStream* st = format->streams[stream];
    if (HoldsAnIndex(format->iformat) && !IndexReachesPictures(format, st)) {
        failure = "the movie's index places every picture past the end of the file (the file is damaged or was cut "
                  "short)";
        return false;
    }
    const AVCodecParameters* par = st->codecpar;
    // Headers are outside data: the picture must fit a raster before anything is allocated.
    if (par->width <= 0 || par->height <= 0 || int64_t(par->width) * par->height > kPlatMaxPixels)
        return false;
    width = par->width;
    height = par->height;
    decoder = avcodec_alloc_context3(codec);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!decoder || !packet || !frame)
        return false;
    if (avcodec_parameters_to_context(decoder, par) < 0)
        return false;
    // The decoder sizes its pictures from the stream's own headers, which may claim more again.
    decoder->max_pixels = kPlatMaxPixels;
    if (avcodec_open2(decoder, codec, nullptr) < 0)
        return false;
    AVRational rate = st->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = st->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        frameRate = av_q2d(rate);
    avi = std::strcmp(format->iformat->name, "avi") == 0;
    return true;
}

bool PlatMovieIn::State::GivesItsPicture(const char*& failure)
{
    if (decodedWidth == 0) {
        const bool found = provisional ? ReadProvisional(0) : Rewind() && DecodeNext();
        // Found as ReadFrame finds frame 0 (a timed stream's by its time), the picture is kept
        // for the first read: a movie opened is shown at once, and its first picture is not
        // decoded twice.
        const int64_t t = found ? frame->best_effort_timestamp : AV_NOPTS_VALUE;
        const bool first = found
            && (provisional || !timed || times.empty() || t == AV_NOPTS_VALUE || t == times.front() + shift);
        firstHeld = first && Convert();
        if (found)
            av_frame_unref(frame);
        next = firstHeld ? 1 : -1;
    }
    if (decodedWidth >= width && decodedHeight >= height)
        return true;
    failure = "its data holds no picture of the size its header gives (the file is damaged or was cut short)";
    return false;
}

bool PlatMovieIn::Open(const char* path)
{
    Close();
    fFailure = nullptr;
    // A FIFO or device named as a movie would block the reader for ever.
    if (!path || PlatKindOfFile(path) != PlatFileKind::kRegular)
        return false;
    PlatQuietMediaLog();
    auto s = std::make_unique<State>();
    if (!s->OpenStream(path, fFailure) || !s->CountFrames() || !s->GivesItsPicture(fFailure))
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
    if (!fState)
        return 0;
    return fState->provisional ? fState->estimate : int64_t(fState->times.size());
}

bool PlatMovieIn::ReadFrame(int64_t n)
{
    if (!fState || n < 0 || n >= FrameCount())
        return false;
    State& s = *fState;
    if (s.firstHeld) {
        s.firstHeld = false;
        if (n == 0)
            return true;
    }
    if (s.provisional) {
        const bool ok = s.ReadProvisional(n) && s.Convert();
        av_frame_unref(s.frame);
        s.next = ok ? n + 1 : -1;
        return ok;
    }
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
