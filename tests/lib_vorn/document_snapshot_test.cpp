// A document's snapshot: what is made from it (a file, a copy) is what the document held when it
// was taken, and writing a file leaves the document being edited as it was.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "document_copy.h"
#include "each_range.h"
#include "file_snapshot.h"
#include "grouplayer.h"
#include "layer_kinds.h"
#include "layer_test_support.h"
#include "layerfactory.h"
#include "m_style.h"
#include "mesh_test_support.h"
#include "meshlayer.h"
#include "qv_filestream.h"
#include "vorndoc.h"

namespace {

// A layer of every kind, and in a vector layer in a group: shapes filled, outlined and neither,
// values no six decimals hold, noisy keys and a shared style.
void BuildEveryKind(VornDoc& doc)
{
    for (int32_t code = LT_VECTOR; code < LayerCodeLimit(); code++)
        doc.AddLayer(LayerFactory(code));
    auto* style = new M_Style(0);
    style->fName = "Skin";
    doc.AddStyle(style);
    doc.fFps = 29.97f;
    doc.fCameraZoom.SetValue(7, 1.0f / 3.0f);

    auto* group = new GroupLayer;
    group->fName = "Body";
    auto* vector = new MeshLayer;
    vector->fName = "Arm";
    M_Mesh& mesh = vector->fMesh;
    const int32_t c = AddCurve(mesh, { { 0, 0 }, { 0.1f, 0 }, { 0.1f, 0.7f }, { 0, 0.7f } }, true);
    AddShape(mesh, { { c, 0 }, { c, 1 }, { c, 2 }, { c, 3 } }, true, true, "Patch");
    AddShape(mesh, { { c, 0 }, { c, 1 }, { c, 2 }, { c, 3 } }, false, false, "Nothing");
    AddShape(mesh, { { c, 1 }, { c, 2 } }, false, true, "Line");
    mesh.fShapes[0]->fStyleName1 = "Skin";
    mesh.AddGroup("Corners");
    mesh.fPoints[1]->fAnimPos.SetValue(10, QV_Vector2 { 2.0f / 3.0f, 1e-7f });
    vector->fRotationZ.SetKeyInterp(0, INTERP_NOISY, 0.4f, 0.6f);
    vector->fTranslation.SetValue(24, QV_Vector3 { 1, 2.5f, -0.3f });
    group->AddLayer(vector);
    doc.AddLayer(group);
}

MeshLayer* VectorIn(VornDoc& doc)
{
    auto* group = static_cast<GroupLayer*>(doc.Layer(doc.CountLayers() - 1));
    return static_cast<MeshLayer*>(group->Layer(0));
}

} // namespace

// A file snapshot written out is, byte for byte, what a Save wrote when it was taken, however the
// document changed after and at whatever frame it stood (names holding quotes and bytes that no
// number's marks are mistaken for); and a copy read from a document snapshot saves the same
// bytes again.
class DocumentSnapshotAtFrame : public testing::TestWithParam<int32_t> { };

TEST_P(DocumentSnapshotAtFrame, ItsFileIsWhatASaveWroteWhenItWasTaken)
{
    ScratchFile scratch;
    const std::string folder = std::string(scratch.Path()).substr(0, std::string(scratch.Path()).rfind('/'));
    const std::string saved = folder + "/saved.celv";
    const std::string kept = folder + "/kept.celv";
    const std::string again = folder + "/again.celv";
    VornDoc doc;
    BuildEveryKind(doc);
    VectorIn(doc)->fName = "Arm \"left\" \xFB\xF6\xC0\x81 \t";
    doc.SetPath(saved.c_str());
    doc.SetCurFrame(GetParam());
    const QV_Vector2 shown = VectorIn(doc)->fMesh.fPoints[1]->fPos;

    FileSnapshot file;
    DocumentSnapshot snapshot;
    ASSERT_TRUE(file.Take(&doc, "kept"));
    ASSERT_TRUE(snapshot.Take(&doc));
    // The document stands where it stood.
    EXPECT_EQ(doc.CurFrame(), GetParam());
    EXPECT_EQ(VectorIn(doc)->fMesh.fPoints[1]->fPos.x, shown.x);
    ASSERT_EQ(doc.Save("kept"), 0);
    // Edits after the snapshot are not in what is made of it.
    MeshLayer* vector = VectorIn(doc);
    vector->fMesh.fPoints[0]->fAnimPos.SetValue(0, QV_Vector2 { 5, 5 });
    vector->fName = "Moved";
    doc.fFps = 12;

    QV_FileStream stream;
    ASSERT_EQ(stream.Open(kept.c_str(), false), 0);
    std::string reason;
    ASSERT_TRUE(file.Write(&stream, reason)) << reason;
    ASSERT_TRUE(stream.Commit()) << stream.Failure().CString();

    const std::string save = FileText(saved);
    EXPECT_EQ(WithoutWritingTime(FileText(kept)), WithoutWritingTime(save));

    std::unique_ptr<VornDoc> copy(snapshot.Read());
    ASSERT_NE(copy, nullptr);
    copy->SetPath(again.c_str());
    ASSERT_EQ(copy->Save("kept"), 0);
    EXPECT_EQ(WithoutWritingTime(FileText(again)), WithoutWritingTime(save));
    for (const std::string& path : { saved, kept, again })
        std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Frames, DocumentSnapshotAtFrame, testing::Values(0, 7, 23));

