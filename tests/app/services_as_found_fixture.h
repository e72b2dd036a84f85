// Five services as a shop has them, one stopped by its administrator, on
// the fake service manager and a fake clock; what is left stopped is
// started again after each test.
#pragma once

#include "app/port_service.h"
#include "app/services_as_found.h"
#include "tests/app/fake_service_manager.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

class ServicesAsFound : public ::testing::Test {
  protected:
    ServicesAsFound() {
        for (const char* name : kPortServices)
            scm.Services[name];
        scm.Services["DraxoPOSPort"].State = SERVICE_STOPPED; // stopped by its administrator
    }
    ~ServicesAsFound() override { services_as_found::StartStopped(); }

    std::vector<std::string> StartsOnly() const {
        std::vector<std::string> starts;
        std::copy_if(scm.Log.begin(), scm.Log.end(), std::back_inserter(starts),
                     [](const std::string& line) { return line.rfind("start ", 0) == 0; });
        return starts;
    }

    testing_support::FakeClock clock;
    FakeServiceManager scm;
};
