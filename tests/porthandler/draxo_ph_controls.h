// The test controls of the stand-in port-handler library, taken from the
// loaded module by name, as the transport takes the entry points.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class DraxoControls {
  public:
    // The module the transport loaded; null when none is loaded under that
    // file name (by default the name it is installed under).
    explicit DraxoControls(const wchar_t* fileName = L"DLumet.dll")
        : module_(GetModuleHandleW(fileName)) {}

    bool Loaded() const { return module_ != nullptr; }

    void SetPorts(const wchar_t* names) {
        Call<void(WINAPI*)(const wchar_t*)>("DraxoTestSetPorts", names);
    }
    void SetLockResult(int32_t result) {
        Call<void(WINAPI*)(int32_t)>("DraxoTestSetLockResult", result);
    }
    void SetProperty(const wchar_t* port, const wchar_t* property, const wchar_t* value) {
        Call<void(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*)>("DraxoTestSetProperty",
                                                                            port, property, value);
    }
    void RefuseUri(const wchar_t* uri) {
        Call<void(WINAPI*)(const wchar_t*)>("DraxoTestRefuseUri", uri);
    }

    // Callbacks that have returned so far; result gets the last one's result.
    int32_t Deliveries(int32_t* result = nullptr) {
        auto fn = module_ ? reinterpret_cast<int32_t(WINAPI*)(int32_t*)>(reinterpret_cast<void*>(
                                GetProcAddress(module_, "DraxoTestDeliveries")))
                          : nullptr;
        return fn ? fn(result) : -1;
    }

    // The calls since the last look, "|" between entries.
    std::wstring TakeJournal() {
        wchar_t text[4096] = {};
        Call<int32_t(WINAPI*)(wchar_t*, int32_t)>("DraxoTestJournal", text, 4096);
        return text;
    }

  private:
    template <class Fn, class... Args> void Call(const char* name, Args... args) {
        if (!module_)
            return;
        if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name))))
            fn(args...);
    }

    HMODULE module_;
};
