// The audio mixdown: every audible audio layer and movie sound track of a frame range mixed into one 44.1 kHz 16-bit
// stereo WAV file, with animated levels, jumps and stereo positions.

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

#include <sndfile.h>

#include "audiolayer.h"
#include "imagelayer.h"
#include "plat_atomic_file.h"
#include "qv_arraylist.h"
#include "qv_sound_clip.h"
#include "sound_file_open.h"
#include "vorndoc.h"

namespace {

constexpr int32_t kOutputRate = 44100;
constexpr int32_t kMaxSources = 64;
// Interleaved output floats a mixdown may hold: a little over three hours.
constexpr int64_t kMaxOutputFloats = int64_t(2) * kOutputRate * 3600 * 3;

struct Source {
    AudioLayer* layer;
    const QV_SoundClip* sound;
    int32_t channels;
    double offset;
    int64_t readIndex;
    double position;
    double ratio;
    double speed;
    float level;
    float pan;
};

int64_t LowerToFrame(int64_t index, int32_t channels)
{
    const int64_t rem = index % channels;
    return rem < 0 ? index - rem - channels : index - rem;
}

// Left and right gains of a stereo position: the far side fades out over two units.
void PanGains(float p, float& left, float& right)
{
    left = 1;
    right = 1;
    if (std::fabs(p) <= 0.000001f)
        return;
    if (p > 0)
        left = p > 2 ? 0 : 1 - p / 2;
    else
        right = p < -2 ? 0 : 1 + p / 2;
}

// Levels, positions and the sound's timing at a document frame; the read position follows
// a jump.
void UpdateSource(Source& s, int32_t frame, double t, double fps)
{
    s.level = s.layer->GetAudioLevel(frame);
    s.pan = s.layer->GetStereoPosition(frame);
    // The offset between the timeline and the sound: the frame's start against where the
    // sound plays at that frame.
    const double n = (frame - 1) / fps - s.layer->AudioTimeAt(frame, float(1 / fps));
    if (std::fabs(n - s.offset) <= 0.0001)
        return;
    s.offset = n;
    const double index = std::llround((t - n) * s.speed * s.sound->SampleRate() * s.channels);
    s.readIndex = LowerToFrame(int64_t(index), s.channels);
    s.position = double(s.readIndex);
}

// A movie's own frame rate, and with it the speed its sound plays at, is known once the movie is
// open: a movie layer that has not been drawn yet opens it here. Its sound comes with the count of
// its pictures, which the mix waits for.
void OpenMovie(ImageLayer* layer)
{
    if (layer->IsMovieLayer() && !layer->fMovie.IsOpen())
        layer->LoadMedia(32);
    layer->FinishMovieCount();
}

// The layers that may sound: the audio layers, and the movie layers too, whose sound track may
// not be read yet (a document read from its file takes a movie's sound when the movie opens, the
// editor's when its count ends); GatherSources opens them and keeps those with sound. The count of
// layers that already sound.
int32_t CollectSoundLayers(VornDoc& doc, QV_ArrayList& layers)
{
    doc.CollectAudioLayers(layers, nullptr);
    const int32_t sounding = layers.fCount;
    QV_ArrayList movies;
    doc.CollectMovieLayers(movies, nullptr);
    for (int32_t i = 0; i < movies.fCount; i++)
        if (!layers.Contains(movies.fItems[i]))
            layers.Append(movies.fItems[i]);
    return sounding;
}

int32_t GatherSources(QV_ArrayList& layers, Source* sources)
{
    int32_t count = 0;
    for (int32_t i = 0; i < layers.fCount && count < kMaxSources; i++) {
        // Audio layers and the movie layers that carry a sound track: both are audio layers.
        VornLayer* layer = static_cast<VornLayer*>(layers.fItems[i]);
        if (!layer->fVisible || LeftOutOfOutput(layer))
            continue;
        if (layer->LayerType() == LT_IMAGE)
            OpenMovie(static_cast<ImageLayer*>(layer));
        AudioLayer* audio = static_cast<AudioLayer*>(layer);
        const QV_SoundClip* sound = audio->Sound();
        if (!sound || audio->IsSilent() || sound->Channels() < 1 || sound->SampleRate() < 1)
            continue;
        Source& s = sources[count++];
        s.layer = audio;
        s.sound = sound;
        s.channels = sound->Channels();
        // Never a timing offset: the first frame update places the read position.
        s.offset = std::numeric_limits<double>::infinity();
        s.readIndex = 0;
        s.position = 0;
        s.ratio = double(sound->SampleRate()) / kOutputRate;
        s.speed = audio->PlaybackRate();
        s.level = 0;
        s.pan = 0;
    }
    return count;
}

void MixSample(Source* sources, int32_t count, float* out)
{
    float left = 0;
    float right = 0;
    for (int32_t i = 0; i < count; i++) {
        Source& s = sources[i];
        const int64_t at = s.readIndex;
        if (at >= 0 && at < s.sound->fSampleCount && s.level != 0) {
            const float a = s.sound->fSamples[at];
            const float b = s.channels == 2 && at + 1 < s.sound->fSampleCount ? s.sound->fSamples[at + 1] : a;
            float gl, gr;
            PanGains(s.pan, gl, gr);
            left += a * gl * s.level;
            right += b * gr * s.level;
        }
        // Nearest lower sample: no interpolation between source samples.
        s.position += s.speed * s.ratio * s.channels;
        if (s.position >= double(s.readIndex + s.channels))
            s.readIndex = LowerToFrame(int64_t(std::floor(s.position)), s.channels);
    }
    // Loud sounds together go beyond full scale: held at its edge rather than wrapping round
    // to the other side in the 16-bit file, which sounds as a crack of noise.
    out[0] = FullScale(left);
    out[1] = FullScale(right);
}

// The sound library writes through the file writer's stream, so that its failures are the
// writer's, with its reason.
sf_count_t StreamLength(void* file)
{
    FILE* stream = static_cast<FILE*>(file);
    const off_t here = ftello(stream);
    fseeko(stream, 0, SEEK_END);
    const off_t end = ftello(stream);
    fseeko(stream, here, SEEK_SET);
    return end;
}

sf_count_t StreamSeek(sf_count_t offset, int whence, void* file)
{
    FILE* stream = static_cast<FILE*>(file);
    return fseeko(stream, off_t(offset), whence) == 0 ? ftello(stream) : -1;
}

sf_count_t StreamRead(void* data, sf_count_t count, void* file)
{
    return sf_count_t(std::fread(data, 1, size_t(count), static_cast<FILE*>(file)));
}

sf_count_t StreamWrite(const void* data, sf_count_t count, void* file)
{
    return sf_count_t(std::fwrite(data, 1, size_t(count), static_cast<FILE*>(file)));
}

sf_count_t StreamTell(void* file)
{
    return ftello(static_cast<FILE*>(file));
}

bool WriteWav(const char* path, const float* samples, int64_t count, std::string* failure)
{
    PlatAtomicFile out;
    if (!out.Open(path))
        return out.TellFailure(failure);
    SF_INFO info {};
    info.samplerate = kOutputRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SF_VIRTUAL_IO calls { StreamLength, StreamSeek, StreamRead, StreamWrite, StreamTell };
    SNDFILE* file = OpenSoundFileVirtual(&calls, SFM_WRITE, &info, out.File());
    if (!file) {
        out.MarkFailed("the sound could not be written");
        return out.TellFailure(failure);
    }
    const bool written = sf_write_float(file, samples, count) == count;
    if (sf_close(file) != 0 || !written)
        out.MarkFailed("the sound could not be written");
    return out.Commit() || out.TellFailure(failure);
}

} // namespace

