// A document file that opens with values out of range says each kind once, with its file and
// line, and keeps the value in range; a file whose damage breaks the read names the damage's line.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bonelayer.h"
#include "grouplayer.h"
#include "layer_test_support.h"
#include "m_style.h"
#include "mesh_test_support.h"
#include "meshlayer.h"
#include "qv_filestream.h"
#include "qv_memstream.h"
#include "skeleton_test_support.h"
#include "vorn_test_support.h"
#include "vorndoc.h"

namespace {

// The document as its file holds it: a memory stream holds more than a file does.
std::string FileText(VornDoc& doc)
{
    ScratchFile file;
    QV_FileStream stream;
    EXPECT_EQ(stream.Open(file.Path(), false), 0);
    doc.Write(nullptr, &stream);
    EXPECT_TRUE(stream.Commit());
    return file.Contents();
}

// A style, a camera key, and a vector layer in a group whose shape uses the style.
std::vector<std::string> DocumentLines()
{
    VornDoc doc;
    M_Style* style = new M_Style(0);
    style->fName = "Skin";
    doc.AddStyle(style);
    doc.fCameraZoom.SetValue(12, 2.5f);
    GroupLayer* group = new GroupLayer;
    group->fName = "Body";
    MeshLayer* vector = new MeshLayer;
    vector->fName = "Arm";
    vector->fAlpha.SetValue(0, 0.5f);
    AddCurve(vector->fMesh, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, true);
    const int32_t shape = AddShape(vector->fMesh, { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 } });
    vector->fMesh.fShapes[shape]->fStyleName1 = "Skin";
    group->AddLayer(vector);
    doc.AddLayer(group);
    BoneLayer* bones = new BoneLayer;
    bones->fName = "Skeleton";
    doc.AddLayer(bones);
    return TextLines(FileText(doc));
}

// The line (from 1) whose text, tabs aside, starts with start; the nth such line.
int LineOf(const std::vector<std::string>& lines, const std::string& start, int nth = 1)
{
    for (size_t i = 0; i < lines.size(); i++) {
        const size_t from = lines[i].find_first_not_of('\t');
        if (from != std::string::npos && lines[i].compare(from, start.size(), start) == 0 && --nth == 0)
            return int(i + 1);
    }
    ADD_FAILURE() << start << " is in no line";
    return 0;
}

// The line (from 1) whose text, tabs aside, is the text.
int LineIs(const std::vector<std::string>& lines, const std::string& text)
{
    for (size_t i = 0; i < lines.size(); i++) {
        const size_t from = lines[i].find_first_not_of('\t');
        if (from != std::string::npos && lines[i].substr(from) == text)
            return int(i + 1);
    }
    ADD_FAILURE() << text << " is no line";
    return 0;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

struct FileRead {
    std::unique_ptr<VornDoc> doc;
    std::string error;
    std::vector<std::string> console;
};

FileRead ReadFile(const std::string& text)
{
    ScratchFile file;
    std::ofstream(file.Path(), std::ios::binary) << text;
    FileRead read;
    ConsoleCapture console;
    QV_FileStream stream;
    EXPECT_EQ(stream.Open(file.Path(), true), 0);
    read.doc = std::make_unique<VornDoc>(&stream);
    read.error = stream.fError.CString();
    read.console = console.lines;
    return read;
}

MeshLayer* Arm(VornDoc& doc)
{
    return static_cast<MeshLayer*>(static_cast<GroupLayer*>(doc.Layer(0))->Layer(0));
}

// The line with its last n words given instead.
std::string WithLast(const std::string& line, int n, const std::string& words)
{
    size_t end = line.size();
    for (int i = 0; i < n; i++)
        end = line.find_last_of(' ', end - 1);
    return line.substr(0, end + 1) + words;
}

std::string Note(int line, const std::string& what)
{
    return "Read note at line " + std::to_string(line) + " of \"record.txt\": " + what + ".";
}

} // namespace

