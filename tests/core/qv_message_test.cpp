/*
 * Checks a record of named values that keeps entries in the order they were first added and stores
 * plain values as text. The Add calls either append an entry or replace the value under an
 * existing name, and the Find calls turn the text back into the wanted type. A Find result tells
 * whether the entry is there, not whether its text parsed. Nested records are held by pointer and
 * belong to the outer record, so the tests also follow who deletes them.
 */
#include "qv_message.h"

#include <set>
#include <string>
#include <vector>

#include "../support/colliding_names.h"
#include "name_hash.h"

#include <gtest/gtest.h>

TEST(QV_Message, ReplacingKeepsThePlace)
{
    QV_Message message(42);
    EXPECT_EQ(message.fWhat, 42);
    EXPECT_EQ(message.AddString("a", "1"), 1);
    EXPECT_EQ(message.AddString("b", "2"), 2);
    // Add calls return the number of entries afterwards, so replacing a leaves the count at 2.
    EXPECT_EQ(message.AddString("a", "3"), 2);
    EXPECT_EQ(message.NameAt(0), "a");
    EXPECT_EQ(message.ValueAt(0).text, "3");
    EXPECT_EQ(message.NameAt(1), "b");
    // Names are case-sensitive.
    EXPECT_EQ(message.AddString("A", "4"), 3);
}

TEST(QV_Message, CapacityDoubles)
{
    QV_Message message;
    EXPECT_EQ(message.Capacity(), 2);
    const char* names[] = { "n1", "n2", "n3", "n4", "n5" };
    // Growth happens when an entry no longer fits: the third takes capacity from 2 to 4 and the
    // fifth from 4 to 8.
    const int32_t capacities[] = { 2, 2, 4, 4, 8 };
    for (int i = 0; i < 5; i++) {
        message.AddInt(names[i], i);
        EXPECT_EQ(message.Capacity(), capacities[i]) << names[i];
    }
    for (int i = 0; i < 5; i++) {
        int32_t value = -1;
        ASSERT_TRUE(message.FindInt(names[i], value));
        EXPECT_EQ(value, i);
    }
}

// Around and far past the size from which the names are indexed: every name is found, a name
// added again replaces its value in its first place, and the entries keep their first order.
TEST(QV_Message, ManyEntriesKeepTheirOrderAndEachNameItsPlace)
{
    for (const int32_t count : { 8, 9, 17, 5000 }) {
        SCOPED_TRACE(count);
        QV_Message message;
        for (int32_t i = 0; i < count; i++)
            message.AddInt((std::string("k") + std::to_string(i)).c_str(), i);
        // Each third name is added again with its negated number: k3 goes from 3 to -3 while the
        // count stays the same, which shows that the lookup found the old entry instead of
        // appending.
        for (int32_t i = 0; i < count; i += 3)
            EXPECT_EQ(message.AddInt((std::string("k") + std::to_string(i)).c_str(), -i), count);
        ASSERT_EQ(message.Count(), count);
        for (int32_t i = 0; i < count; i++) {
            const std::string name = std::string("k") + std::to_string(i);
            EXPECT_EQ(message.NameAt(i), name.c_str());
            int32_t value = 0;
            ASSERT_TRUE(message.FindInt(name.c_str(), value)) << name;
            EXPECT_EQ(value, i % 3 == 0 ? -i : i);
        }
        // The three misses are the first unused name, a name in the wrong case and an empty one. A
        // failed find must leave the caller's variable as it was, hence the 7.
        int32_t unchanged = 7;
        EXPECT_FALSE(message.FindInt((std::string("k") + std::to_string(count)).c_str(), unchanged));
        EXPECT_FALSE(message.FindInt("K1", unchanged));
        EXPECT_FALSE(message.FindInt("", unchanged));
        EXPECT_EQ(unchanged, 7);
        // A text taken from the record's own entry while it grows and is indexed again.
        const char* text = nullptr;
        // k1 was skipped by the replacing loop, as 1 is not a multiple of 3, so its text is still
        // "1".
        ASSERT_TRUE(message.FindString("k1", &text));
        while (message.Count() < message.Capacity())
            message.AddString(("fill" + std::to_string(message.Count())).c_str(), "x");
        // The record is now exactly full, so this add has to grow while its argument still points
        // into the old storage. With 9 entries, for example, seven fillers bring it to its
        // capacity of 16 first.
        message.AddString("copied", text);
        QV_String copy;
        ASSERT_TRUE(message.FindString("copied", copy));
        EXPECT_EQ(copy, "1");
    }
}

