#include "seam/device_files.h"

namespace seam {

DeviceFiles DeviceFiles::Real() {
    DeviceFiles f;
    f.CreateFileA = ::CreateFileA;
    f.ReadFile = ::ReadFile;
    f.WriteFile = ::WriteFile;
    f.DeviceIoControl = ::DeviceIoControl;
    f.GetOverlappedResult = ::GetOverlappedResult;
    f.CancelIo = ::CancelIo;
    f.CloseHandle = ::CloseHandle;
    f.CreateEventA = ::CreateEventA;
    return f;
}

DeviceFiles& DeviceFiles::Current() {
    static DeviceFiles current = Real();
    return current;
}

} // namespace seam
