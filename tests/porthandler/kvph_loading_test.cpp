// Where and when the port-handler library is loaded. This program lies in a
// folder of its own, without DraxoPH.dll beside it; the library built for
// the tests lies one folder up.
#include "porthandler/kvph.h"
#include "seam/library_search.h"
#include "seam/override.h"
#include "seam/registry.h"
#include "tests/porthandler/draxo_ph_controls.h"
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

const HKEY kFakeKey = reinterpret_cast<HKEY>(static_cast<intptr_t>(0x4321));

// The registry as the transport sees it: one key, one value.
class FakeRegistry {
  public:
    FakeRegistry() {
        reg->RegOpenKeyExW = [this](HKEY root, LPCWSTR path, DWORD, REGSAM sam, PHKEY key) {
            openedRoot = root;
            openedPath = path;
            access = sam;
            if (!keyOpens)
                return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
            *key = kFakeKey;
            return static_cast<LONG>(ERROR_SUCCESS);
        };
        reg->RegQueryValueExW = [this](HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data,
                                       LPDWORD size) {
            queriedName = name;
            offeredBytes = *size;
            *type = valueType;
            // Like the registry, store the bytes as they are: a value need
            // not end in a zero.
            DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
            if (bytes > *size)
                return static_cast<LONG>(ERROR_MORE_DATA);
            std::memcpy(data, value.data(), bytes);
            *size = bytes;
            return static_cast<LONG>(ERROR_SUCCESS);
        };
        reg->RegCloseKey = [this](HKEY key) {
            closed = key == kFakeKey;
            return static_cast<LONG>(ERROR_SUCCESS);
        };
    }

    seam::Override<seam::Registry> reg;
    bool keyOpens = true;
    std::wstring value;
    DWORD valueType = REG_SZ;
    HKEY openedRoot = nullptr;
    std::wstring openedPath;
    REGSAM access = 0;
    std::wstring queriedName;
    DWORD offeredBytes = 0;
    bool closed = false;
};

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
        FakeRegistry registry;
        registry.keyOpens = false; // the default folder holds no library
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

// The Program Files folder as the registry gives it, and whether the
// library installed under it is loaded: only a local absolute folder is.
TEST(PortHandlerLoading, OnlyALocalAbsoluteProgramFilesFolderIsUsed) {
    const std::wstring installed = InstalledCopy(L"didezir-ph-checked");
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    SetEnvironmentVariableW(L"DIDEZIR_TEST_PROGRAMS", installed.c_str());
    const struct {
        std::wstring value;
        DWORD type;
        bool loaded;
    } rows[] = {
        // value, registry type, library loaded
        {installed, REG_SZ, true},
        {installed + L"\\", REG_SZ, true},
        {L"%DIDEZIR_TEST_PROGRAMS%", REG_EXPAND_SZ, true},
        {L"%DIDEZIR_TEST_PROGRAMS%", REG_SZ, false}, // not a folder unexpanded
        {L"didezir-ph-checked", REG_SZ, false},      // relative to the current directory
        {installed.substr(0, 2) + installed.substr(2 + 1), REG_SZ, false}, // "C:folder"
        {installed + L"\\..\\didezir-ph-checked", REG_SZ, false},
        {L"\\\\127.0.0.1\\c$", REG_SZ, false},
        {L"", REG_SZ, false},
    };
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    SetCurrentDirectoryW(temp);
    for (const auto& row : rows) {
        std::string label(row.value.begin(), row.value.end());
        FakeRegistry registry;
        registry.value = row.value + L'\0';
        registry.valueType = row.type;
        TKVPH transport{PORT_PORT_HANDLER};
        transport.LoadLibraryOnce();
        EXPECT_EQ(row.loaded, transport.HasLibrary()) << label << " type " << row.type;
    }
    SetCurrentDirectoryW(saved);
}

TEST(PortHandlerLoading, FoundUnderTheProgramFilesFolderReadWithReadAccessOnly) {
    FakeRegistry registry;
    registry.value = InstalledCopy(L"didezir-ph-installed") + L'\0';
    TKVPH transport{PORT_PORT_HANDLER};
    EXPECT_FALSE(transport.HasLibrary()) << "not when the transport is made";
    EXPECT_FALSE(DraxoControls(L"DLumet.dll").Loaded());
    PORTCONFIG config = PortHandlerConfig(1, 3);
    EXPECT_EQ(1, transport.SetConfig(&config));
    EXPECT_EQ(1, transport.Open()) << "loaded by the first Open";
    EXPECT_TRUE(transport.HasLibrary());
    EXPECT_TRUE(DraxoControls(L"DLumet.dll").Loaded());

    EXPECT_EQ(HKEY_LOCAL_MACHINE, registry.openedRoot);
    EXPECT_EQ(L"Software\\Microsoft\\Windows\\CurrentVersion", registry.openedPath);
    EXPECT_EQ(L"ProgramFilesDir", registry.queriedName);
    const REGSAM writeRights =
        KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | WRITE_DAC | WRITE_OWNER | DELETE;
    EXPECT_EQ(0u, registry.access & writeRights);
    EXPECT_NE(0u, registry.access & KEY_QUERY_VALUE);
    EXPECT_EQ(260u, registry.offeredBytes);
    EXPECT_TRUE(registry.closed);
    EXPECT_EQ(1, transport.Close());
}

TEST(PortHandlerLoading, FolderValueWithoutEndingZeroIsEndedAtItsSize) {
    // 130 characters filling all 260 bytes, no zero: the folder padded with
    // "\." steps, which name the same folder.
    std::wstring folder = InstalledCopy(L"didezir-ph-full");
    while (folder.size() + 2 <= 130)
        folder += L"\\.";
    if (folder.size() < 130)
        folder += L"\\";
    ASSERT_EQ(130u, folder.size());
    FakeRegistry registry;
    registry.value = folder;
    TKVPH transport{PORT_PORT_HANDLER};
    transport.LoadLibraryOnce();
    EXPECT_TRUE(transport.HasLibrary());
}

TEST(PortHandlerLoading, NoLibraryMeansEveryOperationFails) {
    FakeRegistry registry;
    registry.valueType = REG_DWORD; // not a folder
    registry.value = L"xx";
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
