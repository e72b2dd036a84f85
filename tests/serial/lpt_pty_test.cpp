// The parallel transport on a real line: an LPT port registered under Wine's
// Ports key, a pseudo-terminal whose other end is served by the simulated
// printer (tests/serial/with_pty.sh).
#include "serial/kvlpt.h"
#include "tests/serial/pty_printer.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace wire_bytes;

class LptLine : public ::testing::Test {
  protected:
    void SetUp() override {
        if (HostLptNumber() == 0 || LptPrinterComNumber() == 0)
            GTEST_SKIP() << "no pseudo-terminal line; run through with_pty.sh";
        printer = std::make_unique<PtyPrinter>(LptPrinterComNumber());
        ASSERT_TRUE(printer->IsOpen());
    }

    // The record the main window gives a parallel port, with a write
    // constant below the floor that Open applies.
    void Configure(int direct) {
        PORTCONFIG config = {};
        config.PortType = PORT_PARALLEL;
        config.DirectIo = direct;
        config.LptPort = HostLptNumber() - 1;
        config.ReadTotalConstant = 10;
        config.WriteTotalConstant = 500;
        ASSERT_EQ(1, lpt.SetConfig(&config));
    }

    bool Send(const std::string& bytes) {
        int written = -1;
        int ok = lpt.Write(0, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<int>(bytes.size()), &written);
        return ok == 1 && written == static_cast<int>(bytes.size());
    }

    // One reply text as the reply reader gathers it: one-byte reads up to
    // the terminating NUL.
    std::string ReadReplyText(DWORD timeoutMs = 5000) {
        std::string text;
        DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            BYTE b = 0;
            int got = 0;
            if (lpt.Read(&b, 1, &got) != 1 || got != 1) {
                Sleep(1);
                continue;
            }
            text += static_cast<char>(b);
            if (b == 0)
                return text;
        }
        return text + "<timeout>";
    }

    void ExpectGetExchange() {
        ASSERT_TRUE(Send(kIdentify));
        EXPECT_EQ(std::string("\x37\x4D\x43KV-X7310V", 12) + '\0', ReadReplyText());
        ASSERT_TRUE(Send(kReadModel));
        EXPECT_EQ(std::string("\x37\x27\x31\x32\x37\x1F\x30", 7) + '\0', ReadReplyText());
        ASSERT_TRUE(Send(kReadName));
        EXPECT_EQ(std::string("\x5FKV-X7310V", 10) + '\0', ReadReplyText());
        EXPECT_EQ(kIdentify + kReadModel + kReadName, printer->Received());
    }

    std::unique_ptr<PtyPrinter> printer;
    TKVLPT lpt{1};
};

TEST_F(LptLine, DirectModeRunsTheGetExchangeWithTheWriteConstantRaised) {
    Configure(1);
    ASSERT_EQ(1, lpt.Open());
    COMMTIMEOUTS timeouts = {};
    ASSERT_TRUE(GetCommTimeouts(lpt.Device, &timeouts));
    EXPECT_EQ(MAXDWORD, timeouts.ReadIntervalTimeout);
    EXPECT_EQ(10u, timeouts.ReadTotalTimeoutConstant);
    EXPECT_EQ(kLptWriteConstantFloor, timeouts.WriteTotalTimeoutConstant);
    ExpectGetExchange();
    EXPECT_EQ(1, lpt.Close());
    EXPECT_EQ(0, lpt.IsOpen());
}

// The receive worker reads the line into the receive queue, from which Read
// takes without waiting. Under Wine an overlapped read on this line that
// gets no byte completes with ERROR_TIMEOUT (1460) after its total timeout,
// and in about one run in three a read takes a whole reply and then stays
// pending until it is cancelled: the worker ends the first kind, cancels the
// second past its timeouts and keeps the reply it took.
TEST_F(LptLine, WorkerModeRunsTheGetExchangeThroughTheQueues) {
    Configure(0);
    ASSERT_EQ(1, lpt.Open());
    ExpectGetExchange();
    EXPECT_EQ(0, lpt.GetSendPending());
    EXPECT_EQ(0, lpt.GetReceivedCount());
    EXPECT_EQ(1, lpt.Close());
    EXPECT_EQ(0, lpt.IsOpen());
}

} // namespace
