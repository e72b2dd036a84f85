// Finds the printers' network interfaces with one broadcast and keeps the
// answers in a process-wide list for the Add Port dialog.
#pragma once

#include <cstdint>
#include <vector>

// One interface that answered a search.
struct ONENIC {
    uint32_t Address; // network byte order, the datagram's sender
    uint16_t Status;
    int32_t Extended;
    char Name[32];
    char NameEnd; // always 0, so a name filling all 32 bytes still ends
    uint32_t Value1;
    uint16_t HardwareVersion;
    uint16_t SoftwareVersion;
    uint8_t MacAddress[6];
    uint32_t Value2;
    uint32_t Value3;
    uint8_t ExtensionBytes[4];
    uint32_t ExtensionValue;
};

// The part of a record handed to the caller.
struct FOUNDNIC {
    uint8_t MacAddress[6];
    uint32_t Address;
    uint16_t HardwareVersion;
    uint16_t SoftwareVersion;
    int32_t Extended;
};

extern std::vector<ONENIC> NicList;

constexpr int kNicNoRecord = -1;
constexpr int kNicSocketFailed = -2;
constexpr int kNicSendFailed = -4;
constexpr int kNicReceiveFailed = -5;
constexpr int kNicBadIndex = -9;

int StartupNetwork();
// Sends the discovery request to address (network byte order) and collects
// answers until none has come for quietSeconds (5 when 0).
int SearchNics(uint32_t address, int quietSeconds);
int GetFoundNic(unsigned index, FOUNDNIC* record);
