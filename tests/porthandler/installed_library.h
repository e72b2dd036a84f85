// The stand-in port-handler library installed where the maker's software
// puts it, "<folder>\DRAXO\DLumet\DLumet.dll", with the registry naming
// <folder> as the Program Files folder while the object lives. The library
// built for the tests lies beside the program or one folder up.
#pragma once

#include "seam/override.h"
#include "seam/registry.h"

#include <windows.h>

#include <cstring>
#include <string>

class InstalledLibrary {
  public:
    explicit InstalledLibrary(const wchar_t* name = L"didezir-ph-programs") {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        Folder = std::wstring(temp) + name;
        CreateDirectoryW(Folder.c_str(), nullptr);
        CreateDirectoryW((Folder + L"\\DRAXO").c_str(), nullptr);
        CreateDirectoryW((Folder + L"\\DRAXO\\DLumet").c_str(), nullptr);
        // Left in place when a process still has it loaded: the same file.
        CopyFileW(BuiltLibrary().c_str(), (Folder + L"\\DRAXO\\DLumet\\DLumet.dll").c_str(),
                  FALSE);
        reg_->RegOpenKeyExW = [](HKEY, LPCWSTR, DWORD, REGSAM, PHKEY key) {
            *key = reinterpret_cast<HKEY>(static_cast<intptr_t>(0x4321));
            return static_cast<LONG>(ERROR_SUCCESS);
        };
        reg_->RegQueryValueExW = [this](HKEY, LPCWSTR, LPDWORD, LPDWORD type, LPBYTE data,
                                        LPDWORD size) {
            DWORD bytes = static_cast<DWORD>((Folder.size() + 1) * sizeof(wchar_t));
            if (bytes > *size)
                return static_cast<LONG>(ERROR_MORE_DATA);
            std::memcpy(data, Folder.c_str(), bytes);
            *size = bytes;
            *type = REG_SZ;
            return static_cast<LONG>(ERROR_SUCCESS);
        };
        reg_->RegCloseKey = [](HKEY) { return static_cast<LONG>(ERROR_SUCCESS); };
    }

    static std::wstring BuiltLibrary() {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder = path;
        folder = folder.substr(0, folder.find_last_of(L"\\/"));
        for (int up = 0; up < 2; ++up) {
            std::wstring file = folder + L"\\DraxoPH.dll";
            if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES)
                return file;
            folder = folder.substr(0, folder.find_last_of(L"\\/"));
        }
        return std::wstring();
    }

    std::wstring Folder;

  private:
    seam::Override<seam::Registry> reg_;
};
