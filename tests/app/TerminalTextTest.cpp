/*
 * Feeds a table of byte strings to App::TerminalSafe and compares the whole result with the text
 * expected on a terminal.
 */
#include "app/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TerminalText, ControlBytesAndBrokenUtf8AreEscapedAndTheRestKept) {
    struct Case {
        std::string text;
        bool keepNewlines;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text, \"quoted\" and \\\\", false, "plain text, \"quoted\" and \\\\"},
        {"\x1b[2Jcleared\x07", false, "\\u001b[2Jcleared\\u0007"},
        {"tab\there\r\n", false, "tab\\u0009here\\u000d\\u000a"},
        {"two\nlines\r\n", true, "two\nlines\\u000d\n"},
        {"del\x7f", false, "del\\u007f"},
        {"\xc2\x9b"
         "31m c1 csi",
         false, "\\u009b31m c1 csi"},
        {"caf\xc3\xa9 \xe8\x9a\x8a \xf0\x9f\xa6\x9f", false, "caf\xc3\xa9 \xe8\x9a\x8a \xf0\x9f\xa6\x9f"},
        {"\x9b"
         "stray",
         false, "\\x9bstray"},
        {"cut \xe8\x9a", false, "cut \\xe8\\x9a"},
        {"overlong \xc0\xaf", false, "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", false, "surrogate \\xed\\xa0\\x80"},
        {std::string("nul\0byte", 8), false, "nul\\u0000byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(App::TerminalSafe(c.text, c.keepNewlines), c.shown);
    }
}

} // namespace
