#include "cli/console_style.h"

#include <windows.h>

namespace {

// A window one column wide, or none, is a width that was not read.
constexpr int kLeastColumns = 2;

} // namespace

HumanStyle StyleFor(const ConsoleFacts& facts) {
    HumanStyle style;
    if (!facts.IsConsole)
        return style;
    if (facts.Columns >= kLeastColumns)
        style.Width = static_cast<size_t>(facts.Columns) - 1;
    if (facts.CodePage != CP_UTF8)
        style.Ellipsis = "...";
    return style;
}

HumanStyle StandardOutputStyle() {
    ConsoleFacts facts;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        facts.IsConsole = true;
        facts.Columns = info.srWindow.Right - info.srWindow.Left + 1;
        facts.CodePage = GetConsoleOutputCP();
    }
    return StyleFor(facts);
}
