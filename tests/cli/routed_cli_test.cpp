// didezir-cli.exe across a router (run through in_routed_namespaces.sh with
// the native simulator as CMakeLists.txt gives it). The tool is on
// 10.233.0.0/24; on the far subnet:
//   10.234.1.1 to .20   healthy, MACs 02:00:5e:10:00:01 to :14
//   10.234.2.1          healthy, outside every range asked here
//   10.234.3.1 to .20   each ignores its first two ready queries
//   10.234.4.1 to .20   the same
//   10.234.5.1          ignores its first ready query
//   10.234.5.2          once restarted, stays deaf for ten minutes
//   10.234.5.3          ignores its first ready query
#include "tests/cli/cli_process.h"
#include "tests/cli/json_object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const std::vector<std::string> kNicKeys = {"address", "mac", "name", "hw", "sw", "extended"};
const std::vector<std::string> kInventoryKeys = {"address", "mac",    "nic_name", "hw",
                                                 "sw",      "ok",     "model",    "name",
                                                 "message", "detail", "ms",       "tries"};
const std::vector<std::string> kResultKeys = {"target",  "address", "op", "ok",    "model",
                                              "name",    "message", "detail", "ms", "tries"};
const std::vector<std::string> kSetKeys = {"target",  "address", "op",     "ok", "model",  "name",
                                           "message", "detail",  "ms",     "tries", "changed"};
const char kGot[] = "Getting information was successful.";
const char kOpenFailed[] = "This utility can't open communication port.";

std::string Address(int subnet, int host) {
    return "10.234." + std::to_string(subnet) + "." + std::to_string(host);
}

std::string Mac(int n) {
    char text[18];
    std::snprintf(text, sizeof text, "02:00:5e:10:00:%02x", n);
    return text;
}

// The twenty printers of a subnet, as targets.
std::string Twenty(int subnet) {
    std::string targets;
    for (int host = 1; host <= 20; ++host)
        targets += " " + Address(subnet, host);
    return targets;
}

void ExpectTheFirstTwentyOnce(const std::map<std::string, JsonObject>& rows, size_t lines) {
    EXPECT_EQ(20u, lines) << "one line each";
    ASSERT_EQ(20u, rows.size());
    for (int host = 1; host <= 20; ++host) {
        auto row = rows.find(Address(1, host));
        ASSERT_NE(rows.end(), row) << Address(1, host);
        EXPECT_EQ(Mac(host), row->second["mac"].Text) << Address(1, host);
    }
}

TEST(RoutedCli, APlainDiscoverFindsNothingBehindTheRouter) {
    CliRun run = RunCli("discover --json --seconds 1");
    EXPECT_EQ(0u, run.Status) << run.Err;
    EXPECT_TRUE(run.OutLines().empty()) << run.Out;
}

TEST(RoutedCli, DiscoverSweepsTheRangesAndListsEachPrinterOnce) {
    // The second range asks ten of them twice.
    CliRun run = RunCli("discover --json --range 10.234.1.0/24,10.234.1.0/28 --seconds 1");
    EXPECT_EQ(0u, run.Status) << run.Err;
    ExpectTheFirstTwentyOnce(JsonRowsBy(run.OutLines(), "address", kNicKeys),
                             run.OutLines().size());
}

TEST(RoutedCli, InventorySweepsTheRangesAndGetsEachPrinterOnce) {
    CliRun run = RunCli("inventory --json --range 10.234.1.0/24 --seconds 1 --parallel 20");
    EXPECT_EQ(0u, run.Status) << run.Err;
    auto rows = JsonRowsBy(run.OutLines(), "address", kInventoryKeys);
    ExpectTheFirstTwentyOnce(rows, run.OutLines().size());
    for (const auto& row : rows) {
        EXPECT_EQ(JsonValue::True, row.second["ok"].Type) << row.first;
        EXPECT_EQ("1", row.second["tries"].Text) << row.first;
    }
}

TEST(RoutedCli, RetriesOutlastReadyQueriesThatGoUnanswered) {
    struct Case {
        const char* options;
        int subnet;
        unsigned status;
        bool ok;
        const char* message;
        const char* tries;
    };
    const Case cases[] = {
        {"--retries 3", 3, 0, true, kGot, "3"},
        {"", 4, 1, false, kOpenFailed, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        CliRun run =
            RunCli(std::string("get --json --parallel 20 ") + c.options + Twenty(c.subnet));
        EXPECT_EQ(c.status, run.Status) << run.Err;
        auto rows = JsonRowsBy(run.OutLines(), "target", kResultKeys);
        ASSERT_EQ(20u, rows.size()) << run.Out;
        for (const auto& row : rows) {
            SCOPED_TRACE(row.first);
            EXPECT_EQ(c.ok ? JsonValue::True : JsonValue::False, row.second["ok"].Type);
            EXPECT_EQ(c.ok ? JsonValue::String : JsonValue::Null, row.second["model"].Type);
            EXPECT_EQ(c.message, row.second["message"].Text);
            EXPECT_EQ(c.tries, row.second["tries"].Text);
        }
    }
}

// What reached each printer is checked in the simulator's log after the run
// (see CMakeLists.txt): one Set on the wire each.
TEST(RoutedCli, SetIsTriedAgainOnlyBeforeAnyOfItsBytesWentOut) {
    struct Case {
        const char* target;
        bool ok;
        const char* message;
        const char* tries;
        bool changed;
    };
    const Case cases[] = {
        // The first ready query goes unanswered: nothing was sent yet.
        {"10.234.5.1", true, "The setting change succeeded.", "2", true},
        // The model went out; the open after the restart wait fails.
        {"10.234.5.2", false, kOpenFailed, "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        CliRun run = RunProgram(WarpedCliPath(),
                                std::string("set --model IV --json --retries 2 ") + c.target);
        EXPECT_EQ(c.ok ? 0u : 1u, run.Status) << run.Err;
        auto rows = JsonRowsBy(run.OutLines(), "target", kSetKeys);
        ASSERT_EQ(1u, rows.size()) << run.Out;
        const JsonObject& row = rows[c.target];
        EXPECT_EQ(c.ok ? JsonValue::True : JsonValue::False, row["ok"].Type);
        EXPECT_EQ(c.message, row["message"].Text);
        EXPECT_EQ(c.tries, row["tries"].Text);
        EXPECT_EQ(c.changed ? JsonValue::True : JsonValue::False, row["changed"].Type);
    }
}

TEST(RoutedCli, PeopleSeeHowManyTriesItTook) {
    CliRun run = RunCli("get --retries 1 10.234.5.3");
    EXPECT_EQ(0u, run.Status) << run.Err;
    // the header, the row and its message
    ASSERT_EQ(3u, run.OutLines().size()) << run.Out;
    const std::string ending = std::string(kGot) + " (after 2 tries)";
    const std::string line = run.OutLines()[2];
    ASSERT_GE(line.size(), ending.size()) << line;
    EXPECT_EQ(ending, line.substr(line.size() - ending.size()));
}

} // namespace
