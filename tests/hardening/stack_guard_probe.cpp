// Built as every program is (stack protector, checked buffer calls, the
// project's canary support), for stack_guard_test:
//   stack_guard_probe guard     prints the canary, in hex
//   stack_guard_probe crypto    prints the CryptoAPI functions it imports
//   stack_guard_probe smash     overruns a local buffer past its canary
//   stack_guard_probe overflow  a checked copy past the end of its buffer
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" void* __stack_chk_guard;

namespace {

// Byte by byte from a volatile source, so that the compiler makes no
// checked copy of it: the canary is what catches it.
__attribute__((noinline)) int Overrun(const volatile char* text, int count) {
    char buffer[8];
    for (int i = 0; i < count; ++i)
        buffer[i] = text[i];
    return buffer[0] + buffer[count - 1];
}

__attribute__((noinline)) int CheckedCopy(const char* text, size_t count) {
    char buffer[8];
    std::memcpy(buffer, text, count);
    return buffer[0] + buffer[count - 1];
}

// Where the programs' own last-chance handlers stand (the window's starts
// the services again): the process ends with the exception's code, and no
// debugger is started.
LONG WINAPI EndWithTheCode(EXCEPTION_POINTERS* exception) {
    ExitProcess(exception->ExceptionRecord->ExceptionCode);
}

// The probe itself uses no CryptoAPI: whatever of it the program imports,
// the canary's run-time support brought in.
void PrintCryptoImports() {
    auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* module =
        reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    for (; directory.VirtualAddress && module->Name; ++module) {
        auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (module->OriginalFirstThunk ? module->OriginalFirstThunk : module->FirstThunk));
        for (; thunk->u1.AddressOfData; ++thunk) {
            if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal))
                continue;
            auto* named =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData);
            const char* name = reinterpret_cast<const char*>(named->Name);
            if (!std::strncmp(name, "Crypt", 5))
                std::printf("%s\n", name);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(EndWithTheCode);
    const char* what = argc > 1 ? argv[1] : "";
    static char text[64];
    std::memset(text, 'A', sizeof text);
    if (!std::strcmp(what, "guard")) {
        std::printf("%llx\n", static_cast<unsigned long long>(
                                  reinterpret_cast<std::uintptr_t>(__stack_chk_guard)));
    } else if (!std::strcmp(what, "crypto")) {
        PrintCryptoImports();
    } else if (!std::strcmp(what, "smash")) {
        return Overrun(text, argc * 24);
    } else if (!std::strcmp(what, "overflow")) {
        return CheckedCopy(text, static_cast<size_t>(argc) * 24);
    } else {
        return 2;
    }
    return 0;
}
