#include "fleet/conversation_runner.h"

#include "fleet/stop_request.h"
#include "fleet/worker_pool.h"
#include "app/install_transports.h"
#include "app/port_list.h"
#include "app/port_start.h"

namespace {

const char kAlreadySet[] = "The printer already has this setting.";
const char kCheckSame[] = "Check only: the printer already has this setting; nothing was written.";
const char kCheckDiffers[] = "Check only: the printer would change; nothing was written.";

// Wrap-safe: differences of the 32-bit tick are right for up to 49 days.
DWORD NowMs() {
    return GetTickCount();
}

// Wine starts its desktop process the first time a process needs the
// desktop, and hands it that process's standard error; the desktop outlives
// the run, so a caller reading the tool's standard error to its end would
// wait for ever. The port library makes hidden windows, so have the desktop
// started here first, with standard error pointing nowhere. Elsewhere this
// only looks up the desktop window.
void StartDesktopQuietly() {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE nowhere = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    SetStdHandle(STD_ERROR_HANDLE, nowhere);
    GetDesktopWindow();
    SetStdHandle(STD_ERROR_HANDLE, error);
    if (nowhere != INVALID_HANDLE_VALUE)
        CloseHandle(nowhere);
}

} // namespace

void ConversationRunner::Progress::SetProgress(int position) {
    if (position == Last)
        return;
    Last = position;
    if (on_)
        on_(position);
}

void ConversationRunner::Progress::ProcessMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

ConversationRunner::ConversationRunner(bool controlServices) {
    StartDesktopQuietly();
    stop_request::Deferred whole; // every service stopped is started again
    PORTCONFIG startup = PortList::DefaultPort();
    StartPorts(access_, startup, controlServices, InstallTransports);
}

ConversationRunner::~ConversationRunner() {
    Abandon();
}

TargetResult ConversationRunner::Run(CliCommand op, const Target& target, int model) {
    underway_ = TargetResult();
    underway_.Target = target.Name;
    underway_.Op = op;
    TargetResult result;
    if (op == CliCommand::Set && (!Force || Check)) {
        // A printer that has the model already is neither written nor
        // restarted: a second run of the same job costs one Get a printer.
        result = Converse(Talk::Get, target, model);
        if (Check && result.Ok)
            Checked(&result, model);
        else if (result.Ok && result.Model == model)
            result.Message = kAlreadySet;
        if (Check || !result.Ok || result.Model == model) {
            underway_ = TargetResult();
            return result;
        }
    }
    const long long readMs = result.Ms;
    const Talk talk = op == CliCommand::Get         ? Talk::Get
                      : op == CliCommand::PrintTest ? Talk::PrintTest
                      : DefersReadBack              ? Talk::SendSet
                                                    : Talk::Set;
    result = Converse(talk, target, model);
    result.Ms += readMs;
    result.ReadBackDue = talk == Talk::SendSet && result.Ok;
    underway_ = TargetResult();
    return result;
}

TargetResult ConversationRunner::ReadBack(const Target& target, int model) {
    underway_ = TargetResult();
    underway_.Target = target.Name;
    underway_.Op = CliCommand::Set;
    TargetResult result = Converse(Talk::ReadBackSet, target, model);
    underway_ = TargetResult();
    return result;
}

void ConversationRunner::Checked(TargetResult* read, int model) {
    read->Changed = read->Model != model;
    read->Message = read->Changed ? kCheckDiffers : kCheckSame;
}

TargetResult ConversationRunner::Interrupted() const {
    TargetResult result = underway_;
    result.Changed = talk_.SettingSent();
    result.Message = result.Changed ? kInterruptedAfterSetting : kInterrupted;
    return result;
}

TargetResult ConversationRunner::Converse(Talk talk, const Target& target, int model) {
    PORTCONFIG port = target.Config;
    progress_.Last = -1;
    DWORD start = NowMs();
    const Outcome outcome = talk == Talk::Set           ? talk_.Set(port, model)
                            : talk == Talk::SendSet     ? talk_.SendSet(port, model)
                            : talk == Talk::ReadBackSet ? talk_.ReadBackSet(port, model)
                            : talk == Talk::PrintTest   ? talk_.PrintTest(port)
                                                        : talk_.Get(port);
    TargetResult result;
    result.Ms = static_cast<DWORD>(NowMs() - start);
    result.Target = target.Name;
    result.Op = underway_.Op; // a Set's model read is part of the Set
    result.Ok = outcome.Ok();
    result.Failure = outcome.Failure;
    result.Model = outcome.Model;
    result.HasName = outcome.HasName;
    result.Name = outcome.Name;
    result.Changed = outcome.SettingSent;
    result.Message = outcome.Message;
    result.Detail = outcome.Detail;
    return result;
}

void ConversationRunner::Abandon() {
    if (torn_)
        return;
    torn_ = true;
    stop_request::Deferred whole;
    talk_.EndNow();
    access_.Release();
}
