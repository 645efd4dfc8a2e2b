// The undo levels' kept snapshots: exact round trips on documents of every layer kind, pieces
// shared between levels, the memory given back, and the budget that drops the oldest levels.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bonelayer.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "mesh_test_support.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "qv_memstream.h"
#include "record_ranges.h"
#include "undo_snapshot.h"
#include "vorn_test_support.h"
#include "vorndoc.h"
#include "vornlayer.h"

namespace {

std::string DocText(VornDoc& doc)
{
    QV_MemStream stream;
    stream.Open(0);
    doc.Write("", &stream);
    std::string text(stream.Data(), size_t(stream.Position()));
    // The time of writing is no part of the document.
    const size_t created = text.find("### Created:");
    if (created != std::string::npos)
        text.erase(created, text.find('\n', created) - created);
    return text;
}

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every regression document of the reader (each layer kind, bones, keys out of order, nesting,
// particles, sound) and the content library's (shapes, styles, bones).
std::vector<std::filesystem::path> VariedDocuments()
{
    std::vector<std::filesystem::path> paths;
    const std::filesystem::path seeds(CELVANE_DOCUMENT_SEEDS);
    for (const auto& entry : std::filesystem::directory_iterator(seeds))
        paths.push_back(entry.path());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(seeds / "../../../../data/Library")) {
        if (entry.path().extension() == ".celv")
            paths.push_back(entry.path());
    }
    return paths;
}

// A vector layer of closed rings of eight points, each filled and outlined.
MeshLayer* AddRings(VornDoc& doc, int32_t rings)
{
    auto* layer = new MeshLayer;
    layer->fMesh.fCleanup = false;
    for (int32_t r = 0; r < rings; r++) {
        const float x = float(r % 50) / 25.0f - 1, y = float(r / 50) / 25.0f - 1;
        std::vector<QV_Vector2> ring;
        for (int32_t k = 0; k < 8; k++)
            ring.push_back(QV_Vector2 { x + 0.01f * float(k % 3), y + 0.01f * float(k / 3) + 0.001f * float(r % 7) });
        const int32_t curve = AddCurve(layer->fMesh, ring, true);
        std::vector<std::pair<int32_t, int32_t>> edges;
        for (int32_t k = 0; k < 8; k++)
            edges.push_back({ curve, k });
        AddShape(layer->fMesh, edges, true, true);
    }
    layer->fMesh.fCleanup = true;
    doc.AddLayer(layer);
    return layer;
}

// An edit that touches what every kind has, and the points of a vector layer.
void EditLayer(VornLayer* layer)
{
    layer->fTranslation.SetValue(7, QV_Vector3 { 0.25f, -0.5f, 0 });
    layer->fAlpha.SetValue(3, 0.5f);
    layer->SetName("edited");
    if (auto* mesh = dynamic_cast<MeshLayer*>(layer)) {
        for (int32_t i = 0; i < mesh->fMesh.fNumPoints; i += 3) {
            M_Point* point = mesh->fMesh.fPoints[i];
            point->SetPos(QV_Vector2 { point->fPos.x + 0.1f, point->fPos.y }, 0);
        }
    }
}

} // namespace

// Undo gives back exactly the document before the edit and redo exactly the edited one, on
// documents of every layer kind, for each top-level layer, twice over.
TEST(UndoSnapshot, UndoAndRedoGiveBackExactlyTheDocument)
{
    int32_t documents = 0;
    for (const std::filesystem::path& path : VariedDocuments()) {
        SCOPED_TRACE(path.filename().string());
        QV_MemStream in;
        FillStream(in, FileText(path));
        VornDoc doc;
        if (!doc.Read(&in) || doc.CountLayers() == 0)
            continue;
        documents++;
        for (int32_t i = 0; i < doc.CountLayers() && i < 4; i++) {
            VornLayer* layer = doc.Layer(i);
            doc.SetSelLayer(layer);
            const std::string before = DocText(doc);
            doc.PrepUndo(layer);
            EditLayer(layer);
            doc.fCameraZoom.SetValue(5, 2.5f);
            const std::string edited = DocText(doc);
            ASSERT_NE(before, edited);
            for (int32_t pass = 0; pass < 2; pass++) {
                doc.Undo();
                EXPECT_EQ(DocText(doc), before);
                ASSERT_TRUE(doc.CanRedo());
                doc.Redo();
                EXPECT_EQ(DocText(doc), edited);
            }
            doc.Undo();
            EXPECT_EQ(DocText(doc), before);
            doc.PrepUndo(nullptr);
        }
    }
    EXPECT_GT(documents, 12);
}

