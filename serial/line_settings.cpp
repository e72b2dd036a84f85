/*
 * Holds the serial line's defaults and the mapping from a PORTCONFIG record onto a DCB and a
 * COMMTIMEOUTS. Flow control is looked up by code in a table of seven rows. The other line values
 * go through code-to-value helpers.
 */
#include "serial/line_settings.h"

// DCBlength is filled from sizeof(DCB) below, and the build stops if that size is not 28.
static_assert(sizeof(DCB) == 28, "DCB length is fixed on every Windows");

// Sets 19200 baud, 8 data bits, no parity, 1 stop bit with DTR/DSR handshake. This equals flow row
// 0 except that RTS is disabled instead of held on. With fAbortOnError set, the driver fails every
// read and write after a line error until ClearCommError is called.
DCB DefaultLineSettings() {
    DCB dcb = {};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = 19200;
    dcb.fBinary = 1;
    dcb.fParity = 1;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 1;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = 1;
    dcb.XonLim = 0;
    dcb.XoffLim = 0;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return dcb;
}

// With the write multiplier at 0, every write is bounded at 2000 ms whatever its length.
COMMTIMEOUTS DefaultComTimeouts() {
    COMMTIMEOUTS t = {};
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = 0;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = 2000;
    return t;
}

namespace {

// cts, dsr and xonXoff are single DCB bits. dtr and rts hold DTR_CONTROL_ and RTS_CONTROL_ values.
struct FlowRow {
    unsigned cts, dsr, xonXoff, dtr, rts;
};

// One row per flow-control code: CTS, DSR, XON/XOFF, DTR control, RTS control.
const FlowRow kFlowRows[] = {
    {0, 1, 0, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_ENABLE},    // DTR/DSR
    {0, 0, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE},       // none
    {1, 0, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_HANDSHAKE},    // RTS/CTS
    {0, 0, 1, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE},       // XON/XOFF
    {0, 1, 1, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_ENABLE},    // DTR/DSR and XON/XOFF
    {1, 1, 0, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_HANDSHAKE}, // DTR/DSR and RTS/CTS
    {1, 0, 1, DTR_CONTROL_ENABLE, RTS_CONTROL_HANDSHAKE},    // RTS/CTS and XON/XOFF
};

} // namespace

// The row count is 7, so code 7 or -1 skips the table. For example, code 3 gives XON/XOFF with DTR
// and RTS held on and no hardware handshake.
void ApplyFlowControl(DCB& dcb, int code) {
    if (code >= 0 && code < static_cast<int>(sizeof(kFlowRows) / sizeof(kFlowRows[0]))) {
        const FlowRow& row = kFlowRows[code];
        dcb.fOutxCtsFlow = row.cts;
        dcb.fOutxDsrFlow = row.dsr;
        // One bit sets both directions, so XON/XOFF is never enabled for sending only.
        dcb.fOutX = row.xonXoff;
        dcb.fInX = row.xonXoff;
        dcb.fDtrControl = row.dtr;
        dcb.fRtsControl = row.rts;
    }
    dcb.fDsrSensitivity = 0;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
}

void ApplyLineConfig(DCB& dcb, const PORTCONFIG& config) {
    dcb.BaudRate = BaudRateFromCode(config.BaudRateCode);
    dcb.Parity = ParityFromCode(config.ParityCode);
    dcb.StopBits = StopBitsFromCode(config.StopBitsCode);
    // Only the low byte is kept, for example 0x108 becomes 8. The value is not range-checked here.
    dcb.ByteSize = static_cast<BYTE>(config.ByteSize & 0xFF);
    ApplyFlowControl(dcb, config.FlowControl);
}

void ApplyTimeoutConfig(COMMTIMEOUTS& timeouts, const PORTCONFIG& config) {
    // The record gives no interval, so it is forced to MAXDWORD whatever was there before.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = config.ReadTotalMultiplier;
    timeouts.ReadTotalTimeoutConstant = config.ReadTotalConstant;
    timeouts.WriteTotalTimeoutMultiplier = config.WriteTotalMultiplier;
    timeouts.WriteTotalTimeoutConstant = config.WriteTotalConstant;
}
