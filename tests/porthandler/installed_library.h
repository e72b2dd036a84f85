// The stand-in port-handler library installed where the maker's software
// puts it, "<folder>\DRAXO\DLumet\DLumet.dll", with the system naming
// <folder> as the Program Files folder, and only administrators able to
// change it, while the object lives. The library built for the tests lies
// beside the program or one folder up.
#pragma once

#include "tests/porthandler/fake_file_security.h"
#include "tests/porthandler/fake_known_folders.h"

#include <windows.h>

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
        programFiles_.Folder = Folder;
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
    FakeProgramFiles programFiles_;
    FakeFileSecurity security_;
};
