// The vector layer's channel rows.

#include <gtest/gtest.h>

#include <vector>

#include "bonelayer.h"
#include "channelinfo.h"
#include "each_range.h"
#include "layerfactory.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_shapestyle.h"
#include "m_style.h"
#include "meshlayer.h"
#include "mesh_test_support.h"
#include "style_panel_refs.h"
#include "vorndoc.h"

TEST(MeshLayerChannels, RowsCountTheirElements)
{
    MeshLayer layer;
    EXPECT_EQ(layer.CountChannels(), 34);
    AddCurve(layer.fMesh, { { 0, 0 }, { 1, 0 } });
    AddCurve(layer.fMesh, { { 0, 1 }, { 1, 1 } });
    ChannelInfo info;
    layer.GetChannelInfo(2, info);
    EXPECT_EQ(info.fID, 10022);
    EXPECT_FALSE(info.fSingleChannel);
    int32_t expected = 0;
    for (int32_t i = 0; i < layer.fMesh.fNumPoints; i++)
        expected += layer.fMesh.fPoints[i]->GetNumCurves();
    EXPECT_GE(expected, 2);
    EXPECT_EQ(info.fSubChannels, expected);
    EXPECT_EQ(layer.GetChannel(2, 0, nullptr), layer.fMesh.fCurves[0]->fCurvature[0]);

    layer.GetChannelInfo(0, info);
    EXPECT_EQ(info.fSubChannels, layer.fMesh.fNumPoints);
    EXPECT_EQ(layer.GetChannel(0, 1, nullptr), &layer.fMesh.fPoints[1]->fAnimPos);
    layer.GetChannelInfo(13, info);
    EXPECT_EQ(info.fID, 10029);
    EXPECT_TRUE(info.fSeparator);
    EXPECT_TRUE(info.fSelectionOnly);
    ConsoleCapture console;
    EXPECT_EQ(layer.GetChannel(12, 7, nullptr), nullptr);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find("M_Mesh:Point - out of range"), std::string::npos);

    // Rows 14 on are the layer rows.
    layer.GetChannelInfo(14, info);
    ChannelInfo base;
    layer.VornLayer::GetChannelInfo(0, base);
    EXPECT_EQ(info.fID, base.fID);
}

TEST(MeshLayerChannels, SelectionRowsWithoutSelectionAreEmpty)
{
    MeshLayer layer;
    AddCurve(layer.fMesh, { { 0, 0 }, { 1, 0 }, { 1, 1 } }, true);
    const int32_t s = AddShape(layer.fMesh, { { 0, 0 }, { 0, 1 }, { 0, 2 } });
    gCurrentDocStyle = nullptr;
    ChannelInfo info;
    for (int32_t row : { 5, 7, 9, 11 }) {
        layer.GetChannelInfo(row, info);
        EXPECT_EQ(info.fSubChannels, 0) << row;
    }
    layer.fMesh.fShapes[s]->fSelected = true;
    layer.GetChannelInfo(7, info);
    EXPECT_EQ(info.fSubChannels, 3);
    EXPECT_EQ(layer.GetChannel(7, 1, nullptr), &layer.fMesh.fShapes[s]->fEffectRotation);
    EXPECT_EQ(layer.GetChannel(5, 0, nullptr), &layer.fMesh.fShapes[s]->fMyStyle.fFillCol);
    EXPECT_EQ(layer.GetChannel(6, 2, nullptr), &layer.fMesh.fShapes[s]->fEffectOffset);
    EXPECT_EQ(layer.GetChannel(6, 5, nullptr), nullptr);
}