// A one-point edit of a large layer keeps a piece or two more, not the layer's record again; undo
// and redo keep no more than the edits did, and clearing the history gives it all back.
TEST(UndoSnapshot, LevelsShareWhatTheEditLeftAlone)
{
    VornDoc doc;
    MeshLayer* layer = AddRings(doc, 2000);
    doc.SetSelLayer(layer);
    doc.PrepUndo(layer);
    const size_t first = doc.UndoBytes();
    ASSERT_GT(first, size_t(500000));
    for (int32_t i = 1; i <= 20; i++) {
        M_Point* point = layer->fMesh.fPoints[(i * 977) % layer->fMesh.fNumPoints];
        point->SetPos(QV_Vector2 { point->fPos.x + 0.01f, point->fPos.y }, 0);
        doc.PrepUndo(layer);
    }
    const size_t edited = doc.UndoBytes();
    EXPECT_LT(edited - first, first / 4) << "twenty edits kept " << edited - first << " bytes more";
    for (int32_t i = 0; i < 10; i++)
        doc.Undo();
    for (int32_t i = 0; i < 5; i++)
        doc.Redo();
    EXPECT_LT(doc.UndoBytes(), edited + first / 8);
    doc.PrepUndo(nullptr);
    EXPECT_EQ(doc.UndoBytes(), 0u);
}

// Edits that move every point of a large layer keep each level in about its own size, whether the
// level's parts are copied or keep the memory they were written in, and every level comes back
// exactly; levels dropped give their memory back.
TEST(UndoSnapshot, LevelsOfALayerChangedThroughoutKeepAboutTheirSizeAndComeBack)
{
    VornDoc doc;
    MeshLayer* layer = AddRings(doc, 2000);
    doc.SetSelLayer(layer);
    std::vector<std::string> states;
    constexpr int32_t kEdits = 6;
    for (int32_t edit = 0; edit < kEdits; edit++) {
        states.push_back(DocText(doc));
        doc.PrepUndo(layer);
        for (int32_t i = 0; i < layer->fMesh.fNumPoints; i++) {
            M_Point* point = layer->fMesh.fPoints[i];
            point->SetPos(QV_Vector2 { point->fPos.x + 0.003f, point->fPos.y - 0.002f }, 0);
        }
    }
    const std::string last = DocText(doc);
    const size_t level = doc.fHistory[0].snapshot.Size();
    ASSERT_GT(level, size_t(500000));
    EXPECT_LT(doc.UndoBytes(), level * kEdits * 3 / 2);
    for (int32_t edit = kEdits - 1; edit >= 0; edit--) {
        doc.Undo();
        ASSERT_EQ(DocText(doc), states[size_t(edit)]) << "level " << edit;
    }
    for (int32_t edit = 1; edit < kEdits; edit++) {
        doc.Redo();
        ASSERT_EQ(DocText(doc), states[size_t(edit)]) << "level " << edit;
    }
    doc.Redo();
    EXPECT_EQ(DocText(doc), last);
    EXPECT_LT(doc.UndoBytes(), level * (kEdits + 1) * 3 / 2);
    doc.PrepUndo(nullptr);
    EXPECT_EQ(doc.UndoBytes(), 0u);
}

