// The flat calls over the writer's classes.
#include "swf.h"

#include "swf_movie.h"
#include "swf_shape.h"
#include "plat_unblocking_output.h"

#include <cstdio>

namespace {

// Gives up one reference. The object itself goes on living while something else still holds it, so
// a caller may destroy its handle right after adding the object to a movie or shape.
template <class T>
void Drop(T* object)
{
    if (object)
        object->Release();
}

}  // namespace

SWFMovie newSWFMovie() { return new SwfMovie; }
void destroySWFMovie(SWFMovie movie) { Drop(movie); }

void SWFMovie_setDimension(SWFMovie movie, float width, float height)
{
    if (movie)
        movie->SetDimension(width, height);
}

void SWFMovie_setRate(SWFMovie movie, float rate)
{
    if (movie)
        movie->SetRate(rate);
}

void SWFMovie_setNumberOfFrames(SWFMovie movie, int frames)
{
    if (movie)
        movie->SetNumberOfFrames(frames);
}

void SWFMovie_setBackground(SWFMovie movie, uint8_t r, uint8_t g, uint8_t b)
{
    if (movie)
        movie->SetBackground(r, g, b);
}

// Both overloads place on the movie's main timeline. The returned item belongs to the movie, so
// there is no destroy call for it.
SWFDisplayItem SWFMovie_add(SWFMovie movie, SWFShape shape)
{
    return movie ? movie->Timeline().Add(shape) : nullptr;
}

SWFDisplayItem SWFMovie_add(SWFMovie movie, SWFMovieClip clip)
{
    return movie ? movie->Timeline().Add(clip) : nullptr;
}

void SWFMovie_remove(SWFMovie movie, SWFDisplayItem item)
{
    if (movie && item)
        movie->Timeline().Remove(item);
}

// Finishes the current frame. Item changes meant for that frame have to be made before this call;
// later ones show up as movement in a following frame.
void SWFMovie_nextFrame(SWFMovie movie)
{
    if (movie)
        movie->Timeline().NextFrame();
}

int SWFMovie_frameCount(SWFMovie movie)
{
    return movie ? movie->Timeline().Frames() : 0;
}

// A null movie also answers false, so false alone does not prove that a stream was already set.
bool SWFMovie_setSoundStream(SWFMovie movie, SWFSoundStream stream)
{
    return movie && movie->SetSoundStream(stream);
}

int SWFMovie_save(SWFMovie movie, const char* path, int level)
{
    // A null movie fails without a message, as there is no Error text to print.
    if (!movie)
        return -1;
    const int32_t written = movie->Save(path, level);
    // A null path is replaced before printing because %s needs a valid string.
    if (written < 0)
        PlatErrorLine("Cannot save the SWF movie %s: %s\n", path ? path : "", movie->Error().c_str());
    return written;
}

// Asks for Problem, not for the Error text that the save call prints. The answer for a null movie
// is an empty string, so callers can test the first character without a null check.
const char* SWFMovie_error(SWFMovie movie)
{
    if (!movie)
        return "";
    return movie->Problem();
}

void SWFMovie_noteLeftOut(SWFMovie movie, const char* what)
{
    if (movie && what)
        movie->NoteLeftOut(what);
}

int SWFMovie_countLeftOut(SWFMovie movie)
{
    return movie ? int(movie->LeftOut().size()) : 0;
}

const char* SWFMovie_leftOut(SWFMovie movie, int index)
{
    // With three notes the valid indexes are 0 to 2; -1 and 3 answer an empty string. The count is
    // 0 for a movie without notes, which refuses every index.
    if (!movie || index < 0 || index >= SWFMovie_countLeftOut(movie))
        return "";
    return movie->LeftOut()[size_t(index)].c_str();
}

SWFSoundStream newSWFSoundStreamFromPath(const char* path) { return SwfSoundStream::FromPath(path); }
void destroySWFSoundStream(SWFSoundStream stream) { Drop(stream); }

void SWFSoundStream_setStart(SWFSoundStream stream, double seconds)
{
    if (stream)
        stream->SetStart(seconds);
}

SWFShape newSWFShape() { return new SwfShape; }
void destroySWFShape(SWFShape shape) { Drop(shape); }

void SWFShape_movePenTo(SWFShape shape, float x, float y)
{
    if (shape)
        shape->MovePenTo(x, y);
}

void SWFShape_drawLineTo(SWFShape shape, float x, float y)
{
    if (shape)
        shape->LineTo(x, y);
}

// The control point comes first and the curve's end point second; one control point makes the
// curve quadratic.
void SWFShape_drawCurveTo(SWFShape shape, float controlX, float controlY, float anchorX, float anchorY)
{
    if (shape)
        shape->CurveTo(controlX, controlY, anchorX, anchorY);
}

void SWFShape_setLine(SWFShape shape, float width, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (shape)
        shape->SetLine(width, r, g, b, a);
}

