// How wide the human lines may be, and how a cut name ends, for the
// standard output this run writes to.
#pragma once

#include "cli/row_layout.h"

// What is known of standard output: whether it is a console, its visible
// columns and its output code page.
struct ConsoleFacts {
    bool IsConsole = false;
    int Columns = 0;
    unsigned CodePage = 0;
};

// A console: its columns less one, because a line that fills the last
// column makes the console move to the next line before the line end
// arrives, which then leaves an empty line. Not a console, or a width that
// could not be read: 80. The lines are UTF-8, so the ellipsis is "…" unless
// a console shows another code page, where it is "...".
HumanStyle StyleFor(const ConsoleFacts& facts);

// For the standard output of this process.
HumanStyle StandardOutputStyle();
