// A window and everything in it written out as lines of text, one control a
// line in z-order (the order Tab follows): class, text, place in its parent,
// styles, font, and the state its class keeps (ticked, items, range, limit).
// Two builds that make the same windows write the same table, so a table
// kept from one build shows what another changed.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_testing {

std::vector<std::string> ControlTable(HWND window);

// The table kept under name in the source tree's tests folder, or empty when
// there is none. With DIDEZIR_RECORD_TABLES set in the environment, the table
// given is written there first, so a build whose windows are right records
// what later builds must match.
std::vector<std::string> KeptTable(const std::string& name, const std::vector<std::string>& now);

// What a kept table depends on from outside the build, as this machine has
// it: empty when it is what the tables were kept against (the face "Tahoma"
// resolves to Wine's own Tahoma, regular and bold, and the screen is at
// screenDpi), else one sentence for each thing that differs.
std::string SurroundingsDiffer(int screenDpi);

// Sets window's table beside the one kept under name, after saying what on
// this machine differs from what the tables were kept against, if anything.
void ExpectKeptTable(HWND window, const std::string& name, int screenDpi = 96);

// The lines where two tables part, "-" kept and "+" now; empty when equal.
std::vector<std::string> TableDifferences(const std::vector<std::string>& kept,
                                          const std::vector<std::string>& now);

} // namespace ui_testing
