/*
 * Builds the configuration requests byte for byte from one 14-byte header layout, decides whether
 * a received datagram answers a given request, and reads fields of the device information block.
 * Every request goes through Build, and PairsWithRequest compares raw bytes rather than parsed
 * fields.
 */
#include "net/config_protocol.h"

#include <cstdio>
#include <cstring>

const char kConfigMagic[5] = {'D', 'R', 'A', 'X', 'O'};

namespace {

// Magic in bytes 0 to 4, letter at 5, class at 6, selector at 7, command big-endian at 8 and 9,
// length big-endian at 12 and 13, then at most one data byte.
ConfigRequest Build(char letter, BYTE requestClass, int command, int dataLength, BYTE data) {
    // Zeroing leaves the status and an unused data byte at 0.
    ConfigRequest request = {};
    std::memcpy(request.Bytes, kConfigMagic, sizeof kConfigMagic);
    request.Bytes[5] = static_cast<BYTE>(letter);
    request.Bytes[6] = requestClass;
    request.Bytes[7] = 0; // selector
    request.Bytes[8] = static_cast<BYTE>(command >> 8);
    request.Bytes[9] = static_cast<BYTE>(command);
    // Bytes 10 and 11, the status, stay 0 in a request.
    request.Bytes[12] = static_cast<BYTE>(dataLength >> 8);
    request.Bytes[13] = static_cast<BYTE>(dataLength);
    if (dataLength)
        request.Bytes[14] = data;
    request.Length = kConfigHeaderLength + dataLength;
    return request;
}

} // namespace

ConfigRequest DiscoveryRequest() {
    return Build('P', 0, 0x0000, 0, 0);
}
ConfigRequest InformationQuery() {
    return Build('Q', 0, 0x0000, 0, 0);
}
ConfigRequest DetailQuery0() {
    return Build('Q', 3, 0x0000, 0, 0);
}
ConfigRequest DetailQuery1() {
    return Build('Q', 3, 0x0001, 0, 0);
}
ConfigRequest ReadyQuery() {
    return Build('Q', 3, 0x0020, 0, 0);
}
ConfigRequest Control12() {
    return Build('C', 3, 0x0012, 1, 0x00);
}
ConfigRequest Control15(BYTE data) {
    return Build('C', 3, 0x0015, 1, data);
}

bool PairsWithRequest(const BYTE* datagram, int length, const BYTE* request) {
    if (length < kConfigHeaderLength)
        return false;
    if (std::memcmp(datagram, kConfigMagic, sizeof kConfigMagic) != 0)
        return false;
    const char answerable[] = "CIPQS";
    BYTE letter = request[5];
    // A zero letter is refused first, since strchr would match the string's terminator.
    if (letter == 0 || !std::strchr(answerable, letter))
        return false;
    // A request 'Q' is answered by 'q'.
    if (datagram[5] != letter - 'A' + 'a')
        return false;
    // Only class, selector and the two command bytes are compared; status and length may differ.
    return std::memcmp(datagram + 6, request + 6, 4) == 0;
}

namespace deviceinfo {

std::string Name(const BYTE* data) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t length = 0;
    while (length < kNameLength && text[length] != '\0')
        ++length;
    return std::string(text, length);
}

std::string VersionText(const BYTE* data, int offset) {
    char text[16];
    // Bytes 0x01 and 0x05 give "1.05".
    std::snprintf(text, sizeof text, "%X.%02X", data[offset], data[offset + 1]);
    return text;
}

int VersionNumber(const BYTE* data, int offset) {
    return data[offset] * 256 + data[offset + 1];
}

std::string MacText(const BYTE* data) {
    const BYTE* mac = data + kMacAddress;
    char text[24];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

} // namespace deviceinfo
