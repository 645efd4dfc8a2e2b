/*
 * Builds, resets, saves, loads and copies a drawing style: its colours, line width, brush settings
 * and effect objects. The constructor gets its values through SetDefaults, while WriteRecord and
 * ReadRecord must handle the same fields in the same order. Assignment joins those two through a
 * memory stream, then copies directly what the record lacks or may alter. Brushes are stored by
 * name, and ResolveBrush turns the name into borrowed mask pointers that resetting and reading
 * clear again.
 */
#include "m_style.h"

#include "field_ranges.h"
#include "m_brush.h"
#include "m_shapestyle.h"
#include "record_lines.h"
#include "shape_style_makers.h"
#include "qv_iostream.h"
#include "qv_memstream.h"
#include "format_version.h"
#include "script_object_record.h"

namespace {

constexpr rgb_color kDefaultFill { 255, 255, 255, 255 };
constexpr rgb_color kDefaultLine { 0, 0, 0, 255 };
// A full turn in radians.
constexpr float kDefaultBrushAngle = 6.2831855f;
constexpr float kDefaultBrushSpacing = 0.25f;

void WriteBoolLine(QV_IoStream* stream, bool value)
{
    stream->WriteIndent();
    RecordFlag(stream, value);
    stream->WriteNewline();
}

void WriteFloatLine(QV_IoStream* stream, float value)
{
    stream->WriteIndent();
    stream->WriteFloat(value);
    stream->WriteNewline();
}

} // namespace

M_Style::M_Style(int32_t frame)
    : fDefineFillCol(true)
    , fDefineLineWidth(true)
    , fLineWidth(kDefaultLineWidth)
    , fDefineLineCol(true)
    , fBrush(nullptr)
    , fBrushMask(nullptr)
    , fBrushMaskCopy(nullptr)
    , fBrushHasAlpha(false)
    , fBrushAlign(false)
    , fBrushAngle(kDefaultBrushAngle)
    , fBrushSpacing(kDefaultBrushSpacing)
    , fBrushVaries(true)
    , fBrushTint(true)
    , fEffects()
{
    // SetDefaults deletes whatever the effect slots hold, so the initializer list has to null them
    // first.
    SetDefaults(frame);
    if (frame != 0) {
        // A style made at frame 24 keeps its default colours keyed at 24 and none at 0; at frame 0
        // that key is the default itself and must stay.
        fFillCol.DeleteKey(0);
        fLineCol.DeleteKey(0);
    }
    fFillCol.SetCurFrame(frame);
    fLineCol.SetCurFrame(frame);
}

M_Style::~M_Style()
{
    QV_ScriptObjectsGone(this, sizeof(*this));
    DeleteEffects();
}

void M_Style::DeleteEffects()
{
    // The loop variable is a reference, so the slot itself becomes null and a later call deletes
    // nothing twice.
    for (M_ShapeStyle*& effect : fEffects) {
        delete effect;
        effect = nullptr;
    }
}

void M_Style::SetDefaults(int32_t frame)
{
    fDefineFillCol = true;
    fDefineLineWidth = true;
    fDefineLineCol = true;
    fFillCol.Clear();
    fFillCol.SetValue(frame, kDefaultFill);
    fLineCol.Clear();
    fLineCol.SetValue(frame, kDefaultLine);
    fLineWidth = kDefaultLineWidth;
    fBrushName = "";
    // ResolveBrush returns early while a mask is set, so a stale one would block the next lookup.
    fBrushMask = nullptr;
    fBrushMaskCopy = nullptr;
    fBrushAlign = false;
    fBrushAngle = kDefaultBrushAngle;
    fBrushSpacing = kDefaultBrushSpacing;
    fBrushVaries = true;
    fBrushTint = true;
    DeleteEffects();
}

int32_t M_Style::FreeFillSlot() const
{
    // Stops before the line effect's slot: with slots 0 and 1 taken the result is -1, even if slot
    // 2 is empty.
    for (int32_t i = 0; i < kLineEffectSlot; i++) {
        if (!fEffects[i])
            return i;
    }
    return -1;
}

void M_Style::SetSoftEdge(float width)
{
    const int32_t slot = FreeFillSlot();
    if (slot >= 0)
        fEffects[slot] = CreateSoftEdgeStyle(width);
}

void M_Style::SetShading(float angle, float offset, float blur, rgb_color color)
{
    const int32_t slot = FreeFillSlot();
    if (slot >= 0)
        fEffects[slot] = CreateShadingStyle(angle, offset, blur, color);
}

void M_Style::ResolveBrush()
{
    if (fBrushName.IsEmpty() || fBrushMask)
        return;
    fBrush = FindBrush(fBrushName.CString());
    if (!fBrush)
        return;
    // These point into the brush itself, so they are valid only as long as it is.
    fBrushMask = &fBrush->fMask;
    fBrushMaskCopy = &fBrush->fMaskCopy;
    fBrushHasAlpha = fBrush->fHasAlpha;
}

