/*
 * Builds the lines of the two listing commands. ListPorts collects the COM, LPT and USB driver
 * device names and prints each through PrintPort as a JSON object or as a padded human row.
 * Discover writes any CSV header first, then runs SearchNetwork. It prints the human titles and
 * one line per interface through ReportOf and NicLine, and reports dropped answers to standard
 * error. Only then does it pick the exit status, so a failed or stopped search still shows what it
 * found.
 */
#include "cli/listings.h"

#include "cli/command_line.h"
#include "fleet/code_pages.h"
#include "cli/console_style.h"
#include "cli/human_lines.h"
#include "fleet/stop_request.h"
#include "app/device_names.h"
#include "cli/network_search.h"
#include "cli/output.h"
#include "net/discovery.h"
#include "net/ipv4_address.h"

#include <winsock2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Writes JSON or a human row only, since ListPorts receives no CSV choice. The name is padded to 8
// characters so the kinds line up; a longer name is kept whole and pushes its kind to the right.
void PrintPort(const std::string& name, const char* kind, bool json) {
    const LineFormat format = json ? LineFormat::Json : LineFormat::Human;
    WriteLine(format, FormatLine(
                          format,
                          [&] {
                              return Fields{{"port", Field::Text, name},
                                            {"kind", Field::Text, kind}};
                          },
                          [&] {
                              std::string padded = name;
                              if (padded.size() < 8)
                                  padded.resize(8, ' ');
                              return padded + "  " + kind;
                          }));
}

} // namespace

// Turns the network-order address into dotted text, copies as many MAC bytes as NicReport holds,
// and cuts the name at its first NUL or at the field's end. Any nonzero Extended becomes true.
NicReport ReportOf(const ONENIC& nic) {
    NicReport report;
    report.Address = Ipv4Address::FromNetworkOrder(nic.Address).Dotted();
    std::memcpy(report.Mac, nic.MacAddress, sizeof report.Mac);
    // NameEnd follows the 32 bytes, so the name always ends.
    report.Name = std::string(nic.Name, strnlen(nic.Name, sizeof nic.Name));
    report.Hardware = nic.HardwareVersion;
    report.Software = nic.SoftwareVersion;
    report.Extended = nic.Extended != 0;
    return report;
}

// Scripts get the fields of the raw name bytes. Only the human line converts the name from the
// ANSI code page, and it does so on a copy.
std::string NicLine(LineFormat format, const NicReport& nic, const HumanStyle& style) {
    return FormatLine(
        format, [&] { return NicFields(nic); },
        [&] {
            NicReport shown = nic; // as this PC's code page shows the name
            shown.Name = AnsiToUtf8(nic.Name);
            return HumanLine(shown, style);
        });
}

// Prints serial ports, then parallel, then USB. The status is always kExitOk, so finding no port
// is no failure.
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

int Discover(const CliRequest& request) {
    const LineFormat format = FormatOf(request);
    // The CSV header comes from an empty NicReport, so it is written before the search even when
    // nothing answers.
    StartLines(format, NicFields(NicReport()));
    // Ctrl-C or a closing console ends the search at once with what it has.
    std::vector<ONENIC> nics;
    DroppedAnswers dropped;
    int found = SearchNetwork(request, &nics, &dropped);
    // A search that failed or was stopped part-way keeps what it had found;
    // show that too.
    const HumanStyle style = StandardOutputStyle();
    // The titles appear only above found interfaces, so an empty human search prints none.
    if (format == LineFormat::Human && !nics.empty())
        WriteLine(format, NicHeader(style));
    for (const ONENIC& nic : nics)
        WriteLine(format, NicLine(format, ReportOf(nic), style));
    ReportDroppedAnswers(dropped);
    // Checked before the failure code, so a stopped search always reports the interruption.
    if (stop_request::Requested()) {
        std::fprintf(stderr, "didezir-cli: the network search was interrupted\n");
        return kExitFailed;
    }
    if (found < 0) {
        std::fprintf(stderr, "didezir-cli: the network search failed (%d)\n", found);
        return kExitFailed;
    }
    // The "no printer answered" notice is only for people; scripts get no rows and status 0.
    if (found == 0 && format == LineFormat::Human)
        std::fprintf(stderr, "didezir-cli: no printer answered\n");
    return kExitOk;
}
