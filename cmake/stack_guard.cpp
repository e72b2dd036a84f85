// The stack protector's run-time support, linked into every program in
// place of the toolchain's libssp: the same four symbols, the same ways out,
// and a canary drawn from the system's random generator (RtlGenRandom). The
// libssp one drew it from a CryptoAPI provider, whose loading (rsaenh,
// crypt32, bcrypt) every start of every program paid for before its main
// function: some 6 ms of the window's start-up under Wine on the build
// machine.
//
// Built without the stack protector, or the seeding function would check
// its own frame against a canary that changed under it, and without merging
// identical functions, or the two stack-smashing ends would become one
// calling the other.
#include <windows.h>
#include <ntsecapi.h>

#include <io.h>

#include <cstdint>

extern "C" {

void* __stack_chk_guard = nullptr;

// Among the first constructors, before any code with canaries runs. Where
// the generator fails the canary is the terminator one libssp falls back to
// (a zero first byte, then a newline and 0xff last): a string copy stops
// at its first byte.
static void __attribute__((constructor(101))) SeedStackGuard() {
    std::uintptr_t guard = 0;
    if (!RtlGenRandom(&guard, sizeof guard) || guard == 0) {
        unsigned char* bytes = reinterpret_cast<unsigned char*>(&guard);
        guard = 0;
        bytes[sizeof guard - 2] = '\n';
        bytes[sizeof guard - 1] = 0xff;
    }
    __stack_chk_guard = reinterpret_cast<void*>(guard);
}

// As libssp ends: a line on standard error, where there is one, then a
// trap, which the program's own last-chance handler sees (it starts the
// services the window stopped) before the process ends.
static void __attribute__((noreturn)) Fail(const char* line, unsigned length) {
    _write(2, line, length);
    __builtin_trap();
}

void __attribute__((noreturn)) __stack_chk_fail() {
    static const char line[] = "*** stack smashing detected ***: terminated\n";
    Fail(line, sizeof line - 1);
}

// Its own line rather than a call of __stack_chk_fail, which the release
// checks count as the canary checks of a program's code.
void __attribute__((noreturn)) __stack_chk_fail_local() {
    static const char line[] = "*** stack smashing detected ***: terminated\n";
    Fail(line, sizeof line - 1);
}

// The checked buffer calls of _FORTIFY_SOURCE (libssp's other objects) end
// here when a copy would overrun its buffer.
void __attribute__((noreturn)) __chk_fail() {
    static const char line[] = "*** buffer overflow detected ***: terminated\n";
    Fail(line, sizeof line - 1);
}

} // extern "C"
