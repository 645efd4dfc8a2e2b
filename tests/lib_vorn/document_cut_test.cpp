// A document this program wrote and that was cut short, anywhere, is said to be cut, with the
// file's name: never opened short in silence. Damage of other kinds is said as what it is.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "grouplayer.h"
#include "layer_test_support.h"
#include "m_style.h"
#include "mesh_test_support.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "qv_filestream.h"
#include "qv_memstream.h"
#include "vorn_test_support.h"
#include "vorndoc.h"

namespace {

const std::string kStartMark = "### this document ends with the line: ### end of document\n";
const std::string kEndMark = "### end of document\n";

// Two shared styles, a group holding a vector layer with a curve, and two top-level layers more.
std::string RichDocumentText()
{
    VornDoc doc;
    doc.AddStyle(new M_Style(0));
    doc.AddStyle(new M_Style(0));
    auto* group = new GroupLayer;
    group->SetName("Group");
    auto* vector = new MeshLayer;
    vector->SetName("Drawing");
    M_Mesh& mesh = vector->fMesh;
    AddCurve(mesh, { { 0, 0 }, { 0.5f, 0 }, { 0.5f, 0.5f } }, true);
    mesh.AddGroup("group");
    vector->fTranslation.SetValue(12, QV_Vector3 { 1, 2, 0 });
    group->AddLayer(vector);
    doc.AddLayer(group);
    auto* note = new NoteLayer;
    note->SetName("Note");
    note->SetNoteText("hello");
    doc.AddLayer(note);
    auto* last = new MeshLayer;
    last->SetName("Top");
    doc.AddLayer(last);
    QV_MemStream stream;
    stream.Open(0);
    doc.Write(nullptr, &stream);
    return StreamText(stream);
}

// The document as it is written, without the time of writing.
std::string WrittenText(VornDoc& doc)
{
    QV_MemStream stream;
    stream.Open(0);
    doc.Write(nullptr, &stream);
    return WithoutWritingTime(StreamText(stream));
}

struct Read {
    bool failed;
    std::string error;
    int32_t layers;
    std::vector<std::string> notes;
};

// The text read as the file record.txt.
Read ReadAsFile(const std::string& text)
{
    ScratchFile file;
    std::ofstream(file.Path(), std::ios::binary) << text;
    QV_FileStream stream;
    EXPECT_EQ(stream.Open(file.Path(), true), 0);
    VornDoc doc(&stream);
    return { doc.fReadFailed, stream.fError.CString(), doc.CountLayers(), doc.fReadNotes };
}

// The last line of the text that holds anything.
int LastLineOf(const std::string& text)
{
    const size_t end = text.find_last_not_of(" \t\r\n");
    return int(std::count(text.begin(), text.begin() + std::ptrdiff_t(end), '\n')) + 1;
}

std::string CutAt(int line)
{
    return "Read error at line " + std::to_string(line)
        + " of \"record.txt\": the file ends here, before the end of the document; it was cut short.";
}

std::string WithoutLine(std::string text, const std::string& line)
{
    const size_t at = text.find(line);
    if (at != std::string::npos)
        text.erase(at, line.size());
    return text;
}

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The documents stored before the end mark was written: the content library's and the golden one.
std::vector<std::filesystem::path> UnmarkedStoredDocuments()
{
    std::vector<std::filesystem::path> paths { std::filesystem::path(CELVANE_TEST_DATA) / "golden/layer_effects_doc.txt" };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(CELVANE_SOURCE_DIR) / "data/Library")) {
        if (entry.path().extension() == ".celv")
            paths.push_back(entry.path());
    }
    return paths;
}

// Where each line of the document's own level (a keyword or a comment) starts.
std::vector<size_t> TopLevelLineStarts(const std::string& text)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        const char c = text[at];
        if (c != '\t' && c != ' ' && c != '\r' && c != '\n' && c != '[' && c != ']' && c != '{' && c != '}')
            starts.push_back(at);
        if (text.find('\n', at) == std::string::npos)
            break;
    }
    return starts;
}

} // namespace

