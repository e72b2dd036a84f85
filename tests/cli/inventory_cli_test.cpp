// didezir-cli.exe inventory end to end: the broadcast search, then a Get of
// every printer found, against one native simulator in a namespace of its
// own (run through tests/net/with_native_printers.sh with the printers
// given in CMakeLists.txt):
//   InventoryCli.*          10.232.1.1 to .3, one of each model
//   InventoryWithAFailure.* the same and 10.232.1.4, which takes no TCP
//   FormulaNames.*          10.232.1.1 and .2, interface and printer named
//                           as spreadsheet formulas
//   DroppedAnswers.*        10.232.1.1, and three interfaces that answer the
//                           search but are no printer's
#include "cli/text_width.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/json_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;

namespace {

const std::vector<std::string> kInventoryKeys = {"address", "mac",    "nic_name", "hw",
                                                 "sw",      "ok",     "model",    "name",
                                                 "message", "detail", "ms",       "tries"};

struct Printer {
    const char* address;
    const char* mac;
    const char* nicName; // as UTF-8 of its code points
    const char* model;   // null when the Get failed
    const char* message;
    const char* detail;
};

const char kGot[] = "Getting information was successful.";
const Printer kPrinters[] = {
    {"10.232.1.1", "02:00:5e:10:00:01", "NQ-E7310", "KV-X7310V", kGot, ""},
    // named with a quote, a backslash, a control byte and a byte from 0x80
    {"10.232.1.2", "00:80:92:ab:cd:ef", "NQ\"\\\x01\xc3\xa9", "KV-X7310III", kGot, ""},
    {"10.232.1.3", "02:00:5e:10:00:02", "NQ-SHOP7", "KV-X7310IV", kGot, ""},
    {"10.232.1.4", "02:00:5e:10:00:03", "NQ-E7310", nullptr,
     "This utility can't open communication port.", "TCP 9100 refused"},
};

std::map<std::string, JsonObject> ByAddress(const CliRun& run) {
    return JsonRowsBy(run.OutLines(), "address", kInventoryKeys);
}

void ExpectRow(const JsonObject& row, const Printer& p) {
    SCOPED_TRACE(p.address);
    EXPECT_EQ(p.mac, row["mac"].Text);
    EXPECT_EQ(p.nicName, row["nic_name"].Text);
    EXPECT_EQ("2.16", row["hw"].Text);
    EXPECT_EQ("1.5", row["sw"].Text);
    EXPECT_EQ(p.model ? JsonValue::True : JsonValue::False, row["ok"].Type);
    EXPECT_EQ(p.model ? JsonValue::String : JsonValue::Null, row["model"].Type);
    EXPECT_EQ(p.model ? p.model : "", row["model"].Text);
    EXPECT_EQ(p.model ? p.model : "", row["name"].Text);
    EXPECT_EQ(p.message, row["message"].Text);
    EXPECT_EQ(p.detail, row["detail"].Text);
    EXPECT_EQ(JsonValue::Number, row["ms"].Type);
}

// The rows of a CSV run without their time cell (the one before the last,
// tries), sorted.
std::vector<std::string> CsvRowsWithoutTime(const CliRun& run) {
    std::vector<std::string> rows;
    for (const std::string& line : run.OutLines()) {
        EXPECT_EQ(std::string::npos, line.find('\r')) << "CR LF line ends: " << line;
        const size_t tries = line.rfind(',');
        const size_t time = line.rfind(',', tries - 1);
        rows.push_back(line.substr(0, time) + line.substr(tries));
    }
    std::sort(rows.begin() + (rows.empty() ? 0 : 1), rows.end());
    return rows;
}

TEST(InventoryCli, OneJsonLinePerPrinter) {
    CliRun run = RunCli("inventory --json --seconds 1");
    EXPECT_EQ(0u, run.Status) << run.Err;
    EXPECT_EQ(3u, run.OutLines().size()) << run.Out;
    auto rows = ByAddress(run);
    ASSERT_EQ(3u, rows.size()) << run.Out;
    for (int i = 0; i < 3; ++i)
        ExpectRow(rows[kPrinters[i].address], kPrinters[i]);
    EXPECT_NE(std::string::npos, run.Out.find("\"nic_name\":\"NQ\\\"\\\\\\u0001\\u00e9\""))
        << run.Out;
}

TEST(InventoryCli, OneCsvRowPerPrinter) {
    CliRun run = RunCli("inventory --csv --seconds 1");
    EXPECT_EQ(0u, run.Status) << run.Err;
    EXPECT_EQ(std::string::npos, run.Out.find("\r\r")) << "CR LF, nothing more";
    EXPECT_THAT(
        CsvRowsWithoutTime(run),
        ElementsAre("address,mac,nic_name,hw,sw,ok,model,name,message,detail,tries",
                    "10.232.1.1,02:00:5e:10:00:01,NQ-E7310,2.16,1.5,true,KV-X7310V,KV-X7310V," +
                        std::string(kGot) + ",,1",
                    "10.232.1.2,00:80:92:ab:cd:ef,\"NQ\"\"\\\\\\u0001\\u00e9\",2.16,1.5,true,"
                    "KV-X7310III,KV-X7310III," +
                        std::string(kGot) + ",,1",
                    "10.232.1.3,02:00:5e:10:00:02,NQ-SHOP7,2.16,1.5,true,KV-X7310IV,KV-X7310IV," +
                        std::string(kGot) + ",,1"));
}

// A header, then each printer in two lines within 80 columns: its address,
// interface name and Get, then the rest of what its interface reported and
// the message.
TEST(InventoryCli, PeopleGetAHeaderAndTwoAlignedLinesPerPrinter) {
    CliRun run = RunCli("inventory --seconds 1");
    EXPECT_EQ(0u, run.Status) << run.Err;
    std::vector<std::string> lines = run.OutLines();
    ASSERT_EQ(7u, lines.size()) << run.Out;
    EXPECT_EQ("ADDRESS          NIC NAME    RESULT  MODEL        NAME            TIME", lines[0]);
    std::map<std::string, std::string> rows; // the two lines by address
    for (size_t i = 1; i + 1 < lines.size(); i += 2)
        rows[lines[i].substr(0, lines[i].find(' '))] = lines[i] + "\n" + lines[i + 1];
    // address, interface name, result, model, name, time (which varies)
    EXPECT_THAT(rows["10.232.1.1"],
                StartsWith("10.232.1.1       \"NQ-E7310\"  ok      KV-X7310V    \"KV-X7310V\"     "));
    EXPECT_THAT(rows["10.232.1.1"], EndsWith(std::string(" s\n    mac 02:00:5e:10:00:01  hw 2.16  "
                                                         "sw 1.5  ") + kGot));
    EXPECT_THAT(rows["10.232.1.3"],
                StartsWith("10.232.1.3       \"NQ-SHOP7\"  ok      KV-X7310IV   \"KV-X7310IV\"    "));
    EXPECT_THAT(rows["10.232.1.3"], EndsWith(std::string(" s\n    mac 02:00:5e:10:00:02  hw 2.16  "
                                                         "sw 1.5  ") + kGot));
    EXPECT_EQ(3u, rows.size()) << run.Out;
    for (const std::string& line : lines)
        EXPECT_LE(TextWidth(line), 80u) << line;
}

TEST(InventoryWithAFailure, EveryPrinterHasItsRowAndTheRunFails) {
    CliRun run = RunCli("inventory --json --seconds 1");
    EXPECT_EQ(1u, run.Status) << run.Err;
    auto rows = ByAddress(run);
    ASSERT_EQ(4u, rows.size()) << run.Out;
    for (const Printer& p : kPrinters)
        ExpectRow(rows[p.address], p);
}

// The cells of a CSV line as a spreadsheet reads them (RFC 4180 quoting).
std::vector<std::string> CsvCells(const std::string& line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            cells.back() += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            cells.emplace_back();
        else
            cells.back() += c;
    }
    return cells;
}