// A long list is taken in runs on several threads and kept packed in many parts: the file written
// from them, in order or with the text of several parts made at once (a quoted name, holding
// quotes and TABs, running on over the next part), is still, byte for byte, what a Save writes,
// and what is kept is a fraction of it.
TEST(DocumentSnapshot, ALongListKeptPackedWritesWhatASaveWrites)
{
    for (const int32_t runs : { 1, 3 }) {
        SCOPED_TRACE(runs);
        ScratchFile scratch;
        const std::string folder = std::string(scratch.Path()).substr(0, std::string(scratch.Path()).rfind('/'));
        const std::string saved = folder + "/saved-long.celv";
        const std::string kept = folder + "/kept-long.celv";
        VornDoc doc;
        BuildEveryKind(doc);
        auto* vector = new MeshLayer;
        vector->fName = "Many \"squares\"";
        doc.AddLayer(vector);
        AddSquares(vector->fMesh, 3 * kObjectsPerRun);
        auto* named = new MeshLayer;
        std::string name;
        for (int32_t i = 0; i < 40000; i++)
            name += i % 5 == 0 ? "\"1\" " : "\t2.5 ";
        named->fName = name.c_str();
        doc.AddLayer(named);
        for (int32_t i = 0; i < vector->fMesh.fNumPoints; i += 7)
            vector->fMesh.fPoints[i]->fAnimPos.SetValue(i % 48 + 1, QV_Vector2 { float(i) / 3.0f, -1.0f / float(i + 1) });
        doc.SetPath(saved.c_str());

        FileSnapshot file;
        ASSERT_TRUE(file.Take(&doc, "kept"));
        ASSERT_EQ(doc.Save("kept"), 0);
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(kept.c_str(), false), 0);
        std::string reason;
        int32_t betweens = 0;
        ASSERT_TRUE(file.Write(&stream, reason, [&betweens] { betweens++; }, runs)) << reason;
        ASSERT_TRUE(stream.Commit()) << stream.Failure().CString();

        const std::string save = FileText(saved);
        ASSERT_GT(save.size(), 4 * PackedParts::kPartBytes);
        EXPECT_EQ(WithoutWritingTime(FileText(kept)), WithoutWritingTime(save));
        EXPECT_LT(file.Bytes() * 3, file.FormBytes());
        // The writing can give way between its parts whichever way it goes.
        EXPECT_GT(betweens, 2);
        for (const std::string& path : { saved, kept })
            std::remove(path.c_str());
    }
}

