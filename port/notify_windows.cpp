/*
 * Creates hidden popup windows for device-change broadcasts and socket notices, and routes those
 * messages to the transports in PortTable. UsbWndProc, on each completed removal, asks every
 * transport whose type's policy gives StillAnswers and closes each one that answers 0. TcpWndProc
 * acts only on connect and close events of kSocketNotifyMessage and looks for the transport whose
 * handle is the socket in wParam, among types with MarkConnected. That transport is marked
 * connected and told it opened, or closed.
 */
#include "port/notify_windows.h"

#include "port/flat_port.h"
#include "port/port_policy.h"

#include <dbt.h>
#include <winsock2.h>

HWND CreateNotifyWindow(HINSTANCE instance, const char* className, WNDPROC procedure) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    // The classes are never unregistered, so a second initialisation finds
    // them taken and makes no windows.
    if (!RegisterClassExA(&windowClass))
        return nullptr;
    // Zero-sized and with no parent, the window serves only as a target for messages.
    return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                           nullptr);
}

LRESULT CALLBACK UsbWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE && wParam == DBT_DEVICEREMOVECOMPLETE) {
        // The broadcast does not say reliably which device left, so every
        // transport whose type answers removal notices is asked whether its
        // device still answers.
        for (int i = 0; i < kPortTableSize; ++i) {
            TKVCCC* transport = PortTable[i];
            if (!transport)
                continue;
            auto stillAnswers = PortPolicyOf(transport->GetPortType()).StillAnswers;
            if (stillAnswers && stillAnswers(transport) == 0)
                transport->Close();
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK TcpWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kSocketNotifyMessage)
        return DefWindowProcA(window, message, wParam, lParam);
    int event = WSAGETSELECTEVENT(lParam);
    if (event != FD_CONNECT && event != FD_CLOSE)
        return DefWindowProcA(window, message, wParam, lParam);
    for (int i = 0; i < kPortTableSize; ++i) {
        TKVCCC* transport = PortTable[i];
        auto markConnected = transport ? PortPolicyOf(transport->GetPortType()).MarkConnected
                                       : nullptr;
        // The handle goes through unsigned before widening, so a value such as -1 compares as
        // 0xFFFFFFFF rather than sign-extended all-ones on a 64-bit WPARAM.
        if (!markConnected ||
            static_cast<WPARAM>(
                static_cast<UINT_PTR>(static_cast<unsigned>(transport->GetHandle()))) != wParam)
            continue;
        if (event == FD_CONNECT) {
            markConnected(transport);
            transport->NotifyOpened();
        } else {
            transport->Close();
        }
        // The message counts as handled after the first matching transport; a socket naming none
        // falls through to DefWindowProcA.
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