namespace {

// An effect with as many channels as asked, each a channel of its own.
class ChannelsEffect : public M_ShapeStyle {
public:
    explicit ChannelsEffect(int32_t count)
        : fChannels(size_t(count))
    {
    }
    int32_t CountChannels() override { return int32_t(fChannels.size()); }
    AnimChannel* Channel(int32_t index) override
    {
        return index >= 0 && index < CountChannels() ? &fChannels[size_t(index)] : nullptr;
    }
    std::vector<AnimVal> fChannels;
};

// Every row as GetChannelInfo counts it and GetChannel finds each sub-channel, the way the rows
// were always walked.
std::vector<ChannelList> RowsOneByOne(VornLayer& layer, VornDoc* doc)
{
    std::vector<ChannelList> rows;
    ChannelInfo info;
    for (int32_t row = 0; row < layer.CountChannels(); row++) {
        layer.GetChannelInfo(row, info);
        rows.emplace_back();
        for (int32_t sub = 0; sub < info.fSubChannels; sub++)
            rows.back().push_back(layer.GetChannel(row, sub, doc));
    }
    return rows;
}

std::vector<ChannelList> RowsInOneWalk(VornLayer& layer, VornDoc* doc)
{
    std::vector<ChannelList> rows;
    ChannelInfo info;
    for (int32_t row = 0; row < layer.CountChannels(); row++) {
        rows.emplace_back();
        layer.GetRowInfoAndChannels(row, doc, info, rows.back());
    }
    return rows;
}

// The rows as WalkRows gives them, each with the id and count of the info it came with, then
// checked against GetChannelInfo row by row.
std::vector<ChannelList> RowsOfWalkRows(VornLayer& layer, VornDoc* doc, int32_t rows = 1 << 20)
{
    std::vector<ChannelList> walked;
    std::vector<ChannelInfo> infos;
    layer.WalkRows(rows, doc, [&](int32_t row, const ChannelInfo& info, const ChannelList& channels) {
        EXPECT_EQ(row, int32_t(walked.size()));
        walked.push_back(channels);
        infos.push_back(info);
    });
    for (size_t row = 0; row < infos.size(); row++) {
        ChannelInfo info;
        layer.GetChannelInfo(int32_t(row), info);
        EXPECT_EQ(infos[row].fID, info.fID) << row;
        EXPECT_EQ(infos[row].fSubChannels, info.fSubChannels) << row;
        EXPECT_EQ(infos[row].fSelectionOnly, info.fSelectionOnly) << row;
    }
    return walked;
}

} // namespace

// Points on two curves, effects in two slots of one shape and none in another, a selection in
// every kind of row, the Style panel's document style: the walk finds what the look-ups find,
// in the same order, the "All Channels" row included.
TEST(MeshLayerChannels, RowWalkFindsWhatEachLookUpFinds)
{
    VornDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    M_Mesh& mesh = layer->fMesh;
    const int32_t ring = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, true);
    AddCurve(mesh, { { 2, 0 }, { 2, 1 }, { 1.5f, 0.5f } });
    ASSERT_TRUE(mesh.WeldPoints(mesh.fNumPoints - 1, 1, 0));
    int32_t shared = 0;
    for (int32_t i = 0; i < mesh.fNumPoints; i++)
        shared += mesh.fPoints[i]->GetNumCurves() > 1 ? 1 : 0;
    ASSERT_GT(shared, 0) << "the fixture needs a point on two curves";
    const int32_t plain = AddShape(mesh, { { ring, 0 }, { ring, 1 }, { ring, 2 }, { ring, 3 } });
    const int32_t styled = AddShape(mesh, { { ring, 0 }, { ring, 1 }, { ring, 2 }, { ring, 3 } });
    mesh.fShapes[styled]->fMyStyle.fEffects[0] = new ChannelsEffect(3);
    mesh.fShapes[styled]->fMyStyle.fEffects[2] = new ChannelsEffect(2);
    M_Style docStyle(0);

    struct Case {
        const char* what;
        bool selectPoints;
        int32_t selectShape;
        M_Style* editedStyle;
    };
    const Case cases[] = {
        { "nothing selected", false, -1, nullptr },
        { "points and the shape with effects", true, styled, nullptr },
        { "the shape without effects", true, plain, nullptr },
        { "a document style in the Style panel", false, -1, &docStyle },
        { "a document style and a shape", false, styled, &docStyle },
    };
    for (const Case& c : cases) {
        for (int32_t i = 0; i < mesh.fNumPoints; i++)
            mesh.fPoints[i]->fSelected = c.selectPoints && i % 2 == 1;
        for (int32_t s = 0; s < mesh.fNumShapes; s++)
            mesh.fShapes[s]->fSelected = s == c.selectShape;
        for (VornDoc* asked : { &doc, static_cast<VornDoc*>(nullptr) }) {
            gCurrentDocStyle = c.editedStyle;
            const auto expected = RowsOneByOne(*layer, asked);
            gCurrentDocStyle = c.editedStyle;
            const auto walked = RowsInOneWalk(*layer, asked);
            EXPECT_EQ(walked, expected) << c.what;
            gCurrentDocStyle = c.editedStyle;
            EXPECT_EQ(RowsOfWalkRows(*layer, asked), expected) << c.what;
            EXPECT_EQ(walked[8].size(), 5u) << c.what;
            EXPECT_EQ(walked[9].size(), c.selectShape == styled ? 5u : 0u) << c.what;
        }
    }
    gCurrentDocStyle = nullptr;
}

