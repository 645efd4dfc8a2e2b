#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <new>

#include "plat_files.h"
#include "plat_media_input.h"
#include "plat_media_internal.h"
#include "plat_movie_in.h"
#include "plat_mpeg_frame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

void DropMediaLogLine(void*, int, const char*, va_list) { }

} // namespace

void PlatQuietMediaLog()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        av_log_set_level(AV_LOG_FATAL);
        av_log_set_callback(DropMediaLogLine);
    });
}

namespace {

// Sound shorter than its header promises by more than a twentieth of a second and two of its
// frames was lost. A codec's delay and padding are counted in frames, not in time: an 8 kHz MP3
// drops 1,105 samples at its start and pads its end, 0.16 seconds in all.
constexpr int64_t kPromiseSlackDivisor = 20;
constexpr int64_t kPromiseSlackFrames = 2;

bool IsMpegAudio(AVCodecID codec)
{
    return codec == AV_CODEC_ID_MP1 || codec == AV_CODEC_ID_MP2 || codec == AV_CODEC_ID_MP3;
}

// Grows the sample block geometrically; false when the memory cannot be had.
bool Reserve(std::unique_ptr<int16_t[]>& block, int64_t& capacity, int64_t needed, int64_t used)
{
    if (needed <= capacity)
        return true;
    int64_t grown = capacity > 0 ? capacity * 2 : 65536;
    if (grown < needed)
        grown = needed;
    std::unique_ptr<int16_t[]> bigger(new (std::nothrow) int16_t[size_t(grown)]);
    if (!bigger)
        return false;
    if (used > 0)
        std::memcpy(bigger.get(), block.get(), size_t(used) * sizeof(int16_t));
    block = std::move(bigger);
    capacity = grown;
    return true;
}

} // namespace

PlatSoundGather::PlatSoundGather(int64_t maxFrames)
    : fMaxFrames(maxFrames)
    , fNextTime(AV_NOPTS_VALUE)
{
}

PlatSoundGather::~PlatSoundGather()
{
    swr_free(&fResampler);
    av_frame_free(&fFrame);
    avcodec_free_context(&fDecoder);
}

bool PlatSoundGather::Open(AVFormatContext* format)
{
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec || fMaxFrames <= 0)
        return false;
    fDecoder = avcodec_alloc_context3(codec);
    fFrame = av_frame_alloc();
    if (!fDecoder || !fFrame || avcodec_parameters_to_context(fDecoder, format->streams[stream]->codecpar) < 0
        || avcodec_open2(fDecoder, codec, nullptr) < 0)
        return false;
    fChannels = fDecoder->ch_layout.nb_channels;
    if (fChannels <= 0 || fChannels > 64 || fDecoder->sample_rate <= 0)
        return false;
    // Same rate, only the sample format changes; sound of more than two channels is folded into
    // two by the layout's own mix (the mixer plays left and right only, and would lose the others).
    AVChannelLayout in {};
    if (fDecoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, fChannels);
    else if (av_channel_layout_copy(&in, &fDecoder->ch_layout) < 0)
        return false;
    AVChannelLayout out {};
    if (fChannels > 2) {
        out = AV_CHANNEL_LAYOUT_STEREO;
        fChannels = 2;
    } else if (av_channel_layout_copy(&out, &in) < 0) {
        av_channel_layout_uninit(&in);
        return false;
    }
    const bool ready = swr_alloc_set_opts2(&fResampler, &out, AV_SAMPLE_FMT_S16, fDecoder->sample_rate, &in,
                           fDecoder->sample_fmt, fDecoder->sample_rate, 0, nullptr)
            >= 0
        && swr_init(fResampler) >= 0;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (!ready)
        return false;
    fStream = stream;
    fMpeg = IsMpegAudio(codec->id);
    fPromised = PromisedFrames(format);
    return true;
}