bool VornDoc::MixdownAudio(int32_t start, int32_t end, const char* path, std::string* failure)
{
    if (failure)
        failure->clear();
    if (!path || !*path)
        return false;
    QV_ArrayList layers;
    const int32_t sounding = CollectSoundLayers(*this, layers);
    if (layers.fCount == 0)
        return false;
    const double fps = fFps > 0 ? fFps : 24;
    const double frames = double(int64_t(end) - start + 1);
    const int64_t n = std::llround(frames / fps * kOutputRate);
    if (n < 1 || 2 * n > kMaxOutputFloats)
        return false;
    std::unique_ptr<float[]> buffer(new (std::nothrow) float[size_t(2 * n)]);
    if (!buffer) {
        if (failure)
            *failure = "there is not enough memory to mix the sound";
        return false;
    }

    Source sources[kMaxSources];
    const int32_t count = GatherSources(layers, sources);
    // Movies without sound make no sound track of silence.
    if (count == 0 && sounding == 0)
        return false;
    const double t0 = (start - 1) / fps;
    int32_t frame = 0;
    for (int64_t k = 0; k < n; k++) {
        const double t = t0 + double(k) / kOutputRate;
        // The frame whose span holds t: frame f lasts from (f - 1) / fps to f / fps.
        const int32_t f = int32_t(std::floor(t * fps + 1e-9)) + 1;
        if (k == 0 || f != frame) {
            frame = f;
            for (int32_t i = 0; i < count; i++)
                UpdateSource(sources[i], f, t, fps);
        }
        MixSample(sources, count, &buffer[size_t(2 * k)]);
    }

    return WriteWav(path, buffer.get(), 2 * n, failure);
}