// The other kinds walk their rows in one pass too (bone and switch layers over their bones,
// every bone or the selected ones): the same channels as the look-ups, "All Channels" too, and
// a walk of the first rows only stops there.
TEST(MeshLayerChannels, EveryKindsRowWalkFindsWhatEachLookUpFinds)
{
    for (int32_t type = LT_VECTOR; type <= LT_AUDIO; type++) {
        VornDoc doc;
        VornLayer* layer = LayerFactory(type);
        ASSERT_NE(layer, nullptr) << type;
        doc.AddLayer(layer);
        if (type == LT_BONE || type == LT_SWITCH) {
            M_Skeleton* skeleton = static_cast<BoneLayer*>(layer)->Skeleton();
            for (int32_t i = 0; i < 4; i++)
                skeleton->AddBone(0)->fSelected = i == 1 || i == 3;
        }
        for (VornDoc* asked : { &doc, static_cast<VornDoc*>(nullptr) }) {
            const auto expected = RowsOneByOne(*layer, asked);
            EXPECT_EQ(RowsInOneWalk(*layer, asked), expected) << type;
            EXPECT_EQ(RowsOfWalkRows(*layer, asked), expected) << type;
            const auto first = RowsOfWalkRows(*layer, asked, 3);
            EXPECT_EQ(first, decltype(expected)(expected.begin(), expected.begin() + 3)) << type;
        }
    }
}

// A mesh past two runs of kObjectsPerRun points, some of them on two curves, some selected: the
// walk lists its point rows on several threads, into lists kept from an earlier walk of another
// mesh or not, and finds what listing each row alone finds.
TEST(MeshLayerChannels, ALargeMeshsWalkListsWhatEachRowAloneLists)
{
    VornDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    M_Mesh& mesh = layer->fMesh;
    for (int32_t ring = 0; mesh.fNumPoints < 2 * kObjectsPerRun + 500; ring++) {
        const auto x = float(ring);
        AddCurve(mesh, { { x, 0 }, { x + 0.5f, 0 }, { x + 0.5f, 0.5f }, { x, 0.5f } }, ring % 2 == 0);
    }
    // Open curves ending on a point of a closed ring in the first range and in a later one.
    for (const int32_t onto : { 1, 2 * kObjectsPerRun + 1 }) {
        AddCurve(mesh, { { -1, 0 }, { -1, 1 } });
        ASSERT_TRUE(mesh.WeldPoints(mesh.fNumPoints - 1, onto, 0));
        ASSERT_EQ(mesh.fPoints[onto]->GetNumCurves(), 2);
    }
    for (int32_t i = 0; i < mesh.fNumPoints; i++)
        mesh.fPoints[i]->fSelected = i % 3 != 1;
    std::vector<ChannelList> kept;
    {
        VornDoc small;
        auto* other = new MeshLayer;
        small.AddLayer(other);
        AddCurve(other->fMesh, { { 0, 0 }, { 1, 0 } });
        other->WalkRows(
            other->CountChannels(), &small,
            [](int32_t, const ChannelInfo&, const ChannelList&) {}, true, &kept);
    }
    const auto expected = RowsInOneWalk(*layer, &doc);
    EXPECT_EQ(RowsOfWalkRows(*layer, &doc), expected);
    for (const bool listAll : { true, false }) {
        layer->WalkRows(
            layer->CountChannels(), &doc,
            [](int32_t, const ChannelInfo&, const ChannelList&) {}, listAll, &kept);
        ASSERT_EQ(kept.size(), expected.size());
        for (size_t row = 0; row + 1 < expected.size(); row++)
            EXPECT_EQ(kept[row], expected[row]) << row;
        EXPECT_EQ(kept.back().empty(), !listAll);
        if (listAll) {
            EXPECT_EQ(kept.back(), expected.back());
        }
    }
}
