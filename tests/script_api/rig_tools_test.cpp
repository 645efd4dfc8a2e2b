// The bone and layer tools of the installation's scripts folder, driven as script_harness
// drives them (the same document steps, in this process) on a small rig: each row runs steps
// on the document, saves it, and checks what the saved file holds; Ctrl+Z after each row's
// drag gives back the document as it was saved before.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bonelayer.h"
#include "imagelayer.h"
#include "installed_tools_fixture.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "meshlayer.h"
#include "read_document.h"
#include "script_prefs.h"
#include "vorndoc.h"

namespace {

namespace fs = std::filesystem;

constexpr float kPi = 3.14159265f;

// The saved text without its time of creation.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 tests the start of the line alone. Dropping this line lets two
        // saves made at different times compare equal. getline strips the newline, so it is put
        // back on each kept line, the last one too.
        if (line.rfind("### Created", 0) != 0)
            text += line + "\n";
    }
    return text;
}

// Two bones in a row along x from the origin (0 the parent of 1, 0 selected), a vector layer
// "Skin" inside the rig, a vector layer "Sheet", a layer "Turned" a quarter turn round, and a
// movie layer "Movie" when a movie is given.
void WriteRig(const fs::path& path, const fs::path& movie)
{
    VornDoc doc;
    doc.SetShape(200, 200);
    auto* rig = new BoneLayer;
    rig->SetName("Rig");
    M_Skeleton* skeleton = rig->Skeleton();
    // Bone 0 gets parent -1, which makes it a root, and bone 1 gets parent 0. A position is
    // relative to the parent, so 0.5 puts bone 1's base at the tip of bone 0, whose length is 0.5;
    // the chain covers x from 0 to 1.
    for (int i = 0; i < 2; i++) {
        M_Bone* bone = skeleton->AddBone(0);
        const QV_Vector2 pos { i == 0 ? 0.0f : 0.5f, 0 };
        bone->fAnimPos.SetValue(0, pos);
        bone->fPos = pos;
        bone->fAnimAngle.SetValue(0, 0);
        bone->fAngle = 0;
        bone->fLength = 0.5f;
        bone->fParent = i - 1;
    }
    skeleton->GetBone(0)->fSelected = true;
    skeleton->UpdateBoneMatrix(-1);
    auto* skin = new MeshLayer;
    skin->SetName("Skin");
    // The gaps are uneven: points 0 and 1 are 0.5 apart, points 1 and 2 about 0.22. Distribute
    // Points Evenly therefore has something to move, and points 0 and 2 are the pair farthest
    // apart.
    skin->Mesh()->AddLonePoint(QV_Vector2 { 0.2f, 0.3f }, 0);
    skin->Mesh()->AppendPoint(QV_Vector2 { 0.7f, 0.3f }, 0);
    skin->Mesh()->AppendPoint(QV_Vector2 { 0.9f, 0.4f }, 0);
    rig->AddLayer(skin);
    doc.AddLayer(rig);
    // The tests find layers by index, so the order of adding matters: the rig is 0, Sheet 1,
    // Turned 2 and the movie, when there is one, 3.
    for (const char* name : { "Sheet", "Turned" }) {
        auto* sheet = new MeshLayer;
        sheet->SetName(name);
        // The two points make an upright edge at x = 0.3 from y = 0 to 0.3. Its middle is (0.3,
        // 0.15), where the delete edge gesture clicks and where Centre Origin on Points puts the
        // origin.
        sheet->Mesh()->AddLonePoint(QV_Vector2 { 0.3f, 0 }, 0);
        sheet->Mesh()->AppendPoint(QV_Vector2 { 0.3f, 0.3f }, 0);
        doc.AddLayer(sheet);
    }
    static_cast<MeshLayer*>(doc.Layer(2))->fRotationZ.SetValue(0, kPi / 2);
    if (!movie.empty()) {
        auto* image = new ImageLayer;
        image->SetName("Movie");
        EXPECT_TRUE(image->SetSourceImage(movie.c_str()));
        doc.AddLayer(image);
    }
    doc.SetPath(path.c_str());
    // An ASSERT returns from the function it is in, so a failed save ends WriteRig and marks the
    // test failed, but the test that called it goes on. It also obliges WriteRig to return void.
    ASSERT_EQ(doc.Save(""), 0);
}

class RigTools : public InstalledToolsTest {};

// setup and drag are command lines for Run. The document is saved between them, so whatever setup
// does, even a drag of its own, belongs to the starting state, and the undo is held against drag
// alone. check gets the saved file read back as a new document, not the one in the session.
struct Row {
    const char* name;
    const char* setup;
    const char* drag;
    std::function<void(VornDoc&)> check;
};