TEST(DocumentReadNotes, ValuesOutOfRangeAreSaidOnceAndKeptInRange)
{
    const std::vector<std::string> lines = DocumentLines();
    const int zoomKey = LineOf(lines, "12 ");
    const int armBlend = LineOf(lines, "blend_mode", 2);
    const int edge = LineIs(lines, "0 1 0");
    const struct Case {
        const char* name;
        int line;
        std::string with;
        std::string note;
        std::function<void(VornDoc&)> check;
    } cases[] = {
        { "blend mode", armBlend, "\t\tblend_mode 9999",
            Note(armBlend, "the blend mode 9999 is beyond 0 to 9; it is read as 0"),
            [](VornDoc& doc) { EXPECT_EQ(Arm(doc)->fBlendingMode, 0); } },
        { "masking", LineOf(lines, "masking"), "\tmasking 77",
            Note(LineOf(lines, "masking"), "the masking mode 77 is beyond 0 to 6; it is read as 0"),
            [](VornDoc& doc) { EXPECT_EQ(doc.Layer(0)->fMaskingMode, 0); } },
        { "interpolation", zoomKey, "\t\t12 99 0.1 0.5 2.5",
            Note(zoomKey, "the interpolation 99 is beyond 0 to 8; it is read as 0"),
            [](VornDoc& doc) { EXPECT_EQ(doc.fCameraZoom.fKeyInterps[1].interpMode, 0); } },
        { "key frame", zoomKey, "\t\t-2000000000 1 0.1 0.5 2.5",
            Note(zoomKey, "the key frame -2000000000 is beyond -356000000 to 356000000; it is read as -356000000"),
            [](VornDoc& doc) { EXPECT_EQ(doc.fCameraZoom.fKeyFrames[0], -356000000); } },
        { "parent bone", LineOf(lines, "parent_bone", 2), "\t\tparent_bone 123456",
            Note(LineOf(lines, "parent_bone", 2),
                "the parent bone 123456 of the layer \"Arm\" is a bone of no bone layer; it follows no bone"),
            [](VornDoc& doc) { EXPECT_EQ(Arm(doc)->fLayerParentBone, -1); } },
        { "frame range", LineOf(lines, "frame_range"), "frame_range 240 -5",
            Note(LineOf(lines, "frame_range"),
                "the end frame -5 is before the start frame 240; it is read as 0 (up to the last key)"),
            [](VornDoc& doc) { EXPECT_EQ(doc.fEndFrame, 0); } },
        { "dimensions", LineOf(lines, "dimensions"), "dimensions 100000 100000",
            Note(LineOf(lines, "dimensions"),
                "the frame size 100000 is beyond 1 to 16384; it is read as 16384 (and 1 more like it)"),
            [](VornDoc& doc) { EXPECT_EQ(doc.fWidth, 16384); EXPECT_EQ(doc.fHeight, 16384); } },
        { "frame rate", LineOf(lines, "fps"), "fps 1000",
            Note(LineOf(lines, "fps"), "the frame rate 1000 is beyond 1 to 120; it is read as 120"),
            [](VornDoc& doc) { EXPECT_EQ(doc.Fps(), 120.0f); } },
        { "frame rate below", LineOf(lines, "fps"), "fps 0.25",
            Note(LineOf(lines, "fps"), "the frame rate 0.25 is beyond 1 to 120; it is read as 1"),
            [](VornDoc& doc) { EXPECT_EQ(doc.Fps(), 1.0f); } },
        { "group mask", LineOf(lines, "group_mask"), "\tgroup_mask 99",
            Note(LineOf(lines, "group_mask"), "the group mask 99 is beyond 0 to 2; it is read as 0"),
            [](VornDoc& doc) { EXPECT_EQ(static_cast<GroupLayer*>(doc.Layer(0))->fGroupMask, GROUP_MASK_NONE); } },
        { "binding mode", LineOf(lines, "binding_mode"), "\t\tbinding_mode 0",
            Note(LineOf(lines, "binding_mode"), "the binding mode 0 is beyond 1 to 2; it is read as 1"),
            [](VornDoc& doc) { EXPECT_EQ(static_cast<BoneLayer*>(doc.Layer(1))->fSkeleton.fBindingMode, 1); } },
        { "extra lines", LineOf(lines, "extra_lines"), "\t\textra_lines 2147483647",
            Note(LineOf(lines, "extra_lines"), "the count of extra lines 2147483647 is beyond 0 to 15; it is read as 15"),
            [](VornDoc& doc) { EXPECT_EQ(Arm(doc)->fExtraLines, 15); } },
        { "background", LineOf(lines, "back_color"), "back_color -99999 300 7 255",
            Note(LineOf(lines, "back_color"),
                "a colour component -99999 is beyond 0 to 255; it is read as 0 (and 1 more like it)"),
            [](VornDoc& doc) {
                EXPECT_EQ(doc.fBackColor.r, 0);
                EXPECT_EQ(doc.fBackColor.g, 255);
                EXPECT_EQ(doc.fBackColor.b, 7);
            } },
        { "edge flags", edge, "\t\t\t\t0 1 -99999",
            Note(edge, "an edge's flags -99999 is beyond -128 to 127; it is read as 0"),
            [](VornDoc& doc) { EXPECT_EQ(Arm(doc)->fMesh.fShapes[0]->fEdgeFlags[1], 0); } },
        { "edge segment", edge, "\t\t\t\t0 -99999 0",
            Note(edge, "a shape's edge 0 -99999 names no segment of the layer's curves; it is left out"),
            [](VornDoc& doc) { EXPECT_EQ(Arm(doc)->fMesh.fShapes[0]->fNumEdges, 3); } },
        { "focus behind the eye", LineOf(lines, "depth_of_field"), "depth_of_field false -99999 1 0.05",
            Note(LineOf(lines, "depth_of_field"),
                "the focus distance -99999 and range 1 end behind the eye; they are read as 2 and 1"),
            [](VornDoc& doc) {
                EXPECT_EQ(doc.fFocusDistance, 2.0f);
                EXPECT_EQ(doc.fMaxBlur, 0.05f);
            } },
        { "style name", LineOf(lines, "\"Skin\""), "\"Gone\"",
            Note(LineOf(lines, "\"Skin\"", 2),
                "the style \"Skin\" that a shape uses is no style of the document; the shape is drawn without it"),
            [](VornDoc& doc) { EXPECT_TRUE(Arm(doc)->fMesh.fShapes[0]->fStyleName1.IsEmpty()); } },
    };
    // The keys of float channels with a range and of every colour channel, each range declared
    // once with its channel.
    const int alphaKey = LineOf(lines, "alpha") + 3;
    const int fillKey = LineOf(lines, "\"Skin\"") + 4;
    const Case keys[] = {
        { "opacity", alphaKey, WithLast(lines[size_t(alphaKey - 1)], 1, "-99999"),
            Note(alphaKey, "an opacity -99999 is beyond 0 to 1; it is read as 0"),
            [](VornDoc& doc) { EXPECT_EQ(Arm(doc)->fAlpha.fValues[0], 0.0f); } },
        { "camera zoom", zoomKey, "\t\t12 1 0.1 0.5 -3",
            Note(zoomKey, "the camera zoom -3 is beyond 0.001 to 1000000; it is read as 0.001"),
            [](VornDoc& doc) { EXPECT_EQ(doc.fCameraZoom.fValues[1], 0.001f); } },
        { "colour", fillKey, WithLast(lines[size_t(fillKey - 1)], 4, "7 0.5 -1 1"),
            Note(fillKey, "a colour component 7 is beyond 0 to 1; it is read as 1 (and 1 more like it)"),
            [](VornDoc& doc) {
                const QV_ColorVector c = doc.Style(0)->fFillCol.fValues[0];
                EXPECT_EQ(c.r, 1.0f);
                EXPECT_EQ(c.g, 0.5f);
                EXPECT_EQ(c.b, 0.0f);
            } },
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(keys), std::end(keys));
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> changed = lines;
        changed[size_t(c.line - 1)] = c.with;
        FileRead read = ReadFile(Joined(changed));
        ASSERT_FALSE(read.doc->fReadFailed) << read.error;
        EXPECT_EQ(read.doc->fReadNotes, std::vector<std::string> { c.note });
        EXPECT_EQ(read.console, std::vector<std::string> { c.note });
        c.check(*read.doc);
        // Saved again, the value read in range stays so: the copy says nothing.
        FileRead again = ReadFile(FileText(*read.doc));
        ASSERT_FALSE(again.doc->fReadFailed) << again.error;
        EXPECT_TRUE(again.doc->fReadNotes.empty()) << again.doc->fReadNotes[0];
    }
    // A key held beyond its range (a script may set one) is written as the reader keeps it.
    VornDoc held;
    MeshLayer* layer = new MeshLayer;
    layer->fAlpha.SetValue(0, 5.0f);
    held.AddLayer(layer);
    FileRead back = ReadFile(FileText(held));
    ASSERT_FALSE(back.doc->fReadFailed) << back.error;
    EXPECT_TRUE(back.doc->fReadNotes.empty());
    EXPECT_EQ(back.doc->Layer(0)->fAlpha.fValues[0], 1.0f);
    // A file in range says nothing; many keys of one bad code say one line.
    FileRead whole = ReadFile(Joined(lines));
    EXPECT_TRUE(whole.doc->fReadNotes.empty());
    std::vector<std::string> many = lines;
    many[size_t(zoomKey - 3)] = "\tkeys 4";
    many[size_t(zoomKey - 1)] = "\t\t12 99 0.1 0.5 2.5\n\t\t20 42 0.1 0.5 3\n\t\t30 -1 0.1 0.5 3";
    FileRead repeated = ReadFile(Joined(many));
    ASSERT_FALSE(repeated.doc->fReadFailed) << repeated.error;
    EXPECT_EQ(repeated.doc->fReadNotes,
        std::vector<std::string> { Note(zoomKey, "the interpolation 99 is beyond 0 to 8; it is read as 0 (and 2 more like it)") });
}

