#include "cli/targets.h"

#include "cli/line_formats.h"
#include "net/ipv4_address.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// The speeds the Add Port dialog offers and their codes.
struct Speed {
    const char* Text;
    int Code;
};
const Speed kSpeeds[] = {{"2400", 1},  {"4800", 2},  {"9600", 3},  {"19200", 4},
                         {"38400", 5}, {"57600", 6}, {"115200", 7}};
// What an untouched COM tab gives: "9600 bps", parity "Non".
constexpr int kDefaultSpeedCode = 3;
constexpr int kDefaultParityCode = 0;
constexpr int kMaxDeviceNumber = 255;
constexpr int kMaxUsbDevices = 127;
constexpr size_t kMaxHostNameLength = 253;
constexpr size_t kMaxHostLabelLength = 63;
const char kHostNameCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.";

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A decimal number of at most `digits` digits, without sign or leading zero.
bool ParseNumber(const std::string& text, size_t digits, int* value) {
    if (text.empty() || text.size() > digits || (text.size() > 1 && text[0] == '0'))
        return false;
    int n = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        n = n * 10 + (c - '0');
    }
    *value = n;
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A target's rule: no leading zeros. "10.232.001.003" is read as octal by
// some systems and as decimal by others, so the address a person meant
// cannot be known; it is refused, with the decimal reading offered. False
// without an error for a text that is no dotted address at all (it may be
// a host name).
bool ParseAddress(const std::string& text, Target* target, std::string* error) {
    Ipv4Address address;
    switch (ParseIpv4(text, LeadingZeros::Refused, &address)) {
    case AddressRefusal::NotDotted:
        return false;
    case AddressRefusal::PartAbove255:
        *error = "an address part is above 255";
        return false;
    case AddressRefusal::LeadingZeros:
        ParseIpv4(text, LeadingZeros::Decimal, &address);
        *error = "leading zeros in an address are ambiguous (octal or decimal?); write " +
                 address.Dotted();
        return false;
    case AddressRefusal::None:
        break;
    }
    if (!address.NamesOneHost()) {
        *error = "0.0.0.0 and 255.255.255.255 are no printer's address";
        return false;
    }
    target->Config.PortType = PORT_ETHERNET;
    address.CopyTo(target->Config.IpAddress);
    target->Name = address.Dotted();
    return true;
}

bool ParseSerialSettings(const std::string& settings, PORTCONFIG* config, std::string* error) {
    std::vector<std::string> parts = Split(settings, ',');
    if (parts.size() > 2) {
        *error = "serial settings are SPEED[,PARITY], e.g. COM3:9600,E";
        return false;
    }
    bool known = false;
    for (const Speed& speed : kSpeeds) {
        if (parts[0] == speed.Text) {
            config->BaudRateCode = speed.Code;
            known = true;
        }
    }
    if (!known) {
        *error =
            "unknown speed \"" + parts[0] + "\" (2400, 4800, 9600, 19200, 38400, 57600 or 115200)";
        return false;
    }
    if (parts.size() == 2) {
        const std::string parity = Upper(parts[1]);
        if (parity == "N")
            config->ParityCode = 0;
        else if (parity == "O")
            config->ParityCode = 1;
        else if (parity == "E")
            config->ParityCode = 2;
        else {
            *error = "unknown parity \"" + parts[1] + "\" (N, O or E)";
            return false;
        }
    }
    return true;
}

// "COM3", "LPT1" and "USB-000", any case; returns false when text is none of
// them, and sets error when it looks like one but is wrong.
bool ParseLocalPort(const std::string& text, Target* target, std::string* error) {
    const std::string upper = Upper(text);
    const std::string prefix = upper.substr(0, 3);
    if (prefix == "COM") {
        size_t colon = upper.find(':');
        int number = 0;
        if (!ParseNumber(upper.substr(3, colon - 3), 3, &number) || number < 1 ||
            number > kMaxDeviceNumber) {
            *error = "serial ports are COM1 to COM255";
            return false;
        }
        PORTCONFIG& c = target->Config;
        c.PortType = PORT_SERIAL;
        c.ComPort = number - 1;
        c.BaudRateCode = kDefaultSpeedCode;
        c.ParityCode = kDefaultParityCode;
        if (colon != std::string::npos && !ParseSerialSettings(upper.substr(colon + 1), &c, error))
            return false;
        target->Name = "COM" + std::to_string(number);
        return true;
    }
    if (prefix == "LPT") {
        int number = 0;
        if (!ParseNumber(upper.substr(3), 3, &number) || number < 1 || number > kMaxDeviceNumber) {
            *error = "parallel ports are LPT1 to LPT255";
            return false;
        }
        target->Config.PortType = PORT_PARALLEL;
        target->Config.LptPort = number - 1;
        target->Name = "LPT" + std::to_string(number);
        return true;
    }
    if (upper.compare(0, 4, "USB-") == 0) {
        const std::string digits = upper.substr(4);
        int number = -1;
        bool threeDigits = digits.size() == 3;
        for (char c : digits)
            threeDigits = threeDigits && std::isdigit(static_cast<unsigned char>(c));
        if (threeDigits)
            number = std::stoi(digits);
        if (number < 0 || number >= kMaxUsbDevices) {
            *error = "USB ports are USB-000 to USB-126";
            return false;
        }
        target->Config.PortType = PORT_USB_DRIVER;
        target->Config.UsbPort = number;
        target->Name = upper;
        return true;
    }
    return false;
}

// RFC 1123 host names: letters, digits and hyphens in dot-separated labels
// of 1 to 63 characters, 253 in all. A name whose last label is all digits
// would be an address written wrong ("10.0.0", "1000.0.0.1"), never a name.
bool ParseHostName(const std::string& text, Target* target) {
    if (text.empty() || text.size() > kMaxHostNameLength ||
        text.find_first_not_of(kHostNameCharacters) != std::string::npos)
        return false;
    const std::vector<std::string> labels = Split(text, '.');
    for (const std::string& label : labels) {
        if (label.empty() || label.size() > kMaxHostLabelLength)
            return false;
    }
    if (AllDigits(labels.back()))
        return false;
    target->Config.PortType = PORT_ETHERNET;
    // Resolved later, once, by the tool; until then no address.
    std::memset(target->Config.IpAddress, 0, sizeof target->Config.IpAddress);
    target->Name = Lower(text);
    return true;
}

} // namespace

bool IsHostName(const Target& target) {
    return target.Config.PortType == PORT_ETHERNET && !target.Name.empty() &&
           !AllDigits(Split(target.Name, '.').back());
}

bool ParseTarget(const std::string& text, const PORTCONFIG& base, Target* target,
                 std::string* error) {
    Target parsed{std::string(), base, std::string(), std::string()};
    std::string why;
    bool ok = ParseLocalPort(text, &parsed, &why) ||
              (why.empty() && ParseAddress(text, &parsed, &why)) ||
              (why.empty() && ParseHostName(text, &parsed));
    if (!ok) {
        // Shown as the tool shows a name: a list's control bytes must not
        // steer the console that reads the message.
        *error =
            JsonLiteral(text, Field::Text, Reader::Person) + " is no target: " +
            (why.empty()
                 ? "expected an IPv4 address, a host name, COMn[:SPEED[,PARITY]], LPTn or USB-nnn"
                 : why);
        return false;
    }
    *target = parsed;
    return true;
}