// These casts are unchecked and hold for documents laid out by WriteRig: the rig is layer 0 and
// Skin is the rig's first child.
GroupLayer* Rig(VornDoc& doc) { return static_cast<GroupLayer*>(doc.Layer(0)); }
M_Skeleton* Skel(VornDoc& doc) { return static_cast<BoneLayer*>(doc.Layer(0))->Skeleton(); }
M_Bone* Bone(VornDoc& doc, int i) { return Skel(doc)->GetBone(i); }
MeshLayer* Skin(VornDoc& doc) { return static_cast<MeshLayer*>(Rig(doc)->Layer(0)); }

void Near(QV_Vector2 v, float x, float y, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-3) << what;
    EXPECT_NEAR(v.y, y, 1e-3) << what;
}

// Built on the first call and shared by two tests. A name that begins with "select bone" makes the
// first of them skip its undo checks, so a row that edits the document must not begin that way.
const std::vector<Row>& ToolRows()
{
    static const std::vector<Row> rows = {
        { "add bone below the selected one", "--layer Rig --tool QV_AddBone", "--drag 0,0.5 0,0.7 0,0.9",
            [](VornDoc& doc) {
                // The drag starts at (0, 0.5) and ends at (0, 0.9), which gives length 0.4 and a
                // direction straight up, pi / 2. Bone 0 has its base at the origin and angle 0, so
                // the new base read relative to it is the same (0, 0.5) as in the document.
                ASSERT_EQ(Skel(doc)->GetNumBones(), 3);
                M_Bone* bone = Bone(doc, 2);
                EXPECT_EQ(bone->fParent, 0);
                EXPECT_NEAR(bone->fLength, 0.4f, 1e-3);
                EXPECT_NEAR(bone->fAnimAngle.GetValue(0), kPi / 2, 1e-3);
                Near(bone->fAnimPos.GetValue(0), 0, 0.5f, "base");
                EXPECT_TRUE(bone->fSelected);
                EXPECT_FALSE(Bone(doc, 0)->fSelected);
            } },
        { "add a new root with Shift", "--layer Rig --tool QV_AddBone", "--drag -0.5,-0.5 -0.5,-0.5 --shift",
            [](VornDoc& doc) {
                ASSERT_EQ(Skel(doc)->GetNumBones(), 3);
                EXPECT_EQ(Bone(doc, 2)->fParent, -1);
                // A click gives the bone its default length, upward.
                EXPECT_NEAR(Bone(doc, 2)->fLength, 0.25f, 1e-3);
                EXPECT_NEAR(Bone(doc, 2)->fAnimAngle.GetValue(0), kPi / 2, 1e-3);
            } },
        { "select bone: click, Shift adds, Ctrl removes", "--layer Rig --tool QV_SelectBone",
            "--drag 0.75,0 0.75,0 --drag 0.25,0.01 0.25,0.01 --shift --drag 0.75,0 0.75,0 --ctrl",
            [](VornDoc& doc) {
                EXPECT_TRUE(Bone(doc, 0)->fSelected);
                EXPECT_FALSE(Bone(doc, 1)->fSelected);
            } },
        { "translate bone at frame 12 keys only there", "--layer Rig --frame 12 --tool QV_TranslateBone",
            "--drag 0.25,0 0.25,0.1 0.25,0.2",
            [](VornDoc& doc) {
                M_Bone* bone = Bone(doc, 0);
                EXPECT_TRUE(bone->fAnimPos.HasKey(12));
                Near(bone->fAnimPos.GetValue(12), 0, 0.2f, "keyed");
                Near(bone->fAnimPos.GetValue(0), 0, 0, "rest");
                EXPECT_FALSE(Bone(doc, 1)->fAnimPos.HasKey(12));
            } },
        { "rotate bone turns it about its base", "--layer Rig --tool QV_RotateBone", "--drag 1,0 0.9,0.3 0.5,0.5",
            [](VornDoc& doc) {
                // The press at (1, 0) is the tip of bone 1, whose base is at (0.5, 0). The release
                // lies straight above that base, so the bone has turned by pi / 2. Bone 0,
                // selected at the start, must not turn.
                EXPECT_NEAR(Bone(doc, 1)->fAnimAngle.GetValue(0), kPi / 2, 1e-3);
                EXPECT_NEAR(Bone(doc, 0)->fAnimAngle.GetValue(0), 0, 1e-6);
            } },
        { "rotate bone snaps through its option",
            "lua:QV_RotateBone:HandleMessage(nil,nil,VORN.MSG_BASE+1) --layer Rig --tool QV_RotateBone",
            "--drag 1,0 0.5,0.45",
            [](VornDoc& doc) {
                // atan2(0.45, 0) is 90 degrees already; 0.5,0.45 from 0.5,0 lies straight up.
                const float angle = Bone(doc, 1)->fAnimAngle.GetValue(0);
                // pi / 12 is 15 degrees. std::remainder gives the signed distance to the nearest
                // multiple, so an angle just below a step comes out near 0; std::fmod would give
                // almost a full step for it.
                EXPECT_NEAR(std::remainder(angle, kPi / 12), 0, 1e-4);
            } },
        { "manipulate bones moves the chain toward the pointer", "--layer Rig --frame 12 --tool QV_ManipulateBones",
            "--drag 0.98,0 0.8,0.4 0.6,0.6",
            [](VornDoc& doc) {
                const float a0 = Bone(doc, 0)->fAnimAngle.GetValue(12);
                const float a1 = Bone(doc, 1)->fAnimAngle.GetValue(12);
                EXPECT_TRUE(Bone(doc, 0)->fAnimAngle.HasKey(12));
                EXPECT_TRUE(Bone(doc, 1)->fAnimAngle.HasKey(12));
                // The tip of bone 1 is worked out from the keyed angles. Both bones are 0.5 long
                // and bone 1's angle is relative to bone 0, so its direction in the layer is a0 +
                // a1. The target (0.6, 0.6) is about 0.85 from the root, within the chain's reach
                // of 1.
                const float x = 0.5f * std::cos(a0) + 0.5f * std::cos(a0 + a1);
                const float y = 0.5f * std::sin(a0) + 0.5f * std::sin(a0 + a1);
                EXPECT_LT(std::hypot(x - 0.6f, y - 0.6f), 0.05f) << x << "," << y;
                EXPECT_NEAR(Bone(doc, 0)->fAnimAngle.GetValue(0), 0, 1e-6);
            } },
        { "offset bone", "--layer Rig --tool QV_OffsetBone", "--drag 0.25,0 0.25,0.1",
            [](VornDoc& doc) { Near(Bone(doc, 0)->fOffset, 0, 0.1f, "offset"); } },
        { "bone strength grows with a drag to the right", "--layer Rig --tool QV_BoneStrength", "--drag 0.25,0 0.75,0",
            [](VornDoc& doc) {
                EXPECT_NEAR(Bone(doc, 0)->fStrength, 1.5f, 1e-3);
                EXPECT_NEAR(Bone(doc, 1)->fStrength, 1, 1e-6);
            } },
        { "bind layer to the bone clicked", "--layer Skin --tool QV_BindLayer", "--drag 0.75,0 0.75,0",
            [](VornDoc& doc) { EXPECT_EQ(Skin(doc)->LayerParentBone(), 1); } },
        { "bind layer: a click on nothing gives it back to the blend", "--layer Skin --tool QV_BindLayer --drag 0.75,0 0.75,0",
            "--drag -0.8,-0.8 -0.8,-0.8", [](VornDoc& doc) { EXPECT_EQ(Skin(doc)->LayerParentBone(), -2); } },
        { "bind points binds the selected points to the bone clicked", "--layer Skin --select 0,1 --tool QV_BindPoints",
            "--drag 0.75,0 0.75,0",
            [](VornDoc& doc) {
                M_Mesh* mesh = Skin(doc)->Mesh();
                EXPECT_EQ(mesh->GetPoint(0)->fParent, 1);
                EXPECT_EQ(mesh->GetPoint(1)->fParent, 1);
                // -2 stands for the blend, as opposed to a bone's index. Point 2 was not selected,
                // so the click leaves it there.
                EXPECT_EQ(mesh->GetPoint(2)->fParent, -2);
                EXPECT_TRUE(Bone(doc, 1)->fSelected);
            } },
        { "bind points: Return binds to the selected bone", "--layer Skin --select 2 --tool QV_BindPoints", "--key return",
            [](VornDoc& doc) {
                EXPECT_EQ(Skin(doc)->Mesh()->GetPoint(2)->fParent, 0);
            } },
        { "bind points: Alt-click gives them back to the blend", "--layer Skin --select 0,1 --tool QV_BindPoints "
          "--drag 0.75,0 0.75,0", "--drag 0.75,0 0.75,0 --alt",
            [](VornDoc& doc) {
                M_Mesh* mesh = Skin(doc)->Mesh();
                // The drag in this row's setup has already bound both points to bone 1. Without it
                // they would hold -2 from the start and the Alt-click would have nothing to
                // change. The bind layer row with a click on nothing is prepared in the same way.
                EXPECT_EQ(mesh->GetPoint(0)->fParent, -2);
                EXPECT_EQ(mesh->GetPoint(1)->fParent, -2);
            } },
        { "transform layer at frame 12 keys only there", "--layer Sheet --frame 12 --tool QV_TransformLayer",
            "--drag 0,0 0.1,0 0.3,0.1",
            [](VornDoc& doc) {
                VornLayer* sheet = doc.Layer(1);
                EXPECT_TRUE(sheet->fTranslation.HasKey(12));
                const QV_Vector3 moved = sheet->fTranslation.GetValue(12);
                EXPECT_NEAR(moved.x, 0.3f, 1e-3);
                EXPECT_NEAR(moved.y, 0.1f, 1e-3);
                EXPECT_NEAR(sheet->fTranslation.GetValue(0).x, 0, 1e-6);
            } },
        { "rotate layer about its origin", "--layer Sheet --tool QV_RotateLayer", "--drag 0.5,0 0.4,0.4 0,0.5",
            [](VornDoc& doc) { EXPECT_NEAR(doc.Layer(1)->fRotationZ.GetValue(0), kPi / 2, 1e-3); } },
        { "rotate layer with Alt tilts it about its own X and Y axes", "--layer Sheet --tool QV_RotateLayer",
            "--drag 0,0 0.1,0.05 0.25,0.125 --alt",
            [](VornDoc& doc) {
                VornLayer* sheet = doc.Layer(1);
                // The drag's width turns the layer about Y and its height about X, at pi radians
                // per document unit: 0.25 gives pi / 4 and 0.125 gives pi / 8. Rotation about Z
                // belongs to the drag without Alt.
                EXPECT_NEAR(sheet->fRotationY.GetValue(0), kPi / 4, 1e-3);
                EXPECT_NEAR(sheet->fRotationX.GetValue(0), kPi / 8, 1e-3);
                EXPECT_NEAR(sheet->fRotationZ.GetValue(0), 0, 1e-6);
            } },
        // Read from the press, not from where the tilted layer has carried the press's point.
        { "rotate layer with Alt away from the origin", "--layer Sheet --tool QV_RotateLayer",
            "--drag 0.5,0.25 0.6,0.3 0.75,0.375 --alt",
            [](VornDoc& doc) {
                VornLayer* sheet = doc.Layer(1);
                EXPECT_NEAR(sheet->fRotationY.GetValue(0), kPi / 4, 1e-3);
                EXPECT_NEAR(sheet->fRotationX.GetValue(0), kPi / 8, 1e-3);
            } },
        { "scale layer", "--layer Sheet --tool QV_ScaleLayer", "--drag 0.5,0 0.7,0 1,0",
            [](VornDoc& doc) {
                const QV_Vector3 scale = doc.Layer(1)->fScale.GetValue(0);
                EXPECT_NEAR(scale.x, 2, 1e-3);
                EXPECT_NEAR(scale.y, 2, 1e-3);
            } },
        { "scale layer with Shift scales one side", "--layer Sheet --tool QV_ScaleLayer", "--drag 0.5,0 1,0.3 --shift",
            [](VornDoc& doc) {
                const QV_Vector3 scale = doc.Layer(1)->fScale.GetValue(0);
                EXPECT_NEAR(scale.x, 2, 1e-3);
                EXPECT_NEAR(scale.y, 1, 1e-3);
            } },
        { "set origin keeps the turned layer in place", "--layer Turned --tool QV_SetOrigin", "--drag 0.2,0 0.2,0",
            [](VornDoc& doc) {
                VornLayer* turned = doc.Layer(2);
                // The document point (0.2, 0) is (0, -0.2) of the quarter-turned layer.
                Near(turned->Origin(), 0, -0.2f, "origin");
                QV_Matrix m;
                // The transform takes in the new origin as well as the turn. A quarter turn about
                // (0, -0.2) alone would carry (0.3, 0) to (-0.2, 0.1), so the layer has to be
                // shifted by (0.2, 0.2) as well for the point to stay at (0, 0.3).
                turned->GetLayerTransform(0, m, &doc);
                QV_Vector2 p { 0.3f, 0 };
                m.Transform(p);
                // Before, the turn alone carried (0.3, 0) to (0, 0.3).
                Near(p, 0, 0.3f, "a point of the layer");
            } },
    };
    return rows;
}

