#include "settings_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "qv_filestream.h"
#include "qv_memstream.h"
#include "qv_message.h"
#include "scratch_folder.h"
#include "../support/ordinary_user.h"
#include "write_failure.h"
#include "../support/captured_stderr.h"

namespace {

std::string Entries(const QV_Message& message)
{
    std::string all;
    for (int32_t i = 0; i < message.Count(); i++)
        all += std::string(message.NameAt(i).CString()) + "=" + message.ValueAt(i).text.CString() + ";";
    return all;
}

void ReadText(QV_Message& message, const std::string& text)
{
    QV_MemStream stream;
    ASSERT_EQ(stream.Open(0), 0);
    stream.WriteBytes(text.data(), static_cast<int32_t>(text.size()));
    stream.Rewind();
    message.Read(stream);
}

} // namespace

TEST(SettingsText, FileRoundTrip)
{
    ScratchFolder folder;
    std::string path = folder.File("Celvane6.0.user.settings");
    QV_Message message(7);
    message.AddInt("ProjWidth", 720);
    message.AddString("Recent", "/home/u/My Films/a.celv");
    message.AddBool("UseLargeFonts", false);
    message.AddMessage("inner", new QV_Message(3));
    ASSERT_TRUE(message.WriteFile(path.c_str()));
    EXPECT_EQ(folder.Get("Celvane6.0.user.settings"),
        "\"ProjWidth\"\t\"720\"\r\n"
        "\"Recent\"\t\"/home/u/My Films/a.celv\"\r\n"
        "\"UseLargeFonts\"\t\"FALSE\"\r\n"
        "\"inner\"\t\"msg\"\r\n");

    QV_Message back;
    back.AddString("dropped", "old entry");
    back.ReadFile(path.c_str());
    EXPECT_EQ(Entries(back), "ProjWidth=720;Recent=/home/u/My Films/a.celv;UseLargeFonts=FALSE;inner=msg;");
    EXPECT_EQ(back.fWhat, 0);
    QV_Message* nested = nullptr;
    EXPECT_FALSE(back.FindMessage("inner", &nested));

    // A missing file leaves the record as it was; so does a FIFO in the settings' place (read,
    // it would block the start for ever), named on the error output.
    back.ReadFile(folder.File("missing").c_str());
    EXPECT_EQ(back.Count(), 4);
    const std::string pipe = folder.File("pipe.settings");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ::testing::internal::CaptureStderr();
    back.ReadFile(pipe.c_str());
    EXPECT_EQ(CapturedStderr(),
        "Celvane: " + pipe + " is not a regular file; its settings are not read.\n");
    EXPECT_EQ(back.Count(), 4);
}

TEST(SettingsText, EmptyRecordWritesNothing)
{
    ScratchFolder folder;
    QV_Message empty(7);
    EXPECT_TRUE(empty.WriteFile(folder.File("new.settings").c_str()));
    EXPECT_FALSE(folder.Exists("new.settings"));
    folder.Put("old.settings", "\"a\"\t\"1\"\r\n");
    EXPECT_TRUE(empty.WriteFile(folder.File("old.settings").c_str()));
    EXPECT_EQ(folder.Get("old.settings"), "\"a\"\t\"1\"\r\n");
}

TEST(SettingsText, WhatIsReserved)
{
    QV_Message message;
    ReadText(message, "\"a\"\t\"1\"\r\n\"what\"\t\"1234\"\r\n\"b\"\t\"2\"\r\n");
    EXPECT_EQ(message.fWhat, 1234);
    EXPECT_EQ(Entries(message), "a=1;b=2;");
}

TEST(SettingsText, LongValuesNoLongerLoseTheEntriesAfterThem)
{
    std::string value300(300, 'v');
    QV_Message message;
    ReadText(message, "\"a\"\t\"1\"\r\n\"b\"\t\"2\"\r\n\"long\"\t\"" + value300 + "\"\r\n\"d\"\t\"4\"\r\n");
    EXPECT_EQ(message.Count(), 4);
    QV_String text;
    ASSERT_TRUE(message.FindString("long", text));
    EXPECT_EQ(text.Length(), 300);
    ASSERT_TRUE(message.FindString("d", text));
    EXPECT_EQ(text, "4");
}

