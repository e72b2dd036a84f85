#include "app/conversations.h"

#include "app/models.h"
#include "app/printer_commands.h"
#include "port/flat_port.h"
#include "seam/clock.h"
#include "seam/message_box.h"

#include <algorithm>
#include <string>

using namespace printer;

namespace {

constexpr int kSetWaitSeconds = 35;
constexpr int kSetWaitSecondsEthernet = 75;
// The whole read-back after the restart, however many blocks come: as long
// as one byte may take.
constexpr DWORD kReadBackLimitMs = kByteWaitMs;

} // namespace

int Conversations::SetWaitSeconds(int portType) {
    return portType == PORT_ETHERNET ? kSetWaitSecondsEthernet : kSetWaitSeconds;
}

void Conversations::ApplyPortTimeouts() {
    PORTCONFIG& c = ports_.CurrentPort;
    for (int handle = 0; handle < kPortTypeCount; ++handle) {
        c.WriteTotalMultiplier = 0;
        c.WriteTotalConstant = 2000;
        switch (handle) {
        case PORT_SERIAL:
            c.ReadTotalMultiplier = 0;
            c.ReadTotalConstant = 10;
            // 1200, 2400 and 4800 baud need longer to send a block.
            if (c.BaudRateCode == 0 || c.BaudRateCode == 1)
                c.WriteTotalConstant = 8000;
            else if (c.BaudRateCode == 2)
                c.WriteTotalConstant = 4000;
            break;
        case PORT_PARALLEL:
            c.ReadTotalMultiplier = 0;
            c.ReadTotalConstant = 0;
            break;
        case PORT_USB_DRIVER:
            c.ReadTotalMultiplier = 0;
            c.ReadTotalConstant = 10;
            break;
        default:
            c.ReadTotalMultiplier = 50;
            c.ReadTotalConstant = 100;
            break;
        }
        PortSetConfig(handle, &c);
    }
}

void Conversations::EnableControls(bool enabled) {
    for (MainControl c :
         {MainControl::AddButton, MainControl::SetButton, MainControl::GetButton,
          MainControl::PrintButton, MainControl::ExitButton, MainControl::PortComboBox,
          MainControl::RadioButton5, MainControl::RadioButton4, MainControl::RadioButton3})
        view_.SetControlEnabled(c, enabled);
}

int Conversations::ReadResponse(BYTE* buffer, int* count) {
    return ReplyReader(ports_.CurrentPort.PortType).ReadResponse(buffer, count);
}

void Conversations::EndNow() {
    ended_ = true;
    PortClose(ports_.CurrentPort.PortType);
}

void Conversations::ShowError(const char* text) {
    if (ended_)
        return;
    seam::ShowMessage(view_.OwnerWindow(), text, kErrorTitle, MB_OK | MB_ICONERROR);
}

void Conversations::ShowInformation(const char* text) {
    if (ended_)
        return;
    seam::ShowMessage(view_.OwnerWindow(), text, kInformationTitle, MB_OK | MB_ICONINFORMATION);
}

void Conversations::CloseAndShowError(int handle, const char* text) {
    PortClose(handle);
    ShowError(text);
}

void Conversations::Drain(int handle, int reads) {
    for (int i = 0; i < reads; ++i) {
        int got = 0;
        PortRead(handle, receive_, kReceiveBufferSize, &got);
    }
}

bool Conversations::Send(int handle, const BYTE* bytes, int length) {
    int written = 0;
    ++blocksOffered_;
    // Success is exactly 1: the flat interface answers -1 for an empty slot.
    // A short count is bytes the printer never gets, whatever the result.
    if (PortWrite(handle, 0, bytes, length, &written) == 1 && written == length)
        return true;
    CloseAndShowError(handle, kSendFailed);
    return false;
}

bool Conversations::CloseAfterSending(int handle) {
    // Bytes a transport could only queue are out only once Close has seen
    // them leave; a Close that could not send them all says so.
    if (PortClose(handle) == 1)
        return true;
    ShowError(kSendFailed);
    return false;
}

int Conversations::OpenSelectedPrinter() {
    if (!ports_.TakeSelectedEntry()) {
        ShowError(kOpenFailed);
        return -1;
    }
    ApplyPortTimeouts();
    int handle = ports_.CurrentPort.PortType;
    return OpenAndIdentify(handle) ? handle : -1;
}

bool Conversations::OpenAndIdentify(int handle) {
    if (PortOpen(handle) != 1) {
        ShowError(kOpenFailed);
        return false;
    }
    Drain(handle, 5);
    if (!Send(handle, kIdentify, sizeof kIdentify))
        return false;
    int kind = ReadResponse(receive_, &count_);
    if (kind != kReplyText || count_ < 2 || !IsIdentifyReply(receive_, count_)) {
        CloseAndShowError(handle, kNotRecognised);
        return false;
    }
    return true;
}

void Conversations::TickModel(BYTE digit) {
    // Every digit reads as some model, so the lookup always finds one.
    view_.CheckModel(ModelByValue(ModelFromDigit(digit))->Button);
}

void Conversations::ReadNameInto(int handle) {
    // A missing or odd name reply is no error: the label keeps its text.
    if (ReadResponse(receive_, &count_) == kReplyText && count_ >= 2)
        view_.SetNameCaption(std::string(reinterpret_cast<const char*>(receive_) + 1, count_ - 2));
}

