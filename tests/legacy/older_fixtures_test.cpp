// Hand-written older documents of versions 8, 9 and 10: their version 11 text token by token,
// the round trip through the program's reader and writer, and damaged copies of them.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "older_document_hook.h"
#include "older_test_support.h"
#include "qv_filestream.h"
#include "shape_style_factory.h"
#include "vorndoc.h"

namespace {

constexpr const char* kOlderFileText = "This appears to be an older Vorn file, but it couldn't be opened.";

struct Fixture {
    const char* name;
};
const Fixture kFixtures[] = {
    { "bones_v8" },
    { "switch_v9" },
    { "triangle_v10" },
    // Its picture is missing: the layer opens showing the missing-image picture.
    { "image_v10" },
};

std::string Data(const std::string& name) { return std::string(CELVANE_LEGACY_DATA) + "/" + name; }

// The fixture and the switch data file it names, in a folder of the test's own.
std::string CopyFixture(const TempFolder& folder, const char* name)
{
    folder.Write("mouth.dat", ReadFile(Data("mouth.dat")));
    return folder.Write(std::string(name) + ".vorn", ReadFile(Data(std::string(name) + ".vorn")));
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Runs a test tool; its exit status, and what it printed.
int RunTool(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    const int status = pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string WithoutComments(const std::string& text)
{
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text[start] != '#')
            kept += text.substr(start, end - start);
        start = end;
    }
    return kept;
}

// Opens a file with the program's reader: true when it reads; otherwise the error text must
// start with the older-file message (a refused conversion adds the reader's reason).
bool OpensOrRefusesCleanly(const std::string& path)
{
    QV_FileStream in;
    if (in.Open(path.c_str(), true) != 0)
        return false;
    VornDoc doc(&in);
    if (!doc.fReadFailed)
        return true;
    EXPECT_EQ(std::string(in.fError.CString()).rfind(kOlderFileText, 0), 0u) << path << ": " << in.fError.CString();
    return false;
}

class OlderFixtures : public OlderConverterTest {};

} // namespace

TEST_F(OlderFixtures, ConvertToTheExpectedTokens)
{
    for (const Fixture& fixture : kFixtures) {
        TempFolder folder;
        bool ok = false;
        const std::string text = ConvertFile(CopyFixture(folder, fixture.name), &ok);
        ASSERT_TRUE(ok) << fixture.name;
        const std::vector<std::string> got = Tokens(text);
        const std::vector<std::string> expected
            = Tokens(Replace(ReadFile(Data(std::string(fixture.name) + ".v11")), "@DIR@", folder.Path()));
        ASSERT_FALSE(expected.empty()) << fixture.name;
        const size_t common = std::min(got.size(), expected.size());
        size_t first = 0;
        while (first < common && got[first] == expected[first])
            first++;
        EXPECT_EQ(got.size(), expected.size()) << fixture.name;
        if (first < common)
            ADD_FAILURE() << fixture.name << ": token " << first << " is " << got[first] << ", expected "
                          << expected[first];
    }
}