void M_Style::WriteRecord(QV_IoStream* stream)
{
    stream->WriteIndent();
    stream->WriteQuoted(fName.CString());
    stream->WriteNewline();
    stream->fIndent++;

    WriteBoolLine(stream, fDefineFillCol);
    fFillCol.WriteRecord(stream, true);
    stream->WriteIndent();
    RecordFlag(stream, fDefineLineWidth);
    stream->WriteSpace();
    // Only the written number is adjusted; the field keeps its value.
    stream->WriteFloat(float(KeptValue(RangedField::kLineWidth, fLineWidth)));
    stream->WriteNewline();
    WriteBoolLine(stream, fDefineLineCol);
    fLineCol.WriteRecord(stream, true);

    stream->WriteIndent();
    stream->WriteQuoted(fBrushName.CString());
    stream->WriteNewline();
    WriteBoolLine(stream, fBrushAlign);
    WriteFloatLine(stream, fBrushAngle);
    WriteFloatLine(stream, fBrushSpacing);
    WriteBoolLine(stream, fBrushVaries);
    WriteBoolLine(stream, fBrushTint);

    // Every slot leaves an entry, so effects keep their positions: a lone line effect is written
    // as -1, -1, then its type and record.
    for (M_ShapeStyle* effect : fEffects) {
        stream->WriteIndent();
        if (!effect) {
            stream->WriteText("-1");
            stream->WriteNewline();
            continue;
        }
        stream->WriteInt(effect->StyleType());
        stream->WriteNewline();
        stream->WriteIndent();
        RecordText(stream, "\t");
        effect->WriteRecord(stream);
        stream->WriteNewline();
    }

    if (stream->fIndent > 0)
        stream->fIndent--;
}

bool M_Style::ReadRecord(QV_IoStream* stream)
{
    // The name about to be read may be another brush's, so the old masks can't stay. A failed read
    // returns at once, leaving the fields already read in place.
    fBrushMask = nullptr;
    fBrushMaskCopy = nullptr;
    DeleteEffects();

    if (!stream->ReadString(fName))
        return false;
    if (!stream->ReadBool(fDefineFillCol) || !fFillCol.ReadRecord(stream, true))
        return false;
    if (!stream->ReadBool(fDefineLineWidth) || !stream->ReadFloat(fLineWidth))
        return false;
    fLineWidth = KeepInRange(stream, RangedField::kLineWidth, fLineWidth);
    if (!stream->ReadBool(fDefineLineCol) || !fLineCol.ReadRecord(stream, true))
        return false;
    if (!stream->ReadString(fBrushName))
        return false;
    if (!stream->ReadBool(fBrushAlign) || !stream->ReadFloat(fBrushAngle) || !stream->ReadFloat(fBrushSpacing)
        || !stream->ReadBool(fBrushVaries))
        return false;
    // A version 16 record has no tint entry, so the value stays true and the next read is the
    // first effect.
    fBrushTint = true;
    if (stream->fVersion >= 17 && !stream->ReadBool(fBrushTint))
        return false;

    for (M_ShapeStyle*& effect : fEffects) {
        int32_t index;
        if (!stream->ReadInt(index))
            return false;
        if (index < 0)
            continue;
        // No effect kind has a larger index; checking here also keeps the type id in range.
        if (index >= ShapeStyleKindCount())
            return false;
        // The slot owns the effect before its record is read, so DeleteEffects can free it if that
        // read fails.
        effect = CreateShapeStyle(kFirstShapeStyleId + index);
        if (!effect || !effect->ReadRecord(stream))
            return false;
    }
    return true;
}

M_Style& M_Style::operator=(const M_Style& source)
{
    // Going on would rebuild the effects and lose the resolved masks, which ReadRecord clears.
    if (&source == this)
        return *this;
    // The record carries the name, flags, width, brush settings and the effects with their
    // values; reading it back gives this style effect objects of its own.
    QV_MemStream stream;
    stream.Open(0);
    stream.fVersion = kCurrentFormatVersion;
    const_cast<M_Style&>(source).WriteRecord(&stream);
    stream.Rewind();
    stream.fReading = true;
    if (!ReadRecord(&stream))
        DeleteEffects();
    // These run even after a failed read. The width is taken directly because the record holds the
    // range-adjusted one.
    fFillCol = source.fFillCol;
    fLineCol = source.fLineCol;
    fLineWidth = source.fLineWidth;
    fBrushTint = source.fBrushTint;
    fBrush = source.fBrush;
    fBrushMask = source.fBrushMask;
    fBrushMaskCopy = source.fBrushMaskCopy;
    fBrushHasAlpha = source.fBrushHasAlpha;
    return *this;
}

// The destructor frees the effects too; null is ignored.
void DeleteStyleObject(M_Style* style)
{
    delete style;
}