// Every writer marks the document's end: a save, a snapshot (undo of the whole, exports, recovery
// copies) and its file.
TEST(DocumentCut, TheWriterMarksTheStartAndTheEnd)
{
    const std::string text = RichDocumentText();
    ASSERT_EQ(text.find(kStartMark), text.find('\n', text.find('\n') + 1) + 1) << text;
    ASSERT_GE(text.size(), kEndMark.size());
    EXPECT_EQ(text.substr(text.size() - kEndMark.size()), kEndMark);
    const Read whole = ReadAsFile(text);
    EXPECT_FALSE(whole.failed) << whole.error;
    EXPECT_EQ(whole.layers, 3);
}

// Cut between two records, the file read as a whole document with layers or styles missing.
TEST(DocumentCut, ACutBetweenRecordsIsSaidAtTheLineWhereTheFileEnds)
{
    const std::string text = RichDocumentText();
    const size_t lastLayer = text.rfind("layer_type ");
    const size_t secondStyle = text.find("style\n", text.find("style\n") + 1);
    const size_t animated = text.find("### animated values");
    const size_t layers = text.find("### layers");
    const size_t endMark = text.rfind(kEndMark);
    ASSERT_NE(secondStyle, std::string::npos);
    for (const size_t cut : { lastLayer, secondStyle, animated, layers, endMark }) {
        const std::string kept = text.substr(0, cut);
        const Read read = ReadAsFile(kept);
        EXPECT_TRUE(read.failed) << kept;
        EXPECT_EQ(read.error, CutAt(LastLineOf(kept)));
        // A file without the marks reads as it always did: what is there.
        const Read unmarked = ReadAsFile(WithoutLine(kept, kStartMark));
        EXPECT_FALSE(unmarked.failed) << unmarked.error;
    }
    // Cut inside either mark's own line.
    for (const size_t cut : { text.find(kStartMark) + 12, endMark + 7 }) {
        const Read read = ReadAsFile(text.substr(0, cut));
        EXPECT_TRUE(read.failed);
        EXPECT_EQ(read.error, CutAt(LastLineOf(text.substr(0, cut))));
    }
}

// Nothing after the end mark is read: blank lines pass in silence, anything else opens the
// document as it was written and is said, at its line.
TEST(DocumentCut, NothingAfterTheEndMarkIsRead)
{
    const std::string text = RichDocumentText();
    const int endLine = LastLineOf(text);
    const std::string layer = text.substr(text.rfind("layer_type "), text.rfind(kEndMark) - text.rfind("layer_type "));
    const std::string said = "Read note at line " + std::to_string(endLine + 2)
        + " of \"record.txt\": the document ends with its end mark at line " + std::to_string(endLine)
        + "; what follows it is no part of the document and was not read.";
    const struct {
        std::string after;
        std::vector<std::string> notes;
    } cases[] = {
        { "", {} },
        { "\n \t\r\n\n", {} },
        { "\n" + layer, { said } },
        { "\n" + layer + kEndMark, { said } },
        { "\n# a note", { said } },
        { "\nbogus 1\n", { said } },
        { "\n\x1a" "fps 12\n", { said } },
    };
    for (const auto& c : cases) {
        const Read read = ReadAsFile(text + c.after);
        EXPECT_FALSE(read.failed) << read.error;
        EXPECT_EQ(read.layers, 3) << c.after;
        EXPECT_EQ(read.notes, c.notes) << c.after;
    }
}

