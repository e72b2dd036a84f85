// The port listing of the port-handler transport: every port the library
// serves on this computer and, with an address set, on the serving one,
// each with its type, name and model.
#include "porthandler/kvph.h"
#include "porthandler/handler_uri.h"
#include "porthandler/library_replies.h"

#include <cwchar>

using namespace port_handler;

namespace {

constexpr size_t kUriSize = 160;
} // namespace

// The info pointer is ignored; the listing always goes to standard output.
int TKVPH::GetDeviceInfo(void*) {
    return WritePortListing(stdout);
}

int TKVPH::WritePortListing(FILE* out) {
    LoadLibraryOnce(); // the listing is a use of the library's ports
    // The local pipe list is always written first, and the TCP list follows only when SetConfig
    // chose an address.
    if (!HasOpenAndLock())
        return 0;
    wchar_t listUri[kUriSize];
    FormatUri(listUri, kUriSize, UriKind::List, false, address_);
    WriteListedPorts(out, listUri, false);
    if (useTcp_) {
        FormatUri(listUri, kUriSize, UriKind::List, true, address_);
        WriteListedPorts(out, listUri, true);
    }
    // Returns 0 whether or not any port was listed.
    return 0;
}

void TKVPH::WriteListedPorts(FILE* out, const wchar_t* listUri, bool overTcp) {
    int32_t list = 0;
    // A list that cannot be opened is skipped without output, so a listing may hold only the local
    // half.
    if (entries_.Open(listUri, &list) != 0)
        return;
    Reply names;
    if (AskPortList(entries_, list, names)) {
        // Positions are ignored: every listed name is printed, and the walk never stops early.
        ForEachListed(names, [&](int, const wchar_t* name) {
            if (overTcp)
                std::fprintf(out, "  PortHandler tcp   %S  %S\n", name, address_);
            else
                std::fprintf(out, "  PortHandler pipe  %S  ", name);
            WriteProperties(out, name, overTcp);
            return true;
        });
    }
    if (entries_.Close)
        entries_.Close(list);
}

bool TKVPH::GetProperty(int32_t port, const wchar_t* property, wchar_t* value) {
    if (!entries_.Ioctl)
        return false;
    // Byte length including the terminating null; for example, "PortType" is 9 characters, so 18
    // bytes with a two-byte wchar_t.
    int32_t inLength = static_cast<int32_t>((std::wcslen(property) + 1) * sizeof(wchar_t));
    return entries_.Ioctl(port, kGetProperty, property, inLength, value, kListSize, nullptr) == 0;
}

void TKVPH::WriteProperties(FILE* out, const wchar_t* name, bool overTcp) {
    wchar_t uri[kUriSize];
    FormatUri(uri, kUriSize, UriKind::Properties, overTcp, address_, name);
    int32_t port = 0;
    // When the properties URI will not open, only a newline is written, ending the caller's line.
    if (entries_.Open(uri, &port) != 0) {
        std::fprintf(out, "\n");
        return;
    }
    const wchar_t* shown[] = {L"PortType", L"PortName"};
    for (const wchar_t* property : shown) {
        Reply value;
        // A missing type or name ends the line at once and closes the port; no model is asked for.
        if (!GetProperty(port, property, value.Text)) {
            if (entries_.Close)
                entries_.Close(port);
            std::fprintf(out, "\n");
            return;
        }
        std::fprintf(out, "  %S", value.Text);
    }
    Reply model;
    // ModelName is tried first, then Id.ModelName; a found model is followed by two newlines,
    // leaving a blank line.
    if (GetProperty(port, L"ModelName", model.Text) ||
        GetProperty(port, L"Id.ModelName", model.Text))
        std::fprintf(out, "  %S\n", model.Text);
    if (entries_.Close)
        entries_.Close(port);
    std::fprintf(out, "\n");
}
