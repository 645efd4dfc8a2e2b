// Cut, Copy and Paste of points and bones through the main layer's own clipboards, without a
// window; the tool list of tests/data/clipboard_app holds the two tools a paste switches to.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app_prefs.h"
#include "bonelayer.h"
#include "command_ids.h"
#include "document_shell.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "main_layer.h"
#include "meshlayer.h"
#include "model_prefs.h"
#include "qv_layer.h"
#include "qv_message.h"
#include "qv_view.h"
#include "resource_images.h"
#include "scoped_env.h"
#include "script.h"
#include "script_registry.h"
#include "shape_style_factory.h"
#include "vorn_app.h"
#include "vorndoc.h"

namespace {

// Swallows whatever the main layer hands on instead of handling itself, so the commands can run on
// a layer built with a null window.
class QuietLayer : public MainLayer {
public:
    QuietLayer()
        : MainLayer(nullptr, 0, 0, 999, 699)
    {
    }
    void PassOn(QV_Message*) override { }
};

class ClipboardTest : public ::testing::Test {
protected:
    // The application exists before its registry loads the scripts, and the layer comes last
    // because it is given the finished document. The app folder variable is already set by then:
    // fFolder is a member, constructed before SetUp runs.
    void SetUp() override
    {
        fWarning = gMissingImageWarning;
        gMissingImageWarning = [](const char*) {};
        RegisterShapeStyles();
        fApp = std::make_unique<Vorn>();
        SetModelPrefSource(&fSource);
        fApp->fScriptRegistry->LoadScripts();
        fDoc = MakeNewDocument();
        // The cast holds only while a new document starts with a mesh layer selected.
        fVector = static_cast<MeshLayer*>(fDoc->GetSelectedLayer());
        fLayer = std::make_unique<QuietLayer>();
        fLayer->SetDocument(fDoc);
    }
    // Goes backwards through the set-up: the layer is destroyed before the document it was given,
    // and the preference source is unset while fSource still exists. The document is a plain
    // pointer, so it has to be deleted here.
    void TearDown() override
    {
        fLayer.reset();
        delete fDoc;
        SetModelPrefSource(nullptr);
        fApp.reset();
        gMissingImageWarning = fWarning;
    }
    // Refers to the mesh of the first layer whatever layer is selected, so it stays valid when a
    // test makes a bone layer current.
    M_Mesh& Mesh() { return *fVector->Mesh(); }
    // An open curve (closed when asked) through n points along x, every point selected.
    void AddCurve(int32_t n, bool closed)
    {
        // The lone point starts a new curve and the loop appends the other n - 1 points to it.
        // With n = 4 they are (0, 0), (0.1, 0.05), (0.2, 0) and (0.3, 0.05).
        Mesh().AddLonePoint(QV_Vector2 { 0.0f, 0.0f }, 0);
        for (int32_t i = 1; i < n; i++)
            Mesh().AppendPoint(QV_Vector2 { 0.1f * float(i), 0.05f * float(i % 2) }, 0);
        // The curve just started is the last one in the mesh, also when the mesh held curves
        // before.
        Mesh().GetCurve(Mesh().GetNumCurves() - 1)->fClosed = closed;
        Mesh().SelectAll();
    }
    void Send(int32_t what, bool abbreviated = false)
    {
        QV_Message message(what);
        if (abbreviated)
            message.AddString("abbreviatedPaste", "TRUE");
        fLayer->HandleMessage(&message);
    }
    // Gives an empty string when no tool is current, so the tests can compare the result without a
    // null check.
    const char* Tool() const
    {
        return fLayer->fCurrentTool ? fLayer->fCurrentTool->fTableName.CString() : "";
    }
    // The mesh the point clipboard holds.
    std::unique_ptr<M_Mesh> Clipped()
    {
        auto mesh = std::make_unique<M_Mesh>();
        // Reading has to begin at the start of the stream and in reading mode. The rewind also
        // lets a test look at the clipboard again after another copy.
        fLayer->fPointClipboard.Rewind();
        fLayer->fPointClipboard.fReading = true;
        EXPECT_TRUE(mesh->ReadRecord(&fLayer->fPointClipboard, true));
        return mesh;
    }

