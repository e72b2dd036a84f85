// didezir-cli.exe end to end over Ethernet: the real program, started as a
// script would start it, against simulated printers on this private
// loopback (run through tests/net/in_loopback_namespace.sh).
#include "fleet/code_pages.h"
#include "cli/text_width.h"
#include "fleet/worker_process.h"
#include "fleet/worker_talk.h"
#include "sim/net_printer.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/process_tree.h"
#include "tests/cli/json_object.h"
#include "tests/support/wire_bytes.h"
#include "didezir_version.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using namespace wire_bytes;

const std::vector<std::string> kResultKeys = {"target",  "address", "op", "ok",    "model",
                                              "name",    "message", "detail", "ms", "tries"};
const std::vector<std::string> kSetKeys = {"target",  "address", "op",     "ok", "model",  "name",
                                           "message", "detail",  "ms",     "tries", "changed"};

const char kAlreadySet[] = "The printer already has this setting.";
const char kInterruptedAfterSetting[] =
    "Interrupted after the new setting was sent; the printer restarts with it. Check it with get.";

// What a token says about the rights that matter here.
struct TokenView {
    std::string Admins = "absent"; // "enabled", "deny-only" or "absent"
    std::string Privileges;        // " Name" each
    std::string Integrity = "not given";
};

std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> bytes(size);
    if (!size || !GetTokenInformation(token, kind, bytes.data(), size, &size))
        bytes.clear();
    return bytes;
}

TokenView ViewOf(HANDLE token) {
    TokenView view;
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof admins;
    CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size);
    std::vector<BYTE> groups = TokenInformation(token, TokenGroups);
    if (!groups.empty()) {
        auto* list = reinterpret_cast<TOKEN_GROUPS*>(groups.data());
        for (DWORD i = 0; i < list->GroupCount; ++i) {
            if (EqualSid(list->Groups[i].Sid, admins))
                view.Admins = list->Groups[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY
                                  ? "deny-only"
                                  : "enabled";
        }
    }
    std::vector<BYTE> privileges = TokenInformation(token, TokenPrivileges);
    if (!privileges.empty()) {
        auto* list = reinterpret_cast<TOKEN_PRIVILEGES*>(privileges.data());
        for (DWORD i = 0; i < list->PrivilegeCount; ++i) {
            char name[64];
            DWORD length = sizeof name;
            if (LookupPrivilegeNameA(nullptr, &list->Privileges[i].Luid, name, &length))
                view.Privileges += std::string(" ") + name;
        }
    }
    std::vector<BYTE> label = TokenInformation(token, TokenIntegrityLevel);
    if (!label.empty()) {
        PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
        const DWORD rid = *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
        view.Integrity = rid >= SECURITY_MANDATORY_HIGH_RID     ? "high"
                         : rid >= SECURITY_MANDATORY_MEDIUM_RID ? "medium"
                                                                : "low";
    }
    return view;
}

class EthernetCli : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    static void TearDownTestSuite() { WSACleanup(); }

    sim::NetPrinter& Printer(const std::string& address, int model = sim::kModelV,
                             void (*change)(sim::NetPrinterOptions&) = nullptr) {
        sim::NetPrinterOptions options;
        options.Address = address;
        options.Engine.Model = model;
        options.RestartMs = 500;
        if (change)
            change(options);
        auto& printer = printers_[address];
        printer = std::make_unique<sim::NetPrinter>(options);
        EXPECT_TRUE(printer->Start()) << address;
        return *printer;
    }

    // The JSON lines of a run by target, each checked to have exactly the
    // keys of a result in their order.
    static std::map<std::string, JsonObject> Results(const CliRun& run) {
        return JsonRowsBy(run.OutLines(), "target", kResultKeys);
    }
    static std::map<std::string, JsonObject> SetResults(const CliRun& run) {
        return JsonRowsBy(run.OutLines(), "target", kSetKeys);
    }

    // A Get of three printers whose first worker was ended at its deadline;
    // the second is a KV-X7310III, the third a KV-X7310IV.
    static void ExpectOneLateTwoGot(const CliRun& run, const std::vector<std::string>& targets) {
        EXPECT_EQ(1u, run.Status) << run.Err;
        auto results = Results(run);
        ASSERT_EQ(3u, results.size()) << run.Out;
        ExpectResult(results[targets[0]], "get", false, nullptr, nullptr,
                     "The printer did not answer in time.");
        ExpectResult(results[targets[1]], "get", true, "KV-X7310III", "KV-X7310III",
                     "Getting information was successful.");
        ExpectResult(results[targets[2]], "get", true, "KV-X7310IV", "KV-X7310IV",
                     "Getting information was successful.");
    }

    static void ExpectResult(const JsonObject& r, const char* op, bool ok, const char* model,
                             const char* name, const char* message) {
        EXPECT_EQ(JsonValue::String, r["op"].Type);
        EXPECT_EQ(op, r["op"].Text);
        EXPECT_EQ(ok ? JsonValue::True : JsonValue::False, r["ok"].Type);
        if (model) {
            EXPECT_EQ(JsonValue::String, r["model"].Type);
            EXPECT_EQ(model, r["model"].Text);
        } else {
            EXPECT_EQ(JsonValue::Null, r["model"].Type);
        }
        if (name) {
            EXPECT_EQ(JsonValue::String, r["name"].Type);
            EXPECT_EQ(name, r["name"].Text);
        } else {
            EXPECT_EQ(JsonValue::Null, r["name"].Type);
        }
        EXPECT_EQ(JsonValue::String, r["message"].Type);
        EXPECT_EQ(message, r["message"].Text);
        EXPECT_EQ(JsonValue::Number, r["ms"].Type);
    }

    std::map<std::string, std::unique_ptr<sim::NetPrinter>> printers_;
};

TEST_F(EthernetCli, GetReadsEveryPrinterKeyByKey) {
    sim::NetPrinter* printers[] = {&Printer("127.0.0.11", sim::kModelV),
                                   &Printer("127.0.0.12", sim::kModelIII),
                                   &Printer("127.0.0.13", sim::kModelIV)};
    // One at a time here; every other run has them all at once.
    CliRun run = RunCli("get --json 127.0.0.11 127.0.0.12 127.0.0.13 --parallel 1");

    EXPECT_EQ(0u, run.Status) << run.Err;
    EXPECT_EQ("", run.Err) << "nothing on standard error when it is no terminal";
    auto results = Results(run);
    ASSERT_EQ(3u, results.size()) << run.Out;
    const char* models[] = {"KV-X7310V", "KV-X7310III", "KV-X7310IV"};
    const char* targets[] = {"127.0.0.11", "127.0.0.12", "127.0.0.13"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(targets[i]);
        ExpectResult(results[targets[i]], "get", true, models[i], models[i],
                     "Getting information was successful.");
        EXPECT_EQ(kIdentify + kReadModel + kReadName, printers[i]->TcpReceived());
    }
}

