#include "qv_filestream.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "content_hash.h"
#include "plat_file_stamp.h"
#include "scratch_folder.h"

namespace {

class FileStreamTest : public ::testing::Test {
protected:
    // A stream reading a file that holds the given bytes.
    void OpenWith(const std::string& bytes)
    {
        fFolder.Put("in.txt", bytes);
        ASSERT_EQ(fStream.Open(fFolder.File("in.txt").c_str(), true), 0);
    }

    ScratchFolder fFolder;
    QV_FileStream fStream;
};

} // namespace

TEST_F(FileStreamTest, WritesLineEndsAsCrLf)
{
    std::string path = fFolder.File("out.txt");
    ASSERT_EQ(fStream.Open(path.c_str(), false), 0);
    EXPECT_EQ(fStream.WriteBytes("a\nbc\n", 5), 5);
    fStream.WriteNewline();
    EXPECT_EQ(fStream.Position(), 9);
    EXPECT_EQ(fStream.Size(), 9);
    EXPECT_TRUE(fStream.Commit());
    EXPECT_EQ(fFolder.Get("out.txt"), "a\r\nbc\r\n\r\n");
    EXPECT_EQ(fStream.Path(), "");
    EXPECT_FALSE(fStream.IsOpen());
}

TEST_F(FileStreamTest, ReadLineStopsAtOneLineEndByte)
{
    OpenWith("ab\r\ncd\n");
    char line[256];
    ASSERT_TRUE(fStream.ReadLine(256, line));
    EXPECT_STREQ(line, "ab");
    ASSERT_TRUE(fStream.ReadLine(256, line));
    EXPECT_STREQ(line, "");
    ASSERT_TRUE(fStream.ReadLine(256, line));
    EXPECT_STREQ(line, "cd");
    EXPECT_FALSE(fStream.ReadLine(256, line));

    // An unterminated last line is not returned.
    OpenWith("ab\r\ncd");
    ASSERT_TRUE(fStream.ReadLine(256, line));
    ASSERT_TRUE(fStream.ReadLine(256, line));
    EXPECT_FALSE(fStream.ReadLine(256, line));
}

TEST_F(FileStreamTest, ReadLineLengthLimits)
{
    std::string line254(254, 'a');
    std::string line255(255, 'b');
    std::string line1000(1000, 'c');
    OpenWith(line254 + "\n" + line255 + "\nxyz\n" + line1000 + "\n");
    char buffer[4096];
    ASSERT_TRUE(fStream.ReadLine(256, buffer));
    EXPECT_EQ(buffer, line254);
    EXPECT_FALSE(fStream.ReadLine(256, buffer));
    ASSERT_TRUE(fStream.SkipLine());
    // A small buffer cuts the line.
    ASSERT_TRUE(fStream.ReadLine(3, buffer));
    EXPECT_STREQ(buffer, "xy");
    // Callers with room for long lines get them.
    ASSERT_TRUE(fStream.ReadLine(4096, buffer));
    EXPECT_EQ(buffer, line1000);
}

TEST_F(FileStreamTest, QuotedTexts)
{
    std::string long300(300, 'q');
    OpenWith("  \r\n\"first\"\t\"" + long300 + "\" x\"bad\" \"unterminated");
    QV_String text("kept");
    ASSERT_TRUE(fStream.ReadString(text));
    EXPECT_EQ(text, "first");
    ASSERT_TRUE(fStream.ReadString(text));
    EXPECT_EQ(text.Length(), 300);
    EXPECT_FALSE(fStream.ReadString(text));
    EXPECT_EQ(text.Length(), 300);
    ASSERT_TRUE(fStream.ReadString(text));
    EXPECT_EQ(text, "bad");
    EXPECT_FALSE(fStream.ReadString(text));
}

