/*
 * Reads the layer records of older documents into layer objects and writes those objects out again
 * as version 11 records. MakeOlderLayer turns a type number into an object; its ReadRecord then
 * takes words up to end_layer, offering a keyword to the layer's own kind first and to the base
 * reader after, and group-like layers call it again for the layers inside them. The stream's
 * fVersion steers the reading, so it must be set before the first layer. Writing starts at
 * WriteCurrentRecord, which puts braces round the base lines, the lines of the kind and the
 * sub-layers. It changes the objects on the way: alpha channels are rescaled and a masking group
 * marks its first sub-layer.
 */
#include "older_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "older_reading.h"
#include "plat_files.h"
#include "qv_filestream.h"
#include "qv_iostream.h"

namespace vorn_v4 {

namespace {

// Group-like layers read inside group-like layers: every level costs stack while it is read.
constexpr int32_t kMaxNesting = 256;

bool Is(const char* word, const char* keyword) { return std::strcmp(word, keyword) == 0; }

// Starts a line inside a record and leaves it open after the space: the caller writes the value
// and the line end.
void OwnLine(QV_IoStream* s, const char* keyword)
{
    s->WriteText("\t");
    s->WriteText(keyword);
    s->WriteSpace();
}

void BoolLine(QV_IoStream* s, const char* keyword, bool value)
{
    OwnLine(s, keyword);
    s->WriteText(value ? "true" : "false");
    s->WriteNewline();
}

void IntLine(QV_IoStream* s, const char* keyword, int32_t value)
{
    OwnLine(s, keyword);
    s->WriteInt(value);
    s->WriteNewline();
}

void FloatLine(QV_IoStream* s, const char* keyword, float value)
{
    OwnLine(s, keyword);
    s->WriteFloat(value);
    s->WriteNewline();
}

void QuotedLine(QV_IoStream* s, const char* keyword, const QV_String& text)
{
    OwnLine(s, keyword);
    s->WriteQuoted(text.CString());
    s->WriteNewline();
}

// Adds no line end of its own, unlike the helpers above: what follows the keyword is left wholly
// to the channel's WriteCurrentRecord.
void ChannelLine(QV_IoStream* s, const char* keyword, AnimChannel& channel)
{
    OwnLine(s, keyword);
    channel.WriteCurrentRecord(s);
}

// The tab depends on the kind of layer: bone, switch and particle records indent their braces, the
// other kinds do not.
void Brace(QV_IoStream* s, const char* brace, bool tab)
{
    if (tab)
        s->WriteText("\t");
    s->WriteText(brace);
    s->WriteNewline();
}

// A negative loop frame is written as 0; positive ones pass unchanged.
int32_t LoopOf(const AnimChannel& channel) { return std::max(0, channel.fLoopFrame); }

// The effect records of the older files: an on flag, the values, and from version 10 on a fifth
// value channel. Older files get that channel keyed to 0 wherever the blur is keyed.
bool ReadEffect(QV_IoStream* s, AnimBool& on, AnimVal& angle, AnimVal& offset, AnimVal& blur, AnimVal& fifth,
    AnimColor& color)
{
    // The channels follow one another with no keywords between them, so the order of the calls is
    // the file's order, and the first failure ends the effect.
    if (!on.ReadRecord(s) || !angle.ReadRecord(s) || !offset.ReadRecord(s) || !blur.ReadRecord(s))
        return false;
    // Before version 10 the colour comes straight after the blur: reading a fifth channel there
    // would take the colour's data for it. With the blur keyed at frames 0 and 12, the fifth
    // channel gets the value 0 at 0 and 12.
    if (s->fVersion >= 10) {
        if (!fifth.ReadRecord(s))
            return false;
    } else {
        for (int32_t i = 0; i < blur.KeyCount(); i++)
            fifth.SetValue(blur.KeyFrame(i), 0);
    }
    return color.ReadRecord(s);
}

} // namespace

VornLayer::VornLayer() = default;
VornLayer::~VornLayer() = default;

// Never gives null. An unknown number, such as 0 or 7, gives a plain VornLayer, which keeps the
// base values and skips the lines of keywords it does not know, so callers can read the record
// without a check.
std::unique_ptr<VornLayer> MakeOlderLayer(int32_t type)
{
    switch (type) {
    case 1:
        return std::make_unique<MeshLayer>();
    case 2:
        return std::make_unique<ImageLayer>();
    case 3:
        return std::make_unique<GroupLayer>();
    case 4:
        return std::make_unique<BoneLayer>();
    case 5:
        return std::make_unique<SwitchLayer>();
    case 6:
        return std::make_unique<ParticleLayer>();
    default:
        return std::make_unique<VornLayer>();
    }
}

// Two answers are given: the result says whether reading may go on, and handled whether the word
// was taken. A plain layer has no words of its own, so it passes them on to ReadBaseKeyword.
bool VornLayer::ReadOwnKeyword(const char*, QV_IoStream*, int32_t, bool& handled)
{
    handled = false;
    return true;
}

// Reads one record up to its end_layer. The depth is 0 for a layer of the document itself and
// grows by one for each group-like layer around it; only the nesting check in ReadCommonKeyword
// uses it. On false the object may be half filled, and the callers drop it.
bool VornLayer::ReadRecord(QV_IoStream* s, int32_t depth)
{
    PrepareRecord();
    char word[kWordSize];
    // A record the file ends inside is cut short: what it held after the cut, and the layers
    // after it, are lost.
    bool ended = false;
    while (ReadWord(s, word)) {
        // Tested before the keyword readers, so no kind of layer can take the end mark for itself;
        // a nested record uses up its own end_layer before control comes back here.
        if (Is(word, "end_layer")) {
            ended = true;
            break;
        }
        if (word[0] == '#') {
            if (!s->SkipLine())
                return false;
            continue;
        }
        // The layer's own kind goes first because ReadBaseKeyword takes whatever it is given: it
        // skips the line of an unknown word, so after it nothing would be left to offer.
        bool handled = false;
        if (!ReadOwnKeyword(word, s, depth, handled))
            return false;
        if (!handled && !ReadBaseKeyword(word, s))
            return false;
    }
    if (!ended)
        return false;
    // Runs only for a record that reached end_layer, when all its values are in, whatever order
    // they came in.
    FinishRecord();
    return true;
}

// The last stop for a word. It fails only when the value of a known keyword cannot be read;
// unknown keywords are no error.
bool VornLayer::ReadBaseKeyword(const char* word, QV_IoStream* s)
{
    struct Flag {
        const char* keyword;
        bool VornLayer::*field;
    };
    // The table pairs a word with a pointer to the member it sets, so another on/off keyword of
    // the base layer needs one more row here and one more line in WriteBaseRecord.
    static const Flag kFlags[] = {
        { "visible", &VornLayer::fVisible },
        { "render_only", &VornLayer::fRenderOnly },
        { "scale_compensation", &VornLayer::fScaleCompensation },
        { "rotate_to_follow", &VornLayer::fRotateToFollow },
        { "face_camera", &VornLayer::fFaceCamera },
        { "maskable", &VornLayer::fMaskable },
        { "camera_immune", &VornLayer::fCameraImmune },
        { "dof_immune", &VornLayer::fDofImmune },
    };
    for (const Flag& flag : kFlags)
        if (Is(word, flag.keyword))
            return s->ReadBool(this->*flag.field);

    if (Is(word, "name"))
        return ReadText(s, fName);
    if (Is(word, "origin"))
        return s->ReadFloat(fOrigin[0]) && s->ReadFloat(fOrigin[1]);
    // The fifth channel of ReadEffect is the expansion for a shadow and, below, the contraction
    // for shading; both are filled with zero keys for files before version 10.
    if (Is(word, "layer_shadow"))
        return ReadEffect(s, fShadowOn, fShadowAngle, fShadowOffset, fShadowBlur, fShadowExpansion, fShadowColor);
    if (Is(word, "layer_shading"))
        return ReadEffect(
            s, fShadingOn, fShadingAngle, fShadingOffset, fShadingBlur, fShadingContraction, fShadingColor);
    // Six channel records in a fixed order under one keyword; WriteBaseRecord gives each of them a
    // keyword of its own.
    if (Is(word, "motion_blur"))
        return fMotionBlurOn.ReadRecord(s) && fMotionBlurFrames.ReadRecord(s) && fMotionBlurSkip.ReadRecord(s)
            && fMotionBlurAlphaStart.ReadRecord(s) && fMotionBlurAlphaEnd.ReadRecord(s)
            && fMotionBlurRadius.ReadRecord(s);
    if (Is(word, "hsv_image")) {
        if (!ReadText(s, fHsvImage))
            return false;
        JoinToDocumentFolder(s, fHsvImage);
        return true;
    }
    if (Is(word, "parent_bone"))
        return s->ReadInt(fParentBone);

    if (Is(word, "translation"))
        return fTranslation.ReadRecord(s);
    if (Is(word, "scale"))
        return fScale.ReadRecord(s);
    if (Is(word, "rotation"))
        return fRotation.ReadRecord(s);
    if (Is(word, "flip_h"))
        return fFlipH.ReadRecord(s);
    if (Is(word, "flip_v"))
        return fFlipV.ReadRecord(s);
    if (Is(word, "shear"))
        return fShear.ReadRecord(s);
    if (Is(word, "perspective"))
        return fPerspective.ReadRecord(s);
    if (Is(word, "blur"))
        return fBlur.ReadRecord(s);
    if (Is(word, "alpha"))
        return fAlpha.ReadRecord(s);
    if (Is(word, "visibility"))
        return fVisibility.ReadRecord(s);
    // The sign is settled while reading, so WriteBaseRecord can use fDepth as z without asking for
    // the version.
    if (Is(word, "depth")) {
        if (!fDepth.ReadRecord(s))
            return false;
        // The oldest files measured depth the other way round.
        if (s->fVersion < 9)
            fDepth.Negate();
        return true;
    }
    // Skips the values along with the word, so that they are not taken for keywords. The result is
    // not needed: the record still has to reach end_layer to be accepted.
    s->SkipLine();
    return true;
}

// The latest last key among the channels named here, and 0 at the least. The kinds with further
// animation override this and take the larger of the two; the document writes the overall maximum
// as the end of its frame range.
int32_t VornLayer::AnimDuration() const
{
    const AnimChannel* channels[] = { &fScale, &fRotation, &fShear, &fPerspective, &fBlur, &fAlpha, &fVisibility,
        &fDepth, &fShadowOn, &fShadowAngle, &fShadowOffset, &fShadowBlur, &fShadowColor, &fShadingOn,
        &fShadingAngle, &fShadingOffset, &fShadingBlur, &fShadingColor, &fMotionBlurOn, &fMotionBlurFrames,
        &fMotionBlurSkip, &fMotionBlurAlphaStart, &fMotionBlurAlphaEnd, &fMotionBlurRadius };
    int32_t d = std::max(0, fTranslation.LastKeyFrame());
    for (const AnimChannel* channel : channels)
        d = std::max(d, channel->LastKeyFrame());
    return d;
}

void VornLayer::WriteCurrentRecord(QV_IoStream* s)
{
    Brace(s, "{", false);
    WriteBaseRecord(s);
    Brace(s, "}", false);
}

// Writes the lines that all kinds of layer share, without the braces, so that each
// WriteCurrentRecord can add its own lines before closing the record.
void VornLayer::WriteBaseRecord(QV_IoStream* s)
{
    // The current record keeps translation, scale and shear in 3D and the perspective as two
    // rotations: those channels are built from the older ones first.
    AnimVec3 translation;
    // First pass: a key for each translation key, with z taken from the depth channel at that
    // frame, whether or not depth has a key there. The interpolation codes are those of the
    // translation.
    for (int32_t i = 0; i < fTranslation.KeyCount(); i++) {
        const int32_t f = fTranslation.KeyFrame(i);
        const Vec2 xy = fTranslation.GetValue(f);
        translation.SetValue(f, Vec3 { xy.x, xy.y, fDepth.GetValue(f) });
        translation.SetKeyInterp(f, fTranslation.KeyCode(i));
    }
    // Second pass: the frames where only depth has a key. With translation keyed at 0 and 24 and
    // depth at 12, a key is put at 12 with x and y as the merged track gives them there and z from
    // depth. It has to come after the first pass, since x and y are read from the track that pass
    // built. Where both are keyed, the same value is set again.
    for (int32_t i = 0; i < fDepth.KeyCount(); i++) {
        const int32_t f = fDepth.KeyFrame(i);
        const Vec3 at = translation.GetValue(f);
        translation.SetValue(f, Vec3 { at.x, at.y, fDepth.GetValue(f) });
    }
    translation.fLoopFrame = LoopOf(fTranslation);

    // The older scale has no z, so the mean of x and y stands in for it: 2 and 1 give 1.5. A
    // mirrored scale such as 1 and -1 would give 0 and flatten the layer in z, so a mean that
    // close to zero becomes 1.
    AnimVec3 scale;
    for (int32_t i = 0; i < fScale.KeyCount(); i++) {
        const int32_t f = fScale.KeyFrame(i);
        const Vec2 xy = fScale.GetValue(f);
        float z = (xy.x + xy.y) / 2;
        if (std::fabs(z) < 1e-6f)
            z = 1;
        scale.SetValue(f, Vec3 { xy.x, xy.y, z });
        scale.SetKeyInterp(f, fScale.KeyCode(i));
    }
    scale.fLoopFrame = LoopOf(fScale);

    // The two values change places: the perspective's y becomes the rotation about x, and its x
    // the rotation about y. A key of (10, 20) gives rotation_x 20 and rotation_y 10. Both new
    // channels take the same frames, codes and loop frame.
    AnimVal rotationX, rotationY;
    for (int32_t i = 0; i < fPerspective.KeyCount(); i++) {
        const int32_t f = fPerspective.KeyFrame(i);
        const Vec2 xy = fPerspective.GetValue(f);
        rotationX.SetValue(f, xy.y);
        rotationX.SetKeyInterp(f, fPerspective.KeyCode(i));
        rotationY.SetValue(f, xy.x);
        rotationY.SetKeyInterp(f, fPerspective.KeyCode(i));
    }
    rotationX.fLoopFrame = rotationY.fLoopFrame = LoopOf(fPerspective);

    // The older shear lies in the plane only, so z stays 0 at every key.
    AnimVec3 shear;
    for (int32_t i = 0; i < fShear.KeyCount(); i++) {
        const int32_t f = fShear.KeyFrame(i);
        const Vec2 xy = fShear.GetValue(f);
        shear.SetValue(f, Vec3 { xy.x, xy.y, 0 });
        shear.SetKeyInterp(f, fShear.KeyCode(i));
    }
    shear.fLoopFrame = LoopOf(fShear);

    QuotedLine(s, "name", fName);
    OwnLine(s, "origin");
    s->WriteFloat(fOrigin[0]);
    s->WriteSpace();
    s->WriteFloat(fOrigin[1]);
    s->WriteNewline();
    IntLine(s, "parent_bone", fParentBone);
    BoolLine(s, "visible", fVisible);
    BoolLine(s, "render_only", fRenderOnly);
    BoolLine(s, "scale_compensation", fScaleCompensation);
    BoolLine(s, "rotate_to_follow", fRotateToFollow);
    BoolLine(s, "face_camera", fFaceCamera);
    // A code from the parent group wins: WriteMaskAndLayers sets fParentMasking on its first
    // sub-layer just before that layer is written. While it is negative the layer's own flag
    // decides: 0 for maskable, 1 for not.
    IntLine(s, "masking", fParentMasking >= 0 ? fParentMasking : fMaskable ? 0 : 1);
    BoolLine(s, "camera_immune", fCameraImmune);
    BoolLine(s, "dof_immune", fDofImmune);
    QuotedLine(s, "hsv_image", fHsvImage);
    ChannelLine(s, "translation", translation);
    ChannelLine(s, "scale", scale);
    ChannelLine(s, "rotation_x", rotationX);
    ChannelLine(s, "rotation_y", rotationY);
    // The older single rotation turns in the plane, so it becomes the z rotation unchanged; x and
    // y come from the perspective above.
    ChannelLine(s, "rotation_z", fRotation);
    ChannelLine(s, "flip_h", fFlipH);
    ChannelLine(s, "flip_v", fFlipV);
    ChannelLine(s, "shear", shear);
    ChannelLine(s, "visibility", fVisibility);
    ChannelLine(s, "blur", fBlur);
    // The older files count alpha from 0 to 255, the current ones from 0 to 1: 255 becomes 1. The
    // channel itself is changed, so a second pass over the same layer would write 1/255 instead.
    fAlpha.DivideBy(255);
    ChannelLine(s, "alpha", fAlpha);
    ChannelLine(s, "layer_shadow_on", fShadowOn);
    ChannelLine(s, "layer_shadow_angle", fShadowAngle);
    ChannelLine(s, "layer_shadow_offset", fShadowOffset);
    ChannelLine(s, "layer_shadow_blur", fShadowBlur);
    ChannelLine(s, "layer_shadow_expansion", fShadowExpansion);
    ChannelLine(s, "layer_shadow_color", fShadowColor);
    ChannelLine(s, "layer_shading_on", fShadingOn);
    ChannelLine(s, "layer_shading_angle", fShadingAngle);
    ChannelLine(s, "layer_shading_offset", fShadingOffset);
    ChannelLine(s, "layer_shading_blur", fShadingBlur);
    ChannelLine(s, "layer_shading_contraction", fShadingContraction);
    ChannelLine(s, "layer_shading_color", fShadingColor);
    ChannelLine(s, "motion_blur_on", fMotionBlurOn);
    ChannelLine(s, "motion_blur_frames", fMotionBlurFrames);
    ChannelLine(s, "motion_blur_skip", fMotionBlurSkip);
    fMotionBlurAlphaStart.DivideBy(255);
    fMotionBlurAlphaEnd.DivideBy(255);
    ChannelLine(s, "motion_blur_alpha_start", fMotionBlurAlphaStart);
    ChannelLine(s, "motion_blur_alpha_end", fMotionBlurAlphaEnd);
    ChannelLine(s, "motion_blur_radius", fMotionBlurRadius);
}

// Vector layers.

bool MeshLayer::ReadOwnKeyword(const char* word, QV_IoStream* s, int32_t, bool& handled)
{
    // Set ahead of the tests so that a matching word can return the result of its read directly;
    // it is taken back at the end when no word matched. The other kinds of layer follow the same
    // pattern.
    handled = true;
    if (Is(word, "noisy_shapes"))
        return s->ReadBool(fNoisyShapes);
    if (Is(word, "noisy_lines"))
        return s->ReadBool(fNoisyLines);
    if (Is(word, "animated_noise"))
        return s->ReadBool(fAnimatedNoise);
    // One keyword with two values here; the current record has a line for each, noise_amp and
    // noise_scale.
    if (Is(word, "noise_values"))
        return s->ReadFloat(fNoiseAmplitude) && s->ReadFloat(fNoiseScale);
    if (Is(word, "extra_lines"))
        return s->ReadInt(fExtraLines);
    if (Is(word, "cMesh"))
        return fMesh.ReadRecord(s);
    handled = false;
    return true;
}

void MeshLayer::WriteCurrentRecord(QV_IoStream* s)
{
    // The braces are written here and not by the base WriteCurrentRecord, which would close the
    // record before the lines below could go in.
    Brace(s, "{", false);
    WriteBaseRecord(s);
    BoolLine(s, "noisy_shapes", fNoisyShapes);
    BoolLine(s, "noisy_lines", fNoisyLines);
    BoolLine(s, "animated_noise", fAnimatedNoise);
    FloatLine(s, "noise_amp", fNoiseAmplitude);
    FloatLine(s, "noise_scale", fNoiseScale);
    IntLine(s, "extra_lines", fExtraLines);
    // The keyword stands alone on its line, and the mesh's record begins on the next.
    s->WriteText("\tmesh");
    s->WriteNewline();
    fMesh.WriteCurrentRecord(s);
    Brace(s, "}", false);
}

int32_t MeshLayer::AnimDuration() const { return std::max(VornLayer::AnimDuration(), fMesh.AnimDuration()); }

// Image layers.

bool ImageLayer::ReadOwnKeyword(const char* word, QV_IoStream* s, int32_t, bool& handled)
{
    handled = true;
    if (Is(word, "image")) {
        if (!ReadText(s, fImage))
            return false;
        // fImage is joined only after it was read whole; a failed read returns before this and
        // ends the layer.
        JoinToDocumentFolder(s, fImage);
        return true;
    }
    if (Is(word, "shape"))
        return s->ReadFloat(fShape[0]) && s->ReadFloat(fShape[1]);
    handled = false;
    return true;
}

void ImageLayer::WriteCurrentRecord(QV_IoStream* s)
{
    Brace(s, "{", false);
    WriteBaseRecord(s);
    s->WriteText("image ");
    s->WriteQuoted(fImage.CString());
    s->WriteNewline();
    s->WriteText("shape ");
    s->WriteFloat(fShape[0]);
    s->WriteSpace();
    s->WriteFloat(fShape[1]);
    s->WriteNewline();
    Brace(s, "}", false);
}

// Group-like layers.

bool GroupLayer::AddLayer(std::unique_ptr<VornLayer> layer)
{
    // The group owns the layer from the call on: when it is full, the layer is freed on return,
    // and the false makes the reading of the whole record fail instead of dropping one layer
    // silently.
    if (fLayers.size() >= kMaxLayers)
        return false;
    fLayers.push_back(std::move(layer));
    return true;
}

// The keywords that group, bone, switch and particle layers share. A false result means a damaged
// or refused value; handled stays false only for a word that is not one of these.
bool GroupLayer::ReadCommonKeyword(const char* word, QV_IoStream* s, int32_t depth, bool& handled)
{
    handled = true;
    if (Is(word, "expanded"))
        return s->ReadBool(fExpanded);
    if (Is(word, "layer")) {
        int32_t type;
        // The document's layers have depth 0, so the deepest one accepted has depth 255: a layer
        // at 254 may hold another, and that one may not.
        if (!s->ReadInt(type) || depth + 1 >= kMaxNesting)
            return false;
        std::unique_ptr<VornLayer> layer = MakeOlderLayer(type);
        // The sub-layer is added only once its record is complete. A failure inside it travels up
        // through all the layers around it and stops the document.
        return layer->ReadRecord(s, depth + 1) && AddLayer(std::move(layer));
    }
    handled = false;
    return true;
}

bool GroupLayer::ReadOwnKeyword(const char* word, QV_IoStream* s, int32_t depth, bool& handled)
{
    // Common words first. The test below covers two cases with one return: a failed read gives
    // false, a word already taken gives true.
    const bool ok = ReadCommonKeyword(word, s, depth, handled);
    if (!ok || handled)
        return ok;
    struct Flag {
        const char* keyword;
        bool GroupLayer::*field;
    };
    static const Flag kFlags[] = {
        { "mask", &GroupLayer::fMask },
        { "invisible_mask", &GroupLayer::fInvisibleMask },
        { "reversed_mask", &GroupLayer::fReversedMask },
        { "depth_sort", &GroupLayer::fDepthSort },
        { "distance_sort", &GroupLayer::fDistanceSort },
    };
    for (const Flag& flag : kFlags) {
        if (Is(word, flag.keyword)) {
            handled = true;
            return s->ReadBool(this->*flag.field);
        }
    }
    // ReadCommonKeyword left handled false, so the word goes on to ReadBaseKeyword.
    return true;
}

// The type goes before the record, as for the document's own layers. A sub-layer that is itself a
// group writes its own sub-layers in turn, so the whole tree is written depth first, in the order
// it was read.
void GroupLayer::WriteSubLayers(QV_IoStream* s)
{
    for (auto& layer : fLayers) {
        s->WriteText("layer_type ");
        s->WriteInt(layer->LayerType());
        s->WriteNewline();
        layer->WriteCurrentRecord(s);
    }
}

void GroupLayer::WriteMaskAndLayers(QV_IoStream* s, M_Skeleton* skeleton)
{
    // The older group kept three mask flags; the current one keeps one code, and the first
    // sub-layer says how it masks the others.
    int32_t groupMask = 0;
    // Without a mask the group code is 0 and the first sub-layer keeps its own masking. With one,
    // the pair of group code and first sub-layer's code is 2 and 2 for a plain mask, 2 and 4 for
    // an invisible one, 1 and 3 for a reversed one, and 1 and 5 for one that is both. The other
    // two flags count for nothing unless fMask is set.
    int32_t firstMasking = -1;
    if (fMask) {
        groupMask = fReversedMask ? 1 : 2;
        firstMasking = (fReversedMask ? 3 : 2) + (fInvisibleMask ? 2 : 0);
    }
    // Has to be done before WriteSubLayers, because the sub-layer writes the code in its own
    // masking line.
    if (firstMasking >= 0 && !fLayers.empty())
        fLayers.front()->fParentMasking = firstMasking;
    BoolLine(s, "expanded", fExpanded);
    IntLine(s, "group_mask", groupMask);
    BoolLine(s, "depth_sort", fDepthSort);
    BoolLine(s, "distance_sort", fDistanceSort);
    // Only a bone layer passes a skeleton; a plain group passes null and writes no such line.
    if (skeleton) {
        OwnLine(s, "skeleton");
        s->WriteNewline();
        skeleton->WriteCurrentRecord(s);
    }
    WriteSubLayers(s);
}

void GroupLayer::WriteCurrentRecord(QV_IoStream* s)
{
    Brace(s, "{", false);
    WriteBaseRecord(s);
    WriteMaskAndLayers(s, nullptr);
    Brace(s, "}", false);
}

// Gives 0 for an empty group. Groups inside are counted through their own AnimDuration, so the
// search goes down the tree.
int32_t GroupLayer::SubLayerDuration() const
{
    int32_t d = 0;
    for (const auto& layer : fLayers)
        d = std::max(d, layer->AnimDuration());
    return d;
}

int32_t GroupLayer::AnimDuration() const { return std::max(VornLayer::AnimDuration(), SubLayerDuration()); }

// Bone layers.

bool BoneLayer::ReadOwnKeyword(const char* word, QV_IoStream* s, int32_t depth, bool& handled)
{
    // Only the skeleton is special to a bone layer; the other words, the mask flags among them,
    // are read as a group reads them.
    if (Is(word, "cSkeleton")) {
        handled = true;
        return fSkeleton.ReadRecord(s);
    }
    return GroupLayer::ReadOwnKeyword(word, s, depth, handled);
}

void BoneLayer::WriteCurrentRecord(QV_IoStream* s)
{
    Brace(s, "{", true);
    WriteBaseRecord(s);
    WriteMaskAndLayers(s, &fSkeleton);
    Brace(s, "}", true);
}

int32_t BoneLayer::AnimDuration() const { return std::max(GroupLayer::AnimDuration(), fSkeleton.AnimDuration()); }

// Switch layers.

bool SwitchLayer::ReadOwnKeyword(const char* word, QV_IoStream* s, int32_t depth, bool& handled)
{
    // Calls ReadCommonKeyword and not the group's ReadOwnKeyword, so the mask and sorting words of
    // a group are not taken here: they reach ReadBaseKeyword, which skips their lines.
    const bool ok = ReadCommonKeyword(word, s, depth, handled);
    if (!ok || handled)
        return ok;
    handled = true;
    if (Is(word, "switch")) {
        if (!ReadText(s, fSwitchData))
            return false;
        // The path must be joined before ReadSwitchData, which opens fSwitchData just as it
        // stands.
        JoinToDocumentFolder(s, fSwitchData);
        ReadSwitchData();
        return true;
    }
    if (Is(word, "switch_interpolation"))
        return s->ReadBool(fSwitchInterpolation);
    // Keys read in frame order keep the later of two at frame 0, as the older reader did by
    // dropping the first of them.
    if (Is(word, "switch_keys"))
        return fSwitchKeys.ReadRecord(s);
    handled = false;
    return true;
}

// Fills fSwitchKeys from the text file the layer names. It reports nothing: a file that cannot be
// opened or has another first line adds no keys, and the document still converts. The keys are cut
// before the file is opened, so they are cut in those cases too; only an empty name leaves them
// untouched.
void SwitchLayer::ReadSwitchData()
{
    if (fSwitchData.IsEmpty())
        return;
    fSwitchKeys.CutToFrameZero();
    // Only a plain file: a device or a pipe named here must not hold the open up.
    FILE* file = PlatOpenForReading(fSwitchData.CString());
    if (!file)
        return;
    // A list of names per frame is small: a file that goes on beyond this is not one.
    constexpr size_t kMostBytes = size_t(16) << 20;
    std::string text;
    char buffer[4096];
    size_t got;
    // The size is tested before each read, so reading stops once 16 MiB are held, and what was
    // read by then is still parsed.
    while (text.size() < kMostBytes && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);

    const auto isLineEnd = [](char c) { return c == '\n' || c == '\r'; };
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    size_t at = 0;
    // The first line, without its line end (LF or CR LF).
    size_t end = at;
    while (end < text.size() && text[end] != '\n')
        end++;
    std::string first = text.substr(0, end);
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    // The first line must match exactly, with no space before or after it; otherwise no key is
    // taken from the file.
    if (first != "VornSwitch1")
        return;
    // Without a line end the first line is the whole file, and the loop below finds nothing left.
    at = end < text.size() ? end + 1 : end;

    constexpr size_t kLineLimit = 127;
    for (;;) {
        // Line ends count as space here, so blank lines and the ends left over from skipped lines
        // vanish in this step.
        while (at < text.size() && isSpace(text[at]))
            at++;
        if (at >= text.size())
            break;
        // A frame number, as scanf reads one; a line that does not start with one is skipped.
        size_t digits = at;
        if (text[digits] == '+' || text[digits] == '-')
            digits++;
        size_t stop = digits;
        while (stop < text.size() && text[stop] >= '0' && text[stop] <= '9')
            stop++;
        int64_t frame = 0;
        // At least one digit is needed, so a lone sign is no number. Ten digits are enough for any
        // 32-bit value and keep strtoll far from overflow; the range test then drops the rest,
        // such as 2147483648.
        bool number = stop > digits && stop - digits <= 10;
        if (number) {
            frame = std::strtoll(text.substr(at, stop - at).c_str(), nullptr, 10);
            number = frame >= INT32_MIN && frame <= INT32_MAX;
        }
        // The position is on a character that is neither space nor line end, so this moves on by
        // at least one and the outer loop cannot stand still.
        if (!number) {
            while (at < text.size() && !isLineEnd(text[at]))
                at++;
            continue;
        }
        at = stop;
        size_t lineEnd = at;
        // The name is what follows the number, at most 127 characters with the spaces before it.
        // What a longer line has left is taken up by the next round as if it began a new line.
        while (lineEnd < text.size() && text[lineEnd] != '\n' && lineEnd - at < kLineLimit)
            lineEnd++;
        std::string name = text.substr(at, lineEnd - at);
        at = lineEnd < text.size() && text[lineEnd] == '\n' ? lineEnd + 1 : lineEnd;
        // Trims both ends, which also removes the CR of a CR LF line end: "12 open" with spaces
        // and a CR after it sets the name "open" at frame 12. A number with no name after it sets
        // no key.
        size_t b = 0, e = name.size();
        while (b < e && isSpace(name[b]))
            b++;
        while (e > b && isSpace(name[e - 1]))
            e--;
        if (e > b)
            fSwitchKeys.SetValue(int32_t(frame), QV_String(name.substr(b, e - b).c_str()));
    }
}

void SwitchLayer::WriteCurrentRecord(QV_IoStream* s)
{
    Brace(s, "{", true);
    WriteBaseRecord(s);
    // Writes the sub-layers without WriteMaskAndLayers, so a switch layer has no group_mask or
    // sorting lines and sets no masking code on its first sub-layer.
    BoolLine(s, "expanded", fExpanded);
    QuotedLine(s, "switch_data", fSwitchData);
    BoolLine(s, "switch_interpolation", fSwitchInterpolation);
    ChannelLine(s, "switch_keys", fSwitchKeys);
    WriteSubLayers(s);
    Brace(s, "}", true);
}

int32_t SwitchLayer::AnimDuration() const { return std::max(VornLayer::AnimDuration(), fSwitchKeys.LastKeyFrame()); }

// Particle layers.

ParticleLayer::ParticleLayer()
    : fSeed(int32_t(std::clock()))
{
}

bool ParticleLayer::ReadOwnKeyword(const char* word, QV_IoStream* s, int32_t depth, bool& handled)
{
    const bool ok = ReadCommonKeyword(word, s, depth, handled);
    if (!ok || handled)
        return ok;
    handled = true;
    struct Int {
        const char* keyword;
        int32_t ParticleLayer::*field;
    };
    // The seed starts out from the processor clock in the constructor; a seed in the record
    // replaces it. A record without one can therefore convert to a different seed from one run to
    // the next.
    static const Int kInts[] = {
        { "num_particles", &ParticleLayer::fCount },
        { "preview_particles", &ParticleLayer::fPreviewCount },
        { "particle_lifetime", &ParticleLayer::fLifetime },
        { "seed", &ParticleLayer::fSeed },
    };
    for (const Int& item : kInts)
        if (Is(word, item.keyword))
            return s->ReadInt(this->*item.field);
    struct Flag {
        const char* keyword;
        bool ParticleLayer::*field;
    };
    static const Flag kFlags[] = {
        { "orient_particles", &ParticleLayer::fOrient },
        { "free_floating", &ParticleLayer::fFreeFloating },
        { "evenly_spaced", &ParticleLayer::fEvenlySpaced },
        { "random_start_time", &ParticleLayer::fRandomStartTime },
        { "start_full", &ParticleLayer::fStartFull },
    };
    for (const Flag& item : kFlags)
        if (Is(word, item.keyword))
            return s->ReadBool(this->*item.field);
    // One table for each type of value, since each needs its own read call on the stream.
    struct Real {
        const char* keyword;
        float ParticleLayer::*field;
    };
    static const Real kReals[] = {
        { "start_dir", &ParticleLayer::fStartDir },
        { "start_spread", &ParticleLayer::fStartSpread },
        { "velocity", &ParticleLayer::fVelocity },
        { "velocity_spread", &ParticleLayer::fVelocitySpread },
        { "accel_angle", &ParticleLayer::fAccelAngle },
        { "accel_rate", &ParticleLayer::fAccelRate },
    };
    for (const Real& item : kReals)
        if (Is(word, item.keyword))
            return s->ReadFloat(this->*item.field);
    // Three separate keywords in the older record, in any order; they are written as the one line
    // source_shape, in the order w, h, d.
    if (Is(word, "source_w"))
        return s->ReadFloat(fSource[0]);
    if (Is(word, "source_h"))
        return s->ReadFloat(fSource[1]);
    if (Is(word, "source_d"))
        return s->ReadFloat(fSource[2]);
    if (Is(word, "particle_activation"))
        return fActivation.ReadRecord(s);
    handled = false;
    return true;
}

// Waits for the end of the record because the two counts can come in either order: checked
// earlier, a preview of 50 might be compared with a count not yet read. With a count of 20 it
// becomes 20.
void ParticleLayer::FinishRecord()
{
    if (fPreviewCount > fCount)
        fPreviewCount = fCount;
}

void ParticleLayer::WriteCurrentRecord(QV_IoStream* s)
{
    Brace(s, "{", true);
    WriteBaseRecord(s);
    BoolLine(s, "expanded", fExpanded);
    IntLine(s, "num_particles", fCount);
    IntLine(s, "preview_particles", fPreviewCount);
    IntLine(s, "particle_lifetime", fLifetime);
    IntLine(s, "seed", fSeed);
    BoolLine(s, "orient_particles", fOrient);
    BoolLine(s, "free_floating", fFreeFloating);
    BoolLine(s, "evenly_spaced", fEvenlySpaced);
    BoolLine(s, "random_start_time", fRandomStartTime);
    // The three sizes share one line, with spaces between them and none after the last.
    OwnLine(s, "source_shape");
    for (int i = 0; i < 3; i++) {
        if (i > 0)
            s->WriteSpace();
        s->WriteFloat(fSource[i]);
    }
    s->WriteNewline();
    FloatLine(s, "start_dir", fStartDir);
    FloatLine(s, "start_spread", fStartSpread);
    FloatLine(s, "velocity", fVelocity);
    FloatLine(s, "velocity_spread", fVelocitySpread);
    FloatLine(s, "accel_angle", fAccelAngle);
    FloatLine(s, "accel_rate", fAccelRate);
    BoolLine(s, "start_full", fStartFull);
    ChannelLine(s, "particle_activation", fActivation);
    WriteSubLayers(s);
    Brace(s, "}", true);
}

int32_t ParticleLayer::AnimDuration() const { return std::max(VornLayer::AnimDuration(), fActivation.LastKeyFrame()); }

} // namespace vorn_v4
