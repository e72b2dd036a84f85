// What the tool and its workers say to each other: the worker's command
// line, and the records it sends back.
#include "cli/worker_talk.h"

#include "cli/command_line.h"
#include "app/port_list.h"
#include "tests/cli/sample_result.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the tool starts a worker with is what the worker reads.
TEST(WorkerCommandLine, ReadsAsWritten) {
    struct Row {
        CliCommand op;
        int model;
        bool progress;
        bool force;
    };
    const Row rows[] = {
        {CliCommand::Get, -1, false, false},
        {CliCommand::Set, 1, true, false},
        {CliCommand::Set, 0, false, true},
        {CliCommand::PrintTest, -1, true, false},
    };
    for (const Row& r : rows) {
        WorkerOrders orders;
        orders.Op = r.op;
        orders.Model = r.model;
        orders.First = "10.0.0.5";
        orders.StopEvent = 0x1234;
        orders.Progress = r.progress;
        orders.Force = r.force;
        CliRequest request;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(WorkerArguments(orders), PortList::DefaultPort(), &request,
                                     &error))
            << error;
        EXPECT_TRUE(request.Worker);
        EXPECT_TRUE(request.WorkerServe);
        EXPECT_EQ(0x1234u, request.WorkerStopEvent);
        EXPECT_EQ(r.op, request.Command);
        EXPECT_EQ(r.model, request.Model);
        EXPECT_EQ(r.progress, request.WorkerProgress);
        EXPECT_EQ(r.force, request.Force);
        ASSERT_EQ(1u, request.Targets.size());
        EXPECT_EQ("10.0.0.5", request.Targets[0].Name);
    }
}

TEST(WorkerRecords, ResultsTravelWhole) {
    TargetResult results[3] = {GetResult(), TargetResult(), GetResult()};
    results[1].Message = "This utility can't open communication port.";
    results[1].Ms = 3005;
    results[1].Tries = 11;
    results[1].Detail = "TCP 9100 refused";
    results[2].Name = std::string("a b\n\0\xff", 6);
    results[2].Message = "";
    results[2].Op = CliCommand::Set;
    results[2].Changed = true;
    for (const TargetResult& sent : results) {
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

TEST(WorkerRecords, ProgressAndWhatIsNoRecord) {
    WorkerRecord got;
    ASSERT_TRUE(ParseWorkerRecord("result 1 2 - x41 5 1 0 x", &got)) << "the smallest result";
    ASSERT_TRUE(ParseWorkerRecord("progress 37", &got));
    EXPECT_TRUE(got.IsProgress);
    EXPECT_EQ(37, got.Progress);
    const char* noRecords[] = {
        "",
        "progress",
        "progress 101",
        "progress -1",
        "progress x",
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
