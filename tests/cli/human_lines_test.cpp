// The lines people read, fitted to the console: a header, then each row in
// the width it is given, names cut with the ellipsis and the message at the
// end or on lines of its own.
#include "cli/console_style.h"
#include "cli/human_lines.h"
#include "cli/row_order.h"
#include "cli/text_width.h"
#include "tests/cli/sample_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds a style with only the console width set; every other field keeps its default, which the
// 60-column case below shows to be the "…" ellipsis.
HumanStyle Style(size_t width) {
    HumanStyle style;
    style.Width = width;
    return style;
}

// Every line at most width characters, none ending in a space.
void ExpectWithin(const std::string& text, size_t width) {
    // TextLines splits the text at its line ends, so a wrapped message line is checked on its own
    // as well as the row itself.
    for (const std::string& line : TextLines(text)) {
        EXPECT_LE(TextWidth(line), width) << "[" << line << "]";
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "[" << line << "]";
    }
}

// Without its spaces and line ends: what went onto lines of its own, broken
// where it had to be, is all there.
std::string Squeezed(std::string text) {
    // Removing every space and line end lets the test find the whole message even where wrapping
    // put a line end between two words or broke a long word apart.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }),
               text.end());
    return text;
}

// Exactly 30 characters, so it fills a 30-wide target column and must be cut in any narrower one.
const char kThirty[] = "printer-in-the-back-office-007";

// Starts from the sample result and replaces only the fields that change the row's width or its
// message.
TargetResult Row(const char* target, const char* name, const char* message, const char* detail,
                 int tries) {
    TargetResult r = GetResult();
    r.Target = target;
    r.Name = name;
    r.Message = message;
    r.Detail = detail;
    r.Tries = tries;
    return r;
}

struct ResultRow {
    const char* what;
    TargetResult result;
};

// what the row shows, the result
const ResultRow kRows[] = {
    {"short", GetResult()},
    {"30 characters", Row(kThirty, "KV-X7310IV", "Getting information was successful.", "", 1)},
    {"long printer name", Row("10.0.0.5", "KV-X7310IV AT THE FRONT COUNTER NEAR THE DOOR",
                              "Getting information was successful.", "", 1)},
    {"UTF-8 names", Row("k\xc3\xbc" "chendrucker-caf\xc3\xa9-\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",
                        "K\xc3\xbc" "chendrucker \xc3\x84\xc3\x96\xc3\x9c \xe2\x82\xac\xe2\x82\xac",
                        "Getting information was successful.", "", 1)},
    {"escapes in a long name", Row("10.0.0.5", "\x1b[2J\xe2\x80\xae and then a long name",
                                   "Getting information was successful.", "", 1)},
    {"long message with detail",
     Row("10.0.0.5", "KV-X7310IV",
         "Interrupted after the new setting was sent; the printer restarts with it. Check it "
         "with get.",
         "the connection was reset", 3)},
    {"one long word", Row("10.0.0.5", "KV-X7310IV", "Failed.",
                          "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                          "xxxxxxxxxxxxxxxxxxxx",
                          1)},
};

TEST(HumanLines, EveryLineFitsTheConsoleAndTheMessageIsWhole) {
    // Nine layouts: three console widths, each with a target column narrower than, equal to and
    // wider than the 30-character target.
    for (size_t width : {80u, 60u, 40u}) {
        for (size_t targetWidth : {8u, 30u, 48u}) {
            ExpectWithin(ResultHeader(targetWidth, Style(width)), width);
            for (const ResultRow& row : kRows) {
                SCOPED_TRACE(std::string(row.what) + " at " + std::to_string(width));
                TargetResult r = row.result;
                const std::string text = HumanLine(r, targetWidth, Style(width));
                ExpectWithin(text, width);
                EXPECT_NE(std::string::npos, Squeezed(text).find(Squeezed(MessageText(r)))) << text;
                // The same row again with an address, which may be shown beside the target as
                // "target (address)" and must still fit.
                r.Address = "10.20.30.40";
                ExpectWithin(HumanLine(r, targetWidth, Style(width)), width);
            }
        }
    }
}

