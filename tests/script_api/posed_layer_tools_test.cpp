// The layer and point tools on layers a posed skeleton carries, driven as script_harness drives
// them: what the drag leaves drawn is what the frame draws once it is worked out again and what
// the saved file gives back, and it is where the pointer took it.
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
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

// A rectangle from (0.1, -0.1) to (0.4, 0.1), its origin at its centre (0.25, 0), whose points
// follow `pointBone`, carried as a whole by `layerBone`.
MeshLayer* Card(const char* name, int32_t pointBone, int32_t layerBone)
{
    auto* layer = new MeshLayer;
    layer->SetName(name);
    M_Mesh* mesh = layer->Mesh();
    mesh->AddLonePoint(QV_Vector2 { 0.1f, -0.1f }, 0);
    mesh->AppendPoint(QV_Vector2 { 0.4f, -0.1f }, 0);
    mesh->AppendPoint(QV_Vector2 { 0.4f, 0.1f }, 0);
    mesh->AppendPoint(QV_Vector2 { 0.1f, 0.1f }, 0);
    for (int32_t i = 0; i < mesh->GetNumPoints(); i++)
        mesh->GetPoint(i)->fParent = pointBone;
    layer->SetOrigin(QV_Vector2 { 0.25f, 0 });
    layer->SetLayerParentBone(layerBone);
    return layer;
}

// Moves, scales and turns a layer for good.
void Place(VornLayer* layer, float x, float y, float scale, float turn)
{
    layer->fTranslation.SetValue(0, QV_Vector3 { x, y, 0 });
    layer->fScale.SetValue(0, QV_Vector3 { scale, scale, 1 });
    layer->fRotationZ.SetValue(0, turn);
}

// One bone from the origin along x, at rest at frame 0 and turned by kTurn from frame 12 on, and
// three rectangles in its layer, their origins at (0.25, 0) on the bone: "Box", whose points
// follow the bone; "Blend", whose points follow the blend of all bones; "Card", carried by the
// bone as a whole.
BoneLayer* Rig()
{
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
    rig->AddLayer(Card("Box", 0, -1));
    rig->AddLayer(Card("Blend", -2, -1));
    rig->AddLayer(Card("Card", -2, 0));
    return rig;
}

void Write(VornDoc& doc, const fs::path& path)
{
    doc.SetShape(200, 200);
    doc.SetPath(path.c_str());
    ASSERT_EQ(doc.Save(""), 0);
}

void WriteRig(const fs::path& path)
{
    VornDoc doc;
    doc.AddLayer(Rig());
    Write(doc, path);
}

// The rig inside "Stage", a group moved, scaled and turned; in the rig, "Folder", a group the
// bone carries as a whole and that is moved, scaled and turned itself, holds "Inner", a
// rectangle of free points half a unit back from the folder's plane. The camera is moved,
// zoomed and rolled. A flat document draws tilts as a perspective of the layer's plane and
// keeps every layer in its parent's.
void WriteNestedRig(const fs::path& path, bool allow3D = true)
{
    VornDoc doc;
    doc.fAllow3D = allow3D;
    doc.fCameraTrack.SetValue(0, QV_Vector3 { -0.05f, 0.04f, 1.7321f });
    doc.fCameraZoom.SetValue(0, 1.2f);
    doc.fCameraRoll.SetValue(0, 0.1f);
    BoneLayer* rig = Rig();
    auto* folder = new GroupLayer;
    folder->SetName("Folder");
    folder->SetLayerParentBone(0);
    Place(folder, 0.05f, 0.02f, 0.7f, -0.4f);
    MeshLayer* inner = Card("Inner", -1, -1);
    inner->fTranslation.SetValue(0, QV_Vector3 { 0, 0, -0.5f });
    folder->AddLayer(inner);
    rig->AddLayer(folder);
    auto* stage = new GroupLayer;
    stage->SetName("Stage");
    Place(stage, 0.1f, -0.05f, 1.25f, 0.3f);
    stage->AddLayer(rig);
    doc.AddLayer(stage);
    Write(doc, path);
}

VornLayer* Find(VornLayer* layer, const std::string& name)
{
    if (layer->fName == name.c_str())
        return layer;
    if (!layer->IsGroupType())
        return nullptr;
    auto* group = static_cast<GroupLayer*>(layer);
    for (int32_t i = 0; i < group->CountLayers(); i++) {
        if (VornLayer* found = Find(group->Layer(i), name))
            return found;
    }
    return nullptr;
}

MeshLayer* Named(VornDoc& doc, const std::string& name)
{
    for (int32_t i = 0; i < doc.CountLayers(); i++) {
        if (VornLayer* found = Find(doc.Layer(i), name))
            return found->LayerType() == LT_VECTOR ? static_cast<MeshLayer*>(found) : nullptr;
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

class PosedLayerTools : public InstalledToolsTest {
protected:
    void ExpectDrawnThroughout(Session& session, const char* layer, const std::vector<QV_Vector2>& expected);
    void ExpectTiltAsDragged(const fs::path& path, const char* layer, bool wholePixels);
};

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
// about Y alone, whatever carries the layer: a quarter turn, half a turn for each unit.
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
        EXPECT_NEAR(tilted->fRotationY.GetValue(36), 3.14159265f / 4, 1e-3f);
        EXPECT_NEAR(tilted->fRotationX.GetValue(36), 0, 1e-3f);
        EXPECT_NEAR(tilted->fRotationZ.GetValue(36), 0, 1e-6f);
    }
}