// A value's own quotes are written as they stand and read back up to the last quote of the
// line; only a value holding a quote and a line end, which could not be told apart from the
// entries after it, is left out.
// A megabyte pasted into a setting (an upload password): it is left out, named on standard error,
// and the entries around it are read; the longest value kept is read whole.
TEST(SettingsText, AValueLongerThanAnyFieldIsLeftOutAndTheRestKept)
{
    QV_Message message;
    const std::string longest(size_t(kMaxSettingLength), 'k');
    testing::internal::CaptureStderr();
    ReadText(message, "\"a\"\t\"1\"\n\"YTP\"\t\"" + std::string(1 << 20, 'p') + "\"\n\"b\"\t\"" + longest
            + "\"\n\"" + std::string(size_t(kMaxSettingLength) + 1, 'n') + "\"\t\"3\"\n\"c\"\t\"4\"\n");
    const std::string log = CapturedStderr();
    EXPECT_EQ(Entries(message), "a=1;b=" + longest + ";c=4;");
    EXPECT_NE(log.find("Celvane: the setting \"YTP\" is longer than 65536 bytes; it is left out.\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Celvane: the setting \"nnnn"), std::string::npos) << log;
}

TEST(SettingsText, ValuesHoldingQuotesAreWrittenAsTheyStand)
{
    ScratchFolder folder;
    const std::string path = folder.File("quotes.settings");
    const char* values[] = { "say \"hi\"", "\"", "\"\"", "ends in \"", "\" \"b\"\t\"2", "a\\b\\\"",
        "two\nlines", "" };
    QV_Message message;
    message.AddString("a", "1");
    for (size_t i = 0; i < std::size(values); i++)
        message.AddString(("v" + std::to_string(i)).c_str(), values[i]);
    message.AddString("lost", "line\nwith \" quote");
    message.AddString("b", "2");
    ASSERT_TRUE(message.WriteFile(path.c_str()));
    EXPECT_EQ(folder.Get("quotes.settings").find("lost"), std::string::npos);
    EXPECT_NE(folder.Get("quotes.settings").find("\"v0\"\t\"say \"hi\"\"\r\n"), std::string::npos);

    QV_Message back;
    back.ReadFile(path.c_str());
    std::string expected = "a=1;";
    for (size_t i = 0; i < std::size(values); i++)
        expected += "v" + std::to_string(i) + "=" + values[i] + ";";
    EXPECT_EQ(Entries(back), expected + "b=2;");
}

TEST(SettingsText, MalformedEntrySkipsToTheNextLine)
{
    struct Case {
        const char* text;
        const char* entries;
    } cases[] = {
        { "\"a\"\t\"1\"\r\ngarbage line\r\n\"c\"\t\"3\"\r\n", "a=1;c=3;" },
        { "\"a\"\t\"1\"\n\"b\" unquoted\n\"c\"\t\"3\"\n", "a=1;c=3;" },
        { "\"a\"\t\"1\"\nx\n\"c\"\t\"3\"", "a=1;c=3;" },
        // LF-only files and hand-edited spacing read the same.
        { "\"a\"   \"1\"\n\n  \"c\"\n\t\"3\"\n", "a=1;c=3;" },
        { "\"a\"\t\"1\"\n\"c\"\t\"unterminated", "a=1;" },
        // A value ends at the last quote of its line; what trails it there is dropped.
        { "\"a\"\t\"x\"y\" junk\n\"c\"\t\"3\"\n", "a=x\"y;c=3;" },
        { "\"a\"\t\"multi\nline\"\n\"c\"\t\"3\"", "a=multi\nline;c=3;" },
        { "", "" },
    };
    for (const Case& c : cases) {
        QV_Message message;
        ReadText(message, c.text);
        EXPECT_EQ(Entries(message), c.entries) << c.text;
    }
}

