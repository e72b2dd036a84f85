// The lines a worker (the tool started for one printer) writes to its
// parent: progress during Set's wait, then one result. Texts travel as hex,
// so nothing a printer sends can break a line.
//   progress 37
//   result 1 2 x4B562D58 x476574... 1234     (ok, model, name or "-", message, ms)
#pragma once

#include "cli/report.h"

#include <string>

std::string ProgressRecord(int percent);
std::string ResultRecord(const TargetResult& result);

struct WorkerRecord {
    bool IsProgress = false;
    int Progress = 0;
    bool IsResult = false;
    TargetResult Result; // Ok, Model, HasName, Name, Message and Ms
};

// False for a line that is neither record (a transport's trace line, say).
bool ParseWorkerRecord(const std::string& line, WorkerRecord* record);
