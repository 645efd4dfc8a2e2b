/*
 * Opens media files for demuxing, first by path alone; when that fails and a whole-box end is
 * found, once more through a custom AVIOContext whose callbacks show the file only up to that end.
 * The context's opaque pointer owns the Stretch and its FILE. AVFMT_FLAG_CUSTOM_IO marks such a
 * format, and closing relies on it to know what else to free.
 */
#include "plat_media_input.h"

#include <cstdio>
#include <new>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "plat_files.h"
#include "plat_media_internal.h"
#include "plat_movie_cut.h"

namespace {

// The file as far as end: the demuxer sees a file that stops after its last whole box.
struct Stretch {
    std::FILE* file = nullptr;
    int64_t end = 0;
    // May lie beyond end after a seek; the next read then answers end of file.
    int64_t pos = 0;
};

int ReadStretch(void* opaque, uint8_t* buf, int size)
{
    auto* s = static_cast<Stretch*>(opaque);
    const int64_t left = s->end - s->pos;
    if (left <= 0)
        return AVERROR_EOF;
    // With end 100000, pos 65536 and size 65536, left is 34464 and only that much is read.
    const size_t want = size_t(size < left ? size : left);
    if (fseeko(s->file, off_t(s->pos), SEEK_SET) != 0)
        return AVERROR(EIO);
    const size_t got = std::fread(buf, 1, want, s->file);
    if (got == 0)
        return AVERROR_EOF;
    s->pos += int64_t(got);
    return int(got);
}

int64_t SeekStretch(void* opaque, int64_t offset, int whence)
{
    auto* s = static_cast<Stretch*>(opaque);
    int64_t to = 0;
    switch (whence & ~AVSEEK_FORCE) {
    // A query that moves nothing; it gives the shortened length, so that the demuxer never looks
    // past it.
    case AVSEEK_SIZE:
        return s->end;
    case SEEK_SET:
        to = offset;
        break;
    case SEEK_CUR:
        to = s->pos + offset;
        break;
    case SEEK_END:
        to = s->end + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (to < 0)
        return AVERROR(EINVAL);
    s->pos = to;
    return to;
}

void FreeStretch(AVIOContext*& io)
{
    if (!io)
        return;
    auto* s = static_cast<Stretch*>(io->opaque);
    if (s && s->file)
        std::fclose(s->file);
    delete s;
    // Freed through the context, since libavformat may have replaced the buffer it was given.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

int OpenStretch(AVFormatContext** format, const char* path, int64_t end)
{
    constexpr int kBufferBytes = 64 * 1024;
    auto* s = new (std::nothrow) Stretch;
    if (!s)
        return AVERROR(ENOMEM);
    s->file = PlatOpenForReading(path);
    s->end = end;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
    AVIOContext* io = buffer && s->file
        ? avio_alloc_context(buffer, kBufferBytes, 0, s, ReadStretch, nullptr, SeekStretch)
        : nullptr;
    if (!io) {
        av_free(buffer);
        if (s->file)
            std::fclose(s->file);
        delete s;
        return AVERROR(ENOMEM);
    }
    *format = avformat_alloc_context();
    if (!*format) {
        FreeStretch(io);
        return AVERROR(ENOMEM);
    }
    (*format)->pb = io;
    (*format)->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The name stays the file's: what is said of the file (cut short) is judged from it.
    const int opened = avformat_open_input(format, path, nullptr, nullptr);
    // A failed open frees the format but not a caller's own pb, which is released here.
    if (opened < 0)
        FreeStretch(io);
    return opened;
}

} // namespace

int PlatOpenMediaInput(AVFormatContext** format, const char* path)
{
    PlatQuietMediaLog();
    const int opened = avformat_open_input(format, path, nullptr, nullptr);
    if (opened >= 0)
        return opened;
    const int64_t end = PlatMovieWholeBoxesEnd(path);
    return end > 0 ? OpenStretch(format, path, end) : opened;
}

void PlatCloseMediaInput(AVFormatContext** format)
{
    if (!format || !*format)
        return;
    // Read before the close, which frees the format; a plainly opened file leaves io null, its pb
    // being closed by libavformat.
    AVIOContext* io = ((*format)->flags & AVFMT_FLAG_CUSTOM_IO) ? (*format)->pb : nullptr;
    avformat_close_input(format);
    FreeStretch(io);
}
