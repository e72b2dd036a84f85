// Standard output of a run: one line per target as each finishes, from any
// thread, and on a terminal a progress line on standard error while printers
// restart. Knows which targets have been reported, so a stopped run can
// still give every target its line.
#pragma once

#include "app/cli/report.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class Output {
  public:
    Output(bool json, size_t targetWidth, bool progressLine);

    void Result(const TargetResult& result);
    // A target's position in Set's wait, 0 to 100.
    void Progress(const std::string& target, int percent);
    // Reports every target of the list not yet reported as failed with text.
    void FailUnreported(const std::vector<std::string>& targets, CliCommand op,
                        const std::string& text);

    bool AllOk() const;

  private:
    void ShowProgress();
    void ClearProgress();

    const bool json_;
    const size_t width_;
    const bool progressLine_;
    mutable std::mutex lock_;
    std::set<std::string> reported_;
    bool anyFailed_ = false;
    std::map<std::string, int> waiting_;
    std::string shown_;
};

// True when standard error is a console a person watches.
bool StandardErrorIsTerminal();
