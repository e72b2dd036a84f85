// Lists of targets, one a line, as a shop writes them by hand or a script
// leaves them: the targets named on the command line and those of the files
// --targets names are added the same way, each port once.
#pragma once

#include "cli/targets.h"

#include <string>
#include <vector>

// One line of a target list and where it stood.
struct TargetLine {
    int Number; // 1 for the first line
    std::string Text;
};

// The targets of a list: one a line; blank lines, spaces and tabs around a
// target, and lines whose first character is '#' are skipped. CR LF and LF
// line ends, a UTF-8 byte order mark, and UTF-16LE with its byte order mark
// (what Windows editors and PowerShell write) are all read.
std::vector<TargetLine> TargetListLines(const std::string& bytes);

// Adds the targets of the lines after those already in targets; a port
// named again is skipped. source names the list in an error ("hosts.txt"),
// empty for the command line.
bool AddTargets(const std::vector<TargetLine>& lines, const std::string& source,
                const PORTCONFIG& base, std::vector<Target>* targets, std::string* error);

// The same for the bytes of a list.
bool AddTargetList(const std::string& bytes, const std::string& source, const PORTCONFIG& base,
                   std::vector<Target>* targets, std::string* error);