// Values a saved document would round to six decimals come back from an undo and a redo with
// every bit: points, their keys, the camera, a shape's line width and the layer's transform.
TEST(UndoSnapshot, UndoGivesBackTheBitsOfEveryValue)
{
    VornDoc doc;
    MeshLayer* layer = AddRings(doc, 3);
    doc.SetSelLayer(layer);
    const float fine[] = { 0.12345678f, -1e-7f, 3.0000002f, 16777216.0f, 1.0f / 3.0f };
    M_Mesh& mesh = layer->fMesh;
    for (int32_t i = 0; i < mesh.fNumPoints; i++) {
        M_Point* point = mesh.fPoints[i];
        point->fAnimPos.SetValue(0, QV_Vector2 { fine[i % 5], fine[(i + 1) % 5] });
        point->fAnimPos.SetValue(12, QV_Vector2 { fine[(i + 2) % 5], -fine[i % 5] });
    }
    mesh.fShapes[1]->fMyStyle.fLineWidth = 0.0123456789f;
    layer->fTranslation.SetValue(4, QV_Vector3 { fine[0], fine[1], fine[4] });
    doc.fCameraZoom.SetValue(0, fine[4]);
    auto values = [&] {
        std::vector<float> all;
        for (int32_t i = 0; i < mesh.fNumPoints; i++) {
            for (int32_t frame : { 0, 5, 12 }) {
                const QV_Vector2 v = mesh.fPoints[i]->fAnimPos.GetValue(frame);
                all.insert(all.end(), { v.x, v.y });
            }
        }
        const QV_Vector3 t = layer->fTranslation.GetValue(4);
        all.insert(all.end(), { mesh.fShapes[1]->fMyStyle.fLineWidth, t.x, t.y, t.z, doc.fCameraZoom.GetValue(0) });
        return all;
    };
    auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    };
    const std::vector<float> before = values();
    doc.PrepUndo(layer);
    mesh.fPoints[0]->SetPos(QV_Vector2 { 0.5f, 0.5f }, 0);
    layer->fTranslation.SetValue(4, QV_Vector3 { 1, 2, 3 });
    doc.fCameraZoom.SetValue(0, 2);
    const std::vector<float> edited = values();
    doc.Undo();
    EXPECT_TRUE(same(values(), before));
    doc.Redo();
    EXPECT_TRUE(same(values(), edited));
    doc.Undo();
    EXPECT_TRUE(same(values(), before));
}

// Levels beyond the budget go oldest first, as the 33rd level drops the first; the newest still
// undoes exactly and the notice comes once.
TEST(UndoSnapshot, TheBudgetDropsTheOldestLevelsAndSaysSoOnce)
{
    VornDoc doc;
    auto* note = new NoteLayer;
    doc.AddLayer(note);
    doc.SetSelLayer(note);
    std::mt19937 random(7);
    std::string text(40u << 20, 'a');
    std::vector<std::string> kept;
    EXPECT_EQ(doc.TakeUndoNotice(), VornDoc::UndoNotice::kNone);
    for (int32_t edit = 0; edit < 8; edit++) {
        // Letters no piece of another level shares.
        for (char& c : text)
            c = char('a' + random() % 26);
        note->SetNoteText(text.c_str());
        kept.push_back(text);
        doc.PrepUndo(note);
        EXPECT_LE(doc.UndoBytes(), VornDoc::kUndoBudget);
    }
    EXPECT_LT(doc.fUndoLevel, 8);
    EXPECT_GE(doc.fUndoLevel, 5);
    // Said once, with the steps left to undo.
    EXPECT_EQ(doc.TakeUndoNotice(), VornDoc::UndoNotice::kBudget);
    EXPECT_EQ(doc.UndoLevelsLeft(), doc.fUndoLevel);
    EXPECT_EQ(doc.TakeUndoNotice(), VornDoc::UndoNotice::kNone);
    doc.PrepUndo(note);
    EXPECT_EQ(doc.TakeUndoNotice(), VornDoc::UndoNotice::kNone);
    doc.Undo();
    note->SetNoteText("changed");
    const int32_t levels = doc.fUndoLevel;
    for (int32_t i = 1; i <= levels; i++) {
        doc.Undo();
        EXPECT_TRUE(note->NoteText() == kept[kept.size() - size_t(i)].c_str()) << "level " << i;
    }
    doc.Undo();
    EXPECT_EQ(doc.fUndoLevel, 0);
}

