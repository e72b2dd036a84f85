// A DLL of our own, standing for one that Windows does not bring.
extern "C" __declspec(dllexport) int NotWindows() {
    return 1;
}
