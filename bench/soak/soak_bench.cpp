// Soak: many Get conversations in one process over one transport, through
// the flat interface as the main window drives it, with the process's
// handle count and private bytes before and after. The goal is no growth.
//   soak_bench ethernet     against the simulated printer on 127.0.0.2
//   soak_bench serial       over the pseudo-terminal (tests/serial/with_pty.sh)
//   soak_bench usb          the USB driver transport over its fake driver
//   soak_bench porthandler  the port-handler transport over the stand-in library
// An optional second argument sets the number of conversations (1000).
#include "net/kvnet.h"
#include "net/policy.h"
#include "bench/port/reply_block.h"
#include "port/flat_port.h"
#include "porthandler/install.h"
#include "serial/install.h"
#include "sim/net_printer.h"
#include "sim/printer_engine.h"
#include "tests/porthandler/installed_library.h"
#include "tests/serial/pty_printer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_setup_api.h"
#include "tests/usb/fake_maker_driver.h"
#include "usb/install.h"

#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

const BYTE kIdentify[] = {0x10, 0x14, 0x12, 0x00, 0x03};
const BYTE kReadModel[] = {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, 0x7F};
const BYTE kReadName[] = {0x1D, 0x49, 0x43};
constexpr int kWarmUp = 20;

struct Usage {
    DWORD Handles = 0;
    SIZE_T PrivateBytes = 0;
};

// Wine answers GetProcessHandleCount with 0, so the handles are counted by
// asking about each possible handle value; the system's count is used where
// it gives one.
DWORD HandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0)
        return count;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

// Committed private memory, summed over the address space: Wine leaves the
// PrivateUsage counter at 0.
SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(),
                             reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters) &&
        counters.PrivateUsage > 0)
        return counters.PrivateUsage;
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const BYTE* address = nullptr;
         VirtualQuery(address, &region, sizeof region) == sizeof region;
         address = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
        if (region.RegionSize == 0)
            break;
    }
    return total;
}

Usage Measure() {
    return Usage{HandleCount(), PrivateBytes()};
}

bool Exchange(int handle, const BYTE* command, int length) {
    int written = 0;
    return PortWrite(handle, 0, command, length, &written) == 1 && ReadReplyBlock(handle);
}

// Open, the five drain reads, the three exchanges (or those the transport's
// printer answers), close.
bool Get(int handle, bool withName) {
    if (PortOpen(handle) != 1)
        return false;
    BYTE drain[1024];
    int got;
    for (int i = 0; i < 5; ++i)
        PortRead(handle, drain, sizeof drain, &got);
    bool ok = Exchange(handle, kIdentify, sizeof kIdentify) &&
              Exchange(handle, kReadModel, sizeof kReadModel) &&
              (!withName || Exchange(handle, kReadName, sizeof kReadName));
    PortClose(handle);
    return ok;
}

int Soak(const char* name, int handle, int rounds, bool withName) {
    for (int i = 0; i < kWarmUp; ++i)
        Get(handle, withName);
    Usage before = Measure();
    auto start = std::chrono::steady_clock::now();
    int failed = 0;
    for (int i = 0; i < rounds; ++i)
        failed += Get(handle, withName) ? 0 : 1;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Usage after = Measure();
    std::printf("soak %s: %d Get conversations (%d failed) in %.1f s, after %d to warm up\n", name,
                rounds, failed, seconds, kWarmUp);
    std::printf("  handles        %6lu before, %6lu after (%+ld)\n",
                static_cast<unsigned long>(before.Handles),
                static_cast<unsigned long>(after.Handles),
                static_cast<long>(after.Handles) - static_cast<long>(before.Handles));
    std::printf("  private bytes  %6lu KiB before, %6lu KiB after (%+ld KiB)\n",
                static_cast<unsigned long>(before.PrivateBytes / 1024),
                static_cast<unsigned long>(after.PrivateBytes / 1024),
                static_cast<long>(after.PrivateBytes / 1024) -
                    static_cast<long>(before.PrivateBytes / 1024));
    return failed ? 1 : 0;
}

