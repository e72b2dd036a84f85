#include "app/conversations.h"

#include "app/models.h"
#include "app/port_policies.h"
#include "app/printer_commands.h"
#include "port/failure_cause.h"
#include "port/flat_port.h"
#include "seam/clock.h"

#include <algorithm>
#include <string>

using namespace printer;

namespace {

// The whole read-back after the restart, however many blocks come: as long
// as one byte may take.
constexpr DWORD kReadBackLimitMs = kByteWaitMs;

} // namespace


void Conversations::ApplyPortTimeouts(PORTCONFIG& c) {
    for (int handle = 0; handle < kPortTypeCount; ++handle) {
        PolicyOf(handle).ConversationTimeouts(c).ApplyTo(c);
        PortSetConfig(handle, &c);
    }
}

int Conversations::ReadResponse() {
    return ReplyReader(handle_).ReadResponse(receive_, &count_);
}

void Conversations::EndNow() {
    ended_ = true;
    if (handle_ >= 0)
        PortClose(handle_);
}

void Conversations::Begin(const PORTCONFIG& port) {
    outcome_ = Outcome();
    handle_ = port.PortType;
    ClearFailureCause();
}

Outcome Conversations::Finish() {
    handle_ = -1;
    if (ended_)
        outcome_.Fail(FailureClass::Ended);
    // A conversation that succeeds may have met a hitch on the way (a name
    // reply that never came): that is no failure to explain.
    if (!outcome_.Ok())
        outcome_.Detail = FailureCause();
    return outcome_;
}

bool Conversations::Fail(FailureClass failure, bool close) {
    if (close)
        PortClose(handle_);
    outcome_.Fail(failure);
    return false;
}

void Conversations::Drain(int reads) {
    for (int i = 0; i < reads; ++i) {
        int got = 0;
        PortRead(handle_, receive_, kReceiveBufferSize, &got);
    }
}

bool Conversations::Send(const BYTE* bytes, int length) {
    int written = 0;
    ++blocksOffered_;
    // Success is exactly 1: the flat interface answers -1 for an empty slot.
    // A short count is bytes the printer never gets, whatever the result.
    if (PortWrite(handle_, 0, bytes, length, &written) == 1 && written == length)
        return true;
    return Fail(FailureClass::NotSent);
}

bool Conversations::CloseAfterSending() {
    // Bytes a transport could only queue are out only once Close has seen
    // them leave; a Close that could not send them all says so.
    return PortClose(handle_) == 1 || Fail(FailureClass::NotSent, false);
}

bool Conversations::ReadReply(bool (*check)(const BYTE*, int), FailureClass failure) {
    int kind = ReadResponse();
    return (kind == kReplyText && count_ >= 2 && check(receive_, count_)) || Fail(failure);
}

bool Conversations::OpenPrinter(PORTCONFIG& port) {
    ApplyPortTimeouts(port);
    return OpenAndIdentify();
}

bool Conversations::OpenAndIdentify() {
    if (PortOpen(handle_) != 1)
        return Fail(FailureClass::NotOpened, false);
    Drain(5);
    return Send(kIdentify, sizeof kIdentify) &&
           ReadReply(IsIdentifyReply, FailureClass::NotRecognised);
}

void Conversations::ReadName() {
    // A missing or odd name reply is no error: the name stays unknown.
    if (ReadResponse() == kReplyText && count_ >= 2) {
        outcome_.HasName = true;
        outcome_.Name.assign(reinterpret_cast<const char*>(receive_) + 1, count_ - 2);
    }
}

Outcome Conversations::Get(PORTCONFIG& port) {
    Begin(port);
    if (OpenPrinter(port) && Send(kReadModel, sizeof kReadModel) &&
        ReadReply(IsReadModelReply, FailureClass::ReplyFailed)) {
        // Every digit reads as some model.
        outcome_.Model = ModelFromDigit(receive_[kModelDigitIndex]);
        if (Send(kReadName, sizeof kReadName)) {
            ReadName();
            PortClose(handle_);
            outcome_.Succeed(kGetDone);
        }
    }
    return Finish();
}

