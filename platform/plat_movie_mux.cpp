/*
 * Copies the first stream of a finished movie, without decoding it, into a new file beside a track
 * of 16-bit samples. PlatMuxSoundtrack opens the target through PlatAtomicFile and hands its write
 * path to CopyWithSound, which sets up both streams, writes the header, merges picture and sound
 * packets by time and ends with the trailer. The libraries' handles live in a Remux, and errors
 * travel back as negative library codes until PlatMuxSoundtrack turns them into text.
 * PlatMovieMuxOptions stands apart, as it serves the first writing of a movie too.
 */
#include "plat_movie_mux.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plat_atomic_file.h"
#include "plat_media_internal.h"
#include "plat_movie_out.h"
#include "plat_write_reason.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

namespace {

// Sound is written in packets of this many frames.
constexpr int64_t kSoundPacketFrames = 4096;

// Owns the handles of one copy, so that CopyWithSound may return at any step.
struct Remux {
    AVFormatContext* in = nullptr;
    AVFormatContext* out = nullptr;
    AVPacket* packet = nullptr;

    ~Remux()
    {
        av_packet_free(&packet);
        avformat_close_input(&in);
        // Freeing the output context does not close its file, so that comes first; after a full
        // run pb is already null here.
        if (out && out->pb)
            avio_closep(&out->pb);
        avformat_free_context(out);
    }
};

// 0, or the movie library's error.
int WriteSoundPacket(AVFormatContext* out, AVStream* st, const PlatSoundTrack& track, int64_t first)
{
    // The last packet takes what is left: 10000 frames go out as 4096, 4096 and 1808.
    const int64_t frames = std::min(kSoundPacketFrames, track.frames - first);
    const int bytes = int(frames * track.channels * 2);
    AVPacket* p = av_packet_alloc();
    if (!p || av_new_packet(p, bytes) < 0) {
        av_packet_free(&p);
        return AVERROR(ENOMEM);
    }
    std::memcpy(p->data, track.samples + first * track.channels, size_t(bytes));
    p->pts = p->dts = first;
    p->duration = frames;
    p->flags |= AV_PKT_FLAG_KEY;
    p->stream_index = st->index;
    av_packet_rescale_ts(p, AVRational { 1, track.sampleRate }, st->time_base);
    // This takes over the packet's data even when it fails, so only the empty packet is left to
    // free.
    const int written = av_interleaved_write_frame(out, p);
    av_packet_free(&p);
    return std::min(written, 0);
}

// 0, or the movie library's error; the output's own write error wins over the step that saw it.
int CopyWithSound(Remux& r, const std::string& video, PlatAtomicFile& output, const char* container,
    const PlatSoundTrack& track)
{
    PlatQuietMediaLog();
    if (avformat_open_input(&r.in, ("file:" + video).c_str(), nullptr, nullptr) < 0
        || avformat_find_stream_info(r.in, nullptr) < 0 || r.in->nb_streams < 1)
        return AVERROR_INVALIDDATA;
    AVStream* vin = r.in->streams[0];
    if (avformat_alloc_output_context2(&r.out, nullptr, container, nullptr) < 0 || !r.out)
        return AVERROR_MUXER_NOT_FOUND;
    AVStream* vout = avformat_new_stream(r.out, nullptr);
    AVStream* aout = avformat_new_stream(r.out, nullptr);
    r.packet = av_packet_alloc();
    if (!vout || !aout || !r.packet || avcodec_parameters_copy(vout->codecpar, vin->codecpar) < 0)
        return AVERROR(ENOMEM);
    // Zero lets the muxer choose its own tag for the codec rather than take the one read from the
    // input.
    vout->codecpar->codec_tag = 0;
    vout->time_base = vin->time_base;
    vout->avg_frame_rate = vin->avg_frame_rate;
    vout->r_frame_rate = vin->r_frame_rate;
    AVCodecParameters* a = aout->codecpar;
    a->codec_type = AVMEDIA_TYPE_AUDIO;
    a->codec_id = AV_CODEC_ID_PCM_S16LE;
    a->sample_rate = track.sampleRate;
    av_channel_layout_default(&a->ch_layout, track.channels);
    a->bits_per_coded_sample = 16;
    a->block_align = track.channels * 2;
    a->bit_rate = int64_t(track.sampleRate) * track.channels * 16;
    // Only a wish: writing the header may change a stream's time base, which is why packets are
    // rescaled to the stream's value afterwards.
    aout->time_base = AVRational { 1, track.sampleRate };
    if (const int opened = avio_open(&r.out->pb, ("file:" + output.WritePath()).c_str(), AVIO_FLAG_WRITE);
        opened < 0)
        return opened;
    AVDictionary* options = PlatMovieMuxOptions(container, vin->time_base.den);
    int error = avformat_write_header(r.out, &options);
    // The header call leaves the options it did not use in the dictionary.
    av_dict_free(&options);

    int64_t soundAt = 0;
    bool videoLeft = true;
    bool havePacket = false;
    while (error >= 0 && (videoLeft || soundAt < track.frames)) {
        if (videoLeft && !havePacket) {
            for (;;) {
                if (av_read_frame(r.in, r.packet) < 0) {
                    videoLeft = false;
                    break;
                }
                if (r.packet->stream_index == vin->index) {
                    havePacket = true;
                    break;
                }
                av_packet_unref(r.packet);
            }
        }
        // The earlier packet goes first, sound on a tie. At 48000 Hz and 24 pictures a second,
        // sound 0 is followed by pictures 0, 1 and 2 (up to 83.3 ms), then by the sound at 4096
        // (85.3 ms), before picture 3 at 125 ms.
        const bool soundFirst = soundAt < track.frames
            && (!havePacket
                || av_compare_ts(soundAt, AVRational { 1, track.sampleRate },
                       r.packet->dts != AV_NOPTS_VALUE ? r.packet->dts : r.packet->pts, vin->time_base) <= 0);
        if (soundFirst) {
            error = WriteSoundPacket(r.out, aout, track, soundAt);
            soundAt += kSoundPacketFrames;
        } else if (havePacket) {
            av_packet_rescale_ts(r.packet, vin->time_base, vout->time_base);
            r.packet->stream_index = vout->index;
            // The byte position belonged to the input file.
            r.packet->pos = -1;
            error = av_interleaved_write_frame(r.out, r.packet);
            havePacket = false;
            output.SyncAlong();
        }
    }
    if (error >= 0)
        error = av_write_trailer(r.out);
    // Closing frees the context that remembers a failed buffered write, so its error is read
    // before.
    const int pending = r.out->pb->error;
    const int closed = avio_closep(&r.out->pb);
    if (pending < 0)
        return pending;
    return error < 0 ? error : std::min(closed, 0);
}

} // namespace

AVDictionary* PlatMovieMuxOptions(const char* container, int timeScale)
{
    AVDictionary* options = nullptr;
    if (std::strcmp(container, "mov") == 0)
        av_dict_set_int(&options, "video_track_timescale", timeScale, 0);
    return options;
}

bool PlatMuxSoundtrack(const std::string& video, const std::string& target, const char* container,
    const PlatSoundTrack& track, std::string* failure)
{
    PlatAtomicFile file;
    if (!file.Open(target.c_str()))
        return file.TellFailure(failure);
    int error = 0;
    {
        // The inner scope closes both files before the target is committed or marked failed.
        Remux r;
        error = CopyWithSound(r, video, file, container, track);
    }
    if (error < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(error, text, sizeof text);
        file.MarkFailed(PlatMediaWriteReason(error, file.Target(), text).c_str());
    }
    return file.Commit() || file.TellFailure(failure);
}
