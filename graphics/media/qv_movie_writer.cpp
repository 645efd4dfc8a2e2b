/*
 * Chooses an AVI or MOV writer by kind, owns it until Close or Abandon, and turns failures into
 * text for the user. At most one of fAvi and fQt is set, and only after its Open succeeded. Frames
 * go to that writer directly, so this code sees only the opening, the soundtrack and the end.
 * Because a writer is freed when it fails to open or is closed, its reason is copied into fFailure
 * beforehand.
 */
#include "qv_movie_writer.h"

#include <cmath>
#include <cstring>

#include "codec_choice.h"
#include "file_kinds.h"
#include "media_presence.h"
#include "plat_files.h"
#include "qv_avi_writer.h"
#include "qv_path.h"
#include "qv_pixelbuffer.h"
#include "qv_qt_movie_writer.h"

namespace {

// Why the AVI writer failed: for a codec that only the MOV dialog offers, where it can be had.
QV_String AviRefusal(const char* reason)
{
    const char* encoder = gAviOptions.fEncoder.CString();
    const CodecOffer* offers = nullptr;
    // The AVI offers are searched first, so an encoder offered for both kinds keeps the library's
    // own reason.
    for (int32_t i = 0, n = CodecOffers(kMovieKindAvi, offers); i < n; ++i) {
        if (std::strcmp(offers[i].fEncoder, encoder) == 0)
            return QV_String(reason);
    }
    for (int32_t i = 0, n = CodecOffers(kMovieKindQuickTime, offers); i < n; ++i) {
        if (std::strcmp(offers[i].fEncoder, encoder) == 0) {
            QV_String refusal(offers[i].fLabel);
            refusal.Append(" is offered for MOV movies, not for AVI");
            return refusal;
        }
    }
    // An encoder in neither list, such as the empty name of uncompressed frames, also keeps the
    // given reason.
    return QV_String(reason);
}

} // namespace

QV_String MovieFileExtension(int32_t kind)
{
    if (kind == kMovieKindAvi)
        return QV_String("avi");
    if (kind == kMovieKindQuickTime)
        return QV_String("mov");
    return QV_String();
}

QV_MovieWriter::QV_MovieWriter() = default;

QV_MovieWriter::~QV_MovieWriter()
{
    // Completes a movie that is still open; a caller that wants it dropped must call Abandon
    // first.
    Close();
}

int32_t QV_MovieWriter::Open(const QV_PixelBuffer& frame, const char* path, float framesPerSecond,
    int32_t frameCount, int32_t kind, void* parentWindow, bool skipDialog)
{
    Close();
    // Cleared after Close, which may have just stored the previous movie's reason.
    fFailure = "";
    if (kind == kMovieKindAvi) {
        const double rounded = std::round(double(framesPerSecond));
        // Written as a negated range so that NaN is refused too. 29.97 becomes 30, while 0.4
        // rounds to 0 and is refused.
        if (!(rounded >= 1 && rounded <= 1e6))
            return -1;
        auto avi = std::make_unique<QV_AviWriter>();
        const int32_t status = avi->Open(path, int32_t(rounded), frameCount, frame, parentWindow, skipDialog);
        if (status == 0)
            fAvi = std::move(avi);
        else
            fFailure = AviRefusal(avi->fMovie.Failure().c_str());
        return status;
    }
    if (kind == kMovieKindQuickTime && gQuickTimePresent) {
        auto qt = std::make_unique<QV_QtMovieWriter>();
        const int32_t status = qt->Open(frame, path, framesPerSecond, skipDialog, parentWindow);
        if (status == 0)
            fQt = std::move(qt);
        else
            fFailure = qt->fMovie.Failure().c_str();
        return status;
    }
    return -1;
}

QV_String QV_MovieWriter::Failure() const
{
    // A writer still open speaks for itself, as after a failed frame; fFailure covers those
    // already freed.
    if (fAvi && !fAvi->fMovie.Failure().empty())
        return fAvi->fMovie.Failure().c_str();
    if (fQt && !fQt->fMovie.Failure().empty())
        return fQt->fMovie.Failure().c_str();
    return fFailure;
}

bool QV_MovieWriter::ChooseCompression(int32_t kind, void* parentWindow, int32_t width, int32_t height)
{
    if (kind == kMovieKindAvi)
        return QV_AviWriter::ChooseCompression(parentWindow, width, height);
    if (kind == kMovieKindQuickTime && gQuickTimePresent)
        return QV_QtMovieWriter::ChooseCompression(parentWindow, width, height);
    return false;
}

bool QV_MovieWriter::AddSoundtrack(const char* path, QV_String* failure)
{
    bool added = false;
    if (path && *path && fAvi)
        added = fAvi->AddSoundtrack(path);
    else if (path && *path && fQt)
        added = fQt->AddSoundtrack(path);
    // The writers answer only true or false, so the cause is worked out afterwards by testing the
    // likely ones in turn.
    if (!added && failure)
        *failure = SoundtrackProblem(path).c_str();
    return added;
}

std::string QV_MovieWriter::SoundtrackProblem(const char* path) const
{
    if (!path || !*path)
        return "no sound file was named";
    if (!fAvi && !fQt)
        return "no movie is open";
    std::string problem = PlatRegularFileProblem(path);
    if (!problem.empty())
        return problem;
    if (fAvi && MimeTypeOf(path) != "audio/x-wav")
        return "an AVI movie takes WAV sounds only";
    // Reached when the checks above found nothing, so loading, converting or storing the samples
    // must have failed.
    return "it is not a sound file that can be read, or it holds no samples for the movie's length";
}

void QV_MovieWriter::Abandon()
{
    // The writers' own Close is not used here, since it would finish the movie.
    if (fAvi)
        fAvi->fMovie.Abandon();
    if (fQt)
        fQt->fMovie.Abandon();
    fAvi.reset();
    fQt.reset();
}

bool QV_MovieWriter::Close()
{
    bool ok = true;
    if (fAvi && !fAvi->Close()) {
        ok = false;
        // Copied now, because the writer that holds the reason is freed below.
        fFailure = fAvi->fMovie.Failure().c_str();
    }
    if (fQt && !fQt->Close()) {
        ok = false;
        fFailure = fQt->fMovie.Failure().c_str();
    }
    fAvi.reset();
    fQt.reset();
    return ok;
}
