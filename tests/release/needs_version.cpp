// A console program that imports from version.dll, which Windows has but
// does not list among its KnownDLLs.
#include <windows.h>

int main() {
    DWORD handle = 0;
    return static_cast<int>(GetFileVersionInfoSizeW(L"kernel32.dll", &handle) == 0);
}
