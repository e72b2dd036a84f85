// What the tool prints: one line per target and one per printer found, for
// people or as JSON objects. Plain text work. Names are kept as the printer
// sent them; lines for people take them as UTF-8 (the caller converts).
#pragma once

#include "cli/command_line.h"

#include <cstdint>
#include <string>

// The outcome of one conversation with one target.
struct TargetResult {
    std::string Target;
    CliCommand Op = CliCommand::None;
    bool Ok = false;
    int Model = -1;       // the model value the printer reported, -1 when none
    bool HasName = false; // the printer's name text arrived
    std::string Name;     // the bytes the printer sent
    std::string Message;  // the text the window's message box would show
    long long Ms = 0;
    int Tries = 1; // opens tried; more than one when --retries was needed
};

// One network interface that answered the search.
struct NicReport {
    std::string Address; // dotted
    uint8_t Mac[6] = {};
    std::string Name;      // the bytes the interface sent
    unsigned Hardware = 0; // major * 256 + minor
    unsigned Software = 0;
    bool Extended = false;
};

// {"target":...,"op":...,"ok":...,"model":...,"name":...,"message":...,"ms":...}
std::string JsonLine(const TargetResult& result);
// target, result, model, name, time and message, the target padded to width.
std::string HumanLine(const TargetResult& result, size_t targetWidth);

// {"address":...,"mac":...,"name":...,"hw":...,"sw":...,"extended":...}
std::string JsonLine(const NicReport& nic);
std::string HumanLine(const NicReport& nic);

// One printer of an inventory: what its interface reported and its Get.
std::string InventoryHumanLine(const NicReport& nic, const TargetResult& get);

// A JSON string literal of UTF-8 text; bytes that are no UTF-8 become U+FFFD
// and control characters are escaped, so the output is always valid JSON
// and safe on a terminal whatever a printer sent.
std::string JsonString(const std::string& utf8);

// A name as the human lines show it: the JSON literal, and escaped the same
// way the C1 controls (U+0080-U+009F) and the bidirectional formatting
// characters, which steer a console as the C0 controls do. A byte 0x80-0x9F
// on its own is no UTF-8 and is U+FFFD already.
std::string HumanString(const std::string& utf8);
