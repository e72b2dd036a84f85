// A tiny Windows service for the service-control tests. Started with the
// argument "linger", it stays in the stop-pending state for a while after a
// stop request before it stops.
#include <windows.h>

#include <cstring>

namespace {

SERVICE_STATUS_HANDLE statusHandle = nullptr;
HANDLE stopEvent = nullptr;
bool linger = false;
constexpr DWORD kLingerMs = 1500;

void Report(DWORD state) {
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwWaitHint = state == SERVICE_STOP_PENDING ? kLingerMs * 2 : 0;
    SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
    if (control == SERVICE_CONTROL_STOP) {
        Report(SERVICE_STOP_PENDING);
        SetEvent(stopEvent);
    }
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, LPSTR* argv) {
    statusHandle = RegisterServiceCtrlHandlerExA(argv[0], Handler, nullptr);
    if (!statusHandle)
        return;
    stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Report(SERVICE_RUNNING);
    WaitForSingleObject(stopEvent, INFINITE);
    if (linger)
        Sleep(kLingerMs);
    Report(SERVICE_STOPPED);
}

} // namespace

int main(int argc, char** argv) {
    linger = argc > 1 && std::strcmp(argv[1], "linger") == 0;
    char name[] = "";
    SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
