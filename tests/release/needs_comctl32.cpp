// A console program that imports from comctl32.dll without a manifest.
#include <windows.h>

#include <commctrl.h>

int main() {
    InitCommonControls();
    return 0;
}
