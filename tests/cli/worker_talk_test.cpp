// What the tool and its workers say to each other: the worker's command
// line, and the records it sends back.
#include "fleet/worker_talk.h"

#include "cli/command_line.h"
#include "app/port_list.h"
#include "tests/cli/sample_result.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

// What the tool starts a worker with is what the worker reads.
TEST(WorkerCommandLine, ReadsAsWritten) {
    // Model -1, given here with Get and PrintTest, must come back as -1 just as 0, 1 and 2 do.
    struct Row {
        CliCommand op;
        int model;
        bool readBack;
        bool force;
        bool check;
    };
    // Each Set row turns on at most one of ReadBack, Force and Check, so a flag read from
    // another's switch shows as a mismatch.
    const Row rows[] = {
        {CliCommand::Get, -1, false, false, false},
        {CliCommand::Set, 1, true, false, false},
        {CliCommand::Set, 0, false, true, false},
        {CliCommand::Set, 2, false, false, true},
        {CliCommand::PrintTest, -1, false, false, false},
    };
    for (const Row& r : rows) {
        WorkerOrders orders;
        orders.Op = r.op;
        orders.Model = r.model;
        orders.First = "10.0.0.5";
        orders.StopEvent = 0x1234;
        orders.ReadBack = r.readBack;
        orders.Force = r.force;
        orders.Check = r.check;
        CliRequest request;
        std::string error;
        // The worker's arguments go through ParseCommandLine with the default port; on failure its
        // error text is printed with the assertion.
        ASSERT_TRUE(ParseCommandLine(WorkerArguments(orders), PortList::DefaultPort(), &request,
                                     &error))
            << error;
        // Both worker switches must be set for every op, and the stop event must come back as the
        // same number.
        EXPECT_TRUE(request.Worker);
        EXPECT_TRUE(request.WorkerServe);
        EXPECT_EQ(0x1234u, request.WorkerStopEvent);
        EXPECT_EQ(r.op, request.Command);
        EXPECT_EQ(r.model, request.Model);
        EXPECT_EQ(r.readBack, request.WorkerReadBack);
        EXPECT_EQ(r.force, request.Force);
        EXPECT_EQ(r.check, request.Check);
        ASSERT_EQ(1u, request.Targets.size());
        EXPECT_EQ("10.0.0.5", request.Targets[0].Name);
    }
}

TEST(WorkerRecords, ResultsTravelWhole) {
    // A sample Get result, a default result given a failure's message, time, tries and detail, and
    // a Set result whose name holds a space, a newline, a NUL and a 0xff byte and whose message is
    // empty.
    TargetResult results[3] = {GetResult(), TargetResult(), GetResult()};
    results[1].Message = "This utility can't open communication port.";
    results[1].Ms = 3005;
    results[1].Tries = 11;
    results[1].Detail = "TCP 9100 refused";
    // The length form keeps the NUL, at which a C string would end the name.
    results[2].Name = std::string("a b\n\0\xff", 6);
    results[2].Message = "";
    results[2].Op = CliCommand::Set;
    results[2].Changed = true;
    for (const TargetResult& sent : results) {
        // The record ends in one newline and holds no other, even for a name with one, so every
        // record is a single line.
        std::string line = ResultRecord(sent);
        ASSERT_EQ('\n', line.back());
        line.pop_back();
        EXPECT_EQ(std::string::npos, line.find('\n'));
        WorkerRecord got;
        ASSERT_TRUE(ParseWorkerRecord(line, &got)) << line;
        EXPECT_TRUE(got.IsResult);
        EXPECT_EQ(sent.Ok, got.Result.Ok);
        EXPECT_EQ(sent.Model, got.Result.Model);
        EXPECT_EQ(sent.HasName, got.Result.HasName);
        EXPECT_EQ(sent.Name, got.Result.Name);
        EXPECT_EQ(sent.Message, got.Result.Message);
        EXPECT_EQ(sent.Ms, got.Result.Ms);
        EXPECT_EQ(sent.Tries, got.Result.Tries);
        EXPECT_EQ(sent.Changed, got.Result.Changed);
        EXPECT_EQ(sent.Detail, got.Result.Detail);
    }
}

