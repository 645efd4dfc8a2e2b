// Counting a movie's pictures: once through its packets, decoding only where packets and
// pictures may differ; in the background when asked, gathering the sound on the way.

#include <algorithm>
#include <cmath>
#include <vector>

#include "plat_files.h"
#include "plat_media_internal.h"
#include "plat_movie_cut.h"
#include "plat_movie_in_state.h"

bool PlatMovieIn::State::CountFrames()
{
    cutShort = PlatMovieCutShort(format->url, format->iformat->name);
    const int flags = format->iformat->flags;
    const bool indexless = (flags & AVFMT_TS_DISCONT) && !(flags & AVFMT_NO_BYTE_SEEK);
    bool hidden = false;
    std::vector<size_t> untimed;
    // The other streams' packets are not even parsed.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != stream && (!sound || int(i) != sound->Stream()))
            format->streams[i]->discard = AVDISCARD_ALL;
    while (av_read_frame(format, packet) >= 0) {
        NoteProgress();
        if (Stopped()) {
            av_packet_unref(packet);
            return false;
        }
        if (sound && packet->stream_index == sound->Stream())
            sound->Feed(packet);
        if (packet->stream_index == stream) {
            if (packet->flags & AV_PKT_FLAG_DISCARD)
                hidden = true;
            else {
                if (packet->pts == AV_NOPTS_VALUE) {
                    timed = false;
                    untimed.push_back(times.size());
                }
                // Untimed packets only need a place for the count; their times are never used.
                times.push_back(packet->pts != AV_NOPTS_VALUE ? packet->pts : int64_t(times.size()));
                packetDts.push_back(packet->dts);
                if (packet->flags & AV_PKT_FLAG_KEY)
                    keyPackets.push_back(times.size() - 1);
            }
            const int64_t keyTime = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (indexless && (packet->flags & AV_PKT_FLAG_KEY) && packet->pos >= 0
                && keyTime != AV_NOPTS_VALUE)
                keys.push_back({ keyTime, packet->pos });
        }
        av_packet_unref(packet);
    }
    byKeyPlaces = indexless && !keys.empty();
    if (!timed && indexless && !hidden)
        timed = timesGiven = TimeUntimedPackets(untimed);
    // The sound is gathered; the pictures' ends are decoded only when the packets are.
    if (sound)
        format->streams[sound->Stream()]->discard = AVDISCARD_ALL;
    std::vector<int64_t> packetTimes = times;
    std::sort(times.begin(), times.end());
    if (std::adjacent_find(times.begin(), times.end()) != times.end())
        timed = false;
    // A file whose packets carry no times of their own is not entered by time either (an AVI
    // file cut before its index seeks nowhere).
    seeksByTime = timed || indexless;
    // A packet is not always a picture there: only the decoder knows which ones are shown. Where
    // every packet is timed apart from the others, the packets are the pictures except at the
    // stream's ends (pictures referring to pictures cut away before, a picture cut short after),
    // so only the ends are decoded; anything else is decoded whole.
    if (hidden || (indexless && (!timed || !byKeyPlaces)))
        return CountPictures();
    if (!Rewind())
        return false;
    if (times.empty())
        return true;
    if (timed && !indexless && DecodeNext()) {
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
            shift = frame->best_effort_timestamp - times.front();
        av_frame_unref(frame);
    }
    // Only which pictures come out counts here, not what they look like.
    decoder->skip_idct = AVDISCARD_ALL;
    decoder->skip_loop_filter = AVDISCARD_ALL;
    const bool kept = timed ? KeepDecodedEnds(packetTimes) : DropUndecodedTail();
    decoder->skip_idct = AVDISCARD_DEFAULT;
    decoder->skip_loop_filter = AVDISCARD_DEFAULT;
    if (!kept)
        return CountPictures();
    return Rewind();
}

