// The document file: the new-document fixture, a rich round trip, reader errors and fix-ups,
// and saving that never puts the old file at risk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audiolayer.h"
#include "bonelayer.h"
#include "document_copy.h"
#include "file_snapshot.h"
#include "frame_limits.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "layer_test_support.h"
#include "m_mesh.h"
#include "m_style.h"
#include "mesh3dlayer.h"
#include "mesh_test_support.h"
#include "meshlayer.h"
#include "notelayer.h"
#include "qv_filestream.h"
#include "qv_memstream.h"
#include "switchlayer.h"
#include "timing_offset.h"
#include "vorn_test_support.h"
#include "vorndoc.h"
#include "write_failure.h"

namespace {

std::string Fixture(const char* name)
{
    std::ifstream in(std::string(CELVANE_TEST_DATA) + "/vorndoc/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WriteDoc(VornDoc& doc, const char* comment = nullptr)
{
    QV_MemStream stream;
    stream.Open(0);
    doc.Write(comment, &stream);
    return StreamText(stream);
}

// A document read from text; the stream's error text comes back through error.
VornDoc* ReadDoc(const std::string& text, std::string* error = nullptr)
{
    QV_MemStream stream;
    FillStream(stream, text);
    VornDoc* doc = new VornDoc(&stream);
    if (error)
        *error = stream.fError.CString();
    return doc;
}

} // namespace

TEST(DocumentFile, NewDocumentWritesTheFixtureByteForByte)
{
    VornDoc doc;
    EXPECT_EQ(WriteDoc(doc), Fixture("new_document.txt"));
}

namespace {

// A group holding a vector layer with a filled and outlined shape, a point group, a shared style
// and animated channels.
void BuildRichDocument(VornDoc& doc)
{
    M_Style* style = new M_Style(0);
    style->fName = "Skin";
    doc.AddStyle(style);
    doc.fCameraZoom.SetValue(12, 2.5f);
    doc.fFps = 30;
    doc.fWidth = 640;
    doc.fHeight = 480;

    GroupLayer* group = new GroupLayer;
    group->fName = "Body";
    group->fExpanded = true;
    MeshLayer* vector = new MeshLayer;
    vector->fName = "Arm";
    vector->fNoisyLines = true;
    M_Mesh& mesh = vector->fMesh;
    AddCurve(mesh, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, true);
    const int32_t shape = AddShape(mesh, { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 } }, true, true, "Patch");
    mesh.fShapes[shape]->fStyleName1 = "Skin";
    mesh.AddGroup("Corners");
    mesh.fPoints[1]->fAnimPos.SetValue(10, QV_Vector2 { 2, 0 });
    vector->fTranslation.SetValue(24, QV_Vector3 { 1, 2, 0 });
    group->AddLayer(vector);
    doc.AddLayer(group);
}

} // namespace

TEST(DocumentFile, RichDocumentReadsBackAndWritesByteForByte)
{
    VornDoc doc;
    BuildRichDocument(doc);
    const std::string text = WriteDoc(doc);

    std::string error;
    VornDoc* back = ReadDoc(text, &error);
    ASSERT_FALSE(back->fReadFailed) << error;
    EXPECT_EQ(back->fWidth, 640);
    EXPECT_EQ(back->fHeight, 480);
    EXPECT_FLOAT_EQ(back->fFps, 30);
    EXPECT_EQ(back->fVersion, 19);
    EXPECT_EQ(back->fCameraZoom.CountKeys(), 2);
    ASSERT_EQ(back->fStyles.fCount, 1);
    ASSERT_EQ(back->CountLayers(), 1);
    ASSERT_EQ(back->Layer(0)->LayerType(), LT_GROUP);
    GroupLayer* group = static_cast<GroupLayer*>(back->Layer(0));
    EXPECT_TRUE(group->fExpanded);
    ASSERT_EQ(group->CountLayers(), 1);
    ASSERT_EQ(group->Layer(0)->LayerType(), LT_VECTOR);
    MeshLayer* vector = static_cast<MeshLayer*>(group->Layer(0));
    EXPECT_EQ(vector->fParent, group);
    EXPECT_TRUE(vector->fNoisyLines);
    EXPECT_EQ(vector->fMesh.fNumPoints, 4);
    ASSERT_EQ(vector->fMesh.fNumShapes, 1);
    EXPECT_EQ(vector->fMesh.fShapes[0]->fStyle1, back->Style(0));
    EXPECT_EQ(vector->fMesh.fNumGroups, 1);
    EXPECT_EQ(vector->fMesh.fPoints[1]->fAnimPos.CountKeys(), 2);
    EXPECT_EQ(back->GetSelectedLayer(), group);

    EXPECT_EQ(WriteDoc(*back), text);
    delete back;
}

TEST(DocumentFile, ReaderErrorsNameTheirCause)
{
    const std::string header = "application/x-vnd.qv_vorndoc\n";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        { "", "Read error at line 1: the file is empty." },
        { "application/x-vnd.qv_vorndocX\n", "Bad file header: application/x-vnd.qv_vorndocX" },
        { header + "version 20\n", "This file is from a newer version of Vorn, and cannot be opened by this version." },
        { header + "version 7\n",
            "This file is from an old version of Vorn, and must be updated with the updater application." },
        { header + "version 19\nversion 19\n", "Unknown keyword: version at line 3" },
        { header + "version 19\n\nbogus 1\n", "Unknown keyword: bogus at line 4" },
        { header + "version 19\nfps 0\n", "Read error at line 3: the value of \"fps\" is damaged (a value there is out of range)." },
        { header + "version 19\nfps nan\n", "Read error at line 3" },
        // Above 0, but saved as "fps 0": refused on reading, not after the save.
        { header + "version 19\nfps 1e-7\n", "Read error at line 3: the value of \"fps\" is damaged (a value there is out of range)." },
        { header + "version 19\ndimensions 0 10\n", "Read error at line 3" },
        { header + "version 19\ndimensions 10 -5\n", "Read error at line 3" },
        { header + "version 19\ndepth_of_field true -2 2 0.05\n", "Read error at line 3" },
        // A layer's damage names the layer and where it begins, never the reader's own files.
        { header + "version 19\nlayer_type 8\n{\n\tedge_offset x\n}\n",
            "Read error at line 5: the layer of type 8 begun at line 3 is damaged (\"x\" stands where a value was "
            "expected)." },
        { header + "version 19\nlayer_type 3\n{\n\tlayer_type 2\n\t{\n\t\tshape 1 x\n\t}\n}\n",
            "Read error at line 7: the layer of type 3 begun at line 3 is damaged (\"x\" stands where a value was "
            "expected)." },
        { header + "version 19\nlayer_type 1\n{\n\tnoise_amp x\n",
            "Read error at line 5: the file ends inside the layer of type 1 begun at line 3." },
        { header + "version 19\nfps 1e999\n", "Read error at line 3: the value of \"fps\" is damaged (a value there is "
                                                "out of range)." },
    };
    for (const Case& c : cases) {
        std::string error;
        VornDoc* doc = ReadDoc(c.text, &error);
        EXPECT_TRUE(doc->fReadFailed) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\n got: " << error;
        delete doc;
    }
}

