// The lines people read: a header of column titles, then a row per target
// and per printer found, fitted to the console's width (row_layout.h).
// Names arrive as UTF-8 (the caller converts from the PC's code page) and
// are shown quoted, so nothing a printer sends can steer the console.
#pragma once

#include "fleet/result_records.h"
#include "cli/row_layout.h"
#include "cli/targets.h"

#include <cstddef>
#include <string>
#include <vector>

// The target column of a run: the widest target as its row shows it.
size_t TargetColumnWidth(const std::vector<Target>& targets);

// get, set and print-test: target, result, model, name, time, then the
// message. Lines joined with '\n'.
std::string ResultHeader(size_t targetWidth, const HumanStyle& style);
std::string HumanLine(const TargetResult& result, size_t targetWidth, const HumanStyle& style);

// discover: address, MAC, name, versions, extended.
std::string NicHeader(const HumanStyle& style);
std::string HumanLine(const NicReport& nic, const HumanStyle& style);

// One printer of an inventory: its address, interface name and Get, then
// the rest of what its interface reported, and the message.
std::string InventoryHeader(const HumanStyle& style);
std::string InventoryHumanLine(const NicReport& nic, const TargetResult& get,
                               const HumanStyle& style);

// The message, with what went wrong and the tries it took:
// "message (detail; after N tries)", message and detail escaped as names are.
std::string MessageText(const TargetResult& result);

// A name as the human lines show it: the JSON literal of the text for
// people (see line_formats.h). A byte 0x80-0x9F on its own is no UTF-8 and
// is U+FFFD.
std::string HumanString(const std::string& utf8);

// The same, at most width characters: cut between characters (never inside
// an escape) and closed with the ellipsis and its quote.
std::string HumanString(const std::string& utf8, size_t width, const std::string& ellipsis);
