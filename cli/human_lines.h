// The lines people read: one per target and one per printer found, in
// columns. Names arrive as UTF-8 (the caller converts from the PC's code
// page) and are shown quoted, so nothing a printer sends can steer the
// console.
#pragma once

#include "cli/result_records.h"

#include <cstddef>
#include <string>

// target, result, model, name, time and message, the target padded to width.
std::string HumanLine(const TargetResult& result, size_t targetWidth);
std::string HumanLine(const NicReport& nic);

// One printer of an inventory: what its interface reported and its Get.
std::string InventoryHumanLine(const NicReport& nic, const TargetResult& get);

// A name as the human lines show it: the JSON literal of the text for
// people (see line_formats.h). A byte 0x80-0x9F on its own is no UTF-8 and
// is U+FFFD.
std::string HumanString(const std::string& utf8);
