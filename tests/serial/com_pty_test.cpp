// The serial transport on a real line: a pseudo-terminal pair whose other
// end is served by the simulated printer (tests/serial/with_pty.sh).
#include "serial/kvcom.h"
#include "tests/serial/pty_printer.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace wire_bytes;

// The record the main window gives a serial port, line settings aside.
PORTCONFIG SerialConfig(int comNumber, int flowControl, int direct = 1) {
    PORTCONFIG config = {};
    config.PortType = PORT_SERIAL;
    config.DirectIo = direct;
    config.ComPort = comNumber - 1;
    config.BaudRateCode = 4;
    config.ByteSize = 8;
    config.FlowControl = flowControl;
    config.ReadTotalConstant = 10;
    config.WriteTotalConstant = 2000;
    return config;
}

class ComLine : public ::testing::Test {
  protected:
    void SetUp() override {
        if (HostComNumber() == 0 || PrinterComNumber() == 0)
            GTEST_SKIP() << "no pseudo-terminal line; run through with_pty.sh";
    }

    void StartPrinter(const sim::PrinterOptions& options = sim::PrinterOptions()) {
        printer = std::make_unique<PtyPrinter>(PrinterComNumber(), options);
        ASSERT_TRUE(printer->IsOpen());
    }

    bool Send(const std::string& bytes) {
        int written = -1;
        int ok = com.Write(0, reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<int>(bytes.size()), &written);
        return ok == 1 && written == static_cast<int>(bytes.size());
    }

    // One reply text as the reply reader gathers it: one-byte reads up to
    // the terminating NUL. raw keeps every byte the line delivered; the
    // result drops XON and XOFF as the reader does.
    std::string ReadReplyText(std::string* raw = nullptr, DWORD timeoutMs = 5000) {
        std::string text;
        DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            BYTE b = 0;
            int got = 0;
            if (com.Read(&b, 1, &got) != 1 || got != 1) {
                Sleep(1);
                continue;
            }
            if (raw)
                *raw += static_cast<char>(b);
            if (b == 0x11 || b == 0x13)
                continue;
            text += static_cast<char>(b);
            if (b == 0)
                return text;
        }
        return text + "<timeout>";
    }

    TKVCOM com{0};
    std::unique_ptr<PtyPrinter> printer;
};

TEST_F(ComLine, OpenSetsTheConfiguredLineOnTheDevice) {
    struct Row {
        int baudCode, parityCode, stopCode, flow;
        DWORD baud;
        BYTE parity, stop;
        unsigned outX;
    } rows[] = {
        // codes: baud, parity, stop bits, flow; then what the device reports.
        // A pseudo-terminal keeps no parity (the kernel forces it off), so
        // parity codes are checked against the fakes only.
        {7, 0, 0, 1, 115200, NOPARITY, ONESTOPBIT, 0},
        {0, 0, 2, 3, 1200, NOPARITY, TWOSTOPBITS, 1},
        {9, 0, 0, 6, 19200, NOPARITY, ONESTOPBIT, 1},
    };
    for (const Row& row : rows) {
        PORTCONFIG config = SerialConfig(HostComNumber(), row.flow);
        config.BaudRateCode = row.baudCode;
        config.ParityCode = row.parityCode;
        config.StopBitsCode = row.stopCode;
        ASSERT_EQ(1, com.SetConfig(&config));
        ASSERT_EQ(1, com.Open()) << "baud code " << row.baudCode;
        DCB dcb = {};
        dcb.DCBlength = sizeof(dcb);
        ASSERT_TRUE(GetCommState(com.Device, &dcb));
        EXPECT_EQ(row.baud, dcb.BaudRate) << "baud code " << row.baudCode;
        EXPECT_EQ(row.parity, dcb.Parity) << "parity code " << row.parityCode;
        EXPECT_EQ(row.stop, dcb.StopBits) << "stop code " << row.stopCode;
        EXPECT_EQ(8, dcb.ByteSize);
        EXPECT_EQ(row.outX, dcb.fOutX) << "flow " << row.flow;
        COMMTIMEOUTS timeouts = {};
        ASSERT_TRUE(GetCommTimeouts(com.Device, &timeouts));
        EXPECT_EQ(MAXDWORD, timeouts.ReadIntervalTimeout);
        EXPECT_EQ(10u, timeouts.ReadTotalTimeoutConstant);
        EXPECT_EQ(2000u, timeouts.WriteTotalTimeoutConstant);
        EXPECT_EQ(1, com.Close());
        EXPECT_EQ(0, com.IsOpen());
    }
}