// The drawn centre of a rectangle: where its origin is drawn.
QV_Vector2 Centre(const std::vector<QV_Vector2>& corners)
{
    QV_Vector2 c { 0, 0 };
    for (const QV_Vector2& p : corners) {
        c.x += p.x / float(corners.size());
        c.y += p.y / float(corners.size());
    }
    return c;
}

std::string At(QV_Vector2 p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// After a drag of the layer in the session's document at frame 36: nothing said on the console,
// and the layer drawn as expected, then once the frame is worked out again, after an undo and a
// redo, and in the saved file.
void PosedLayerTools::ExpectDrawnThroughout(Session& session, const char* layer, const std::vector<QV_Vector2>& expected)
{
    EXPECT_EQ(lines.fText, "");
    VornDoc& doc = *session.document->fDoc;
    const std::vector<QV_Vector2> shown = Drawn(doc, layer);
    EXPECT_TRUE(Near(shown, expected)) << "shown " << Text(shown) << "\nexpected " << Text(expected);
    doc.SetCurFrame(35);
    doc.SetCurFrame(36);
    EXPECT_TRUE(Near(Drawn(doc, layer), shown)) << "again " << Text(Drawn(doc, layer));
    ASSERT_TRUE(Run(session, "--undo --redo"));
    EXPECT_TRUE(Near(Drawn(doc, layer), shown)) << "redone " << Text(Drawn(doc, layer));
    const fs::path saved = folder / "saved.vorn";
    ASSERT_TRUE(Run(session, "--save " + saved.string()));
    std::unique_ptr<VornDoc> reopened(ReadDocument(saved.c_str()));
    ASSERT_NE(reopened, nullptr);
    reopened->SetCurFrame(36);
    EXPECT_TRUE(Near(Drawn(*reopened, layer), shown)) << "reopened " << Text(Drawn(*reopened, layer));
}

// The layers of the nested rig: three the bone poses inside a moved, scaled and turned group,
// and one inside a group that the bone carries and that is moved, scaled and turned itself.
const char* const kNestedLayers[] = { "Box", "Blend", "Card", "Inner" };

// At frame 36, with the bone posed since frame 12: each tool leaves the layer where the pointer
// took it as drawn, and the frame worked out again, an undone and redone drag and the saved file
// all draw it there.
TEST_F(PosedLayerTools, InsideTransformedGroupsEachToolLeavesWhatTheDragShows)
{
    const fs::path rig = folder / "nested.vorn";
    WriteNestedRig(rig);
    constexpr float kQuarter = 3.14159265f / 2;
    const float c50 = 0.2f * std::cos(0.8726646f), s50 = 0.2f * std::sin(0.8726646f);
    const struct {
        const char* tool;
        const char* before; // the whole step without a drag
        std::vector<QV_Vector2> drag; // from the drawn origin
        const char* after;
        std::function<Change(QV_Vector2)> change; // about the drawn origin
    } rows[] = {
        { "QV_TransformLayer", "", { { 0.2f, 0.1f }, { 0.2f, 0 }, { 0.2f, -0.1f } }, "",
            [](QV_Vector2) { return Move(0, -0.2f); } },
        { "QV_TransformLayer", "", { { 0.2f, 0.1f }, { 0.3f, 0.15f }, { 0.4f, 0.1f } }, " --shift",
            [](QV_Vector2) { return Move(0.2f, 0); } },
        // Shift+Up nudges by a tenth of the document's height, straight up as drawn.
        { "QV_TransformLayer", "--key up --shift", {}, "", [](QV_Vector2) { return Move(0, 0.1f); } },
        { "QV_RotateLayer", "", { { 0.2f, 0 }, { 0.1f, 0.1f }, { 0, 0.2f } }, "",
            [&](QV_Vector2 o) { return Turn(o, kQuarter); } },
        // 50 degrees snap to 45.
        { "QV_RotateLayer", "", { { 0.2f, 0 }, { c50, s50 } }, " --shift", [&](QV_Vector2 o) { return Turn(o, kQuarter / 2); } },
        { "QV_ScaleLayer", "", { { 0.2f, 0 }, { 0.3f, 0 } }, "", [](QV_Vector2 o) { return Scale(o, 1.5f); } },
        { "QV_TranslatePoints", "--select 0,1,2,3 ", { { 0.5f, -0.4f }, { 0.5f, -0.5f }, { 0.5f, -0.55f } }, "",
            [](QV_Vector2) { return Move(0, -0.15f); } },
        { "QV_RotatePoints", "--select 0,1,2,3 ", { { 0.2f, 0 }, { 0.1f, 0.1f }, { 0, 0.2f } }, "",
            [&](QV_Vector2 o) { return Turn(o, kQuarter); } },
        { "QV_ScalePoints", "--select 0,1,2,3 ", { { 0.2f, 0 }, { 0.3f, 0 } }, "", [](QV_Vector2 o) { return Scale(o, 1.5f); } },
    };
    for (const char* layer : kNestedLayers) {
        for (const auto& row : rows) {
            lines.fText.clear();
            Session session(&settings);
            ASSERT_TRUE(Run(session, "--doc " + rig.string() + " --frame 36 --layer " + layer + " --tool " + row.tool));
            std::vector<QV_Vector2> expected = Drawn(*session.document->fDoc, layer);
            ASSERT_EQ(expected.size(), 4u) << layer;
            const QV_Vector2 o = Centre(expected);
            std::string steps = row.before;
            if (!row.drag.empty()) {
                steps += "--drag";
                for (const QV_Vector2& d : row.drag)
                    steps += " " + At(QV_Vector2 { o.x + d.x, o.y + d.y });
                steps += row.after;
            }
            SCOPED_TRACE(std::string(layer) + ": " + row.tool + " " + steps);
            const Change change = row.change(o);
            for (QV_Vector2& p : expected)
                p = change(p);

            ASSERT_TRUE(Run(session, steps));
            ExpectDrawnThroughout(session, layer, expected);
        }
    }
}

// Alt with Rotate Layer on the layer of the document at frame 36, dragged from the drawn origin
// along the layer as drawn and a little across it (the points rounded to whole pixels if asked):
// half a turn for each of the layer's own units the drag ran along it (about Y) and across it
// (about X), read from the press.
void PosedLayerTools::ExpectTiltAsDragged(const fs::path& path, const char* layer, bool wholePixels)
{
    lines.fText.clear();
    Session session(&settings);
    ASSERT_TRUE(Run(session, "--doc " + path.string() + " --frame 36 --layer " + layer + " --tool QV_RotateLayer"));
    const std::vector<QV_Vector2> drawn = Drawn(*session.document->fDoc, layer);
    ASSERT_EQ(drawn.size(), 4u);
    // The layer's x axis as drawn (its first side is 0.3 long), its y axis, and how long one of
    // its units is drawn.
    const QV_Vector2 o = Centre(drawn);
    const float k = std::hypot(drawn[1].x - drawn[0].x, drawn[1].y - drawn[0].y) / 0.3f;
    const QV_Vector2 e { (drawn[1].x - drawn[0].x) / (0.3f * k), (drawn[1].y - drawn[0].y) / (0.3f * k) };
    const QV_Vector2 n { -e.y, e.x };
    std::vector<QV_Vector2> drag;
    for (const QV_Vector2 d : { QV_Vector2 { 0.1f, 0.02f }, QV_Vector2 { 0.2f, 0.05f }, QV_Vector2 { 0.35f, 0.07f } }) {
        QV_Vector2 p { o.x + k * (d.x * e.x + d.y * n.x), o.y + k * (d.x * e.y + d.y * n.y) };
        // The 200 pixels square document: a pixel is a hundredth.
        if (wholePixels)
            p = QV_Vector2 { std::round(p.x * 100) / 100, std::round(p.y * 100) / 100 };
        drag.push_back(p);
    }
    ASSERT_TRUE(Run(session, "--drag " + At(drag[0]) + " " + At(drag[1]) + " " + At(drag[2]) + " --alt"));
    EXPECT_EQ(lines.fText, "");
    const QV_Vector2 run { drag[2].x - drag[0].x, drag[2].y - drag[0].y };
    MeshLayer* tilted = Named(*session.document->fDoc, layer);
    ASSERT_NE(tilted, nullptr);
    const float pi = 3.14159265f;
    EXPECT_NEAR(tilted->fRotationY.GetValue(36), pi * (run.x * e.x + run.y * e.y) / k, 1e-3f);
    EXPECT_NEAR(tilted->fRotationX.GetValue(36), pi * (run.x * n.x + run.y * n.y) / k, 1e-3f);
    EXPECT_NEAR(tilted->fRotationZ.GetValue(36), 0, 1e-6f);
}

// The tilt inside the groups, whatever carries the layer, from points between pixels and from
// whole pixels, in a document that allows 3D and in a flat one.
TEST_F(PosedLayerTools, AltTiltsInsideTransformedGroupsByTheDragAsDrawn)
{
    const fs::path rig = folder / "nested.vorn";
    for (const bool allow3D : { true, false }) {
        WriteNestedRig(rig, allow3D);
        for (const char* layer : kNestedLayers) {
            for (const bool wholePixels : { false, true }) {
                SCOPED_TRACE(std::string(layer) + (wholePixels ? " from whole pixels" : " from between pixels")
                    + (allow3D ? "" : ", flat"));
                ExpectTiltAsDragged(rig, layer, wholePixels);
            }
        }
    }
}

} // namespace
