// The layer and point tools on layers a posed skeleton carries, driven as script_harness drives
// them: what the drag leaves drawn is what the frame draws once it is worked out again and what
// the saved file gives back, and it is where the pointer took it.
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bonelayer.h"
#include "installed_tools_fixture.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "read_document.h"
#include "vorndoc.h"

namespace {

namespace fs = std::filesystem;

// The bone's turn from frame 12 on: about 37 degrees.
constexpr float kTurn = 0.65f;

// One bone from the origin along x, at rest at frame 0 and turned by kTurn from frame 12 on, and
// three rectangles in its layer, their origins at (0.25, 0) on the bone: "Box", whose points
// follow the bone; "Blend", whose points follow the blend of all bones; "Card", carried by the
// bone as a whole.
void WriteRig(const fs::path& path)
{
    VornDoc doc;
    doc.SetShape(200, 200);
    auto* rig = new BoneLayer;
    rig->SetName("Rig");
    M_Bone* bone = rig->Skeleton()->AddBone(0);
    bone->fAnimPos.SetValue(0, QV_Vector2 { 0, 0 });
    bone->fAnimAngle.SetValue(0, 0);
    bone->fAnimAngle.SetValue(12, kTurn);
    bone->fAngle = 0;
    bone->fLength = 0.5f;
    bone->fParent = -1;
    rig->Skeleton()->UpdateBoneMatrix(-1);
    const struct {
        const char* name;
        int32_t pointBone;
        int32_t layerBone;
    } layers[] = { { "Box", 0, -1 }, { "Blend", -2, -1 }, { "Card", -2, 0 } };
    for (const auto& l : layers) {
        auto* layer = new MeshLayer;
        layer->SetName(l.name);
        M_Mesh* mesh = layer->Mesh();
        mesh->AddLonePoint(QV_Vector2 { 0.1f, -0.1f }, 0);
        mesh->AppendPoint(QV_Vector2 { 0.4f, -0.1f }, 0);
        mesh->AppendPoint(QV_Vector2 { 0.4f, 0.1f }, 0);
        mesh->AppendPoint(QV_Vector2 { 0.1f, 0.1f }, 0);
        for (int32_t i = 0; i < mesh->GetNumPoints(); i++)
            mesh->GetPoint(i)->fParent = l.pointBone;
        layer->SetOrigin(QV_Vector2 { 0.25f, 0 });
        layer->SetLayerParentBone(l.layerBone);
        rig->AddLayer(layer);
    }
    doc.AddLayer(rig);
    doc.SetPath(path.c_str());
    ASSERT_EQ(doc.Save(""), 0);
}

MeshLayer* Named(VornDoc& doc, const std::string& name)
{
    auto* rig = static_cast<GroupLayer*>(doc.Layer(0));
    for (int32_t i = 0; i < rig->CountLayers(); i++) {
        if (rig->Layer(i)->fName == name.c_str())
            return static_cast<MeshLayer*>(rig->Layer(i));
    }
    return nullptr;
}

// Where the layer's points are drawn at the document's frame, as they stand now.
std::vector<QV_Vector2> Drawn(VornDoc& doc, const std::string& name)
{
    MeshLayer* layer = Named(doc, name);
    std::vector<QV_Vector2> points;
    if (!layer)
        return points;
    QV_Matrix m;
    layer->GetFullTransform(doc.CurFrame(), m, &doc);
    for (int32_t i = 0; i < layer->Mesh()->GetNumPoints(); i++) {
        QV_Vector2 p = layer->Mesh()->GetPoint(i)->fPos;
        m.Transform(p);
        points.push_back(p);
    }
    return points;
}

std::string Text(const std::vector<QV_Vector2>& points)
{
    std::ostringstream text;
    for (const QV_Vector2& p : points)
        text << "(" << p.x << ", " << p.y << ") ";
    return text.str();
}

bool Near(const std::vector<QV_Vector2>& a, const std::vector<QV_Vector2>& b)
{
    if (a.size() != b.size() || a.empty())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (std::hypot(a[i].x - b[i].x, a[i].y - b[i].y) > 2e-3f)
            return false;
    }
    return true;
}

// The drawn points a change of the drawing gives: a move, or a turn or scale about a point.
using Change = std::function<QV_Vector2(QV_Vector2)>;

Change Move(float dx, float dy)
{
    return [dx, dy](QV_Vector2 p) { return QV_Vector2 { p.x + dx, p.y + dy }; };
}

Change Turn(QV_Vector2 c, float angle)
{
    return [c, angle](QV_Vector2 p) {
        const float x = p.x - c.x, y = p.y - c.y;
        return QV_Vector2 { c.x + x * std::cos(angle) - y * std::sin(angle), c.y + x * std::sin(angle) + y * std::cos(angle) };
    };
}

Change Scale(QV_Vector2 c, float factor)
{
    return [c, factor](QV_Vector2 p) { return QV_Vector2 { c.x + (p.x - c.x) * factor, c.y + (p.y - c.y) * factor }; };
}

class PosedLayerTools : public InstalledToolsTest {};

// The bone turned by kTurn about the origin: where the layers' origin (0.25, 0) is drawn.
QV_Vector2 DrawnOrigin() { return QV_Vector2 { 0.25f * std::cos(kTurn), 0.25f * std::sin(kTurn) }; }