// Names made to share the slots of a plain hash (a settings file may hold any names) spread over
// the index as any names do, so that reading them is never quadratic; each is still found.
TEST(QV_Message, NamesMadeToCollideSpreadOverTheIndex)
{
    const std::vector<std::string> names = colliding_names::CollidingNames(16384);
    // The set counts distinct slots. The mask 0x7fff keeps the low 15 bits, which gives 32,768
    // slots, two for each name. The limit of 12,000 stays about 900 below the random average, so
    // an ordinary spread passes while clustering fails.
    std::set<uint32_t> slots;
    for (const std::string& name : names)
        slots.insert(KeyedNameHash(name.c_str()) & 0x7fff);
    // At random, 16,384 names take about 12,900 of 32,768 slots; the plain hash puts them in one.
    EXPECT_GT(slots.size(), 12000u);
    QV_Message message;
    for (size_t i = 0; i < names.size(); i++)
        message.AddInt(names[i].c_str(), int32_t(i));
    ASSERT_EQ(message.Count(), int32_t(names.size()));
    for (const size_t i : { size_t(0), names.size() / 2, names.size() - 1 }) {
        int32_t value = -1;
        EXPECT_TRUE(message.FindInt(names[i].c_str(), value));
        EXPECT_EQ(value, int32_t(i));
    }
}

TEST(QV_Message, TextFromItsOwnEntrySurvivesGrowth)
{
    QV_Message message;
    message.AddString("first", "shared text");
    message.AddString("second", "x");
    const char* text = nullptr;
    ASSERT_TRUE(message.FindString("first", &text));
    // The third entry exceeds the starting capacity of 2, so the text must be copied before the
    // storage it lies in is given up.
    message.AddString("third", text);
    QV_String copy;
    ASSERT_TRUE(message.FindString("third", copy));
    EXPECT_EQ(copy, "shared text");
}

TEST(QV_Message, StoredTextForms)
{
    QV_Message message;
    message.AddBool("yes", true);
    message.AddBool("no", false);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the lowest value
    // has no direct int literal.
    message.AddInt("int", -2147483647 - 1);
    message.AddFloat("float", 0.25f);
    // Both floats are exact in binary, 0.25 as a power of two and 1234567 as a whole number below
    // 2^24, so the six printed decimals show no rounding.
    message.AddFloat("big", 1234567.0f);
    message.AddColor("color", { 1, 20, 255, 0 });
    message.AddPoint("point", -3, 40);
    const struct {
        const char* name;
        const char* text;
    } expected[] = {
        { "yes", "TRUE" },
        { "no", "FALSE" },
        { "int", "-2147483648" },
        { "float", "0.250000" },
        { "big", "1234567.000000" },
        { "color", "1 20 255 0" },
        { "point", "-3 40" },
    };
    for (const auto& e : expected) {
        QV_String text;
        ASSERT_TRUE(message.FindString(e.name, text)) << e.name;
        EXPECT_EQ(text, e.text) << e.name;
    }
}

TEST(QV_Message, FindBoolReadsTrueOrOneInAnyCase)
{
    struct Case {
        const char* text;
        bool value;
    } cases[] = {
        { "TRUE", true },
        { "true", true },
        { "True", true },
        { "1", true },
        { "yes", false },
        { "0", false },
        { "", false },
        { "true ", false },
    };
    QV_Message message;
    for (const Case& c : cases) {
        message.AddString("flag", c.text);
        // Starting from the opposite value proves that FindBool wrote its result. The whole text
        // is compared, so "true " with a trailing space reads as false, though the entry still
        // counts as found.
        bool value = !c.value;
        ASSERT_TRUE(message.FindBool("flag", value));
        EXPECT_EQ(value, c.value) << c.text;
    }
    bool untouched = true;
    EXPECT_FALSE(message.FindBool("missing", untouched));
    EXPECT_TRUE(untouched);
}

