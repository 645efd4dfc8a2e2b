/*
 * Pins down the text, length and capacity of the byte string after construction, growth,
 * assignment, editing, slicing and comparison. Capacity counts the terminating NUL, so a text of n
 * bytes needs n + 1. A buffer that is too small gives way to one of exactly the needed size, while
 * a larger one is kept for shorter text. The tests build their own strings; what the strings can
 * share is the text of empty ones, which the last test guards.
 */
#include "qv_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(QV_String, DefaultStringGrowsExactlyOneByteAtATimePastItsCapacity)
{
    QV_String s;
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Capacity(), 32);
    EXPECT_STREQ(s.CString(), "");

    s.Append('x');
    const char* buffer = s.CString();
    for (int i = 1; i < 31; i++)
        s.Append('x');
    EXPECT_EQ(s.CString(), buffer) << "31 appends fit the default buffer";
    EXPECT_EQ(s.Capacity(), 32);

    // The 32nd character needs 33 bytes with its NUL. Growth adds no slack, so the next append has
    // to grow the buffer again.
    s.Append('y');
    EXPECT_EQ(s.Capacity(), 33);
    s.Append('z');
    EXPECT_EQ(s.Capacity(), 34);
    EXPECT_EQ(s.Length(), 33);
    EXPECT_EQ(s, std::string(31, 'x').append("yz").c_str());
}

TEST(QV_String, CapacityOfCopiesAssignmentsAndReserve)
{
    QV_String s;
    s = "0123456789012345678901234567890123456789"; // 40 bytes
    EXPECT_EQ(s.Capacity(), 41);
    s = "abcdefghij";
    EXPECT_EQ(s.Capacity(), 41) << "a shorter text keeps the buffer";
    EXPECT_EQ(s, "abcdefghij");

    // A copy is sized by its text and not by the source's buffer: 10 bytes and a NUL make 11,
    // though s holds 41.
    QV_String copy(s);
    EXPECT_EQ(copy.Capacity(), 11);
    EXPECT_EQ(QV_String("abc").Capacity(), 4);

    QV_String fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.Capacity(), 32);
    EXPECT_EQ(fromNull, "");

    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Capacity(), 41) << "a null text empties but keeps the buffer";

    QV_String r("abc");
    // Reserve takes a text length without the NUL: in a capacity of 4 a length of 3 just fits,
    // while 4 needs 5 bytes.
    r.Reserve(3);
    EXPECT_EQ(r.Capacity(), 4) << "3 < 4: nothing to do";
    r.Reserve(4);
    EXPECT_EQ(r.Capacity(), 5);
    EXPECT_EQ(r, "abc");
    r.Allocate(2);
    EXPECT_EQ(r, "abc") << "a fitting Allocate keeps the contents";
    // Unlike Reserve, an Allocate that has to grow drops the text: 10 needs 11 bytes, and the
    // length falls to 0.
    r.Allocate(10);
    EXPECT_EQ(r.Capacity(), 11);
    EXPECT_EQ(r.Length(), 0);
}

TEST(QV_String, AssignmentAndAppendFromItsOwnText)
{
    QV_String s("abcdef");
    s = s;
    EXPECT_EQ(s, "abcdef");
    // Twelve bytes and a NUL need 13 against a capacity of 7, so the old buffer must stay readable
    // until its text is copied.
    s.Append(s); // grows: the source is the buffer being replaced
    EXPECT_EQ(s, "abcdefabcdef");
    // Seven bytes with the NUL move from offset 6 to 0, so byte 6 is both source and target, which
    // memcpy does not allow.
    s = s.CString() + 6; // fits: overlapping copy within the buffer
    EXPECT_EQ(s, "abcdef");
}

TEST(QV_String, NumbersAndAppends)
{
    QV_String s;
    // The smallest int has no positive counterpart, so negating it as an int before making digits
    // would overflow.
    s.SetInt(-2147483647 - 1);
    EXPECT_EQ(s, "-2147483648");
    s = "n=";
    s.AppendInt(42);
    s.Append(QV_String(","));
    s.Append(static_cast<const char*>(nullptr));
    s.Append('z');
    EXPECT_EQ(s, "n=42,z");
    s.Append('\0');
    s.InsertChar(0, '\0');
    EXPECT_EQ(s.Length(), 6) << "a NUL byte would hide the rest of the text from C-string readers";
    EXPECT_EQ(QV_String("ab") + "cd" + QV_String("ef"), "abcdef");
}

TEST(QV_String, SetFromWideTakesLowBytesAndNeverStoresNul)
{
    QV_String s("old");
    // 0x00E9 becomes E9 and 0x0141 becomes 41, an 'A'. The low byte of 0x0100 is 0, which would
    // end the text early, so '?' takes its place.
    const char16_t text[] = { u'H', 0x00E9, 0x0141, 0x0100, u'!', 0 };
    s.SetFromWide(text);
    EXPECT_EQ(s.Length(), 5);
    EXPECT_EQ(s, "H\xE9\x41?!");
    s.SetFromWide(nullptr);
    EXPECT_EQ(s, "");
}

