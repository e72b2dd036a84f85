/*
 * Builds a driver-transport PORTCONFIG from a port, a channel and a direct-I/O flag, with read
 * timeouts 1 per byte + 20 and write timeouts 1 + 50.
 */
#pragma once

#include "port/portconfig.h"

// A USB configuration: the fields the USB transports read.
inline PORTCONFIG UsbConfig(int32_t usbPort, int32_t channel = 2, int32_t directIo = 1) {
    PORTCONFIG config = {};
    config.PortType = PORT_USB_DRIVER;
    config.DirectIo = directIo;
    config.UsbPort = usbPort;
    config.UsbChannel = channel;
    config.ReadTotalMultiplier = 1;
    config.ReadTotalConstant = 20;
    config.WriteTotalMultiplier = 1;
    config.WriteTotalConstant = 50;
    return config;
}