TEST_F(OlderFixtures, SurviveTheRoundTrip)
{
    for (const Fixture& fixture : kFixtures) {
        TempFolder folder;
        const std::string in = CopyFixture(folder, fixture.name);
        const std::string saved = folder.File("saved.celv");
        const std::string again = folder.File("again.celv");
        std::string output;
        ASSERT_EQ(RunTool(std::string(CELVANE_DOC_ROUNDTRIP) + " " + in + " " + saved, &output), 0)
            << fixture.name << ": " << output;
        const std::string first = ReadFile(saved);
        EXPECT_TRUE(HasTokens(first, "application/x-vnd.qv_vorndoc")) << fixture.name;
        EXPECT_TRUE(HasTokens(first, "version 19")) << fixture.name;
        ASSERT_EQ(RunTool(std::string(CELVANE_DOC_ROUNDTRIP) + " " + saved + " " + again, &output), 0) << output;
        EXPECT_EQ(WithoutComments(ReadFile(again)), WithoutComments(first)) << fixture.name;
    }

    // The conversion tool writes the same text the reader reads.
    TempFolder folder;
    const std::string in = CopyFixture(folder, "triangle_v10");
    ASSERT_EQ(RunTool(std::string(CELVANE_CONVERT_OLD) + " " + in + " " + folder.File("t.v11")), 0);
    EXPECT_EQ(ReadFile(folder.File("t.v11")), ConvertFile(in));
    std::string output;
    // A file that is no document gets the program's answer.
    EXPECT_EQ(RunTool(std::string(CELVANE_CONVERT_OLD) + " " + folder.Write("bad.vorn", "nonsense") + " "
                  + folder.File("bad.v11"), &output),
        1);
    EXPECT_EQ(output, "Bad file header: nonsense (the file \"bad.vorn\" is not a document)\n");

    // What the converter makes of values the reader refuses is not written: the tool says why
    // on its error output and fails, as the program does.
    std::string fixture = ReadFile(in);
    fixture.replace(fixture.find("fps 24"), 6, "fps 0");
    const std::string zeroRate = folder.Write("zero_rate.vorn", fixture);
    EXPECT_EQ(RunTool(std::string(CELVANE_CONVERT_OLD) + " " + zeroRate + " " + folder.File("zero.v11"), &output),
        1);
    EXPECT_EQ(output.rfind(std::string(kOlderFileText) + " Its converted text was refused: Read error at line ", 0), 0u)
        << output;
    EXPECT_FALSE(std::filesystem::exists(folder.File("zero.v11")));
}

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to; i++)
        text += lines[i];
    return text;
}

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// What a reading of a damaged copy must come to: refused at a line, with a reason, or read.
struct Outcome {
    bool read = false;
    int line = 0;
    std::string reason;
    int layers = 0;
};

// Opens the file as the program does; a refusal must name a line and give a reason after it.
Outcome OpenDamaged(const std::string& path)
{
    Outcome outcome;
    QV_FileStream in;
    EXPECT_EQ(in.Open(path.c_str(), true), 0) << path;
    VornDoc doc(&in);
    if (!doc.fReadFailed) {
        outcome.read = true;
        outcome.layers = doc.CountLayers();
        return outcome;
    }
    const std::string error = in.fError.CString();
    const std::string mark = "Read error at line ";
    const size_t at = error.find(mark);
    if (at == std::string::npos) {
        ADD_FAILURE() << path << ": no line named in: " << error;
        return outcome;
    }
    outcome.line = std::atoi(error.c_str() + at + mark.size());
    // The reason follows the number (and the file's name), after ": " or ". ".
    size_t after = error.find_first_not_of("0123456789", at + mark.size());
    if (after != std::string::npos && error.compare(after, 5, " of \"") == 0)
        after = error.find("\"", after + 5) + 1;
    outcome.reason = after == std::string::npos ? "" : error.substr(std::min(after + 2, error.size()));
    EXPECT_FALSE(outcome.reason.empty()) << path << ": " << error;
    return outcome;
}

// Binary garbage, as from another file written over part of a document: its first bytes are
// not text.
constexpr char kZip[] = "\0\x01\xfe\xffPK\x03\x04 \x89PNG\r\n\x1a\n";
constexpr char kElf[] = "\x7f" "ELF\x02\x01\x01 data after \x0e\x0f";
const std::string kGarbage[] = { std::string(kZip, sizeof kZip - 1), std::string(kElf, sizeof kElf - 1) };

} // namespace

