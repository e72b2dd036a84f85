// The real SetupAPI table against the system's library: once a walk has
// loaded it, it stays for the next walk.
#include "seam/setup_api.h"

#include <gtest/gtest.h>

namespace {

// A class no device of the test machine has.
const GUID kNoSuchClass = {
    0x6b1f0e2a, 0x3c1d, 0x4e55, {0x9a, 0x0b, 0x51, 0x7d, 0x20, 0x44, 0x61, 0x90}};

TEST(SetupApiLibrary, StaysLoadedOnceAWalkHasLoadedIt) {
    seam::SetupApi real = seam::SetupApi::Real();
    for (int walk = 1; walk <= 2; ++walk) {
        HDEVINFO set = real.SetupDiGetClassDevsA(&kNoSuchClass, nullptr, nullptr,
                                                 DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        ASSERT_NE(set, INVALID_HANDLE_VALUE) << walk;
        ASSERT_NE(set, nullptr) << walk;
        SP_DEVICE_INTERFACE_DATA data = {};
        data.cbSize = sizeof data;
        EXPECT_FALSE(real.SetupDiEnumDeviceInterfaces(set, nullptr, &kNoSuchClass, 0, &data));
        EXPECT_TRUE(real.SetupDiDestroyDeviceInfoList(set)) << walk;
        EXPECT_NE(GetModuleHandleA("setupapi.dll"), nullptr) << "after walk " << walk;
    }
}

} // namespace
