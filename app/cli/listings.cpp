/*
 * Prints this machine's port names and the printers a network broadcast finds, either as human
 * columns or as one JSON object per line. ListPorts walks the COM, LPT and USB names in that
 * order. Discover runs the search, turns each NicList entry into a NicReport through ReportOf, and
 * prints it with the shared line formats. Both flush standard output before returning, so every
 * line is out before the exit status is.
 */
#include "app/cli/listings.h"

#include "app/cli/command_line.h"
#include "app/cli/conversation_runner.h"
#include "app/cli/report.h"
#include "app/cli/stop_request.h"
#include "app/device_names.h"
#include "net/discovery.h"

#include <winsock2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PrintPort(const std::string& name, const char* kind, bool json) {
    if (json)
        std::printf("{\"port\":%s,\"kind\":\"%s\"}\n", JsonString(name).c_str(), kind);
    else
        std::printf("%-8s  %s\n", name.c_str(), kind);
}

// Copies one answer into the printable form: the address in dotted IPv4 text, the six MAC bytes,
// and the name turned from the ANSI code page into UTF-8.
NicReport ReportOf(const ONENIC& nic) {
    NicReport report;
    in_addr address;
    address.s_addr = nic.Address;
    report.Address = inet_ntoa(address);
    std::memcpy(report.Mac, nic.MacAddress, sizeof report.Mac);
    // NameEnd follows the 32 bytes, so the name always ends.
    report.Name = AnsiToUtf8(std::string(nic.Name, strnlen(nic.Name, sizeof nic.Name)));
    report.Hardware = nic.HardwareVersion;
    report.Software = nic.SoftwareVersion;
    report.Extended = nic.Extended != 0;
    return report;
}

} // namespace

int ListPorts(bool json) {
    for (const std::string& name : DosDeviceNames("COM"))
        PrintPort(name, "serial", json);
    for (const std::string& name : DosDeviceNames("LPT"))
        PrintPort(name, "parallel", json);
    for (const std::string& name : UsbDriverDeviceNames())
        PrintPort(name, "usb", json);
    std::fflush(stdout);
    return kExitOk;
}

int Discover(int quietSeconds, bool json) {
    StartupNetwork();
    // Ctrl-C or a closing console ends the search at once with what it has.
    int found = SearchNics(INADDR_BROADCAST, quietSeconds, stop_request::Requested);
    // A search that failed or was stopped part-way keeps what it had found;
    // show that too.
    for (const ONENIC& nic : NicList) {
        NicReport report = ReportOf(nic);
        std::printf("%s\n", (json ? JsonLine(report) : HumanLine(report)).c_str());
    }
    std::fflush(stdout);
    // The stop check comes first, so a search that was both stopped and failed reports as
    // interrupted.
    if (stop_request::Requested()) {
        std::fprintf(stderr, "didezir-cli: the network search was interrupted\n");
        return kExitFailed;
    }
    if (found < 0) {
        std::fprintf(stderr, "didezir-cli: the network search failed (%d)\n", found);
        return kExitFailed;
    }
    // With JSON an empty search is simply no lines; only the human form gets this note, and both
    // still exit 0.
    if (found == 0 && !json)
        std::fprintf(stderr, "didezir-cli: no printer answered\n");
    return kExitOk;
}