// The next target's line, and Set's read-back's, read as written.
TEST(WorkerLines, TargetsAndReadBacksReadAsWritten) {
    // Two lines come from NextTargetLine, then one ended by CR LF and a readback line with no
    // newline, so the reader must drop the CR and take an unended last line.
    const std::string lines = NextTargetLine("10.0.0.5") + NextTargetLine("10.0.0.6", true) +
                              "printer7\r\n" + "readback 10.0.0.8";
    std::FILE* input = std::tmpfile();
    ASSERT_TRUE(input);
    std::fputs(lines.c_str(), input);
    std::rewind(input);
    const std::pair<std::string, bool> expected[] = {
        {"10.0.0.5", false}, {"10.0.0.6", true}, {"printer7", false}, {"10.0.0.8", true}};
    for (const auto& e : expected) {
        std::string target;
        // readBack starts opposite to what is expected, so a reader that leaves it unset fails.
        bool readBack = !e.second;
        ASSERT_TRUE(ReadNextTarget(input, &target, &readBack));
        EXPECT_EQ(e.first, target);
        EXPECT_EQ(e.second, readBack) << e.first;
    }
    std::string target;
    bool readBack = false;
    EXPECT_FALSE(ReadNextTarget(input, &target, &readBack));
    std::fclose(input);
}

TEST(WorkerRecords, SentAndWhatIsNoRecord) {
    WorkerRecord got;
    // This is the smallest result line accepted; most lines in noRecords differ from it by one
    // field, or by one field too few or too many.
    ASSERT_TRUE(ParseWorkerRecord("result 1 2 - x41 5 1 0 x", &got)) << "the smallest result";
    TargetResult sent;
    sent.Ms = 812;
    sent.Tries = 3;
    // A sent record built from a result with only Ms and Tries set must give those two back, and
    // only IsSent is set.
    std::string line = SentRecord(sent);
    ASSERT_EQ('\n', line.back());
    line.pop_back();
    ASSERT_TRUE(ParseWorkerRecord(line, &got)) << line;
    EXPECT_TRUE(got.IsSent);
    EXPECT_FALSE(got.IsResult);
    EXPECT_EQ(812, got.Result.Ms);
    EXPECT_EQ(3, got.Result.Tries);
    // Refused: empty or unknown lines, too few or too many fields, a number field holding letters,
    // a sent line's second number or a result's sixth field of 0 or 12, a 2 in a result's first or
    // seventh field, a 3 in its second, and x-hex fields lacking the x, with an odd count of
    // digits or a non-hex digit, or a last field of -.
    const char* noRecords[] = {
        "",
        "progress 37",
        "sent",
        "sent 5",
        "sent 5 0",
        "sent 5 12",
        "sent x 1",
        "sent 5 1 extra",
        "result 1 2 - x41",
        "result 1 2 - x41 5",
        "result 1 2 - x41 5 1",
        "result 1 2 - x41 5 1 0",
        "result 2 2 - x41 5 1 0 x",
        "result 1 3 - x41 5 1 0 x",
        "result 1 2 - 41 5 1 0 x",
        "result 1 2 x4 x41 5 1 0 x",
        "result 1 2 - x4g 5 1 0 x",
        "result 1 2 - x41 5 1 0 x extra",
        "result 1 2 - x41 5ms 1 0 x",
        "result 1 2 - x41 5 0 0 x",
        "result 1 2 - x41 5 12 0 x",
        "result 1 2 - x41 5 x 0 x",
        "result 1 2 - x41 5 1 2 x",
        "result 1 2 - x41 5 1 0 -",
        "result 1 2 - x41 5 1 0 x4",
        "result 1 2 - x41 5 1 0 54",
        "GetDeviceInfo: COM1",
    };
    for (const char* line : noRecords)
        EXPECT_FALSE(ParseWorkerRecord(line, &got)) << line;
}

} // namespace
