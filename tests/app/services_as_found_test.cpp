// A crash starts every stopped one of the five, the spooler first, also one
// an administrator had stopped before the run.
#include "tests/app/services_as_found_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::ElementsAre;

namespace {

TEST_F(ServicesAsFound, ACrashStartsEveryStoppedServiceSpoolerFirst) {
    services_as_found::StopAll();
    // The filter the system calls for an exception nobody handles.
    LPTOP_LEVEL_EXCEPTION_FILTER installed = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(installed);
    ASSERT_NE(nullptr, installed);
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    CONTEXT context = {};
    EXCEPTION_POINTERS crash = {&record, &context};

    EXPECT_EQ(EXCEPTION_CONTINUE_SEARCH, installed(&crash)) << "the crash still ends the process";
    EXPECT_THAT(StartsOnly(),
                ElementsAre("start spooler", "start DRAXO_Port_Communication_Service_KVS",
                            "start DRAXO_Port_Communication_Service", "start DraxoLumet",
                            "start DraxoPOSPort"));
    EXPECT_EQ(DWORD(SERVICE_RUNNING), scm.Services["DraxoPOSPort"].State);
    EXPECT_EQ(DWORD(SERVICE_RUNNING), scm.Services["spooler"].State);
}

} // namespace
