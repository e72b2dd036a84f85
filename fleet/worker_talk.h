// What the tool and its workers say to each other, both ends. A worker is
// the tool started again with the worker options below and its first
// target; the tool then writes it the next target, a name a line, on its
// standard input, and the worker answers each with one record on its
// standard output. Texts in a record travel as hex, so nothing a printer
// sends can break a line.
//
// Set comes in two halves, so that no worker sits out the printer's restart:
// the worker sends the new model, closes the port and says so ("sent"); the
// tool holds the wait and then hands the read-back, marked "readback", to
// whichever worker is free. A target never holds a space, so the mark
// cannot be mistaken for one.
//   10.0.0.5                                      a target
//   readback 10.0.0.5                             Set's read-back of a target
//   sent 1234 1                                   (ms, tries): the read-back is due
//   result 1 2 x4B562D58 x476574... 1234 1 0 x   (ok, model, name or "-", message,
//                                                ms, tries, changed, detail)
#pragma once

#include "fleet/result_records.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// What the worker options of a command line say.
struct WorkerOptions {
    // Set when this process is one of the tool's workers, started with its
    // first network target; WorkerStopEvent is the inherited event that
    // asks it to stop.
    bool Worker = false;
    unsigned long long WorkerStopEvent = 0;
    // Its first target is Set's read-back.
    bool WorkerReadBack = false;
    // After its first target the worker serves the next ones its parent
    // writes on standard input, one printer after another, until that ends.
    bool WorkerServe = false;
};

// A target whose open failed is tried at most this many times more.
constexpr int kMaxRetries = 10;

// What a worker is started for.
struct WorkerOrders {
    CliCommand Op = CliCommand::None;
    int Model = -1;                   // Set's model value
    std::string First;                // its first target
    unsigned long long StopEvent = 0; // the inherited stop request's handle value
    bool ReadBack = false;            // First is Set's read-back
    int Retries = 0;                  // --retries
    bool Force = false;               // Set writes even a model the printer has
    bool Check = false;               // Set writes nothing (--check)
};

// The worker's arguments, after the program's path.
std::vector<std::string> WorkerArguments(const WorkerOrders& orders);

// Reads a worker option into options. False when arg is none; otherwise
// *ok says whether its value could be had (value asks for it by the
// option's name and says what is missing).
bool TakeWorkerOption(const std::string& arg,
                      const std::function<bool(const char*, std::string*)>& value,
                      WorkerOptions* options, bool* ok);

// The tool's line that hands a worker its next target, and the worker's
// reading of it (without its line end; false at the end of the input).
std::string NextTargetLine(const std::string& target, bool readBack = false);
bool ReadNextTarget(std::FILE* input, std::string* target, bool* readBack);

// Set's first half is done: the new model is out and the port closed.
std::string SentRecord(const TargetResult& result);
std::string ResultRecord(const TargetResult& result);

struct WorkerRecord {
    bool IsSent = false; // Result holds Ms and Tries
    bool IsResult = false;
    TargetResult Result; // Ok, Model, HasName, Name, Message, Ms, Tries, Changed, Detail
};

// False for a line that is neither record (a transport's trace line, say).
bool ParseWorkerRecord(const std::string& line, WorkerRecord* record);