// A damaged document is refused in the words of the person who opens it: the file's name, the
// line, and what is wrong there; never the reader's own source files.
TEST(DocumentFile, DamagedDocumentsAreRefusedInAPersonsWords)
{
    VornDoc doc;
    MeshLayer* layer = new MeshLayer;
    layer->SetName("Layer 2");
    doc.AddLayer(layer);
    const std::string text = WriteDoc(doc);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const auto lineOf = [&](const std::string& start) {
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i].find(start) == lines[i].find_first_not_of('\t') && lines[i].find(start) != std::string::npos)
                return int(i + 1);
        ADD_FAILURE() << start << " is not in:\n" << text;
        return 0;
    };
    const int begun = lineOf("layer_type 1");
    const int named = lineOf("name \"Layer 2\"");
    const int visible = lineOf("visible true");
    const int fps = lineOf("fps ");
    const auto upTo = [&](int count) {
        std::string kept;
        for (int i = 0; i < count; i++)
            kept += lines[size_t(i)] + "\n";
        return kept;
    };
    const auto replaced = [&](int line, const std::string& with) {
        std::string changed;
        for (size_t i = 0; i < lines.size(); i++)
            changed += (int(i + 1) == line ? with : lines[i]) + "\n";
        return changed;
    };
    const std::string at = "Read error at line ";
    const std::string nul(1, '\0');
    const std::string layer2 = "the layer \"Layer 2\" begun at line " + std::to_string(begun);
    const struct {
        std::string text;
        std::string said;
    } cases[] = {
        { upTo(named + 3), at + std::to_string(named + 3) + " of \"record.txt\": the file ends inside " + layer2 + "." },
        { upTo(begun + 1), at + std::to_string(begun + 1) + " of \"record.txt\": the file ends inside the layer of type 1 "
                "begun at line " + std::to_string(begun) + "." },
        { replaced(visible, "\tvisible maybe"), at + std::to_string(visible) + " of \"record.txt\": " + layer2
                + " is damaged (\"maybe\" stands where a value was expected)." },
        { replaced(fps, "fps x"), at + std::to_string(fps) + " of \"record.txt\": the value of \"fps\" is damaged (\"x\" "
                "stands where a value was expected)." },
        { replaced(fps, "fps 0"), at + std::to_string(fps) + " of \"record.txt\": the value of \"fps\" is damaged (a value "
                "there is out of range)." },
        { upTo(fps - 1) + "fps", at + std::to_string(fps) + " of \"record.txt\": the file ends inside the value of \"fps\"." },
        { "", at + "1 of \"record.txt\": the file is empty." },
        // Cut inside the line after the header: what came before reads as a whole document.
        { upTo(fps - 1) + "fps 2", at + std::to_string(fps) + " of \"record.txt\": the file ends in the middle of this "
                "line; it was cut short." },
        { replaced(visible, "\t\xB5\xC3\xD3 true"), at + std::to_string(visible) + " of \"record.txt\": the line holds "
                "bytes that are not text; the file is damaged." },
        { replaced(fps, "\xB5\xC3\xD3 24"), at + std::to_string(fps) + " of \"record.txt\": the line holds bytes that "
                "are not text; the file is damaged." },
        // A NUL inside a line, in a value, a keyword or a text, is no value of any kind.
        { replaced(fps, "fps " + nul + "24"), at + std::to_string(fps) + " of \"record.txt\": the line holds bytes "
                "that are not text; the file is damaged." },
        { replaced(fps, "fps 2" + nul + "4"), at + std::to_string(fps) + " of \"record.txt\": the line holds bytes "
                "that are not text; the file is damaged." },
        { replaced(visible, "\tvisible tr" + nul + "ue"), at + std::to_string(visible) + " of \"record.txt\": the line "
                "holds bytes that are not text; the file is damaged." },
        { replaced(named, "\tname \"Layer" + nul + " 2\""), at + std::to_string(named) + " of \"record.txt\": the line "
                "holds bytes that are not text; the file is damaged." },
    };
    for (const auto& c : cases) {
        ScratchFile file;
        std::ofstream(file.Path(), std::ios::binary) << c.text;
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(file.Path(), true), 0);
        VornDoc read(&stream);
        EXPECT_TRUE(read.fReadFailed);
        EXPECT_EQ(std::string(stream.fError.CString()), c.said);
    }
    // A last "}" without its line end, as a hand or another tool may leave it, closes the document
    // (one written without the marks of its end).
    std::string unended = text.substr(0, text.rfind("### end of document"));
    unended.erase(unended.find("### this document"), unended.find('\n', unended.find("### this document")) + 1
        - unended.find("### this document"));
    while (!unended.empty() && (unended.back() == '\n' || unended.back() == '\r'))
        unended.pop_back();
    ASSERT_EQ(unended.back(), '}');
    ScratchFile file;
    std::ofstream(file.Path(), std::ios::binary) << unended;
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(file.Path(), true), 0);
    VornDoc read(&stream);
    EXPECT_FALSE(read.fReadFailed) << stream.fError.CString();
}

// Files kept by older tools end in a 0x1A mark or NUL padding after the last record: they read as
// the document does without them. Control bytes inside the document are damage, said at their line.
TEST(DocumentFile, AnEndOfFileMarkOrNulPaddingAfterTheLastRecordIsIgnored)
{
    VornDoc doc;
    MeshLayer* layer = new MeshLayer;
    layer->SetName("Kept");
    doc.AddLayer(layer);
    const std::string text = WriteDoc(doc);
    const size_t layerAt = text.find("layer_type");
    const int layerLine = int(std::count(text.begin(), text.begin() + std::ptrdiff_t(layerAt), '\n')) + 1;
    const std::string nuls(300, '\0');
    // What follows the end mark is no part of the document: stray bytes after the last record are
    // damage in a file written before the mark.
    std::string unmarked = text;
    for (const std::string mark : { "### this document ends with the line: ### end of document\n", "### end of document\n" })
        unmarked.erase(unmarked.rfind(mark), mark.size());
    const int unmarkedLast = int(std::count(unmarked.begin(), unmarked.end(), '\n'));
    const struct {
        std::string text;
        // 0 when the document reads whole.
        int damagedLine;
    } cases[] = {
        { text + "\x1a", 0 },
        { text + "\r\n\x1a", 0 },
        { text + nuls, 0 },
        { text + "\x1a" + nuls, 0 },
        { text + "\n\n" + nuls + "\n\x1a\n", 0 },
        { text.substr(0, layerAt) + "\x1a\n" + text.substr(layerAt), layerLine },
        { text.substr(0, layerAt) + nuls + "\n" + text.substr(layerAt), layerLine },
        { unmarked + "\x1a" + "fps 12\n", unmarkedLast + 1 },
        { unmarked + nuls + "x", unmarkedLast + 1 },
    };
    for (const auto& c : cases) {
        ScratchFile file;
        std::ofstream(file.Path(), std::ios::binary) << c.text;
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(file.Path(), true), 0);
        VornDoc read(&stream);
        if (c.damagedLine == 0) {
            EXPECT_FALSE(read.fReadFailed) << stream.fError.CString();
            ASSERT_EQ(read.CountLayers(), 1);
            EXPECT_STREQ(read.Layer(0)->Name().CString(), "Kept");
            continue;
        }
        EXPECT_TRUE(read.fReadFailed);
        EXPECT_EQ(std::string(stream.fError.CString()), "Read error at line " + std::to_string(c.damagedLine) + " of \""
                + std::filesystem::path(file.Path()).filename().string()
                + "\": the line holds bytes that are not text; the file is damaged.");
    }
}