int64_t PlatSoundGather::PromisedFrames(const AVFormatContext* format) const
{
    const AVStream* stream = format->streams[fStream];
    if (stream->duration <= 0 || stream->duration == AV_NOPTS_VALUE
        || format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return 0;
    return av_rescale_q(stream->duration, stream->time_base, AVRational { 1, fDecoder->sample_rate });
}

void PlatSoundGather::Inspect(const AVPacket* packet)
{
    const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (time != AV_NOPTS_VALUE && packet->duration > 0) {
        // More than a packet's length missing: whole packets were passed over.
        if (fNextTime != AV_NOPTS_VALUE && time - fNextTime > packet->duration)
            NoteDecodingError();
        fNextTime = time + packet->duration;
    } else {
        fNextTime = AV_NOPTS_VALUE;
    }
    if (fMpeg) {
        const int whole = PlatMpegFrameBytes(packet->data, packet->size);
        fLastPacketCut = whole > 0 && packet->size < whole;
    }
}

bool PlatSoundGather::Drain()
{
    while (!fLost && fFrames < fMaxFrames) {
        const int received = avcodec_receive_frame(fDecoder, fFrame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            break;
        if (received < 0) {
            NoteDecodingError();
            break;
        }
        if (fFrame->decode_error_flags != 0)
            NoteDecodingError();
        fLongestFrame = std::max<int64_t>(fLongestFrame, fFrame->nb_samples);
        const int64_t room = int64_t(swr_get_out_samples(fResampler, fFrame->nb_samples));
        if (room < 0 || !Reserve(fSamples, fCapacity, (fFrames + room) * fChannels, fFrames * fChannels)) {
            av_frame_unref(fFrame);
            fLost = true;
            break;
        }
        uint8_t* dest = reinterpret_cast<uint8_t*>(fSamples.get() + fFrames * fChannels);
        const int made = swr_convert(fResampler, &dest, int(room),
            const_cast<const uint8_t**>(fFrame->extended_data), fFrame->nb_samples);
        av_frame_unref(fFrame);
        if (made < 0)
            fLost = true;
        else
            fFrames = std::min(fFrames + made, fMaxFrames);
    }
    return !fLost;
}

bool PlatSoundGather::Feed(const AVPacket* packet)
{
    if (fStream < 0 || fLost || packet->stream_index != fStream || fFrames >= fMaxFrames)
        return !fLost;
    Inspect(packet);
    // A packet the decoder will not take now is taken once its pictures are out.
    int sent;
    while ((sent = avcodec_send_packet(fDecoder, packet)) == AVERROR(EAGAIN)) {
        if (!Drain())
            return false;
        if (fFrames >= fMaxFrames)
            return true;
    }
    // A packet refused is passed over: the decoder takes up the sound at the next one it can.
    if (sent < 0)
        NoteDecodingError();
    return Drain();
}

bool PlatSoundGather::Finish(PlatDecodedSound& out)
{
    out = PlatDecodedSound();
    if (fStream < 0)
        return false;
    avcodec_send_packet(fDecoder, nullptr);
    if (!Drain() || fFrames <= 0)
        return false;
    const int64_t count = fFrames * fChannels;
    std::unique_ptr<float[]> samples(new (std::nothrow) float[size_t(count)]);
    if (!samples)
        return false;
    for (int64_t i = 0; i < count; ++i)
        samples[size_t(i)] = float(fSamples[size_t(i)]) / 32767.0f;
    fSamples.reset();
    out.samples = std::move(samples);
    out.frames = fFrames;
    out.channels = fChannels;
    out.sampleRate = fDecoder->sample_rate;
    out.damaged = fErrorAt >= 0 && fFrames > fErrorAt;
    // Cut: the decoder gave up at the end, the last frame is not whole, or less sound came than
    // the header promises with none missing within.
    const bool fallsShort = fPromised > 0 && fFrames < fMaxFrames
        && fFrames + fDecoder->sample_rate / kPromiseSlackDivisor + kPromiseSlackFrames * fLongestFrame < fPromised;
    out.brokenOff = !out.damaged && ((fErrorAt >= 0 && fFrames == fErrorAt) || fLastPacketCut || fallsShort);
    fFrames = 0;
    fCapacity = 0;
    return true;
}

bool PlatDecodeSound(const char* path, int64_t maxFrames, PlatDecodedSound& out)
{
    out = PlatDecodedSound();
    if (!path || !*path || maxFrames <= 0)
        return false;
    PlatQuietMediaLog();
    AVFormatContext* format = nullptr;
    if (PlatKindOfFile(path) != PlatFileKind::kRegular
        || PlatOpenMediaInput(&format, path) < 0)
        return false;
    PlatSoundGather gather(maxFrames);
    AVPacket* packet = av_packet_alloc();
    bool ok = packet && avformat_find_stream_info(format, nullptr) >= 0 && gather.Open(format);
    if (ok) {
        // Only the sound is read: the pictures' packets are not even parsed.
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (int(i) != gather.Stream())
                format->streams[i]->discard = AVDISCARD_ALL;
        while (ok && !gather.Full() && av_read_frame(format, packet) >= 0) {
            ok = gather.Feed(packet);
            av_packet_unref(packet);
        }
        ok = ok && gather.Finish(out);
    }
    av_packet_free(&packet);
    PlatCloseMediaInput(&format);
    return ok;
}
