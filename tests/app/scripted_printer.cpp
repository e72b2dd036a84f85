/*
 * Provides a scripted printer behind the transport interface for the tests. Write logs each
 * command and appends the reply from Answer to Pending, which Read then hands out. Open and Close
 * log the event, count it and reset Pending, and test hooks can fail or change each step.
 * PrinterPorts makes MakePrinter the transport maker for every port type, sets up the port
 * library, and creates one port per type. MakePrinter files each new printer in Printers by its
 * handle, and the destructor undoes all of this in reverse order.
 */
#include "tests/app/scripted_printer.h"

#include "app/printer_commands.h"
#include "port/flat_port.h"
#include "port/transport_makers.h"

#include <cstdio>
#include <cstring>

// Filled by MakePrinter and set back to null by Uninstall; operator[] dereferences it without a
// check.
ScriptedPrinter* PrinterPorts::Printers[kPortTypeCount];

// The first byte gets no leading space: {0x12, 0x37} gives "12 37"; four chars hold a space, two
// digits and the NUL.
std::string Hex(const Bytes& bytes) {
    std::string out;
    for (BYTE b : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, out.empty() ? "%02X" : " %02X", b);
        out += two;
    }
    return out;
}

Bytes TextBlock(BYTE head, const std::string& text) {
    // Two more bytes than the text, one for the head and one for the 00 end: "AB" after 0x37 gives
    // 37 41 42 00.
    Bytes block(text.size() + 2, 0x00);
    block[0] = head;
    std::memcpy(block.data() + 1, text.data(), text.size());
    return block;
}

void ScriptedPrinter::Log(const std::string& line) {
    DWORD now = seam::TickCount();
    if (!Wire.empty())
        tickMs_ += static_cast<DWORD>(now - lastTick_);
    lastTick_ = now;
    Wire.push_back(line);
    WireTimes.push_back(tickMs_);
}

int ScriptedPrinter::Open() {
    ++Opens;
    // OpenFails sees the count including this attempt; a refused open returns 0 without logging or
    // opening.
    if (OpenFails && OpenFails(Opens))
        return 0;
    Log("open");
    IsOpenNow = true;
    // Replaces any leftover bytes with those the printer sends when opened.
    Pending = OnOpen;
    return 1;
}

int ScriptedPrinter::Close() {
    // The close is logged and counted even when CloseFails makes it answer 0.
    Log("close");
    ++Closes;
    IsOpenNow = false;
    Pending.clear();
    return CloseFails && CloseFails(Closes) ? 0 : 1;
}

int ScriptedPrinter::Write(int, const BYTE* data, int length, int* written) {
    Bytes command(data, data + length);
    // Every write is logged, a refused one too, so Wire shows attempts rather than successes.
    Log("> " + Hex(command));
    if (!IsOpenNow || (WriteFails && WriteFails(command))) {
        if (written)
            *written = 0;
        return 0;
    }
    if (WriteShort && WriteShort(command)) {
        if (written)
            *written = length - 1;
        return 1;
    }
    if (written)
        *written = length;
    Bytes reply = Answer(command);
    if (EditReply)
        EditReply(command, reply);
    Pending.insert(Pending.end(), reply.begin(), reply.end());
    return 1;
}

int ScriptedPrinter::Read(BYTE* buffer, int length, int* got) {
    if (got)
        *got = 0;
    if (!IsOpenNow)
        return 0;
    // OnRead runs before the copy, so bytes it queues can come out in this same read.
    if (OnRead)
        OnRead();
    // Only reads of more than one byte are logged as "drain", so byte-by-byte reply polling stays
    // out of Wire.
    if (length > 1)
        Log("drain");
    int n = static_cast<int>(Pending.size()) < length ? static_cast<int>(Pending.size()) : length;
    std::memcpy(buffer, Pending.data(), n);
    Pending.erase(Pending.begin(), Pending.begin() + n);
    if (got)
        *got = n;
    return 1;
}

Bytes ScriptedPrinter::Answer(const Bytes& c) {
    using namespace printer;
    // A match needs the exact length as well as the same bytes.
    auto is = [&](const BYTE* bytes, size_t size) {
        return c.size() == size && std::memcmp(c.data(), bytes, size) == 0;
    };
    if (is(kIdentify, sizeof kIdentify))
        return TextBlock(0x37, "MC" + std::string("KV-X7310V"));
    if (is(kEnterSetup, sizeof kEnterSetup))
        return {0x37, 0x20, 0x00};
    // Only the first 7 bytes are compared, so any value at kModelValueIndex matches; the model is
    // kept pending until setup is left.
    if (c.size() == sizeof kWriteModel && std::memcmp(c.data(), kWriteModel, 7) == 0) {
        pendingModel_ = c[kModelValueIndex];
        return {};
    }
    if (is(kLeaveSetup, sizeof kLeaveSetup)) {
        // The new model takes effect only on leaving setup and only if AcceptsModel is set; the
        // pending value is dropped either way.
        if (pendingModel_ >= 0 && AcceptsModel)
            Model = pendingModel_;
        pendingModel_ = -1;
        return {};
    }
    if (is(kReadModel, sizeof kReadModel))
        return {0x37, 0x27, 0x31, 0x32, 0x37, 0x1F, static_cast<BYTE>('0' + Model), 0x00};
    if (is(kReadName, sizeof kReadName))
        return TextBlock(0x5F, Name);
    // Unknown commands get no reply, so a reader waiting for one times out.
    return {};
}

namespace {

TKVCCC* MakePrinter(int handle) {
    auto* printer = new ScriptedPrinter(handle);
    // Filed by handle, so PrinterPorts::operator[] finds the printer made for that port.
    PrinterPorts::Printers[handle] = printer;
    return printer;
}

} // namespace

void PrinterPorts::Install() {
    for (int type = 0; type < kPortTypeCount; ++type)
        SetTransportMaker(type, MakePrinter);
}

void PrinterPorts::Uninstall() {
    for (int type = 0; type < kPortTypeCount; ++type) {
        SetTransportMaker(type, nullptr);
        Printers[type] = nullptr;
    }
}

PrinterPorts::PrinterPorts() {
    // The makers are set before PortInitialize and PortCreate run, so every port type is created
    // with a ScriptedPrinter.
    Install();
    PortInitialize(nullptr);
    for (int type = 0; type < kPortTypeCount; ++type)
        PortCreate(type);
}

PrinterPorts::~PrinterPorts() {
    // Ports are destroyed in reverse order of creation, then the library is finalized; Uninstall
    // comes last, so GetTransportMaker gives null for every type afterwards.
    for (int handle = kPortTypeCount - 1; handle >= 0; --handle)
        PortDestroy(handle);
    PortFinalize();
    Uninstall();
}