TEST_F(FileStreamTest, WordsAndBooleansAreExact)
{
    std::string longWord(300, 'w');
    OpenWith("true 1 false 0 yes truex " + longWord);
    bool value = false;
    ASSERT_TRUE(fStream.ReadBool(value));
    EXPECT_TRUE(value);
    ASSERT_TRUE(fStream.ReadBool(value));
    EXPECT_TRUE(value);
    ASSERT_TRUE(fStream.ReadBool(value));
    EXPECT_FALSE(value);
    value = true;
    ASSERT_TRUE(fStream.ReadBool(value));
    EXPECT_FALSE(value);
    EXPECT_FALSE(fStream.ReadBool(value));
    EXPECT_FALSE(fStream.ReadBool(value));
    // A word longer than 254 bytes is split.
    char word[256];
    ASSERT_TRUE(fStream.ReadWord(256, word));
    EXPECT_EQ(std::strlen(word), 254u);
    ASSERT_TRUE(fStream.ReadWord(256, word));
    EXPECT_EQ(std::strlen(word), 46u);
    EXPECT_FALSE(fStream.ReadWord(256, word));
    EXPECT_TRUE(fStream.AtEnd());
}

TEST_F(FileStreamTest, NumbersAreScannedFromTheirPrefix)
{
    OpenWith(" -12abc +5 99999999999 1e-05 2.5e} 1.5} .5 -");
    int32_t number = 0;
    char c = 0;
    ASSERT_TRUE(fStream.ReadInt(number));
    EXPECT_EQ(number, -12);
    ASSERT_TRUE(fStream.ReadChar(c));
    EXPECT_EQ(c, 'a');
    char word[256];
    ASSERT_TRUE(fStream.ReadWord(256, word));
    ASSERT_TRUE(fStream.ReadInt(number));
    EXPECT_EQ(number, 5);
    // Out of the 32-bit range.
    EXPECT_FALSE(fStream.ReadInt(number));
    EXPECT_EQ(number, 5);

    float value = 0;
    ASSERT_TRUE(fStream.ReadFloat(value));
    EXPECT_FLOAT_EQ(value, 1e-5f);
    // An exponent mark without digits stays in the stream.
    ASSERT_TRUE(fStream.ReadFloat(value));
    EXPECT_EQ(value, 2.5f);
    ASSERT_TRUE(fStream.ReadWord(256, word));
    EXPECT_STREQ(word, "e}");
    ASSERT_TRUE(fStream.ReadFloat(value));
    EXPECT_EQ(value, 1.5f);
    ASSERT_TRUE(fStream.ReadChar(c));
    EXPECT_EQ(c, '}');
    ASSERT_TRUE(fStream.ReadFloat(value));
    EXPECT_EQ(value, 0.5f);
    EXPECT_FALSE(fStream.ReadFloat(value));
    EXPECT_EQ(value, 0.5f);
}

TEST_F(FileStreamTest, PathsRelativeToTheStreamFile)
{
    const std::string& dir = fFolder.Path();
    std::string doc = fFolder.File("a.celv");
    ASSERT_EQ(fStream.Open(doc.c_str(), false), 0);
    struct Case {
        std::string path;
        std::string stored;
    } cases[] = {
        { dir + "/img/b.png", "img/b.png" },
        { dir + "/b.png", "b.png" },
        { dir + "2/b.png", dir + "2/b.png" },
        { "/other/b.png", "/other/b.png" },
        { "C:\\docs2\\b.png", "C:/docs2/b.png" },
    };
    for (const Case& c : cases) {
        fStream.WritePath(c.path.c_str());
        fStream.WriteNewline();
    }
    fStream.WriteText("\"img\\b.png\" \"D:/b.png\" \"\"\n");
    ASSERT_TRUE(fStream.Commit());

    std::string expected;
    for (const Case& c : cases)
        expected += "\"" + c.stored + "\"\r\n";
    std::string disk = fFolder.Get("a.celv");
    EXPECT_EQ(disk.substr(0, expected.size()), expected);

    ASSERT_EQ(fStream.Open(doc.c_str(), true), 0);
    const std::string read[] = {
        dir + "/img/b.png",
        dir + "/b.png",
        dir + "2/b.png",
        "/other/b.png",
        "C:/docs2/b.png",
        dir + "/img/b.png",
        "D:/b.png",
        "",
    };
    for (const std::string& r : read) {
        QV_String path;
        ASSERT_TRUE(fStream.ReadPath(path));
        EXPECT_EQ(path.CString(), r);
    }
}

