// The serial line as the COM transport configures it: its settings after
// construction and how a port record changes them.
#pragma once

#include "port/portconfig.h"

#include <windows.h>

DCB DefaultLineSettings();
COMMTIMEOUTS DefaultComTimeouts();

// Flow-control code 0 to 6 of the port record; any other code leaves the
// handshake members alone. Every code clears fDsrSensitivity and sets the
// XON and XOFF characters.
void ApplyFlowControl(DCB& dcb, int code);

// Baud rate, parity, stop bits, data bits and flow control from the record.
void ApplyLineConfig(DCB& dcb, const PORTCONFIG& config);

// The record's four timeouts; reads always return at once with what is there
// when the total timeouts are 0.
void ApplyTimeoutConfig(COMMTIMEOUTS& timeouts, const PORTCONFIG& config);