// rig.vorn is written once and the rows save to other files, so each row starts from the same
// document in a Session of its own. The file saved after the drag is read back for check, while
// those saved before the drag and after the undo are compared as text.
TEST_F(RigTools, EachToolEditsTheSavedDocumentAndOneUndoGivesItBack)
{
    const fs::path rig = folder / "rig.vorn";
    WriteRig(rig, "");
    for (const Row& row : ToolRows()) {
        SCOPED_TRACE(row.name);
        lines.fText.clear();
        Session session(&settings);
        const fs::path out = folder / "out.vorn";
        const fs::path before = folder / "before.vorn";
        const fs::path undone = folder / "undone.vorn";
        ASSERT_TRUE(Run(session, "--doc " + rig.string() + " " + row.setup + " --save " + before.string()));
        ASSERT_TRUE(Run(session, std::string(row.drag) + " --save " + out.string()));
        EXPECT_EQ(lines.fText, "");
        VornDoc* saved = ReadDocument(out.c_str());
        ASSERT_NE(saved, nullptr);
        row.check(*saved);
        delete saved;
        // Selection is no edit: the undo of a selection-only row has nothing to give back.
        if (std::string(row.name).rfind("select bone", 0) != 0) {
            session.document->fDoc->Undo();
            ASSERT_TRUE(Run(session, "--save " + undone.string()));
            const std::string a = ReadFile(before);
            // Whole documents make unreadable failure messages: compare, then say which.
            const std::string b = ReadFile(undone);
            // Finds the first character that differs. The excerpts start 40 characters before it;
            // the at > 40 test keeps the unsigned subtraction from wrapping near the start of the
            // text.
            size_t at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at])
                at++;
            EXPECT_TRUE(b == a) << "undo did not give back the document; it differs at\n"
                                << a.substr(at > 40 ? at - 40 : 0, 80) << "\n-----\n"
                                << b.substr(at > 40 ? at - 40 : 0, 80);
            // Without this a tool that did nothing would pass the undo check, as the document
            // would be equal to itself.
            EXPECT_FALSE(ReadFile(out) == a) << "the tool changed nothing";
        }
    }
}

