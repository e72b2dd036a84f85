// SetupAPI's interface enumeration as a fake: interfaces are added per
// class, with a readable path or not. Checks the structure sizes the real
// SETUPAPI checks and counts lists made and destroyed.
#pragma once

#include "seam/override.h"
#include "seam/setup_api.h"

#include <mutex>
#include <string>
#include <vector>

class FakeSetupApi {
  public:
    FakeSetupApi();

    void AddInterface(const GUID& interfaceClass, const std::string& path, bool readable = true);
    // Lists made and not destroyed yet.
    int OpenLists() const { return made_ - destroyed_; }
    int ListsDestroyed() const { return destroyed_; }
    DWORD LastFlags() const { return lastFlags_; }
    GUID LastClass() const { return lastClass_; }
    // Calls of SetupDiEnumDeviceInterfaces.
    int Enumerated() const { return enumerated_; }

  private:
    struct Member {
        GUID Class;
        std::string Path;
        bool Readable;
    };
    const Member* Find(const GUID& interfaceClass, DWORD index) const;

    seam::Override<seam::SetupApi> setup_;
    std::vector<Member> members_;
    int made_ = 0;
    int destroyed_ = 0;
    DWORD lastFlags_ = 0;
    GUID lastClass_ = {};
    int enumerated_ = 0;
};