// A document cut after any of its lines, or with binary garbage after any of them, is refused
// naming the line where it was cut or damaged and why, or reads whole: a cut copy reads only
// when the cut falls between whole top-level records, and then holds every layer before it.
TEST_F(OlderFixtures, EveryCutAndGarbageIsRefusedOrReadWhole)
{
    for (const Fixture& fixture : kFixtures) {
        TempFolder folder;
        const std::vector<std::string> lines = Lines(ReadFile(CopyFixture(folder, fixture.name)));
        size_t version = 0;
        while (version < lines.size() && !StartsWith(lines[version], "version"))
            version++;
        ASSERT_LT(version, lines.size()) << fixture.name;
        const std::string path = folder.File("damaged.vorn");
        int depth = 0, topLayers = 0, refusedCuts = 0;
        for (size_t kept = version + 1; kept <= lines.size(); kept++) {
            const std::string& last = lines[kept - 1];
            if (StartsWith(last, "layer ") && depth++ == 0)
                topLayers++;
            // A soundtrack opens as an audio layer of its own.
            if (StartsWith(last, "soundtrack \"") && !StartsWith(last, "soundtrack \"\""))
                topLayers++;
            if (StartsWith(last, "end_layer"))
                depth--;
            const std::string where = std::string(fixture.name) + " cut after line " + std::to_string(kept);
            folder.Write("damaged.vorn", Joined(lines, 0, kept));
            const Outcome cut = OpenDamaged(path);
            if (cut.read) {
                EXPECT_EQ(depth, 0) << where << " reads, inside a layer";
                EXPECT_EQ(cut.layers, topLayers) << where;
            } else {
                refusedCuts++;
                EXPECT_GE(cut.line, 1) << where;
                EXPECT_LE(cut.line, int(kept)) << where << ": " << cut.reason;
            }
            for (const std::string& garbage : kGarbage) {
                folder.Write("damaged.vorn", Joined(lines, 0, kept) + garbage + "\n" + Joined(lines, kept, lines.size()));
                const Outcome damaged = OpenDamaged(path);
                EXPECT_FALSE(damaged.read) << fixture.name << " with garbage after line " << kept;
                EXPECT_EQ(damaged.line, int(kept) + 1) << fixture.name << " with garbage after line " << kept;
            }
        }
        EXPECT_GT(refusedCuts, 0) << fixture.name;
        // The whole file reads, with every top-level layer.
        EXPECT_EQ(depth, 0) << fixture.name;
    }
}

// The cases a user meets, in the words each reader gives them.
TEST_F(OlderFixtures, DamagedCopiesNameTheirLineAndWhy)
{
    TempFolder folder;
    const std::vector<std::string> lines = Lines(ReadFile(CopyFixture(folder, "triangle_v10")));
    const std::string older = std::string(kOlderFileText) + " Read error at line ";
    const std::string of = " of \"damaged.vorn\": ";
    const struct {
        const char* name;
        std::string text;
        std::string said;
    } cases[] = {
        { "cut after the first layer line", Joined(lines, 0, 12),
            older + "12" + of + "the file ends inside the layer of type 3 begun at line 12." },
        { "cut after line 17", Joined(lines, 0, 17),
            older + "17" + of + "the file ends inside the layer of type 3 (\"Masked\") begun at line 12." },
        { "cut after line 30", Joined(lines, 0, 30),
            older + "30" + of + "the file ends inside the layer of type 3 (\"Masked\") begun at line 12." },
        { "cut inside the second layer", Joined(lines, 0, 43),
            older + "43" + of + "the file ends inside the layer of type 1 (\"Triangle\") begun at line 39." },
        { "garbage after the version line", Joined(lines, 0, 3) + kGarbage[0] + "\n" + Joined(lines, 3, lines.size()),
            older + "4" + of + "the line holds bytes that are not text; the file is damaged." },
        { "a damaged value on line 40", Joined(lines, 0, 39) + "name \"Triangle\" translation 2 0 x\n"
                + Joined(lines, 41, lines.size()),
            older + "40" + of + "the layer of type 1 (\"Triangle\") begun at line 39 is damaged." },
        { "a value cut on the last line", Joined(lines, 0, 40) + "translation 2 0\n0 1 0\n",
            older + "42" + of + "the file ends inside the layer of type 1 (\"Triangle\") begun at line 39." },
    };
    for (const auto& c : cases) {
        const std::string path = folder.Write("damaged.vorn", c.text);
        QV_FileStream in;
        ASSERT_EQ(in.Open(path.c_str(), true), 0);
        VornDoc doc(&in);
        EXPECT_TRUE(doc.fReadFailed) << c.name;
        EXPECT_EQ(std::string(in.fError.CString()), c.said) << c.name;
        // The tools give the same answer and write nothing.
        const std::string out = folder.File("out.v11");
        std::string output;
        EXPECT_EQ(RunTool(std::string(CELVANE_CONVERT_OLD) + " " + path + " " + out, &output), 1) << c.name;
        EXPECT_EQ(output, c.said + "\n") << c.name;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
        EXPECT_EQ(RunTool(std::string(CELVANE_RENDER_FRAMES) + " " + path + " 1 1 " + folder.File("f.png"), &output), 1)
            << c.name;
        EXPECT_NE(output.find(c.said), std::string::npos) << c.name << ": " << output;
        EXPECT_FALSE(std::filesystem::exists(folder.File("f0001.png"))) << c.name;
    }
}