TEST(HumanLines, RowsAt80And60Columns) {
    struct Case {
        TargetResult result;
        size_t targetWidth, width;
        const char* header;
        const char* lines;
    };
    // The failed row: Ms 3005 shows as "3.00 s", and its detail and three tries go in parentheses
    // after the message, wrapped at 80 with the 4-space indent.
    TargetResult failed = Row("10.0.0.77", "", "This utility can't open communication port.",
                              "no answer on UDP 3289 within 3 s", 3);
    failed.Ok = false;
    failed.Model = -1;
    failed.HasName = false;
    failed.Ms = 3005;
    TargetResult named = Row(kThirty, "KV-X7310IV", "Getting information was successful.", "", 1);
    named.Address = "10.20.30.40";
    TargetResult shortNamed = named;
    shortNamed.Target = "prn-back";
    TargetResult printed = Row("COM3", "", "Test print was successful.", "", 1);
    printed.Model = -1;
    printed.HasName = false;
    printed.Ms = 350;
    // result, target column, console width, header, row
    const Case cases[] = {
        {printed, 4, 80, "TARGET  RESULT  MODEL        NAME            TIME      MESSAGE",
         "COM3    ok      -            -               0.35 s\n"
         "    Test print was successful."},
        {GetResult(), 10, 80,
         "TARGET      RESULT  MODEL        NAME            TIME      MESSAGE",
         "10.0.0.5    ok      KV-X7310IV   \"KV-X7310IV\"    1.23 s\n"
         "    Getting information was successful."},
        {failed, 10, 80, "TARGET      RESULT  MODEL        NAME            TIME      MESSAGE",
         "10.0.0.77   FAILED  -            -               3.00 s\n"
         "    This utility can't open communication port. (no answer on UDP 3289 within 3\n"
         "    s; after 3 tries)"},
        {Row(kThirty, "KV-X7310IV", "Getting information was successful.", "", 1), 30, 80,
         "TARGET                          RESULT  MODEL        NAME            TIME",
         "printer-in-the-back-office-007  ok      KV-X7310IV   \"KV-X7310IV\"    1.23 s\n"
         "    Getting information was successful."},
        // No room for the address beside the name: the name alone, whole.
        {named, 48, 80, "TARGET                             RESULT  MODEL        NAME            TIME",
         "printer-in-the-back-office-007     ok      KV-X7310IV   \"KV-X7310IV\"    1.23 s\n"
         "    Getting information was successful."},
        {shortNamed, 23, 80,
         "TARGET                   RESULT  MODEL        NAME            TIME      MESSAGE",
         "prn-back (10.20.30.40)   ok      KV-X7310IV   \"KV-X7310IV\"    1.23 s\n"
         "    Getting information was successful."},
        {Row(kThirty, "KV-X7310IV AT THE DOOR", "Getting information was successful.", "", 1),
         30, 60, "TARGET         RESULT  MODEL        NAME            TIME",
         "printer-in-t\xe2\x80\xa6  ok      KV-X7310IV   \"KV-X7310IV \xe2\x80\xa6\"  1.23 s\n"
         "    Getting information was successful."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.Target + " at " + std::to_string(c.width));
        EXPECT_EQ(c.header, ResultHeader(c.targetWidth, Style(c.width)));
        EXPECT_EQ(c.lines, HumanLine(c.result, c.targetWidth, Style(c.width)));
    }
}

TEST(HumanLines, TheMessageCarriesItsDetailAndTries) {
    struct Case {
        const char* detail;
        int tries;
        const char* text;
    };
    // detail, tries, the message as shown
    const Case cases[] = {
        {"", 1, "Communication error."},
        {"the connection was reset", 1, "Communication error. (the connection was reset)"},
        {"", 2, "Communication error. (after 2 tries)"},
        {"TCP 9100 refused", 4, "Communication error. (TCP 9100 refused; after 4 tries)"},
    };
    // Detail and tries join in one parenthesis, separated by "; ". A single try adds nothing, and
    // an empty detail adds nothing.
    for (const Case& c : cases)
        EXPECT_EQ(c.text, MessageText(Row("10.0.0.5", "", "Communication error.", c.detail,
                                          c.tries)));
}