TEST_F(RigTools, VideoTrackingAddsMovesAndDeletesTrackingPoints)
{
    const fs::path movie = folder / "clip.avi";
    const std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=80x60:rate=12 -t 1 -c:v mjpeg "
        + movie.string();
    // GTEST_SKIP returns from the test, so a machine where ffmpeg is absent or cannot encode
    // reports it as skipped, not failed.
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "ffmpeg cannot make the movie";
    const fs::path rig = folder / "rig.vorn";
    WriteRig(rig, movie);
    Session session(&settings);
    const fs::path out = folder / "tracked.vorn";
    // The document is opened in a Run of its own so that the movie can be loaded before the first
    // click. The session keeps the document, and later Runs go on without --doc.
    ASSERT_TRUE(Run(session, "--doc " + rig.string()));
    // The canvas has drawn the movie before anyone clicks on it; the headless one draws no layer.
    static_cast<ImageLayer*>(session.document->fDoc->Layer(3))->LoadMedia(32);
    // The clicks at (0, 0) and (0.2, 0.2) add two points. The drag at frame 5 presses on the first
    // one and moves it instead of adding a third, so the count below is 2.
    ASSERT_TRUE(Run(session, "--layer Movie --tool QV_VideoTracking "
                             "--drag 0,0 0,0 --drag 0.2,0.2 0.2,0.2 --frame 5 --drag 0,0 0.1,0.1 --save "
            + out.string()));
    EXPECT_EQ(lines.fText, "");
    {
        VornDoc* saved = ReadDocument(out.c_str());
        ASSERT_NE(saved, nullptr);
        auto* image = static_cast<ImageLayer*>(saved->Layer(3));
        ASSERT_EQ(image->CountTrackingPoints(), 2);
        TrackingPoint* moved = image->GetTrackingPoint(0);
        EXPECT_TRUE(moved->fAnimPos.HasKey(5));
        EXPECT_NE(moved->fAnimPos.GetValue(5).x, moved->fAnimPos.GetValue(0).x);
        EXPECT_EQ(moved->fSearchRadius, 16);
        delete saved;
    }
    // The moved point is the selected one; Delete takes it away, Return tracks what is left.
    ASSERT_TRUE(Run(session, "--key delete --drag 0.2,0.2 0.2,0.2 --key return --save " + out.string()));
    VornDoc* saved = ReadDocument(out.c_str());
    ASSERT_NE(saved, nullptr);
    auto* image = static_cast<ImageLayer*>(saved->Layer(3));
    // Delete takes one of the two points. The click at (0.2, 0.2) then lands on the point left
    // there and selects it, where on an empty spot it would add another, and tracking leaves the
    // count at 1.
    EXPECT_EQ(image->CountTrackingPoints(), 1);
    delete saved;
}