// Older files kept by older tools end in a 0x1A mark or NUL padding after their last line: they
// open as they do without them, every layer read. Such bytes before the end are damage.
TEST_F(OlderFixtures, AnEndOfFileMarkOrNulPaddingAfterTheLastLineIsIgnored)
{
    TempFolder folder;
    const std::string original = ReadFile(CopyFixture(folder, "triangle_v10"));
    const std::string path = folder.File("padded.vorn");
    folder.Write("padded.vorn", original);
    const Outcome whole = OpenDamaged(path);
    ASSERT_TRUE(whole.read);
    const std::string nuls(512, '\0');
    const size_t fourth = original.find('\n', original.find('\n', original.find('\n') + 1) + 1) + 1;
    const struct {
        std::string text;
        int damagedLine;
    } cases[] = {
        { original + "\x1a", 0 },
        { original + "\r\n\x1a", 0 },
        { original + nuls, 0 },
        { original + "\x1a" + nuls + "\n", 0 },
        { original.substr(0, fourth) + "\x1a\n" + original.substr(fourth), 4 },
        { original.substr(0, fourth) + nuls + "\n" + original.substr(fourth), 4 },
        { original + nuls + "layer", int(std::count(original.begin(), original.end(), '\n')) + 1 },
    };
    for (const auto& c : cases) {
        folder.Write("padded.vorn", c.text);
        const Outcome outcome = OpenDamaged(path);
        if (c.damagedLine == 0) {
            EXPECT_TRUE(outcome.read) << outcome.reason;
            EXPECT_EQ(outcome.layers, whole.layers);
            continue;
        }
        EXPECT_FALSE(outcome.read);
        EXPECT_EQ(outcome.line, c.damagedLine) << outcome.reason;
        EXPECT_EQ(outcome.reason, "the line holds bytes that are not text; the file is damaged.");
    }
}

// A current document cut after any line is refused or reads whole, as an older one is, and
// binary garbage is refused at its line.
TEST_F(OlderFixtures, CutCurrentDocumentsAreRefusedOrReadWhole)
{
    TempFolder folder;
    const std::vector<std::string> lines
        = Lines(Replace(ReadFile(Data("triangle_v10.v11")), "@DIR@", folder.Path()));
    const std::string path = folder.File("damaged.celv");
    int depth = 0, topLayers = 0, refused = 0;
    for (size_t kept = 2; kept <= lines.size(); kept++) {
        const std::string& last = lines[kept - 1];
        const std::string trimmed = last.substr(last.find_first_not_of(" \t") == std::string::npos
                ? last.size()
                : last.find_first_not_of(" \t"));
        if (StartsWith(last, "layer_type") && depth == 0)
            topLayers++;
        if (StartsWith(trimmed, "{"))
            depth++;
        if (StartsWith(trimmed, "}"))
            depth--;
        const std::string where = "cut after line " + std::to_string(kept);
        folder.Write("damaged.celv", Joined(lines, 0, kept));
        const Outcome cut = OpenDamaged(path);
        if (cut.read) {
            EXPECT_EQ(depth, 0) << where << " reads, inside a layer";
            EXPECT_EQ(cut.layers, topLayers) << where;
        } else {
            refused++;
            EXPECT_LE(cut.line, int(kept)) << where << ": " << cut.reason;
        }
        folder.Write("damaged.celv", Joined(lines, 0, kept) + kGarbage[0] + "\n" + Joined(lines, kept, lines.size()));
        const Outcome damaged = OpenDamaged(path);
        EXPECT_FALSE(damaged.read) << "garbage after line " << kept;
        EXPECT_EQ(damaged.line, int(kept) + 1) << "garbage after line " << kept;
    }
    EXPECT_GT(refused, 0);
}

