// The system's Program Files folder as a test chooses it.
#pragma once

#include "seam/known_folders.h"
#include "seam/override.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

// While an object lives, the known-folder query and its free go to these lambdas. Every query gets
// a fresh copy of Folder, whatever folder id it names. handedOut rises for each copy and falls for
// each non-null free, so 0 means every path was given back.
class FakeProgramFiles {
  public:
    explicit FakeProgramFiles(std::wstring folder = L"") : Folder(std::move(folder)) {
        folders_->SHGetKnownFolderPath = [this](const GUID& id, DWORD, HANDLE, PWSTR* path) {
            *path = nullptr;
            askedForProgramFiles = IsEqualGUID(id, seam::kProgramFilesFolder) != FALSE;
            if (!Known)
                return static_cast<HRESULT>(E_FAIL);
            *path = static_cast<PWSTR>(std::calloc(Folder.size() + 1, sizeof(wchar_t)));
            // calloc zeroed the buffer, so the one extra wchar_t left after the copy terminates
            // the string; an empty Folder yields an empty string, not a null path.
            std::memcpy(*path, Folder.c_str(), Folder.size() * sizeof(wchar_t));
            ++handedOut;
            return static_cast<HRESULT>(S_OK);
        };
        folders_->CoTaskMemFree = [this](void* memory) {
            if (memory)
                --handedOut;
            std::free(memory);
        };
    }

    std::wstring Folder;
    // When false, the query fails with E_FAIL and leaves the path null, so nothing is counted.
    bool Known = true;
    bool askedForProgramFiles = false;
    int handedOut = 0; // paths not given back

  private:
    seam::Override<seam::KnownFolders> folders_;
};