// Radii a settings file holds beyond what the tool's fields take are read as the nearest the
// fields give, so no point the tool adds asks the tracker for more than they could.
TEST_F(RigTools, VideoTrackingKeepsItsStoredRadiiInTheFieldsRange)
{
    const fs::path movie = folder / "clip.avi";
    const std::string make
        = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=80x60:rate=12 -t 1 -c:v mjpeg "
        + movie.string();
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "ffmpeg cannot make the movie";
    const fs::path rig = folder / "rig.vorn";
    WriteRig(rig, movie);
    ScriptPrefs prefs(&settings);
    prefs.SetInt("QV_VideoTracking.compareRadius", INT32_MAX);
    prefs.SetInt("QV_VideoTracking.searchRadius", -5);
    Session session(&settings);
    const fs::path out = folder / "tracked.vorn";
    ASSERT_TRUE(Run(session, "--doc " + rig.string()));
    static_cast<ImageLayer*>(session.document->fDoc->Layer(3))->LoadMedia(32);
    ASSERT_TRUE(Run(session, "--layer Movie --tool QV_VideoTracking --drag 0,0 0,0 --save " + out.string()));
    EXPECT_EQ(lines.fText, "");
    VornDoc* saved = ReadDocument(out.c_str());
    ASSERT_NE(saved, nullptr);
    auto* image = static_cast<ImageLayer*>(saved->Layer(3));
    ASSERT_EQ(image->CountTrackingPoints(), 1);
    // INT32_MAX comes back as 256 and -5 as 1, the upper end of one field and the lower end of the
    // other.
    EXPECT_EQ(image->GetTrackingPoint(0)->fCompareRadius, 256);
    EXPECT_EQ(image->GetTrackingPoint(0)->fSearchRadius, 1);
    delete saved;
}

} // namespace