// A header, then each target in the order given however the printers
// finish, every line within 80 columns (standard output is no console).
TEST_F(EthernetCli, PeopleGetEachTargetInTheOrderGivenWithin80Columns) {
    // The first keeps silent over TCP, so it finishes last: 20 s of byte
    // wait, 2 s on the fast clock.
    Printer("127.0.0.14", sim::kModelV, [](sim::NetPrinterOptions& o) { o.Engine.Silent = true; });
    Printer("127.0.0.17", sim::kModelIII, [](sim::NetPrinterOptions& o) {
        o.Engine.NameText = "KV-X7310III AT THE FRONT COUNTER, CAF\xc9 NORD";
    });
    Printer("127.0.0.18", sim::kModelIV);
    CliRun run = RunProgram(WarpedCliPath(), "get 127.0.0.14 127.0.0.17 127.0.0.18");
    EXPECT_EQ(1u, run.Status) << run.Err;
    auto lines = run.OutLines();
    ASSERT_EQ(7u, lines.size()) << run.Out;
    EXPECT_EQ("TARGET      RESULT  MODEL        NAME            TIME      MESSAGE", lines[0]);
    EXPECT_THAT(lines[1], ::testing::StartsWith("127.0.0.14  FAILED  -            -      "));
    EXPECT_EQ("    Communication error.Can not recognize KV-X7310V. (no reply within 20 s)",
              lines[2]);
    // the name cut to its column; time (which varies)
    EXPECT_THAT(lines[3], ::testing::StartsWith(
                              "127.0.0.17  ok      KV-X7310III  \"KV-X7310III\xe2\x80\xa6\"  "));
    EXPECT_EQ("    Getting information was successful.", lines[4]);
    EXPECT_THAT(lines[5],
                ::testing::StartsWith("127.0.0.18  ok      KV-X7310IV   \"KV-X7310IV\"    "));
    EXPECT_EQ("    Getting information was successful.", lines[6]);
    for (const std::string& line : lines)
        EXPECT_LE(TextWidth(line), 80u) << line;
}

// A host name of 30 characters: whole, and the row still fits.
TEST_F(EthernetCli, AThirtyCharacterNameFitsIn80Columns) {
    Printer("127.0.0.135", sim::kModelIV);
    const std::string name = "front-counter-printer.shop.lan";
    ASSERT_EQ(30u, name.size());
    CliRun run = RunCli("get " + name);
    EXPECT_EQ(0u, run.Status) << run.Err;
    auto lines = run.OutLines();
    ASSERT_GE(lines.size(), 2u) << run.Out;
    for (const std::string& line : lines)
        EXPECT_LE(TextWidth(line), 80u) << line;
    EXPECT_THAT(lines[1], ::testing::StartsWith(name));
    EXPECT_THAT(run.Out, ::testing::HasSubstr("Getting information was successful."));
}

TEST_F(EthernetCli, PrintTestPrintsOnEveryPrinter) {
    sim::NetPrinter& a = Printer("127.0.0.15");
    sim::NetPrinter& b = Printer("127.0.0.16");
    CliRun run = RunCli("print-test 127.0.0.15 --json 127.0.0.16");

    EXPECT_EQ(0u, run.Status) << run.Err;
    auto results = Results(run);
    ASSERT_EQ(2u, results.size()) << run.Out;
    for (sim::NetPrinter* printer : {&a, &b}) {
        SCOPED_TRACE(printer->Options().Address);
        ExpectResult(results[printer->Options().Address], "print-test", true, nullptr, nullptr,
                     "Test print was successful.");
        EXPECT_EQ(kIdentify + kTestText, printer->TcpReceived());
        EXPECT_EQ("Printer Model Setting Utility Test Print.\n", printer->Printed());
    }
}

// Each printer of a fleet Set gets exactly the bytes of a Set of it alone,
// whether each has a worker of its own or one worker serves them all,
// sending each its new model while the others restart.
TEST_F(EthernetCli, SetChangesEveryPrinterAtOnce) {
    sim::NetPrinter& alone = Printer("127.0.0.20", sim::kModelV);
    CliRun single = RunProgram(WarpedCliPath(), "set --model IV --json 127.0.0.20");
    ASSERT_EQ(0u, single.Status) << single.Err;
    EXPECT_EQ(kIdentify + kReadModel + kReadName + kIdentify + kEnterSetup +
                  WriteModel(sim::kModelIV) + kLeaveSetup + kReadModel + kReadName,
              alone.TcpReceived());
    struct Run {
        const char* option;
        std::vector<const char*> addresses;
    };
    const Run runs[] = {{"", {"127.0.0.21", "127.0.0.22", "127.0.0.23"}},
                        {" --parallel 1", {"127.0.0.121", "127.0.0.122", "127.0.0.123"}}};
    for (const Run& r : runs) {
        SCOPED_TRACE(r.option);
        std::string targets;
        for (const char* address : r.addresses) {
            Printer(address, sim::kModelV);
            targets += std::string(" ") + address;
        }
        CliRun run = RunProgram(WarpedCliPath(), "set --model IV --json" + targets + r.option);

        EXPECT_EQ(0u, run.Status) << run.Err;
        auto results = SetResults(run);
        ASSERT_EQ(r.addresses.size(), results.size()) << run.Out;
        for (const char* address : r.addresses) {
            SCOPED_TRACE(address);
            ExpectResult(results[address], "set", true, "KV-X7310IV", "KV-X7310IV",
                         "The setting change succeeded.");
            EXPECT_EQ(JsonValue::True, results[address]["changed"].Type);
            sim::NetPrinter& printer = *printers_[address];
            EXPECT_EQ(sim::kModelIV, printer.Model());
            EXPECT_EQ(1, printer.Restarts());
            EXPECT_EQ(alone.TcpReceived(), printer.TcpReceived());
        }
    }
}

// A printer that has the model already is left alone, unless forced; the
// model read first is the Get exchange.
TEST_F(EthernetCli, SetWritesOnlyThePrintersWhoseModelDiffers) {
    const std::string read = kIdentify + kReadModel + kReadName;
    const std::string written = kIdentify + kEnterSetup + WriteModel(sim::kModelIV) +
                                kLeaveSetup + kReadModel + kReadName;
    struct Row {
        const char* address;
        int model; // before the run
        const char* option;
        const char* message;
        bool changed;
        std::string wire;
    };
    const Row rows[] = {
        {"127.0.0.24", sim::kModelV, "", "The setting change succeeded.", true, read + written},
        {"127.0.0.25", sim::kModelIII, "", "The setting change succeeded.", true, read + written},
        {"127.0.0.26", sim::kModelIV, "", kAlreadySet, false, read},
        {"127.0.0.27", sim::kModelV, " --force", "The setting change succeeded.", true, written},
        {"127.0.0.28", sim::kModelIII, " --force", "The setting change succeeded.", true,
         written},
        {"127.0.0.29", sim::kModelIV, " --force", "The setting change succeeded.", true, written},
    };
    for (const char* option : {"", " --force"}) {
        std::string targets;
        for (const Row& r : rows) {
            if (std::string(r.option) == option) {
                Printer(r.address, r.model);
                targets += std::string(" ") + r.address;
            }
        }
        CliRun run = RunProgram(WarpedCliPath(), "set --model IV --json" + targets + option);
        EXPECT_EQ(0u, run.Status) << run.Err;
        auto results = SetResults(run);
        ASSERT_EQ(3u, results.size()) << run.Out;
        for (const Row& r : rows) {
            if (std::string(r.option) != option)
                continue;
            SCOPED_TRACE(r.address);
            ExpectResult(results[r.address], "set", true, "KV-X7310IV", "KV-X7310IV", r.message);
            EXPECT_EQ(r.changed ? JsonValue::True : JsonValue::False,
                      results[r.address]["changed"].Type);
            sim::NetPrinter& printer = *printers_[r.address];
            EXPECT_EQ(sim::kModelIV, printer.Model());
            EXPECT_EQ(r.changed ? 1 : 0, printer.Restarts());
            EXPECT_EQ(r.wire, printer.TcpReceived());
        }
    }
}