void Conversations::GetButtonClick() {
    int handle = OpenSelectedPrinter();
    if (handle < 0)
        return;

    if (!Send(handle, kReadModel, sizeof kReadModel))
        return;
    int kind = ReadResponse(receive_, &count_);
    if (kind != kReplyText || count_ < 2 || !IsReadModelReply(receive_, count_)) {
        CloseAndShowError(handle, kReceiveFailed);
        return;
    }
    TickModel(receive_[kModelDigitIndex]);

    if (!Send(handle, kReadName, sizeof kReadName))
        return;
    ReadNameInto(handle);
    PortClose(handle);
    ShowInformation(kGetDone);
}

void Conversations::PrintButtonClick() {
    int handle = OpenSelectedPrinter();
    if (handle < 0)
        return;
    if (!Send(handle, reinterpret_cast<const BYTE*>(kTestText), sizeof kTestText))
        return;
    if (CloseAfterSending(handle))
        ShowInformation(kPrintDone);
}

void Conversations::SetButtonClick() {
    EnableControls(false);
    view_.SetProgress(0);
    RunSet();
    // Only after the message box is gone, so nothing can be pressed meanwhile.
    EnableControls(true);
}

void Conversations::WaitWithProgress(int seconds) {
    const long long total = static_cast<long long>(seconds) * 1000;
    const DWORD start = seam::TickCount();
    int shown = 0; // Set put the bar at 0 before it began
    for (;;) {
        if (ended_)
            return;
        long long elapsed = seam::TicksSince(start);
        if (elapsed >= total)
            break;
        // Asleep until a message comes or the bar's next step is due: the
        // window answers as soon as before, and an idle wait costs nothing.
        // With nobody watching the bar, only a message wakes it.
        long long nextStep = (static_cast<long long>(shown) + 1) * total / 100 + 1;
        long long sleep = view_.ShowsProgress() ? std::min(nextStep - elapsed, total - elapsed)
                                                : total - elapsed;
        seam::WaitForMessages(static_cast<DWORD>(std::max(1LL, sleep)));
        view_.ProcessMessages();
        elapsed = std::min(static_cast<long long>(seam::TicksSince(start)), total);
        int position = static_cast<int>(elapsed * 100 / total);
        if (position != shown && position < 100) {
            view_.SetProgress(position);
            shown = position;
        }
    }
    view_.SetProgress(100);
}

bool Conversations::ReadBackModel(int handle) {
    // Status blocks may come first while the printer settles; skip them, but
    // only for so long: a printer or line that never stops sending them must
    // not hold the window locked.
    ReplyReader reader(handle);
    reader.SetDeadline(seam::TickCount(), kReadBackLimitMs);
    int kind;
    do {
        kind = reader.ReadResponse(receive_, &count_);
    } while (kind == kReplyStatus || kind == kReplyBlock4 || kind == kReplyOther);
    if (kind != kReplyText || count_ < 2 || !IsReadModelReply(receive_, count_)) {
        CloseAndShowError(handle, kReceiveFailed);
        return false;
    }
    return true;
}

void Conversations::RunSet() {
    int handle = OpenSelectedPrinter();
    if (handle < 0)
        return;

    if (!Send(handle, kEnterSetup, sizeof kEnterSetup))
        return;
    int kind = ReadResponse(receive_, &count_);
    if (kind != kReplyText || count_ < 2 || !IsEnterSetupReply(receive_, count_)) {
        CloseAndShowError(handle, kReceiveFailed);
        return;
    }

    int model = kModelV;
    for (const ModelEntry& entry : kModels) {
        if (entry.Value != kModelV && view_.IsModelChecked(entry.Button)) {
            model = entry.Value;
            break;
        }
    }
    BYTE writeModel[sizeof kWriteModel];
    std::copy(kWriteModel, kWriteModel + sizeof kWriteModel, writeModel);
    writeModel[kModelValueIndex] = static_cast<BYTE>(model);
    if (!Send(handle, writeModel, sizeof writeModel))
        return;
    view_.SettingSent();
    if (!Send(handle, kLeaveSetup, sizeof kLeaveSetup))
        return;
    if (!CloseAfterSending(handle))
        return;

    // The printer restarts to take the new model; it cannot answer meanwhile.
    WaitWithProgress(SetWaitSeconds(ports_.CurrentPort.PortType));

    if (PortOpen(handle) != 1) {
        ShowError(kOpenFailed);
        return;
    }
    Drain(handle, 4);
    seam::SleepMs(500);
    Drain(handle, 1);
    if (!Send(handle, kReadModel, sizeof kReadModel))
        return;
    if (!ReadBackModel(handle))
        return;
    // Only the digit of a model counts; anything else leaves the buttons as
    // the user set them.
    BYTE digit = receive_[kModelDigitIndex];
    if (IsModelDigit(digit))
        TickModel(digit);
    bool accepted = IsModelDigit(digit) && ModelFromDigit(digit) == model;

    if (!Send(handle, kReadName, sizeof kReadName))
        return;
    ReadNameInto(handle);
    PortClose(handle);
    view_.SetProgress(100);
    if (accepted)
        ShowInformation(kSetDone);
    else
        ShowError(kNotAccepted);
}