// A stored document of the time before the end mark, cut at any line of its own level before the
// heading of its layers, says what is lost, at the line where it ends; whole, it opens as it always
// did. Cut after the heading, it reads as the document without layers it cannot be told from, which
// opens without a word every time.
TEST(DocumentCut, AnUnmarkedDocumentCutBeforeItsLayersSaysSo)
{
    const std::string before = "Read note at line ";
    const std::string noHeading = ": the document ends here, before the line \"### layers\" that every saved document "
                                  "holds ahead of its layers; this copy was cut short, and opens without them.";
    int cuts = 0;
    for (const auto& path : UnmarkedStoredDocuments()) {
        const std::string text = FileText(path);
        ASSERT_FALSE(text.empty()) << path;
        ASSERT_EQ(text.find(kStartMark.substr(0, 20)), std::string::npos) << path;
        // (The golden document's layers take the shape effects, which this program does not
        // link: only its cuts before them are read here.)
        if (path.filename() != "layer_effects_doc.txt") {
            const Read whole = ReadAsFile(text);
            EXPECT_FALSE(whole.failed) << path << ": " << whole.error;
            EXPECT_GT(whole.layers, 0) << path;
            EXPECT_TRUE(whole.notes.empty()) << path << ": " << whole.notes.front();
        }
        const size_t firstLayer = text.find("\nlayer_type ") + 1;
        const size_t version = text.find("version ");
        const size_t firstRecord = text.find("\ndimensions ") + 1;
        for (const size_t cut : TopLevelLineStarts(text)) {
            if (cut <= version || cut > firstLayer)
                continue;
            cuts++;
            const std::string kept = text.substr(0, cut);
            const Read read = ReadAsFile(kept);
            const std::string where = path.filename().string() + ", cut at " + std::to_string(cut);
            EXPECT_EQ(read.layers, 0) << where;
            // Nothing but the header, the version and comments: no document at all.
            if (cut <= firstRecord) {
                EXPECT_TRUE(read.failed) << where;
                EXPECT_EQ(read.error, CutAt(LastLineOf(kept))) << where;
                continue;
            }
            EXPECT_FALSE(read.failed) << where << ": " << read.error;
            const bool heading = kept.find("### layers") != std::string::npos;
            const std::string said = before + std::to_string(LastLineOf(kept)) + " of \"record.txt\"" + noHeading;
            EXPECT_EQ(read.notes, heading ? std::vector<std::string> {} : std::vector<std::string> { said }) << where;
        }
    }
    EXPECT_GT(cuts, 0);
}

// A document this program wrote, cut right after its version: its mark is gone with the rest.
TEST(DocumentCut, ADocumentCutAfterItsVersionIsSaidToBeCut)
{
    const std::string text = RichDocumentText();
    const size_t afterVersion = text.find('\n', text.find("version ")) + 1;
    for (const std::string& kept : { text.substr(0, afterVersion), text.substr(0, afterVersion) + "\n\n",
             text.substr(0, afterVersion) + "### a comment\n" }) {
        const Read read = ReadAsFile(kept);
        EXPECT_TRUE(read.failed) << kept;
        EXPECT_EQ(read.error, CutAt(LastLineOf(kept))) << kept;
    }
}

// Cut anywhere at all: said to be cut (or to end inside a named record), with the file's name.
TEST(DocumentCut, EveryCutOfASavedDocumentIsSaidToBeCut)
{
    const std::string text = RichDocumentText();
    std::mt19937 random(115);
    std::vector<size_t> cuts;
    for (int i = 0; i < 40; i++)
        cuts.push_back(std::uniform_int_distribution<size_t>(1, text.size() - 2)(random));
    // Cut inside the header, the version, its number and after the header's line.
    for (const size_t cut : { size_t(5), size_t(29), size_t(33), size_t(38), size_t(39) })
        cuts.push_back(cut);
    for (const size_t cut : cuts) {
        const std::string kept = text.substr(0, cut);
        const Read read = ReadAsFile(kept);
        EXPECT_TRUE(read.failed) << "cut at " << cut << ":\n" << kept;
        EXPECT_NE(read.error.find(" of \"record.txt\": the file ends "), std::string::npos)
            << "cut at " << cut << ": " << read.error;
    }
}