// --check reads and writes nothing: each row says whether its printer would
// change, and the exit status whether any would.
TEST_F(EthernetCli, SetCheckWritesNothingAndSaysWhatWouldChange) {
    const std::string read = kIdentify + kReadModel + kReadName;
    struct Row {
        const char* address;
        int model;
        const char* message;
        bool changes;
    };
    const char kSame[] = "Check only: the printer already has this setting; nothing was written.";
    const char kDiffers[] = "Check only: the printer would change; nothing was written.";
    const Row rows[] = {{"127.0.0.131", sim::kModelV, kDiffers, true},
                        {"127.0.0.132", sim::kModelIV, kSame, false},
                        {"127.0.0.133", sim::kModelIII, kDiffers, true}};
    for (const Row& r : rows)
        Printer(r.address, r.model);
    struct Run {
        const char* targets;
        DWORD status;
    };
    const Run runs[] = {{" 127.0.0.131 127.0.0.132 127.0.0.133", 3},
                        {" 127.0.0.132", 0},
                        {" 127.0.0.132 127.0.0.139", 1}};
    std::map<std::string, std::string> wire; // what each printer should have received so far
    for (const Run& each : runs) {
        SCOPED_TRACE(each.targets);
        CliRun run = RunProgram(WarpedCliPath(), std::string("set --check --model IV --json") +
                                                     each.targets);
        EXPECT_EQ(each.status, run.Status) << run.Err;
        auto results = SetResults(run);
        for (const Row& r : rows) {
            if (!std::strstr(each.targets, r.address))
                continue;
            SCOPED_TRACE(r.address);
            const char* models[] = {"KV-X7310V", "KV-X7310III", "KV-X7310IV"};
            wire[r.address] += read;
            ExpectResult(results[r.address], "set", true, models[r.model], models[r.model],
                         r.message);
            EXPECT_EQ(r.changes ? JsonValue::True : JsonValue::False,
                      results[r.address]["changed"].Type);
            EXPECT_EQ(wire[r.address], printers_[r.address]->TcpReceived())
                << "more than the model read";
            EXPECT_EQ(r.model, printers_[r.address]->Model());
            EXPECT_EQ(0, printers_[r.address]->Restarts());
        }
    }
}

// A printer still restarting when its read-back is due: the read-back's
// open fails, and the row says the setting went out.
TEST_F(EthernetCli, APrinterBackLateFailsItsReadBackButSaysItWasWritten) {
    sim::NetPrinter& printer = Printer("127.0.0.141", sim::kModelV,
                                       [](sim::NetPrinterOptions& o) { o.RestartMs = 60000; });
    CliRun run = RunProgram(WarpedCliPath(), "set --model III --json 127.0.0.141");

    EXPECT_EQ(1u, run.Status) << run.Err;
    auto results = SetResults(run);
    ASSERT_EQ(1u, results.size()) << run.Out;
    const JsonObject& row = results["127.0.0.141"];
    EXPECT_EQ(JsonValue::False, row["ok"].Type);
    EXPECT_EQ("This utility can't open communication port.", row["message"].Text);
    EXPECT_EQ(JsonValue::True, row["changed"].Type);
    EXPECT_EQ(1, printer.Restarts());
}

// Ctrl-C while printers restart: a printer that was written says so, one
// still being read was not written and says only that it was interrupted.
TEST_F(EthernetCli, CtrlCDuringSetSaysWhichPrintersHaveTheNewSetting) {
    sim::NetPrinter& a = Printer("127.0.0.111", sim::kModelV);
    sim::NetPrinter& b = Printer("127.0.0.112", sim::kModelV);
    sim::NetPrinter& c = Printer("127.0.0.113", sim::kModelIII);
    sim::NetPrinter& silent =
        Printer("127.0.0.114", sim::kModelV, [](sim::NetPrinterOptions& o) { o.Engine.Silent = true; });
    StartedProgram tool(CliPath(),
                        "set --model III --json 127.0.0.111 127.0.0.112 127.0.0.113 127.0.0.114",
                        CREATE_NEW_CONSOLE);
    ASSERT_TRUE(tool.Started());
    // Both written ones in Set's 75 s wait, the third one read, the silent
    // one in its 20 s byte wait.
    const std::string read = kIdentify + kReadModel + kReadName;
    for (int i = 0; i < 1200 && (a.Restarts() == 0 || b.Restarts() == 0 ||
                                 c.TcpReceived() != read || silent.TcpReceived().empty());
         ++i)
        Sleep(50);
    ASSERT_EQ(1, a.Restarts());
    ASSERT_EQ(1, b.Restarts());
    ASSERT_EQ(read, c.TcpReceived());
    Sleep(1000); // for the third one's row to be out
    std::string why;
    ASSERT_TRUE(PressCtrlC(tool.Id(), &why)) << why;
    CliRun run = tool.Wait(20000);

    EXPECT_EQ(1u, run.Status) << run.Err;
    auto results = SetResults(run);
    ASSERT_EQ(4u, results.size()) << run.Out;
    struct Row {
        const char* address;
        bool ok;
        const char* message;
        bool changed;
    };
    const Row rows[] = {{"127.0.0.111", false, kInterruptedAfterSetting, true},
                        {"127.0.0.112", false, kInterruptedAfterSetting, true},
                        {"127.0.0.113", true, kAlreadySet, false},
                        {"127.0.0.114", false, "Interrupted.", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.address);
        const JsonObject& row = results[r.address];
        EXPECT_EQ(r.ok ? JsonValue::True : JsonValue::False, row["ok"].Type);
        EXPECT_EQ(r.message, row["message"].Text);
        EXPECT_EQ(r.changed ? JsonValue::True : JsonValue::False, row["changed"].Type);
    }
    EXPECT_EQ(kIdentify, silent.TcpReceived()) << "nothing written to the printer still being read";
}

TEST_F(EthernetCli, EachTargetOfAMixedRunReportsItsOwnResult) {
    Printer("127.0.0.31", sim::kModelIII);
    Printer("127.0.0.32", sim::kModelV, [](sim::NetPrinterOptions& o) { o.Engine.Silent = true; });
    // 127.0.0.33 and .34: nobody there. (Under Wine a simulated printer's
    // UDP socket serves the whole loopback, so one that keeps silent on UDP
    // would swallow its neighbours' questions too.)
    // The silent printer costs 20 s of byte wait; the fast clock makes that 2 s.
    CliRun run =
        RunProgram(WarpedCliPath(), "get --json 127.0.0.31 127.0.0.32 127.0.0.33 127.0.0.34");

    EXPECT_EQ(1u, run.Status) << run.Err;
    auto results = Results(run);
    ASSERT_EQ(4u, results.size()) << run.Out;
    ExpectResult(results["127.0.0.31"], "get", true, "KV-X7310III", "KV-X7310III",
                 "Getting information was successful.");
    ExpectResult(results["127.0.0.32"], "get", false, nullptr, nullptr,
                 "Communication error.Can not recognize KV-X7310V.");
    ExpectResult(results["127.0.0.33"], "get", false, nullptr, nullptr,
                 "This utility can't open communication port.");
    ExpectResult(results["127.0.0.34"], "get", false, nullptr, nullptr,
                 "This utility can't open communication port.");
}

