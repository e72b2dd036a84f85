/*
 * Reaches the shutdown-block reason calls through user32's exports at run time, so a missing
 * export makes Create return false and Destroy do nothing.
 */
#include "window/shutdown_block.h"

namespace shutdown_block {

namespace {

using CreateCall = BOOL(WINAPI*)(HWND, LPCWSTR);
using DestroyCall = BOOL(WINAPI*)(HWND);

// GetModuleHandleA takes no reference on the module, so nothing here needs freeing.
void* Lookup(const char* name) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    return user32 ? reinterpret_cast<void*>(GetProcAddress(user32, name)) : nullptr;
}

} // namespace

bool Create(HWND window, const wchar_t* reason) {
    auto create = reinterpret_cast<CreateCall>(Lookup("ShutdownBlockReasonCreate"));
    // Short-circuits to false when the export is missing; otherwise the system's BOOL becomes the
    // result.
    return create && create(window, reason);
}

void Destroy(HWND window) {
    auto destroy = reinterpret_cast<DestroyCall>(Lookup("ShutdownBlockReasonDestroy"));
    if (destroy)
        destroy(window);
}

} // namespace shutdown_block