namespace {

TEST_F(RigTools, MenuScriptsSpacePointsAndReverseKeys)
{
    const fs::path rig = folder / "rig.vorn";
    WriteRig(rig, "");
    Session session(&settings);
    const fs::path out = folder / "menus.vorn";
    // The first drag, at frame 10, brings the x translation to 0.1. The second, at frame 20, adds
    // 0.1 to what the layer already holds there, which makes 0.2. A menu script works on the layer
    // and the selection left by the options before it.
    ASSERT_TRUE(Run(session, "--doc " + rig.string() + " --layer Skin --select 0,1,2 --menu 'Distribute Points Evenly' "
                             "--layer Sheet --frame 10 --tool QV_TransformLayer --drag 0,0 0.1,0 --frame 20 "
                             "--drag 0,0 0.1,0 --menu 'Reverse Layer Keys' --save "
            + out.string()));
    EXPECT_EQ(lines.fText, "");
    VornDoc* saved = ReadDocument(out.c_str());
    ASSERT_NE(saved, nullptr);
    // The middle point goes halfway between the two farthest apart, which stay.
    M_Mesh* mesh = Skin(*saved)->Mesh();
    // The ends are (0.2, 0.3) and (0.9, 0.4), so halfway is ((0.2 + 0.9) / 2, (0.3 + 0.4) / 2) =
    // (0.55, 0.35). The point started at (0.7, 0.3).
    Near(mesh->GetPoint(1)->fAnimPos.GetValue(0), 0.55f, 0.35f, "middle");
    Near(mesh->GetPoint(2)->fAnimPos.GetValue(0), 0.9f, 0.4f, "end");
    // The keys at 10 and 20 change places within their own span, not the document's 1 to
    // 240; frame 0 stays.
    AnimVec3& track = saved->Layer(1)->fTranslation;
    // The keys are at 0, 10 and 20. Mirrored in the document's span, the key at 10 would land on 1
    // + 240 - 10 = 231 and HasKey(10) would fail. Mirrored in 10 to 20, the same frames stay keyed
    // and the values swap: 0.2 at 10 and 0.1 at 20.
    EXPECT_EQ(track.CountKeys(), 3);
    ASSERT_TRUE(track.HasKey(10));
    ASSERT_TRUE(track.HasKey(20));
    EXPECT_NEAR(track.GetValue(10).x, 0.2f, 1e-3);
    EXPECT_NEAR(track.GetValue(20).x, 0.1f, 1e-3);
    EXPECT_TRUE(track.HasKey(0));
    delete saved;
}

} // namespace

