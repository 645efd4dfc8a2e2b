// The image layer record: the common layer part, the picture, movie and shape values, the
// tracking points, then the audio layer's values.

#include <cstring>

#include "field_ranges.h"
#include "imagelayer.h"
#include "layer_record.h"
#include "record_limits.h"

namespace {

constexpr const char* kSourceFile = "lib_vorn/imagelayer";
// A tracking point's record takes at least this many bytes.
constexpr int32_t kMinPointBytes = 40;

// For writing: the value as its field's range allows it, so the file holds what ReadKept would
// accept.
float Kept(RangedField field, float value)
{
    return float(KeptValue(field, value));
}

// False only when no number can be read. A number outside the field's range is replaced by what
// KeepInRange answers, and the reading goes on.
bool ReadKept(QV_IoStream* stream, RangedField field, float& value)
{
    if (!stream->ReadFloat(value))
        return false;
    value = KeepInRange(stream, field, value);
    return true;
}

} // namespace

void ImageLayer::WriteRecord(QV_IoStream* s)
{
    // The rate and the shape written are the movie's own.
    FinishOpening();
    WriteLayerRecord(s, this, LT_IMAGE, [&] {
        RecordPathLine(s, "image", fImagePath);
        RecordFloatLine(s, "interpreted_fps", Kept(RangedField::kInterpretedRate, fInterpretedFps));
        RecordBoolLine(s, "avi_alpha", fAviAlpha);
        RecordBoolLine(s, "movie_looping", fMovieLooping);
        // Worked out for the drawing only, the shape is written as the document held it.
        const bool given = ShapeAsWorkedOut() && (fShapeFromMissing || !fShapeChosenHere);
        RecordKeyword(s, "shape");
        // A shape worked out from the document's own picture, or from a missing one, is written as
        // fGivenShape*, so opening and saving does not fix a size the document left open. One
        // worked out from a picture chosen in this run is written as it is in use.
        s->WriteFloat(Kept(RangedField::kImageShapeSide, given ? fGivenShapeWidth : fShapeWidth));
        s->WriteSpace();
        s->WriteFloat(Kept(RangedField::kImageShapeSide, given ? fGivenShapeHeight : fShapeHeight));
        s->WriteNewline();
        // No line is written for an empty list; ReadRecord clears the list first, so a record
        // without the line reads back as no points.
        if (!fTrackingPoints.empty()) {
            RecordIntLine(s, "num_tracking_points", CountTrackingPoints());
            for (auto& point : fTrackingPoints)
                point->WriteRecord(s);
        }
        RecordLine(s, FindLayerKind(LT_AUDIO)->heading);
        WriteAudioValues(s);
    });
}

bool ImageLayer::ReadTrackingPoints(QV_IoStream* stream)
{
    int32_t n = 0;
    // Checked before the reserve: 1000 points need at least 40000 bytes, so a damaged count is
    // refused instead of asking for a huge amount of memory.
    if (!stream->ReadCount(n) || !RecordCountFits(stream, n, kMinPointBytes))
        return false;
    fTrackingPoints.reserve(size_t(n));
    for (int32_t i = 0; i < n; i++) {
        fTrackingPoints.push_back(std::make_unique<TrackingPoint>(fCurFrame));
        if (!fTrackingPoints.back()->ReadRecord(stream))
            return false;
    }
    return true;
}

bool ImageLayer::ReadRecord(QV_IoStream* stream)
{
    // Values from before the reading are reset first, since a record need not hold every keyword.
    ResetGenericValues(this);
    // Stands for the movie's own rate until the record gives another.
    fInterpretedFps = -1;
    fTrackingPoints.clear();
    return ReadLayerRecord(this, stream, kSourceFile, __LINE__, [&](const char* word) {
        if (std::strcmp(word, "image") == 0) {
            QV_String path;
            if (!stream->ReadPath(path))
                return OwnKeyword(false, __LINE__);
            fImagePath = path;
            // The loaded picture belongs to the old path. Nothing is loaded here; the new file is
            // read when the layer is next drawn or rendered.
            fImage.Free();
            return OwnKeyword(true, 0);
        }
        if (std::strcmp(word, "interpreted_fps") == 0)
            return OwnKeyword(ReadKept(stream, RangedField::kInterpretedRate, fInterpretedFps), __LINE__);
        if (std::strcmp(word, "avi_alpha") == 0)
            return OwnKeyword(stream->ReadBool(fAviAlpha), __LINE__);
        if (std::strcmp(word, "movie_looping") == 0)
            return OwnKeyword(stream->ReadBool(fMovieLooping), __LINE__);
        if (std::strcmp(word, "shape") == 0) {
            // The shape now comes from the document, so it must no longer pass for one worked out
            // or chosen in this run, which WriteRecord treats differently.
            fShapeWorkedOut = false;
            fShapeChosenHere = false;
            return OwnKeyword(ReadKept(stream, RangedField::kImageShapeSide, fShapeWidth)
                    && ReadKept(stream, RangedField::kImageShapeSide, fShapeHeight),
                __LINE__);
        }
        if (std::strcmp(word, "num_tracking_points") == 0)
            return OwnKeyword(ReadTrackingPoints(stream), __LINE__);
        // Handled here and not left to ReadAudioKeyword, because a movie's own sound may have to
        // wait: then only the path is kept, and the sound comes when the movie is opened. Any
        // other sound is set at once.
        if (std::strcmp(word, "audio_file") == 0) {
            QV_String path;
            if (!stream->ReadPath(path))
                return OwnKeyword(false, __LINE__);
            // A sound that cannot be decoded leaves the layer silent, never the document unread.
            if (path.IsEmpty())
                fAudioFile = "";
            else if (SoundComesWithCount(path.CString(), true))
                fAudioFile = path;
            else
                SetAudioFile(path.CString());
            return OwnKeyword(true, 0);
        }
        // Words that are not the image layer's own are offered to the audio layer, whose values
        // WriteRecord puts last.
        return ReadAudioKeyword(stream, word);
    });
}