// Names of this system may hold a '\' or begin with a letter and ':': the files they name are
// written so that they read back as the same files. A '\' naming nothing is still a Windows
// separator.
TEST_F(FileStreamTest, NamesHoldingABackslashOrAColonReadBackAsTheSameFiles)
{
    const std::string& dir = fFolder.Path();
    // Beside the folder, not in it: the folder's name and a '\' begin the file's name.
    const std::string beside = dir + "\\beside.png";
    struct Case {
        std::string path;
        std::string stored;
        std::string read;
    } cases[] = {
        { fFolder.File("a\\b.png"), "a\\b.png", fFolder.File("a\\b.png") },
        { fFolder.File("sub/c\\d.png"), "sub/c\\d.png", fFolder.File("sub/c\\d.png") },
        { fFolder.File("x:y.png"), "./x:y.png", fFolder.File("x:y.png") },
        { beside, beside, beside },
        { fFolder.File("gone\\e.png"), "gone/e.png", fFolder.File("gone/e.png") },
    };
    std::filesystem::create_directories(fFolder.File("sub"));
    for (const char* name : { "a\\b.png", "sub/c\\d.png", "x:y.png" })
        fFolder.Put(name, "");
    std::ofstream(beside) << "";
    std::string doc = fFolder.File("a.celv");
    ASSERT_EQ(fStream.Open(doc.c_str(), false), 0);
    for (const Case& c : cases) {
        fStream.WritePath(c.path.c_str());
        fStream.WriteNewline();
    }
    ASSERT_TRUE(fStream.Commit());
    std::string expected;
    for (const Case& c : cases)
        expected += "\"" + c.stored + "\"\r\n";
    EXPECT_EQ(fFolder.Get("a.celv"), expected);

    ASSERT_EQ(fStream.Open(doc.c_str(), true), 0);
    for (const Case& c : cases) {
        QV_String path;
        ASSERT_TRUE(fStream.ReadPath(path));
        EXPECT_EQ(path.CString(), c.read);
    }
    fStream.Close();
    std::remove(beside.c_str());
}

TEST_F(FileStreamTest, LongPathsHaveNoLimit)
{
    std::string folder = fFolder.File(std::string(150, 'f')) + "/" + std::string(150, 'g');
    std::filesystem::create_directories(folder);
    std::string doc = folder + "/doc.celv";
    std::string image = folder + "/" + std::string(200, 'i') + ".png";
    ASSERT_GT(doc.size(), 300u);
    ASSERT_EQ(fStream.Open(doc.c_str(), false), 0);
    EXPECT_EQ(fStream.Path().CString(), doc);
    fStream.WritePath(image.c_str());
    ASSERT_TRUE(fStream.Commit());
    ASSERT_EQ(fStream.Open(doc.c_str(), true), 0);
    QV_String path;
    ASSERT_TRUE(fStream.ReadPath(path));
    EXPECT_EQ(path.CString(), image);
}

