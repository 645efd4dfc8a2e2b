// Names and other texts a person or a script gives: whatever bytes they hold, a Save reads back,
// as do the undo history and the document's snapshot (exports, recovery copies).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audiolayer.h"
#include "bonelayer.h"
#include "document_copy.h"
#include "file_snapshot.h"
#include "grouplayer.h"
#include "layer_test_support.h"
#include "m_bone.h"
#include "m_pointgroup.h"
#include "m_style.h"
#include "mesh_test_support.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "qv_filestream.h"
#include "switchlayer.h"
#include "tracking_point.h"
#include "vorndoc.h"

namespace {

// The texts are set past the setters that leave quotes out, as a script setting a field does.
const char* const kNames[] = {
    "plain",
    "say \"hi\"",
    "\"",
    "\"\"",
    "ends in a quote\"",
    "\"starts with one",
    "C:\\art\\",
    "back\\\"slash",
    "two\nlines",
    "carriage\rreturn",
    "Windows\r\nline",
    "ends in a line end\n",
    "\ttabs\t",
    "  spaced  ",
    "\xff\xfe not UTF-8 \x80",
    "caf\xc3\xa9",
    "\"\n\"",
    "",
};

// Every place the fixture puts the name, in a fixed order.
std::vector<std::string> TextsOf(VornDoc& doc)
{
    std::vector<std::string> texts;
    auto* top = static_cast<GroupLayer*>(doc.Layer(0));
    texts.push_back(top->fName.CString());
    auto* vector = static_cast<MeshLayer*>(top->Layer(0));
    texts.push_back(vector->fName.CString());
    const M_Shape* shape = vector->fMesh.fShapes[0];
    texts.push_back(shape->fName.CString());
    texts.push_back(shape->fStyle1 ? shape->fStyle1->fName.CString() : shape->fStyleName1.CString());
    texts.push_back(vector->fMesh.fGroups[0]->fName.CString());
    texts.push_back(vector->fTranslation.fActions.fCount > 0 ? vector->fTranslation.fActions.fItems[0]->fName.CString() : "-");
    auto* bones = static_cast<BoneLayer*>(top->Layer(1));
    texts.push_back(bones->fName.CString());
    texts.push_back(bones->Skeleton()->fBones[0]->fName.CString());
    auto* switcher = static_cast<SwitchLayer*>(top->Layer(2));
    texts.push_back(switcher->SwitchValues()->GetValue(0).CString());
    texts.push_back(static_cast<NoteLayer*>(top->Layer(3))->fNoteText.CString());
    if (doc.fStyles.fCount > 0) {
        texts.push_back(doc.Style(0)->fName.CString());
        texts.push_back(doc.Style(0)->fBrushName.CString());
    }
    return texts;
}

void SetTexts(VornDoc& doc, const char* name)
{
    auto* top = static_cast<GroupLayer*>(doc.Layer(0));
    top->fName = name;
    auto* vector = static_cast<MeshLayer*>(top->Layer(0));
    vector->fName = name;
    M_Shape* shape = vector->fMesh.fShapes[0];
    shape->fName = name;
    shape->fStyle1 = nullptr;
    shape->fStyleName1 = name;
    vector->fMesh.fGroups[0]->fName = name;
    vector->fTranslation.fActions.fItems[0]->fName = name;
    *static_cast<QV_String*>(vector->fPoses.fItems[0]) = name;
    auto* bones = static_cast<BoneLayer*>(top->Layer(1));
    bones->fName = name;
    bones->Skeleton()->fBones[0]->fName = name;
    auto* switcher = static_cast<SwitchLayer*>(top->Layer(2));
    static_cast<AnimDiscrete<AnimString, AnimStringTraits>*>(switcher->SwitchValues())->SetValue(0, name);
    static_cast<NoteLayer*>(top->Layer(3))->fNoteText = name;
    doc.Style(0)->fName = name;
    doc.Style(0)->fBrushName = name;
}

// A group holding a vector layer (a shape with a shared style, a point group, an action), a bone
// layer, a switch layer and a note, holding the name everywhere; the texts it holds.
std::vector<std::string> Build(VornDoc& doc, const char* name)
{
    doc.AddStyle(new M_Style(0));
    auto* top = new GroupLayer;
    auto* vector = new MeshLayer;
    M_Mesh& mesh = vector->fMesh;
    const int32_t c = AddCurve(mesh, { { 0, 0 }, { 0.5f, 0 }, { 0.5f, 0.5f } }, true);
    AddShape(mesh, { { c, 0 }, { c, 1 }, { c, 2 } });
    mesh.AddGroup("group");
    vector->ActivatePose("pose", true);
    vector->fTranslation.SetValue(3, QV_Vector3 { 1, 0, 0 });
    vector->ActivatePose(nullptr, false);
    top->AddLayer(vector);
    auto* bones = new BoneLayer;
    bones->Skeleton()->AddBone(0);
    top->AddLayer(bones);
    top->AddLayer(new SwitchLayer);
    top->AddLayer(new NoteLayer);
    doc.AddLayer(top);
    SetTexts(doc, name);
    return TextsOf(doc);
}

std::string Shown(const char* name)
{
    std::string shown;
    for (const char* c = name; *c; c++) {
        char hex[8];
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte >= 0x7f || byte == '"' || byte == '\\')
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        else
            std::snprintf(hex, sizeof hex, "%c", byte);
        shown += hex;
    }
    return "[" + shown + "]";
}

