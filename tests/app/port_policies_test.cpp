#include "app/port_policies.h"

#include "port/transport_makers.h"

#include <gtest/gtest.h>

// The fleet tool's pool asks for Set's wait in a process that makes no
// transport: each type still has its own.
TEST(PortPolicies, SetWaitIsEachTypesOwnWithoutAnyTransportInstalled) {
    // port type, Set's wait in seconds
    const std::pair<int, int> rows[] = {
        {PORT_SERIAL, 35},   {PORT_PARALLEL, 35},    {PORT_USB_DRIVER, 35},
        {PORT_ETHERNET, 75}, {PORT_USB_PRINTER, 35}, {PORT_PORT_HANDLER, 35},
    };
    for (auto [type, seconds] : rows) {
        ASSERT_EQ(nullptr, GetTransportMaker(type)) << type;
        EXPECT_EQ(seconds, SetWaitSeconds(type)) << type;
    }
}
