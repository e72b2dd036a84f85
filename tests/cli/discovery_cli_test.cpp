// didezir-cli.exe discover end to end: the broadcast search across a virtual
// cable to simulated printers in a namespace of their own (run through
// tests/net/in_namespaces.sh with the printers given in CMakeLists.txt).
#include "tests/cli/cli_process.h"
#include "tests/cli/json_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace {

TEST(DiscoveryCli, ListsEveryPrinterKeyByKey) {
    CliRun run = RunCli("discover --json --seconds 2");
    EXPECT_EQ(0u, run.Status) << run.Err;

    struct Row {
        const char* mac;
        const char* name;
        bool extended;
    };
    // MAC, interface name, extended form; hardware 2.16 and software 1.5 as
    // the simulator reports them. Under Wine the simulated printers answer
    // from their namespace's own address, 10.232.0.2.
    const Row rows[] = {
        {"02:00:5e:10:00:01", "NQ-E7310", false},
        {"02:00:5e:10:00:02", "NQ-E7310", false},
        {"02:00:5e:10:00:03", "NQ-E7310", false},
        // the extended form, extension byte 1 equal to 2
        {"02:00:5e:10:00:04", "NQ-FLEET", true},
    };
    std::map<std::string, JsonObject> found; // by name and MAC
    for (const std::string& line : run.OutLines()) {
        JsonObject nic;
        ASSERT_TRUE(ParseJsonObject(line, &nic)) << line;
        EXPECT_EQ((std::vector<std::string>{"address", "mac", "name", "hw", "sw", "extended"}),
                  nic.Keys())
            << line;
        found[nic["name"].Text + " " + nic["mac"].Text] = nic;
    }
    ASSERT_EQ(4u, found.size()) << run.Out;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name + std::string(" ") + r.mac);
        const JsonObject& nic = found[r.name + std::string(" ") + r.mac];
        EXPECT_EQ("10.232.0.2", nic["address"].Text);
        EXPECT_EQ("2.16", nic["hw"].Text);
        EXPECT_EQ("1.5", nic["sw"].Text);
        EXPECT_EQ(r.extended ? JsonValue::True : JsonValue::False, nic["extended"].Type);
    }
}

TEST(DiscoveryCli, PeopleGetOneLinePerPrinter) {
    CliRun run = RunCli("discover --seconds 1");
    EXPECT_EQ(0u, run.Status) << run.Err;
    std::vector<std::string> lines = run.OutLines();
    ASSERT_FALSE(lines.empty()) << run.Out;
    EXPECT_EQ("ADDRESS          MAC                NAME                HW     SW     EXTENDED",
              lines[0]);
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.end()),
                ::testing::UnorderedElementsAre(
                    "10.232.0.2       02:00:5e:10:00:01  \"NQ-E7310\"          2.16   1.5    no",
                    "10.232.0.2       02:00:5e:10:00:02  \"NQ-E7310\"          2.16   1.5    no",
                    "10.232.0.2       02:00:5e:10:00:03  \"NQ-E7310\"          2.16   1.5    no",
                    "10.232.0.2       02:00:5e:10:00:04  \"NQ-FLEET\"          2.16   1.5    yes"));
}

// Ctrl-C as a person at the console gives it.
TEST(DiscoveryCli, CtrlCEndsTheSearchAtOnceWithWhatItFound) {
    // Every printer answers at once, then 30 quiet seconds would follow.
    StartedProgram tool(CliPath(), "discover --json --seconds 30", CREATE_NEW_CONSOLE);
    ASSERT_TRUE(tool.Started());
    Sleep(4000);
    // Into the tool's console, as a key pressed there: the console, and the
    // pipes it holds, end with the tool.
    std::string why;
    DWORD took = 0;
    ASSERT_TRUE(PressCtrlCAndTime(tool, &took, &why)) << why;
    CliRun run = tool.Wait();

    EXPECT_LT(took, 1000u) << "ended within a second of the request";
    EXPECT_EQ(1u, run.Status);
    EXPECT_EQ(4u, run.OutLines().size()) << run.Out;
    EXPECT_THAT(run.Err, ::testing::HasSubstr("interrupted"));
}

} // namespace