// The per-type timeouts the main window puts into the working record.
PORTCONFIG Config(int type) {
    PORTCONFIG config = {};
    config.PortType = type;
    config.DirectIo = 1;
    config.WriteTotalConstant = 2000;
    config.ReadTotalConstant = type == PORT_SERIAL || type == PORT_USB_DRIVER ? 10 : 100;
    config.ReadTotalMultiplier = type == PORT_SERIAL || type == PORT_USB_DRIVER ? 0 : 50;
    return config;
}

int SoakEthernet(int rounds) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    sim::NetPrinterOptions options;
    options.Address = "127.0.0.2";
    sim::NetPrinter printer(options);
    if (!printer.Start()) {
        std::printf("soak ethernet: cannot start the simulated printer on 127.0.0.2\n");
        return 1;
    }
    InstallEthernetTransport();
    RegisterEthernetPolicy();
    PortInitialize(GetModuleHandleA(nullptr));
    int handle = PortCreate(PORT_ETHERNET);
    PORTCONFIG config = Config(PORT_ETHERNET);
    config.IpAddress[0] = 127, config.IpAddress[3] = 2;
    PortSetConfig(handle, &config);
    int result = Soak("ethernet", handle, rounds, true);
    PortDestroy(handle);
    PortFinalize();
    printer.Stop();
    return result;
}

int SoakSerial(int rounds) {
    if (HostComNumber() == 0 || PrinterComNumber() == 0) {
        std::printf("soak serial: no line; run it through tests/serial/with_pty.sh\n");
        return 1;
    }
    PtyPrinter printer(PrinterComNumber());
    InstallSerialTransports();
    PortInitialize(GetModuleHandleA(nullptr));
    int handle = PortCreate(PORT_SERIAL);
    PORTCONFIG config = Config(PORT_SERIAL);
    config.ComPort = HostComNumber() - 1;
    config.BaudRateCode = 4;
    config.ByteSize = 8;
    config.FlowControl = 1;
    PortSetConfig(handle, &config);
    int result = Soak("serial", handle, rounds, true);
    PortDestroy(handle);
    PortFinalize();
    return result;
}

int SoakUsb(int rounds) {
    // The fake clock makes Close's pause instant; the driver's reads still
    // wait in real time for the printer's answer.
    testing_support::FakeClock clock;
    FakeSetupApi setup;
    FakeMakerDriver driver;
    sim::PrinterEngine engine;
    driver.Device(0).Answer = [&](const std::string& bytes) { return engine.Feed(bytes); };
    InstallUsbTransports();
    PortInitialize(GetModuleHandleA(nullptr));
    int handle = PortCreate(PORT_USB_DRIVER);
    PORTCONFIG config = Config(PORT_USB_DRIVER);
    PortSetConfig(handle, &config);
    int result = Soak("usb", handle, rounds, true);
    PortDestroy(handle);
    PortFinalize();
    return result;
}

int SoakPortHandler(int rounds) {
    // Loaded from where the maker's software installs it, as the transport
    // looks for it.
    InstalledLibrary installed(L"didezir-ph-soak");
    InstallPortHandlerTransport();
    PortInitialize(GetModuleHandleA(nullptr));
    int handle = PortCreate(PORT_PORT_HANDLER);
    PORTCONFIG config = Config(PORT_PORT_HANDLER);
    config.IpAddress[0] = 192, config.IpAddress[1] = 168;
    config.IpAddress[2] = 192, config.IpAddress[3] = 168;
    PortSetConfig(handle, &config);
    // The stand-in library echoes what it is sent: the identify and model
    // commands carry the NUL that ends a reply block, the name command not.
    int result = Soak("porthandler (echo: identify and model read)", handle, rounds, false);
    PortDestroy(handle);
    PortFinalize();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    const char* which = argc > 1 ? argv[1] : "";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (std::strcmp(which, "ethernet") == 0)
        return SoakEthernet(rounds);
    if (std::strcmp(which, "serial") == 0)
        return SoakSerial(rounds);
    if (std::strcmp(which, "usb") == 0)
        return SoakUsb(rounds);
    if (std::strcmp(which, "porthandler") == 0)
        return SoakPortHandler(rounds);
    std::printf("usage: soak_bench ethernet|serial|usb|porthandler [conversations]\n");
    return 2;
}
