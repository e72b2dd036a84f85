// The record that configures a transport and is one entry of the port list.
#pragma once

#include <cstddef>
#include <cstdint>

enum PortTypeCode : int32_t {
    PORT_SERIAL = 0,
    PORT_PARALLEL = 1,
    PORT_USB_DRIVER = 2,
    PORT_ETHERNET = 3,
    PORT_USB_PRINTER = 4,
    PORT_PORT_HANDLER = 5,
};

constexpr int kPortTypeCount = 6;

struct PORTCONFIG {
    int32_t PortType;
    int32_t DirectIo;
    int32_t ComPort;
    int32_t BaudRateCode;
    int32_t ByteSize;
    int32_t ParityCode;
    int32_t StopBitsCode;
    int32_t FlowControl;
    int32_t LptPort;
    int32_t UsbPort;
    int32_t UsbChannel;
    uint8_t IpAddress[4];
    uint32_t ReadTotalMultiplier;
    uint32_t ReadTotalConstant;
    uint32_t WriteTotalMultiplier;
    uint32_t WriteTotalConstant;
};

// The port list copies these records byte for byte, so their layout is fixed.
static_assert(sizeof(PORTCONFIG) == 64, "PORTCONFIG must be 64 bytes");
static_assert(offsetof(PORTCONFIG, DirectIo) == 4, "PORTCONFIG layout");
static_assert(offsetof(PORTCONFIG, UsbChannel) == 40, "PORTCONFIG layout");
static_assert(offsetof(PORTCONFIG, IpAddress) == 44, "PORTCONFIG layout");
static_assert(offsetof(PORTCONFIG, ReadTotalMultiplier) == 48, "PORTCONFIG layout");
static_assert(offsetof(PORTCONFIG, WriteTotalConstant) == 60, "PORTCONFIG layout");

// The serial transport's code conversions. Values outside a table give its
// default (19200 baud, no parity, one stop bit), never an error.
uint32_t BaudRateFromCode(int32_t code);
uint8_t ParityFromCode(int32_t code);
uint8_t StopBitsFromCode(int32_t code);