TEST(DocumentFile, OlderFormatFilesFailWithTheConverterMessage)
{
    ScratchFile file;
    if (FILE* f = std::fopen(file.Path(), "wb")) {
        std::fputs("application/x-vnd.qv_vorndoc\nversion 9\n", f);
        std::fclose(f);
    }
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(file.Path(), true), 0);
    VornDoc doc(&stream);
    EXPECT_TRUE(doc.fReadFailed);
    EXPECT_STREQ(stream.fError.CString(), "This appears to be an older Vorn file, but it couldn't be opened.");

    // The converter's own output arrives on a memory stream and is read as it stands.
    QV_MemStream memory;
    FillStream(memory, "application/x-vnd.qv_vorndoc\nversion 9\nfps 12\n");
    VornDoc converted(&memory);
    EXPECT_FALSE(converted.fReadFailed);
    EXPECT_EQ(memory.fVersion, 9);
}

// A picture, movie or drawing opened as a document: its first bytes are shown readably and the
// message says what it seems to be and where it is taken in.
TEST(DocumentFile, ForeignFilesAreNamedReadably)
{
    struct Case {
        std::string bytes;
        std::string error;
    };
    const Case cases[] = {
        { std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
            "Bad file header: \\x89PNG (this is a PNG picture: use File > Import > Image)" },
        { std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10),
            "Bad file header: \\xFF\\xD8\\xFF\\xE0 (this is a JPEG picture: use File > Import > Image)" },
        { std::string("\0\0\1\0\1\0", 6),
            "Bad file header: \\x00\\x00\\x01\\x00\\x01\\x00 (this is an icon picture: use File > Import > Image)" },
        { std::string("RIFF\x24\0\0\0WAVEfmt ", 16),
            "Bad file header: RIFF$ (this is a WAV sound: use File > Import > Audio File)" },
        { "%!PS-Adobe-3.0 EPSF-3.0\n", "Bad file header: %!PS-Adobe-3.0 (this is a PostScript drawing: use File > Import > EPS File)" },
        { "hello\\there\n", "Bad file header: hello\\\\there (the file \"record.txt\" is not a document)" },
        // A document saved as UTF-16, with either byte order, with its mark or without.
        { std::string("\xFF\xFE" "a\0p\0p\0l\0i\0c\0", 14),
            "Bad file header: \\xFF\\xFEa (it is written in UTF-16; documents are read as UTF-8 text)" },
        { std::string("\xFE\xFF" "\0a\0p\0p\0l\0i\0c", 14),
            "Bad file header: \\xFE\\xFF (it is written in UTF-16; documents are read as UTF-8 text)" },
        { std::string("a\0p\0p\0l\0i\0c\0a\0t\0", 16),
            "Bad file header: a (it is written in UTF-16; documents are read as UTF-8 text)" },
        { std::string("\0a\0p\0p\0l\0i\0c\0a\0t", 16),
            "Bad file header: \\x00a\\x00p\\x00p\\x00l... (it is written in UTF-16; documents are read as UTF-8 text)" },
    };
    for (const Case& c : cases) {
        ScratchFile file;
        if (FILE* f = std::fopen(file.Path(), "wb")) {
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::fclose(f);
        }
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(file.Path(), true), 0);
        VornDoc doc(&stream);
        EXPECT_TRUE(doc.fReadFailed);
        EXPECT_EQ(std::string(stream.fError.CString()), c.error);
    }
}

TEST(DocumentFile, SelectionFixUps)
{
    auto layers = [](const std::vector<bool>& visible, const char* extra) {
        std::string text = "application/x-vnd.qv_vorndoc\nversion 19\n";
        for (bool v : visible)
            text += std::string("layer_type 1\n{\nvisible ") + (v ? "true" : "false") + "\n}\n";
        return text + extra;
    };
    {
        VornDoc* doc = ReadDoc(layers({ true, true, false }, ""));
        EXPECT_EQ(doc->GetSelectedLayer(), doc->Layer(1));
        delete doc;
    }
    {
        VornDoc* doc = ReadDoc(layers({ false, false, false }, ""));
        EXPECT_EQ(doc->GetSelectedLayer(), doc->Layer(0));
        EXPECT_TRUE(doc->Layer(0)->fVisible);
        delete doc;
    }
    {
        VornDoc* doc = ReadDoc(layers({ true, true, true }, "selected_layer 99\n"));
        EXPECT_FALSE(doc->fReadFailed);
        EXPECT_EQ(doc->GetSelectedLayer(), doc->Layer(2));
        delete doc;
    }
}

namespace {

// A mutated document either fails with one of the reader's error texts, or reads, and what it
// writes reads back and writes the same text again.
void ExpectCleanResult(const std::string& text, const std::string& what)
{
    static const char* const kErrorStarts[] = { "Read error at line ", "Unknown keyword: ", "Bad file header: ",
        "This file is from a newer version", "This file is from an old version", "This appears to be an older" };
    std::string error;
    VornDoc* doc = ReadDoc(text, &error);
    if (doc->fReadFailed) {
        bool known = false;
        for (const char* start : kErrorStarts)
            known = known || error.rfind(start, 0) == 0;
        EXPECT_TRUE(known) << what << ": " << error;
    } else {
        EXPECT_EQ(error, "") << what;
        const std::string written = WriteDoc(*doc);
        std::string again;
        VornDoc* back = ReadDoc(written, &again);
        EXPECT_FALSE(back->fReadFailed) << what << ": " << again;
        EXPECT_EQ(WriteDoc(*back), written) << what;
        delete back;
    }
    delete doc;
}

} // namespace

TEST(DocumentFile, TruncatedAndFlippedFixturesFailCleanly)
{
    VornDoc doc;
    BuildRichDocument(doc);
    const std::string text = WriteDoc(doc);
    for (size_t cut = 0; cut < text.size(); cut += 7)
        ExpectCleanResult(text.substr(0, cut), "cut at " + std::to_string(cut));
    for (size_t i = 0; i < text.size(); i += 3) {
        std::string flipped = text;
        flipped[i] = char(flipped[i] ^ 0x5A);
        ExpectCleanResult(flipped, "byte " + std::to_string(i) + " flipped");
    }
}

TEST(DocumentFile, SaveRefusesAnUnwritableFolderAndKeepsTheDirtyFlag)
{
    VornDoc doc;
    doc.SetPath("/proc/celvane-no-such-folder/doc.celv");
    doc.SetDirty();
    doc.fVersion = 12;
    EXPECT_EQ(doc.Save(nullptr), -7);
    EXPECT_TRUE(doc.fDirty);
    EXPECT_EQ(doc.fVersion, 12);
}

TEST(DocumentFile, SaveWritesAndClearsTheDirtyFlag)
{
    ScratchFile file;
    VornDoc doc;
    BuildRichDocument(doc);
    doc.SetPath(file.Path());
    doc.SetDirty();
    doc.fVersion = 12;
    EXPECT_EQ(doc.Save("Celvane test"), 0);
    EXPECT_FALSE(doc.fDirty);
    EXPECT_EQ(doc.fVersion, 19);
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(file.Path(), true), 0);
    VornDoc back(&stream);
    EXPECT_FALSE(back.fReadFailed) << stream.fError.CString();
    EXPECT_EQ(back.CountLayers(), 1);
}

