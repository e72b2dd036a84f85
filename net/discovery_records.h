// The records of discovery: one per answering interface, and the part of
// one handed to the caller.
#pragma once

#include <cstdint>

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
