// Every numeric field of a document whose drawing or settings give it a range is read in that
// range: a value beyond either end is read as the nearest value in it, said at its line, and a
// value held beyond (a script or an older copy may hold one) is written as it is read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audiolayer.h"
#include "bonelayer.h"
#include "field_ranges.h"
#include "imagelayer.h"
#include "interpsetting.h"
#include "layer_test_support.h"
#include "m_style.h"
#include "mesh3dlayer.h"
#include "mesh_test_support.h"
#include "meshlayer.h"
#include "particlelayer.h"
#include "qv_filestream.h"
#include "tracking_point.h"
#include "vorn_test_support.h"
#include "vorndoc.h"

namespace {

// Writes the document through a scratch file, not through memory, so the tests read back exactly
// the text a save puts on disk. A stream that fails to open or commit fails the test without
// stopping it, and whatever the file then holds is still returned.
std::string FileText(VornDoc& doc)
{
    ScratchFile file;
    QV_FileStream stream;
    EXPECT_EQ(stream.Open(file.Path(), false), 0);
    doc.Write(nullptr, &stream);
    // Commit comes before the file's contents are taken, because the stream is still open at this
    // point and the text returned must be the finished file.
    EXPECT_TRUE(stream.Commit());
    return file.Contents();
}

// Stores the text as a file and reads a document from it. The caller gets the document even when
// the read failed, so it has to check fReadFailed before trusting any field; error is overwritten
// on every call and only says why.
std::unique_ptr<VornDoc> ReadText(const std::string& text, std::string& error)
{
    ScratchFile file;
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file before the reading stream opens it. Binary mode keeps the line ends as they stand in
    // the text, so line numbers counted in the text hold for the file too.
    std::ofstream(file.Path(), std::ios::binary) << text;
    ConsoleCapture console;
    QV_FileStream stream;
    EXPECT_EQ(stream.Open(file.Path(), true), 0);
    auto doc = std::make_unique<VornDoc>(&stream);
    // Copied out while the stream is alive: stream and scratch file both go when the function
    // returns, and only the document and this string outlive them.
    error = stream.fError.CString();
    return doc;
}

// This and the accessors below reach a layer by its position and cast it without a check. The
// positions are the order of the AddLayer calls in Fixture: 0 vector, 1 bone, 2 particle, 3 3D, 4
// audio, 5 image. A layer added anywhere but last there shifts them, and the casts for layers 3
// and 4 written out in Fields as well.
MeshLayer* Arm(VornDoc& doc)
{
    return static_cast<MeshLayer*>(doc.Layer(0));
}

// Relies on Fixture having added a bone to the skeleton; the first one is taken without a check
// that it exists.
M_Bone* Bone(VornDoc& doc)
{
    return static_cast<BoneLayer*>(doc.Layer(1))->fSkeleton.fBones[0];
}

ParticleLayer* Particles(VornDoc& doc)
{
    return static_cast<ParticleLayer*>(doc.Layer(2));
}

ImageLayer* Image(VornDoc& doc)
{
    return static_cast<ImageLayer*>(doc.Layer(5));
}

// The particle count of the fixture: the preview count's range ends there.
constexpr int32_t kParticles = 901;

// A vector layer with a shape, every effect switched on and a noisy and two cycling keys, a
// bone, a particle layer, a 3D layer, an audio layer, an image layer with a tracking point, a
// style and the depth of field.
std::unique_ptr<VornDoc> Fixture()
{
    // Each object made here is one that some row of Fields reaches into by index, so removing one
    // breaks the rows that use it. The fields under test keep ordinary values here; the tests put
    // their own in afterwards through Field::set.
    auto doc = std::make_unique<VornDoc>();
    M_Style* style = new M_Style(0);
    style->fName = "Skin";
    doc->AddStyle(style);
    MeshLayer* arm = new MeshLayer;
    arm->fName = "Arm";
    // The point width row uses point 1 of this curve, and the effect scale row uses the shape
    // added on the next line.
    AddCurve(arm->fMesh, { { 0, 0 }, { 1, 0 }, { 1, 1 } }, true);
    AddShape(arm->fMesh, { { 0, 0 }, { 0, 1 }, { 0, 2 } });
    arm->fLayerShadow.SetValue(0, true);
    arm->fLayerShading.SetValue(0, true);
    arm->fMotionBlur.SetValue(0, true);
    // The noise channels of the shadow and shading are written only while they have noise.
    arm->fShadowNoiseAmp.SetValue(0, 0.5f);
    arm->fShadingNoiseAmp.SetValue(0, 0.5f);
    // Gives each rotation channel a key at frame 10 besides the one at frame 0. It is the key at
    // frame 0 whose interpolation the rows of Fields change: noisy on Z, a cycle by length on X
    // and a cycle to a frame on Y.
    arm->fRotationZ.SetValue(10, 1);
    arm->fRotationX.SetValue(10, 1);
    arm->fRotationY.SetValue(10, 1);
    doc->AddLayer(arm);
    BoneLayer* bones = new BoneLayer;
    bones->fSkeleton.AddBone(0);
    doc->AddLayer(bones);
    ParticleLayer* particles = new ParticleLayer;
    particles->fStartFull = false;
    // The preview particles row takes this count as its upper end but spells it "901" in its note
    // text, so the constant and that text have to change together.
    particles->SetNumParticles(kParticles, 4);
    doc->AddLayer(particles);
    doc->AddLayer(new Mesh3DLayer);
    doc->AddLayer(new AudioLayer);
    ImageLayer* image = new ImageLayer;
    // The search radius row reads and writes the first tracking point, so the list must not be
    // empty.
    image->fTrackingPoints.push_back(std::make_unique<TrackingPoint>(0));
    doc->AddLayer(image);
    return doc;
}

// One row of the table both tests run through: how to put a value in a fixture document, how to
// get it back from a document that was read, and what the reader is expected to do at each end of
// the range.
struct Field {
    const char* name;
    // Put in the fixture as a value that stands nowhere else in its file.
    std::function<void(VornDoc&, float)> set;
    // Returns a double whatever the field's own type, so whole-number and float fields are
    // compared in the same way.
    std::function<double(VornDoc&)> get;
    // What the note calls the field, and its range as the note shows it.
    const char* what;
    // The range is held twice, as numbers to compare the field with and as text to match the note.
    // Nothing here ties the two together, so a changed range has to be changed in both.
    double low;
    double high;
    const char* lowText;
    const char* highText;
    // A value beyond each end, as a file may hold it (null: none can).
    const char* below;
    const char* above;
    // The value the field is given in the fixture, when not the one Marker gives.
    float marker = 0;
};

// One parameter of the key at frame 0 (first: val1), the mode set.
void SetParam(AnimChannel& channel, int32_t mode, bool first, float value)
{
    // The setting is fetched, changed in one parameter and put back, so the other parameter
    // survives. MarkedText depends on this: the noisy amplitude and noisy frequency rows set the
    // same key one after the other, and the second must not wipe out the first one's marker.
    InterpSetting setting = channel.GetKeyInterp(0);
    setting.interpMode = mode;
    (first ? setting.val1 : setting.val2) = value;
    channel.SetKeyInterpSetting(0, setting);
}

// Builds the table once, on the first call, and returns the same one afterwards. The order of rows
// matters: Marker derives a value from a row's index, so a row inserted in the middle changes the
// markers of the rows after it.
const std::vector<Field>& Fields()
{
    // Makes the setter and getter for an animated channel of the vector layer from a pointer to
    // the member. The setter writes at frame 0 and the getter reads the first stored value. The
    // pointer is captured by value because the lambdas live on in the static table after this
    // helper has returned.
    auto channel = [](AnimVal VornLayer::*member) {
        return std::pair<std::function<void(VornDoc&, float)>, std::function<double(VornDoc&)>> {
            [member](VornDoc& doc, float v) { (Arm(doc)->*member).SetValue(0, v); },
            [member](VornDoc& doc) { return double((Arm(doc)->*member).fValues[0]); }
        };
    };
    // The low end comes last, with 0 as its default, since among these rows only the motion blur
    // skip starts elsewhere, at 1. The marker is left at 0, so Marker computes it.
    auto layerField = [&](const char* name, AnimVal VornLayer::*member, const char* what, double high,
                          const char* highText, const char* below, const char* above, double low = 0,
                          const char* lowText = "0") {
        const auto [set, get] = channel(member);
        return Field { name, set, get, what, low, high, lowText, highText, below, above };
    };
    static const std::vector<Field> fields = {
        layerField("blur", &VornLayer::fBlur, "a blur radius", 1000000, "1000000", "-2", "2000000"),
        layerField("auto shading", &VornLayer::fAmbientOcclusion, "the auto shading radius", 1000000, "1000000", "-2",
            "2000000"),
        layerField("shadow offset", &VornLayer::fShadowOffset, "a shadow's or shading's offset", 1000000, "1000000",
            "-2", "2000000"),
        layerField("shadow blur", &VornLayer::fShadowBlur, "a blur radius", 1000000, "1000000", "-2", "2000000"),
        layerField("shadow expansion", &VornLayer::fShadowExpansion, "a shadow's expansion or shading's contraction",
            1000000, "1000000", "-2", "2000000"),
        layerField("shadow noise", &VornLayer::fShadowNoiseAmp, "a shadow's or shading's noise amount", 1000000,
            "1000000", "-2", "2000000"),
        layerField("shading offset", &VornLayer::fShadingOffset, "a shadow's or shading's offset", 1000000, "1000000",
            "-2", "2000000"),
        layerField("shading contraction", &VornLayer::fShadingContraction,
            "a shadow's expansion or shading's contraction", 1000000, "1000000", "-2", "2000000"),
        layerField("motion blur frames", &VornLayer::fMotionBlurFrames, "the motion blur frame count", 1024, "1024",
            "-3", "5000"),
        layerField("motion blur skip", &VornLayer::fMotionBlurSkip, "the motion blur frame skip", 1024, "1024", "0",
            "5000", 1, "1"),
        layerField("motion blur radius", &VornLayer::fMotionBlurRadius, "a blur radius", 1000000, "1000000", "-2",
            "2000000"),
        layerField("shadow noise scale", &VornLayer::fShadowNoiseScale, "a noise scale", 1000000, "1000000", "-2",
            "2000000"),
        layerField("shading noise scale", &VornLayer::fShadingNoiseScale, "a noise scale", 1000000, "1000000", "-2",
            "2000000"),
        { "line noise scale", [](VornDoc& doc, float v) { Arm(doc)->fNoiseScale = v; },
            [](VornDoc& doc) { return double(Arm(doc)->fNoiseScale); }, "a noise scale", 0, 1000000, "0", "1000000",
            "-2", "2000000" },
        { "noisy amplitude",
            [](VornDoc& doc, float v) { SetParam(Arm(doc)->fRotationZ, INTERP_NOISY, true, v); },
            [](VornDoc& doc) { return double(Arm(doc)->fRotationZ.fKeyInterps[0].val1); }, "a noisy key's amplitude",
            0, 1000000, "0", "1000000", "-1", "2000000" },
        { "noisy frequency",
            [](VornDoc& doc, float v) { SetParam(Arm(doc)->fRotationZ, INTERP_NOISY, false, v); },
            [](VornDoc& doc) { return double(Arm(doc)->fRotationZ.fKeyInterps[0].val2); }, "a noisy key's frequency",
            0, 1000, "0", "1000", "-1", "5000" },
        { "cycle length",
            [](VornDoc& doc, float v) {
                // A cycle key uses one of its two parameters and holds -1 in the other. Here the
                // length is in use; the next row does the reverse. Each call sets both parameters,
                // which is why the two rows work on different channels: on a shared one, the later
                // would undo the earlier.
                Arm(doc)->fRotationX.SetKeyInterp(0, INTERP_CYCLE, v, -1);
            },
            [](VornDoc& doc) { return double(Arm(doc)->fRotationX.fKeyInterps[0].val1); },
            "the frames a cycle key goes back", 1, 1000000, "1", "1000000", "0", "2000000" },
        // A second parameter below 0 is no frame but a cycle by a count: no value a file holds
        // lies below the frame 0.
        { "cycle frame",
            [](VornDoc& doc, float v) {
                Arm(doc)->fRotationY.SetKeyInterp(0, INTERP_CYCLE, -1, v);
            },
            [](VornDoc& doc) { return double(Arm(doc)->fRotationY.fKeyInterps[0].val2); },
            "the frame a cycle key goes back to", 0, 356000000, "0", "356000000", nullptr, "400000000" },
        { "point width", [](VornDoc& doc, float v) { Arm(doc)->fMesh.GetPoint(1)->fWidth.SetValue(0, v); },
            [](VornDoc& doc) { return double(Arm(doc)->fMesh.GetPoint(1)->fWidth.fValues[0]); }, "a point's width",
            -1, 1000000, "-1", "1000000", "-7", "2000000" },
        { "bone strength", [](VornDoc& doc, float v) { Bone(doc)->fStrength = v; },
            [](VornDoc& doc) { return double(Bone(doc)->fStrength); }, "a bone's strength", 0, 1000000, "0",
            "1000000", "-2", "2000000" },
        { "preview particles", [](VornDoc& doc, float v) { Particles(doc)->fPreviewParticles = int32_t(v); },
            [](VornDoc& doc) { return double(Particles(doc)->fPreviewParticles); }, "the preview particle count", 0,
            kParticles, "0", "901", "-5", "5000", 444 },
        { "particle lifetime", [](VornDoc& doc, float v) { Particles(doc)->SetLifetime(int32_t(v)); },
            [](VornDoc& doc) { return double(Particles(doc)->Lifetime()); }, "the particle lifetime", 0, 1000000,
            "0", "1000000", "-5", "2000000", 777 },
        { "particle velocity", [](VornDoc& doc, float v) { Particles(doc)->fVelocity = v; },
            [](VornDoc& doc) { return double(Particles(doc)->fVelocity); }, "the particle velocity", 0, 1000000, "0",
            "1000000", "-2", "2000000" },
        { "particle velocity spread", [](VornDoc& doc, float v) { Particles(doc)->fVelocitySpread = v; },
            [](VornDoc& doc) { return double(Particles(doc)->fVelocitySpread); }, "the particle velocity", 0,
            1000000, "0", "1000000", "-2", "2000000" },
        { "particle damping", [](VornDoc& doc, float v) { Particles(doc)->fDamping = v; },
            [](VornDoc& doc) { return double(Particles(doc)->fDamping); }, "the damping", 0, 1000000, "0",
            "1000000", "-2", "2000000" },
        { "particle spread", [](VornDoc& doc, float v) { Particles(doc)->fStartSpread = v; },
            [](VornDoc& doc) { return double(Particles(doc)->fStartSpread); }, "the particles' spread", 0, 1000000,
            "0", "1000000", "-2", "2000000" },
        { "particle acceleration", [](VornDoc& doc, float v) { Particles(doc)->fAccelRate = v; },
            [](VornDoc& doc) { return double(Particles(doc)->fAccelRate); }, "the particles' acceleration", 0,
            1000000, "0", "1000000", "-2", "2000000" },
        { "particle source", [](VornDoc& doc, float v) { Particles(doc)->fSourceShape.y = v; },
            [](VornDoc& doc) { return double(Particles(doc)->fSourceShape.y); }, "the particle source's size", 0,
            1000000, "0", "1000000", "-2", "2000000" },
        { "bone length", [](VornDoc& doc, float v) { Bone(doc)->fLength = v; },
            [](VornDoc& doc) { return double(Bone(doc)->fLength); }, "a bone's length", 0, 1000000, "0", "1000000",
            "-2", "2000000" },
        { "angle control factor", [](VornDoc& doc, float v) { Bone(doc)->fAngleControlScale = v; },
            [](VornDoc& doc) { return double(Bone(doc)->fAngleControlScale); }, "a control bone's factor", -1000000,
            1000000, "-1000000", "1000000", "-2000000", "2000000" },
        { "position control factor", [](VornDoc& doc, float v) { Bone(doc)->fPosControlScale.y = v; },
            [](VornDoc& doc) { return double(Bone(doc)->fPosControlScale.y); }, "a control bone's factor", -1000000,
            1000000, "-1000000", "1000000", "-2000000", "2000000" },
        { "scale control factor", [](VornDoc& doc, float v) { Bone(doc)->fScaleControlScale = v; },
            [](VornDoc& doc) { return double(Bone(doc)->fScaleControlScale); }, "a control bone's factor", -1000000,
            1000000, "-1000000", "1000000", "-2000000", "2000000" },
        { "torque", [](VornDoc& doc, float v) { Bone(doc)->fTorqueForce = v; },
            [](VornDoc& doc) { return double(Bone(doc)->fTorqueForce); }, "a bone's dynamics force", 0, 1000000, "0",
            "1000000", "-2", "2000000" },
        { "spring", [](VornDoc& doc, float v) { Bone(doc)->fSpringForce = v; },
            [](VornDoc& doc) { return double(Bone(doc)->fSpringForce); }, "a bone's dynamics force", 0, 1000000, "0",
            "1000000", "-2", "2000000" },
        { "damping force", [](VornDoc& doc, float v) { Bone(doc)->fDampingForce = v; },
            [](VornDoc& doc) { return double(Bone(doc)->fDampingForce); }, "a bone's dynamics force", 0, 1000000,
            "0", "1000000", "-2", "2000000" },
        { "effect scale", [](VornDoc& doc, float v) { Arm(doc)->fMesh.fShapes[0]->fEffectScale.SetValue(0, v); },
            [](VornDoc& doc) { return double(Arm(doc)->fMesh.fShapes[0]->fEffectScale.fValues[0]); },
            "a shape effect's scale", -1000000, 1000000, "-1000000", "1000000", "-2000000", "2000000" },
        { "movie rate", [](VornDoc& doc, float v) { Image(doc)->fInterpretedFps = v; },
            [](VornDoc& doc) { return double(Image(doc)->fInterpretedFps); }, "the movie rate", -1, 1000000, "-1",
            "1000000", "-7", "2000000" },
        { "image width", [](VornDoc& doc, float v) { Image(doc)->fShapeWidth = v; },
            [](VornDoc& doc) { return double(Image(doc)->fShapeWidth); }, "an image's size", -1, 1000000, "-1",
            "1000000", "-7", "2000000" },
        { "image height", [](VornDoc& doc, float v) { Image(doc)->fShapeHeight = v; },
            [](VornDoc& doc) { return double(Image(doc)->fShapeHeight); }, "an image's size", -1, 1000000, "-1",
            "1000000", "-7", "2000000" },
        { "search radius", [](VornDoc& doc, float v) { Image(doc)->fTrackingPoints[0]->fSearchRadius = int32_t(v); },
            [](VornDoc& doc) { return double(Image(doc)->fTrackingPoints[0]->fSearchRadius); }, "the search radius",
            0, 1000000, "0", "1000000", "-3", "2000000", 4321 },
        { "edge offset", [](VornDoc& doc, float v) { static_cast<Mesh3DLayer*>(doc.Layer(3))->fEdgeOffset = v; },
            [](VornDoc& doc) { return double(static_cast<Mesh3DLayer*>(doc.Layer(3))->fEdgeOffset); },
            "the edge offset", 0, 1, "0", "1", "-1", "3" },
        { "audio level",
            [](VornDoc& doc, float v) { static_cast<AudioLayer*>(doc.Layer(4))->fAudioLevel.SetValue(0, v); },
            [](VornDoc& doc) { return double(static_cast<AudioLayer*>(doc.Layer(4))->fAudioLevel.fValues[0]); },
            "the audio level", 0, 1000, "0", "1000", "-2", "5000" },
        { "line width", [](VornDoc& doc, float v) { doc.Style(0)->fLineWidth = v; },
            [](VornDoc& doc) { return double(doc.Style(0)->fLineWidth); }, "a style's line width", 0, 1000000, "0",
            "1000000", "-2", "2000000" },
        { "focus range", [](VornDoc& doc, float v) { doc.fFocusRange = v; },
            [](VornDoc& doc) { return double(doc.fFocusRange); }, "the focus range", 0, 1000000, "0", "1000000",
            "-1", "2000000" },
        { "depth of field blur", [](VornDoc& doc, float v) { doc.fMaxBlur = v; },
            [](VornDoc& doc) { return double(doc.fMaxBlur); }, "the depth of field blur", 0, 1000000, "0", "1000000",
            "-2", "2000000" },
        { "noise grain", [](VornDoc& doc, float v) { doc.fNoiseGrain = int32_t(v); },
            [](VornDoc& doc) { return double(doc.fNoiseGrain); }, "the noise grain", 0, 512, "0", "512", "-5",
            "100000", 333 },
        { "stereo separation", [](VornDoc& doc, float v) { doc.fStereoSeparation = v; },
            [](VornDoc& doc) { return double(doc.fStereoSeparation); }, "the stereo separation", -1, 1000000, "-1",
            "1000000", "-7", "2000000" },
    };
    return fields;
}

// The value each field is given in the fixture: one no other number of the file is, written
// with all its digits, and in the field's range.
float Marker(size_t index)
{
    // A marker of 0 counts as not given. The whole-number fields (preview count, lifetime, search
    // radius, noise grain) need one of their own: the computed value for the preview count, at
    // index 20, is 0.5135, which the setter would cut to 0, a number that cannot single out one
    // place in the file.
    const Field& f = Fields()[index];
    if (f.marker != 0)
        return f.marker;
    // Steps of 1/64 keep the markers apart: blur, at index 0, gets 0.201, and motion blur skip, at
    // index 9 with a low end of 1, gets 1.341625. A negative low end counts as 0. The edge offset
    // has the tightest range, 0 to 1; at index 40 it gets 0.826, and it would leave its range from
    // index 52 on.
    return float(std::max(f.low, 0.0) + 0.201 + double(index) / 64);
}

// The text cut in two around one word, so that before + value + after is the same file with that
// value alone replaced. A line of 0 means the word has not been found.
struct Located {
    int line = 0;
    std::string before;
    std::string after;
};

// The one line (from 1) where the word stands, and the text either side of it.
Located Locate(const std::string& text, const std::string& word)
{
    Located found;
    int line = 1;
    for (size_t i = 0; i < text.size(); i++) {
        const size_t end = i + word.size();
        const bool after = end == text.size() || text[end] == ' ' || text[end] == '\r' || text[end] == '\n';
        const bool before = i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t';
        // Only a whole word matches: 0.201 is not found inside 10.201 or 0.2015. A word that opens
        // a line with no space or tab ahead of it does not count either, except at the very start
        // of the text.
        if (before && after && text.compare(i, word.size(), word) == 0) {
            // The search goes on after a match so that a second one is noticed. A marker standing
            // twice would leave it open which of the two places belongs to the field.
            EXPECT_EQ(found.line, 0) << word << " stands twice";
            found = { line, text.substr(0, i), text.substr(end) };
        }
        // Counted after the comparison, so a line break still belongs to the line it ends.
        if (text[i] == '\n')
            line++;
    }
    EXPECT_NE(found.line, 0) << word << " stands nowhere";
    return found;
}

// Sets all fields in one document and writes it once. Since each marker is meant to be unique, the
// place of any field can then be found by its value, without the tests knowing the keywords or
// layout of the format.
std::string MarkedText()
{
    std::unique_ptr<VornDoc> doc = Fixture();
    const std::vector<Field>& fields = Fields();
    for (size_t i = 0; i < fields.size(); i++)
        fields[i].set(*doc, Marker(i));
    return FileText(*doc);
}

std::string Note(int line, const Field& f, const std::string& value, const char* kept)
{
    return "Read note at line " + std::to_string(line) + " of \"record.txt\": " + f.what + " " + value
        + " is beyond " + f.lowText + " to " + f.highText + "; it is read as " + kept + ".";
}

} // namespace

