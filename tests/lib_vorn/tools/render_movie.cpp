/*
 * Renders a range of a document's frames into one AVI or MOV movie with sound, and takes the
 * options for it out of the command line. The path's extension settles the movie kind, and the
 * kind settles which codecs may be named. A chosen codec travels through global compression
 * settings, so these are filled before the writer opens. The render job then runs with the open
 * writers, after which the soundtrack is added and the movie closed.
 */
#include "render_movie.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

#include "codec_choice.h"
#include "media_presence.h"
#include "plat_files.h"
#include "qv_avi_writer.h"
#include "qv_baseimage.h"
#include "qv_movie_writer.h"
#include "qv_path.h"
#include "qv_qt_movie_writer.h"
#include "qv_temp_file.h"
#include "render_job.h"
#include "render_settings.h"
#include "run_render_job.h"
#include "vorndoc.h"

namespace {

// The offer of the movie kind that the name names: its encoder ("mjpeg"), for a MOV its code
// ("jpeg", "rle"), for frames stored as they are "uncompressed"; null when the kind offers none.
const CodecOffer* FindOffer(int32_t kind, const char* name)
{
    const CodecOffer* offers = nullptr;
    const int32_t count = CodecOffers(kind, offers);
    // Pads or cuts the name to exactly four characters, so that "rle" becomes "rle " and can be
    // compared as a code.
    char padded[5];
    std::snprintf(padded, sizeof padded, "%-4.4s", name);
    for (int32_t i = 0; i < count; ++i) {
        const CodecOffer& offer = offers[i];
        // An offer with an empty encoder has no name to compare, so the word "uncompressed" stands
        // for it.
        const bool byEncoder
            = offer.fEncoder[0] ? strcasecmp(offer.fEncoder, name) == 0 : strcasecmp(name, "uncompressed") == 0;
        // The length test keeps cut names out: "jpeg2" would otherwise be cut to "jpeg" and match.
        // Unlike encoder names, codes are compared with their case.
        const bool byCode = offer.fCode != 0 && std::strlen(name) <= 4 && FourCharCode(padded) == offer.fCode;
        if (byEncoder || byCode)
            return &offer;
    }
    return nullptr;
}

// The names FindOffer takes, one per offer: "mp4v (mpeg4), jpeg (mjpeg), png, rle (qtrle)" for a
// MOV, "uncompressed, mjpeg, mpeg4, png" for an AVI.
std::string CodecList(int32_t kind)
{
    const CodecOffer* offers = nullptr;
    const int32_t count = CodecOffers(kind, offers);
    std::string list;
    for (int32_t i = 0; i < count; ++i) {
        const CodecOffer& offer = offers[i];
        std::string name = offer.fEncoder[0] ? offer.fEncoder : "uncompressed";
        if (offer.fCode != 0) {
            std::string code;
            // The code holds its first character in the highest byte; the padding spaces are
            // dropped afterwards.
            for (int shift = 24; shift >= 0; shift -= 8)
                code += char((offer.fCode >> shift) & 0xFF);
            while (!code.empty() && code.back() == ' ')
                code.pop_back();
            // A code equal to its encoder is printed once, as "png"; otherwise both show, as in
            // "rle (qtrle)".
            name = code == offer.fEncoder ? code : code + " (" + offer.fEncoder + ")";
        }
        if (!list.empty())
            list += ", ";
        list += name;
    }
    return list;
}

// Case does not matter, so "clip.MOV" counts as a MOV. Any other extension gives -1, which
// IsMoviePath turns into false.
int32_t KindOf(const char* path)
{
    QV_String extension = QV_Path(path).Extension();
    extension.ToLower();
    if (extension == "avi")
        return kMovieKindAvi;
    if (extension == "mov")
        return kMovieKindQuickTime;
    return -1;
}

} // namespace

bool IsMoviePath(const char* path)
{
    return KindOf(path) >= 0;
}