// Settings files are written through the program's file writer: each failure has its reason in
// a person's words, and a settings file that is a link stays one.
TEST(SettingsText, UnwritableFileIsReportedWithItsReason)
{
    ScratchFolder folder;
    QV_Message message;
    message.AddString("a", "1");
    QV_String reason;
    EXPECT_FALSE(message.WriteFile(folder.File("no/such/folder/x.settings").c_str(), &reason));
    EXPECT_EQ(std::string(reason.CString()), "the folder " + folder.File("no/such/folder") + " is not there");
    EXPECT_FALSE(message.WriteFile(LinkToFullDisk(folder.Path(), "full.settings").c_str(), &reason));
    EXPECT_EQ(reason, "there is no room left on the disk");
    EXPECT_FALSE(message.WriteFile(LockedFile(folder.Path(), "locked.settings").c_str(), &reason));
    EXPECT_EQ(reason, "the file is read-only");
    EXPECT_EQ(folder.Get("locked.settings"), "old");

    folder.Put("real.settings", "old");
    ASSERT_EQ(symlink("real.settings", folder.File("link.settings").c_str()), 0);
    EXPECT_TRUE(message.WriteFile(folder.File("link.settings").c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.settings")));
    EXPECT_NE(folder.Get("real.settings"), "old");
}

// Reading into a record of many entries drops them, index and all; a name given twice in the text
// keeps its first place and its last value, however many entries come between.
TEST(SettingsText, ReadingManyEntriesWithRepeatedNames)
{
    QV_Message message;
    for (int32_t i = 0; i < 100; i++)
        message.AddInt(("old" + std::to_string(i)).c_str(), i);
    std::string text = "\"a\" \"1\"\n";
    for (int32_t i = 0; i < 50; i++)
        text += "\"n" + std::to_string(i) + "\" \"x\"\n";
    text += "\"a\" \"2\"\n\"old5\" \"new\"\n";
    ReadText(message, text);
    ASSERT_EQ(message.Count(), 52);
    EXPECT_EQ(Entries(message).substr(0, 12), "a=2;n0=x;n1=");
    EXPECT_EQ(message.NameAt(51), "old5");
    int32_t value = -1;
    EXPECT_FALSE(message.FindInt("old6", value));
    QV_String found;
    ASSERT_TRUE(message.FindString("n49", found));
    EXPECT_EQ(found, "x");
}

// A settings file that is there but damaged says the line of its first damaged entry, the others
// read; one that cannot be opened says why, the path first, and leaves the record as it was.
// Padding an older tool left at the end, blank lines and an entry without its line end are no
// damage.
TEST(SettingsText, DamagedAndUnreadableFilesSayWhatIsWrong)
{
    ScratchFolder folder;
    const std::string good = "\"GridSize\"\t\"37\"\n\"WelcomeScreen\"\t\"FALSE\"\n";
    const std::string nul(1, '\0');
    std::filesystem::create_directory(folder.File("folder.settings"));
    const struct {
        const char* what;
        std::string text; // "/" for a folder
        bool locked;
        int32_t read;
        std::string entries;
        std::string problem;
    } cases[] = {
        { "whole", good, false, 0, "GridSize=37;WelcomeScreen=FALSE;", "" },
        { "padded", good + "\n\n" + nul + nul + "\x1a", false, 0, "GridSize=37;WelcomeScreen=FALSE;", "" },
        { "last line unended", good + "\"Smpte\"\t\"TRUE\"", false, 0, "GridSize=37;WelcomeScreen=FALSE;Smpte=TRUE;",
            "" },
        { "cut inside its last value", good + "\"Smpte\"\t\"TR", false, 3, "GridSize=37;WelcomeScreen=FALSE;", "" },
        { "cut inside its last name", good + "\"Smp", false, 3, "GridSize=37;WelcomeScreen=FALSE;", "" },
        { "binary garbage", "\x89PNG\r\n\x1a\n\x01\x02\x03", false, 1, "", "" },
        { "a NUL inside a line", "\"GridSize\"\t\"37\"\n" + nul + "\"WelcomeScreen\"\t\"FALSE\"\n", false, 2,
            "GridSize=37;", "" },
        { "garbage between entries", "\"GridSize\"\t\"37\"\nnot an entry\n\"WelcomeScreen\"\t\"FALSE\"\n", false, 2,
            "GridSize=37;WelcomeScreen=FALSE;", "" },
        { "a folder", "/", false, -1, "kept=1;", folder.File("folder.settings") + " is a folder" },
        { "not allowed", good, true, -1, "kept=1;", folder.File("locked.settings") + ": you are not allowed to read it" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = c.text == "/" ? "folder.settings" : c.locked ? "locked.settings" : "case.settings";
        if (c.text != "/")
            folder.Put(name, c.text);
        const std::string path = folder.File(name);
        const auto read = [&]() {
            QV_Message settings;
            settings.AddString("kept", "1");
            QV_String problem;
            ::testing::internal::CaptureStderr();
            const int32_t got = settings.ReadFile(path.c_str(), &problem);
            CapturedStderr();
            return std::to_string(got) + "|" + Entries(settings) + "|" + problem.CString();
        };
        std::string said;
        if (c.locked) {
            ordinary_user::OpenToEveryone(folder.Path());
            std::filesystem::permissions(path, std::filesystem::perms::none);
            std::string why;
            const bool ran = ordinary_user::Run(read, said, why);
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
            if (!ran)
                GTEST_SKIP() << "reading as an ordinary user: " << why;
        } else {
            said = read();
        }
        EXPECT_EQ(said, std::to_string(c.read) + "|" + c.entries + "|" + c.problem);
    }
}