// A snapshot keeps any text exactly, whatever its length and however its pieces fall.
TEST(UndoSnapshot, TextsOfEveryLengthComeBackWhole)
{
    UndoPieces pieces;
    std::mt19937 random(11);
    for (size_t size : { size_t(0), size_t(1), size_t(2047), size_t(2048), size_t(70000), size_t(1) << 20 }) {
        std::string text(size, '\0');
        for (char& c : text)
            c = char(random() % 4 == 0 ? '\n' : ' ' + random() % 90);
        UndoSnapshot snapshot;
        ASSERT_TRUE(snapshot.Keep(text.data(), text.size(), pieces));
        EXPECT_EQ(snapshot.Size(), size);
        QV_MemStream stream;
        ASSERT_TRUE(snapshot.Restore(stream));
        EXPECT_EQ(std::string(stream.Data(), size_t(stream.Size())), text) << size;
        // The same text again shares every piece.
        const size_t bytes = pieces.Bytes();
        UndoSnapshot again;
        ASSERT_TRUE(again.Keep(text.data(), text.size(), pieces));
        EXPECT_EQ(pieces.Bytes(), bytes);
        // Cut ahead, as a part written on a thread of its own is: the very same pieces.
        std::vector<UndoPieceCut> cuts;
        ASSERT_TRUE(UndoSnapshot::PlanCut(text.data(), text.size(), cuts));
        UndoSnapshot planned;
        ASSERT_TRUE(planned.KeepPlanned(text.data(), cuts, pieces));
        ASSERT_EQ(planned.PieceCount(), snapshot.PieceCount());
        for (size_t i = 0; i < planned.PieceCount(); i++)
            EXPECT_EQ(planned.PieceData(i), snapshot.PieceData(i)) << "piece " << i << " of " << size;
        EXPECT_EQ(pieces.Bytes(), bytes);
    }
}

namespace {

// A small vector layer, for the layers inside groups.
MeshLayer* SmallVector(int32_t seed)
{
    auto* layer = new MeshLayer;
    AddCurve(layer->fMesh, { { 0, 0 }, { 0.1f * float(seed), 0.2f }, { 0.3f, 0.1f * float(seed) } });
    return layer;
}

} // namespace