TEST(QV_Message, NumbersThatDoNotParseLeaveTheOutput)
{
    QV_Message message;
    message.AddString("word", "abc");
    message.AddString("int", " -17xyz");
    message.AddString("float", "2.5e1 rest");
    int32_t number = 9;
    float value = 9;
    // Found but not a number: the call returns true and the 9 stays. Callers can therefore preset
    // a default before the find.
    EXPECT_TRUE(message.FindInt("word", number));
    EXPECT_EQ(number, 9);
    EXPECT_TRUE(message.FindFloat("word", value));
    EXPECT_EQ(value, 9);
    // Leading blanks are skipped and parsing stops at the first character that does not fit, so "
    // -17xyz" gives -17 and "2.5e1 rest" gives 25.
    EXPECT_TRUE(message.FindInt("int", number));
    EXPECT_EQ(number, -17);
    EXPECT_TRUE(message.FindFloat("float", value));
    EXPECT_EQ(value, 25.0f);
    EXPECT_FALSE(message.FindInt("missing", number));
    EXPECT_FALSE(message.FindFloat("missing", value));
    EXPECT_EQ(number, -17);
    // Numbers that are not finite are refused as words are.
    for (const char* text : { "nan", "-inf", "infinity", "1e999" }) {
        message.AddString("odd", text);
        EXPECT_TRUE(message.FindFloat("odd", value));
        EXPECT_EQ(value, 25.0f) << text;
    }
}

TEST(QV_Message, FindColorClamps)
{
    QV_Message message;
    message.AddString("color", "300 -5 128 255");
    message.AddString("short", "10 20");
    rgb_color color { 7, 7, 7, 7 };
    // Values outside 0 to 255 are limited to the nearer end, so 300 becomes 255 and -5 becomes 0
    // rather than wrapping round to other byte values.
    ASSERT_TRUE(message.FindColor("color", color));
    EXPECT_EQ(color.r, 255);
    EXPECT_EQ(color.g, 0);
    EXPECT_EQ(color.b, 128);
    EXPECT_EQ(color.a, 255);
    // Components the text does not give keep their value.
    color = { 7, 7, 7, 7 };
    ASSERT_TRUE(message.FindColor("short", color));
    EXPECT_EQ(color.r, 10);
    EXPECT_EQ(color.g, 20);
    EXPECT_EQ(color.b, 7);
    EXPECT_EQ(color.a, 7);
    EXPECT_FALSE(message.FindColor("missing", color));
}

TEST(QV_Message, NestedRecordsAreOwned)
{
    QV_Message message;
    QV_Message* inner = new QV_Message(5);
    inner->AddString("k", "v");
    // The outer record takes ownership here, so inner must not be deleted by the test. Its text
    // form is the fixed word "msg", and FindMessage hands back the same pointer, not a copy.
    message.AddMessage("inner", inner);
    QV_String text;
    ASSERT_TRUE(message.FindString("inner", text));
    EXPECT_EQ(text, "msg");
    QV_Message* found = nullptr;
    ASSERT_TRUE(message.FindMessage("inner", &found));
    EXPECT_EQ(found, inner);

    // Growing moves the nested records; replacing one deletes the old one (leak-checked).
    message.AddString("a", "1");
    message.AddString("b", "2");
    ASSERT_TRUE(message.FindMessage("inner", &found));
    EXPECT_EQ(found, inner);
    // Adding the pointer already stored must not delete it, or the entry would be left pointing at
    // a dead record.
    message.AddMessage("inner", found);
    // This deletes the first nested record, so inner and found dangle until the next FindMessage
    // sets found again.
    message.AddMessage("inner", new QV_Message(6));
    ASSERT_TRUE(message.FindMessage("inner", &found));
    EXPECT_EQ(found->fWhat, 6);

    // A plain value in its place drops the nested record.
    message.AddString("inner", "text");
    EXPECT_FALSE(message.FindMessage("inner", &found));
    EXPECT_FALSE(message.FindMessage("a", &found));
}

TEST(QV_Message, MeshAddressKeepsAllItsBits)
{
    QV_Message message;
    M_Mesh* none = nullptr;
    EXPECT_FALSE(message.FindMesh(&none));
    // The address is only carried about, not dereferenced. It needs 47 bits; kept in 32 it would
    // come back as 0x12345678.
    M_Mesh* mesh = reinterpret_cast<M_Mesh*>(static_cast<uintptr_t>(0x7fff12345678));
    message.AddMesh(mesh);
    M_Mesh* back = nullptr;
    ASSERT_TRUE(message.FindMesh(&back));
    EXPECT_EQ(back, mesh);
    QV_String text;
    // AddMesh takes no name: the entry goes under "mesh" and is visible as text like other values.
    ASSERT_TRUE(message.FindString("mesh", text));
}
