// The redirect alias against the system's own DefineDosDeviceA: the removal
// form names the exact target and must be accepted, and must not bring the
// process down. Windows only: under Wine the transports never call it, as
// 32-bit Wine 8 overruns its own stack there with any alias name.
#include "seam/dos_devices.h"
#include "seam/override.h"
#include "serial/spooler_redirect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Call {
    DWORD Flags;
    std::string Target;
    BOOL Result;
};

TEST(RealAlias, AnAliasThisProcessDefinedIsRemovedByTheSystem) {
    if (seam::DosDevices::Real().RunsUnderWine())
        GTEST_SKIP() << "Wine: the system's alias calls overrun its stack and are never made";
    RemovePortAlias("ComPortName"); // left by the line tests that ran first
    std::vector<Call> calls;
    seam::Override<seam::DosDevices> dos;
    auto real = seam::DosDevices::Real();
    // The DOS name lists a spooler pipe and a device, as on a shop PC; the
    // alias calls go to the system.
    dos->QueryDosDeviceA = [&](LPCSTR name, LPSTR targets, DWORD size) -> DWORD {
        if (std::string(name) != "COM42")
            return real.QueryDosDeviceA(name, targets, size);
        static const char list[] = "\\Device\\NamedPipe\\Spooler\\COM42\0\\Device\\Null\0";
        memcpy(targets, list, sizeof(list));
        return sizeof(list);
    };
    dos->DefineDosDeviceA = [&](DWORD flags, LPCSTR name, LPCSTR target) {
        BOOL result = real.DefineDosDeviceA(flags, name, target);
        calls.push_back({flags, target ? target : "<null>", result});
        return result;
    };

    char path[64];
    BuildPortPath("COM42", "ComPortName", path, sizeof(path));
    EXPECT_STREQ("\\\\.\\ComPortName", path);
    BuildPortPath("COM42", "ComPortName", path, sizeof(path));
    RemovePortAlias("ComPortName");

    const DWORD remove = DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE | DDD_RAW_TARGET_PATH;
    ASSERT_EQ(4u, calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(i % 2 ? remove : static_cast<DWORD>(DDD_RAW_TARGET_PATH), calls[i].Flags) << i;
        EXPECT_EQ("\\Device\\Null", calls[i].Target) << i;
        EXPECT_TRUE(calls[i].Result) << "call " << i << " refused, error " << GetLastError();
    }
}

} // namespace