bool PlatMovieIn::State::TimeUntimedPackets(const std::vector<size_t>& untimed)
{
    const size_t n = packetDts.size();
    if (untimed.empty() || untimed.size() >= n || times.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (packetDts[i] == AV_NOPTS_VALUE || (i > 0 && packetDts[i] <= packetDts[i - 1]))
            return false;
    std::vector<bool> isUntimed(n, false);
    for (size_t i : untimed)
        isUntimed[i] = true;
    int64_t firstTime = INT64_MAX;
    for (size_t i = 0; i < n; ++i)
        if (!isUntimed[i])
            firstTime = std::min(firstTime, times[i]);
    // The pictures' times are their decoding times put off by the reordering delay, which the
    // earliest timed picture shows.
    const int64_t delay = firstTime - packetDts.front();
    if (delay < 0)
        return false;
    std::vector<bool> taken(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (isUntimed[i])
            continue;
        const auto at = std::lower_bound(packetDts.begin(), packetDts.end(), times[i] - delay);
        if (at == packetDts.end() || *at != times[i] - delay || taken[size_t(at - packetDts.begin())])
            return false;
        taken[size_t(at - packetDts.begin())] = true;
    }
    // Each time no timed picture took is an untimed picture's, in the order they come.
    size_t k = 0;
    for (size_t j = 0; j < n; ++j) {
        if (taken[j])
            continue;
        if (k == untimed.size())
            return false;
        times[untimed[k++]] = packetDts[j] + delay;
    }
    return k == untimed.size();
}

bool PlatMovieIn::State::DecodeTimes(
    int64_t until, std::vector<int64_t>& decoded, bool entered, int64_t& untimedPictures)
{
    bool timedYet = false;
    sinceBroken = -1;
    while (!Stopped() && DecodeNext()) {
        NotePicture();
        const int64_t t = frame->best_effort_timestamp;
        av_frame_unref(frame);
        if (t == AV_NOPTS_VALUE) {
            if (!timesGiven)
                return false;
            // The decoder times such a picture only from the pictures around it: the first ones
            // after a key place entered are the group entered, which is not judged; any other
            // is one of the pictures whose time was given.
            if (!entered || timedYet)
                ++untimedPictures;
            continue;
        }
        timedYet = true;
        decoded.push_back(t - shift);
        if (t - shift >= until)
            return true;
    }
    EndOfPictures();
    return true;
}

bool PlatMovieIn::State::KeepDecodedEnds(const std::vector<int64_t>& packetTimes)
{
    std::vector<int64_t> decoded;
    int64_t untimedPictures = 0;
    // The head: every picture of the packets before the second key packet comes out before
    // that key picture does.
    const size_t second = keyPackets.size() > 1 ? keyPackets[1] : packetTimes.size();
    const int64_t headEnd = second < packetTimes.size() ? packetTimes[second] : INT64_MAX;
    if (!Rewind() || !DecodeTimes(headEnd, decoded, false, untimedPictures) || Stopped())
        return false;
    std::vector<int64_t> judged(packetTimes.begin(), packetTimes.begin() + std::ptrdiff_t(second));
    // The tail: from the key packet before the last one on, so that pictures of the last group
    // referring to the one before it decode as they do in order.
    if (keyPackets.size() > 1 && second < packetTimes.size()) {
        const size_t last = keyPackets.back();
        const size_t before = keyPackets[keyPackets.size() - 2];
        const int64_t from = packetTimes[before];
        bool entered = false;
        if (byKeyPlaces) {
            for (size_t k = keys.size(); k-- > 0 && !entered;)
                if (keys[k].time <= from)
                    entered = SeekBytes(keys[k].pos);
        } else
            entered = Seek(from);
        if (!entered || !DecodeTimes(INT64_MAX, decoded, true, untimedPictures) || Stopped())
            return false;
        judged.insert(
            judged.end(), packetTimes.begin() + std::ptrdiff_t(std::max(last, second)), packetTimes.end());
    }
    std::sort(decoded.begin(), decoded.end());
    decoded.erase(std::unique(decoded.begin(), decoded.end()), decoded.end());
    // A decoded picture no packet named: the packets are not the pictures after all.
    for (int64_t t : decoded)
        if (!std::binary_search(times.begin(), times.end(), t))
            return false;
    std::sort(judged.begin(), judged.end());
    const auto missing = [&](int64_t t) {
        return std::binary_search(judged.begin(), judged.end(), t)
            && !std::binary_search(decoded.begin(), decoded.end(), t);
    };
    // The packets judged whose time no decoded picture had are the untimed pictures, when as
    // many came out; fewer came out of them than of their packets cannot be told apart.
    const int64_t unmatched = std::count_if(times.begin(), times.end(), missing);
    if (untimedPictures > 0)
        return unmatched == untimedPictures;
    times.erase(std::remove_if(times.begin(), times.end(), missing), times.end());
    return true;
}

bool PlatMovieIn::State::CountPictures()
{
    times.clear();
    timed = false;
    shift = 0;
    if (!Rewind())
        return false;
    bool allTimed = true;
    // Only which pictures come out counts here, not what they look like.
    decoder->skip_idct = AVDISCARD_ALL;
    decoder->skip_loop_filter = AVDISCARD_ALL;
    sinceBroken = -1;
    while (DecodeNext()) {
        NoteProgress();
        if (Stopped()) {
            av_frame_unref(frame);
            return false;
        }
        NotePicture();
        const int64_t t = frame->best_effort_timestamp;
        if (t == AV_NOPTS_VALUE)
            allTimed = false;
        times.push_back(t != AV_NOPTS_VALUE ? t : int64_t(times.size()));
        av_frame_unref(frame);
    }
    EndOfPictures();
    decoder->skip_idct = AVDISCARD_DEFAULT;
    decoder->skip_loop_filter = AVDISCARD_DEFAULT;
    std::sort(times.begin(), times.end());
    // Without key places such a stream is only entered at its start: its seeks by time land
    // roughly.
    timed = allTimed && seeksByTime && std::adjacent_find(times.begin(), times.end()) == times.end()
        && (byKeyPlaces || !(format->iformat->flags & AVFMT_TS_DISCONT));
    return Rewind();
}

bool PlatMovieIn::State::DropUndecodedTail()
{
    // Decoded from the key packet before the last one, so that pictures of the last group
    // referring to the one before it decode as they do in order.
    const size_t last = keyPackets.empty() ? 0 : keyPackets.back();
    const size_t from = keyPackets.size() > 1 ? keyPackets[keyPackets.size() - 2] : 0;
    if (packetDts[from] == AV_NOPTS_VALUE
        || !std::is_sorted(packetDts.begin() + std::ptrdiff_t(from), packetDts.end()))
        return false;
    avcodec_flush_buffers(decoder);
    if (av_seek_frame(format, stream, packetDts[from], AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Each packet sent is timed by its place, which the decoder hands on to the picture it
    // starts: the pictures name the packets that gave them, whatever order they come out in.
    int64_t place = -1;
    int64_t pictures = 0;
    const auto take = [&] {
        if (frame->pts != AV_NOPTS_VALUE && frame->pts >= int64_t(last))
            ++pictures;
        av_frame_unref(frame);
    };
    bool drained = false;
    while (!drained && !Stopped()) {
        const int got = avcodec_receive_frame(decoder, frame);
        if (got == 0) {
            take();
            continue;
        }
        if (got != AVERROR(EAGAIN))
            break;
        if (av_read_frame(format, packet) < 0) {
            avcodec_send_packet(decoder, nullptr);
            while (avcodec_receive_frame(decoder, frame) == 0)
                take();
            drained = true;
            continue;
        }
        if (packet->stream_index == stream && !(packet->flags & AV_PKT_FLAG_DISCARD)) {
            if (place < 0) {
                const auto at = std::lower_bound(
                    packetDts.begin() + std::ptrdiff_t(from), packetDts.end(), packet->dts);
                if (at == packetDts.end() || *at != packet->dts || size_t(at - packetDts.begin()) > last) {
                    av_packet_unref(packet);
                    return false;
                }
                place = int64_t(at - packetDts.begin());
            }
            packet->pts = place++;
            avcodec_send_packet(decoder, packet);
        }
        av_packet_unref(packet);
    }
    // Fewer pictures than packets from the last key packet on is the stream's end cut short, or
    // pictures referring to what was not decoded: which, only decoding the whole stream tells.
    return !Stopped() && place == int64_t(packetDts.size()) && pictures == place - int64_t(last);
}

void PlatMovieIn::State::NotePicture()
{
    if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT))
        sinceBroken = 0;
    else if (sinceBroken >= 0)
        ++sinceBroken;
}

void PlatMovieIn::State::EndOfPictures()
{
    // The last packet's picture comes out within the decoder's reordering delay of the end.
    if ((format->iformat->flags & AVFMT_TS_DISCONT) && sinceBroken >= 0 && !Stopped()
        && sinceBroken <= decoder->has_b_frames)
        cutShort = true;
    sinceBroken = -1;
}

void PlatMovieIn::State::NoteProgress()
{
    if (bytesRead && format->pb)
        bytesRead->store(avio_tell(format->pb), std::memory_order_relaxed);
}

int64_t PlatMovieIn::State::EstimatedFrames() const
{
    const AVStream* st = format->streams[stream];
    if (st->nb_frames > 0)
        return st->nb_frames;
    double seconds = -1;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        seconds = double(st->duration) * av_q2d(st->time_base);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        seconds = double(format->duration) / AV_TIME_BASE;
    if (seconds <= 0 || frameRate <= 0 || !std::isfinite(seconds * frameRate))
        return 1;
    return std::max<int64_t>(1, std::llround(std::min(seconds * frameRate, 1e9)));
}

bool PlatMovieIn::State::ReadProvisional(int64_t n)
{
    if (n == next && next >= 0)
        return DecodeNext();
    const AVStream* st = format->streams[stream];
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const bool byteSeek = !(format->iformat->flags & AVFMT_NO_BYTE_SEEK);
    if (n == 0) {
        // Streams without an index come in order only from their first byte.
        if (!(byteSeek && (format->iformat->flags & AVFMT_TS_DISCONT) ? SeekBytes(0) : Seek(start)))
            return false;
        return DecodeNext();
    }
    // Until the pictures are counted, a frame is the picture shown at its time by the rate.
    if (frameRate <= 0)
        return false;
    const int64_t target = start
        + av_rescale_q(int64_t(std::llround(double(n) / frameRate * AV_TIME_BASE)),
            AVRational { 1, AV_TIME_BASE }, st->time_base);
    const int64_t halfFrame = av_rescale_q(
        int64_t(0.5 / frameRate * AV_TIME_BASE), AVRational { 1, AV_TIME_BASE }, st->time_base);
    if (!Seek(target))
        return false;
    while (DecodeNext()) {
        const int64_t t = frame->best_effort_timestamp;
        if (t == AV_NOPTS_VALUE || t + halfFrame >= target)
            return true;
        av_frame_unref(frame);
    }
    return false;
}

void PlatMovieIn::Counter::Run()
{
    // The owner learns that a count runs (it may have started in the middle of a drawing).
    if (woken)
        woken(context);
    try {
        Count();
    } catch (...) {
        // Memory ran out on the way (the times of a very long movie, its sound): the count ends
        // untaken, as a stopped one does, and the movie keeps the length its file gives.
        counted.reset();
        sound.reset();
    }
    finished.store(true, std::memory_order_release);
    if (woken)
        woken(context);
}

void PlatMovieIn::Counter::Count()
{
    auto s = std::make_unique<State>();
    const char* failure = nullptr;
    std::unique_ptr<PlatSoundGather> gather;
    if (!s->OpenStream(path.c_str(), failure))
        return;
    if (soundFrames > 0) {
        gather = std::make_unique<PlatSoundGather>(soundFrames);
        if (!gather->Open(s->format))
            gather.reset();
    }
    s->stop = &stop;
    s->bytesRead = &bytesRead;
    s->sound = gather.get();
    if (!s->CountFrames())
        return;
    s->stop = nullptr;
    s->bytesRead = nullptr;
    s->sound = nullptr;
    if (gather) {
        auto gathered = std::make_unique<PlatDecodedSound>();
        if (gather->Finish(*gathered))
            sound = std::move(gathered);
    }
    counted = std::move(s);
}

namespace {

// The stream opened for its first pictures, its length the stream's estimate; null when it does
// not open.
std::unique_ptr<PlatMovieIn::State> OpenProvisional(const char* path, const char*& failure)
{
    if (!path || PlatKindOfFile(path) != PlatFileKind::kRegular)
        return nullptr;
    PlatQuietMediaLog();
    auto s = std::make_unique<PlatMovieIn::State>();
    if (!s->OpenStream(path, failure))
        return nullptr;
    s->provisional = true;
    s->estimate = s->EstimatedFrames();
    s->timed = false;
    if (!s->GivesItsPicture(failure))
        return nullptr;
    return s;
}

} // namespace

bool PlatMovieIn::OpenEstimating(const char* path)
{
    Close();
    fFailure = nullptr;
    fState = OpenProvisional(path, fFailure);
    return fState != nullptr;
}

bool PlatMovieIn::OpenCounting(const char* path, int64_t soundFrames, void (*woken)(void*), void* context)
{
    Close();
    fFailure = nullptr;
    auto s = OpenProvisional(path, fFailure);
    if (!s)
        return false;
    auto c = std::make_unique<Counter>();
    c->path = path;
    c->soundFrames = soundFrames;
    c->woken = woken;
    c->context = context;
    c->fileSize = s->format->pb ? avio_size(s->format->pb) : 0;
    Counter* raw = c.get();
    if (!c->thread.Start("movie count", [raw] { raw->Run(); }))
        return false;
    fState = std::move(s);
    fCounter = std::move(c);
    return true;
}

bool PlatMovieIn::CutShort() const
{
    return fState && !fState->provisional && fState->cutShort;
}

bool PlatMovieIn::Counting() const
{
    return fCounter != nullptr;
}

float PlatMovieIn::CountProgress() const
{
    if (!fCounter)
        return 1;
    if (fCounter->fileSize <= 0)
        return 0;
    const double f = double(fCounter->bytesRead.load(std::memory_order_relaxed)) / double(fCounter->fileSize);
    return float(std::clamp(f, 0.0, 1.0));
}

bool PlatMovieIn::TakeCount(PlatDecodedSound* sound)
{
    if (!fCounter || !fCounter->finished.load(std::memory_order_acquire))
        return false;
    return FinishCount(sound);
}

bool PlatMovieIn::FinishCount(PlatDecodedSound* sound)
{
    if (!fCounter)
        return false;
    fCounter->thread.Join();
    if (fCounter->counted)
        fState = std::move(fCounter->counted);
    if (sound && fCounter->sound)
        *sound = std::move(*fCounter->sound);
    fCounter.reset();
    return true;
}

void PlatMovieIn::StopCounting()
{
    if (!fCounter)
        return;
    fCounter->stop.store(true, std::memory_order_relaxed);
    fCounter->thread.Join();
    fCounter.reset();
}