// A failed row says what its port saw, learnt without asking the printer
// anything more; an ok row says nothing more.
TEST_F(EthernetCli, AFailedRowSaysWhatThePortSaw) {
    using Fault = void (*)(sim::NetPrinterOptions&);
    struct Row {
        const char* what;
        const char* address;
        Fault fault; // null: nobody at the address
        const char* message;
        const char* detail;
    };
    const char* notOpened = "This utility can't open communication port.";
    const char* noData = "This utility can't get data from printer.";
    // what, printer, fault, message, detail
    const Row rows[] = {
        {"nothing at the address", "127.0.0.121", nullptr, notOpened,
         "no answer on UDP 3289 within 3 s"},
        {"UDP silent", "127.0.0.122", [](sim::NetPrinterOptions& o) { o.NoUdpAnswer = true; },
         notOpened, "no answer on UDP 3289 within 3 s"},
        {"an answer from another address", "127.0.0.123",
         [](sim::NetPrinterOptions& o) {
             o.NoUdpAnswer = true;
             o.ImpostorAddress = "127.0.0.133";
             o.ImpostorPort = 3290; // the printers' own port is shared under Wine
         },
         notOpened, "an answer came from another address"},
        {"TCP refused", "127.0.0.124", [](sim::NetPrinterOptions& o) { o.ServeTcp = false; },
         notOpened, "TCP 9100 refused"},
        {"TCP silent", "127.0.0.125", [](sim::NetPrinterOptions& o) { o.TcpDeaf = true; },
         notOpened, "no TCP answer within 5 s"},
        {"reset", "127.0.0.126", [](sim::NetPrinterOptions& o) { o.ResetAfterIdentify = true; },
         noData, "the connection was reset"},
        {"a reply without end", "127.0.0.127",
         // a byte a second: the byte wait (2 s on the fast clock) never
         // runs out, the reply's limit does
         [](sim::NetPrinterOptions& o) { o.EndlessModelReplyMs = 1000; }, noData,
         "the reply did not end within 20 s"},
        {"a reply cut short", "127.0.0.130",
         [](sim::NetPrinterOptions& o) { o.DropMidReply = true; },
         "Communication error.Can not recognize KV-X7310V.", "the reply did not end within 20 s"},
        {"a connection that never answers", "127.0.0.128",
         [](sim::NetPrinterOptions& o) { o.Engine.Silent = true; },
         "Communication error.Can not recognize KV-X7310V.", "no reply within 20 s"},
    };
    Printer("127.0.0.129", sim::kModelIII);
    std::string targets = " 127.0.0.129";
    for (const Row& r : rows) {
        if (r.fault)
            Printer(r.address, sim::kModelV, r.fault);
        targets += std::string(" ") + r.address;
    }
    // The 20 s waits take 2 s on the fast clock.
    CliRun run = RunProgram(WarpedCliPath(), "get --json" + targets);

    EXPECT_EQ(1u, run.Status) << run.Err;
    auto results = Results(run);
    ASSERT_EQ(std::size(rows) + 1, results.size()) << run.Out;
    ExpectResult(results["127.0.0.129"], "get", true, "KV-X7310III", "KV-X7310III",
                 "Getting information was successful.");
    EXPECT_EQ(JsonValue::String, results["127.0.0.129"]["detail"].Type);
    EXPECT_EQ("", results["127.0.0.129"]["detail"].Text);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const JsonObject& row = results[r.address];
        ExpectResult(row, "get", false, nullptr, nullptr, r.message);
        EXPECT_EQ(JsonValue::String, row["detail"].Type);
        EXPECT_EQ(r.detail, row["detail"].Text);
    }
}

// The same words in the CSV column, and in parentheses after a person's
// message, with the tries.
TEST_F(EthernetCli, TheDetailIsACsvCellAndEndsAPersonsLine) {
    Printer("127.0.0.131", sim::kModelV, [](sim::NetPrinterOptions& o) { o.ServeTcp = false; });
    CliRun csv = RunCli("get --csv 127.0.0.131");
    EXPECT_EQ(1u, csv.Status) << csv.Err;
    EXPECT_THAT(
        csv.OutLines(),
        ElementsAre("target,address,op,ok,model,name,message,detail,ms,tries",
                    ::testing::MatchesRegex("127\\.0\\.0\\.131,,get,false,,,This utility can't open "
                                            "communication port\\.,TCP 9100 refused,\\d+,1")));

    CliRun human = RunCli("get --retries 1 127.0.0.131");
    EXPECT_EQ(1u, human.Status) << human.Err;
    // The message may wrap onto indented lines; read it with the breaks undone.
    std::string words;
    for (char c : human.Out) {
        const bool blank = c == ' ' || c == '\r' || c == '\n';
        if (!blank || (!words.empty() && words.back() != ' '))
            words += blank ? ' ' : c;
    }
    EXPECT_THAT(words, ::testing::HasSubstr("This utility can't open communication port. "
                                            "(TCP 9100 refused; after 2 tries)"));
}

TEST_F(EthernetCli, ExitStatuses) {
    Printer("127.0.0.41");
    struct Row {
        const char* args;
        DWORD status;
        const char* out; // a part of standard output
        const char* err; // a part of standard error
    };
    // arguments, exit status, standard output, standard error
    const Row rows[] = {
        {"get 127.0.0.41", 0, "successful", ""},
        {"get 127.0.0.41 127.0.0.49", 1, "can't open communication port", ""},
        {"fetch 127.0.0.41", 2, "", "unknown command \"fetch\""},
        {"get", 2, "", "get needs at least one target"},
        {"set 127.0.0.41", 2, "", "set needs --model"},
        {"get --bogus 127.0.0.41", 2, "", "unknown option --bogus"},
        {"--help", 0, "Usage: didezir-cli", ""},
        {"get --help", 0, "Usage: didezir-cli get [OPTIONS] TARGET...\r\n", ""},
        {"SET -h", 0, "Usage: didezir-cli set --model V|IV|III [OPTIONS] TARGET...\r\n", ""},
        {"fetch --help", 2, "", "unknown command \"fetch\""},
        {"--version", 0, "didezir-cli " DIDEZIR_VERSION, ""},
        {"get --json --csv 127.0.0.41", 2, "", "--json and --csv cannot be used together"},
        {"get --targets Z:\\no\\such\\list.txt", 2, "", "list.txt cannot be opened"},
    };
    for (const Row& r : rows) {
        CliRun run = RunCli(r.args);
        EXPECT_EQ(r.status, run.Status) << r.args;
        EXPECT_THAT(run.Out, HasSubstr(r.out)) << r.args;
        EXPECT_THAT(run.Err, HasSubstr(r.err)) << r.args;
        if (r.status == 2) {
            EXPECT_EQ("", run.Out) << r.args;
        }
    }
}

TEST_F(EthernetCli, ABadTargetIsRefusedBeforeAnythingIsSent) {
    sim::NetPrinter& printer = Printer("127.0.0.51");
    struct Row {
        const char* line;
        const char* reason; // the line on standard error
    };
    const Row rows[] = {
        {"get 127.0.0.51 300.1.2.3", "didezir-cli: \"300.1.2.3\" is no target: an address part is "
                                     "above 255"},
        {"print-test 127.0.0.51 printer_7", "didezir-cli: \"printer_7\" is no target: expected"},
        {"set --model IV 127.0.0.51 COM3:1200", "didezir-cli: \"COM3:1200\" is no target"},
        {"get 127.0.0.51 10.232.001.003",
         "didezir-cli: \"10.232.001.003\" is no target: leading zeros in an address are ambiguous "
         "(octal or decimal?); write 10.232.1.3\r\n"},
    };
    for (const Row& r : rows) {
        CliRun run = RunCli(r.line);
        EXPECT_EQ(2u, run.Status) << r.line;
        EXPECT_EQ("", run.Out) << r.line;
        EXPECT_THAT(run.Err, HasSubstr(r.reason)) << r.line;
    }
    EXPECT_TRUE(printer.Datagrams().empty());
    EXPECT_EQ("", printer.TcpReceived());
    EXPECT_EQ(0, printer.Connections());
}

