/*
 * Builds a zeroed PORTCONFIG for the port-handler transport, filling in only the direct I/O flag,
 * the port number, four IP address bytes and the write timeout multiplier and constant.
 */
#pragma once

#include "port/portconfig.h"

#include <cstdint>

// A port-handler configuration: the fields that transport reads.
inline PORTCONFIG PortHandlerConfig(int32_t directIo, int32_t portNumber,
                                    const uint8_t (&ip)[4] = {192, 168, 192, 168},
                                    uint32_t perByte = 0, uint32_t constant = 2000) {
    // Zeroing first leaves every field not set below at zero.
    PORTCONFIG config = {};
    config.PortType = PORT_PORT_HANDLER;
    config.DirectIo = directIo;
    config.ComPort = portNumber;
    for (int i = 0; i < 4; ++i)
        config.IpAddress[i] = ip[i];
    config.WriteTotalMultiplier = perByte;
    config.WriteTotalConstant = constant;
    return config;
}
