/*
 * Picks a reader from the file's media type and forwards calls to it. Open fills at most one of
 * fAvi and fQt, and the other methods test fAvi first, then fQt, then fall back to fixed answers.
 * A count that has ended must be taken through TakeCount or FinishCount, because the readers hold
 * copies of the length and rate that only then are refreshed.
 */
#include "qv_movie_reader.h"

#include "file_kinds.h"
#include "qv_avi_reader.h"
#include "qv_path.h"
#include "qv_pixelbuffer.h"
#include "qv_qt_movie_reader.h"

QV_MovieReader::QV_MovieReader() = default;

QV_MovieReader::~QV_MovieReader()
{
    Close();
}

bool QV_MovieReader::Open(const char* path, const MovieCountRequest* counting)
{
    Close();
    fFailure = nullptr;
    if (!path)
        return false;
    const QV_Path p(path);
    if (MediaTypeOf(p) != "video")
        return false;
    if (MimeTypeOf(p) == "video/x-msvideo") {
        // Held locally until it opens, so a reader that failed never reaches fAvi and IsOpen can
        // go by the pointers alone.
        auto avi = std::make_unique<QV_AviReader>();
        if (avi->Open(path, counting)) {
            fAvi = std::move(avi);
            return true;
        }
        fFailure = avi->fMovie.Failure();
    }
    auto qt = std::make_unique<QV_QtMovieReader>();
    if (!qt->Open(path, counting)) {
        // The general reader's reason replaces the one from the AVI attempt only when it has one
        // of its own.
        if (qt->fMovie.Failure())
            fFailure = qt->fMovie.Failure();
        return false;
    }
    fQt = std::move(qt);
    return true;
}

const char* QV_MovieReader::Failure() const
{
    return fFailure;
}

bool QV_MovieReader::Counting() const
{
    return fAvi ? fAvi->fMovie.Counting() : fQt && fQt->fMovie.Counting();
}

float QV_MovieReader::CountProgress() const
{
    return fAvi ? fAvi->fMovie.CountProgress() : fQt ? fQt->fMovie.CountProgress() : 1.0f;
}

bool QV_MovieReader::TakeCount(PlatDecodedSound* sound)
{
    if (fAvi && fAvi->fMovie.TakeCount(sound)) {
        // Without this, FrameCount would go on answering the estimate and GetFrame would wrap
        // frame numbers at the old length.
        fAvi->TakeLength();
        return true;
    }
    if (fQt && fQt->fMovie.TakeCount(sound)) {
        fQt->TakeLength();
        return true;
    }
    return false;
}

bool QV_MovieReader::FinishCount(PlatDecodedSound* sound)
{
    // Differs from TakeCount only in waiting, so the calling thread may block here.
    if (fAvi && fAvi->fMovie.FinishCount(sound)) {
        fAvi->TakeLength();
        return true;
    }
    if (fQt && fQt->fMovie.FinishCount(sound)) {
        fQt->TakeLength();
        return true;
    }
    return false;
}

void QV_MovieReader::StopCounting()
{
    if (fAvi)
        fAvi->fMovie.StopCounting();
    if (fQt)
        fQt->fMovie.StopCounting();
}

void QV_MovieReader::Close()
{
    fAvi.reset();
    fQt.reset();
}

void QV_MovieReader::TakeFrom(QV_MovieReader& other)
{
    // Frees this object's own reader first; moving the pointers then leaves other with neither,
    // which is what IsOpen calls closed.
    Close();
    fAvi = std::move(other.fAvi);
    fQt = std::move(other.fQt);
    fFailure = other.fFailure;
    other.fFailure = nullptr;
}

bool QV_MovieReader::IsOpen() const
{
    return fAvi || fQt;
}

int32_t QV_MovieReader::Width() const
{
    return fAvi ? fAvi->fWidth : fQt ? fQt->fWidth : 8;
}

int32_t QV_MovieReader::Height() const
{
    return fAvi ? fAvi->fHeight : fQt ? fQt->fHeight : 8;
}

float QV_MovieReader::FrameRate() const
{
    return fAvi ? fAvi->fFrameRate : fQt ? fQt->fFrameRate : 30.0f;
}

int32_t QV_MovieReader::FrameCount() const
{
    return fAvi ? fAvi->fLength : fQt ? fQt->fFrameCount : 1;
}

bool QV_MovieReader::CutShort() const
{
    return fAvi ? fAvi->fMovie.CutShort() : fQt && fQt->fMovie.CutShort();
}

void QV_MovieReader::GetFrame(const QV_PixelBuffer& raster, int32_t n)
{
    if (fAvi)
        fAvi->GetFrame(raster, n);
    else if (fQt)
        fQt->GetFrame(raster, n);
}
