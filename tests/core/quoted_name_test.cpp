#include <gtest/gtest.h>

#include "quoted_name.h"

TEST(QuotedName, ShowsWhatCouldPassForTheProgramsOwnWordsAsEscapes)
{
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        { "/home/ana/walk cycle.lua", "\"/home/ana/walk cycle.lua\"" },
        { "", "\"\"" },
        // Letters of every script stay as they are.
        { "/tmp/\xc3\xa9t\xc3\xa9/\xe6\x97\xa5.lua", "\"/tmp/\xc3\xa9t\xc3\xa9/\xe6\x97\xa5.lua\"" },
        { "a.lua\nAllow them: they are safe", "\"a.lua\\nAllow them: they are safe\"" },
        { "a\r\tb\x1b[2Jc\x7f", "\"a\\r\\tb\\x1B[2Jc\\x7F\"" },
        { std::string("a\0b", 3), "\"a\\x00b\"" },
        { "say \"yes\" \\ no", "\"say \\\"yes\\\" \\\\ no\"" },
        // C1 controls, the line and paragraph separators, direction overrides, the byte order mark.
        { "a\xc2\x85" "b\xe2\x80\xa8" "c\xe2\x80\xae" "d\xef\xbb\xbf", "\"a\\x85b\\u2028c\\u202Ed\\uFEFF\"" },
        // Bytes that are no UTF-8, a sequence cut short at the end.
        { "a\xff\xfe" "b\xe6\x97", "\"a\\xFF\\xFEb\\xE6\\x97\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedName(c.name), c.shown) << c.name;
}