// Names come from the hosts file of the test's namespace (tests/cli/
// fleet_hosts, put in the place of /etc/hosts by CMakeLists.txt): under Wine
// the system's resolver answers, not the prefix's drivers\etc\hosts. A name
// under .invalid is in no hosts file, and its query finds no name server on
// the namespace's loopback.
TEST_F(EthernetCli, AHostNameIsResolvedOnceAndAnUnknownNameFailsOnlyItsOwnRow) {
    sim::NetPrinter& front = Printer("127.0.0.131", sim::kModelIV);
    sim::NetPrinter& back = Printer("127.0.0.132", sim::kModelIII);
    CliRun run = RunCli("get --json Printer7.Shop.Local no-such-printer.invalid prn-back");
    EXPECT_EQ(1u, run.Status) << run.Err;
    auto results = Results(run);
    ASSERT_EQ(3u, results.size()) << run.Out;
    ExpectResult(results["printer7.shop.local"], "get", true, "KV-X7310IV", "KV-X7310IV",
                 "Getting information was successful.");
    EXPECT_EQ("127.0.0.131", results["printer7.shop.local"]["address"].Text);
    ExpectResult(results["prn-back"], "get", true, "KV-X7310III", "KV-X7310III",
                 "Getting information was successful.");
    EXPECT_EQ("127.0.0.132", results["prn-back"]["address"].Text);
    ExpectResult(results["no-such-printer.invalid"], "get", false, nullptr, nullptr,
                 "the name does not resolve");
    EXPECT_EQ(JsonValue::Null, results["no-such-printer.invalid"]["address"].Type);
    // The message says it all: nothing more was seen.
    EXPECT_EQ("", results["no-such-printer.invalid"]["detail"].Text);
    EXPECT_EQ(kIdentify + kReadModel + kReadName, front.TcpReceived());
    EXPECT_EQ(kIdentify + kReadModel + kReadName, back.TcpReceived());

    CliRun csv = RunCli("get --csv printer7.shop.local");
    EXPECT_EQ(0u, csv.Status) << csv.Err;
    EXPECT_THAT(csv.OutLines(),
                ElementsAre("target,address,op,ok,model,name,message,detail,ms,tries",
                            ::testing::MatchesRegex("printer7\\.shop\\.local,127\\.0\\.0\\.131,get,"
                                                    "true,KV-X7310IV,KV-X7310IV,Getting "
                                                    "information was successful\\.,,\\d+,1")));
}

// A name server that takes every query and never answers, as a resolver
// does that hangs: the name fails at the tool's lookup limit, long before
// the resolver's own 30 s (the namespace's resolv.conf), and the rest runs.
class SilentNameServer {
  public:
    SilentNameServer() : socket_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        at.sin_addr.s_addr = inet_addr("127.0.0.53");
        bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    }
    ~SilentNameServer() { closesocket(socket_); }
    bool Bound() const { return bound_; }
    // A query has come and waits, unanswered.
    bool Queried() const {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_, &readable);
        timeval now = {0, 0};
        return select(0, &readable, nullptr, nullptr, &now) == 1;
    }

  private:
    SOCKET socket_;
    bool bound_ = false;
};

TEST_F(EthernetCli, AResolverThatHangsCostsItsNameTheLookupLimitAndNoMore) {
    Printer("127.0.0.133", sim::kModelV);
    SilentNameServer server;
    ASSERT_TRUE(server.Bound());

    // The tool's clock runs ten times as fast: its 10 s limit takes 1 s.
    CliRun run = RunProgram(WarpedCliPath(), "get --json 127.0.0.133 unlisted.shop.local", 60000);

    EXPECT_TRUE(server.Queried()) << "the name's query reached the silent name server";
    EXPECT_EQ(1u, run.Status) << run.Err;
    EXPECT_LT(run.Ms, 20000u) << "ended long before the resolver would have";
    auto results = Results(run);
    ASSERT_EQ(2u, results.size()) << run.Out;
    ExpectResult(results["127.0.0.133"], "get", true, "KV-X7310V", "KV-X7310V",
                 "Getting information was successful.");
    ExpectResult(results["unlisted.shop.local"], "get", false, nullptr, nullptr,
                 "the name does not resolve");
    EXPECT_EQ("no answer from the name service within 10 s",
              results["unlisted.shop.local"]["detail"].Text);
}

// Ctrl-C while a name is looked up ends the run at once, every target
// "Interrupted.".
TEST_F(EthernetCli, CtrlCEndsAWaitForTheNameServer) {
    Printer("127.0.0.134", sim::kModelV);
    SilentNameServer server;
    ASSERT_TRUE(server.Bound());
    StartedProgram tool(CliPath(), "get --json 127.0.0.134 unlisted.shop.local",
                        CREATE_NEW_CONSOLE);
    ASSERT_TRUE(tool.Started());
    for (int i = 0; i < 200 && !server.Queried(); ++i)
        Sleep(50);
    ASSERT_TRUE(server.Queried());
    std::string why;
    DWORD took = 0;
    ASSERT_TRUE(PressCtrlCAndTime(tool, &took, &why)) << why;
    CliRun run = tool.Wait();

    EXPECT_LT(took, 2000u) << "ended at once, not at the lookup limit";
    EXPECT_EQ(1u, run.Status) << run.Err;
    auto results = Results(run);
    ASSERT_EQ(2u, results.size()) << run.Out;
    for (const char* target : {"127.0.0.134", "unlisted.shop.local"})
        ExpectResult(results[target], "get", false, nullptr, nullptr, "Interrupted.");
}

TEST_F(EthernetCli, LocalPortsWaitForTheWindowButNetworkPrintersDoNot) {
    Printer("127.0.0.61", sim::kModelIV);
    // The window utility holds its single-instance mutex while it runs.
    HANDLE window = CreateMutexA(nullptr, FALSE, "KV-X7310IVPrinterModelSetting Utility");
    ASSERT_NE(nullptr, window);
    CliRun run = RunCli("get --json COM10 127.0.0.61");
    CloseHandle(window);

    EXPECT_EQ(1u, run.Status) << run.Err;
    auto results = Results(run);
    ASSERT_EQ(2u, results.size()) << run.Out;
    ExpectResult(results["COM10"], "get", false, nullptr, nullptr,
                 "Another copy of the utility is running and holds the local ports.");
    ExpectResult(results["127.0.0.61"], "get", true, "KV-X7310IV", "KV-X7310IV",
                 "Getting information was successful.");
}

TEST_F(EthernetCli, AWorkerAskedToStopClosesItsConnectionAndSaysSo) {
    sim::NetPrinter& printer = Printer("127.0.0.71", sim::kModelV);
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE stop = CreateEventA(&inheritable, TRUE, FALSE, nullptr);
    Inherited = {stop};
    CliRun run;
    std::thread worker([&] {
        run = RunCli("--worker " + std::to_string(reinterpret_cast<uintptr_t>(stop)) +
                     " set --model III 127.0.0.71");
    });
    // Stop it in the middle of Set's 75 s wait, once the printer restarts.
    for (int i = 0; i < 200 && printer.Restarts() == 0; ++i)
        Sleep(50);
    EXPECT_EQ(1, printer.Restarts());
    DWORD asked = GetTickCount();
    SetEvent(stop);
    worker.join();
    DWORD took = GetTickCount() - asked;
    Inherited.clear();
    CloseHandle(stop);

    EXPECT_EQ(1u, run.Status);
    EXPECT_LT(took, 5000u) << "ended at its next sleep, not after the wait";
    WorkerRecord record;
    bool found = false;
    for (const std::string& line : run.OutLines())
        found = found || (ParseWorkerRecord(line, &record) && record.IsResult);
    ASSERT_TRUE(found) << run.Out;
    EXPECT_FALSE(record.Result.Ok);
    EXPECT_EQ(kInterruptedAfterSetting, record.Result.Message);
    // Its time counts to the stop: the connection, the model written, part
    // of the wait.
    EXPECT_LT(0, record.Result.Ms) << run.Out;
    EXPECT_TRUE(record.Result.Changed);
    EXPECT_EQ("", record.Result.Detail);
    EXPECT_EQ(kIdentify + kReadModel + kReadName + kIdentify + kEnterSetup +
                  WriteModel(sim::kModelIII) + kLeaveSetup,
              printer.TcpReceived());
}