TEST(DocumentFile, AFullDiskLeavesTheOldFileByteForByte)
{
    ScratchFile file;
    VornDoc small;
    small.SetPath(file.Path());
    ASSERT_EQ(small.Save(nullptr), 0);
    const std::string before = file.Contents();

    // A file size limit fails the writes part way, as a full disk does.
    VornDoc doc;
    BuildRichDocument(doc);
    doc.SetPath(file.Path());
    doc.SetDirty();
    doc.fVersion = 12;
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    limited.rlim_cur = rlim_t(before.size() / 2);
    setrlimit(RLIMIT_FSIZE, &limited);
    const int32_t status = doc.Save(nullptr);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(status, -7);
    EXPECT_TRUE(doc.fDirty);
    EXPECT_EQ(doc.fVersion, 12);
    EXPECT_EQ(file.Contents(), before);

    // A device is no document's place: the save is refused and the document stays changed.
    doc.SetPath("/dev/full");
    EXPECT_EQ(doc.Save(nullptr), -7);
    EXPECT_TRUE(doc.fDirty);
}

TEST(DocumentFile, RoundTripUtilityReadsAndWritesFiles)
{
    ScratchFile out;
    const std::string tool = CELVANE_DOC_ROUNDTRIP;
    const std::string fixture = std::string(CELVANE_TEST_DATA) + "/vorndoc/new_document.txt";
    EXPECT_EQ(std::system((tool + " " + fixture + " " + out.Path() + " >/dev/null").c_str()), 0);
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(out.Path(), true), 0);
    VornDoc back(&stream);
    EXPECT_FALSE(back.fReadFailed);

    // A bad file: the reader's first error on one line, exit status 1.
    ScratchFile bad;
    if (FILE* f = std::fopen(bad.Path(), "wb")) {
        std::fputs("application/x-vnd.qv_vorndoc\nversion 25\n", f);
        std::fclose(f);
    }
    FILE* pipe = popen((tool + " " + bad.Path() + " " + out.Path()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    const int status = pclose(pipe);
    EXPECT_STREQ(line, "This file is from a newer version of Vorn, and cannot be opened by this version.\n");
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(DocumentFile, OldVersionFilesApplyTheRecordGates)
{
    PrefOverride prefs({ { "GapFilling", 1 } });
    const std::string text = "application/x-vnd.qv_vorndoc\nversion 13\n"
                             "layer_type 1\n{\n\tquality_flags 2\n\tname \"Old\"\n\tmesh\n\t[\n\t]\n}\n"
                             "layer_type 1\n{\n\tname \"Old\"\n\tgap_filling false\n}\n";
    std::string error;
    VornDoc* doc = ReadDoc(text, &error);
    ASSERT_FALSE(doc->fReadFailed) << error;
    ASSERT_EQ(doc->CountLayers(), 2);
    MeshLayer* first = static_cast<MeshLayer*>(doc->Layer(0));
    // Before format 14 the preference decides gap filling; a line in the record still wins.
    EXPECT_TRUE(first->fGapFilling);
    EXPECT_FALSE(static_cast<MeshLayer*>(doc->Layer(1))->fGapFilling);
    // Before format 16 layers get animated layer effects and the effect-handles quality bit.
    EXPECT_TRUE(first->fAnimatedLayerEffects);
    EXPECT_EQ(first->fQualityFlags & 0x400, 0x400);
    EXPECT_EQ(doc->fVersion, 13);
    delete doc;
}

TEST(DocumentFile, NamesOfAnyLengthAndQuotedNamesReadBack)
{
    const std::string longName(300, 'n');
    VornDoc doc;
    M_Style* style = new M_Style(0);
    style->fName = longName.c_str();
    doc.AddStyle(style);
    MeshLayer* vector = new MeshLayer;
    vector->SetName(("say \"hi\" " + longName).c_str());
    AddCurve(vector->fMesh, { { 0, 0 }, { 1, 0 }, { 1, 1 } }, true);
    AddShape(vector->fMesh, { { 0, 0 }, { 0, 1 }, { 0, 2 } }, true, false, longName.c_str());
    vector->fMesh.AddGroup(("\"" + longName + "\"").c_str());
    vector->fMesh.fShapes[0]->fStyleName1 = longName.c_str();
    doc.AddLayer(vector);

    std::string error;
    VornDoc* back = ReadDoc(WriteDoc(doc), &error);
    ASSERT_FALSE(back->fReadFailed) << error;
    ASSERT_EQ(back->fStyles.fCount, 1);
    EXPECT_EQ(std::string(back->Style(0)->fName.CString()), longName);
    MeshLayer* read = static_cast<MeshLayer*>(back->Layer(0));
    EXPECT_EQ(std::string(read->fName.CString()), "say \"hi\" " + longName);
    ASSERT_EQ(read->fMesh.fNumShapes, 1);
    EXPECT_EQ(std::string(read->fMesh.fShapes[0]->fName.CString()), longName);
    EXPECT_EQ(read->fMesh.fShapes[0]->fStyle1, back->Style(0));
    ASSERT_EQ(read->fMesh.fNumGroups, 1);
    EXPECT_EQ(std::string(read->fMesh.fGroups[0]->GroupName()), "\"" + longName + "\"");
    delete back;
}

// A path holding double quotes is stored whole by every setter that takes one, and reads back.
TEST(DocumentFile, PathsHoldingADoubleQuoteReadBackWhole)
{
    const std::string quoted = "/art/\"final\"/x\".png";
    VornDoc doc;
    auto* vector = new MeshLayer;
    EXPECT_TRUE(vector->SetFillTexture((quoted + "1").c_str()));
    EXPECT_TRUE(vector->SetLineTexture((quoted + "2").c_str()));
    EXPECT_TRUE(vector->SetHsvImage((quoted + "3").c_str()));
    EXPECT_TRUE(vector->SetLayerScript((quoted + "4").c_str()));
    doc.AddLayer(vector);
    auto* audio = new AudioLayer;
    audio->SetAudioFile((quoted + "5").c_str());
    doc.AddLayer(audio);
    auto* image = new ImageLayer;
    EXPECT_TRUE(image->SetSourceImage((quoted + "6").c_str()));
    doc.AddLayer(image);
    auto* model = new Mesh3DLayer;
    EXPECT_TRUE(model->SetSourceMesh((quoted + "7").c_str()));
    doc.AddLayer(model);
    auto* switcher = new SwitchLayer;
    EXPECT_TRUE(switcher->SetSourceFile((quoted + "8").c_str()));
    doc.AddLayer(switcher);

    ScratchFile file;
    doc.SetPath(file.Path());
    ASSERT_EQ(doc.Save(nullptr), 0);
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(file.Path(), true), 0);
    VornDoc back(&stream);
    ASSERT_FALSE(back.fReadFailed) << stream.fError.CString();
    ASSERT_EQ(back.CountLayers(), 5);
    auto* backVector = static_cast<MeshLayer*>(back.Layer(0));
    EXPECT_EQ(std::string(backVector->fFillTexture.CString()), quoted + "1");
    EXPECT_EQ(std::string(backVector->fLineTexture.CString()), quoted + "2");
    EXPECT_EQ(std::string(backVector->HsvImage().CString()), quoted + "3");
    EXPECT_EQ(std::string(backVector->fLayerScript.CString()), quoted + "4");
    EXPECT_EQ(std::string(static_cast<AudioLayer*>(back.Layer(1))->AudioFile().CString()), quoted + "5");
    EXPECT_EQ(std::string(static_cast<ImageLayer*>(back.Layer(2))->SourceImage().CString()), quoted + "6");
    EXPECT_EQ(std::string(static_cast<Mesh3DLayer*>(back.Layer(3))->SourceMesh().CString()), quoted + "7");
    EXPECT_EQ(std::string(static_cast<SwitchLayer*>(back.Layer(4))->SourceFile().CString()), quoted + "8");
}

namespace {

std::string NestedGroups(int32_t depth)
{
    std::string text = "application/x-vnd.qv_vorndoc\nversion 19\n";
    for (int32_t i = 0; i < depth; i++)
        text += "layer_type 3\n{\n";
    for (int32_t i = 0; i < depth; i++)
        text += "}\n";
    return text;
}

std::string Seed(const char* name)
{
    std::ifstream in(std::string(CELVANE_DOCUMENT_SEEDS) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Groups may nest 256 deep; deeper is a read error that gives the bound, and even 100,000
// levels end in that error, not in a stack overflow.
TEST(DocumentFile, GroupNestingHasABound)
{
    std::string error;
    VornDoc* doc = ReadDoc(NestedGroups(256), &error);
    ASSERT_FALSE(doc->fReadFailed) << error;
    VornLayer* layer = doc->Layer(0);
    int32_t depth = 1;
    while (static_cast<GroupLayer*>(layer)->CountLayers() == 1) {
        VornLayer* inner = static_cast<GroupLayer*>(layer)->Layer(0);
        EXPECT_EQ(inner->fParent, layer);
        EXPECT_EQ(inner->fDoc, doc);
        layer = inner;
        depth++;
    }
    EXPECT_EQ(depth, 256);
    EXPECT_EQ(WriteDoc(*doc).size(), WriteDoc(*doc).size());
    delete doc;

    for (int32_t tooDeep : { 257, 1000, 100000 }) {
        doc = ReadDoc(NestedGroups(tooDeep), &error);
        EXPECT_TRUE(doc->fReadFailed) << tooDeep;
        EXPECT_EQ(error, "Read error at line " + std::to_string(3 + 2 * 256) + ": groups nest at most 256 levels deep.")
            << tooDeep;
        delete doc;
    }
}

// Keys in any order, and an unused focus range, no longer cost the whole document.
TEST(DocumentFile, OddKeyOrdersAndUnusedFocusRangesRead)
{
    std::string error;
    VornDoc* doc = ReadDoc(Seed("keys_out_of_order.txt"), &error);
    ASSERT_FALSE(doc->fReadFailed) << error;
    ASSERT_EQ(doc->fCameraZoom.CountKeys(), 3);
    EXPECT_EQ(doc->fCameraZoom.GetKeyWhen(1), 6);
    EXPECT_EQ(doc->fCameraZoom.GetValue(12), 4);
    EXPECT_EQ(doc->fCameraZoom.GetKeyInterpMode(12), 0);
    delete doc;

    doc = ReadDoc(Seed("focus_range_unused.txt"), &error);
    ASSERT_FALSE(doc->fReadFailed) << error;
    EXPECT_FALSE(doc->fDepthOfField);
    EXPECT_EQ(doc->fFocusDistance, VornDoc::kDefaultFocusDistance);
    EXPECT_EQ(doc->fFocusRange, VornDoc::kDefaultFocusRange);
    EXPECT_FLOAT_EQ(doc->fMaxBlur, 0.05f);
    delete doc;

    // Switched on, the same range could not be used: still refused.
    doc = ReadDoc("application/x-vnd.qv_vorndoc\nversion 19\ndepth_of_field true -5 2 0.05\n", &error);
    EXPECT_TRUE(doc->fReadFailed);
    EXPECT_EQ(error, "Read error at line 3: the value of \"depth_of_field\" is damaged (a value there is out of range).");
    delete doc;

    // A focus the document takes, switched on, saves as a file that opens with the same focus:
    // even one whose far limit lies beyond the eye by less than the file's decimals.
    const float focus[][2] = { { 1e-7f, 0 }, { -0.4999997f, 1 }, { 0.000001f, 0 }, { -0.4f, 1 } };
    for (const auto& f : focus) {
        VornDoc made;
        made.fDepthOfField = true;
        if (!made.SetFocus(f[0], f[1]))
            continue;
        doc = ReadDoc(WriteDoc(made), &error);
        ASSERT_FALSE(doc->fReadFailed) << f[0] << " " << f[1] << ": " << error;
        EXPECT_EQ(doc->fFocusDistance, made.fFocusDistance) << f[0];
        EXPECT_EQ(doc->fFocusRange, made.fFocusRange) << f[1];
        delete doc;
    }
}

// A value too large for a float (written 1e999) is a read error, as on every stream.
TEST(DocumentFile, NumbersBeyondTheFloatRangeAreReadErrors)
{
    std::string error;
    VornDoc* doc = ReadDoc(Seed("number_overflow.txt"), &error);
    EXPECT_TRUE(doc->fReadFailed);
    EXPECT_EQ(error, "Read error at line 8: the layer of type 1 begun at line 3 is damaged (a value there is out of "
                     "range).");
    delete doc;
}

// Line breaks in a note's text survive saving and reading: open and save is stable whatever
// line ends the file has.
TEST(DocumentFile, NoteTextLineBreaksAreStableThroughSaves)
{
    ScratchFile file;
    {
        std::ofstream(file.Path(), std::ios::binary) << Seed("note_line_breaks.txt");
    }
    QV_FileStream in;
    ASSERT_EQ(in.Open(file.Path(), true), 0);
    VornDoc doc(&in);
    in.Close();
    ASSERT_FALSE(doc.fReadFailed) << in.fError.CString();
    ASSERT_EQ(doc.CountLayers(), 1);
    EXPECT_STREQ(static_cast<NoteLayer*>(doc.Layer(0))->fNoteText.CString(), "first\nsecond\r\nthird");

    doc.SetPath(file.Path());
    ASSERT_EQ(doc.Save(nullptr), 0);
    const std::string saved = file.Contents();
    ASSERT_EQ(in.Open(file.Path(), true), 0);
    VornDoc again(&in);
    in.Close();
    ASSERT_FALSE(again.fReadFailed) << in.fError.CString();
    EXPECT_STREQ(static_cast<NoteLayer*>(again.Layer(0))->fNoteText.CString(), "first\nsecond\r\nthird");
    again.SetPath(file.Path());
    ASSERT_EQ(again.Save(nullptr), 0);
    EXPECT_EQ(file.Contents(), saved);
}

// A file its owner made read-only is not replaced, and a failed save says why.
TEST(DocumentFile, SavingOntoAReadOnlyFileIsRefusedWithItsReason)
{
    ScratchFile file;
    VornDoc doc;
    doc.SetPath(file.Path());
    ASSERT_EQ(doc.Save(nullptr), 0);
    const std::string before = file.Contents();
    ASSERT_EQ(chmod(file.Path(), 0444), 0);
    BuildRichDocument(doc);
    doc.SetDirty();
    QV_String reason;
    EXPECT_EQ(doc.Save(nullptr, &reason), -7);
    EXPECT_EQ(reason, "the file is read-only");
    EXPECT_TRUE(doc.fDirty);
    EXPECT_EQ(file.Contents(), before);

    doc.SetPath("/proc/celvane-no-such-folder/doc.celv");
    EXPECT_EQ(doc.Save(nullptr, &reason), -7);
    EXPECT_EQ(reason, "the folder /proc/celvane-no-such-folder is not there");

    // A document that is a link to a device (one that fails every write as a full disk does): no
    // document is written into a device, the link stays, and the reason says what stands there.
    const std::string folder = std::filesystem::path(file.Path()).parent_path().string();
    const std::string full = LinkToFullDisk(folder, "celvane-full-disk.celv");
    doc.SetPath(full.c_str());
    EXPECT_EQ(doc.Save(nullptr, &reason), -7);
    EXPECT_EQ(reason, "it is not a file but a device, a pipe or the like");
    EXPECT_TRUE(std::filesystem::is_symlink(full));
    std::remove(full.c_str());

    // The round-trip utility reports the reason with the path.
    const std::string fixture = std::string(CELVANE_TEST_DATA) + "/vorndoc/new_document.txt";
    FILE* pipe = popen((std::string(CELVANE_DOC_ROUNDTRIP) + " " + fixture + " " + file.Path()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 1);
    EXPECT_EQ(std::string(line), "cannot write " + std::string(file.Path()) + ": the file is read-only\n");
    chmod(file.Path(), 0644);
}

// Every regression input of the document fuzz target reads, or fails with an error text, under
// the sanitizers; what reads writes text that reads back the same.
TEST(DocumentFile, FuzzSeedsReadOrFailCleanly)
{
    int32_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CELVANE_DOCUMENT_SEEDS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ExpectCleanResult(text.str(), entry.path().filename().string());
        seeds++;
    }
    EXPECT_GT(seeds, 8);
}

// A document opened by a relative path names its picture from its own folder, wherever the
// working folder is, and a save into another folder still names the same picture.
TEST(DocumentFile, RelativeMediaPathsFollowTheDocumentToAnotherFolder)
{
    char pattern[] = "/tmp/celvane_relative_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = std::filesystem::canonical(pattern);
    std::filesystem::create_directories(root / "sub");
    std::filesystem::create_directories(root / "other");
    {
        std::ofstream doc(root / "sub" / "doc.celv", std::ios::binary);
        doc << "application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\n"
               "layer_type 2\n{\n\tname \"Still\"\n\timage \"pic.png\"\n\tshape -1 -1\n}\n";
    }
    const std::string picture = (root / "sub" / "pic.png").string();
    auto roundtrip = [&](const char* out) {
        const std::string command = "cd '" + root.string() + "' && " + CELVANE_DOC_ROUNDTRIP + " sub/doc.celv " + out;
        return std::system(command.c_str());
    };
    auto stored = [&](const std::filesystem::path& file) {
        QV_FileStream in;
        EXPECT_EQ(in.Open(file.c_str(), true), 0);
        VornDoc doc(&in);
        EXPECT_FALSE(doc.fReadFailed) << in.fError.CString();
        return doc.CountLayers() == 1 ? std::string(static_cast<ImageLayer*>(doc.Layer(0))->SourceImage().CString())
                                      : std::string();
    };
    ASSERT_EQ(roundtrip("other/copy.celv"), 0);
    EXPECT_EQ(stored(root / "other" / "copy.celv"), picture);
    // Beside the picture, the path stays relative to the document.
    ASSERT_EQ(roundtrip("sub/again.celv"), 0);
    std::ifstream again(root / "sub" / "again.celv", std::ios::binary);
    std::stringstream text;
    text << again.rdbuf();
    EXPECT_NE(text.str().find("image \"pic.png\""), std::string::npos) << text.str();
    EXPECT_EQ(stored(root / "sub" / "again.celv"), picture);
    std::filesystem::remove_all(root);
}

// A document path naming a FIFO, a device or a folder is refused at once with the reason; the
// round-trip utility says it with the path. Waiting for the FIFO's writer would hang this test.
TEST(DocumentFile, PathsThatAreNoRegularFilesAreRefusedWithTheReason)
{
    ScratchFile file;
    ASSERT_EQ(mkfifo(file.Path(), 0600), 0);
    const std::string folder = std::filesystem::path(file.Path()).parent_path().string();
    const std::pair<std::string, std::string> cases[] = {
        { file.Path(), std::string(file.Path()) + " is not a regular file" },
        { "/dev/zero", "/dev/zero is not a regular file" },
        { folder, folder + " is a folder" },
    };
    for (const auto& [path, reason] : cases) {
        QV_FileStream in;
        EXPECT_EQ(in.Open(path.c_str(), true), -6) << path;
        EXPECT_EQ(std::string(in.Failure().CString()), reason);

        const std::string out = folder + "/out.celv";
        FILE* pipe = popen((std::string(CELVANE_DOC_ROUNDTRIP) + " " + path + " " + out).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[512] = {};
        ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
        EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 1);
        EXPECT_EQ(std::string(line), "cannot open the document: " + reason + "\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// Noise differs between float channels, yet a copy read from a document's saved form draws each
// channel's noise as the document does, on any thread and wherever its channels land in memory:
// the render threads' copies must draw the frames the document shows.
TEST(DocumentFile, CopiesDrawTheNoiseOfTheirDocument)
{
    constexpr int32_t kLayers = 4;
    VornDoc doc;
    for (int32_t i = 0; i < kLayers; i++) {
        auto* layer = new MeshLayer;
        layer->fRotationZ.SetKeyInterp(0, INTERP_NOISY, 0.4f, 0.6f);
        doc.AddLayer(layer);
    }
    std::unique_ptr<VornDoc> here(CopyDocument(&doc));
    std::unique_ptr<VornDoc> there;
    std::thread([&doc, &there] {
        // Other addresses than the first copy's.
        std::vector<std::unique_ptr<char[]>> shift;
        for (int32_t i = 0; i < 7; i++)
            shift.emplace_back(new char[40]);
        there.reset(CopyDocument(&doc));
    }).join();
    ASSERT_TRUE(here && there);
    for (int32_t i = 0; i < kLayers; i++) {
        for (int32_t frame = 1; frame <= 24; frame++) {
            const float shown = doc.Layer(i)->fRotationZ.GetValue(frame);
            EXPECT_EQ(here->Layer(i)->fRotationZ.GetValue(frame), shown) << "layer " << i << " frame " << frame;
            EXPECT_EQ(there->Layer(i)->fRotationZ.GetValue(frame), shown) << "layer " << i << " frame " << frame;
        }
    }
    EXPECT_NE(doc.Layer(0)->fRotationZ.GetValue(12), doc.Layer(1)->fRotationZ.GetValue(12));
}

namespace {

// The names of the layers in drawing order, the sub-layers of a group after a slash.
// A group-like layer's name followed by its sub-layers in drawing order, nested ones likewise.
std::string GroupDrawingOrder(GroupLayer* group)
{
    std::string names = "/";
    for (int32_t k = 0; k < group->fDepthLayers.fCount; k++) {
        VornLayer* layer = group->LayerByDepth(k);
        names += layer->fName.CString();
        if (IsGroupLayerType(layer->LayerType()))
            names.append("(").append(GroupDrawingOrder(static_cast<GroupLayer*>(layer))).append(")");
        names += "/";
    }
    return names;
}

std::string DrawingOrder(VornDoc& doc)
{
    std::string names;
    for (int32_t i = 0; i < doc.fDepthLayers.fCount; i++) {
        VornLayer* layer = doc.LayerByDepth(i);
        names += layer->fName.CString();
        if (IsGroupLayerType(layer->LayerType()))
            names += GroupDrawingOrder(static_cast<GroupLayer*>(layer));
        names += " ";
    }
    return names;
}

} // namespace

// The layers read are put in drawing order once, at the end: the order is the one a document
// gets by adding them one by one, with depths that tie, a camera-immune layer that keeps its
// place, and a depth-sorted group among them.
TEST(DocumentFile, ReadLayersComeInTheDrawingOrderOfAddingThemOneByOne)
{
    for (const bool depthSort : { true, false }) {
        VornDoc doc;
        doc.fDepthSort = depthSort;
        const float depths[] = { 0.3f, -0.5f, 0.3f + 1e-7f, 1.0f, -0.2f, 0.0f };
        for (int32_t i = 0; i < 6; i++) {
            auto* layer = new MeshLayer;
            layer->fName = (std::string("L") + std::to_string(i)).c_str();
            layer->fTranslation.SetValue(0, QV_Vector3 { 0.1f * float(i), 0, depths[i] });
            layer->SetImmuneToCamera(i == 2);
            doc.AddLayer(layer);
            if (i != 3)
                continue;
            auto* group = new GroupLayer;
            group->fName = "G";
            group->fDepthSort = true;
            group->fTranslation.SetValue(0, QV_Vector3 { 0, 0, 0.4f });
            doc.AddLayer(group);
            for (int32_t k = 0; k < 3; k++) {
                auto* sub = new MeshLayer;
                sub->fName = (std::string("S") + std::to_string(k)).c_str();
                sub->fTranslation.SetValue(0, QV_Vector3 { 0, 0, depths[5 - k] });
                group->AddLayer(sub);
            }
            // A nested group-like kind sorts its own sub-layers, after its parent placed it.
            auto* bones = new BoneLayer;
            bones->fName = "B";
            bones->fDepthSort = true;
            bones->fTranslation.SetValue(0, QV_Vector3 { 0, 0, -0.3f });
            group->AddLayer(bones);
            for (int32_t k = 0; k < 3; k++) {
                auto* sub = new MeshLayer;
                sub->fName = (std::string("T") + std::to_string(k)).c_str();
                sub->fTranslation.SetValue(0, QV_Vector3 { 0, 0, depths[k] });
                bones->AddLayer(sub);
            }
        }
        const std::string added = DrawingOrder(doc);
        std::string error;
        std::unique_ptr<VornDoc> back(ReadDoc(WriteDoc(doc), &error));
        ASSERT_FALSE(back->fReadFailed) << error;
        EXPECT_EQ(DrawingOrder(*back), added) << "depth sort " << depthSort;
        EXPECT_EQ(WriteDoc(*back), WriteDoc(doc));
        if (depthSort) {
            EXPECT_NE(added.substr(0, 3), "L0 ") << "the fixture sorts nothing";
        }
        EXPECT_NE(added.find("(/T1/"), std::string::npos) << "the nested sort sorts nothing: " << added;
    }
}

// Frame ranges are refused beyond a hundred million frames either way, with the reason, and the
// current frame a script or a tool sets is kept within the same bound: spans and steps between
// frames never leave 32 bits.
TEST(DocumentFile, FramesHaveABound)
{
    const std::string header = "application/x-vnd.qv_vorndoc\nversion 19\n";
    std::string error;
    VornDoc* largest = ReadDoc(header + "frame_range -100000000 100000000\n", &error);
    EXPECT_FALSE(largest->fReadFailed) << error;
    EXPECT_EQ(largest->EndFrame() - largest->StartFrame(), 200000000);
    largest->SetCurFrame(INT32_MAX);
    EXPECT_EQ(largest->CurFrame(), kMaxDocumentFrame);
    largest->SetCurFrame(INT32_MIN);
    EXPECT_EQ(largest->CurFrame(), -kMaxDocumentFrame);
    delete largest;
    VornDoc* beyond = ReadDoc(header + "frame_range -2147483648 2147483647\n", &error);
    EXPECT_TRUE(beyond->fReadFailed);
    EXPECT_EQ(error,
        "Read error at line 3. The frame range -2147483648 to 2147483647 reaches beyond the 100000000 frames a "
        "document may hold either way.");
    delete beyond;
}

// A document holding a frame range its reader refuses is written nowhere: a save says why and
// leaves the file on the disk and the unsaved changes as they were, and no copy is taken.
TEST(DocumentFile, AValueTheReaderRefusesIsNeverWritten)
{
    for (const int32_t frame : { 200000000, kMaxDocumentFrame + 1, INT32_MAX, -kMaxDocumentFrame - 1, INT32_MIN }) {
        SCOPED_TRACE(frame);
        ScratchFile file;
        VornDoc doc;
        BuildRichDocument(doc);
        doc.SetPath(file.Path());
        ASSERT_EQ(doc.Save(nullptr), 0);
        const std::string before = file.Contents();
        for (const bool end : { true, false }) {
            if (end)
                doc.SetEndFrame(frame);
            else
                doc.SetStartFrame(frame);
            doc.SetDirty();
            QV_String reason;
            EXPECT_EQ(doc.Save(nullptr, &reason), -7);
            EXPECT_EQ(reason,
                QV_String("the frame range ") + std::to_string(frame).c_str()
                    + " is beyond -100000000 to 100000000, and a file holding it would not open again");
            EXPECT_TRUE(doc.fDirty);
            EXPECT_EQ(file.Contents(), before);
            DocumentSnapshot snapshot;
            EXPECT_FALSE(snapshot.Take(&doc, nullptr));
            EXPECT_EQ(snapshot.Failure(), reason.CString());
            FileSnapshot copy;
            EXPECT_FALSE(copy.Take(&doc, "kept", nullptr));
            EXPECT_EQ(copy.Failure(), reason.CString());
            doc.SetStartFrame(1);
            doc.SetEndFrame(240);
        }
        // Back in range, it saves and reads back.
        EXPECT_EQ(doc.Save(nullptr), 0);
        EXPECT_FALSE(doc.fDirty);
        DocumentSnapshot snapshot;
        ASSERT_TRUE(snapshot.Take(&doc, nullptr));
        std::unique_ptr<VornDoc> copy(snapshot.Read());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->EndFrame(), 240);
    }
}

namespace {

// Groups put one inside another, levels deep counting the document's own group as the first,
// with a vector layer in the innermost when there is room for one more level.
void NestGroups(VornDoc& doc, int32_t levels, bool layerInside)
{
    GroupLayer* outer = new GroupLayer;
    doc.AddLayer(outer);
    for (int32_t level = 2; level <= levels; level++) {
        auto* inner = new GroupLayer;
        outer->AddLayer(inner);
        outer = inner;
    }
    if (layerInside)
        outer->AddLayer(new MeshLayer);
}

} // namespace

// Groups nested deeper than the reader follows are refused at the writer, as a value out of
// range is: a save that went through would leave a file that never opens again.
TEST(DocumentFile, GroupsNestedBeyondTheReadersBoundAreNeverWritten)
{
    struct Case {
        int32_t levels;
        bool layerInside;
        bool stores;
    };
    const Case cases[] = { { 255, true, true }, { 256, false, true }, { 256, true, false }, { 257, false, false },
        { 600, true, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels) + (c.layerInside ? " with a layer inside" : ""));
        ScratchFile file;
        VornDoc doc;
        NestGroups(doc, c.levels, c.layerInside);
        doc.SetPath(file.Path());
        QV_String reason;
        if (c.stores) {
            ASSERT_EQ(doc.Save(nullptr, &reason), 0) << reason.CString();
            std::string error;
            std::unique_ptr<VornDoc> back(ReadDoc(file.Contents(), &error));
            EXPECT_FALSE(back->fReadFailed) << error;
            EXPECT_EQ(WriteDoc(*back), WriteDoc(doc));
            continue;
        }
        const std::string before = "kept as it was";
        {
            std::ofstream out(file.Path(), std::ios::binary);
            out << before;
        }
        doc.SetDirty();
        EXPECT_EQ(doc.Save(nullptr, &reason), -7);
        EXPECT_EQ(std::string(reason.CString()),
            "groups nest more than 256 levels deep, and a file holding them would not open again");
        EXPECT_TRUE(doc.fDirty);
        EXPECT_EQ(file.Contents(), before);
        DocumentSnapshot snapshot;
        EXPECT_FALSE(snapshot.Take(&doc, nullptr));
        EXPECT_EQ(snapshot.Failure(), reason.CString());
    }
}

// A key is made at the layer's own frame, the document's frame shifted by the layer's timing
// offset and its groups': at the document's last frames that lies beyond them, and the key
// reads back where it was made, not moved onto the last frame (where keys met and were lost).
TEST(DocumentFile, KeysShiftedByTimingOffsetsReadBackWhereTheyWereMade)
{
    for (const int32_t sign : { 1, -1 }) {
        SCOPED_TRACE(sign);
        VornDoc doc;
        GroupLayer* group = new GroupLayer;
        doc.AddLayer(group);
        MeshLayer* layer = new MeshLayer;
        group->AddLayer(layer);
        group->SetTimingOffset(sign * kMaxLayerTimingOffset);
        layer->SetTimingOffset(sign * kMaxLayerTimingOffset);
        const int32_t last = sign * kMaxDocumentFrame;
        const int32_t layerFrames[] = { layer->LayerFrameOf(last - sign), layer->LayerFrameOf(last) };
        ASSERT_EQ(layerFrames[1], sign * (kMaxDocumentFrame + 2 * kMaxLayerTimingOffset));
        for (const int32_t frame : layerFrames) {
            doc.SetCurFrame(layer->DocFrameOf(frame));
            ASSERT_EQ(layer->CurFrame(), frame);
            layer->fAlpha.SetValue(layer->CurFrame(), frame == layerFrames[0] ? 0.25f : 0.75f);
        }
        const std::string text = WriteDoc(doc);
        std::string error;
        std::unique_ptr<VornDoc> back(ReadDoc(text, &error));
        ASSERT_FALSE(back->fReadFailed) << error;
        AnimVal& alpha = static_cast<GroupLayer*>(back->Layer(0))->Layer(0)->fAlpha;
        ASSERT_EQ(alpha.CountKeys(), 3);
        for (int32_t id = 0; id < 2; id++) {
            const int32_t frame = layerFrames[id];
            EXPECT_EQ(alpha.GetKeyWhen(sign > 0 ? id + 1 : 1 - id), frame);
            EXPECT_FLOAT_EQ(alpha.GetValue(frame), id == 0 ? 0.25f : 0.75f);
        }
        EXPECT_EQ(WriteDoc(*back), text);
    }
}

// A layer's effects are written from its own keys, which its record holds, whatever action is
// being edited: keyed in the action alone, they made a save write sections that the same
// document, read back, does not write again.
TEST(DocumentFile, EffectSectionsDoNotDependOnTheActionEdited)
{
    ScratchFile file;
    VornDoc doc;
    MeshLayer* layer = new MeshLayer;
    layer->SetName("L");
    doc.AddLayer(layer);
    layer->fShadowNoiseAmp.SetValue(0, 0.5f);
    layer->ActivatePose("Walk", true);
    layer->fBlur.SetValue(5, 0.25f);
    layer->fLayerShadow.SetValue(5, true);
    layer->fShadingNoiseAmp.SetValue(5, 0.5f);
    doc.SetPath(file.Path());
    ASSERT_EQ(doc.Save(nullptr), 0);
    const std::string saved = file.Contents();
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(file.Path(), true), 0);
    VornDoc back(&stream);
    ASSERT_FALSE(back.fReadFailed) << stream.fError.CString();
    back.SetPath(file.Path());
    ASSERT_EQ(back.Save(nullptr), 0);
    EXPECT_EQ(file.Contents(), saved);
}

namespace {

// A file stream that counts how often a reader went back to the file's start, as counting lines
// does.
class RewindCountingStream : public QV_FileStream {
public:
    void Rewind() override
    {
        fRewinds++;
        QV_FileStream::Rewind();
    }
    int32_t fRewinds = 0;
};

} // namespace

// Reading a document goes back to its start a few times, whatever the number of its layers
// (each time rereads the whole file: once a layer, the reading grew as the square of the file),
// also for layers of no known kind and for sub-layers; what is said of a layer still names the
// line it begins on.
TEST(DocumentFile, ReadingManyLayersGoesBackToTheStartAFewTimesAtMost)
{
    const ScratchFile file;
    const std::string path = file.Path();
    struct Case {
        const char* layer;
        const char* wrapBegin;
        const char* wrapEnd;
    } cases[] = {
        { "layer_type 1\n{\nname \"L\"\n}\n", "", "" },
        { "layer_type 77\n{\nname \"L\"\n}\n", "", "" },
        { "layer_type 1\n{\nname \"L\"\n}\n", "layer_type 3\n{\nname \"G\"\n", "}\n" },
        { "layer_type 77\n{\nname \"L\"\n}\n", "layer_type 3\n{\nname \"G\"\n", "}\n" },
    };
    for (const Case& c : cases) {
        std::string text = std::string("application/x-vnd.qv_vorndoc\nversion 19\n") + c.wrapBegin;
        for (int32_t i = 0; i < 300; i++)
            text += c.layer;
        text += c.wrapEnd;
        std::ofstream(path, std::ios::binary) << text;
        RewindCountingStream stream;
        ASSERT_EQ(stream.Open(path.c_str(), true), 0);
        VornDoc doc(&stream);
        ASSERT_FALSE(doc.fReadFailed) << stream.fError.CString();
        EXPECT_LE(stream.fRewinds, 8) << c.layer << c.wrapBegin;
        const std::vector<std::string>& said = doc.fReadNotes;
        if (std::strstr(c.layer, "77")) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find(std::string("line ") + (c.wrapBegin[0] ? "6" : "3")), std::string::npos) << said[0];
            EXPECT_NE(said[0].find("(and 299 more like it)"), std::string::npos) << said[0];
        }
        // A damaged last layer is still named by the line it begins on.
        text += "layer_type 1\n{\nname \"Last\"\nvisible x\n}\n";
        std::ofstream(path, std::ios::binary) << text;
        RewindCountingStream damaged;
        ASSERT_EQ(damaged.Open(path.c_str(), true), 0);
        VornDoc failed(&damaged);
        EXPECT_TRUE(failed.fReadFailed);
        const int32_t lastLine = int32_t(std::count(text.begin(), text.end(), '\n')) - 4;
        EXPECT_NE(std::string(damaged.fError.CString()).find("begun at line " + std::to_string(lastLine)),
            std::string::npos)
            << damaged.fError.CString();
        EXPECT_LE(damaged.fRewinds, 16);
    }
}
