// Device path selection for COM and LPT codes, with and without the spooler
// redirect, and the removal form of the redirect aliases.
#include "serial/lpt_device_names.h"
#include "serial/spooler_redirect.h"
#include "tests/serial/fake_port_device.h"

#include <gtest/gtest.h>

namespace {

const char kPipe[] = "\\Device\\NamedPipe\\Spooler\\COM1";
const char kSerial[] = "\\Device\\Serial0";

class DosRedirect : public ::testing::Test {
  protected:
    void SetUp() override {
        // Forget aliases earlier tests defined, then start with clean records.
        RemovePortAlias("ComPortName");
        RemovePortAlias("LptPortName");
        dev.Defines.clear();
        dev.Calls.clear();
    }
    std::string Path(const char* dosName, const char* alias) {
        char path[64];
        BuildPortPath(dosName, alias, path, sizeof(path));
        return path;
    }
    std::vector<DosDefine> DefinesOnly(DWORD flags) {
        std::vector<DosDefine> out;
        for (const DosDefine& d : dev.Defines)
            if (d.Flags == flags)
                out.push_back(d);
        return out;
    }
    FakePortDevice dev;
};

TEST_F(DosRedirect, PathAndAliasFollowTheTargetsOfTheDosName) {
    struct Row {
        const char* name;
        const char* targets; // '|' between entries; null: the query fails
        const char* path;
        const char* aliasTarget; // "" when no alias is defined
    } rows[] = {
        // name, targets of the DOS name, path opened, target the alias gets
        {"COM1", "\\Device\\NamedPipe\\Spooler\\COM1|\\Device\\Serial0", "\\\\.\\ComPortName",
         kSerial},
        {"COM1", "\\Device\\Serial0", "\\\\.\\ComPortName", kSerial},
        {"COM1", "\\Device\\NamedPipe\\Spooler\\COM1", "\\\\.\\COM1", ""},
        {"COM1", "\\Device\\NamedPipe\\Spooler\\A|\\Device\\NamedPipe\\Spooler\\B", "\\\\.\\COM1",
         ""},
        {"COM1", nullptr, "\\\\.\\COM1", ""},
        {"COM1", "", "\\\\.\\COM1", ""},
        {"LPT1", "\\Device\\NamedPipe\\Spooler\\LPT1|\\Device\\Parallel0", "\\\\.\\LptPortName",
         "\\Device\\Parallel0"},
        {"LPT1", "\\Device\\NamedPipe\\Spooler\\LPT1", "\\\\.\\LPT1", ""},
    };
    for (const Row& row : rows) {
        SetUp();
        dev.DosTargets.clear();
        if (row.targets)
            dev.DosTargets[row.name] = row.targets;
        const char* alias = row.name[0] == 'C' ? "ComPortName" : "LptPortName";
        EXPECT_EQ(row.path, Path(row.name, alias))
            << row.name << " " << (row.targets ? row.targets : "<fails>");
        auto defines = DefinesOnly(DDD_RAW_TARGET_PATH);
        if (*row.aliasTarget) {
            ASSERT_EQ(1u, defines.size()) << row.targets;
            EXPECT_EQ(alias, defines[0].Name);
            EXPECT_EQ(row.aliasTarget, defines[0].Target);
        } else {
            EXPECT_TRUE(defines.empty()) << row.targets;
        }
    }
}

TEST_F(DosRedirect, OnlyTheNtFamilyFromVersionFourIsRedirected) {
    struct Row {
        DWORD platform, major;
        const char* path;
    } rows[] = {
        // platform, major version, path opened
        {VER_PLATFORM_WIN32_NT, 4, "\\\\.\\ComPortName"},
        {VER_PLATFORM_WIN32_NT, 3, "\\\\.\\COM1"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, "\\\\.\\COM1"},
    };
    for (const Row& row : rows) {
        SetUp();
        dev.DosTargets["COM1"] = kSerial;
        dev.Version.dwPlatformId = row.platform;
        dev.Version.dwMajorVersion = row.major;
        EXPECT_EQ(row.path, Path("COM1", "ComPortName")) << row.platform << "." << row.major;
        if (std::string(row.path) == "\\\\.\\COM1") {
            EXPECT_FALSE(dev.Called("QueryDosDeviceA"));
            EXPECT_FALSE(dev.Called("DefineDosDeviceA"));
        }
    }
}

TEST_F(DosRedirect, AnEarlierAliasIsRemovedByItsExactTargetNeverWithANullOne) {
    dev.DosTargets["COM1"] = kSerial;
    Path("COM1", "ComPortName");
    dev.DosTargets["COM1"] = "\\Device\\Serial1";
    EXPECT_EQ("\\\\.\\ComPortName", Path("COM1", "ComPortName"));

    const DWORD remove = DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE | DDD_RAW_TARGET_PATH;
    ASSERT_EQ(3u, dev.Defines.size());
    EXPECT_EQ(remove, dev.Defines[1].Flags);
    EXPECT_EQ("ComPortName", dev.Defines[1].Name);
    EXPECT_EQ(kSerial, dev.Defines[1].Target);
    EXPECT_EQ("\\Device\\Serial1", dev.Defines[2].Target);
}

TEST_F(DosRedirect, AnAliasTheSystemListsIsRemovedByItsNewestTarget) {
    // Left by an earlier run: only the system knows it.
    dev.DosTargets["ComPortName"] = "\\Device\\Serial7|\\Device\\Serial3";
    Path("COM1", "ComPortName");
    ASSERT_EQ(1u, dev.Defines.size());
    EXPECT_EQ(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE | DDD_RAW_TARGET_PATH,
              dev.Defines[0].Flags);
    EXPECT_EQ("\\Device\\Serial7", dev.Defines[0].Target);
}

TEST_F(DosRedirect, NothingIsRemovedWhenNoAliasIsKnown) {
    Path("COM1", "ComPortName");
    for (const DosDefine& d : dev.Defines)
        EXPECT_FALSE(d.Flags & DDD_REMOVE_DEFINITION) << d.Target;
}

TEST_F(DosRedirect, AListThatFillsTheWholeBufferStaysInsideIt) {
    // 5000 bytes without a terminator: the query fills its 4160 bytes.
    dev.DosTargets["COM1"] = std::string(5000, 'A');
    EXPECT_EQ("\\\\.\\ComPortName", Path("COM1", "ComPortName"));
    auto defines = DefinesOnly(DDD_RAW_TARGET_PATH);
    ASSERT_EQ(1u, defines.size());
    EXPECT_EQ(std::string(4160, 'A'), defines[0].Target);
}

TEST_F(DosRedirect, ParallelCodesNameTheirDevices) {
    struct Row {
        int code;
        const char* path;
    } rows[] = {
        // code, device path (the query fails, so LPT names stay plain)
        {0, "\\\\.\\LPT1"},      {8, "\\\\.\\LPT9"},      {9, "\\\\.\\KVLPT1"},
        {10, "\\\\.\\KVLPT1"},   {11, "\\\\.\\KVLPT2"},   {18, "\\\\.\\KVLPT9"},
        {19, "\\\\.\\QRN_LPT1"}, {20, "\\\\.\\QRN_LPT1"}, {21, "\\\\.\\QRN_LPT2"},
    };
    for (const Row& row : rows) {
        char path[64];
        BuildLptPath(row.code, path, sizeof(path));
        EXPECT_STREQ(row.path, path) << "code " << row.code;
    }
}

TEST_F(DosRedirect, OnlyTheSystemsLptNamesGoThroughTheRedirect) {
    dev.DosTargets["LPT1"] = "\\Device\\Parallel0";
    dev.DosTargets["LPT2"] = "\\Device\\Parallel1";
    char path[64];
    BuildLptPath(0, path, sizeof(path));
    EXPECT_STREQ("\\\\.\\LptPortName", path);
    dev.Calls.clear();
    BuildLptPath(10, path, sizeof(path));
    EXPECT_STREQ("\\\\.\\KVLPT1", path);
    EXPECT_FALSE(dev.Called("QueryDosDeviceA"));
}

} // namespace
