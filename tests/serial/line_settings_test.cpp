// The serial line settings: their state after construction and the code
// conversions from a port record.
#include "serial/line_settings.h"

#include <gtest/gtest.h>

namespace {

// In the DCB defaults, 28 is sizeof(DCB), and fParity is on although Parity is NOPARITY. Output
// waits on DSR, with DTR as its handshake, while RTS stays off. XON and XOFF are the ASCII DC1 and
// DC3 characters.
TEST(LineSettings, DefaultsAreA19200BaudEightBitLineWithDsrHandshake) {
    DCB d = DefaultLineSettings();
    EXPECT_EQ(28u, d.DCBlength);
    EXPECT_EQ(19200u, d.BaudRate);
    EXPECT_EQ(1u, d.fBinary);
    EXPECT_EQ(1u, d.fParity);
    EXPECT_EQ(0u, d.fOutxCtsFlow);
    EXPECT_EQ(1u, d.fOutxDsrFlow);
    EXPECT_EQ(static_cast<unsigned>(DTR_CONTROL_HANDSHAKE), d.fDtrControl);
    EXPECT_EQ(static_cast<unsigned>(RTS_CONTROL_DISABLE), d.fRtsControl);
    EXPECT_EQ(0u, d.fOutX | d.fInX | d.fDsrSensitivity | d.fTXContinueOnXoff);
    EXPECT_EQ(1u, d.fAbortOnError);
    EXPECT_EQ(8, d.ByteSize);
    EXPECT_EQ(NOPARITY, d.Parity);
    EXPECT_EQ(ONESTOPBIT, d.StopBits);
    EXPECT_EQ(0x11, d.XonChar);
    EXPECT_EQ(0x13, d.XoffChar);

    // A MAXDWORD interval with zero read totals makes ReadFile return at once with whatever is
    // buffered, and writes get 2000 ms in total.
    COMMTIMEOUTS t = DefaultComTimeouts();
    EXPECT_EQ(MAXDWORD, t.ReadIntervalTimeout);
    EXPECT_EQ(0u, t.ReadTotalTimeoutMultiplier + t.ReadTotalTimeoutConstant +
                      t.WriteTotalTimeoutMultiplier);
    EXPECT_EQ(2000u, t.WriteTotalTimeoutConstant);
}

// Each code indexes a small table. For baud, 0 is 1200, 3 is 9600, 6 is 57600 and 7 is 115200.
// Parity codes 0 to 4 run none, odd, then mark at 3 and space at 4. Stop codes 0 to 2 give one,
// one and a half and two. Codes past the end, or negative, give 19200, no parity and one stop bit.
TEST(LineSettings, CodesOutsideTheirTablesGiveTheDefaults) {
    struct Row {
        int baudCode, parityCode, stopCode;
        DWORD baud;
        BYTE parity, stop;
    } rows[] = {
        // codes: baud, parity, stop bits; then the DCB members they give
        {0, 0, 0, 1200, NOPARITY, ONESTOPBIT},       {3, 1, 1, 9600, ODDPARITY, ONE5STOPBITS},
        {7, 4, 2, 115200, SPACEPARITY, TWOSTOPBITS}, {6, 3, 0, 57600, MARKPARITY, ONESTOPBIT},
        {8, 5, 3, 19200, NOPARITY, ONESTOPBIT},      {-1, -1, -1, 19200, NOPARITY, ONESTOPBIT},
    };
    for (const Row& row : rows) {
        DCB d = DefaultLineSettings();
        PORTCONFIG config = {};
        config.BaudRateCode = row.baudCode;
        config.ParityCode = row.parityCode;
        config.StopBitsCode = row.stopCode;
        // Only the low byte is taken, so 0x107 becomes 7.
        config.ByteSize = 0x107;
        ApplyLineConfig(d, config);
        EXPECT_EQ(row.baud, d.BaudRate) << "baud code " << row.baudCode;
        EXPECT_EQ(row.parity, d.Parity) << "parity code " << row.parityCode;
        EXPECT_EQ(row.stop, d.StopBits) << "stop code " << row.stopCode;
        EXPECT_EQ(7, d.ByteSize) << "the low byte of ByteSize";
    }
}

// Setting fDsrSensitivity first shows that every code clears it. XON/XOFF sets fOutX and fInX
// together, DSR flow pairs with the DTR handshake, and CTS flow pairs with the RTS handshake.
// Codes 4 to 6 each combine two of the single modes of codes 0, 2 and 3.
TEST(LineSettings, FlowControlCodesSetTheHandshakeMembers) {
    struct Row {
        int code;
        unsigned cts, dsr, xonXoff, dtr, rts;
    } rows[] = {
        // code, fOutxCtsFlow, fOutxDsrFlow, fOutX and fInX, fDtrControl, fRtsControl
        {0, 0, 1, 0, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_ENABLE},
        {1, 0, 0, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE},
        {2, 1, 0, 0, DTR_CONTROL_ENABLE, RTS_CONTROL_HANDSHAKE},
        {3, 0, 0, 1, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE},
        {4, 0, 1, 1, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_ENABLE},
        {5, 1, 1, 0, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_HANDSHAKE},
        {6, 1, 0, 1, DTR_CONTROL_ENABLE, RTS_CONTROL_HANDSHAKE},
    };
    for (const Row& row : rows) {
        DCB d = DefaultLineSettings();
        d.fDsrSensitivity = 1;
        ApplyFlowControl(d, row.code);
        EXPECT_EQ(row.cts, d.fOutxCtsFlow) << "code " << row.code;
        EXPECT_EQ(row.dsr, d.fOutxDsrFlow) << "code " << row.code;
        EXPECT_EQ(row.xonXoff, d.fOutX) << "code " << row.code;
        EXPECT_EQ(row.xonXoff, d.fInX) << "code " << row.code;
        EXPECT_EQ(row.dtr, d.fDtrControl) << "code " << row.code;
        EXPECT_EQ(row.rts, d.fRtsControl) << "code " << row.code;
        EXPECT_EQ(0u, d.fDsrSensitivity) << "code " << row.code;
    }
}

// Starting from the state code 6 leaves shows that an unknown code keeps those handshake members.
// Even so, fDsrSensitivity is cleared, and XON and XOFF are reset to 0x11 and 0x13 over the 'a'
// and 'b' put there.
TEST(LineSettings, AnUnknownFlowCodeKeepsTheHandshakeButStillSetsTheCharacters) {
    for (int code : {7, -1}) {
        DCB before = DefaultLineSettings();
        ApplyFlowControl(before, 6);
        DCB d = before;
        d.fDsrSensitivity = 1;
        d.XonChar = 'a';
        d.XoffChar = 'b';
        ApplyFlowControl(d, code);
        EXPECT_EQ(before.fOutxCtsFlow, d.fOutxCtsFlow) << code;
        EXPECT_EQ(before.fOutX, d.fOutX) << code;
        EXPECT_EQ(before.fRtsControl, d.fRtsControl) << code;
        EXPECT_EQ(0u, d.fDsrSensitivity) << code;
        EXPECT_EQ(0x11, d.XonChar) << code;
        EXPECT_EQ(0x13, d.XoffChar) << code;
    }
}

// The four totals are copied from the record unchanged, and ReadIntervalTimeout is set to MAXDWORD
// although the struct starts zeroed.
TEST(LineSettings, TimeoutsComeFromTheRecordWithAnUnlimitedInterval) {
    PORTCONFIG config = {};
    config.ReadTotalMultiplier = 1;
    config.ReadTotalConstant = 10;
    config.WriteTotalMultiplier = 3;
    config.WriteTotalConstant = 8000;
    COMMTIMEOUTS t = {};
    ApplyTimeoutConfig(t, config);
    EXPECT_EQ(MAXDWORD, t.ReadIntervalTimeout);
    EXPECT_EQ(1u, t.ReadTotalTimeoutMultiplier);
    EXPECT_EQ(10u, t.ReadTotalTimeoutConstant);
    EXPECT_EQ(3u, t.WriteTotalTimeoutMultiplier);
    EXPECT_EQ(8000u, t.WriteTotalTimeoutConstant);
}

} // namespace