// A worker parses what the network sent; one that was subverted writes
// what it likes into its message and detail. On the console none of it
// may retitle the window, erase the row or move back over it.
TEST(HumanLines, AWorkersMessageAndDetailCannotSteerTheConsole) {
    struct Case {
        const char* what;
        std::string message;
        std::string detail;
        const char* shown; // the message as MessageText gives it
    };
    const std::string retitle = "\x1b]0;pwned\x07\x1b[2K\rok";
    // what, message, detail, the message as shown
    const Case cases[] = {
        {"escape, bell and return in the message", retitle, "",
         "\\u001b]0;pwned\\u0007\\u001b[2K\\u000dok"},
        {"the same in the detail", "Communication error.", retitle,
         "Communication error. (\\u001b]0;pwned\\u0007\\u001b[2K\\u000dok)"},
        {"a line feed, a C1 CSI and a right-to-left override", "a\nb\xc2\x9b" "2Jc",
         "\xe2\x80\xae" "ko",
         "a\\u000ab\\u009b2Jc (\\u202eko)"},
        {"a backslash stays readable as one", "a\\b", "", "a\\\\b"},
    };
    // The row is marked failed so that the message is shown, then written at two widths to see
    // that wrapping does not bring back any raw control byte.
    for (const Case& c : cases) {
        TargetResult r = Row("10.0.0.5", "KV-X7310IV", "", "", 1);
        r.Ok = false;
        r.Message = c.message;
        r.Detail = c.detail;
        EXPECT_EQ(c.shown, MessageText(r)) << c.what;
        for (size_t width : {80u, 40u}) {
            const std::string line = HumanLine(r, 8, Style(width));
            // No byte below 0x20 may appear except the line ends that the wrapping itself inserts.
            for (char b : line)
                EXPECT_TRUE(static_cast<unsigned char>(b) >= 0x20 || b == '\n')
                    << c.what << ": byte " << int(b) << " in [" << line << "]";
            // The two-byte C1 control and the three-byte direction override are checked as byte
            // sequences, since they lie above 0x20.
            EXPECT_EQ(std::string::npos, line.find("\xc2\x9b")) << c.what;
            EXPECT_EQ(std::string::npos, line.find("\xe2\x80\xae")) << c.what;
        }
    }
}

// The quotes count toward the width. "KV-X7310IV-FRONT" is 16 + 2 > 14, so it keeps 11 characters
// and "…", or 9 characters and "...", to end at exactly 14.
TEST(HumanLines, ANameIsCutBetweenCharactersAndKeepsItsQuotes) {
    struct Case {
        std::string name;
        size_t width;
        const char* ellipsis;
        std::string shown;
    };
    // name, width, ellipsis, as shown
    const Case cases[] = {
        {"KV-X7310IV", 14, "\xe2\x80\xa6", "\"KV-X7310IV\""},
        {"KV-X7310IV-FRONT", 14, "\xe2\x80\xa6", "\"KV-X7310IV-\xe2\x80\xa6\""},
        {"KV-X7310IV-FRONT", 14, "...", "\"KV-X7310I...\""},
        // an escape is never split: it goes whole or not at all
        {"ab\x1b[2J", 10, "\xe2\x80\xa6", "\"ab\xe2\x80\xa6\""},
        {"ab\x1b[2J", 11, "\xe2\x80\xa6", "\"ab\\u001b\xe2\x80\xa6\""},
        {"\xc3\x84\xc3\x96\xc3\x9c\xc3\x84\xc3\x96\xc3\x9c", 6, "\xe2\x80\xa6",
         "\"\xc3\x84\xc3\x96\xc3\x9c\xe2\x80\xa6\""},
    };
    // Checked twice: the exact text, and that its width really stays within the limit.
    for (const Case& c : cases) {
        EXPECT_EQ(c.shown, HumanString(c.name, c.width, c.ellipsis)) << c.shown;
        EXPECT_LE(TextWidth(HumanString(c.name, c.width, c.ellipsis)), c.width) << c.shown;
    }
}

// A cut keeps width − 1 characters and adds "…". For example, five euro signs at width 4 keep
// three. Text that already fits is left whole. Two stray bytes count as one column each, and width
// 0 gives an empty string.
TEST(HumanLines, WidthsCountCharactersNotBytes) {
    struct Case {
        std::string text;
        size_t width;
        std::string cut;
    };
    // text, width, cut with "…"
    const Case cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcde\xe2\x80\xa6"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 4, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
        {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 4,
         "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x80\xa6"},
        {"\xff\xfe", 2, "\xff\xfe"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cut, CutText(c.text, c.width, kEllipsis)) << c.cut;
    // Five characters in six bytes, since the last letter but one takes two bytes.
    EXPECT_EQ(5u, TextWidth("caf\xc3\xa9!"));
    // A line is filled with words up to 7 characters; "one two" is exactly 7. A word longer than
    // the width is broken into 7-character pieces.
    EXPECT_EQ((std::vector<std::string>{"one two", "three", "abcdefg", "hij"}),
              WrapWords("one two three abcdefghij", 7));
}

