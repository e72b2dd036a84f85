// The information record of the USB driver transport.
#include "usb/kvusb.h"

#include "tests/support/fake_clock.h"
#include "tests/usb/fake_maker_driver.h"
#include "tests/support/fake_setup_api.h"
#include "tests/usb/usb_config.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A USB string descriptor of an ASCII text.
std::vector<BYTE> Descriptor(const std::string& text) {
    // The length byte is the 2-byte header plus two bytes per character, with each character
    // followed by a zero byte; 3 is the string descriptor type. "SN0042" gives 14, 3, 'S', 0 and
    // so on.
    std::vector<BYTE> bytes = {static_cast<BYTE>(2 + 2 * text.size()), 3};
    for (char c : text) {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(0);
    }
    return bytes;
}

// Concatenates descriptors into the single run that the driver's string-descriptors request
// answers with.
std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A null text reads as "", so an unset text and an empty one compare equal.
std::string Text(const TString& text) {
    return text.GetText() ? text.GetText() : "";
}

class UsbInfoTest : public ::testing::Test {
  protected:
    // The device-descriptor bytes 0x34 and 0x12 are expected to read as "12.34", and driver
    // version 0x1A0B as "1A.0B". The run starts with a 4-byte lead followed by three strings, and
    // StringDescriptor is the reply that becomes DescriptorText3.
    void SetUp() override {
        FakeUsbDevice& device = driver.Device(0);
        device.DeviceDescriptor[12] = 0x34; // bcdDevice, little-endian
        device.DeviceDescriptor[13] = 0x12;
        device.DriverVersion = 0x1A0B;
        device.StringDescriptors = Join(
            {{4, 3, 9, 4}, Descriptor("MAKER"), Descriptor("KV-X7310V"), Descriptor("SN0042")});
        device.StringDescriptor = Descriptor("Receipt");
        PORTCONFIG config = UsbConfig(0, 0);
        usb.SetConfig(&config);
    }

    // Declared before usb, so the clock and fakes are constructed before the transport and
    // destroyed after it.
    testing_support::FakeClock clock;
    FakeSetupApi setup;
    FakeMakerDriver driver;
    TKVUSB usb{PORT_USB_DRIVER};
    DEVINFO info;
};

TEST_F(UsbInfoTest, TextsFromTheDriversDescriptors) {
    ASSERT_EQ(1, usb.Open());
    EXPECT_EQ(0, usb.GetDeviceInfo(&info));
    EXPECT_EQ("12.34", Text(info.DeviceRelease));
    EXPECT_EQ("1A.0B", Text(info.DriverVersion));
    EXPECT_EQ("KV-X7310V", Text(info.DescriptorText1)); // the first after the lead is dropped
    EXPECT_EQ("SN0042", Text(info.DescriptorText2));
    EXPECT_EQ("Receipt", Text(info.DescriptorText3));
}

// Never opened: the texts that held "old" are emptied and StatusFlag is cleared, but StatusCode
// keeps the caller's 9.
TEST_F(UsbInfoTest, ClosedPortGivesEmptyTexts) {
    info.DeviceRelease.Assign("old");
    info.DescriptorText1.Assign("old");
    info.StatusCode = 9;
    EXPECT_EQ(0, usb.GetDeviceInfo(&info));
    EXPECT_EQ("", Text(info.DeviceRelease));
    EXPECT_EQ("", Text(info.DriverVersion));
    EXPECT_EQ("", Text(info.DescriptorText1));
    EXPECT_EQ(0, info.StatusFlag);
    EXPECT_EQ(9, info.StatusCode);
}

// Each case uses a new transport, so every Open reads the run again. In the first case the lead
// and "A" are dropped, "BC" becomes text1, and the 40-byte entry runs past the end, so text2 stays
// empty. In the other cases nothing gets through: a lead byte of 0x90, a lead claiming 60 of 4
// bytes, no reply at all, or a zero-length entry before "BC".
TEST_F(UsbInfoTest, DescriptorRunsThatDoNotFit) {
    struct Case {
        const char* what;
        std::vector<BYTE> run;
        const char* text1;
        const char* text2;
    } cases[] = {
        {"third descriptor longer than the rest",
         Join({{4, 3, 9, 4}, Descriptor("A"), Descriptor("BC"), {40, 3, 'x', 0}}), "BC", ""},
        {"lead with a negative length", Join({{0x90, 3}, Descriptor("A"), Descriptor("BC")}), "",
         ""},
        {"lead longer than the reply", {60, 3, 9, 4}, "", ""},
        {"empty reply", {}, "", ""},
        {"a zero-length entry ends the walk", Join({{2, 3}, {0, 0}, Descriptor("BC")}), "", ""},
    };
    for (const auto& c : cases) {
        driver.Device(0).StringDescriptors = c.run;
        TKVUSB transport{PORT_USB_DRIVER};
        PORTCONFIG config = UsbConfig(0, 0);
        transport.SetConfig(&config);
        ASSERT_EQ(1, transport.Open());
        DEVINFO record;
        transport.GetDeviceInfo(&record);
        EXPECT_EQ(c.text1, Text(record.DescriptorText1)) << c.what;
        EXPECT_EQ(c.text2, Text(record.DescriptorText2)) << c.what;
    }
}

// With both descriptor requests failing, only the driver version, which comes from its own
// request, still has a text.
TEST_F(UsbInfoTest, FailedDescriptorRequestsLeaveTextsEmpty) {
    driver.Device(0).Failing = {maker_driver::kGetStringDescriptors,
                                maker_driver::kGetDeviceDescriptor};
    ASSERT_EQ(1, usb.Open());
    usb.GetDeviceInfo(&info);
    EXPECT_EQ("", Text(info.DeviceRelease));
    EXPECT_EQ("1A.0B", Text(info.DriverVersion));
    EXPECT_EQ("", Text(info.DescriptorText1));
    EXPECT_EQ("", Text(info.DescriptorText2));
    EXPECT_EQ("", Text(info.DescriptorText3));
}

// StatusCode is preset to -1 so that a case expecting 0 proves the code was written. The table
// also shows that two of the code bits at once (0x0C) give code 0, and that 0x24 gives 4.
TEST_F(UsbInfoTest, StatusFlagAndCodeFromTheFlagsByte) {
    struct Case {
        BYTE flags;
        int flag;
        int code;
    } cases[] = {
        // first flags byte, StatusFlag, StatusCode
        {0x04, 0, 1}, {0x08, 0, 2}, {0x10, 0, 3}, {0x24, 0, 4}, {0x0C, 0, 0},
        {0x06, 1, 1}, {0x00, 0, 0}, {0x20, 0, 0}, {0x3C, 0, 0}, {0x02, 1, 0},
    };
    ASSERT_EQ(1, usb.Open());
    for (const auto& c : cases) {
        driver.Device(0).Flags = c.flags;
        DEVINFO record;
        record.StatusCode = -1;
        usb.GetDeviceInfo(&record);
        EXPECT_EQ(c.flag, record.StatusFlag) << std::hex << int(c.flags);
        EXPECT_EQ(c.code, record.StatusCode) << std::hex << int(c.flags);
    }
    // When the flags request fails, StatusFlag is cleared but StatusCode is left as it was.
    driver.Device(0).Failing.insert(maker_driver::kGetStatusFlags);
    DEVINFO record;
    record.StatusFlag = 1;
    record.StatusCode = 7;
    usb.GetDeviceInfo(&record);
    EXPECT_EQ(0, record.StatusFlag);
    EXPECT_EQ(7, record.StatusCode); // left as the caller had it
}

} // namespace
