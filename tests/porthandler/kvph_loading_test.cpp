// Where and when the port-handler library is loaded. This program lies in a
// folder of its own, without DraxoPH.dll beside it; the library built for
// the tests lies one folder up.
#include "porthandler/kvph.h"
#include "seam/library_search.h"
#include "seam/override.h"
#include "seam/process_rights.h"
#include "tests/porthandler/draxo_ph_controls.h"
#include "tests/porthandler/fake_file_security.h"
#include "tests/porthandler/fake_known_folders.h"
#include "tests/porthandler/port_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

std::wstring BuiltLibraryFolder() {
    std::wstring folder = ProgramFolder();
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

// A folder tree "<temp>\<name>\DRAXO\DLumet" holding a copy of the library
// under its installed file name.
std::wstring InstalledCopy(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring root = std::wstring(temp) + name;
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW((root + L"\\DRAXO").c_str(), nullptr);
    CreateDirectoryW((root + L"\\DRAXO\\DLumet").c_str(), nullptr);
    std::wstring target = root + L"\\DRAXO\\DLumet\\DLumet.dll";
    CopyFileW((BuiltLibraryFolder() + L"\\DraxoPH.dll").c_str(), target.c_str(), FALSE);
    return root;
}

bool PlantedLoaded() {
    return GetModuleHandleW(L"DraxoPH.dll") != nullptr;
}

// A library under the searched-for name where a user may be able to write:
// never loaded, neither when the transport is made (at start-up) nor by
// Open, with nothing installed where it belongs.
TEST(PortHandlerLoading, APlantedLibraryIsNeverLoaded) {
    const std::wstring built = BuiltLibraryFolder() + L"\\DraxoPH.dll";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(built.c_str()));
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring planted = std::wstring(temp) + L"didezir-ph-planted";
    CreateDirectoryW(planted.c_str(), nullptr);
    CopyFileW(built.c_str(), (planted + L"\\DraxoPH.dll").c_str(), FALSE);
    const std::wstring beside = ProgramFolder() + L"\\DraxoPH.dll";

    enum Place { OnPath, CurrentDirectory, ProgramsFolder };
    const struct {
        Place place;
        const char* what;
    } rows[] = {
        {OnPath, "a folder on PATH"},
        {CurrentDirectory, "the current directory"},
        {ProgramsFolder, "the program's folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        wchar_t savedDirectory[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, savedDirectory);
        std::vector<wchar_t> savedPath(32768, L'\0');
        GetEnvironmentVariableW(L"PATH", savedPath.data(), 32768);
        if (row.place == OnPath)
            SetEnvironmentVariableW(L"PATH", (planted + L";" + savedPath.data()).c_str());
        if (row.place == CurrentDirectory)
            SetCurrentDirectoryW(planted.c_str());
        if (row.place == ProgramsFolder) {
            ASSERT_TRUE(CopyFileW(built.c_str(), beside.c_str(), FALSE));
        }
        FakeProgramFiles programFiles;
        programFiles.Known = false; // no folder, and no default taken instead
        {
            TKVPH transport{PORT_PORT_HANDLER};
            EXPECT_FALSE(PlantedLoaded()) << "at start-up";
            PORTCONFIG config = PortHandlerConfig(1, 3);
            transport.SetConfig(&config);
            EXPECT_EQ(0, transport.Open());
            EXPECT_FALSE(transport.HasLibrary());
            EXPECT_FALSE(PlantedLoaded()) << "by Open";
        }
        SetCurrentDirectoryW(savedDirectory);
        SetEnvironmentVariableW(L"PATH", savedPath.data());
        DeleteFileW(beside.c_str());
    }
}

// The Program Files folder as the system gives it, and whether the
// library installed under it is loaded: only a local absolute folder is,
// and nothing in it is expanded.
TEST(PortHandlerLoading, OnlyALocalAbsoluteProgramFilesFolderIsUsed) {
    const std::wstring installed = InstalledCopy(L"didezir-ph-checked");
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    SetEnvironmentVariableW(L"DIDEZIR_TEST_PROGRAMS", installed.c_str());
    const struct {
        std::wstring folder;
        bool loaded;
    } rows[] = {
        // folder, library loaded
        {installed, true},
        {installed + L"\\", true},
        {L"%DIDEZIR_TEST_PROGRAMS%", false},    // never the user's environment
        {L"didezir-ph-checked", false},         // relative to the current directory
        {installed.substr(0, 2) + installed.substr(2 + 1), false}, // "C:folder"
        {installed + L"\\..\\didezir-ph-checked", false},
        {L"\\\\127.0.0.1\\c$", false},
        {L"", false},
    };
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    SetCurrentDirectoryW(temp);
    FakeFileSecurity administratorsOnly;
    for (const auto& row : rows) {
        std::string label(row.folder.begin(), row.folder.end());
        FakeProgramFiles programFiles(row.folder);
        TKVPH transport{PORT_PORT_HANDLER};
        transport.LoadLibraryOnce();
        EXPECT_EQ(row.loaded, transport.HasLibrary()) << label;
        EXPECT_EQ(0, programFiles.handedOut) << label << ": the path is given back";
    }
    SetCurrentDirectoryW(saved);
}

TEST(PortHandlerLoading, FoundUnderTheSystemsProgramFilesFolder) {
    FakeProgramFiles programFiles(InstalledCopy(L"didezir-ph-installed"));
    FakeFileSecurity administratorsOnly;
    TKVPH transport{PORT_PORT_HANDLER};
    EXPECT_FALSE(transport.HasLibrary()) << "not when the transport is made";
    EXPECT_FALSE(DraxoControls(L"DLumet.dll").Loaded());
    PORTCONFIG config = PortHandlerConfig(1, 3);
    EXPECT_EQ(1, transport.SetConfig(&config));
    EXPECT_EQ(1, transport.Open()) << "loaded by the first Open";
    EXPECT_TRUE(transport.HasLibrary());
    EXPECT_TRUE(DraxoControls(L"DLumet.dll").Loaded());
    EXPECT_TRUE(programFiles.askedForProgramFiles);
    EXPECT_EQ(0, programFiles.handedOut) << "the path is given back";
    EXPECT_EQ(1, transport.Close());
}

// Opens a port-handler port from the library's folder and checks that the
// library was loaded, or not, and that Open said so; the port is closed
// before the check of the library's release.
void OpenLoadsTheLibraryOrNot(bool loaded) {
    TKVPH transport{PORT_PORT_HANDLER};
    PORTCONFIG config = PortHandlerConfig(1, 3);
    transport.SetConfig(&config);
    EXPECT_EQ(loaded ? 1 : 0, transport.Open());
    EXPECT_EQ(loaded, transport.HasLibrary());
    EXPECT_EQ(loaded, DraxoControls(L"DLumet.dll").Loaded());
    transport.Close();
}

// The installed library under access lists that the security query
// reports (the paths not listed: owned by Administrators, changed by no
// one else). A library someone else could change counts as missing.
TEST(PortHandlerLoading, LoadedOnlyWhereNoOneButAdministratorsCanChangeIt) {
    const std::wstring root = InstalledCopy(L"didezir-ph-trust");
    const std::wstring draxo = root + L"\\DRAXO", dlumet = draxo + L"\\DLumet";
    const std::wstring file = dlumet + L"\\DLumet.dll";
    const std::wstring drive = root.substr(0, 3);
    const std::wstring installer =
        L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    const struct {
        const char* what;
        std::wstring path;
        std::wstring sddl; // empty: the query fails
        bool loaded;
    } rows[] = {
        {"as an administrator installed it", file, kAdministratorsOnly, true},
        {"its folder writable by Users", dlumet, L"O:BAD:(A;;FA;;;BA)(A;OICI;0x1301bf;;;BU)", false},
        {"the file writable by Users", file, L"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;BU)", false},
        {"the file owned by another account", file, L"O:S-1-5-21-7-8-9-1001D:(A;;FA;;;BA)", false},
        {"a folder owned by another account", draxo, L"O:S-1-5-21-7-8-9-1001D:(A;;FA;;;BA)",
         false},
        {"a folder above where others may delete entries", draxo,
         L"O:BAD:(A;;FA;;;BA)(A;;0x1200e9;;;AU)", false},
        {"a folder above where others may change the list", root,
         L"O:BAD:(A;;FA;;;BA)(A;;0x1600a9;;;BU)", false}, // WRITE_DAC
        {"a folder above without an access list", root, L"O:BAD:NO_ACCESS_CONTROL", false},
        {"the drive's root open to Everyone", drive, L"O:BAD:(A;;FA;;;WD)", false},
        {"a folder that cannot be read", draxo, L"", false},
        {"a folder above where users may only add folders", draxo,
         L"O:BAD:(A;;FA;;;BA)(A;;0x1200ad;;;AU)", true},
        {"its folder writable by Users' new files only", dlumet,
         L"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;BU)", true},
        {"owned by TrustedInstaller", root, L"O:" + installer + L"D:(A;;FA;;;" + installer + L")",
         true},
        {"owned by SYSTEM", file, L"O:SYD:(A;;FA;;;SY)(A;;0x1200a9;;;BU)", true},
    };
    FakeProgramFiles programFiles(root);
    seam::Override<seam::ProcessRights> windows; // the check is Windows's
    windows->RunsUnderWine = [] { return false; };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakeFileSecurity security;
        security.ByPath[row.path] = row.sddl;
        OpenLoadsTheLibraryOrNot(row.loaded);
        if (row.loaded) {
            EXPECT_EQ(drive, security.Asked.empty() ? L"" : security.Asked.back())
                << "asked up to the drive's root";
        }
        EXPECT_FALSE(DraxoControls(L"DLumet.dll").Loaded()) << "freed with the transport";
    }
}