TEST(HumanLines, DiscoveredAndInventoriedPrintersFitToo) {
    // The exact 80-column inventory row puts the NIC's name and the result on one line. The MAC,
    // hardware and software versions, and the message go on the indented line below.
    NicReport nic = SampleNic();
    EXPECT_EQ("ADDRESS          MAC                NAME                HW     SW     EXTENDED",
              NicHeader(Style(80)));
    EXPECT_EQ("ADDRESS          NIC NAME    RESULT  MODEL        NAME            TIME",
              InventoryHeader(Style(80)));
    EXPECT_EQ("10.232.1.1       \"NQ-E7310\"  ok      KV-X7310IV   \"KV-X7310IV\"    1.23 s\n"
              "    mac 00:80:92:ab:cd:ef  hw 2.16  sw 1.5  Getting information was successful.",
              InventoryHumanLine(nic, GetResult(), Style(80)));
    for (size_t width : {80u, 60u, 40u}) {
        SCOPED_TRACE(width);
        // A short NIC name, and one that must be cut, tried with every result row at each width.
        for (const char* name : {"NQ-E7310", "NQ-E7310 IN THE BACK OFFICE, SECOND FLOOR"}) {
            nic.Name = name;
            ExpectWithin(NicHeader(Style(width)), width);
            ExpectWithin(HumanLine(nic, Style(width)), width);
            ExpectWithin(InventoryHeader(Style(width)), width);
            for (const ResultRow& row : kRows)
                ExpectWithin(InventoryHumanLine(nic, row.result, Style(width)), width);
        }
    }
}

// Not a console, or a width that reads as 0, gives 80. A console gives one column less than its
// width, so 120 becomes 119. Only code page 65001 gets "…"; any other gets "...".
TEST(HumanLines, TheConsoleDecidesTheWidthAndTheEllipsis) {
    struct Case {
        const char* what;
        ConsoleFacts facts;
        size_t width;
        const char* ellipsis;
    };
    // what standard output is, its facts, the width, the ellipsis
    const Case cases[] = {
        {"a file or a pipe", {false, 0, 0}, 80, "\xe2\x80\xa6"},
        {"a UTF-8 console", {true, 120, 65001}, 119, "\xe2\x80\xa6"},
        {"a console on code page 850", {true, 100, 850}, 99, "..."},
        {"a console whose width could not be read", {true, 0, 65001}, 80, "\xe2\x80\xa6"},
    };
    for (const Case& c : cases) {
        const HumanStyle style = StyleFor(c.facts);
        EXPECT_EQ(c.width, style.Width) << c.what;
        EXPECT_EQ(c.ellipsis, style.Ellipsis) << c.what;
    }
}

// Add returns the rows that are now due. A row waits until every target listed before it has one:
// "c" and "d" are held until "b" releases all three.
TEST(HumanLines, RowsComeOutInTheOrderGivenEachAsSoonAsItCan) {
    RowOrder order({"a", "b", "c", "d"});
    struct Step {
        const char* target;
        std::vector<std::string> due;
    };
    // the target that finishes, the rows then written
    const Step steps[] = {
        {"c", {}},
        {"a", {"row a"}},
        {"d", {}},
        {"b", {"row b", "row c", "row d"}},
    };
    for (const Step& s : steps)
        EXPECT_EQ(s.due, order.Add(s.target, std::string("row ") + s.target)) << s.target;
    // A target outside the list is not known.
    EXPECT_FALSE(order.Knows("e"));
    // Once every row has been written, nothing is left to flush.
    EXPECT_TRUE(order.Rest().empty());

    // A target that never has a row keeps back no later one at the end.
    RowOrder gap({"a", "b", "c"});
    EXPECT_TRUE(gap.Add("c", "row c").empty());
    EXPECT_TRUE(gap.Add("b", "row b").empty());
    EXPECT_EQ((std::vector<std::string>{"row b", "row c"}), gap.Rest());
    EXPECT_TRUE(gap.Rest().empty());
}

} // namespace