namespace {

// A menu script that has nothing to change says so on the console; one that changes something
// says nothing.
TEST_F(RigTools, MenuScriptsSayWhyTheyChangedNothing)
{
    const fs::path rig = folder / "rig.vorn";
    WriteRig(rig, "");
    Session session(&settings);
    const fs::path out = folder / "centred.vorn";
    // Sheet's points run from (0.3, 0) to (0.3, 0.3): the first run moves the origin there.
    ASSERT_TRUE(Run(session, "--doc " + rig.string() + " --layer Sheet --select none --menu 'Centre Origin on Points' "
            "--save " + out.string()));
    EXPECT_EQ(lines.fText, "");
    VornDoc* saved = ReadDocument(out.c_str());
    ASSERT_NE(saved, nullptr);
    Near(saved->Layer(1)->Origin(), 0.3f, 0.15f, "origin");
    delete saved;

    // The session goes on from the run above, so Sheet's origin is already in place, and points 0
    // and 1 have the same middle as the whole layer. On Skin the first Distribute moves point 1
    // and is silent; the second finds the points even. Six commands therefore give five lines.
    ASSERT_TRUE(Run(session, "--menu 'Centre Origin on Points' --select 0,1 --menu 'Centre Origin on Points' "
                             "--menu 'Reverse Layer Keys' --layer Skin --select 0,1,2 --menu 'Distribute Points Evenly' "
                             "--menu 'Distribute Points Evenly' --layer Rig --menu 'Centre Origin on Points'"));
    EXPECT_EQ(lines.fText,
        "Centre Origin on Points: the origin already lies at the middle of the points.\n"
        "Centre Origin on Points: the origin already lies at the middle of the selected points.\n"
        "Reverse Layer Keys: layer \"Sheet\" has no keys after frame 0: there is nothing to reverse.\n"
        "Distribute Points Evenly: the selected points are already evenly spaced.\n"
        "Centre Origin on Points: layer \"Rig\" is not a vector layer, so there are no points to centre its "
        "origin on.\n");
}

} // namespace

