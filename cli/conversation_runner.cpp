#include "cli/conversation_runner.h"

#include "cli/stop_request.h"
#include "cli/worker_pool.h"
#include "app/printer_commands.h"
#include "port/failure_cause.h"
#include "port/flat_port.h"

#include <cstring>

namespace {

const char kNoOutcome[] = "The conversation ended without a result.";
const char kListFull[] = "Too many ports in one run.";
const char kAlreadySet[] = "The printer already has this setting.";
const char kInterruptedAfterSetting[] =
    "Interrupted after the new setting was sent; the printer restarts with it. Check it with get.";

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

ConversationRunner::ConversationRunner(bool controlServices) {
    boxes_->MessageBoxA = [this](HWND, LPCSTR text, LPCSTR title, UINT) {
        shown_.push_back({text ? text : "", title ? title : ""});
        return IDOK;
    };
    StartDesktopQuietly();
    logic_.ControlServices = controlServices;
    // Targets come from the command line; the window's list of the USB
    // driver's printers is needed only where local ports are served.
    logic_.ListUsbPorts = controlServices;
    stop_request::Deferred whole; // every service stopped is started again
    logic_.Construct();
}

ConversationRunner::~ConversationRunner() {
    Abandon();
}

bool ConversationRunner::Select(const Target& target) {
    logic_.Ports.AddPortEntry(target.Name, target.Config);
    int selected = view_.SelectedPortItem();
    // A full list adds nothing and leaves another port selected.
    return selected >= 0 && selected < logic_.Ports.ItemCount() &&
           _stricmp(logic_.Ports.ItemName(selected).c_str(), target.Name.c_str()) == 0;
}

TargetResult ConversationRunner::Run(CliCommand op, const Target& target, int model,
                                     bool force) {
    underway_ = TargetResult();
    underway_.Target = target.Name;
    underway_.Op = op;
    TargetResult result;
    if (op == CliCommand::Set && !force) {
        // A printer that has the model already is neither written nor
        // restarted: a second run of the same job costs one Get a printer.
        result = Converse(CliCommand::Get, target, model);
        result.Op = op;
        if (result.Ok && result.Model == model)
            result.Message = kAlreadySet;
        if (!result.Ok || result.Model == model) {
            underway_ = TargetResult();
            return result;
        }
    }
    const long long readMs = result.Ms;
    result = Converse(op, target, model);
    result.Ms += readMs;
    underway_ = TargetResult();
    return result;
}

TargetResult ConversationRunner::Interrupted() const {
    TargetResult result = underway_;
    result.Changed = view_.SentSetting();
    result.Message = result.Changed ? kInterruptedAfterSetting : kInterrupted;
    return result;
}

TargetResult ConversationRunner::Converse(CliCommand op, const Target& target, int model) {
    TargetResult result;
    result.Target = target.Name;
    result.Op = op;
    if (!Select(target)) {
        result.Message = kListFull;
        return result;
    }
    view_.Prepare(model);
    view_.OnProgress = OnProgress;
    shown_.clear();
    openHandle_ = target.Config.PortType;
    ClearFailureCause();
    DWORD start = NowMs();
    switch (op) {
    case CliCommand::Get:
        logic_.GetButtonClick();
        break;
    case CliCommand::Set:
        logic_.SetButtonClick();
        break;
    case CliCommand::PrintTest:
        logic_.PrintButtonClick();
        break;
    default:
        break;
    }
    result.Ms = static_cast<DWORD>(NowMs() - start);
    openHandle_ = -1;
    result.Model = view_.ReportedModel();
    result.HasName = view_.HasName();
    result.Name = view_.Name();
    result.Changed = view_.SentSetting();
    if (shown_.size() == 1) {
        result.Ok = shown_[0].Title == printer::kInformationTitle;
        result.Message = shown_[0].Text;
    } else {
        result.Message = kNoOutcome;
    }
    // A conversation that succeeds may have met a hitch on the way (a
    // name reply that never came): that is no failure to explain.
    if (!result.Ok)
        result.Detail = FailureCause();
    return result;
}

void ConversationRunner::Abandon() {
    if (torn_)
        return;
    torn_ = true;
    stop_request::Deferred whole;
    if (openHandle_ >= 0)
        PortClose(openHandle_);
    logic_.Destroy();
}