// The README's way back from a cell of a printer's bytes: a doubled
// backslash is one, \uXXXX is the byte of that value.
std::string Unescaped(const std::string& cell) {
    std::string bytes;
    for (size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '\\' && i + 1 < cell.size() && cell[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (cell.compare(i, 2, "\\u") == 0 && i + 6 <= cell.size()) {
            bytes += static_cast<char>(std::stoul(cell.substr(i + 2, 4), nullptr, 16));
            i += 5;
        } else {
            bytes += cell[i];
        }
    }
    return bytes;
}

// Both names of each printer, as CMakeLists.txt gives them to the simulator.
const std::map<std::string, std::string> kFormulaNames = {
    {"10.232.1.1", "=HYPERLINK(\"http://x.yz/\"&C2)"},
    {"10.232.1.2", "@SUM(1+1)"},
};

TEST(FormulaNames, NoCsvCellIsAFormulaAndTheEscapesGiveTheBytesBack) {
    struct Row {
        const char* args;
        std::vector<size_t> nameColumns; // the first column is the address
    } rows[] = {
        {"inventory --csv --seconds 1", {2, 7}},  // nic_name, name
        {"get --csv 10.232.1.1 10.232.1.2", {5}}, // name
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args);
        CliRun run = RunCli(r.args);
        EXPECT_EQ(0u, run.Status) << run.Err;
        const std::vector<std::string> lines = run.OutLines();
        ASSERT_EQ(3u, lines.size()) << run.Out;
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> cells = CsvCells(lines[i]);
            for (const std::string& cell : cells)
                EXPECT_TRUE(cell.empty() || std::string("=+-@").find(cell[0]) == std::string::npos)
                    << lines[i];
            const std::string& name = kFormulaNames.at(cells.at(0));
            for (size_t column : r.nameColumns)
                EXPECT_EQ(name, Unescaped(cells.at(column))) << lines[i];
        }
    }
}

std::vector<std::string> ErrLines(const CliRun& run) {
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = run.Err.find('\n', start)) != std::string::npos) {
        std::string line = run.Err.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Answers that pair with the search but that the acceptance rule leaves
// out, in the order they come: 10.232.1.5 from an interface named
// "XY-E7310", 10.232.1.7 in the extended form without the interface-kind
// bit, 10.232.1.9 with status 0x1234. Only 10.232.1.1 is a printer's.
const char kLeftOut[] = "didezir-cli: 3 answers left out (not a printer's interface): "
                        "10.232.1.5, 10.232.1.7, 10.232.1.9";

TEST(DroppedAnswers, TheSearchListsOnlyPrintersAndSaysWhatItLeftOut) {
    const char* lines[] = {
        "discover --json --seconds 1",
        "discover --json --seconds 1 --range 10.232.1.0/28",
        "inventory --json --seconds 1",
        "inventory --json --seconds 1 --range 10.232.1.0/28",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        CliRun run = RunCli(line);
        EXPECT_EQ(0u, run.Status) << run.Err;
        const std::vector<std::string> rows = run.OutLines();
        ASSERT_EQ(1u, rows.size()) << run.Out;
        JsonObject row;
        ASSERT_TRUE(ParseJsonObject(rows[0], &row)) << rows[0];
        EXPECT_EQ("10.232.1.1", row["address"].Text);
        EXPECT_THAT(ErrLines(run), Contains(kLeftOut)) << run.Err;
    }
}

} // namespace