TEST(QV_String, InPlaceEdits)
{
    QV_String s("bd");
    // A position below 0 inserts at the front and one past the end appends: bd, abd, abcd, abcde.
    s.InsertChar(-5, 'a');
    s.InsertChar(2, 'c');
    s.InsertChar(99, 'e');
    EXPECT_EQ(s, "abcde");
    // DeleteChar treats the two ends differently: -1 counts as 0 and removes the 'a', while an
    // index equal to the length removes nothing.
    s.DeleteChar(-1);
    EXPECT_EQ(s, "bcde");
    s.DeleteChar(3);
    EXPECT_EQ(s, "bcd");
    s.DeleteChar(3); // past the end: nothing
    EXPECT_EQ(s, "bcd");

    QV_String r("a,b,,c,");
    r.RemoveChar(',');
    EXPECT_EQ(r, "abc");
    EXPECT_EQ(r.Length(), 3);

    QV_String m("aZ09-\xE9\xC9");
    m.ToUpper();
    EXPECT_EQ(m, "AZ09-\xE9\xC9");
    m.ToLower();
    EXPECT_EQ(m, "az09-\xE9\xC9");
}

TEST(QV_String, TrimsUseOnlyAsciiWhiteSpace)
{
    // The A0 byte is a no-break space in Latin-1 and has to survive both trims.
    struct Case {
        const char* text;
        const char* left;
        const char* right;
    } cases[] = {
        { "ab \t\r\n", "ab \t\r\n", "ab" },
        { " \v\f\tab", "ab", " \v\f\tab" },
        { " \t\r\n\v\f", "", "" },
        { "", "", "" },
        { "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0" },
        { " x y ", "x y ", " x y" },
    };
    for (const Case& c : cases) {
        QV_String left(c.text);
        left.TrimLeft();
        EXPECT_EQ(left, c.left) << "TrimLeft of '" << c.text << "'";
        EXPECT_EQ(left.Length(), static_cast<int32_t>(std::string(c.left).size()));
        QV_String right(c.text);
        right.TrimRight();
        EXPECT_EQ(right, c.right) << "TrimRight of '" << c.text << "'";
        EXPECT_EQ(right.Length(), static_cast<int32_t>(std::string(c.right).size()));
    }
}

TEST(QV_String, PiecesLeaveTheStringUnchanged)
{
    const QV_String s("name.tar.gz");
    EXPECT_EQ(s.Left(4), "name");
    EXPECT_EQ(s.Left(0), "");
    EXPECT_EQ(s.Left(-3), "");
    EXPECT_EQ(s.Left(99), "name.tar.gz");
    EXPECT_EQ(s.Right(2), "gz");
    EXPECT_EQ(s.Right(-1), "");
    EXPECT_EQ(s.Right(99), "name.tar.gz");
    // Mid takes a start and an exclusive end, not a count. A negative start becomes 0 with the end
    // unmoved, so -4 to 2 gives two bytes.
    EXPECT_EQ(s.Mid(5, 8), "tar");
    EXPECT_EQ(s.Mid(0, 1000), "name.tar.gz");
    EXPECT_EQ(s.Mid(3, 3), "");
    EXPECT_EQ(s.Mid(8, 99), ".gz") << "an end past the text is clamped, never read";
    EXPECT_EQ(s.Mid(-4, 2), "na");
    EXPECT_EQ(s.BeforeFirst('.'), "name");
    EXPECT_EQ(s.AfterFirst('.'), "tar.gz");
    EXPECT_EQ(s.AfterLast('.'), "gz");
    EXPECT_EQ(s.WithoutExtension(), "name.tar");
    EXPECT_EQ(s.BeforeFirst('n'), "") << "found at index 0";
    // An absent character gives the same empty text as one found at index 0; FindChar tells them
    // apart with -1 and 0.
    EXPECT_EQ(s.BeforeFirst('#'), "");
    EXPECT_EQ(s.AfterFirst('#'), "");
    EXPECT_EQ(s.AfterLast('z'), "");
    // Without a dot the result is empty rather than the whole name, so a caller has to handle such
    // names itself.
    EXPECT_EQ(QV_String("README").WithoutExtension(), "");
    EXPECT_EQ(QV_String("trail.").AfterLast('.'), "");
    EXPECT_EQ(s.FindChar('.'), 4);
    EXPECT_EQ(s.FindLastChar('.'), 8);
    EXPECT_EQ(s.FindChar('#'), -1);
    EXPECT_EQ(QV_String().FindChar('a'), -1);
    EXPECT_EQ(QV_String().FindLastChar('a'), -1);
    EXPECT_EQ(s, "name.tar.gz");
}