// Tests the reading side. The marked text is written once; then, for each field and each end of
// its range, that one value is replaced in the text and the result is read as a file of its own,
// so a note can only come from the value that was replaced.
TEST(DocumentFieldRanges, AValueBeyondEitherEndIsReadAsTheNearestWithANote)
{
    const std::string text = MarkedText();
    std::string error;
    std::unique_ptr<VornDoc> marked = ReadText(text, error);
    ASSERT_FALSE(marked->fReadFailed) << error;
    // The unchanged text has to read without notes first, or a later note could not be blamed on
    // the replaced value. The message after the check is evaluated only when the check fails, so
    // the first note is not touched while the list is empty.
    EXPECT_TRUE(marked->fReadNotes.empty()) << marked->fReadNotes[0];
    const std::vector<Field>& fields = Fields();
    for (size_t i = 0; i < fields.size(); i++) {
        const Field& f = fields[i];
        SCOPED_TRACE(f.name);
        // Shows that the row's setter and getter reach the same field through a save and a read,
        // before the ends of the range are tried.
        EXPECT_FLOAT_EQ(float(f.get(*marked)), Marker(i));
        // Depends on ShownValue spelling a number just as the writer does; if they differed,
        // Locate would report that the word stands nowhere.
        const Located at = Locate(text, ShownValue(Marker(i)));
        const struct {
            const char* value;
            double kept;
            const char* keptText;
        } ends[] = { { f.below, f.low, f.lowText }, { f.above, f.high, f.highText } };
        for (const auto& end : ends) {
            // The cycle frame row has no value below its range, because a negative second
            // parameter means a cycle by length.
            if (!end.value)
                continue;
            SCOPED_TRACE(end.value);
            std::unique_ptr<VornDoc> read = ReadText(at.before + end.value + at.after, error);
            ASSERT_FALSE(read->fReadFailed) << error;
            // Compares the complete list, so a missing note, a second note or a wrong line fails
            // as well. The replacement holds no line break, so the line found in the marked text
            // is still the right one.
            EXPECT_EQ(read->fReadNotes,
                std::vector<std::string> { Note(at.line, f, ShownValue(std::strtod(end.value, nullptr)), end.keptText) });
            // Exact equality works because each end of a range, even 356000000, fits in a float
            // without rounding.
            EXPECT_EQ(f.get(*read), end.kept);
            // Saved again, it reads in silence.
            std::unique_ptr<VornDoc> again = ReadText(FileText(*read), error);
            ASSERT_FALSE(again->fReadFailed) << error;
            EXPECT_TRUE(again->fReadNotes.empty()) << again->fReadNotes[0];
        }
    }
}

// Tests the writing side. The value beyond the range is put straight into the document in memory,
// as a script could do, and the file written from it must already hold the nearest value in range.
TEST(DocumentFieldRanges, AValueHeldBeyondIsWrittenAsItIsReadBack)
{
    const std::vector<Field>& fields = Fields();
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        for (const char* beyond : { f.below, f.above }) {
            if (!beyond)
                continue;
            SCOPED_TRACE(beyond);
            // A new fixture for each value, so that a single field is out of range at a time and
            // no earlier value carries over.
            std::unique_ptr<VornDoc> doc = Fixture();
            const double value = std::strtod(beyond, nullptr);
            f.set(*doc, float(value));
            std::string error;
            std::unique_ptr<VornDoc> read = ReadText(FileText(*doc), error);
            ASSERT_FALSE(read->fReadFailed) << error;
            // A note here would mean that the writer let the value through and the reader had to
            // correct it.
            EXPECT_TRUE(read->fReadNotes.empty()) << read->fReadNotes[0];
            // The side the value lies on decides which end is expected: for motion blur skip, 0
            // lies below 1 and comes back as 1, while 5000 comes back as 1024.
            EXPECT_EQ(f.get(*read), value < f.low ? f.low : f.high);
        }
    }
}