// A file leaves out the shapes that draw nothing; the document being edited keeps them, and its
// undo history still restores what it held.
TEST(DocumentSnapshot, SavingLeavesTheEditedDocumentAsItWas)
{
    ScratchFile scratch;
    VornDoc doc;
    auto* vector = new MeshLayer;
    doc.AddLayer(vector);
    M_Mesh& mesh = vector->fMesh;
    const int32_t c = AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, true);
    AddShape(mesh, { { c, 0 }, { c, 1 }, { c, 2 }, { c, 3 } }, true, false, "Filled");
    AddShape(mesh, { { c, 0 }, { c, 1 }, { c, 2 }, { c, 3 } }, false, false, "Nothing");
    AddShape(mesh, { { c, 0 }, { c, 1 } }, false, true, "Outlined");
    doc.PrepUndo(vector);
    mesh.fShapes[1]->fName = "Renamed";
    doc.SetPath(scratch.Path());

    ASSERT_EQ(doc.Save(nullptr), 0);
    ASSERT_EQ(mesh.fNumShapes, 3);
    EXPECT_EQ(std::string(mesh.fShapes[1]->fName.CString()), "Renamed");

    QV_FileStream stream;
    ASSERT_EQ(stream.Open(scratch.Path(), true), 0);
    VornDoc back(&stream);
    ASSERT_FALSE(back.fReadFailed) << stream.fError.CString();
    const M_Mesh& read = static_cast<MeshLayer*>(back.Layer(0))->fMesh;
    ASSERT_EQ(read.fNumShapes, 2);
    EXPECT_EQ(std::string(read.fShapes[0]->fName.CString()), "Filled");
    EXPECT_EQ(std::string(read.fShapes[1]->fName.CString()), "Outlined");

    ASSERT_TRUE(doc.Undo());
    M_Mesh& undone = static_cast<MeshLayer*>(doc.Layer(0))->fMesh;
    ASSERT_EQ(undone.fNumShapes, 3);
    EXPECT_EQ(std::string(undone.fShapes[1]->fName.CString()), "Nothing");
}

// A layer large enough to be written and read in runs on several threads: its channels are
// numbered for their noise as a write in order numbers them, in the document (whose snapshot is
// taken) and in the copy read from it alike, so that an export draws the noise the canvas shows.
TEST(DocumentSnapshot, ChannelsWrittenInRunsAreNumberedInOrder)
{
    VornDoc doc;
    auto* vector = new MeshLayer;
    doc.AddLayer(vector);
    AddSquares(vector->fMesh, 3 * kObjectsPerRun);
    const M_Mesh& mesh = vector->fMesh;
    const auto numbers = [](const M_Mesh& of) {
        std::vector<int32_t> kept;
        for (int32_t i = 0; i < of.fNumShapes; i++)
            kept.push_back(of.fShapes[i]->fEffectRotation.fNoiseNumber);
        return kept;
    };

    QV_MemStream inOrder;
    inOrder.Open(0);
    doc.Write(nullptr, &inOrder);
    const std::vector<int32_t> written = numbers(mesh);
    // Scrambled, so that only a numbering of the snapshot puts them back.
    for (int32_t i = 0; i < mesh.fNumShapes; i++)
        mesh.fShapes[i]->fEffectRotation.fNoiseNumber = uint8_t(i * 7);

    DocumentSnapshot snapshot;
    ASSERT_TRUE(snapshot.Take(&doc));
    EXPECT_EQ(numbers(mesh), written);
    std::unique_ptr<VornDoc> copy(snapshot.Read());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(numbers(static_cast<MeshLayer*>(copy->Layer(0))->fMesh), written);
}

// A taking asked to give way stops wherever it stands (in a long list written in runs, between
// layers, in a group), keeps nothing and leaves the document as it was; asked no more, the next
// one is whole.
TEST(DocumentSnapshot, ATakingThatGivesWayKeepsNothing)
{
    VornDoc doc;
    BuildEveryKind(doc);
    auto* vector = new MeshLayer;
    doc.AddLayer(vector);
    AddSquares(vector->fMesh, 3 * kObjectsPerRun);
    doc.SetCurFrame(9);
    const uint64_t changes = doc.Changes();

    DocumentSnapshot snapshot;
    std::atomic<bool> giveWay { true };
    EXPECT_FALSE(snapshot.Take(&doc, &giveWay));
    EXPECT_EQ(snapshot.Bytes(), 0);
    EXPECT_EQ(snapshot.Read(), nullptr);
    EXPECT_EQ(doc.CurFrame(), 9);
    EXPECT_EQ(doc.Changes(), changes);
    FileSnapshot file;
    EXPECT_FALSE(file.Take(&doc, "kept", &giveWay));
    EXPECT_EQ(file.Bytes(), 0);
    EXPECT_EQ(doc.CurFrame(), 9);

    giveWay = false;
    ASSERT_TRUE(snapshot.Take(&doc, &giveWay));
    std::unique_ptr<VornDoc> copy(snapshot.Read());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->CountLayers(), doc.CountLayers());
    EXPECT_EQ(static_cast<MeshLayer*>(copy->Layer(copy->CountLayers() - 1))->fMesh.fNumShapes, vector->fMesh.fNumShapes);
}
