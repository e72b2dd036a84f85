// A console program that imports from a DLL Windows does not bring.
extern "C" __declspec(dllimport) int NotWindows();

int main() {
    return NotWindows();
}
