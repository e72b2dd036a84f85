// SetupAPI as the maker's USB driver presents it: the interfaces of its
// class, some of whose details cannot be read. The one SetupAPI fake, with
// the members added for the driver's class.
#pragma once

#include "tests/support/fake_setup_api.h"
#include "usb/maker_driver.h"

#include <cstdio>
#include <vector>

class UsbEnumerationFake : public FakeSetupApi {
  public:
    // readable[i]: whether the detail of member i can be read.
    explicit UsbEnumerationFake(const std::vector<bool>& readable) {
        for (size_t i = 0; i < readable.size(); ++i) {
            char path[64];
            std::snprintf(path, sizeof path, "\\\\?\\usb#vid_0000&pid_0000#%u#{5dd901c0}",
                          static_cast<unsigned>(i));
            AddInterface(maker_driver::kInterfaceClass, path, readable[i]);
        }
    }
};