TEST_F(OlderFixtures, DamagedCopiesFailCleanly)
{
    for (const Fixture& fixture : kFixtures) {
        TempFolder folder;
        const std::string original = ReadFile(CopyFixture(folder, fixture.name));
        const std::string path = folder.File("damaged.vorn");
        int opened = 0, refused = 0;
        // Damage after the version line, which sends the file to the converter.
        const size_t body = original.find('\n', original.find("version")) + 1;
        for (size_t length = body; length < original.size(); length += 13) {
            folder.Write("damaged.vorn", original.substr(0, length));
            (OpensOrRefusesCleanly(path) ? opened : refused)++;
        }
        // Single bytes changed into digits, signs, quotes, separators and letters.
        for (size_t at = body; at < original.size(); at += 17) {
            for (char c : { '9', '-', '"', '\n', 'x' }) {
                std::string copy = original;
                copy[at] = c;
                folder.Write("damaged.vorn", copy);
                (OpensOrRefusesCleanly(path) ? opened : refused)++;
            }
        }
        EXPECT_GT(opened, 0) << fixture.name;
        EXPECT_GT(refused, 0) << fixture.name;
    }

    // The round-trip tool says the same and exits 1.
    TempFolder folder;
    const std::string original = ReadFile(CopyFixture(folder, "triangle_v10"));
    const std::string cut = folder.Write("cut.vorn", original.substr(0, original.find("end_cMesh")));
    std::string output;
    EXPECT_EQ(RunTool(std::string(CELVANE_DOC_ROUNDTRIP) + " " + cut + " " + folder.File("out.celv"), &output), 1);
    EXPECT_EQ(output,
        std::string(kOlderFileText)
            + " Read error at line 31 of \"cut.vorn\": the file ends inside the layer of type 3 (\"Masked\") begun at line "
              "12.\n");
}

// An older document cut at a line before its first layer cannot be told from one without layers,
// which no older writer marked: it opens as that, without a word, as an empty document must every
// time. One cut inside a line before its layers opens saying so at that line; one cut inside a
// line elsewhere is refused, as a current one is; one whose last "end_layer" lacks its line end,
// or that begins with a mark of UTF-8, as an editor may leave it, reads whole without a word.
TEST_F(OlderFixtures, CopiesCutBeforeTheirLayersOrInsideALineAreSaid)
{
    TempFolder folder;
    const std::string original = ReadFile(CopyFixture(folder, "triangle_v10"));
    const std::vector<std::string> lines = Lines(original);
    const size_t firstLayer = size_t(std::find_if(lines.begin(), lines.end(),
                                         [](const std::string& line) { return StartsWith(line, "layer "); })
        - lines.begin());
    const std::string path = folder.File("damaged.vorn");
    int whole = 0;
    int inside = 0;
    for (size_t kept = 3; kept <= firstLayer; kept++) {
        // Cut after the line, and inside it, before its last two bytes.
        const std::string cuts[] = { Joined(lines, 0, kept),
            Joined(lines, 0, kept - 1) + lines[kept - 1].substr(0, lines[kept - 1].find_last_not_of("\r\n") - 1) };
        for (int c = 0; c < 2; c++) {
            folder.Write("damaged.vorn", cuts[c]);
            QV_FileStream in;
            ASSERT_EQ(in.Open(path.c_str(), true), 0);
            VornDoc doc(&in);
            if (doc.fReadFailed)
                continue;
            EXPECT_EQ(doc.CountLayers(), 0);
            const std::vector<std::string> said = c == 0 ? std::vector<std::string> {}
                                                         : std::vector<std::string> { "Read note at line "
                                                             + std::to_string(kept)
                                                             + " of \"damaged.vorn\": the document ends here in the "
                                                               "middle of a line, without a layer; this copy was cut "
                                                               "short, and opens without any layers it had." };
            EXPECT_EQ(doc.fReadNotes, said) << "cut " << (c == 0 ? "after" : "inside") << " line " << kept;
            (c == 0 ? whole : inside)++;
        }
    }
    EXPECT_GT(whole, 0);
    EXPECT_GT(inside, 0);

    const struct {
        const char* name;
        std::string text;
        bool read;
        std::string said;
    } cases[] = {
        { "the last line end dropped", original.substr(0, original.size() - 1), true, "" },
        { "whole", original, true, "" },
        // What text editors save: a mark of UTF-8, before the header or on a line of its own.
        { "a mark of UTF-8", "\xEF\xBB\xBF" + original, true, "" },
        { "a mark of UTF-8 on its own line", "\xEF\xBB\xBF\n" + original, true, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("damaged.vorn", c.text);
        QV_FileStream in;
        ASSERT_EQ(in.Open(path.c_str(), true), 0);
        VornDoc doc(&in);
        EXPECT_EQ(doc.fReadFailed, !c.read);
        EXPECT_EQ(std::string(in.fError.CString()), c.said);
        if (c.read) {
            EXPECT_GT(doc.CountLayers(), 0);
            EXPECT_TRUE(doc.fReadNotes.empty());
        }
    }
}