// Twenty edits over a group, the layers inside it (one of them a group too) and a bone layer
// with a layer inside, each edit of a group or the bone layer also changing a layer inside it:
// each undo takes back one edit, giving back the document as it was saved before that edit, and
// each redo the one after.
TEST(UndoSnapshot, EachStepOverGroupsBonesAndTheLayersInsideThemUndoesOneEdit)
{
    VornDoc doc;
    auto* group = new GroupLayer;
    MeshLayer* first = SmallVector(1);
    auto* nested = new GroupLayer;
    MeshLayer* deep = SmallVector(2);
    group->AddLayer(first);
    group->AddLayer(nested);
    nested->AddLayer(deep);
    doc.AddLayer(group);
    auto* bones = new BoneLayer;
    M_Bone* bone = bones->Skeleton()->AddBone(0);
    ASSERT_NE(bone, nullptr);
    MeshLayer* bound = SmallVector(3);
    bones->AddLayer(bound);
    doc.AddLayer(bones);
    MeshLayer* top = AddRings(doc, 2);

    const std::vector<VornLayer*> edited = { first, group, deep, nested, bound, bones, first, deep, group, top,
        bound, bones, nested, first, bones, group, deep, bound, top, bones };
    ASSERT_EQ(edited.size(), 20u);
    std::vector<std::string> saved { DocText(doc) };
    for (size_t edit = 0; edit < edited.size(); edit++) {
        VornLayer* layer = edited[edit];
        doc.SetSelLayer(layer);
        doc.PrepUndo(layer);
        const float step = 0.05f * float(edit + 1);
        layer->fTranslation.SetValue(int32_t(edit % 3) * 4, QV_Vector3 { step, -step, 0 });
        if (layer == group || layer == nested)
            (layer == group ? first : deep)->fAlpha.SetValue(2, 1 - step / 2);
        if (layer == bones) {
            bone->fAnimAngle.SetValue(int32_t(edit), step);
            bound->fRotationZ.SetValue(0, step);
        }
        saved.push_back(DocText(doc));
        ASSERT_NE(saved[edit + 1], saved[edit]) << "edit " << edit + 1;
    }
    for (size_t edit = edited.size(); edit >= 1; edit--) {
        ASSERT_TRUE(doc.Undo()) << "undo of edit " << edit;
        EXPECT_EQ(DocText(doc), saved[edit - 1]) << "undo of edit " << edit;
    }
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_EQ(doc.TakeUndoNotice(), VornDoc::UndoNotice::kNone);
    for (size_t edit = 1; edit <= edited.size(); edit++) {
        ASSERT_TRUE(doc.Redo()) << "redo of edit " << edit;
        EXPECT_EQ(DocText(doc), saved[edit]) << "redo of edit " << edit;
    }
    EXPECT_FALSE(doc.CanRedo());
    // The layers are those the document was built of, in their places.
    EXPECT_EQ(group->Layer(0), first);
    EXPECT_EQ(group->Layer(1), nested);
    EXPECT_EQ(nested->Layer(0), deep);
    EXPECT_EQ(bones->Layer(0), bound);
}

// An undo or redo whose reading back runs out of memory (a layer read on this thread, and one
// large enough to be read in runs on the pool's threads; a layer inside a group) leaves the
// document as it was, unchanged and unmarked, and says so; with memory again each step is taken,
// the older levels of the layers inside the group included.
TEST(UndoSnapshot, AStepWhoseReadingRunsOutOfMemoryLeavesTheDocumentAsItWas)
{
    for (const int32_t rings : { 3, 2000 }) {
        SCOPED_TRACE(rings);
        VornDoc doc;
        MeshLayer* large = AddRings(doc, rings);
        auto* group = new GroupLayer;
        MeshLayer* inner = SmallVector(4);
        group->AddLayer(inner);
        doc.AddLayer(group);
        std::vector<std::string> saved { DocText(doc) };
        for (VornLayer* layer : std::vector<VornLayer*> { inner, group, large }) {
            doc.PrepUndo(layer);
            EditLayer(layer);
            if (layer == group)
                EditLayer(inner);
            saved.push_back(DocText(doc));
        }
        doc.fDirty = false;
        const auto failsAndTells = [&doc](bool undo, int32_t nth, const std::string& text) {
            FailRecordReadForTest(nth);
            EXPECT_FALSE(undo ? doc.Undo() : doc.Redo());
            FailRecordReadForTest(0);
            EXPECT_EQ(DocText(doc), text);
            EXPECT_FALSE(doc.fDirty);
            EXPECT_EQ(doc.TakeUndoNotice(), undo ? VornDoc::UndoNotice::kUndoFailed : VornDoc::UndoNotice::kRedoFailed);
        };
        // The large layer, its first item and one well inside it.
        failsAndTells(true, 1, saved[3]);
        failsAndTells(true, rings * 4, saved[3]);
        EXPECT_EQ(doc.fUndoLevel, 3);
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(DocText(doc), saved[2]);
        doc.fDirty = false;
        failsAndTells(false, 2, saved[2]);
        // The group, failing inside the layer it holds.
        failsAndTells(true, 2, saved[2]);
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(DocText(doc), saved[1]);
        EXPECT_EQ(group->Layer(0), inner);
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(DocText(doc), saved[0]);
        for (size_t step = 1; step <= 3; step++) {
            ASSERT_TRUE(doc.Redo());
            EXPECT_EQ(DocText(doc), saved[step]);
        }
    }
}
