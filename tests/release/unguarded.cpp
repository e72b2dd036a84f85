// A program with a local buffer that the stack protector would guard; its
// build turns the protector off.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    char line[64];
    std::strncpy(line, argc > 1 ? argv[1] : "", sizeof line - 1);
    line[sizeof line - 1] = '\0';
    std::puts(line);
    return 0;
}
