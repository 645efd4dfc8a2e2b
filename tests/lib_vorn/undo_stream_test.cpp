// The undo levels' compact form: numbers come back with their bits, words and flags read where a
// number was written read as its text, and texts of any length come back across the pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "each_range.h"
#include "format_version.h"
#include "mesh_test_support.h"
#include "plat_machine.h"
#include "qv_memstream.h"
#include "undo_snapshot.h"
#include "undo_stream.h"

namespace {

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Writes through a writer into a snapshot, then reads it back from the start.
struct Kept {
    UndoPieces pieces;
    UndoSnapshot snapshot;
    UndoReader reader;

    template <class Write> explicit Kept(Write write)
    {
        UndoWriter writer(snapshot, pieces);
        write(writer);
        EXPECT_TRUE(writer.Finish());
        EXPECT_TRUE(reader.Start(snapshot));
    }
};

// A writer that never branches: the record goes through it in order on this thread.
class InOrder : public UndoWriter {
public:
    using UndoWriter::UndoWriter;
    std::unique_ptr<RecordRunBranch> NewBranch() const override { return nullptr; }
};

template <class Writer> std::string SnapshotBytes(M_Mesh& mesh)
{
    UndoPieces pieces;
    UndoSnapshot snapshot;
    Writer writer(snapshot, pieces);
    writer.fVersion = kCurrentFormatVersion;
    mesh.WriteRecord(&writer);
    EXPECT_TRUE(writer.Finish());
    std::string bytes;
    for (size_t i = 0; i < snapshot.PieceCount(); i++)
        bytes.append(snapshot.PieceData(i), snapshot.PieceSize(i));
    return bytes;
}

// 2,100 closed six-point curves with their shapes, widths keyed: 12,600 points, so many that the
// points are written in runs on a machine of several processors.
void MakeLargeMesh(M_Mesh& mesh)
{
    for (int32_t c = 0; c < 2100; c++) {
        std::vector<QV_Vector2> ring;
        for (int32_t i = 0; i < 6; i++)
            ring.push_back(QV_Vector2 { float(c % 40) + 0.3f * float(i), float(c / 40) - 0.1f * float(i * i) });
        const int32_t curve = AddCurve(mesh, ring, true);
        mesh.fPoints[mesh.fNumPoints - 1]->fWidth.SetValue(c % 7, 0.01f * float(c));
        AddShape(mesh, { { curve, 0 }, { curve, 1 }, { curve, 2 }, { curve, 3 }, { curve, 4 }, { curve, 5 } },
            true, c % 2 == 0, c % 3 == 0 ? ("shape " + std::to_string(c)).c_str() : "");
    }
}

// A mesh of one triangle, for reading a record into a mesh that already holds objects.
void MakeTriangle(M_Mesh& mesh)
{
    const int32_t curve = AddCurve(mesh, { { 5, 5 }, { 6, 5 }, { 5, 6 } }, true);
    AddShape(mesh, { { curve, 0 }, { curve, 1 }, { curve, 2 } });
}

// A writer that says a list's runs begin `shift` items away from where they do.
class MisMarking : public UndoWriter {
public:
    MisMarking(UndoSnapshot& snapshot, UndoPieces& pieces, int32_t count, int32_t shift)
        : UndoWriter(snapshot, pieces)
        , fCount(count)
        , fShift(shift)
    {
    }
    void MarkRun(int32_t item) override { UndoWriter::MarkRun(item == 0 || item == fCount ? item : item + fShift); }

private:
    int32_t fCount;
    int32_t fShift;
};

// A reader that counts the lists it reads in runs.
class RunCounting : public UndoReader {
public:
    bool SplitRuns(int32_t count, std::vector<RecordRun>& runs) override
    {
        const bool split = UndoReader::SplitRuns(count, runs);
        fSplits += split ? 1 : 0;
        return split;
    }
    int32_t fSplits = 0;
};

// Where two long texts part (a diff of megabytes would take gtest minutes).
size_t FirstDifference(const std::string& a, const std::string& b)
{
    return size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

} // namespace

// A mesh of so many points that its record is written in runs on several threads (on a machine
// of several processors) gives the bytes one thread writes, and reads back to the same record.
TEST(UndoStream, ARecordWrittenInRunsIsTheOneWrittenInOrder)
{
    M_Mesh mesh;
    MakeLargeMesh(mesh);
    const std::string inRuns = SnapshotBytes<UndoWriter>(mesh), inOrder = SnapshotBytes<InOrder>(mesh);
    ASSERT_TRUE(inRuns == inOrder) << "from byte " << FirstDifference(inRuns, inOrder) << " of " << inOrder.size();

    UndoPieces pieces;
    UndoSnapshot snapshot;
    ASSERT_TRUE(snapshot.Keep(inRuns.data(), inRuns.size(), pieces));
    UndoReader reader;
    ASSERT_TRUE(reader.Start(snapshot));
    reader.fVersion = kCurrentFormatVersion;
    M_Mesh copy;
    ASSERT_TRUE(copy.ReadRecord(&reader, false)) << reader.fError.CString();
    const std::string back = MeshRecord(copy), before = MeshRecord(mesh);
    const size_t at = FirstDifference(back, before);
    EXPECT_TRUE(back == before) << "from byte " << at << ":\n" << back.substr(at, 200) << "\n----\n"
                                << before.substr(at, 200);
}

// A level written in runs counts, against the undo budget, the bytes it keeps and at most the rest
// of a page for each part written on a thread of its own, however much room the parts grew to.
TEST(UndoStream, ALevelWrittenInRunsCountsTheMemoryItsBytesTake)
{
    M_Mesh mesh;
    MakeLargeMesh(mesh);
    UndoPieces pieces;
    UndoSnapshot snapshot;
    UndoWriter writer(snapshot, pieces);
    writer.fVersion = kCurrentFormatVersion;
    mesh.WriteRecord(&writer);
    ASSERT_TRUE(writer.Finish());
    const size_t parts = size_t(std::clamp(std::min(PlatUsableProcessors(), mesh.fNumPoints / kObjectsPerRun), 1, 64));
    EXPECT_LE(pieces.Bytes(), snapshot.Size() + parts * kPageSize) << snapshot.Size() << " bytes in " << parts << " parts";
}

// A part written on a thread of its own, cut as it is written (the bytes of a few at a time, the
// cut falling anywhere against the branch's window of 256 KiB and pieces of 2 to 64 KiB), is
// kept as the pieces a whole-text cut makes: the same lengths and bytes, those an older level
// holds shared with it and only the new ones kept by the part. A part the edit left as it was
// keeps no bytes at all.
TEST(UndoStream, APartCutAsItIsWrittenIsCutAsTheWholeText)
{
    constexpr size_t kKiB = 1024;
    constexpr size_t kWindow = 256 * kKiB;
    std::mt19937 random(95);
    for (const size_t size : { size_t(1), 2 * kKiB - 1, 2 * kKiB, 2 * kKiB + 1, 64 * kKiB - 1, 64 * kKiB,
             64 * kKiB + 1, kWindow - 1, kWindow, kWindow + 1, kWindow + 64 * kKiB + 7, 3 * kWindow + 5,
             size_t(5) << 20 }) {
        // Lines of numbers and words, as records are; runs of one byte too, which only the
        // largest piece's length cuts.
        std::string text;
        while (text.size() < size) {
            if (random() % 50 == 0)
                text.append(size_t(70 * kKiB), 'x');
            else
                text += std::to_string(random() % 100000) + (random() % 4 == 0 ? "\n" : " ");
        }
        text.resize(size);
        // An older level holds the text as it was before an edit of a few bytes in its middle.
        std::string older = text;
        for (size_t i = size / 2; i < std::min(size, size / 2 + 9); i++)
            older[i] = char('a' + i % 26);
        for (const bool edited : { true, false }) {
            SCOPED_TRACE(std::to_string(size) + (edited ? " edited" : " unchanged"));
            UndoPieces pieces;
            UndoSnapshot before;
            ASSERT_TRUE(before.Keep(edited ? older.data() : text.data(), size, pieces));
            std::vector<const char*> keptBefore;
            for (size_t i = 0; i < before.PieceCount(); i++)
                keptBefore.push_back(before.PieceData(i));
            const size_t bytesBefore = pieces.Bytes();

            UndoSnapshot snapshot;
            UndoWriter writer(snapshot, pieces);
            std::unique_ptr<RecordRunBranch> made = writer.NewBranch();
            auto* branch = dynamic_cast<UndoBranch*>(made.get());
            ASSERT_NE(branch, nullptr);
            // Writes of a word or a number at a time as records make, and of kilobytes.
            for (size_t at = 0; at < size;) {
                const size_t most = random() % 2 == 0 ? 20 : 9000;
                const auto count = int32_t(std::min<size_t>(size - at, 1 + random() % most));
                ASSERT_EQ(branch->WriteBytes(text.data() + at, count), count);
                at += size_t(count);
            }
            branch->SettleBranch();
            ASSERT_FALSE(branch->Failed());
            EXPECT_EQ(branch->ByteCount(), size);
            if (!edited) {
                EXPECT_EQ(branch->FreshByteCount(), size_t(0));
            }

            std::vector<UndoPieceCut> cuts;
            ASSERT_TRUE(UndoSnapshot::PlanCut(text.data(), size, cuts));
            const std::vector<UndoSettledPiece>& settled = branch->Pieces();
            ASSERT_EQ(settled.size(), cuts.size());
            size_t fresh = 0;
            for (size_t i = 0; i < cuts.size(); i++) {
                EXPECT_EQ(settled[i].length, cuts[i].length) << "piece " << i;
                EXPECT_EQ(settled[i].hash, cuts[i].hash) << "piece " << i;
                fresh += settled[i].kept ? 0 : settled[i].length;
            }
            EXPECT_EQ(branch->FreshByteCount(), fresh);

            ASSERT_TRUE(writer.AppendBranch(*branch));
            ASSERT_TRUE(writer.Finish());
            std::string bytes;
            size_t shared = 0;
            for (size_t i = 0; i < snapshot.PieceCount(); i++) {
                bytes.append(snapshot.PieceData(i), snapshot.PieceSize(i));
                shared += std::count(keptBefore.begin(), keptBefore.end(), snapshot.PieceData(i)) > 0 ? 1 : 0;
            }
            ASSERT_TRUE(bytes == text) << "from byte " << FirstDifference(bytes, text);
            // Every piece of the text kept whole in one go is the one the level holds.
            UndoSnapshot whole;
            ASSERT_TRUE(whole.Keep(text.data(), size, pieces));
            ASSERT_EQ(whole.PieceCount(), snapshot.PieceCount());
            for (size_t i = 0; i < whole.PieceCount(); i++)
                EXPECT_EQ(whole.PieceData(i), snapshot.PieceData(i)) << "piece " << i;
            // Each piece the edit left alone is the older level's.
            if (!edited) {
                EXPECT_EQ(shared, snapshot.PieceCount());
                EXPECT_EQ(pieces.Bytes(), bytesBefore);
            } else {
                EXPECT_EQ(shared, settled.size() - size_t(std::count_if(settled.begin(), settled.end(),
                                                        [](const UndoSettledPiece& p) { return !p.kept; })));
                EXPECT_LT(snapshot.PieceCount() - shared, size_t(4));
            }
        }
    }
}

// A level whose points were written in runs reads them in the same runs, on threads of their own,
// into a mesh that already holds objects as into an empty one: the objects are those an in-order
// read makes, and the reading goes on after the record.
TEST(UndoStream, ARecordKeptInRunsReadsBackInRuns)
{
    if (PlatUsableProcessors() < 2)
        GTEST_SKIP() << "one processor: records are written in order";
    M_Mesh mesh;
    MakeLargeMesh(mesh);
    UndoPieces pieces;
    UndoSnapshot snapshot;
    {
        UndoWriter writer(snapshot, pieces);
        writer.fVersion = kCurrentFormatVersion;
        mesh.WriteRecord(&writer);
        writer.WriteInt(4242);
        writer.WriteNewline();
        ASSERT_TRUE(writer.Finish());
    }
    std::string bytes;
    for (size_t i = 0; i < snapshot.PieceCount(); i++)
        bytes.append(snapshot.PieceData(i), snapshot.PieceSize(i));
    UndoSnapshot unmarked;
    ASSERT_TRUE(unmarked.Keep(bytes.data(), bytes.size(), pieces));

    for (const bool prefilled : { false, true }) {
        SCOPED_TRACE(prefilled ? "into a mesh holding a triangle" : "into an empty mesh");
        M_Mesh inRuns, inOrder;
        if (prefilled) {
            MakeTriangle(inRuns);
            MakeTriangle(inOrder);
        }
        RunCounting runs, order;
        ASSERT_TRUE(runs.Start(snapshot) && order.Start(unmarked));
        runs.fVersion = order.fVersion = kCurrentFormatVersion;
        ASSERT_TRUE(inRuns.ReadRecord(&runs, false)) << runs.fError.CString();
        ASSERT_TRUE(inOrder.ReadRecord(&order, false)) << order.fError.CString();
        EXPECT_EQ(runs.fSplits, 1);
        EXPECT_EQ(order.fSplits, 0);
        EXPECT_TRUE(SlotsAreTidy(inRuns));
        const std::string a = MeshRecord(inRuns), b = MeshRecord(inOrder);
        EXPECT_TRUE(a == b) << "from byte " << FirstDifference(a, b);
        int32_t after = 0;
        EXPECT_TRUE(runs.ReadInt(after));
        EXPECT_EQ(after, 4242);
    }
}

// Runs whose marks disagree with the records in them (a run said to begin an item early or late)
// fail the read with an error and leave the mesh as it was.
TEST(UndoStream, RunsThatDisagreeWithTheirRecordsFailTheRead)
{
    if (PlatUsableProcessors() < 2)
        GTEST_SKIP() << "one processor: records are written in order";
    M_Mesh mesh;
    MakeLargeMesh(mesh);
    for (const int32_t shift : { 1, -1 }) {
        SCOPED_TRACE(shift);
        UndoPieces pieces;
        UndoSnapshot snapshot;
        MisMarking writer(snapshot, pieces, mesh.fNumPoints, shift);
        writer.fVersion = kCurrentFormatVersion;
        mesh.WriteRecord(&writer);
        ASSERT_TRUE(writer.Finish());
        M_Mesh into;
        MakeTriangle(into);
        const std::string before = MeshRecord(into);
        RunCounting reader;
        ASSERT_TRUE(reader.Start(snapshot));
        reader.fVersion = kCurrentFormatVersion;
        EXPECT_FALSE(into.ReadRecord(&reader, false));
        EXPECT_EQ(reader.fSplits, 1);
        EXPECT_FALSE(reader.fError.IsEmpty());
        EXPECT_TRUE(SlotsAreTidy(into));
        EXPECT_EQ(MeshRecord(into), before);
    }
}

// A reader of part of a level sees that part only, across pieces: its size is the part's end, it
// rewinds to the part's start and reads nothing past it. A reader of the whole moves far ahead
// without reading what lies between, and back to a saved position.
TEST(UndoStream, AReaderOfARunSeesItsBytesOnly)
{
    Kept kept([](UndoWriter& s) {
        for (int32_t i = 0; i < 60000; i++) {
            s.WriteInt(i);
            s.WriteSpace();
        }
    });
    UndoReader& whole = kept.reader;
    ASSERT_GT(kept.snapshot.PieceCount(), size_t(5));
    int32_t value = -1, from = 0, to = 0;
    for (int32_t i = 0; i < 30000; i++) {
        if (i == 20000)
            from = whole.Position();
        ASSERT_TRUE(whole.ReadInt(value));
    }
    to = whole.Position();

    UndoReader run;
    ASSERT_TRUE(run.StartRun(kept.snapshot, from, to));
    EXPECT_EQ(run.Size(), to);
    for (const bool again : { false, true }) {
        SCOPED_TRACE(again ? "after a rewind" : "from the start");
        for (int32_t i = 20000; i < 30000; i++) {
            ASSERT_TRUE(run.ReadInt(value));
            ASSERT_EQ(value, i);
        }
        EXPECT_FALSE(run.ReadInt(value));
        EXPECT_TRUE(run.AtEnd());
        run.Rewind();
    }
    EXPECT_FALSE(run.StartRun(kept.snapshot, to, from));
    EXPECT_FALSE(run.StartRun(kept.snapshot, 0, int64_t(kept.snapshot.Size()) + 1));

    whole.Rewind();
    whole.Seek(from);
    ASSERT_TRUE(whole.ReadInt(value));
    EXPECT_EQ(value, 20000);
    whole.Rewind();
    ASSERT_TRUE(whole.ReadInt(value));
    whole.SavePosition();
    whole.Seek(to);
    ASSERT_TRUE(whole.ReadInt(value));
    EXPECT_EQ(value, 30000);
    whole.RestorePosition();
    ASSERT_TRUE(whole.ReadInt(value));
    EXPECT_EQ(value, 1);
}

TEST(UndoStream, NumbersComeBackWithTheirBits)
{
    const int32_t ints[] = { 0, 1, -1, 63, 64, -64, 8191, 123456789, INT32_MAX, INT32_MIN };
    const float floats[] = { 0.0f, -0.0f, 1.0f, 0.5f, 0.1f, 0.12345678f, 1e-7f, 16777217.0f, -123456.789f, FLT_MAX,
        -FLT_MIN, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN() };
    Kept kept([&](UndoWriter& s) {
        for (int32_t value : ints) {
            s.WriteInt(value);
            s.WriteSpace();
        }
        for (float value : floats) {
            s.WriteIndent();
            s.WriteFloat(value);
            s.WriteNewline();
        }
    });
    for (int32_t value : ints) {
        int32_t read = 0;
        ASSERT_TRUE(kept.reader.ReadInt(read));
        EXPECT_EQ(read, value);
    }
    for (float value : floats) {
        float read = 0;
        ASSERT_TRUE(kept.reader.ReadFloat(read));
        EXPECT_EQ(Bits(read), Bits(value)) << value;
    }
    int32_t more;
    EXPECT_FALSE(kept.reader.ReadInt(more));
    EXPECT_TRUE(kept.reader.AtEnd());
}

// Readers that take a flag or a word where the writer put a number see the number's text.
TEST(UndoStream, ANumberReadAsAWordReadsAsItsText)
{
    Kept kept([](UndoWriter& s) {
        s.WriteInt(1);
        s.WriteSpace();
        s.WriteInt(0);
        s.WriteSpace();
        s.WriteInt(7);
        s.WriteSpace();
        s.WriteFloat(2.5f);
        s.WriteSpace();
        s.WriteInt(-12);
        s.WriteText("px true");
        s.WriteSpace();
        s.WriteFloat(3.0f);
        s.WriteSpace();
        s.WriteFloat(3.25f);
        s.WriteSpace();
        s.WriteInt(9);
    });
    UndoReader& r = kept.reader;
    bool flag = false;
    EXPECT_TRUE(r.ReadBool(flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(r.ReadBool(flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(r.ReadBool(flag));
    char word[256];
    ASSERT_TRUE(r.ReadWord(256, word));
    EXPECT_STREQ(word, "2.5");
    ASSERT_TRUE(r.ReadWord(256, word));
    EXPECT_STREQ(word, "-12px");
    EXPECT_TRUE(r.ReadBool(flag));
    EXPECT_TRUE(flag);
    // A whole float reads as an integer, as "3" does; "3.25" does not.
    int32_t value = 0;
    EXPECT_TRUE(r.ReadInt(value));
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(r.ReadInt(value));
    float number = 0;
    EXPECT_TRUE(r.ReadFloat(number));
    EXPECT_EQ(number, 9.0f);
}

// Long texts, lines and numbers across the pieces' edges read back whole, and a position saved
// before a long stretch is still there to go back to.
TEST(UndoStream, TextsLongerThanThePiecesReadBackWhole)
{
    std::string longText(3u << 20, 'x');
    for (size_t i = 0; i < longText.size(); i += 997)
        longText[i] = char('a' + i % 26);
    // Every other byte a quote, so that some of them, written twice, meet the edge of a piece
    // and of the window between their two halves.
    std::string quotes;
    for (int32_t i = 0; i < (1 << 20); i++)
        quotes += i % 3 == 0 ? "\"\"" : "a\"";
    Kept kept([&](UndoWriter& s) {
        for (int32_t i = 0; i < 50000; i++) {
            s.WriteInt(i);
            s.WriteSpace();
            s.WriteFloat(float(i) / 7.0f);
            s.WriteNewline();
        }
        s.WriteQuoted(longText.c_str());
        s.WriteNewline();
        s.WriteQuoted(quotes.c_str());
        s.WriteNewline();
        s.WriteText(longText.c_str());
        s.WriteNewline();
        s.WriteText("end");
        s.WriteNewline();
    });
    UndoReader& r = kept.reader;
    EXPECT_EQ(size_t(r.Size()), kept.snapshot.Size());
    EXPECT_GT(kept.snapshot.PieceCount(), size_t(10));
    r.SavePosition();
    for (int32_t i = 0; i < 50000; i++) {
        int32_t value = -1;
        float number = -1;
        ASSERT_TRUE(r.ReadInt(value) && r.ReadFloat(number)) << i;
        ASSERT_EQ(value, i);
        ASSERT_EQ(Bits(number), Bits(float(i) / 7.0f));
    }
    const int32_t atText = r.Position();
    EXPECT_EQ(r.LineNumber(), 50000);
    EXPECT_EQ(r.Position(), atText);
    QV_String text;
    ASSERT_TRUE(r.ReadQuoted(text));
    EXPECT_TRUE(text == longText.c_str());
    ASSERT_TRUE(r.ReadQuoted(text));
    EXPECT_TRUE(text == quotes.c_str());
    ASSERT_TRUE(r.SkipLine());
    ASSERT_TRUE(r.SkipPast('\n'));
    char word[256];
    ASSERT_TRUE(r.ReadWord(256, word));
    EXPECT_STREQ(word, "end");
    r.RestorePosition();
    int32_t first = -1;
    ASSERT_TRUE(r.ReadInt(first));
    EXPECT_EQ(first, 0);
    r.Seek(atText);
    ASSERT_TRUE(r.ReadQuoted(text));
    EXPECT_EQ(size_t(text.Length()), longText.size());
}

// Words and flags of text read from a level exactly as from the same text in memory: the
// keywords, flags that only begin like one, words at and past the longest a word may be, a word
// cut to a small buffer, and the last word of the text and the end after it.
TEST(UndoStream, WordsOfTextReadAsFromPlainText)
{
    const std::string longest(254, 'w');
    const std::string text = "[\n\tkeys \t]\r\ntrue falsey 1x 0 t yes " + longest + " " + longest + "ww "
        + longest + "w tiny-word-cut \n\n end";
    Kept kept([&](UndoWriter& s) { s.WriteText(text.c_str()); });
    QV_MemStream plain;
    ASSERT_EQ(plain.Open(0), 0);
    plain.WriteBytes(text.data(), int32_t(text.size()));
    plain.Rewind();
    // Each read in turn: a flag (0), or a word into a buffer of that many bytes.
    const int32_t reads[] = { 256, 256, 256, 0, 0, 0, 0, 0, 0, 256, 256, 256, 256, 6, 256, 256 };
    for (size_t i = 0; i < std::size(reads); i++) {
        SCOPED_TRACE(testing::Message() << "read " << i << ", at byte " << plain.Position());
        if (reads[i] == 0) {
            bool expected = false, read = false;
            const bool plainRead = plain.ReadBool(expected);
            ASSERT_EQ(kept.reader.ReadBool(read), plainRead);
            if (plainRead) {
                EXPECT_EQ(read, expected);
            }
        } else {
            char expected[256] = "unset", read[256] = "unset";
            ASSERT_EQ(kept.reader.ReadWord(reads[i], read), plain.ReadWord(reads[i], expected));
            EXPECT_STREQ(read, expected);
        }
        EXPECT_EQ(kept.reader.Position(), plain.Position());
    }
    EXPECT_TRUE(kept.reader.AtEnd());
}

// The other reads of text, one after another, give what the same reads of the same text in memory
// give and leave the position where they leave it: numbers of text and what stops them, quoted
// texts, lines short and too long for their buffer, skips, and the failures at the end.
TEST(UndoStream, TextReadsAsFromPlainText)
{
    const std::string longLine(300, 'l');
    const std::string text = "  -12abc 3.5e+ 1e999 \"a b\"\t \"\" tail\nshort line\r\n" + longLine + "\n"
        + longLine + "\n\"q\"x\" rest\nskip;over\n 9 \"unclosed";
    using Read = std::string (*)(QV_IoStream&);
    const Read readInt = [](QV_IoStream& s) {
        int32_t v = 0;
        return s.ReadInt(v) ? std::to_string(v) : "-";
    };
    const Read readFloat = [](QV_IoStream& s) {
        float v = 0;
        return s.ReadFloat(v) ? std::to_string(v) : "-";
    };
    const Read readWord = [](QV_IoStream& s) {
        char w[256] = "";
        return s.ReadWord(256, w) ? std::string(w) : "-";
    };
    const Read readQuoted = [](QV_IoStream& s) {
        QV_String t;
        return s.ReadQuoted(t) ? std::string("[") + t.CString() + "]" : "-";
    };
    const Read readLine = [](QV_IoStream& s) {
        char l[256] = "";
        return s.ReadLine(256, l) ? std::string("[") + l + "]" : "-";
    };
    const Read readLongLine = [](QV_IoStream& s) {
        char l[400] = "";
        return s.ReadLine(400, l) ? std::string(l) : "-";
    };
    const Read readToLastQuote = [](QV_IoStream& s) {
        QV_String t;
        return s.ReadQuotedToLastOnLine(t) ? std::string(t.CString()) : "-";
    };
    const Read skipLine = [](QV_IoStream& s) { return std::string(s.SkipLine() ? "+" : "-"); };
    const Read skipPast = [](QV_IoStream& s) { return std::string(s.SkipPast(';') ? "+" : "-"); };
    const Read readBytes = [](QV_IoStream& s) {
        char b[4];
        return std::string(b, size_t(std::max(s.ReadBytes(b, 4), 0)));
    };
    const Read readChar = [](QV_IoStream& s) {
        char c = 0;
        return s.ReadChar(c) ? std::string(1, c) : "-";
    };
    const Read reads[] = { readInt, readWord, readFloat, readWord, readFloat, readQuoted, readQuoted,
        readWord, readLine, readLine, readLine, readLine, skipLine, readLongLine, readToLastQuote, skipPast,
        readBytes, readInt, readQuoted, readLine, skipPast, readChar, readBytes };
    // White space before the text puts it across the edge of what the reader's window takes in
    // at a time.
    for (const size_t blank : { size_t(0), size_t(1), size_t(4000), size_t(128u << 10) - 200,
             size_t(128u << 10) - 20, size_t(192u << 10) - 100, size_t(256u << 10) - 7 }) {
        const std::string whole = std::string(blank, blank % 2 ? '\n' : ' ') + text;
        Kept kept([&](UndoWriter& s) { s.WriteText(whole.c_str()); });
        QV_MemStream plain;
        ASSERT_EQ(plain.Open(0), 0);
        plain.WriteBytes(whole.data(), int32_t(whole.size()));
        plain.Rewind();
        for (size_t i = 0; i < std::size(reads); i++) {
            SCOPED_TRACE(
                testing::Message() << blank << " blank, read " << i << ", at byte " << plain.Position());
            const std::string expected = reads[i](plain);
            EXPECT_EQ(reads[i](kept.reader), expected);
            EXPECT_EQ(kept.reader.Position(), plain.Position());
        }
        EXPECT_TRUE(kept.reader.AtEnd() && plain.AtEnd());
    }
}
