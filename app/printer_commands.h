// The printer's command bytes, the reply texts it answers with, and the texts
// the user sees at the end of a conversation.
#pragma once

#include <windows.h>

namespace printer {

const BYTE kIdentify[] = {0x10, 0x14, 0x12, 0x00, 0x03};
const BYTE kEnterSetup[] = {0x1D, 0x28, 0x45, 0x03, 0x00, 0x01, 0x49, 0x4E};
// Byte kModelValueIndex takes the model value 0, 1 or 2.
const BYTE kWriteModel[] = {0x1D, 0x28, 0x45, 0x04, 0x00, 0x05, 0x7F, 0x00, 0x00};
constexpr int kModelValueIndex = 7;
const BYTE kLeaveSetup[] = {0x1D, 0x28, 0x45, 0x04, 0x00, 0x02, 0x4F, 0x55, 0x54};
const BYTE kReadModel[] = {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, 0x7F};
const BYTE kReadName[] = {0x1D, 0x49, 0x43};
// The terminating NUL is sent too: 43 bytes.
const char kTestText[] = "Printer Model Setting Utility Test Print.\n";
static_assert(sizeof kTestText == 43, "test text with LF and NUL");

// Model values as written; read back as the ASCII digit of the value.
constexpr int kModelV = 0;
constexpr int kModelIII = 1;
constexpr int kModelIV = 2;

const char kOpenFailed[] = "This utility can't open communication port.";
const char kSendFailed[] = "This utility can't send data to printer.";
const char kNotRecognised[] = "Communication error.Can not recognize KV-X7310V.";
const char kReceiveFailed[] = "This utility can't get data from printer.";
const char kNotAccepted[] = "The printer did not accept the new setting.";
const char kGetDone[] = "Getting information was successful.";
const char kSetDone[] = "The setting change succeeded.";
const char kPrintDone[] = "Test print was successful.";
const char kErrorTitle[] = "Error";
const char kInformationTitle[] = "Information";

// Reply checks: a block too short for the bytes a check looks at fails it.
bool IsIdentifyReply(const BYTE* block, int count);
bool IsEnterSetupReply(const BYTE* block, int count);
bool IsReadModelReply(const BYTE* block, int count);
// Where a read-model reply carries the model digit.
constexpr int kModelDigitIndex = 6;
// True for the digits of the three models, '0', '1' and '2'.
bool IsModelDigit(BYTE digit);
// The model value that a read-model reply's digit stands for; any byte other
// than '1' and '2' reads as KV-X7310V.
int ModelFromDigit(BYTE digit);

} // namespace printer