// Expects a path that IsMoviePath accepts, as the kind is not checked again here. The document
// stays the caller's, and the result serves as the exit code: 0 or 1.
int RenderMovie(VornDoc& doc, int32_t first, int32_t last, const char* path, const RenderOptions& options)
{
    const char* codec = options.codec;
    const char* sound = options.sound;
    // The movie libraries are linked in: MOV is always there.
    gQuickTimePresent = true;
    const int32_t kind = KindOf(path);
    if (codec) {
        // Only the codecs the program's codec dialog offers for the kind: any other encoder would
        // write a movie of a kind the program never makes.
        const CodecOffer* offer = FindOffer(kind, codec);
        if (!offer) {
            std::printf("unknown codec %s for %s movie: the codecs are %s\n", codec,
                kind == kMovieKindAvi ? "an AVI" : "a MOV", CodecList(kind).c_str());
            return 1;
        }
        if (kind == kMovieKindAvi) {
            gAviOptions = AviCompression();
            gAviOptions.fEncoder = offer->fEncoder;
            gAviOptionsValid = true;
        } else {
            // The global owns its object, so the old one is deleted before it is replaced;
            // deleting null does nothing.
            delete gQtSettings;
            gQtSettings = new QtCompression();
            gQtSettings->fCodec = offer->fCode;
        }
    }
    QV_BaseImage image;
    if (image.Allocate(doc.Width(), doc.Height(), 32) != 0) {
        std::printf("cannot allocate a %d x %d image\n", int(doc.Width()), int(doc.Height()));
        return 1;
    }
    QV_PixelBuffer frame;
    image.GetPixelBuffer(frame);
    QV_MovieWriter writer;
    // Both ends of the range are rendered, hence the + 1: frames 1 to 24 make 24.
    const int32_t opened = writer.Open(frame, path, doc.Fps(), last - first + 1, kind, nullptr, true);
    if (opened != 0) {
        const QV_String why = writer.Failure();
        // This refusal may come without a reason, so the colon is printed only when there is one.
        if (opened == -2)
            std::printf("the compression does not accept the frames of %s%s%s\n", path,
                why.IsEmpty() ? "" : ": ", why.CString());
        else
            std::printf("cannot open the movie %s: %s\n", path, why.CString());
        return 1;
    }
    // Borrowed pointers: the writer keeps both objects and must outlive the job.
    MovieWriterPair pair { writer.fAvi.get(), writer.fQt.get() };
    RenderSettings settings;
    settings.SetDefaults();
    settings.fDoc = &doc;
    settings.fImage = &image;
    settings.fStartFrame = first;
    settings.fEndFrame = last;
    settings.fPath = path;
    // Movie formats are numbered after the image writers.
    settings.fFormat = kRenderFormatPSD + 1 + kind;
    settings.fMovieWriters = &pair;
    settings.fWorkers = options.workers;
    const int32_t status = RunRenderJob(settings);
    if (status != 0)
        return 1;
    // Without a sound file the document's own audio, mixed over the rendered range, goes in.
    QV_String mixed;
    if (!sound || !*sound) {
        // The sound pointer may point into this string, which is why it is declared outside the
        // block. When the mixdown fails, sound stays empty and the movie goes without.
        mixed = TempFileName();
        mixed.Append(".wav");
        if (doc.MixdownAudio(first, last, mixed.CString()))
            sound = mixed.CString();
    }
    QV_String refused;
    // A refused sound is only reported; the movie is still finished and can succeed.
    if (sound && *sound && !writer.AddSoundtrack(sound, &refused))
        std::printf("the sound %s was not added: %s\n", sound, PlatProblemReason(refused.CString(), sound, "a sound").c_str());
    // The name is set only for the temporary mix, so a file given by the user is never removed.
    if (!mixed.IsEmpty())
        std::remove(mixed.CString());
    if (!writer.Close()) {
        std::printf("cannot write the movie %s: %s\n", path, writer.Failure().CString());
        return 1;
    }
    return 0;
}

// Moves the remaining arguments down in place: "DOC 1 24 a.avi --codec mjpeg" goes from an argc of
// 7 to 5. The options point into argv rather than copying. On false argc is unchanged but argv may
// be partly shifted, so the caller should stop.
bool TakeRenderOptions(int& argc, char** argv, RenderOptions& options)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--codec" || arg == "--sound") {
            if (i + 1 >= argc)
                return false;
            (arg == "--codec" ? options.codec : options.sound) = argv[++i];
            continue;
        }
        if (arg == "--workers") {
            char* end = nullptr;
            const long count = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
            // The missing value is tested first, because end is still null then. "8x" fails on the
            // character left over, and 0 is allowed.
            if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || count < 0 || count > 256)
                return false;
            options.workers = int32_t(count);
            i++;
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    return true;
}