// What is not a cut is said as what it is, with the file's name.
TEST(DocumentCut, DamageIsSaidAsWhatItIsWithTheFileName)
{
    const std::string text = RichDocumentText();
    const auto lineOf = [&](size_t at) { return int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n')) + 1; };
    const size_t keys = text.find("keys 1", text.find("camera_track"));
    const size_t extra = text.find("extra_swf_frame");
    const std::string header = "application/x-vnd.qv_vorndoc\n";
    const std::string at = "Read error at line ";
    const struct {
        std::string text;
        std::string said;
    } cases[] = {
        // A count short of the keys after it ("-0" is one of 0).
        { std::string(text).replace(keys, 6, "keys 0"),
            at + std::to_string(lineOf(keys) + 1) + " of \"record.txt\": the value of \"camera_track\" is damaged "
                "(\"0\" stands where a keyword was expected)." },
        { text.substr(0, extra + 3),
            at + std::to_string(lineOf(extra)) + " of \"record.txt\": the file ends in the middle of this line; it was "
                "cut short." },
        { header + "version 1e308\n",
            at + "2 of \"record.txt\": the version \"1e308\" is no version number; the file is damaged." },
        { header + "version -99999\n",
            at + "2 of \"record.txt\": the version \"-99999\" is no version number; the file is damaged." },
        { header + "version 0\n", at + "2 of \"record.txt\": the version \"0\" is no version number; the file is damaged." },
        { header + "version 7\n",
            "This file is from an old version of Vorn, and must be updated with the updater application." },
        { header + "version 1", at + "2 of \"record.txt\": the file ends in the middle of this line; it was cut short." },
        { header + "version 19\nbogus 1\n", "Unknown keyword: bogus at line 3 of \"record.txt\"" },
        { "not a document, a note\n", "Bad file header: not (the file \"record.txt\" is not a document)" },
    };
    for (const auto& c : cases) {
        const Read read = ReadAsFile(c.text);
        EXPECT_TRUE(read.failed);
        EXPECT_EQ(read.error, c.said);
    }
}

// "-0", which a hand or another tool may write for 0, reads as 0 wherever a whole number or a
// count stands: the document every zero of a written one turned into it reads as the written one.
TEST(DocumentCut, MinusZeroReadsAsZeroWhereverANumberStands)
{
    const std::string text = RichDocumentText();
    std::string changed;
    int zeros = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t start = text.find('0', at);
        if (start == std::string::npos) {
            changed += text.substr(at);
            break;
        }
        changed += text.substr(at, start - at);
        const bool word = (start == 0 || std::isspace(static_cast<unsigned char>(text[start - 1])))
            && (start + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[start + 1])));
        changed += word ? "-0" : "0";
        zeros += word ? 1 : 0;
        at = start + 1;
    }
    ASSERT_GT(zeros, 50);
    QV_MemStream original;
    FillStream(original, text);
    VornDoc read(&original);
    ASSERT_FALSE(read.fReadFailed) << original.fError.CString();
    QV_MemStream stream;
    FillStream(stream, changed);
    VornDoc doc(&stream);
    ASSERT_FALSE(doc.fReadFailed) << stream.fError.CString();
    EXPECT_EQ(WrittenText(doc), WrittenText(read));
}

// Lines end in LF, CR LF or CR alone, as the system that last kept the file ends them: the line of
// an error and of a note is the same whichever.
TEST(DocumentCut, LinesAreCountedWhateverEndsThem)
{
    const std::string text = RichDocumentText();
    const auto lineOf = [&text](const std::string& word) {
        return int(std::count(text.begin(), text.begin() + ptrdiff_t(text.find(word)), '\n')) + 1;
    };
    const auto replaced = [](std::string changed, const std::string& from, const std::string& to) {
        return changed.replace(changed.find(from), from.size(), to);
    };
    const auto ended = [](const std::string& lf, const char* end) {
        std::string out;
        for (const char c : lf)
            out += c == '\n' ? std::string(end) : std::string(1, c);
        return out;
    };
    const std::string damaged = replaced(text, "blend_mode 0", "blend_mode 1x");
    const std::string kept = replaced(text, "blend_mode 0", "blend_mode 99");
    const std::string error = "Read error at line " + std::to_string(lineOf("blend_mode 0"))
        + " of \"record.txt\": \"1x\" stands where a whole number was expected.";
    const std::string note = "Read note at line " + std::to_string(lineOf("blend_mode 0")) + " of \"record.txt\": ";
    for (const char* end : { "\n", "\r\n", "\r" }) {
        SCOPED_TRACE(end[0] == '\r' ? (end[1] ? "CR LF" : "CR") : "LF");
        const Read failed = ReadAsFile(ended(damaged, end));
        EXPECT_TRUE(failed.failed);
        EXPECT_EQ(failed.error, error);
        const Read read = ReadAsFile(ended(kept, end));
        EXPECT_FALSE(read.failed) << read.error;
        ASSERT_EQ(read.notes.size(), 1u);
        EXPECT_EQ(read.notes[0].substr(0, note.size()), note);
    }
}