namespace {

// Whole documents make unreadable failure messages: where two saved texts part.
std::string WhereTheyDiffer(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        at++;
    return a.substr(at > 40 ? at - 40 : 0, 80) + "\n-----\n" + b.substr(at > 40 ? at - 40 : 0, 80);
}

// Every gesture of a tool is one undo step: Ctrl+Z gives back the document as it was, Redo the
// document the gesture left. A gesture that changes nothing (a click that moves nothing) keeps
// no step, and leaves the document unmodified.
TEST_F(RigTools, EveryToolGestureIsOneUndoStepOrNoneWhenItChangesNothing)
{
    const fs::path rig = folder / "rig.vorn";
    WriteRig(rig, "");
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> gestures;
    for (const Row& row : ToolRows())
        gestures.push_back({ row.name, { row.setup, row.drag } });
    // The table does not say which gestures should change nothing; the loop finds out from the
    // saved text. A click that did write a new value would need exactly one undo step.
    const std::pair<const char*, std::pair<const char*, const char*>> more[] = {
        { "translate points", { "--layer Sheet --select 0 --tool QV_TranslatePoints", "--drag 0.3,0 0.4,0.1" } },
        { "scale points", { "--layer Sheet --select 0,1 --tool QV_ScalePoints", "--drag 0.5,0 0.7,0" } },
        { "rotate points", { "--layer Sheet --select 0,1 --tool QV_RotatePoints", "--drag 0.5,0 0.3,0.3" } },
        { "add point", { "--layer Sheet --tool QV_AddPoint", "--drag -0.5,-0.5 -0.3,-0.5" } },
        { "freehand", { "--layer Sheet --tool QV_Freehand", "--drag -0.5,-0.5 -0.4,-0.4 -0.3,-0.5" } },
        { "rectangle", { "--layer Sheet --tool QV_Rectangle", "--drag -0.5,-0.5 -0.2,-0.2" } },
        { "oval", { "--layer Sheet --tool QV_Oval", "--drag -0.5,-0.5 -0.2,-0.2" } },
        { "curvature", { "--layer Sheet --tool QV_Curvature", "--drag 0.3,0.3 0.5,0.3" } },
        { "line width", { "--layer Sheet --select 0,1 --tool QV_LineWidth", "--drag 0.3,0.3 0.5,0.3" } },
        { "delete edge", { "--layer Sheet --tool QV_DeleteEdge", "--drag 0.3,0.15 0.3,0.15" } },
        { "transform layer at frame 9", { "--frame 9 --layer Sheet --tool QV_TransformLayer", "--drag 0,0 0.2,0" } },
        { "transform layer: a click", { "--layer Sheet --tool QV_TransformLayer", "--drag 0,0 0,0" } },
        { "transform layer: a click at frame 9", { "--frame 9 --layer Sheet --tool QV_TransformLayer", "--drag 0,0 0,0" } },
        { "rotate layer: a click", { "--layer Sheet --tool QV_RotateLayer", "--drag 0.5,0 0.5,0" } },
        { "scale layer: a click", { "--layer Sheet --tool QV_ScaleLayer", "--drag 0.5,0 0.5,0" } },
        { "translate points: a click on a selected point", { "--layer Sheet --select 0 --tool QV_TranslatePoints", "--drag 0.3,0 0.3,0" } },
        { "translate points: a click on nothing", { "--layer Sheet --select none --tool QV_TranslatePoints", "--drag -0.8,-0.8 -0.8,-0.8" } },
        { "scale points: a click", { "--layer Sheet --select 0,1 --tool QV_ScalePoints", "--drag 0.5,0 0.5,0" } },
        { "rotate points: a click", { "--layer Sheet --select 0,1 --tool QV_RotatePoints", "--drag 0.5,0 0.5,0" } },
        { "translate bone: a click", { "--layer Rig --tool QV_TranslateBone", "--drag 0.25,0 0.25,0" } },
        { "rotate bone: a click", { "--layer Rig --tool QV_RotateBone", "--drag 0.25,0 0.25,0" } },
        { "manipulate bones: a click", { "--layer Rig --tool QV_ManipulateBones", "--drag 0.25,0 0.25,0" } },
        { "offset bone: a click", { "--layer Rig --tool QV_OffsetBone", "--drag 0.25,0 0.25,0" } },
        { "bone strength: a click", { "--layer Rig --tool QV_BoneStrength", "--drag 0.25,0 0.25,0" } },
        { "set origin: a click where it is", { "--layer Sheet --tool QV_SetOrigin", "--drag 0,0 0,0" } },
        { "add point: a click on a point", { "--layer Sheet --tool QV_AddPoint", "--drag 0.3,0.3 0.3,0.3" } },
    };
    for (const auto& [name, steps] : more)
        gestures.push_back({ name, { steps.first, steps.second } });

    const fs::path before = folder / "before.vorn";
    const fs::path after = folder / "after.vorn";
    const fs::path again = folder / "again.vorn";
    for (const auto& [name, steps] : gestures) {
        SCOPED_TRACE(name);
        lines.fText.clear();
        Session session(&settings);
        ASSERT_TRUE(Run(session, "--doc " + rig.string() + " " + steps.first + " --save " + before.string()));
        VornDoc& doc = *session.document->fDoc;
        // The setup may have marked the document modified. Clearing the flag here and reading the
        // undo level after the setup makes both tell about the gesture alone, even in rows whose
        // setup has a drag of its own.
        doc.fDirty = false;
        const int32_t level = doc.fUndoLevel;
        VornLayer* current = doc.GetSelectedLayer();
        ASSERT_TRUE(Run(session, steps.second));
        VornLayer* left = doc.GetSelectedLayer();
        // Taken before the save, so that nothing the save does to the flag can affect the check.
        const bool dirty = doc.fDirty;
        ASSERT_TRUE(Run(session, "--save " + after.string()));
        const std::string a = ReadFile(before);
        const std::string b = ReadFile(after);
        // The select bone row ends up here: its three clicks pick bone 1, add bone 0 and drop bone
        // 1, which leaves bone 0 selected as WriteRig had it, so the text is unchanged.
        if (a == b) {
            EXPECT_EQ(doc.fUndoLevel, level) << "a gesture that changed nothing kept an undo step";
            EXPECT_FALSE(dirty) << "a gesture that changed nothing marked the document modified";
            // There is no step of the gesture's to undo. An Undo here would reach back into the
            // setup, which for the rows with a drag there is a real edit.
            continue;
        }
        EXPECT_TRUE(dirty);
        // The check is for exactly one step: with two, one Undo would leave the document half way.
        // It is an ASSERT because the undo and redo that follow make sense only if the gesture's
        // step is on top.
        ASSERT_EQ(doc.fUndoLevel, level + 1) << "the gesture kept " << doc.fUndoLevel - level << " undo steps";
        ASSERT_TRUE(doc.Undo());
        // The step gives back the current layer it found, whichever layers it kept (a binding
        // keeps the whole rig), and its redo the one it left.
        EXPECT_EQ(doc.GetSelectedLayer(), current) << "undo left " << doc.GetSelectedLayer()->fName.CString() << " current";
        ASSERT_TRUE(Run(session, "--save " + again.string()));
        EXPECT_TRUE(ReadFile(again) == a) << "undo did not give back the document:\n" << WhereTheyDiffer(a, ReadFile(again));
        ASSERT_TRUE(doc.Redo());
        EXPECT_EQ(doc.GetSelectedLayer(), left) << "redo left " << doc.GetSelectedLayer()->fName.CString() << " current";
        ASSERT_TRUE(Run(session, "--save " + again.string()));
        EXPECT_TRUE(ReadFile(again) == b) << "redo did not give back the gesture:\n" << WhereTheyDiffer(b, ReadFile(again));
    }
}

} // namespace