// What text editors do to a document reads as the document: a mark of UTF-8 before the first
// line, a last line without its line end (a document this program writes ends with a comment
// line, one written without the end mark with a "}").
TEST(DocumentReadNotes, WhatEditorsSaveReads)
{
    const std::string text = Joined(DocumentLines());
    VornDoc empty;
    const std::string none = FileText(empty);
    ASSERT_EQ(none.substr(none.size() - 21), "### end of document\r\n");
    const std::string unended = none.substr(0, none.size() - 2);
    const struct {
        const char* name;
        std::string text;
        int32_t layers;
    } cases[] = {
        { "a mark of UTF-8", "\xEF\xBB\xBF" + text, 2 },
        { "a mark of UTF-8 on a line of its own", "\xEF\xBB\xBF\n" + text, 2 },
        { "no layers, the last line end dropped", unended, 0 },
        { "no layers, a mark and the last line end dropped", "\xEF\xBB\xBF" + unended, 0 },
        { "layers, the last line end dropped", text.substr(0, text.size() - 1), 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileRead read = ReadFile(c.text);
        EXPECT_FALSE(read.doc->fReadFailed) << read.error;
        EXPECT_EQ(read.doc->CountLayers(), c.layers);
        EXPECT_TRUE(read.doc->fReadNotes.empty());
    }
    // A line of values cut short is still refused.
    const std::vector<std::string> lines = TextLines(none);
    const int fps = LineOf(lines, "fps");
    FileRead cut = ReadFile(Joined(std::vector<std::string>(lines.begin(), lines.begin() + fps - 1)) + "fps 2");
    EXPECT_TRUE(cut.doc->fReadFailed);
    EXPECT_EQ(cut.error,
        "Read error at line " + std::to_string(fps)
            + " of \"record.txt\": the file ends in the middle of this line; it was cut short.");
}

// A read that breaks down far from the damage names the damage's line: a layer type of no kind,
// whose record then reads as a vector layer's, and a quote left open, which swallows the lines
// after it.
// A layer bound to a bone and then moved where that bone is not (out of its bone layer, into
// one with fewer bones: the layers panel and scripts move layers so) keeps its binding in the
// editor, to follow the bone again when moved back, but is saved as the read would keep it: the
// file reads back without a note.
TEST(DocumentReadNotes, ALayerMovedAwayFromItsBoneSavesAsItReadsBack)
{
    enum Place { kInItsBones, kTopLevel, kPlainGroup, kFewerBones };
    struct Case {
        const char* name;
        Place place;
        int32_t bone;
        int32_t stored;
    };
    const Case cases[] = { { "in its bone layer", kInItsBones, 1, 1 }, { "at the top", kTopLevel, 1, -1 },
        { "in a group", kPlainGroup, 1, -1 }, { "beside fewer bones", kFewerBones, 1, -1 },
        { "nearest bone at the top", kTopLevel, -2, -2 }, { "no bone at the top", kTopLevel, -3, -3 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VornDoc doc;
        auto* skeleton = new BoneLayer;
        skeleton->fName = "Skeleton";
        AddRestBone(skeleton->fSkeleton, -1, QV_Vector2 { 0, 0 }, 0);
        AddRestBone(skeleton->fSkeleton, 0, QV_Vector2 { 1, 0 }, 0);
        doc.AddLayer(skeleton);
        auto* few = new BoneLayer;
        few->fName = "Few";
        AddRestBone(few->fSkeleton, -1, QV_Vector2 { 0, 0 }, 0);
        doc.AddLayer(few);
        auto* group = new GroupLayer;
        group->fName = "Body";
        doc.AddLayer(group);
        auto* arm = new MeshLayer;
        arm->fName = "Arm";
        GroupLayer* place[] = { skeleton, nullptr, group, few };
        if (place[c.place])
            place[c.place]->AddLayer(arm);
        else
            doc.AddLayer(arm);
        arm->fLayerParentBone = c.bone;
        FileRead read = ReadFile(FileText(doc));
        ASSERT_FALSE(read.doc->fReadFailed) << read.error;
        EXPECT_TRUE(read.doc->fReadNotes.empty()) << read.doc->fReadNotes[0];
        VornLayer* back = nullptr;
        for (int32_t i = 0; i < read.doc->CountLayers() && !back; i++) {
            VornLayer* layer = read.doc->Layer(i);
            back = layer->fName == "Arm" ? layer
                : layer->IsGroupType() && static_cast<GroupLayer*>(layer)->CountLayers() > 0
                ? static_cast<GroupLayer*>(layer)->Layer(0)
                : nullptr;
        }
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->fLayerParentBone, c.stored);
        EXPECT_EQ(arm->fLayerParentBone, c.bone);
    }
}

TEST(DocumentReadNotes, ErrorsNameTheLineOfTheDamage)
{
    const std::vector<std::string> lines = DocumentLines();
    const int group = LineOf(lines, "layer_type 3");
    const int vector = LineOf(lines, "layer_type 1");
    const int groupName = LineOf(lines, "name \"Body\"");
    const int armName = LineOf(lines, "name \"Arm\"");
    const struct {
        const char* name;
        int line;
        std::string with;
        std::string said; // up to "(": the line where reading broke down may move with the writer
    } cases[] = {
        { "a group's type", group, "layer_type 999",
            "Read error at line " + std::to_string(group)
                + " of \"record.txt\": the layer type 999 is no kind of layer, and the record that follows it does not "
                  "read as a vector layer's (" },
        // A number is read whole: "1e308" is no whole number, not a 1 followed by a keyword "e308".
        { "a masking mode in float form", LineOf(lines, "masking"), "\tmasking 1e308",
            "Read error at line " + std::to_string(LineOf(lines, "masking"))
                + " of \"record.txt\": \"1e308\" stands where a whole number was expected." },
        { "a frame size with a tail", LineOf(lines, "dimensions"), "dimensions 320abc 240",
            "Read error at line " + std::to_string(LineOf(lines, "dimensions"))
                + " of \"record.txt\": \"320abc\" stands where a whole number was expected." },
        { "a frame rate with a second point", LineOf(lines, "fps"), "fps 24.0.1",
            "Read error at line " + std::to_string(LineOf(lines, "fps"))
                + " of \"record.txt\": \"24.0.1\" stands where a number was expected." },
        { "a group's name", groupName, "\tname \"Body",
            "Read error at line " + std::to_string(groupName)
                + " of \"record.txt\": a quote opened on this line is not closed on it, and the lines after it were read "
                  "as its text (" },
        { "the last quoted name", armName, "\t\tname \"Arm",
            "Read error at line " + std::to_string(armName)
                + " of \"record.txt\": a quote opened on this line is not closed on it, and the lines after it were read "
                  "as its text (" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> changed = lines;
        changed[size_t(c.line - 1)] = c.with;
        FileRead read = ReadFile(Joined(changed));
        EXPECT_TRUE(read.doc->fReadFailed);
        EXPECT_EQ(read.error.substr(0, c.said.size()), c.said) << read.error;
    }
    // A type of no kind whose record reads as a vector layer's opens, said at its line.
    std::vector<std::string> unknown = lines;
    unknown[size_t(vector - 1)] = "\tlayer_type 77";
    FileRead read = ReadFile(Joined(unknown));
    ASSERT_FALSE(read.doc->fReadFailed) << read.error;
    EXPECT_EQ(read.doc->fReadNotes,
        std::vector<std::string> { Note(vector, "the layer type 77 is no kind of layer; the layer is read as a vector layer") });
}
