// The lines the fleet tool prints.
#include "cli/fields.h"
#include "cli/human_lines.h"
#include "cli/line_formats.h"
#include "cli/network_search.h"
#include "tests/cli/sample_result.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <initializer_list>
#include <string>

namespace {

TEST(Report, JsonHasExactlyTheKeysInOrder) {
    EXPECT_EQ("{\"target\":\"10.0.0.5\",\"address\":null,\"op\":\"get\",\"ok\":true,"
              "\"model\":\"KV-X7310IV\",\"name\":\"KV-X7310IV\","
              "\"message\":\"Getting information was successful.\",\"detail\":\"\","
              "\"ms\":1234,\"tries\":1}",
              JsonObjectLine(ResultFields(GetResult())));

    // A printer named by its host name: the row shows the name and the
    // address it resolved to.
    TargetResult named = GetResult();
    named.Target = "printer7.shop.local";
    named.Address = "10.232.1.7";
    EXPECT_EQ("{\"target\":\"printer7.shop.local\",\"address\":\"10.232.1.7\",\"op\":\"get\","
              "\"ok\":true,\"model\":\"KV-X7310IV\",\"name\":\"KV-X7310IV\","
              "\"message\":\"Getting information was successful.\",\"detail\":\"\",\"ms\":1234,"
              "\"tries\":1}",
              JsonObjectLine(ResultFields(named)));
    EXPECT_EQ("printer7.shop.local,10.232.1.7,get,true,KV-X7310IV,KV-X7310IV,"
              "Getting information was successful.,,1234,1\r\n",
              CsvRow(ResultFields(named)));

    TargetResult failed;
    failed.Target = "COM3";
    failed.Op = CliCommand::PrintTest;
    failed.Message = "This utility can't open communication port.";
    failed.Detail = "the serial port does not exist";
    failed.Ms = 7;
    EXPECT_EQ(
        "{\"target\":\"COM3\",\"address\":null,\"op\":\"print-test\",\"ok\":false,"
        "\"model\":null,\"name\":null,\"message\":\"This utility can't open communication port.\","
        "\"detail\":\"the serial port does not exist\",\"ms\":7,\"tries\":1}",
        JsonObjectLine(ResultFields(failed)));
}

TEST(Report, ModelsByTheirValues) {
    // model value, JSON value
    const std::pair<int, const char*> rows[] = {
        {0, "\"KV-X7310V\""}, {1, "\"KV-X7310III\""}, {2, "\"KV-X7310IV\""}, {-1, "null"}};
    for (const auto& row : rows) {
        TargetResult r = GetResult();
        r.Op = CliCommand::Set;
        r.Model = row.first;
        std::string line = JsonObjectLine(ResultFields(r));
        EXPECT_NE(std::string::npos, line.find(std::string("\"model\":") + row.second + ","))
            << line;
        EXPECT_NE(std::string::npos, line.find("\"op\":\"set\"")) << line;
    }
}

TEST(Report, StringsAreAlwaysValidJson) {
    struct Row {
        std::string text, json;
    };
    // UTF-8 in, JSON literal out
    const Row rows[] = {
        {"plain", "\"plain\""},
        {"quote\" back\\slash", "\"quote\\\" back\\\\slash\""},
        {std::string("nul\0tab\tesc\x1b del\x7f", 17),
         "\"nul\\u0000tab\\u0009esc\\u001b del\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
        {"\xff\xfe", "\"\\ufffd\\ufffd\""},
        {"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.json, HumanString(r.text)) << r.text;
}

// What a printer or a spoofed discovery answer names itself reaches the
// console with nothing in it that moves or reorders the line. The names are
// the printer's 8-bit text converted to UTF-8: a C1 control arrives encoded
// (U+0085 is C2 85), a lone byte 0x80-0x9F is no UTF-8 at all.
TEST(Report, HumanNamesEscapeWhatSteersTheConsole) {
    struct Row {
        std::string text, shown;
    };
    // UTF-8 in, as the human line shows it
    const Row rows[] = {
        {"esc\x1b[2J", "\"esc\\u001b[2J\""},
        {"nel\xc2\x85 csi\xc2\x9b", "\"nel\\u0085 csi\\u009b\""},
        {"c1 \xc2\x80 \xc2\x9f", "\"c1 \\u0080 \\u009f\""},
        {"raw \x85\x9b", "\"raw \\ufffd\\ufffd\""},
        {"KO\xe2\x80\xae ko", "\"KO\\u202e ko\""},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\"\\u202a\\u202b\\u202c\\u202d\""},
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\"\\u200e\\u200f\\u061c\""},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\"\\u2066\\u2067\\u2068\\u2069\""},
        // Neighbours that are plain text stay as they are.
        {"\xc2\xa0\xc3\xa9\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5\xe2\x82\xac",
         "\"\xc2\xa0\xc3\xa9\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5\xe2\x82\xac\""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.shown, HumanString(r.text)) << r.shown;

    TargetResult spoofed = GetResult();
    spoofed.Name = "\xe2\x80\xaeKO";
    EXPECT_NE(std::string::npos, HumanLine(spoofed, 10, HumanStyle()).find("\"\\u202eKO\""));
    NicReport nic;
    nic.Name = "NQ\xc2\x9b"
               "2J";
    EXPECT_NE(std::string::npos, HumanLine(nic, HumanStyle()).find("\"NQ\\u009b2J\""));
}

// On a console wide enough, a row is one line.
HumanStyle Wide() {
    HumanStyle style;
    style.Width = 200;
    return style;
}

TEST(Report, HumanLineHasTargetResultModelNameAndTime) {
    EXPECT_EQ("10.0.0.5    ok      KV-X7310IV   \"KV-X7310IV\"    1.23 s    "
              "Getting information was successful.",
              HumanLine(GetResult(), 10, Wide()));
    TargetResult failed;
    failed.Target = "10.0.0.77";
    failed.Message = "Interrupted.";
    failed.Ms = 20050;
    EXPECT_EQ("10.0.0.77  FAILED  -            -               20.05 s   Interrupted.",
              HumanLine(failed, 9, Wide()));
}

// The detail and the tries share one parenthesis after the message.
TEST(Report, AHumanLineTellsTheDetailAndTriesOnlyWhenThereAreAny) {
    TargetResult r = GetResult();
    r.Message = "Could not.";
    struct {
        const char* Detail;
        int Tries;
        const char* Ending;
    } cases[] = {{"", 1, "  Could not."},
                 {"", 2, "  Could not. (after 2 tries)"},
                 {"", 11, "  Could not. (after 11 tries)"},
                 {"TCP 9100 refused", 1, "  Could not. (TCP 9100 refused)"},
                 {"TCP 9100 refused", 3, "  Could not. (TCP 9100 refused; after 3 tries)"}};
    for (const auto& c : cases) {
        r.Detail = c.Detail;
        r.Tries = c.Tries;
        const std::string line = HumanLine(r, 10, Wide());
        const std::string ending = c.Ending;
        EXPECT_EQ(ending, line.substr(line.size() - ending.size())) << c.Tries;
        const std::string inventory = InventoryHumanLine(NicReport(), r, Wide());
        EXPECT_EQ(ending, inventory.substr(inventory.size() - ending.size())) << c.Tries;
    }
}

TEST(Report, DiscoveredPrinters) {
    NicReport nic = SampleNic();
    EXPECT_EQ("{\"address\":\"10.232.1.1\",\"mac\":\"00:80:92:ab:cd:ef\",\"name\":\"NQ-E7310\","
              "\"hw\":\"2.16\",\"sw\":\"1.5\",\"extended\":false}",
              JsonObjectLine(NicFields(nic)));
    nic.Extended = true;
    EXPECT_EQ("10.232.1.1       00:80:92:ab:cd:ef  \"NQ-E7310\"          2.16   1.5    yes",
              HumanLine(nic, HumanStyle()));
}

DroppedAnswers Dropped(std::initializer_list<const char*> senders) {
    DroppedAnswers dropped;
    for (const char* sender : senders)
        dropped.Add(inet_addr(sender));
    return dropped;
}

TEST(Report, TheSearchSaysWhichAnswersItLeftOut) {
    struct Row {
        DroppedAnswers dropped;
        std::string line;
    };
    // the answers left out, in the order they came; the line on standard error
    const Row rows[] = {
        {Dropped({}), ""},
        {Dropped({"10.232.1.5"}),
         "didezir-cli: 1 answer left out (not a printer's interface): 10.232.1.5"},
        {Dropped({"127.0.0.5", "127.0.0.9"}),
         "didezir-cli: 2 answers left out (not a printer's interface): 127.0.0.5, 127.0.0.9"},
        // an interface that answered twice is named once
        {Dropped({"10.0.0.9", "10.0.0.5", "10.0.0.9"}),
         "didezir-cli: 3 answers left out (not a printer's interface): 10.0.0.9, 10.0.0.5"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.line, DroppedAnswersLine(r.dropped));

    // A network full of foreign answers costs one line of bounded length.
    DroppedAnswers many;
    for (uint32_t host = 1; host <= 1000; ++host)
        many.Add(htonl(0x0AE80000u + host));
    const std::string line = DroppedAnswersLine(many);
    EXPECT_EQ(0u, line.find("didezir-cli: 1000 answers left out (not a printer's interface): "
                            "10.232.0.1, 10.232.0.2, "))
        << line;
    EXPECT_EQ(line.size() - 10, line.rfind(", and more")) << line;
    EXPECT_EQ(kDroppedAddressLimit, many.Addresses.size());
}

} // namespace
