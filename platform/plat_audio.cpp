/*
 * Plays sound through PortAudio's default output device. The library is started first; a stream is
 * then opened, started, stopped and closed, and the library is stopped last. The PlatAudioStream
 * made on opening is also the user pointer PortAudio passes to Callback, which hands each buffer
 * on to the caller's render function. Starting the library and opening a stream both run under
 * QuietStderr.
 */
#include "plat_audio.h"

#include <cstdio>
#include <fcntl.h>
#include <new>
#include <portaudio.h>
#include <unistd.h>

#include "plat_unblocking_output.h"

struct PlatAudioStream {
    PaStream* stream = nullptr;
    PlatAudioRender render = nullptr;
    void* user = nullptr;
};

namespace {

// The device probe of the sound drivers writes its complaints straight to stderr; without a
// device they are noise, so stderr points at /dev/null for the length of a probe.
class QuietStderr {
public:
    QuietStderr()
    {
        // Text buffered until now must go out before descriptor 2 is switched to /dev/null.
        std::fflush(stderr);
        // The copy is numbered 3 or higher, so it never lands on a standard descriptor that
        // happens to be closed.
        fSaved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (fSaved >= 0 && null >= 0) {
            // The program's own lines, queued before or during the probe, are not the drivers'.
            PlatSendUnblockingOutputTo(STDERR_FILENO, fSaved);
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0)
            close(null);
    }
    ~QuietStderr()
    {
        std::fflush(stderr);
        if (fSaved >= 0) {
            dup2(fSaved, STDERR_FILENO);
            PlatSendUnblockingOutputTo(STDERR_FILENO, -1);
            close(fSaved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int fSaved = -1;
};

int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
    PaStreamCallbackFlags, void* user)
{
    auto* s = static_cast<PlatAudioStream*>(user);
    s->render(s->user, static_cast<float*>(output), frames);
    return paContinue;
}

} // namespace

bool PlatAudioStart()
{
    QuietStderr quiet;
    return Pa_Initialize() == paNoError;
}

void PlatAudioStop()
{
    Pa_Terminate();
}

PlatAudioStream* PlatAudioOpenOutput(int32_t channels, double sampleRate, PlatAudioRender render, void* user)
{
    if (channels <= 0 || sampleRate <= 0 || !render)
        return nullptr;
    auto* s = new (std::nothrow) PlatAudioStream;
    if (!s)
        return nullptr;
    s->render = render;
    s->user = user;
    PaError error;
    {
        QuietStderr quiet;
        // No input channels, and paFloat32 without the non-interleaved flag: the output is one
        // interleaved block, which is why Callback can cast it to float*.
        error = Pa_OpenDefaultStream(&s->stream, 0, channels, paFloat32, sampleRate, 256, Callback, s);
    }
    if (error != paNoError) {
        delete s;
        return nullptr;
    }
    return s;
}

bool PlatAudioStartStream(PlatAudioStream* stream)
{
    return stream && Pa_StartStream(stream->stream) == paNoError;
}

void PlatAudioStopStream(PlatAudioStream* stream)
{
    // Pa_IsStreamActive answers 1 for active, 0 for not and a negative number for an error, so an
    // error does not count as running.
    if (stream && Pa_IsStreamActive(stream->stream) == 1)
        Pa_StopStream(stream->stream);
}

void PlatAudioCloseStream(PlatAudioStream* stream)
{
    if (!stream)
        return;
    // Closing comes before the delete, since Callback reads the object for as long as the stream
    // runs.
    Pa_CloseStream(stream->stream);
    delete stream;
}
