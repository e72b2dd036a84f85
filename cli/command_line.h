// The fleet tool's command line: one command, its targets, and options that
// may stand anywhere. Plain text work, so every usage error is found before
// anything is sent.
#pragma once

#include "fleet/commands.h"
#include "cli/targets.h"
#include "fleet/worker_talk.h"
#include "net/range_sweep.h"

#include <string>
#include <vector>

// Exit statuses.
constexpr int kExitOk = 0;     // every target succeeded
constexpr int kExitFailed = 1; // at least one failed (each failure reported)
constexpr int kExitUsage = 2;  // the command line was not understood; nothing was sent
// set --check: every printer was read and at least one would change.
constexpr int kExitWouldChange = 3;

constexpr int kDefaultParallel = 16;
constexpr int kMaxParallel = 256;
constexpr int kDefaultDiscoverSeconds = 3;
// A search ends after 30 s however much still arrives, so a longer quiet
// time would mean nothing.
constexpr int kMaxDiscoverSeconds = 30;

// The worker options (worker_talk.h) are part of every command line.
struct CliRequest : WorkerOptions {
    CliCommand Command = CliCommand::None;
    bool Json = false;
    bool Csv = false;
    bool Help = false;
    bool Version = false;
    int Parallel = kDefaultParallel;
    int Model = -1; // the model value to write: 0 V, 1 III, 2 IV
    bool Force = false; // set: write even where the printer has the model
    bool Check = false; // set: read each model and say whether it would change; write nothing
    int Seconds = kDefaultDiscoverSeconds;
    int Retries = 0;
    // discover, inventory: --range sweeps these (then paced at Rate a
    // second); otherwise the one request goes to Address (network order).
    std::vector<AddressRange> Ranges;
    int Rate = kDefaultSweepRate;
    uint32_t Address = 0xFFFFFFFFu;
    std::vector<Target> Targets; // each port once, in the order first named
    // --targets: files of targets, "-" for standard input, read after parsing.
    std::vector<std::string> TargetFiles;
};

// Parses argv[1..]; on false, error holds the reason for standard error.
// base is the record every target starts from.
bool ParseCommandLine(const std::vector<std::string>& args, const PORTCONFIG& base,
                      CliRequest* request, std::string* error);

// Once the lists are in: false with the reason when a command that needs
// targets has none.
bool CheckTargetCount(const CliRequest& request, std::string* error);