// A worker whose parent draws no progress line sends none, and so sleeps
// through Set's wait instead of waking for every step of it.
// A worker sends Set's new model and says so, leaving the printer's restart
// to its parent; handed the read-back, it reads the model back.
TEST_F(EthernetCli, AWorkerSendsTheModelAndReadsItBackWhenHandedTheReadBack) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE stop = CreateEventA(&inheritable, TRUE, FALSE, nullptr);
    Inherited = {stop};
    sim::NetPrinter& printer = Printer("127.0.0.101", sim::kModelV);
    const std::string worker = "--worker " + std::to_string(reinterpret_cast<uintptr_t>(stop)) +
                               " set --model IV 127.0.0.101";
    CliRun sent = RunProgram(WarpedCliPath(), worker);
    EXPECT_EQ(0u, sent.Status) << sent.Out;
    EXPECT_THAT(sent.Out, ::testing::StartsWith("sent "));
    EXPECT_EQ(std::string::npos, sent.Out.find("result")) << sent.Out;
    EXPECT_EQ(kIdentify + kReadModel + kReadName + kIdentify + kEnterSetup +
                  WriteModel(sim::kModelIV) + kLeaveSetup,
              printer.TcpReceived());
    Sleep(1000); // the printer's restart
    CliRun readBack = RunProgram(WarpedCliPath(), worker + " --worker-readback");
    EXPECT_EQ(0u, readBack.Status) << readBack.Out;
    EXPECT_THAT(readBack.Out, HasSubstr("result 1 2 "));
    EXPECT_THAT(printer.TcpReceived(), ::testing::EndsWith(kReadModel + kReadName));
    Inherited.clear();
    CloseHandle(stop);
}

// Nobody watches a scheduled run: one worker that never ends must not hold
// the others, nor the run, for ever; with one worker at a time, the targets
// after it go to a new one.
TEST_F(EthernetCli, AFrozenWorkerFailsAtItsDeadlineWhileTheOthersSucceed) {
    Printer("127.0.0.81", sim::kModelV);
    Printer("127.0.0.82", sim::kModelIII);
    Printer("127.0.0.83", sim::kModelIV);
    for (const char* parallel : {"", " --parallel 1"}) {
        SCOPED_TRACE(parallel);
        // The fast clock makes Get's deadline of 120 s 12 s.
        StartedProgram tool(WarpedCliPath(),
                            std::string("get --json 127.0.0.81 127.0.0.82 127.0.0.83") + parallel);
        ASSERT_TRUE(tool.Started());
        DWORD frozen = AwaitChildWithCommandLine(tool.Id(), L" get 127.0.0.81");
        ASSERT_NE(0u, frozen) << "no worker for 127.0.0.81";
        HANDLE worker = OpenProcess(SYNCHRONIZE, FALSE, frozen);
        // Twice: a thread it started while the first round went through.
        EXPECT_TRUE(FreezeProcess(frozen));
        FreezeProcess(frozen);
        CliRun run = tool.Wait();

        ExpectOneLateTwoGot(run, {"127.0.0.81", "127.0.0.82", "127.0.0.83"});
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(worker, 0))
            << "the frozen worker was ended";
        CloseHandle(worker);
    }
}

// A worker that serves its second printer can still end or freeze there:
// that printer fails with its own message, and with the time it took, and
// the next printer gets a new worker.
TEST_F(EthernetCli, AWorkerLostOnItsSecondPrinterCostsOnlyThatPrinter) {
    struct {
        const char* what;
        bool freeze; // else ended
        const char* message;
        long long atLeastMs;
    } cases[] = {
        {"ended", false, "The worker for this printer ended without a result.", 500},
        // The fast clock makes Get's deadline of 120 s 12 s.
        {"frozen", true, "The printer did not answer in time.", 10000},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Printer("127.0.0.91", sim::kModelV);
        // Slow enough to be caught in the middle of its Get.
        sim::NetPrinter& slow = Printer("127.0.0.92", sim::kModelIII,
                                        [](sim::NetPrinterOptions& o) { o.TrickleMs = 100; });
        Printer("127.0.0.93", sim::kModelIV);
        StartedProgram tool(WarpedCliPath(),
                            "get --json --parallel 1 127.0.0.91 127.0.0.92 127.0.0.93");
        ASSERT_TRUE(tool.Started());
        DWORD worker = AwaitChildWithCommandLine(tool.Id(), L" get 127.0.0.91");
        ASSERT_NE(0u, worker) << "no worker";
        for (int i = 0; i < 3000 && slow.Connections() == 0; ++i)
            Sleep(10);
        ASSERT_EQ(1, slow.Connections()) << "the worker never took its second printer";
        Sleep(500);
        if (c.freeze) {
            EXPECT_TRUE(FreezeProcess(worker));
            FreezeProcess(worker);
        } else {
            HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, worker);
            ASSERT_NE(nullptr, process);
            EXPECT_TRUE(TerminateProcess(process, 9));
            CloseHandle(process);
        }
        CliRun run = tool.Wait();

        EXPECT_EQ(1u, run.Status) << run.Err;
        auto results = Results(run);
        ASSERT_EQ(3u, results.size()) << run.Out;
        ExpectResult(results["127.0.0.91"], "get", true, "KV-X7310V", "KV-X7310V",
                     "Getting information was successful.");
        ExpectResult(results["127.0.0.92"], "get", false, nullptr, nullptr, c.message);
        EXPECT_LE(c.atLeastMs, std::stoll(results["127.0.0.92"]["ms"].Text)) << "its time";
        ExpectResult(results["127.0.0.93"], "get", true, "KV-X7310IV", "KV-X7310IV",
                     "Getting information was successful.");
        printers_.clear();
    }
}

// A process start costs more than a Get, so a worker serves one printer
// after another; never more at once than --parallel allows.
TEST_F(EthernetCli, AWorkerServesOnePrinterAfterAnother) {
    const char* const addresses[] = {"127.0.0.111", "127.0.0.112", "127.0.0.113",
                                     "127.0.0.114", "127.0.0.115", "127.0.0.116"};
    const int models[] = {sim::kModelV, sim::kModelIII, sim::kModelIV};
    const char* const names[] = {"KV-X7310V", "KV-X7310III", "KV-X7310IV"};
    std::string args = "get --json --parallel 2";
    for (int i = 0; i < 6; ++i) {
        Printer(addresses[i], models[i % 3]);
        args += std::string(" ") + addresses[i];
    }
    StartedProgram tool(CliPath(), args);
    ASSERT_TRUE(tool.Started());
    // Every worker seen while the run lasts, by id and start time, as ids
    // may come again.
    std::set<std::pair<DWORD, ULONGLONG>> seen;
    while (WaitForSingleObject(tool.Process(), 5) == WAIT_TIMEOUT) {
        for (DWORD child : ChildProcessIds(tool.Id())) {
            HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, child);
            FILETIME created = {}, unused = {};
            if (process && GetProcessTimes(process, &created, &unused, &unused, &unused) &&
                ProcessCommandLine(child).find(L" --worker ") != std::wstring::npos)
                seen.insert({child, (ULONGLONG(created.dwHighDateTime) << 32) | created.dwLowDateTime});
            if (process)
                CloseHandle(process);
        }
    }
    CliRun run = tool.Wait();

    EXPECT_EQ(0u, run.Status) << run.Err;
    EXPECT_GE(2u, seen.size()) << "workers started";
    auto results = Results(run);
    ASSERT_EQ(6u, results.size()) << run.Out;
    for (int i = 0; i < 6; ++i)
        ExpectResult(results[addresses[i]], "get", true, names[i % 3], names[i % 3],
                     "Getting information was successful.");
}

