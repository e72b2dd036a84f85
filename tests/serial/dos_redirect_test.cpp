// Device path selection for COM and LPT codes, with and without the spooler
// redirect, and the removal form of the redirect aliases.
#include "port/failure_cause.h"
#include "serial/kvcom.h"
#include "serial/kvlpt.h"
#include "serial/lpt_device_names.h"
#include "serial/spooler_redirect.h"
#include "tests/serial/fake_port_device.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
    // The parallel (LPT1) or serial (COM1) transport, configured to read and
    // write on the caller's thread.
    static std::unique_ptr<TKVCCC> DirectPort(bool parallel) {
        std::unique_ptr<TKVCCC> port;
        if (parallel)
            port.reset(new TKVLPT(1));
        else
            port.reset(new TKVCOM(0));
        PORTCONFIG config = {};
        config.DirectIo = 1;
        port->SetConfig(&config);
        return port;
    }
    FakePortDevice dev;
};

TEST_F(DosRedirect, PathAndAliasFollowTheTargetsOfTheDosName) {
    struct Row {
        const char* name;
        const char* targets; // '|' between entries; null: the query fails
        const char* path;
        const char* aliasTarget; // "" when no alias is defined
        bool defineRefused = false;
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
        // the system refuses the alias: the port's own name
        {"COM1", "\\Device\\Serial0", "\\\\.\\COM1", "", true},
    };
    for (const Row& row : rows) {
        SetUp();
        dev.DosTargets.clear();
        dev.AliasDefineFails = row.defineRefused;
        if (row.targets)
            dev.DosTargets[row.name] = row.targets;
        const char* alias = row.name[0] == 'C' ? "ComPortName" : "LptPortName";
        EXPECT_EQ(row.path, Path(row.name, alias))
            << row.name << " " << (row.targets ? row.targets : "<fails>");
        auto defines = DefinesOnly(DDD_RAW_TARGET_PATH);
        if (row.defineRefused)
            continue; // asked for, refused
        if (*row.aliasTarget) {
            ASSERT_EQ(1u, defines.size()) << row.targets;
            EXPECT_EQ(alias, defines[0].Name);
            EXPECT_EQ(row.aliasTarget, defines[0].Target);
        } else {
            EXPECT_TRUE(defines.empty()) << row.targets;
        }
    }
}