// Only the shape is checked here; a null fill is passed on to SetRightFill.
void SWFShape_setRightFill(SWFShape shape, SWFFill fill)
{
    if (shape)
        shape->SetRightFill(fill);
}

// The fill is made only when there is a shape to take it, so a null shape leaves no fill without
// an owner. The answer is a reference for the caller to drop with destroySWFFill.
SWFFill SWFShape_addSolidFill(SWFShape shape, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return shape ? shape->AddFill(SwfFill::Solid(r, g, b, a)) : nullptr;
}

// The flags choose between the linear and radial types, and a null gradient is passed on to the
// fill's maker.
SWFFill SWFShape_addGradientFill(SWFShape shape, SWFGradient gradient, uint8_t flags)
{
    return shape ? shape->AddFill(SwfFill::Gradient(gradient, flags)) : nullptr;
}

// The flags choose whether the bitmap is tiled or clipped. The bitmap may be null when its file
// could not be read, and is passed on as it is.
SWFFill SWFShape_addBitmapFill(SWFShape shape, SWFBitmap bitmap, uint8_t flags)
{
    return shape ? shape->AddFill(SwfFill::Bitmap(bitmap, flags)) : nullptr;
}

void SWFShape_end(SWFShape shape)
{
    if (shape)
        shape->End();
}

SWFGradient newSWFGradient() { return new SwfGradient; }
void destroySWFGradient(SWFGradient gradient) { Drop(gradient); }

void SWFGradient_addEntry(SWFGradient gradient, float ratio, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (gradient)
        gradient->AddEntry(ratio, r, g, b, a);
}

void destroySWFFill(SWFFill fill) { Drop(fill); }

// The fill calls edit the fill's own matrix in place. Fills come only from the add calls above, so
// this happens after the fill was made for its shape.
void SWFFill_moveTo(SWFFill fill, float x, float y)
{
    if (fill)
        fill->Matrix().MoveTo(x, y);
}

void SWFFill_move(SWFFill fill, float dx, float dy)
{
    if (fill)
        fill->Matrix().MoveBy(dx, dy);
}

void SWFFill_scaleXY(SWFFill fill, float sx, float sy)
{
    if (fill)
        fill->Matrix().Scale(sx, sy);
}

void SWFFill_rotate(SWFFill fill, float degrees)
{
    if (fill)
        fill->Matrix().Rotate(degrees);
}

SWFMovieClip newSWFMovieClip() { return new SwfMovieClip; }
void destroySWFMovieClip(SWFMovieClip clip) { Drop(clip); }

// The clip has a timeline of its own, so its frames advance through SWFMovieClip_nextFrame and not
// with the movie's call.
SWFDisplayItem SWFMovieClip_add(SWFMovieClip clip, SWFShape shape)
{
    return clip ? clip->Timeline().Add(shape) : nullptr;
}

SWFDisplayItem SWFMovieClip_add(SWFMovieClip clip, SWFMovieClip inner)
{
    // The condition groups as (clip && inner != clip), so a null clip and a clip given its own
    // handle both answer null, and nothing is placed.
    return clip && inner != clip ? clip->Timeline().Add(inner) : nullptr;
}

void SWFMovieClip_nextFrame(SWFMovieClip clip)
{
    if (clip)
        clip->Timeline().NextFrame();
}

void SWFMovieClip_labelFrame(SWFMovieClip clip, const char* label)
{
    // The label goes on unchecked, unlike the clip.
    if (clip)
        clip->Timeline().Label(label);
}

void SWFMovieClip_setNumberOfFrames(SWFMovieClip clip, int frames)
{
    if (clip)
        clip->SetNumberOfFrames(frames);
}

// Item calls store absolute values, so a second move replaces the first. Position, scale and
// rotation are kept apart, and the order of these calls within a frame makes no difference.
void SWFDisplayItem_moveTo(SWFDisplayItem item, float x, float y)
{
    if (item)
        item->MoveTo(x, y);
}

void SWFDisplayItem_scaleTo(SWFDisplayItem item, float sx, float sy)
{
    if (item)
        item->ScaleTo(sx, sy);
}

void SWFDisplayItem_rotateTo(SWFDisplayItem item, float degrees)
{
    if (item)
        item->RotateTo(degrees);
}

// Replaces all four factors at once; they do not multiply into those of an earlier call.
void SWFDisplayItem_setColorMult(SWFDisplayItem item, float r, float g, float b, float a)
{
    if (item)
        item->SetColorMult(r, g, b, a);
}

// A file that cannot be read gives null, which the caller can test before building a fill from it.
SWFBitmap newSWFJpegBitmap_fromPath(const char* path) { return SwfBitmap::FromJpegFile(path); }
SWFBitmap newSWFDBLBitmapData_fromPngFile(const char* path) { return SwfBitmap::FromPngFile(path); }
void destroySWFBitmap(SWFBitmap bitmap) { Drop(bitmap); }