TEST_F(PosedLayerTools, WhatTheDragShowsIsWhatTheFrameAndTheFileShow)
{
    const fs::path rig = folder / "rig.vorn";
    WriteRig(rig);
    const QV_Vector2 o = DrawnOrigin();
    const std::string press = std::to_string(o.x + 0.2f) + "," + std::to_string(o.y);
    const struct {
        const char* tool;
        std::string steps;
        Change change;
    } rows[] = {
        { "QV_TransformLayer", "--drag 0.2,0.1 0.2,0 0.2,-0.1", Move(0, -0.2f) },
        { "QV_TransformLayer", "--drag 0.2,0.1 0.3,0.15 0.4,0.1 --shift", Move(0.2f, 0) },
        // Up nudges by a hundredth, Shift by ten of them: straight up as drawn.
        { "QV_TransformLayer", "--key up --shift", Move(0, 0.1f) },
        // A quarter turn about the origin as it is drawn.
        { "QV_RotateLayer",
            "--drag " + press + " " + std::to_string(o.x + 0.1f) + "," + std::to_string(o.y + 0.1f) + " "
                + std::to_string(o.x) + "," + std::to_string(o.y + 0.2f),
            Turn(o, 3.14159265f / 2) },
        { "QV_ScaleLayer", "--drag " + press + " " + std::to_string(o.x + 0.3f) + "," + std::to_string(o.y), Scale(o, 1.5f) },
        // The points' tools: they move what is drawn, and key where that rests.
        { "QV_TranslatePoints", "--select 0,1,2,3 --drag 0.6,-0.4 0.6,-0.5 0.6,-0.55", Move(0, -0.15f) },
        { "QV_ScalePoints", "--select 0,1,2,3 --drag " + press + " " + std::to_string(o.x + 0.3f) + "," + std::to_string(o.y),
            Scale(o, 1.5f) },
    };
    for (const char* layer : { "Box", "Blend", "Card" }) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(layer) + ": " + row.tool + " " + row.steps);
            lines.fText.clear();
            Session session(&settings);
            ASSERT_TRUE(Run(session, "--doc " + rig.string() + " --frame 36 --layer " + layer + " --tool " + row.tool));
            VornDoc& doc = *session.document->fDoc;
            std::vector<QV_Vector2> expected = Drawn(doc, layer);
            ASSERT_EQ(expected.size(), 4u);
            for (QV_Vector2& p : expected)
                p = row.change(p);

            ASSERT_TRUE(Run(session, row.steps));
            EXPECT_EQ(lines.fText, "");
            const std::vector<QV_Vector2> shown = Drawn(doc, layer);
            // Saving works the frame out again.
            const fs::path saved = folder / "saved.vorn";
            ASSERT_TRUE(Run(session, "--save " + saved.string()));
            doc.SetCurFrame(35);
            doc.SetCurFrame(36);
            const std::vector<QV_Vector2> stored = Drawn(doc, layer);
            EXPECT_TRUE(Near(shown, stored)) << "shown " << Text(shown) << "\nstored " << Text(stored);
            EXPECT_TRUE(Near(shown, expected)) << "shown " << Text(shown) << "\nexpected " << Text(expected);
            VornDoc* reopened = ReadDocument(saved.c_str());
            ASSERT_NE(reopened, nullptr);
            reopened->SetCurFrame(36);
            EXPECT_TRUE(Near(Drawn(*reopened, layer), stored)) << "reopened " << Text(Drawn(*reopened, layer));
            delete reopened;
        }
    }
}

// Alt tilts a posed layer reading the drag where the turn without Alt reads it: along the layer
// as the bone draws it. A quarter unit along the drawn bone, from beside the origin, turns it
// about Y alone, whatever carries the layer: about a quarter turn (half a turn for each unit; the
// pointer read on the tilted layer lies nearer the eye than its rest plane, which adds a little).
TEST_F(PosedLayerTools, AltTiltsAlongTheDragAsDrawn)
{
    const fs::path rig = folder / "rig.vorn";
    WriteRig(rig);
    const QV_Vector2 o = DrawnOrigin();
    const float c = std::cos(kTurn), s = std::sin(kTurn);
    auto along = [&](float d) { return std::to_string(o.x + d * c) + "," + std::to_string(o.y + d * s); };
    for (const char* layer : { "Box", "Blend", "Card" }) {
        SCOPED_TRACE(layer);
        lines.fText.clear();
        Session session(&settings);
        ASSERT_TRUE(Run(session, std::string("--doc ") + rig.string() + " --frame 36 --layer " + layer
                + " --tool QV_RotateLayer --drag " + along(0.1f) + " " + along(0.2f) + " " + along(0.35f) + " --alt"));
        EXPECT_EQ(lines.fText, "");
        MeshLayer* tilted = Named(*session.document->fDoc, layer);
        ASSERT_NE(tilted, nullptr);
        EXPECT_NEAR(tilted->fRotationY.GetValue(36), 3.14159265f / 4, 0.15f);
        EXPECT_NEAR(tilted->fRotationX.GetValue(36), 0, 2e-3f);
        EXPECT_NEAR(tilted->fRotationZ.GetValue(36), 0, 1e-6f);
    }
}

} // namespace