TEST_F(DosRedirect, OnlyTheNtFamilyFromVersionFourIsRedirectedAndNeverUnderWine) {
    struct Row {
        DWORD platform, major;
        bool wine;
        const char* path;
    } rows[] = {
        // platform, major version, Wine check, path opened
        {VER_PLATFORM_WIN32_NT, 4, false, "\\\\.\\ComPortName"},
        {VER_PLATFORM_WIN32_NT, 3, false, "\\\\.\\COM1"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, false, "\\\\.\\COM1"},
        {VER_PLATFORM_WIN32_NT, 6, true, "\\\\.\\COM1"},
    };
    for (const Row& row : rows) {
        SetUp();
        dev.DosTargets["COM1"] = kSerial;
        dev.Version.dwPlatformId = row.platform;
        dev.Version.dwMajorVersion = row.major;
        dev.Wine = row.wine;
        EXPECT_EQ(row.path, Path("COM1", "ComPortName"))
            << row.platform << "." << row.major << (row.wine ? " Wine" : "");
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

TEST_F(DosRedirect, UnderWineAnEarlierAliasIsNotRemovedEither) {
    dev.DosTargets["COM1"] = kSerial;
    Path("COM1", "ComPortName");
    dev.Wine = true;
    EXPECT_EQ("\\\\.\\COM1", Path("COM1", "ComPortName"));
    RemovePortAlias("ComPortName");
    ASSERT_EQ(1u, dev.Defines.size());
    EXPECT_EQ(static_cast<DWORD>(DDD_RAW_TARGET_PATH), dev.Defines[0].Flags);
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

// Opening for real: once the alias is made it is the only path tried, so
// an alias that does not open fails the open, whatever the reason. The
// port's own name is opened only where no alias was made: the system
// refused it, or under Wine, where none is ever made.
TEST_F(DosRedirect, AnAliasOnceMadeIsTheOnlyPathAndTheOwnNameServesWhereNoneWasMade) {
    testing_support::FakeClock clock; // Close's pause costs nothing
    const DWORD kNone = ERROR_SUCCESS;
    const char kParallel[] = "\\Device\\Parallel0";
    const std::vector<std::string> kComAlias = {"\\\\.\\ComPortName"},
                                   kLptAlias = {"\\\\.\\LptPortName"}, kCom1 = {"\\\\.\\COM1"},
                                   kLpt1 = {"\\\\.\\LPT1"};
    struct Row {
        bool parallel;
        const char* targets;
        bool defineFails, wine;
        DWORD aliasError, ownNameError; // kNone: that path opens
        std::vector<std::string> opened;
        int result;
    } rows[] = {
        // kind, targets of the DOS name, define refused, Wine, errors opening
        // the alias and the own name; paths tried, Open's result
        {false, kSerial, false, false, kNone, kNone, kComAlias, 1},
        // Made but not there, or not answering: the own name might be the
        // spooler's pipe.
        {false, "\\Device\\Serial9", false, false, ERROR_FILE_NOT_FOUND, kNone, kComAlias, 0},
        {false, kSerial, false, false, ERROR_PATH_NOT_FOUND, kNone, kComAlias, 0},
        {false, kSerial, false, false, ERROR_GEN_FAILURE, kNone, kComAlias, 0},
        // Held by another program.
        {false, kSerial, false, false, ERROR_ACCESS_DENIED, kNone, kComAlias, 0},
        {false, kSerial, false, false, ERROR_SHARING_VIOLATION, kNone, kComAlias, 0},
        // No alias made: refused by the system, or under Wine.
        {false, kSerial, true, false, kNone, kNone, kCom1, 1},
        {false, kSerial, true, false, kNone, ERROR_FILE_NOT_FOUND, kCom1, 0},
        {false, kSerial, false, true, kNone, kNone, kCom1, 1},
        {true, kParallel, false, false, kNone, kNone, kLptAlias, 1},
        {true, kParallel, false, false, ERROR_FILE_NOT_FOUND, kNone, kLptAlias, 0},
        {true, kParallel, false, false, ERROR_ACCESS_DENIED, kNone, kLptAlias, 0},
        {true, kParallel, true, false, kNone, kNone, kLpt1, 1},
        {true, kParallel, false, true, kNone, kNone, kLpt1, 1},
    };
    for (const Row& row : rows) {
        SetUp();
        const char* dosName = row.parallel ? "LPT1" : "COM1";
        std::string alias = row.parallel ? "\\\\.\\LptPortName" : "\\\\.\\ComPortName";
        std::string own = std::string("\\\\.\\") + dosName;
        std::string label = std::string(dosName) + " " + row.targets +
                            (row.defineFails ? " refused" : "") + (row.wine ? " Wine" : "") +
                            " alias error " + std::to_string(row.aliasError);
        dev.DosTargets = {{dosName, row.targets}};
        dev.AliasDefineFails = row.defineFails;
        dev.Wine = row.wine;
        dev.PathErrors.clear();
        if (row.aliasError != kNone)
            dev.PathErrors[alias] = row.aliasError;
        if (row.ownNameError != kNone)
            dev.PathErrors[own] = row.ownNameError;
        dev.OpenedPaths.clear();

        std::unique_ptr<TKVCCC> port = DirectPort(row.parallel);
        EXPECT_EQ(row.result, port->Open()) << label;
        EXPECT_EQ(row.result, port->IsOpen()) << label;
        EXPECT_EQ(row.opened, dev.OpenedPaths) << label;
    }
}

// A serial open that fails notes why, for the fleet tool's rows.
TEST_F(DosRedirect, AFailedSerialOpenNotesWhy) {
    testing_support::FakeClock clock;
    struct Row {
        DWORD error; // opening the alias and the port's own name
        const char* cause;
    } rows[] = {
        {ERROR_FILE_NOT_FOUND, "the serial port does not exist"},
        {ERROR_PATH_NOT_FOUND, "the serial port does not exist"},
        {ERROR_ACCESS_DENIED, "the port is in use by another program"},
        {ERROR_SHARING_VIOLATION, "the port is in use by another program"},
        {ERROR_GEN_FAILURE, ""},
    };
    for (const Row& row : rows) {
        SetUp();
        dev.DosTargets = {{"COM1", kSerial}};
        dev.PathErrors = {{"\\\\.\\ComPortName", row.error}, {"\\\\.\\COM1", row.error}};
        ClearFailureCause();
        std::unique_ptr<TKVCCC> port = DirectPort(false);
        EXPECT_EQ(0, port->Open()) << row.error;
        EXPECT_STREQ(row.cause, FailureCause()) << row.error;
    }
}

// A name whose targets are only the spooler's own pipes is opened by its
// own name, which is what reaches the port then, but only while the spooler
// runs and only when the pipe opened is served by the spooler's own
// process: a pipe name belongs to whoever creates it first. A name that
// leads to any other pipe (another program's, squatting the name) is never
// opened, nor is any pipe while the spooler is stopped. A pipe behind the
// alias or under Wine is judged by its server the same way. Every open lets
// the other end only identify this process, never act as it, and the
// service manager is asked for no more than the spooler's status.
TEST_F(DosRedirect, APipeIsOpenedOnlyWhenTheRunningSpoolerServesIt) {
    testing_support::FakeClock clock;
    const DWORD kNoImpersonation = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
    const DWORD kSpooler = 0x51C, kSquatter = 0x7E5, kStopped = 0, kUnknown = 0;
    const char kComSpoolerPipe[] = "\\Device\\NamedPipe\\Spooler\\COM1";
    const char kLptSpoolerPipe[] = "\\Device\\NamedPipe\\Spooler\\LPT1";
    const std::vector<std::string> kCom1 = {"\\\\.\\COM1"}, kComAlias = {"\\\\.\\ComPortName"},
                                   kNone = {};
    struct Row {
        bool parallel;
        const char* targets;
        DWORD aliasError;     // ERROR_SUCCESS: the alias opens
        DWORD spooler;        // the spooler's process; 0 stopped
        const char* pipePath; // the path that opens a pipe; "" none
        ULONG server;         // that pipe's server; 0 the system cannot tell
        bool wine;
        std::vector<std::string> opened;
        int result;
    } rows[] = {
        // kind, targets of the DOS name, error opening the alias, spooler,
        // path opening a pipe and its server, Wine; paths tried, result
        {false, kComSpoolerPipe, ERROR_SUCCESS, kSpooler, "\\\\.\\COM1", kSpooler, false, kCom1, 1},
        {false, kComSpoolerPipe, ERROR_SUCCESS, kSpooler, "\\\\.\\COM1", kSquatter, false, kCom1,
         0},
        {false, kComSpoolerPipe, ERROR_SUCCESS, kSpooler, "\\\\.\\COM1", kUnknown, false, kCom1, 0},
        {false, kComSpoolerPipe, ERROR_SUCCESS, kStopped, "\\\\.\\COM1", kSquatter, false, kNone,
         0},
        {true,
         kLptSpoolerPipe,
         ERROR_SUCCESS,
         kSpooler,
         "\\\\.\\LPT1",
         kSpooler,
         false,
         {"\\\\.\\LPT1"},
         1},
        {true, kLptSpoolerPipe, ERROR_SUCCESS, kStopped, "\\\\.\\LPT1", kSquatter, false, kNone, 0},
        // Pipes of other names, stopped spooler or not.
        {false, "\\Device\\NamedPipe\\squatted", ERROR_SUCCESS, kSpooler, "", 0, false, kNone, 0},
        {false, "\\device\\namedpipe\\squatted", ERROR_SUCCESS, kStopped, "", 0, false, kNone, 0},
        // A device target goes through the alias, whatever the spooler does.
        {false, "\\Device\\NamedPipe\\squatted|\\Device\\Serial0", ERROR_SUCCESS, kStopped, "", 0,
         false, kComAlias, 1},
        {false, kSerial, ERROR_SUCCESS, kStopped, "", 0, false, kComAlias, 1},
        // The alias does not open, and the own name leads to the pipe.
        {false, "\\Device\\NamedPipe\\squatted|\\Device\\Serial0", ERROR_FILE_NOT_FOUND, kSpooler,
         "", 0, false, kComAlias, 0},
        {true,
         "\\Device\\NamedPipe\\x|\\Device\\Parallel0",
         ERROR_FILE_NOT_FOUND,
         kSpooler,
         "",
         0,
         false,
         {"\\\\.\\LptPortName"},
         0},
        // What opens is a pipe, whatever the name's target said.
        {false, kSerial, ERROR_SUCCESS, kSpooler, "\\\\.\\ComPortName", kSquatter, false, kComAlias,
         0},
        {false, kSerial, ERROR_SUCCESS, kStopped, "\\\\.\\ComPortName", kSquatter, false, kComAlias,
         0},
        {false, kSerial, ERROR_SUCCESS, kSpooler, "\\\\.\\COM1", kSquatter, true, kCom1, 0},
        {false, kSerial, ERROR_SUCCESS, kSpooler, "\\\\.\\COM1", kSpooler, true, kCom1, 1},
    };
    for (const Row& row : rows) {
        SetUp();
        const char* dosName = row.parallel ? "LPT1" : "COM1";
        std::string label = std::string(dosName) + " " + row.targets + ", spooler " +
                            std::to_string(row.spooler) + ", pipe at " + row.pipePath +
                            " served by " + std::to_string(row.server) + (row.wine ? ", Wine" : "");
        dev.DosTargets = {{dosName, row.targets}};
        dev.PathErrors.clear();
        if (row.aliasError != ERROR_SUCCESS)
            dev.PathErrors[row.parallel ? "\\\\.\\LptPortName" : "\\\\.\\ComPortName"] =
                row.aliasError;
        dev.SpoolerProcess = row.spooler;
        dev.PipeServers.clear();
        if (*row.pipePath)
            dev.PipeServers[row.pipePath] = row.server;
        dev.Wine = row.wine;
        dev.OpenedPaths.clear();
        dev.OpenFlags.clear();
        dev.ServiceRights.clear();
        dev.DeviceClosed = false;
        std::unique_ptr<TKVCCC> port = DirectPort(row.parallel);
        EXPECT_EQ(row.result, port->Open()) << label;
        EXPECT_EQ(row.opened, dev.OpenedPaths) << label;
        if (*row.pipePath && !row.opened.empty() && !row.result) {
            EXPECT_TRUE(dev.DeviceClosed) << label << ": the refused pipe stays open";
        }
        for (DWORD flags : dev.OpenFlags)
            EXPECT_EQ(kNoImpersonation, flags & kNoImpersonation) << label;
        for (DWORD rights : dev.ServiceRights)
            EXPECT_TRUE(rights == SC_MANAGER_CONNECT || rights == SERVICE_QUERY_STATUS)
                << label << ": asked for rights " << rights;
        port->Close();
    }
}

} // namespace
