// What a run found out: the outcome of each conversation and each network
// interface that answered the search. Names are kept as the printer sent
// them; the lines that show them decide how.
#pragma once

#include "fleet/commands.h"
#include "app/outcome.h"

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
    std::string Detail;   // what the transport saw go wrong, empty when nothing did
    std::string Address;  // the dotted address a host-name target resolved to, else empty
    bool Changed = false; // Set: the new setting reached the printer (--check: it would)
    // Set's first half ended with the new setting out and the port closed:
    // the row comes with the read-back, once the printer has restarted.
    bool ReadBackDue = false;
    // Why it failed, as the logic classed it; it stays in the process that
    // ran the conversation (a worker's record does not carry it).
    FailureClass Failure = FailureClass::None;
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