TEST_F(ComLine, GetExchangeIdentifiesAndReadsModelAndName) {
    sim::PrinterOptions options;
    options.Model = sim::kModelIV;
    StartPrinter(options);
    PORTCONFIG config = SerialConfig(HostComNumber(), 1);
    com.SetConfig(&config);
    ASSERT_EQ(1, com.Open());

    ASSERT_TRUE(Send(kIdentify));
    EXPECT_EQ(std::string("\x37\x4D\x43KV-X7310IV", 13) + '\0', ReadReplyText());
    ASSERT_TRUE(Send(kReadModel));
    EXPECT_EQ(std::string("\x37\x27\x31\x32\x37\x1F\x32", 7) + '\0', ReadReplyText());
    ASSERT_TRUE(Send(kReadName));
    EXPECT_EQ(std::string("\x5FKV-X7310IV", 11) + '\0', ReadReplyText());
    EXPECT_EQ(1, com.Close());
    EXPECT_EQ(kIdentify + kReadModel + kReadName, printer->Received());
}

TEST_F(ComLine, XonAndXoffInsideRepliesReachTheReaderWithoutHandshake) {
    sim::PrinterOptions options;
    options.XonXoffInReplies = true;
    StartPrinter(options);
    PORTCONFIG config = SerialConfig(HostComNumber(), 1);
    com.SetConfig(&config);
    ASSERT_EQ(1, com.Open());

    ASSERT_TRUE(Send(kIdentify));
    std::string raw;
    EXPECT_EQ(std::string("\x37\x4D\x43KV-X7310V", 12) + '\0', ReadReplyText(&raw));
    EXPECT_EQ(std::string("\x37\x13\x4D\x43KV-X7310V\x11", 14) + '\0', raw);
    com.Close();
}

TEST_F(ComLine, XoffFromThePrinterHoldsOutputUntilXonWithXonXoffHandshake) {
    StartPrinter();
    PORTCONFIG config = SerialConfig(HostComNumber(), 3);
    com.SetConfig(&config);
    ASSERT_EQ(1, com.Open());

    printer->Send("\x13");
    Sleep(200); // lets the XOFF reach the host's line before the write
    std::atomic<int> sent{-1};
    std::thread writer([&] { sent = Send("held") ? 1 : 0; });
    EXPECT_FALSE(printer->WaitReceived(4, 300)) << "sent while held: " << printer->Received();
    printer->Send("\x11");
    writer.join();
    EXPECT_EQ(1, sent.load()) << "the write did not finish within its timeout after XON";
    EXPECT_TRUE(printer->WaitReceived(4, 3000));
    EXPECT_EQ("held", printer->Received());
    // The handshake characters are the line's own and never reach a reader.
    BYTE b = 0;
    int got = -1;
    EXPECT_EQ(0, com.Read(&b, 1, &got));
    EXPECT_EQ(0, got);
    com.Close();
}

// Under Wine a wait for a communication event on a pseudo-terminal ends at
// once with an error, so the receive worker stops early here; its reports
// are covered against the fakes. This checks what the line can show: writes
// go through the queue and the send worker, Read takes the bytes in worker
// mode, and Close ends both workers.
TEST_F(ComLine, WorkerModeQueuesWritesReadsOverlappedAndCloseEndsBothWorkers) {
    StartPrinter();
    PORTCONFIG config = SerialConfig(HostComNumber(), 1, 0);
    com.SetConfig(&config);
    ASSERT_EQ(1, com.Open());
    ASSERT_NE(nullptr, com.SendWorker);
    ASSERT_NE(nullptr, com.RecvWorker);

    ASSERT_TRUE(Send(kIdentify));
    ASSERT_TRUE(printer->WaitReceived(kIdentify.size(), 3000));
    EXPECT_EQ(std::string("\x37\x4D\x43KV-X7310V", 12) + '\0', ReadReplyText());
    EXPECT_EQ(0, com.GetSendPending());

    EXPECT_EQ(1, com.Close());
    EXPECT_EQ(nullptr, com.SendWorker);
    EXPECT_EQ(nullptr, com.RecvWorker);
    EXPECT_EQ(nullptr, com.SendOverlapped.hEvent);
    EXPECT_EQ(nullptr, com.RecvOverlapped.hEvent);
}

} // namespace
