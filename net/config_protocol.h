// The printer network interface's configuration protocol over UDP: the
// requests this system sends, byte for byte, the readers of the device
// information block, and the rule that pairs a datagram with a request.
#pragma once

#include <string>

typedef unsigned char BYTE;

constexpr unsigned short kConfigPort = 3289;
constexpr unsigned short kRawPrintPort = 9100;
constexpr int kConfigHeaderLength = 14;
constexpr int kAnswerDataLimit = 512;
extern const char kConfigMagic[5]; // "DRAXO", no terminator

constexpr int kStatusBasic = 0x0000;
constexpr int kStatusExtended = 0xE000;

// One request as it goes out: 14 bytes, or 15 with a control byte.
struct ConfigRequest {
    BYTE Bytes[kConfigHeaderLength + 1];
    int Length;
};

ConfigRequest DiscoveryRequest();   // P 0/0x0000, broadcast
ConfigRequest InformationQuery();   // Q 0/0x0000
ConfigRequest DetailQuery0();       // Q 3/0x0000
ConfigRequest DetailQuery1();       // Q 3/0x0001
ConfigRequest ReadyQuery();         // Q 3/0x0020
ConfigRequest Control12();          // C 3/0x0012, data 00
ConfigRequest Control15(BYTE data); // C 3/0x0015, data 01 (on) or 00 (off)

// True when the datagram answers the request: long enough, the magic, the
// request's letter in lower case (only C, I, P, Q and S have answers) and
// the request's class, selector and command number.
bool PairsWithRequest(const BYTE* datagram, int length, const BYTE* request);

// Readers of the device information block (offsets are data offsets).
namespace deviceinfo {
constexpr int kNameLength = 32;
constexpr int kHardwareVersion = 36;
constexpr int kSoftwareVersion = 38;
constexpr int kMacAddress = 40;
constexpr int kExtensionMarker = 61;

// The name stops at its first NUL or after 32 bytes, whichever comes first.
std::string Name(const BYTE* data);
// "%X.%02X" of the major and minor bytes at the offset.
std::string VersionText(const BYTE* data, int offset);
// Major times 256 plus minor, both unsigned.
int VersionNumber(const BYTE* data, int offset);
std::string MacText(const BYTE* data);
} // namespace deviceinfo
