/*
 * Checks which sub-layer a switch layer shows at a frame, where its keys sit among the channels,
 * how a data file fills them, how blending moves points and how the record reads back. The tests
 * work on a bare layer without a document: they add sub-layers, set keys in fSwitchValues and move
 * the frame with SetCurFrame before looking at the result. Records are written to memory streams
 * and compared as text, while data files go through a scratch path that the layer loads itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "channelinfo.h"
#include "field_ranges.h"
#include "format_version.h"
#include "layer_test_support.h"
#include "layerfactory.h"
#include "mesh_test_support.h"
#include "meshlayer.h"
#include "qv_memstream.h"
#include "skeleton_test_support.h"
#include "switchlayer.h"
#include "vorn_test_support.h"

namespace {

// Two layers are compared through this text, so the round-trip tests need no field-by-field
// comparison of their own.
std::string RecordText(VornLayer& layer)
{
    QV_MemStream stream;
    stream.Open(0);
    layer.WriteRecord(&stream);
    return StreamText(stream);
}

// Returns void because ASSERT_NE needs it; a failed open leaves only this function, and the
// calling test runs on, already marked as failed. Binary mode keeps "\r\n" and "\n" in the file
// exactly as the test spells them.
void WriteFile(const char* path, const std::string& text)
{
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A switch layer with plain sub-layers of the names, in list order.
void AddSubLayers(SwitchLayer& layer, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        MeshLayer* sub = new MeshLayer;
        sub->SetName(name);
        layer.AddLayer(sub);
    }
}

MeshLayer* NewVectorLayer(const char* name, std::vector<QV_Vector2> points, float curvature)
{
    MeshLayer* layer = new MeshLayer;
    layer->SetName(name);
    AddCurve(layer->fMesh, points);
    // The layer is new, so the curve just added is the first one.
    M_Curve* curve = layer->fMesh.fCurves[0];
    for (int32_t i = 0; i < curve->fNumPoints; i++)
        curve->SetCurvature(i, curvature, 0);
    return layer;
}

} // namespace

TEST(SwitchLayer, ShowsTheNamedSubLayerElseTheLast)
{
    std::unique_ptr<VornLayer> made(LayerFactory(LT_SWITCH));
    ASSERT_NE(made, nullptr);
    // The downcast below is unchecked, so the type has to be settled first.
    ASSERT_EQ(made->LayerType(), LT_SWITCH);
    SwitchLayer& layer = static_cast<SwitchLayer&>(*made);
    // Without sub-layers there is no last one to fall back to, so the answer is null.
    EXPECT_EQ(layer.ShownLayer(nullptr, false), nullptr);
    AddSubLayers(layer, { "Left", "Mid", "Right" });
    // A key holds until the next one: Mid covers frames 0 to 9. From frame 10 the key says Nose,
    // which no sub-layer is called, so the last in the list, Right, shows.
    layer.fSwitchValues.SetValue(0, QV_String("Mid"));
    layer.fSwitchValues.SetValue(10, QV_String("Nose"));
    for (int32_t frame : { 0, 5, 9 }) {
        layer.SetCurFrame(frame);
        EXPECT_EQ(layer.ShownLayer(nullptr, false)->Name(), "Mid") << frame;
    }
    layer.SetCurFrame(10);
    EXPECT_EQ(layer.ShownLayer(nullptr, false)->Name(), "Right");
    // The value stays the key's own text, even while the fallback shows another layer.
    EXPECT_EQ(layer.GetValue(12), QV_String("Nose"));

    // The sub-layer being edited shows whatever the switch says, in the editor only.
    VornLayer* left = layer.Layer(0);
    EXPECT_EQ(layer.ShownLayer(left, true), left);
    EXPECT_EQ(layer.ShownLayer(left, false)->Name(), "Right");

    // Frame 10 already has a key, so this replaces Nose; the frame that fell back to Right now
    // finds Left.
    layer.SetValue(10, "Left");
    EXPECT_EQ(layer.fSwitchValues.GetValue(10), QV_String("Left"));
    EXPECT_EQ(layer.ShownLayer(nullptr, false), left);
}

TEST(SwitchLayer, ChannelRowComesFirst)
{
    SwitchLayer layer;
    EXPECT_EQ(layer.CountChannels(), 32);
    ChannelInfo info;
    layer.GetChannelInfo(0, info);
    EXPECT_EQ(info.fID, 10044);
    EXPECT_TRUE(info.fSeparator);
    // The switch keys are the one channel of row 0, given even for a second argument of 3. The
    // rows after it therefore start at 1.
    EXPECT_EQ(layer.GetChannel(0, 3, nullptr), &layer.fSwitchValues);
    layer.GetChannelInfo(1, info);
    EXPECT_EQ(info.fID, 10034);
    EXPECT_EQ(layer.GetChannel(11, 0, nullptr), &layer.fLayerOrdering);
}

TEST(SwitchLayer, DataFileReplacesTheKeysOnlyWhenItIsOne)
{
    ScratchFile file;
    SwitchLayer layer;
    AddSubLayers(layer, { "rest", "AI" });
    // Only "1 rest" and "5   AI  " give keys, the latter without its outer spaces. The remark has
    // no frame number and 7 has no name; a key at 7 would change the value at frame 9. The third
    // key counted is the one at index 0, ahead of both. The key set at frame 3 next must disappear
    // with the load.
    WriteFile(file.Path(), "VornSwitch1\r\n1 rest\nrest of a remark\n5   AI  \n7\n");
    layer.fSwitchValues.SetValue(3, QV_String("gone"));
    ASSERT_TRUE(layer.SetSourceFile(file.Path()));
    AnimString& keys = layer.fSwitchValues;
    ASSERT_EQ(keys.CountKeys(), 3);
    EXPECT_EQ(keys.GetKeyWhen(1), 1);
    EXPECT_EQ(keys.GetValue(1), QV_String("rest"));
    EXPECT_EQ(keys.GetKeyWhen(2), 5);
    EXPECT_EQ(keys.GetValue(5), QV_String("AI"));
    EXPECT_EQ(keys.GetValue(9), QV_String("AI"));

    // A file that is not a data file, a missing file or an unstorable path keep every key.
    for (const char* firstLine : { "VornSwitch2", "vornSwitch1", "VornSwitch1 " }) {
        // Each first line misses by one detail: another digit, a small v, a space at the end. Were
        // one accepted, the keys would be replaced from "9 U" and the count would no longer be 3.
        WriteFile(file.Path(), std::string(firstLine) + "\n9 U\n");
        layer.LoadSourceFile();
        EXPECT_EQ(keys.CountKeys(), 3) << firstLine;
    }
    // A device never ends: it is not read at all.
    for (const char* path : { "/dev/zero", "/nonexistent/mouth.dat" }) {
        // True says that the path was taken, not that keys were read from it.
        ASSERT_TRUE(layer.SetSourceFile(path));
        EXPECT_EQ(keys.CountKeys(), 3) << path;
    }
    // A path holding a quote is kept whole: the record doubles it.
    {
        ConsoleCapture console;
        EXPECT_TRUE(layer.SetSourceFile("say \"ah\".dat"));
    }
    EXPECT_EQ(layer.SourceFile(), QV_String("say \"ah\".dat"));
}

// Frames of a data file beyond those a document keeps give keys at the nearer limit, where the
// layer's record reads them back; each such line is said, as is a frame number that is not whole,
// whose line is left out instead of becoming a key at the digits before the rest.
TEST(SwitchLayer, DataFileFramesFarOutOrMalformedAreSaidAtTheirLines)
{
    ScratchFile file;
    SwitchLayer layer;
    AddSubLayers(layer, { "rest", "AI" });
    WriteFile(file.Path(),
        "VornSwitch1\r\n1 rest\r\n1e9 sci\r\n2147483647 AI\r\n-2147483648 rest\r\n99999999999 over\r\n12abc x\r\n");
    ConsoleCapture console;
    ASSERT_TRUE(layer.SetSourceFile(file.Path()));
    // Taken from the range table, so the expected keys and messages follow the limit if it
    // changes.
    const int32_t limit = int32_t(RangeOf(RangedField::kKeyFrame).high);
    const std::string lim = std::to_string(limit);
    AnimString& keys = layer.fSwitchValues;
    EXPECT_EQ(keys.GetKeyWhen(0), -limit);
    // Reading only the leading digits would put "sci" at frame 1 and "x" at frame 12; these two
    // values rule out both. At the upper limit two lines meet, and the later one wins: "over"
    // replaces "AI".
    EXPECT_EQ(keys.GetValue(1), QV_String("rest"));
    EXPECT_EQ(keys.GetValue(1000), QV_String("rest"));
    EXPECT_EQ(keys.GetKeyWhen(keys.CountKeys() - 1), limit);
    EXPECT_EQ(keys.GetValue(limit), QV_String("over"));
    const std::string at = std::string(" of \"") + file.Path() + "\": ";
    EXPECT_EQ(console.lines,
        (std::vector<std::string> {
            "Read note at line 3" + at + "\"1e9\" is not a whole frame number; the line is left out (and 1 more like it).",
            "Read note at line 4" + at + "the key frame 2147483647 is beyond -" + lim + " to " + lim
                + "; it is read as " + lim + " (and 2 more like it).",
        }));

    const std::string written = RecordText(layer);
    QV_MemStream stream;
    FillStream(stream, written);
    // The text is a bare layer record without a document header, so the version is set by hand.
    stream.fVersion = kCurrentFormatVersion;
    std::unique_ptr<VornLayer> back(LayerFactory(LT_SWITCH));
    ASSERT_TRUE(back->ReadRecord(&stream)) << stream.fError.CString();
    EXPECT_EQ(RecordText(*back), written);
}

TEST(SwitchLayer, BlendMovesTheShownPointsTowardsTheNextKey)
{
    SwitchLayer layer;
    layer.AddLayer(NewVectorLayer("Open", { { 0, 0 }, { 2, 0 } }, 0.2f));
    layer.AddLayer(NewVectorLayer("Shut", { { 0, 4 }, { 2, 2 } }, 0.6f));
    layer.fSwitchValues.SetValue(0, QV_String("Open"));
    layer.fSwitchValues.SetValue(10, QV_String("Shut"));
    layer.SetInterpMode(true);
    M_Mesh& open = *static_cast<MeshLayer*>(layer.Layer(0))->Mesh();
    M_Mesh& shut = *static_cast<MeshLayer*>(layer.Layer(1))->Mesh();

    // Frame 5 is halfway between the keys at 0 and 10, so each value is the mean of both layers: y
    // of (0 + 4) / 2 = 2 and (0 + 2) / 2 = 1, curvature (0.2 + 0.6) / 2 = 0.4.
    layer.SetCurFrame(5);
    EXPECT_VEC2_NEAR(open.fPoints[0]->fPos, 0, 2, 1e-5f);
    EXPECT_VEC2_NEAR(open.fPoints[1]->fPos, 2, 1, 1e-5f);
    EXPECT_NEAR(open.fCurves[0]->fCurvature[1]->value, 0.4f, 1e-5f);
    // Only the shown layer's current values move: its keys and the other layer stay.
    EXPECT_VEC2_NEAR(open.fPoints[1]->fAnimPos.GetValue(5), 2, 0, 1e-6f);
    EXPECT_VEC2_NEAR(shut.fPoints[1]->fPos, 2, 2, 1e-6f);
    // Open was given no motion of its own, yet with its points displaced it must not count as flat
    // and static.
    EXPECT_FALSE(static_cast<MeshLayer*>(layer.Layer(0))->IsFlatAndStatic());

    // On the key's own frame the next key has no share, and nothing of the earlier displacement
    // remains.
    layer.SetCurFrame(0);
    EXPECT_VEC2_NEAR(open.fPoints[1]->fPos, 2, 0, 1e-6f);

    // Point counts that differ blend nothing.
    shut.AppendPoint(QV_Vector2 { 3, 3 }, 0);
    // Shut now has three points against two, so point 1 keeps its keyed y of 0 instead of the
    // blended 1.
    layer.SetCurFrame(5);
    EXPECT_VEC2_NEAR(open.fPoints[1]->fPos, 2, 0, 1e-6f);
}

TEST(SwitchLayer, RecordRoundTripsWithoutGroupValues)
{
    SwitchLayer layer;
    layer.SetName("Mouth");
    layer.SetInterpMode(true);
    AddSubLayers(layer, { "rest", "O" });
    layer.fSwitchValues.SetValue(4, QV_String("O"));
    layer.fSkeleton.AddBone(0)->fLength = 2;
    const std::string written = RecordText(layer);
    // Such a line would make the record unreadable, as the refused read at the end of this test
    // shows.
    EXPECT_EQ(written.find("group_mask"), std::string::npos);
    EXPECT_NE(written.find("### switch layer values"), std::string::npos);

    QV_MemStream stream;
    FillStream(stream, written);
    stream.fVersion = kCurrentFormatVersion;
    std::unique_ptr<VornLayer> back(LayerFactory(LT_SWITCH));
    ASSERT_TRUE(back->ReadRecord(&stream)) << stream.fError.CString();
    SwitchLayer& read = static_cast<SwitchLayer&>(*back);
    EXPECT_TRUE(read.InterpMode());
    EXPECT_EQ(read.CountLayers(), 2);
    EXPECT_EQ(read.fSkeleton.GetNumBones(), 1);
    EXPECT_EQ(read.fSwitchValues.GetValue(4), QV_String("O"));
    EXPECT_EQ(RecordText(read), written);

    // A group's mask line is no switch keyword.
    QV_MemStream masked;
    FillStream(masked, "{\n\tgroup_mask 1\n}\n");
    std::unique_ptr<VornLayer> failed(LayerFactory(LT_SWITCH));
    EXPECT_FALSE(failed->ReadRecord(&masked));
    EXPECT_EQ(std::string(masked.fError.CString()).rfind("Unknown keyword: group_mask at line 2", 0), 0u);
}

TEST(SwitchLayer, PhonemeLayersNeedAllTenNames)
{
    SwitchLayer layer;
    // Nine of the ten names: WQ is still absent. The second call supplies it, and "extra" shows
    // that further sub-layers do no harm.
    AddSubLayers(layer, { "rest", "etc", "FV", "L", "MBP", "O", "E", "AI", "U" });
    EXPECT_FALSE(layer.HasPhonemeLayers());
    AddSubLayers(layer, { "WQ", "extra" });
    EXPECT_TRUE(layer.HasPhonemeLayers());
}