    // Declared first, so the variable is set before the other members are built and restored after
    // they are gone.
    ScopedEnv fFolder { "CELVANE_APP_FOLDER", (std::string(CELVANE_TEST_DATA) + "/clipboard_app").c_str() };
    // SetModelPrefSource receives the address of this member, which is why TearDown sets the
    // source back to null.
    ShellPrefSource fSource;
    std::unique_ptr<Vorn> fApp;
    VornDoc* fDoc = nullptr;
    MeshLayer* fVector = nullptr;
    std::unique_ptr<QuietLayer> fLayer;
    void (*fWarning)(const char*) = nullptr;
};

TEST_F(ClipboardTest, CopyKeepsTheSelectedSegmentsOnly)
{
    // Two points are the least Copy asks for.
    AddCurve(4, true);
    Mesh().SelectNone();
    Mesh().GetPoint(0)->fSelected = true;
    EXPECT_FALSE(fLayer->IsCopyable());
    Mesh().GetPoint(1)->fSelected = true;
    EXPECT_TRUE(fLayer->IsCopyable());

    // A closed curve copied whole keeps its closing segment.
    Mesh().SelectAll();
    Send(CMD_COPY);
    {
        auto clipped = Clipped();
        ASSERT_EQ(clipped->GetNumCurves(), 1);
        EXPECT_EQ(clipped->GetNumPoints(), 4);
        EXPECT_TRUE(clipped->GetCurve(0)->fClosed);
        // A closed curve has as many segments as points, 4 here; an open one has one fewer, so the
        // three points copied below give 2.
        EXPECT_EQ(clipped->GetCurve(0)->GetNumSegments(), 4);
    }
    // One end of the closing segment unselected: that segment and the point go, the rest stays
    // as one open curve.
    Mesh().GetPoint(3)->fSelected = false;
    Send(CMD_COPY);
    auto clipped = Clipped();
    ASSERT_EQ(clipped->GetNumCurves(), 1);
    EXPECT_EQ(clipped->GetNumPoints(), 3);
    EXPECT_FALSE(clipped->GetCurve(0)->fClosed);
    EXPECT_EQ(clipped->GetCurve(0)->GetNumSegments(), 2);
    // The document's mesh is untouched by a copy.
    EXPECT_EQ(Mesh().GetNumPoints(), 4);
}

TEST_F(ClipboardTest, NothingSelectedOrATextFieldFocusedLeavesTheClipboard)
{
    AddCurve(3, false);
    Send(CMD_COPY);
    // The size stands for the content in both checks below. It has to be above 0, or a clipboard
    // that was empty all along would pass them.
    const int32_t size = fLayer->fPointClipboard.Size();
    ASSERT_GT(size, 0);
    Mesh().SelectNone();
    Send(CMD_COPY);
    EXPECT_EQ(fLayer->fPointClipboard.Size(), size);
    // With these two points a copy would hold five points instead of three. Without them it would
    // come out at the old size, and a copy made despite the focused field would go unnoticed.
    Mesh().AddLonePoint(QV_Vector2 { 0.5f, 0.5f }, 0);
    Mesh().AppendPoint(QV_Vector2 { 0.6f, 0.5f }, 0);
    Mesh().SelectAll();
    QV_View field(0);
    // The pointer is global and field is a local view, so it is set back to null before the test
    // ends.
    gFocusedTextControl = &field;
    Send(CMD_COPY);
    gFocusedTextControl = nullptr;
    EXPECT_EQ(fLayer->fPointClipboard.Size(), size);
}

TEST_F(ClipboardTest, BoneBindingsComeInUnboundFlexibleBindingsStay)
{
    AddCurve(3, false);
    // A parent of 0 or more is the index of a bone, -1 means unbound and -2 flexibly bound.
    // Copying turns the 2 into -1 and keeps both negative values.
    Mesh().GetPoint(0)->fParent = 2;
    Mesh().GetPoint(1)->fParent = -2;
    Mesh().GetPoint(2)->fParent = -1;
    Send(CMD_COPY);
    auto clipped = Clipped();
    ASSERT_EQ(clipped->GetNumPoints(), 3);
    EXPECT_EQ(clipped->GetPoint(0)->fParent, -1);
    EXPECT_EQ(clipped->GetPoint(1)->fParent, -2);
    EXPECT_EQ(clipped->GetPoint(2)->fParent, -1);
}

TEST_F(ClipboardTest, PasteSelectsThePointsAndSwitchesTool)
{
    // Even an empty clipboard switches to the point tool.
    EXPECT_FALSE(fLayer->IsPasteable());
    Send(CMD_PASTE);
    EXPECT_STREQ(Tool(), "QV_TranslatePoints");
    EXPECT_EQ(fDoc->fUndoLevel, 0);

    AddCurve(3, false);
    Send(CMD_COPY);
    EXPECT_TRUE(fLayer->IsPasteable());
    // Drops the tool the empty paste has chosen, so the check below sees the switch made by this
    // paste.
    fLayer->SelectTool(nullptr);
    Send(CMD_PASTE);
    ASSERT_EQ(Mesh().GetNumPoints(), 6);
    // Pasted points go to the end of the mesh: 0 to 2 are the originals, now deselected, and 3 to
    // 5 the pasted ones.
    for (int32_t i = 0; i < 6; i++)
        EXPECT_EQ(Mesh().GetPoint(i)->fSelected, i >= 3) << i;
    EXPECT_STREQ(Tool(), "QV_TranslatePoints");
    EXPECT_EQ(fDoc->fUndoLevel, 1);
    EXPECT_TRUE(fDoc->fDirty);
}

TEST_F(ClipboardTest, AnAbbreviatedPasteOnlyAddsThePoints)
{
    AddCurve(3, false);
    Send(CMD_COPY);
    fDoc->fDirty = false;
    Send(CMD_PASTE, true);
    ASSERT_EQ(Mesh().GetNumPoints(), 6);
    // Nothing was deselected, no undo level, no tool.
    for (int32_t i = 0; i < 6; i++)
        EXPECT_TRUE(Mesh().GetPoint(i)->fSelected) << i;
    EXPECT_EQ(fDoc->fUndoLevel, 0);
    EXPECT_STREQ(Tool(), "");

    // Scripts paste from their own clipboard.
    QV_Message copy(CMD_COPY);
    copy.AddString("alternate", "TRUE");
    Mesh().SelectNone();
    Mesh().GetPoint(0)->fSelected = true;
    Mesh().GetPoint(1)->fSelected = true;
    // This copy takes two points while the ordinary clipboard still holds three. The mesh grows
    // from 6 to 8 points; a paste from the ordinary clipboard would make it 9.
    fLayer->HandleMessage(&copy);
    QV_Message paste(CMD_PASTE);
    paste.AddString("alternate", "TRUE");
    paste.AddString("abbreviatedPaste", "TRUE");
    fLayer->HandleMessage(&paste);
    EXPECT_EQ(Mesh().GetNumPoints(), 8);
}

TEST_F(ClipboardTest, CutTakesThePointsAway)
{
    AddCurve(4, false);
    Mesh().SelectNone();
    Mesh().GetPoint(2)->fSelected = true;
    Mesh().GetPoint(3)->fSelected = true;
    Send(CMD_CUT);
    EXPECT_EQ(Clipped()->GetNumPoints(), 2);
    // The mesh layer stays current after the cut.
    EXPECT_TRUE(fDoc->GetSelectedLayer() == fVector);
}

TEST_F(ClipboardTest, BonesGoThroughTheirOwnClipboard)
{
    auto* rig = new BoneLayer;
    fDoc->AddLayer(rig);
    fDoc->SetSelLayer(rig);
    M_Skeleton* skeleton = rig->Skeleton();
    for (int32_t i = 0; i < 3; i++)
        skeleton->AddBone(0);
    skeleton->SelectNone();
    EXPECT_FALSE(fLayer->IsCopyable());
    // One bone is enough to copy, where points need two.
    skeleton->GetBone(1)->fSelected = true;
    EXPECT_TRUE(fLayer->IsCopyable());
    EXPECT_FALSE(fLayer->IsPasteable());
    Send(CMD_COPY);
    EXPECT_TRUE(fLayer->IsPasteable());
    // The point clipboard is another one.
    fDoc->SetSelLayer(fVector);
    EXPECT_FALSE(fLayer->IsPasteable());
    fDoc->SetSelLayer(rig);

    Send(CMD_PASTE);
    // The copied bone comes back as a new one at index 3, and the selection moves to it from bone
    // 1.
    ASSERT_EQ(skeleton->GetNumBones(), 4);
    EXPECT_TRUE(skeleton->GetBone(3)->fSelected);
    EXPECT_FALSE(skeleton->GetBone(1)->fSelected);
    EXPECT_STREQ(Tool(), "QV_TranslateBone");
    EXPECT_EQ(fDoc->fUndoLevel, 1);
}

} // namespace