TEST(QV_String, Field)
{
    // Fields count from 0 and empty ones keep their place: in ",x,,y," field 2 is empty and field
    // 3 is y. An index past the last field also gives empty text.
    struct Case {
        const char* text;
        int index;
        const char* expected;
    } cases[] = {
        { "a,b,c", 0, "a" },
        { "a,b,c", 1, "b" },
        { "a,b,c", 2, "c" },
        { "a,b,c", 3, "" },
        { "a,b,c", -1, "" },
        { "abc", 0, "abc" },
        { "abc", 1, "" },
        { ",x,,y,", 0, "" },
        { ",x,,y,", 1, "x" },
        { ",x,,y,", 2, "" },
        { ",x,,y,", 3, "y" },
        { ",x,,y,", 4, "" },
        { ",x,,y,", 5, "" },
        { "", 0, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QV_String(c.text).Field(c.index, ','), c.expected) << c.text << " index " << c.index;
}

TEST(QV_String, ComparisonsAreBytewise)
{
    QV_String a("abc");
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE(a == QV_String("abc"));
    EXPECT_TRUE(a != "ABC");
    EXPECT_TRUE(a != "abcd");
    EXPECT_TRUE(a != QV_String("ab"));
    EXPECT_FALSE(a != QV_String("abc"));
    EXPECT_TRUE(QV_String("\xC3\xA9") != "\xC3\x89");
    EXPECT_TRUE(QV_String() == static_cast<const char*>(nullptr));
    EXPECT_FALSE(a == static_cast<const char*>(nullptr));
}

// Empty strings share one text until written to: every way of writing into one must take room
// of its own first (a write into the shared text would crash, or show in every other empty
// string), and the capacities stay those of the growth rule.
TEST(QV_String, EveryWriteIntoAnEmptyStringTakesItsOwnRoom)
{
    struct Case {
        const char* what;
        void (*write)(QV_String&);
        const char* text;
    };
    // The lambdas capture nothing, so they convert to plain function pointers. The Allocate entry
    // stores through fBuffer directly, so Allocate must leave the shared text even when the size
    // already fits.
    const Case cases[] = {
        { "append", [](QV_String& s) { s.Append("ab"); }, "ab" },
        { "append a char", [](QV_String& s) { s.Append('a'); }, "a" },
        { "insert", [](QV_String& s) { s.InsertChar(0, 'q'); }, "q" },
        { "assign", [](QV_String& s) { s = "xyz"; }, "xyz" },
        { "assign empty", [](QV_String& s) { s = ""; }, "" },
        { "assign null", [](QV_String& s) { s = static_cast<const char*>(nullptr); }, "" },
        { "assign another empty", [](QV_String& s) { s = QV_String(); }, "" },
        { "number", [](QV_String& s) { s.SetInt(42); }, "42" },
        { "wide", [](QV_String& s) { s.SetFromWide(u"hi"); }, "hi" },
        { "wide null", [](QV_String& s) { s.SetFromWide(nullptr); }, "" },
        { "remove", [](QV_String& s) { s.RemoveChar('a'); }, "" },
        { "delete", [](QV_String& s) { s.DeleteChar(0); }, "" },
        { "trim", [](QV_String& s) { s.TrimLeft(); s.TrimRight(); }, "" },
        { "case", [](QV_String& s) { s.ToUpper(); s.ToLower(); }, "" },
        { "reserve", [](QV_String& s) { s.Reserve(4); s.Append('r'); }, "r" },
        { "allocate and fill", [](QV_String& s) { s.Allocate(2); s.fBuffer[0] = 'o'; s.fBuffer[1] = 0; s.fLength = 1; }, "o" },
        { "write through Buffer", [](QV_String& s) { s.Buffer()[0] = 0; }, "" },
    };
    for (const Case& c : cases) {
        // Three ways to be empty: made by default, copied from an empty string, built from "".
        // Capacities can differ (32 against 1), so the starting one is read before the write.
        for (int kind = 0; kind < 3; kind++) {
            QV_String made;
            QV_String copied(made);
            QV_String fromText("");
            QV_String& s = kind == 0 ? made : kind == 1 ? copied : fromText;
            const int32_t capacity = s.Capacity();
            c.write(s);
            EXPECT_STREQ(s.CString(), c.text) << c.what << " " << kind;
            EXPECT_EQ(s.Length(), int32_t(std::strlen(c.text))) << c.what << " " << kind;
            EXPECT_LT(s.Length(), s.Capacity()) << c.what << " " << kind;
            // A length below the starting capacity leaves room for the NUL, so nothing had to
            // grow. From a capacity of 1, "ab" skips this check.
            if (s.Length() < capacity) {
                EXPECT_EQ(s.Capacity(), capacity) << c.what << " keeps the capacity of its kind";
            }
            // Created after the write, so a byte that leaked into the shared text would show here.
            const QV_String other;
            EXPECT_STREQ(other.CString(), "") << c.what;
            EXPECT_EQ(other.Capacity(), 32);
        }
    }
    EXPECT_EQ(QV_String().Left(3).Capacity(), 1);
    EXPECT_EQ(QV_String("").Capacity(), 1);
    EXPECT_EQ(QV_String(nullptr).Capacity(), 32);
}