// A worker's output may outlive it in a process it started (a console host,
// a helper): the run still ends with the worker, not with that process.
TEST_F(EthernetCli, AWorkerWhoseOutputOutlivesItDoesNotHoldTheRun) {
    Printer("127.0.0.84", sim::kModelV);
    // Slow enough to be caught alive.
    Printer("127.0.0.85", sim::kModelIII, [](sim::NetPrinterOptions& o) { o.TrickleMs = 30; });
    Printer("127.0.0.86", sim::kModelIV);
    StartedProgram tool(WarpedCliPath(), "get --json 127.0.0.84 127.0.0.85 127.0.0.86");
    ASSERT_TRUE(tool.Started());
    struct Row {
        const wchar_t* target;
        bool freeze;
    };
    // a worker that hangs, and one that ends as it should
    const Row rows[] = {{L" get 127.0.0.84", true}, {L" get 127.0.0.85", false}};
    std::vector<HANDLE> held;
    for (const Row& r : rows) {
        DWORD worker = AwaitChildWithCommandLine(tool.Id(), r.target);
        ASSERT_NE(0u, worker) << "no worker for row " << (&r - rows);
        HANDLE output = HoldStandardOutput(worker);
        ASSERT_NE(nullptr, output);
        held.push_back(output);
        if (r.freeze) {
            FreezeProcess(worker);
            FreezeProcess(worker);
        }
    }
    CliRun run = tool.Wait();
    for (HANDLE h : held)
        CloseHandle(h);

    ExpectOneLateTwoGot(run, {"127.0.0.84", "127.0.0.85", "127.0.0.86"});
}

// A scheduler that ends the tool on its time-out takes the workers with it.
TEST_F(EthernetCli, TheToolKilledFromOutsideLeavesNoWorkerBehind) {
    sim::NetPrinter& a = Printer("127.0.0.91", sim::kModelV);
    sim::NetPrinter& b = Printer("127.0.0.92", sim::kModelV);
    StartedProgram tool(CliPath(), "set --model III --json 127.0.0.91 127.0.0.92");
    ASSERT_TRUE(tool.Started());
    // Both in Set's 75 s wait.
    for (int i = 0; i < 1200 && (a.Restarts() == 0 || b.Restarts() == 0); ++i)
        Sleep(50);
    ASSERT_EQ(1, a.Restarts());
    ASSERT_EQ(1, b.Restarts());
    std::vector<HANDLE> workers;
    for (DWORD child : ChildProcessIds(tool.Id())) {
        if (ProcessCommandLine(child).find(L" --worker ") != std::wstring::npos)
            workers.push_back(OpenProcess(SYNCHRONIZE, FALSE, child));
    }
    ASSERT_EQ(2u, workers.size());

    TerminateProcess(tool.Process(), 9);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0),
              WaitForMultipleObjects(static_cast<DWORD>(workers.size()), workers.data(), TRUE,
                                     5000))
        << "a worker outlived the tool by 5 s";
    for (HANDLE worker : workers)
        CloseHandle(worker);
    CliRun run = tool.Wait();
    EXPECT_FALSE(run.PipesLeftOpen);
}

std::string Utf8(const std::wstring& text) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], bytes, nullptr, nullptr);
    utf8.resize(bytes - 1);
    return utf8;
}

// A profile named "Łukasz" on a PC whose ANSI code page has no Ł.
TEST_F(EthernetCli, ItRunsFromAFolderNamedOutsideTheCodePage) {
    Printer("127.0.0.95", sim::kModelIII);
    wchar_t temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
    const std::wstring folder = std::wstring(temp) + L"didezir \u0141ukasz \u0416";
    BOOL lossy = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder.c_str(), -1, nullptr, 0, nullptr,
                        &lossy);
    ASSERT_TRUE(lossy) << "the ANSI code page " << GetACP() << " holds the folder's name";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring copy = folder + L"\\didezir-cli.exe";
    ASSERT_TRUE(CopyFileW(Utf8ToWide(CliPath()).c_str(), copy.c_str(), FALSE));

    CliRun run = RunProgram(Utf8(copy), "get --json 127.0.0.95");
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());

    EXPECT_EQ(0u, run.Status) << run.Err;
    auto results = Results(run);
    ASSERT_EQ(1u, results.size()) << run.Out;
    ExpectResult(results["127.0.0.95"], "get", true, "KV-X7310III", "KV-X7310III",
                 "Getting information was successful.");
}

// Every byte of a line between space and tilde, lines ending CR LF.
void ExpectAsciiLines(const std::string& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c == '\r') {
            EXPECT_EQ('\n', i + 1 < out.size() ? out[i + 1] : 0) << "a CR alone at " << i;
        } else if (c == '\n') {
            EXPECT_EQ('\r', i > 0 ? out[i - 1] : 0) << "an LF alone at " << i;
        } else {
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << int(c) << " at " << i;
        }
    }
}

// Each byte as the code point of its value, in UTF-8.
std::string Latin1ToUtf8(const std::string& bytes) {
    std::string text;
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            text += static_cast<char>(b);
        } else {
            text += static_cast<char>(0xC0 | b >> 6);
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

TEST_F(EthernetCli, ANameComesBackAsAsciiWithItsBytesAsCodePoints) {
    // A quote, a backslash, control bytes and bytes from 0x80 (no XON or
    // XOFF: the line takes those for flow control).
    static const std::string name = "Q\"B\\ \x01\x1f\x7f\x80\x9f\xe9\xff";
    Printer("127.0.0.81", sim::kModelIV,
            [](sim::NetPrinterOptions& o) { o.Engine.NameText = name; });

    CliRun json = RunCli("get --json 127.0.0.81");
    EXPECT_EQ(0u, json.Status) << json.Err;
    ExpectAsciiLines(json.Out);
    EXPECT_THAT(
        json.Out,
        HasSubstr("\"name\":\"Q\\\"B\\\\ \\u0001\\u001f\\u007f\\u0080\\u009f\\u00e9\\u00ff\""));
    auto results = Results(json);
    ASSERT_EQ(1u, results.size()) << json.Out;
    EXPECT_EQ(Latin1ToUtf8(name), results["127.0.0.81"]["name"].Text);

    CliRun csv = RunCli("get --csv 127.0.0.81");
    EXPECT_EQ(0u, csv.Status) << csv.Err;
    ExpectAsciiLines(csv.Out);
    EXPECT_THAT(
        csv.OutLines(),
        ElementsAre("target,address,op,ok,model,name,message,detail,ms,tries",
                    ::testing::MatchesRegex(
                        "127\\.0\\.0\\.81,,get,true,KV-X7310IV,"
                        "\"Q\"\"B\\\\\\\\ \\\\u0001\\\\u001f\\\\u007f\\\\u0080\\\\u009f"
                        "\\\\u00e9\\\\u00ff\",Getting information was successful\\.,,\\d+,1")));
}

TEST_F(EthernetCli, ATargetListOnStandardInputGivesEachTargetOneLine) {
    const char* addresses[] = {"127.0.0.91", "127.0.0.92", "127.0.0.93"};
    for (const char* address : addresses)
        Printer(address, sim::kModelIII);
    // A comment, a blank line, spaces around, a CRLF, a repeat within the
    // list, and repeats of targets named on the command line.
    const std::string list = "# shop 7, counter\n"
                             "\n"
                             "  127.0.0.91  \n"
                             "127.0.0.92\r\n"
                             "\t127.0.0.91\n";
    CliRun run = RunCliWithInput("get --json 127.0.0.93 --targets - 127.0.0.92", list);

    EXPECT_EQ(0u, run.Status) << run.Err;
    auto results = Results(run);
    EXPECT_EQ(3u, run.OutLines().size()) << run.Out;
    ASSERT_EQ(3u, results.size()) << run.Out;
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        ExpectResult(results[address], "get", true, "KV-X7310III", "KV-X7310III",
                     "Getting information was successful.");
        EXPECT_EQ(kIdentify + kReadModel + kReadName, printers_[address]->TcpReceived())
            << "one Get each";
    }
}