// The real security query on a real folder. Wine reports every file and
// folder as owned by the user who runs it, with that user allowed
// everything, and keeps no access list that a program sets: on Windows a
// library in such a folder is refused as one someone else owns. Under
// Wine that same user owns the system folder and every program of the
// prefix, so there is no boundary to keep, and the library is loaded
// without asking.
TEST(PortHandlerLoading, ALibraryInTheUsersOwnFolderIsLoadedOnlyUnderWine) {
    const struct {
        const char* what;
        bool wine;
        bool loaded;
    } rows[] = {
        {"Windows", false, false},
        {"Wine", true, true},
    };
    FakeProgramFiles programFiles(InstalledCopy(L"didezir-ph-users-own"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        seam::Override<seam::ProcessRights> rights;
        rights->RunsUnderWine = [&] { return row.wine; };
        OpenLoadsTheLibraryOrNot(row.loaded);
        EXPECT_FALSE(DraxoControls(L"DLumet.dll").Loaded()) << "freed with the transport";
    }
}

TEST(PortHandlerLoading, NoLibraryMeansEveryOperationFails) {
    FakeProgramFiles programFiles;
    programFiles.Known = false;
    TKVPH transport{PORT_PORT_HANDLER};
    EXPECT_EQ(0, transport.Open());
    ASSERT_FALSE(transport.HasLibrary());

    PORTCONFIG config = PortHandlerConfig(1, 3);
    EXPECT_EQ(0, transport.SetConfig(&config));
    const BYTE data[] = {1};
    int written = -1;
    EXPECT_EQ(0, transport.Write(0, data, 1, &written));
    EXPECT_EQ(0, written);
    EXPECT_EQ(0, transport.Close());
    EXPECT_EQ(0, transport.WritePortListing(stdout));
    EXPECT_EQ(0, transport.IsOpen());
}

// What both programs do first: from then on a library asked for by name is
// not taken from the current directory or PATH, and system libraries come
// from the system folder. Last here, as it holds for the rest of the process.
TEST(LibrarySearch, RestrictedForTheWholeRun) {
    const std::wstring built = BuiltLibraryFolder() + L"\\DraxoPH.dll";
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring planted = std::wstring(temp) + L"didezir-ph-planted";
    CreateDirectoryW(planted.c_str(), nullptr);
    CopyFileW(built.c_str(), (planted + L"\\DraxoPH.dll").c_str(), FALSE);
    wchar_t savedDirectory[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, savedDirectory);
    std::vector<wchar_t> savedPath(32768, L'\0');
    GetEnvironmentVariableW(L"PATH", savedPath.data(), 32768);

    seam::RestrictLibrarySearch();
    SetCurrentDirectoryW(planted.c_str());
    SetEnvironmentVariableW(L"PATH", (planted + L";" + savedPath.data()).c_str());
    HMODULE byName = LoadLibraryW(L"DraxoPH.dll");
    EXPECT_EQ(nullptr, byName) << "found in the current directory or on PATH";
    if (byName)
        FreeLibrary(byName);
    SetCurrentDirectoryW(savedDirectory);
    SetEnvironmentVariableW(L"PATH", savedPath.data());

    HMODULE setupApi = seam::LoadSystemLibrary("SETUPAPI.DLL");
    ASSERT_NE(nullptr, setupApi);
    wchar_t file[MAX_PATH] = {}, system[MAX_PATH] = {};
    GetModuleFileNameW(setupApi, file, MAX_PATH);
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_EQ(0, _wcsnicmp(file, system, wcslen(system))) << "from the system folder";
    FreeLibrary(setupApi);
}

} // namespace