// The document of the file, read back; it must hold the texts expected.
std::unique_ptr<VornDoc> ReadBack(const char* path, const std::vector<std::string>& expected, const char* name)
{
    QV_FileStream file;
    EXPECT_EQ(file.Open(path, true), 0);
    auto back = std::make_unique<VornDoc>(&file);
    EXPECT_FALSE(back->fReadFailed) << Shown(name) << ": " << file.fError.CString();
    if (!back->fReadFailed && back->CountLayers() == 1) {
        EXPECT_EQ(TextsOf(*back), expected) << Shown(name);
    }
    return back;
}

} // namespace

TEST(StoredNames, EveryTextReadsBackFromASave)
{
    ScratchFile scratch;
    for (const char* name : kNames) {
        VornDoc doc;
        const std::vector<std::string> expected = Build(doc, name);
        ASSERT_EQ(expected.front(), name);
        doc.SetPath(scratch.Path());
        // The comment line too: only its first line is written.
        ASSERT_EQ(doc.Save(name), 0) << Shown(name);
        const std::string saved = scratch.Contents();
        std::unique_ptr<VornDoc> back = ReadBack(scratch.Path(), expected, name);
        // And its own Save writes the same file again.
        ASSERT_FALSE(back->fReadFailed);
        back->SetPath(scratch.Path());
        ASSERT_EQ(back->Save(name), 0);
        EXPECT_EQ(WithoutWritingTime(scratch.Contents()), WithoutWritingTime(saved)) << Shown(name);
    }
}

TEST(StoredNames, EveryTextComesBackFromTheUndoHistory)
{
    for (const char* name : kNames) {
        VornDoc doc;
        const std::vector<std::string> named = Build(doc, name);
        doc.PrepUndo(doc.Layer(0));
        SetTexts(doc, "changed");
        const std::vector<std::string> changed = TextsOf(doc);
        ASSERT_TRUE(doc.Undo()) << Shown(name);
        std::vector<std::string> undone = TextsOf(doc);
        // The styles are the document's, not the layer's: the undo of a layer leaves them.
        undone.resize(undone.size() - 2);
        std::vector<std::string> layerTexts(named.begin(), named.end() - 2);
        EXPECT_EQ(undone, layerTexts) << Shown(name);
        ASSERT_TRUE(doc.Redo()) << Shown(name);
        EXPECT_EQ(TextsOf(doc), changed) << Shown(name);
    }
}

TEST(StoredNames, EveryTextIsInTheSnapshotAndItsFile)
{
    ScratchFile scratch;
    for (const char* name : kNames) {
        VornDoc doc;
        const std::vector<std::string> expected = Build(doc, name);
        DocumentSnapshot snapshot;
        ASSERT_TRUE(snapshot.Take(&doc));
        std::unique_ptr<VornDoc> copy(snapshot.Read());
        ASSERT_NE(copy, nullptr) << Shown(name);
        EXPECT_EQ(TextsOf(*copy), expected) << Shown(name);

        FileSnapshot kept;
        ASSERT_TRUE(kept.Take(&doc, "kept"));
        QV_FileStream file;
        ASSERT_EQ(file.Open(scratch.Path(), false), 0);
        std::string reason;
        ASSERT_TRUE(kept.Write(&file, reason)) << reason;
        ASSERT_TRUE(file.Commit());
        ReadBack(scratch.Path(), expected, name);
    }
}

// The setters by which a person's or a script's texts come in keep them whole, quotes and all;
// the file doubles a quote of their own and reads back the text given.
TEST(StoredNames, TextsGivenThroughTheSettersReadBackWhole)
{
    ScratchFile scratch;
    for (const char* name : { "say \"hi\"", "\"", "\"\"", "ends in a quote\"", "\"starts with one" }) {
        VornDoc doc;
        std::vector<std::string> expected = Build(doc, "x");
        auto* top = static_cast<GroupLayer*>(doc.Layer(0));
        top->SetName(name);
        auto* vector = static_cast<MeshLayer*>(top->Layer(0));
        vector->SetName(name);
        M_Mesh& mesh = vector->fMesh;
        mesh.DeleteGroup("x");
        for (int32_t i = 0; i < mesh.fNumPoints; i++)
            mesh.fPoints[i]->fSelected = true;
        mesh.AddGroup(name);
        vector->RenamePose("x", name);
        auto* bones = static_cast<BoneLayer*>(top->Layer(1));
        bones->SetName(name);
        bones->Skeleton()->fBones[0]->SetName(name);
        static_cast<SwitchLayer*>(top->Layer(2))->SwitchValues()->SetValue(0, name);
        static_cast<NoteLayer*>(top->Layer(3))->SetNoteText(name);
        auto* sound = new AudioLayer;
        sound->SetAudioText(name);
        top->AddLayer(sound);
        // A tracking point needs a picture to be added to; its setter keeps the name as it is.
        TrackingPoint point(0);
        point.SetName(name);
        EXPECT_EQ(std::string(point.Name().CString()), name);
        for (const size_t set : { 0, 1, 4, 5, 6, 7, 8, 9 })
            expected[set] = name;
        ASSERT_EQ(TextsOf(doc), expected) << Shown(name);

        doc.SetPath(scratch.Path());
        ASSERT_EQ(doc.Save(nullptr), 0) << Shown(name);
        std::unique_ptr<VornDoc> back = ReadBack(scratch.Path(), expected, name);
        ASSERT_FALSE(back->fReadFailed);
        auto* backTop = static_cast<GroupLayer*>(back->Layer(0));
        ASSERT_EQ(backTop->CountLayers(), 5);
        EXPECT_EQ(std::string(static_cast<AudioLayer*>(backTop->Layer(4))->AudioText().CString()), name);
    }
}