Outcome Conversations::PrintTest(PORTCONFIG& port) {
    Begin(port);
    if (OpenPrinter(port) && Send(reinterpret_cast<const BYTE*>(kTestText), sizeof kTestText) &&
        CloseAfterSending())
        outcome_.Succeed(kPrintDone);
    return Finish();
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
        long long sleep = progress_.ShowsProgress() ? std::min(nextStep - elapsed, total - elapsed)
                                                    : total - elapsed;
        seam::WaitForMessages(static_cast<DWORD>(std::max(1LL, sleep)));
        progress_.ProcessMessages();
        elapsed = std::min(static_cast<long long>(seam::TicksSince(start)), total);
        int position = static_cast<int>(elapsed * 100 / total);
        if (position != shown && position < 100) {
            progress_.SetProgress(position);
            shown = position;
        }
    }
    progress_.SetProgress(100);
}

bool Conversations::ReadBackModel() {
    // Status blocks may come first while the printer settles; skip them, but
    // only for so long: a printer or line that never stops sending them must
    // not hold the window locked.
    ReplyReader reader(handle_);
    reader.SetDeadline(seam::TickCount(), kReadBackLimitMs);
    int kind;
    do {
        kind = reader.ReadResponse(receive_, &count_);
    } while (kind == kReplyStatus || kind == kReplyBlock4 || kind == kReplyOther);
    if (kind != kReplyText || count_ < 2 || !IsReadModelReply(receive_, count_))
        return Fail(FailureClass::ReplyFailed);
    // Only the digit of a model counts; anything else reports no model.
    BYTE digit = receive_[kModelDigitIndex];
    if (IsModelDigit(digit))
        outcome_.Model = ModelFromDigit(digit);
    return true;
}

bool Conversations::WriteModel(int model) {
    BYTE writeModel[sizeof kWriteModel];
    std::copy(kWriteModel, kWriteModel + sizeof kWriteModel, writeModel);
    writeModel[kModelValueIndex] = static_cast<BYTE>(model);
    if (!Send(writeModel, sizeof writeModel))
        return false;
    outcome_.SettingSent = true;
    return Send(kLeaveSetup, sizeof kLeaveSetup) && CloseAfterSending();
}

bool Conversations::Reopen() {
    if (PortOpen(handle_) != 1)
        return Fail(FailureClass::NotReopened, false);
    Drain(4);
    seam::SleepMs(500);
    Drain(1);
    return true;
}

bool Conversations::SendSetting(PORTCONFIG& port, int model) {
    return OpenPrinter(port) && Send(kEnterSetup, sizeof kEnterSetup) &&
           ReadReply(IsEnterSetupReply, FailureClass::ReplyFailed) && WriteModel(model);
}

void Conversations::ReadBackSetting(int model) {
    if (Reopen() && Send(kReadModel, sizeof kReadModel) && ReadBackModel() &&
        Send(kReadName, sizeof kReadName)) {
        ReadName();
        PortClose(handle_);
        progress_.SetProgress(100);
        if (outcome_.Model == model)
            outcome_.Succeed(kSetDone);
        else
            outcome_.Fail(FailureClass::NotAccepted);
    }
}

Outcome Conversations::Set(PORTCONFIG& port, int model) {
    Begin(port);
    progress_.SetProgress(0);
    if (!SendSetting(port, model))
        return Finish();
    // The printer restarts to take the new model; it cannot answer meanwhile.
    WaitWithProgress(SetWaitSeconds(port.PortType));
    ReadBackSetting(model);
    return Finish();
}

Outcome Conversations::SendSet(PORTCONFIG& port, int model) {
    Begin(port);
    if (SendSetting(port, model))
        outcome_.Succeed("");
    return Finish();
}

Outcome Conversations::ReadBackSet(PORTCONFIG& port, int model) {
    Begin(port);
    outcome_.SettingSent = true;
    // The port was closed since the setting went out, perhaps in another
    // process: its timeouts are put in again before it opens.
    ApplyPortTimeouts(port);
    ReadBackSetting(model);
    return Finish();
}