TEST_F(FileStreamTest, LineNumberCountsLineFeeds)
{
    OpenWith("one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(fStream.LineNumber(), 1);
    ASSERT_TRUE(fStream.SkipPast('\n'));
    ASSERT_TRUE(fStream.SkipPast('\n'));
    char c = 0;
    ASSERT_TRUE(fStream.ReadChar(c));
    int32_t position = fStream.Position();
    EXPECT_EQ(fStream.LineNumber(), 3);
    EXPECT_EQ(fStream.Position(), position);
    ASSERT_TRUE(fStream.ReadChar(c));
    EXPECT_EQ(c, 'h');
}

TEST_F(FileStreamTest, LongFilesReadAsTheyStandAndSeekBack)
{
    // Lines of 7 bytes: blocks of any power-of-two size end at every place of a line somewhere
    // in the file, the exponent mark that the float reader steps back over among them.
    constexpr int32_t kLines = 80000;
    std::string text;
    for (int32_t i = 0; i < kLines; i++)
        text += std::string(1, char('0' + i % 10)) + ".5e" + char('a' + i % 26) + "\r\n";
    OpenWith(text);
    EXPECT_EQ(fStream.Size(), 7 * kLines);
    auto readLine = [&](int32_t i) {
        float value = 0;
        char word[256];
        ASSERT_TRUE(fStream.ReadFloat(value)) << i;
        ASSERT_EQ(value, float(i % 10) + 0.5f) << i;
        ASSERT_TRUE(fStream.ReadWord(256, word)) << i;
        ASSERT_EQ(std::string(word), std::string("e") + char('a' + i % 26)) << i;
        ASSERT_EQ(fStream.Position(), 7 * i + 5) << i;
    };
    for (int32_t i = 0; i < kLines; i++)
        readLine(i);
    EXPECT_FALSE(fStream.AtEnd());
    char c = 0;
    EXPECT_TRUE(fStream.SkipLine());
    EXPECT_TRUE(fStream.SkipLine());
    EXPECT_FALSE(fStream.ReadChar(c));
    EXPECT_TRUE(fStream.AtEnd());

    // Back to lines far before, and near, the end: the reads go on from there.
    for (int32_t i : { 3, 40000, kLines - 1 }) {
        fStream.Seek(7 * i);
        EXPECT_FALSE(fStream.AtEnd());
        readLine(i);
    }
    fStream.Seek(7 * 20000 + 2);
    EXPECT_EQ(fStream.LineNumber(), 20001);
    EXPECT_EQ(fStream.Position(), 7 * 20000 + 2);
    char bytes[10] = {};
    EXPECT_EQ(fStream.ReadBytes(bytes, 10), 10);
    EXPECT_EQ(std::string(bytes, 10), std::string("5eg\r\n1.5eh", 10));
    fStream.Seek(7 * kLines - 3);
    EXPECT_EQ(fStream.ReadBytes(bytes, 10), 3);
    EXPECT_TRUE(fStream.AtEnd());

    // A short file read to its end and from its start again.
    OpenWith("12 ab");
    int32_t number = 0;
    char word[256];
    ASSERT_TRUE(fStream.ReadInt(number));
    ASSERT_TRUE(fStream.ReadWord(256, word));
    EXPECT_FALSE(fStream.ReadWord(256, word));
    EXPECT_TRUE(fStream.AtEnd());
    fStream.Rewind();
    EXPECT_FALSE(fStream.AtEnd());
    ASSERT_TRUE(fStream.ReadInt(number));
    EXPECT_EQ(number, 12);
}

TEST_F(FileStreamTest, OpenResults)
{
    fStream.fVersion = 12;
    fStream.fIndent = 3;
    fStream.SetError("old");
    EXPECT_EQ(fStream.Open(nullptr, true), -3);
    std::string missing = fFolder.File("missing.txt");
    EXPECT_EQ(fStream.Open(missing.c_str(), true), -6);
    EXPECT_EQ(fStream.Path().CString(), missing);
    EXPECT_EQ(fStream.Open(fFolder.Path().c_str(), true), -6);
    EXPECT_EQ(fStream.Open(fFolder.File("no/such/folder.txt").c_str(), false), -6);
    EXPECT_FALSE(fStream.Commit());

    OpenWith("x");
    EXPECT_EQ(fStream.fError, "");
    EXPECT_EQ(fStream.fIndent, 0);
    EXPECT_EQ(fStream.fVersion, 12);
    EXPECT_TRUE(fStream.fReading);
    EXPECT_EQ(fStream.WriteBytes("y", 1), 0);
    EXPECT_EQ(fStream.Size(), 1);
    EXPECT_TRUE(fStream.Commit());
    EXPECT_EQ(fFolder.Get("in.txt"), "x");
}

TEST_F(FileStreamTest, WriteFailureIsReported)
{
    ASSERT_EQ(fStream.Open("/dev/full", false), 0);
    fStream.WriteText("no room for this\n");
    EXPECT_FALSE(fStream.Commit());
}

TEST_F(FileStreamTest, TargetIsReplacedOnlyOnCommit)
{
    fFolder.Put("doc.celv", "old contents");
    std::string doc = fFolder.File("doc.celv");
    chmod(doc.c_str(), 0640);

    ASSERT_EQ(fStream.Open(doc.c_str(), false), 0);
    fStream.WriteText("new\n");
    EXPECT_EQ(fFolder.Get("doc.celv"), "old contents");
    ASSERT_TRUE(fStream.Commit());
    EXPECT_EQ(fFolder.Get("doc.celv"), "new\r\n");
    EXPECT_EQ(fFolder.EntryCount(), 1);
    struct stat info;
    ASSERT_EQ(stat(doc.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    ASSERT_EQ(fStream.Open(doc.c_str(), false), 0);
    fStream.WriteText("abandoned\n");
    fStream.Discard();
    EXPECT_EQ(fFolder.Get("doc.celv"), "new\r\n");
    EXPECT_EQ(fFolder.EntryCount(), 1);

    // The destructor commits what was written.
    {
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(fFolder.File("fresh.txt").c_str(), false), 0);
        stream.WriteText("kept\n");
    }
    EXPECT_EQ(fFolder.Get("fresh.txt"), "kept\r\n");
    EXPECT_EQ(fFolder.EntryCount(), 2);
}

TEST_F(FileStreamTest, FailedWriteLeavesTheOldFile)
{
    fFolder.Put("doc.celv", "old contents");
    std::string doc = fFolder.File("doc.celv");

    // A file size limit makes the writes fail part way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    ASSERT_EQ(fStream.Open(doc.c_str(), false), 0);
    std::string line(99, 'z');
    line += '\n';
    for (int i = 0; i < 200; i++)
        fStream.WriteText(line.c_str());
    bool committed = fStream.Commit();
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(committed);
    EXPECT_EQ(fStream.Failure(), "it would grow larger than the system lets a file grow");
    EXPECT_EQ(fFolder.Get("doc.celv"), "old contents");
    EXPECT_EQ(fFolder.EntryCount(), 1);
}

// The rename would replace a file whatever its mode: a file made read-only is refused instead,
// and every failure to write says why.
TEST_F(FileStreamTest, ReadOnlyTargetIsRefusedAndFailuresSayWhy)
{
    fFolder.Put("locked.celv", "kept");
    const std::string locked = fFolder.File("locked.celv");
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    EXPECT_EQ(fStream.Open(locked.c_str(), false), -6);
    EXPECT_EQ(fStream.Failure(), "the file is read-only");
    EXPECT_EQ(fFolder.Get("locked.celv"), "kept");
    EXPECT_EQ(fFolder.EntryCount(), 1);

    const std::string missing = fFolder.File("no-folder/doc.celv");
    EXPECT_EQ(fStream.Open(missing.c_str(), false), -6);
    EXPECT_EQ(std::string(fStream.Failure().CString()),
        "the folder " + fFolder.File("no-folder") + " is not there");

    ASSERT_EQ(fStream.Open(fFolder.File("fresh.celv").c_str(), false), 0);
    EXPECT_TRUE(fStream.Failure().IsEmpty());
    EXPECT_TRUE(fStream.Commit());
    EXPECT_TRUE(fStream.Failure().IsEmpty());
}

// A long read or write tells its watch how far it came: at each block read, the bytes before
// that block and the file's size; every block's worth written, the bytes written so far. The
// watch is kept across Open; a stream without one calls nothing.
TEST_F(FileStreamTest, AWatchHearsHowFarReadingAndWritingCame)
{
    struct Heard {
        std::vector<std::pair<int64_t, int64_t>> calls;
    } heard;
    const auto watch = [](void* context, int64_t done, int64_t total) {
        static_cast<Heard*>(context)->calls.emplace_back(done, total);
    };
    const std::string text(200 * 1024, 'x');
    fStream.WatchProgress(watch, &heard);
    OpenWith(text);
    std::string word(text.size() + 1, '\0');
    EXPECT_EQ(fStream.ReadBytes(word.data(), int32_t(text.size())), int32_t(text.size()));
    ASSERT_EQ(heard.calls.size(), 4u);
    for (size_t i = 0; i < heard.calls.size(); i++)
        EXPECT_EQ(heard.calls[i], std::make_pair(int64_t(i) * 65536, int64_t(text.size())));

    heard.calls.clear();
    const std::string path = fFolder.File("out.txt");
    ASSERT_EQ(fStream.Open(path.c_str(), false), 0);
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(fStream.WriteBytes(text.data(), 1024), 1024);
    ASSERT_TRUE(fStream.Commit());
    // Then, for as long as the commit waits for the disk (on a busy one), the whole written.
    const int64_t written = 200 * 1024;
    ASSERT_GE(heard.calls.size(), 3u);
    for (size_t i = 0; i < heard.calls.size(); i++)
        EXPECT_EQ(heard.calls[i], i < 3 ? std::make_pair(int64_t(i + 1) * 65536, int64_t(0))
                                        : std::make_pair(written, written));

    heard.calls.clear();
    fStream.WatchProgress(nullptr, nullptr);
    OpenWith(text);
    EXPECT_EQ(fStream.ReadBytes(word.data(), int32_t(text.size())), int32_t(text.size()));
    EXPECT_TRUE(heard.calls.empty());
}

// The record of a file is of the stream's own bytes: those read (the rest to the end through the
// same opening, however the reader moved about in it) while another program renames a file of
// its own over the name, and those written, with their line ends as the disk has them, whatever
// is renamed over the name after the commit. A reader that stopped early and one that went back
// and forth give the same record.
TEST_F(FileStreamTest, TheRecordIsOfTheBytesReadOrWritten)
{
    std::string text;
    for (int i = 0; i < 40000; i++)
        text += "line " + std::to_string(i) + "\r\n";
    const std::string path = fFolder.File("doc.txt");
    const struct {
        const char* name;
        std::function<void(QV_FileStream&)> read;
    } readers[] = {
        { "nothing read", [](QV_FileStream&) {} },
        { "a word", [](QV_FileStream& s) { char word[16]; s.ReadWord(16, word); } },
        { "to the end", [](QV_FileStream& s) { while (s.SkipLine()) {} } },
        { "ahead and back",
            [](QV_FileStream& s) {
                s.Seek(s.Size() - 10);
                s.SkipLine();
                s.Seek(3);
                s.SkipLine();
                s.Seek(200000);
                s.SkipLine();
            } },
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        fFolder.Put("doc.txt", text);
        QV_FileStream in;
        in.SetRecorded(true);
        ASSERT_EQ(in.Open(path.c_str(), true), 0);
        reader.read(in);
        fFolder.Put("theirs.txt", "theirs\n");
        std::filesystem::rename(fFolder.File("theirs.txt"), path);
        int64_t size = -1;
        std::string digest;
        ASSERT_TRUE(in.Record(size, digest));
        EXPECT_EQ(size, int64_t(text.size()));
        EXPECT_EQ(digest, ContentHash(text.data(), text.size()));
        // Its stamp is the one of the file read, not of the one renamed over it.
        PlatFileStamp stamp, theirs;
        int64_t takenAt = 0;
        bool written = true;
        ASSERT_TRUE(in.RecordStamp(stamp, takenAt, written));
        ASSERT_TRUE(PlatStampFile(path.c_str(), theirs));
        EXPECT_FALSE(written);
        EXPECT_EQ(stamp.size, int64_t(text.size()));
        EXPECT_NE(stamp.inode, theirs.inode);
        // The reads go on where they were, into the next block too.
        const int32_t at = in.Position();
        in.SkipLine();
        if (at < int32_t(text.size())) {
            char word[16] = "";
            ASSERT_TRUE(in.ReadWord(16, word));
            EXPECT_EQ(std::string(word), "line");
            in.Seek(int32_t(text.size()) - 100000);
            ASSERT_TRUE(in.ReadWord(16, word));
        }
    }

    QV_FileStream out;
    out.SetRecorded(true);
    ASSERT_EQ(out.Open(path.c_str(), false), 0);
    out.WriteBytes("one\ntwo\n", 8);
    int64_t size = -1;
    std::string digest;
    EXPECT_FALSE(out.Record(size, digest)) << "not written yet";
    PlatFileStamp stamp, mine;
    int64_t takenAt = 0;
    bool written = false;
    EXPECT_FALSE(out.RecordStamp(stamp, takenAt, written)) << "not written yet";
    ASSERT_TRUE(out.Commit());
    // Stamped in its place, after the rename that gave it the name.
    ASSERT_TRUE(PlatStampFile(path.c_str(), mine));
    fFolder.Put("theirs.txt", "theirs\n");
    std::filesystem::rename(fFolder.File("theirs.txt"), path);
    ASSERT_TRUE(out.RecordStamp(stamp, takenAt, written));
    EXPECT_TRUE(written);
    EXPECT_EQ(stamp, mine);
    EXPECT_LE(takenAt, PlatStampClock());
    ASSERT_TRUE(out.Record(size, digest));
    EXPECT_EQ(size, 10);
    EXPECT_EQ(digest, ContentHash("one\r\ntwo\r\n", 10));
    // A write that moved back is digested from the file written, before it takes the name.
    ASSERT_EQ(out.Open(path.c_str(), false), 0);
    out.WriteBytes("abc\n", 4);
    out.Seek(1);
    out.WriteBytes("X", 1);
    ASSERT_TRUE(out.Commit());
    ASSERT_TRUE(out.Record(size, digest));
    EXPECT_EQ(fFolder.Get("doc.txt"), "aXc\r\n");
    EXPECT_EQ(digest, ContentHash("aXc\r\n", 5));
}
