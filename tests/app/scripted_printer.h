// A printer behind the flat port interface: a transport that answers the
// utility's commands the way the printer does, logs the wire, and lets a test
// break any step. Installed for all six port types by PrinterPorts.
#pragma once

#include "port/transport.h"
#include "seam/clock.h"

#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<BYTE>;

std::string Hex(const Bytes& bytes);
Bytes TextBlock(BYTE head, const std::string& text); // head, text, 00

class ScriptedPrinter : public TKVCCC {
  public:
    explicit ScriptedPrinter(int handle) : TKVCCC(handle, handle) {}
    ~ScriptedPrinter() override { Destroyed.push_back(Handle); }

    // Handles of the printers deleted so far, in order.
    static inline std::vector<int> Destroyed;

    // What the printer is and says.
    int Model = 0; // setting 127: 0 V, 1 III, 2 IV
    bool AcceptsModel = true;
    std::string Name = "KV-X7310V";

    // Faults.
    std::function<bool(int openNumber)> OpenFails;
    std::function<bool(const Bytes& command)> WriteFails;
    // The write says 1 but hands on one byte less than it was given.
    std::function<bool(const Bytes& command)> WriteShort;
    // Close answers 0, as a transport does that could not send all it had.
    std::function<bool(int closeNumber)> CloseFails;
    // May change or empty the reply to a command before it is queued.
    std::function<void(const Bytes& command, Bytes& reply)> EditReply;
    // Runs at the start of every read, e.g. to let bytes trickle in.
    std::function<void()> OnRead;
    // Bytes waiting when the port opens (thrown away by the drain reads).
    Bytes OnOpen;

    // What happened: "open", "drain", "> <hex>", "close", in order; the time
    // of each line in WireTimes: milliseconds of the tick count since the
    // first line, so a change of the wall clock does not show.
    std::vector<std::string> Wire;
    std::vector<long long> WireTimes;
    std::vector<PORTCONFIG> Configs;
    int Opens = 0;
    int Closes = 0;
    bool IsOpenNow = false;
    Bytes Pending;

    int Open() override;
    int Write(int tag, const BYTE* data, int length, int* written) override;
    int Read(BYTE* buffer, int length, int* got) override;
    int Close() override;
    int SetConfig(const PORTCONFIG* config) override {
        Configs.push_back(*config);
        return 1;
    }

    int SendDeviceControl() override { return 0; }
    int GetDeviceInfo(void*) override { return 0; }
    int IsOpen() override { return IsOpenNow; }
    int IsReady() override { return 1; }
    int GetHandle() override { return 0; }
    void SetDirectMode(int) override {}
    int GetSendPending() override { return 0; }
    void ClearSend() override {}
    void ResumeSend() override {}
    void SuspendSend() override {}
    int GetSendBlockSize() override { return kDefaultSendBlockSize; }
    int SetSendBlockSize(int) override { return 1; }
    int GetReceivedCount() override { return static_cast<int>(Pending.size()); }
    void ClearReceive() override { Pending.clear(); }
    void ResumeReceive() override {}
    void SuspendReceive() override {}
    int GetReceiveBlockSize() override { return 0; }
    int SetReceiveBlockSize(int) override { return 0; }
    int SetFlowControlBypass(int) override { return 0; }

  private:
    void Log(const std::string& line);
    Bytes Answer(const Bytes& command);

    int pendingModel_ = -1;
    DWORD lastTick_ = 0;
    long long tickMs_ = 0;
};

// Installs ScriptedPrinter as the transport of every port type and creates
// the six transports; tears them down again at the end of the scope.
class PrinterPorts {
  public:
    PrinterPorts();
    ~PrinterPorts();
    ScriptedPrinter& operator[](int type) { return *Printers[type]; }

    // Only makes ScriptedPrinter the maker of every type; Uninstall undoes it.
    static void Install();
    static void Uninstall();

    static ScriptedPrinter* Printers[kPortTypeCount];
};
