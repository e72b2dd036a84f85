// didezir-cli.exe end to end on a local port: a real serial line (a
// pseudo-terminal pair, see tests/serial/with_pty.sh) served by the
// simulated printer, with the services stopped and started around the run
// as the window does it.
#include "app/port_service.h"
#include "tests/app/installed_service.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/json_object.h"
#include "tests/serial/pty_printer.h"
#include "tests/support/wire_bytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using ::testing::HasSubstr;

namespace {

using namespace wire_bytes;

const char kPortService[] = "DraxoPOSPort";

// Every state a service passes through while a run lasts.
class ServiceWatch {
  public:
    explicit ServiceWatch(const char* name)
        : thread_([this, name] {
              while (!stop_) {
                  DWORD state = StateOf(name);
                  {
                      std::lock_guard<std::mutex> hold(lock_);
                      seen_.insert(state);
                  }
                  Sleep(20);
              }
          }) {}
    ~ServiceWatch() { Stop(); }
    std::set<DWORD> Stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        std::lock_guard<std::mutex> hold(lock_);
        return seen_;
    }

  private:
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::set<DWORD> seen_;
    std::thread thread_;
};

class SerialCli : public ::testing::Test {
  protected:
    void SetUp() override {
        if (HostComNumber() == 0 || PrinterComNumber() == 0)
            GTEST_SKIP() << "no pseudo-terminal line; run through with_pty.sh";
        host_ = "COM" + std::to_string(HostComNumber());
    }
    std::string host_;
};

TEST_F(SerialCli, GetReadsThePrinterOverTheLine) {
    sim::PrinterOptions options;
    options.Model = sim::kModelIII;
    PtyPrinter printer(PrinterComNumber(), options);
    ASSERT_TRUE(printer.IsOpen());
    // The line as the Add Port dialog's COM tab makes it by default.
    CliRun run = RunCli("get --json " + host_ + ":9600,N");

    EXPECT_EQ(0u, run.Status) << run.Err;
    auto lines = run.OutLines();
    ASSERT_EQ(1u, lines.size()) << run.Out;
    JsonObject r;
    ASSERT_TRUE(ParseJsonObject(lines[0], &r)) << lines[0];
    EXPECT_EQ(host_, r["target"].Text);
    EXPECT_EQ("get", r["op"].Text);
    EXPECT_EQ(JsonValue::True, r["ok"].Type);
    EXPECT_EQ("KV-X7310III", r["model"].Text);
    EXPECT_EQ("KV-X7310III", r["name"].Text);
    EXPECT_EQ("Getting information was successful.", r["message"].Text);
    EXPECT_EQ(kIdentify + kReadModel + kReadName, printer.Received());
}

TEST_F(SerialCli, APortThatIsNotThereFails) {
    CliRun run = RunCli("get COM200");
    EXPECT_EQ(1u, run.Status);
    EXPECT_THAT(run.Out, HasSubstr("COM200  FAILED"));
    EXPECT_THAT(run.Out, HasSubstr("This utility can't open communication port."));
}

// A port that is not there says so beside the window's message. (A port
// another program holds cannot be had here: Wine opens a serial line twice.
// The serial transport's own tests cover it.)
TEST_F(SerialCli, AMissingPortSaysSo) {
    CliRun run = RunCli("get --json COM200");

    EXPECT_EQ(1u, run.Status) << run.Err;
    auto results =
        JsonRowsBy(run.OutLines(), "target",
                   {"target", "address", "op", "ok", "model", "name", "message", "detail", "ms", "tries"});
    ASSERT_EQ(1u, results.size()) << run.Out;
    EXPECT_EQ(JsonValue::False, results["COM200"]["ok"].Type);
    EXPECT_EQ("This utility can't open communication port.", results["COM200"]["message"].Text);
    EXPECT_EQ("the serial port does not exist", results["COM200"]["detail"].Text);
}

TEST_F(SerialCli, ALocalRunStopsThePortServicesAndStartsThemAgain) {
    InstalledService service(kPortService, TestServicePath(), nullptr);
    ASSERT_TRUE(service.Installed);
    ASSERT_EQ(1, ControlPortService(ServiceStart, kPortService));
    PtyPrinter printer(PrinterComNumber());
    ServiceWatch watch(kPortService);
    CliRun run = RunCli("print-test " + host_);
    std::set<DWORD> seen = watch.Stop();

    EXPECT_EQ(0u, run.Status) << run.Out << run.Err;
    EXPECT_TRUE(seen.count(SERVICE_STOPPED)) << "stopped while the port was in use";
    EXPECT_EQ(DWORD(SERVICE_RUNNING), StateOf(kPortService)) << "and running again after";
    EXPECT_TRUE(printer.WaitReceived(kIdentify.size() + kTestText.size(), 2000));
}

TEST_F(SerialCli, ANetworkOnlyRunLeavesTheServicesAlone) {
    InstalledService service(kPortService, TestServicePath(), nullptr);
    ASSERT_TRUE(service.Installed);
    ASSERT_EQ(1, ControlPortService(ServiceStart, kPortService));
    ServiceWatch watch(kPortService);
    // Nobody answers there; the run only has to try.
    CliRun run = RunCli("get 127.0.0.254");
    std::set<DWORD> seen = watch.Stop();

    EXPECT_EQ(1u, run.Status) << run.Out << run.Err;
    EXPECT_EQ(std::set<DWORD>{SERVICE_RUNNING}, seen);
}

} // namespace