TEST_F(EthernetCli, ATargetListWithWhatIsNoTargetSendsNothing) {
    sim::NetPrinter& printer = Printer("127.0.0.95");
    CliRun run = RunCliWithInput("get 127.0.0.95 --targets -", "127.0.0.95\n\nprinter 7\n");
    EXPECT_EQ(2u, run.Status);
    EXPECT_EQ("", run.Out);
    EXPECT_THAT(run.Err, HasSubstr("standard input line 3: \"printer 7\" is no target"));
    EXPECT_EQ(0, printer.Connections());
}

// Serves one pipe instance that hands out a target, once.
DWORD WINAPI ServeOneTarget(void* pipe) {
    ConnectNamedPipe(pipe, nullptr);
    DWORD put = 0;
    WriteFile(pipe, "127.0.0.96\n", 11, &put, nullptr);
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
    return 0;
}

TEST_F(EthernetCli, OnlyAFileOnDiskIsReadAsATargetList) {
    sim::NetPrinter& printer = Printer("127.0.0.96");
    const std::string pipeName =
        "\\\\.\\pipe\\didezir-test-targets-" + std::to_string(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_OUTBOUND,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, pipe);
    HANDLE server = CreateThread(nullptr, 0, ServeOneTarget, pipe, 0, nullptr);
    for (const std::string& list : {std::string("NUL"), pipeName}) {
        CliRun run = RunCli("get --json --targets " + list);
        EXPECT_EQ(2u, run.Status) << list;
        EXPECT_THAT(run.Err, HasSubstr(list + " is not a file"));
        EXPECT_EQ("", run.Out);
    }
    EXPECT_EQ(0, printer.Connections());
    // A server still waiting for its client gets one and ends.
    HANDLE client = CreateFileA(pipeName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client != INVALID_HANDLE_VALUE)
        CloseHandle(client);
    WaitForSingleObject(server, 10000);
    CloseHandle(server);
}

// A list on standard input that has not come yet: Ctrl-C ends the wait for
// it, and the run, before anything is sent.
TEST_F(EthernetCli, ACtrlCWhileTheListIsReadEndsTheRunWithNothingSent) {
    sim::NetPrinter& printer = Printer("127.0.0.97");
    const std::string list = "127.0.0.97\n";
    StartedProgram tool(CliPath(), "get --json --targets -", CREATE_NEW_CONSOLE, &list, 20000);
    ASSERT_TRUE(tool.Started());
    Sleep(2000);
    std::string why;
    DWORD took = 0;
    ASSERT_TRUE(PressCtrlCAndTime(tool, &took, &why)) << why;
    CliRun run = tool.Wait();

    EXPECT_LT(took, 5000u) << "ended soon after the request, not at the list's end";
    EXPECT_EQ(1u, run.Status) << run.Err;
    EXPECT_EQ("", run.Out);
    EXPECT_THAT(run.Err, HasSubstr("interrupted"));
    EXPECT_EQ(0, printer.Connections());
}

// Workers are started from the tool's own path, so nobody may put another
// program there while it runs.
TEST_F(EthernetCli, ItsOwnProgramCannotBeRenamedWhileItRuns) {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
    const std::wstring copy = std::wstring(temp) + L"didezir-cli-held.exe";
    const std::wstring moved = copy + L".old";
    ASSERT_TRUE(CopyFileW(Utf8ToWide(CliPath()).c_str(), copy.c_str(), FALSE));
    const std::string noTargets;
    StartedProgram tool(Utf8(copy), "get --json --targets -", 0, &noTargets, 4000);
    ASSERT_TRUE(tool.Started());
    Sleep(2000);
    const BOOL renamed = MoveFileW(copy.c_str(), moved.c_str());
    const DWORD why = GetLastError();
    CliRun run = tool.Wait();
    if (renamed)
        MoveFileW(moved.c_str(), copy.c_str());
    DeleteFileW(copy.c_str());

    EXPECT_FALSE(renamed);
    EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), why);
    EXPECT_EQ(2u, run.Status) << "an empty list names no target: " << run.Err;
}

// A worker whose line never ends is ended at 64 KiB, and only its target
// fails, at once rather than at its deadline.
TEST_F(EthernetCli, AWorkerLineLongerThan64KiBEndsThatWorker) {
    CliRun run = RunProgram(LongLineCliPath(), "get --json 127.0.0.98", 30000);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(1u, run.Status) << run.Err;
    auto results = Results(run);
    ASSERT_EQ(1u, results.size()) << run.Out;
    ExpectResult(results["127.0.0.98"], "get", false, nullptr, nullptr,
                 "The worker for this printer sent a line longer than 64 KiB and was ended.");
}

// A worker's rights, as the system shows them from outside: Administrators
// only to deny, no privilege beyond change-notify, medium integrity at most.
// What this Wine gives is printed with the test.
TEST_F(EthernetCli, AWorkerRunsWithoutTheAdministratorsRights) {
    Printer("127.0.0.99", sim::kModelV);
    StartedProgram tool(CliPath(), "set --json --model III 127.0.0.99");
    ASSERT_TRUE(tool.Started());
    const DWORD worker = AwaitChildWithCommandLine(tool.Id(), L"--worker");
    ASSERT_NE(0u, worker);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, worker);
    ASSERT_NE(nullptr, process) << GetLastError();
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(process, TOKEN_QUERY, &token)) << GetLastError();
    const TokenView view = ViewOf(token);
    CloseHandle(token);
    CloseHandle(process);
    tool.Wait(0);

    std::printf("worker token as this Wine gives it: Administrators %s; privileges:%s; "
                "integrity %s\n",
                view.Admins.c_str(), view.Privileges.c_str(), view.Integrity.c_str());
    EXPECT_TRUE(view.Admins == "deny-only" || view.Admins == "absent") << view.Admins;
    EXPECT_TRUE(view.Privileges.empty() || view.Privileges == " SeChangeNotifyPrivilege")
        << view.Privileges;
    // Wine keeps a token's integrity whatever it is asked: only reported.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!GetProcAddress(ntdll, "wine_get_version")) {
        EXPECT_TRUE(view.Integrity == "medium" || view.Integrity == "low") << view.Integrity;
    }
}

} // namespace

