/*
 * Serialises result lines and a single rewritable progress line under one mutex, so worker threads
 * may call Result and Progress at once. Each target is reported at most once: reported_ drops
 * repeats, and a target with its result leaves waiting_ and ignores later progress. The progress
 * line is blanked before each result line and redrawn after it, so the two never mix on a console.
 */
#include "app/cli/output.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

Output::Output(bool json, size_t targetWidth, bool progressLine)
    : json_(json), width_(targetWidth), progressLine_(progressLine) {}

void Output::Result(const TargetResult& result) {
    std::lock_guard<std::mutex> hold(lock_);
    // A repeated result is dropped, which lets FailUnreported run over the whole target list
    // without doubling lines.
    if (!reported_.insert(result.Target).second)
        return;
    anyFailed_ = anyFailed_ || !result.Ok;
    waiting_.erase(result.Target);
    ClearProgress();
    std::string line = json_ ? JsonLine(result) : HumanLine(result, width_);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    ShowProgress();
}

void Output::Progress(const std::string& target, int percent) {
    std::lock_guard<std::mutex> hold(lock_);
    if (reported_.count(target))
        return;
    waiting_[target] = percent;
    ShowProgress();
}

void Output::FailUnreported(const std::vector<std::string>& targets, CliCommand op,
                            const std::string& text) {
    for (const std::string& target : targets) {
        TargetResult result;
        result.Target = target;
        result.Op = op;
        result.Message = text;
        Result(result);
    }
}

bool Output::AllOk() const {
    std::lock_guard<std::mutex> hold(lock_);
    return !anyFailed_;
}

void Output::ShowProgress() {
    if (!progressLine_ || waiting_.empty())
        return;
    // The line shows the least advanced target: with targets at 40 and 75 it reads 40%.
    int slowest = 100;
    for (const auto& entry : waiting_)
        slowest = std::min(slowest, entry.second);
    char text[96];
    std::snprintf(text, sizeof text, "waiting for %d printer(s) to restart: %3d%%",
                  static_cast<int>(waiting_.size()), slowest);
    // Unchanged text is not rewritten, so equal percentages cost no console output.
    if (shown_ == text)
        return;
    std::fprintf(stderr, "\r%s", text);
    std::fflush(stderr);
    shown_ = text;
}

void Output::ClearProgress() {
    if (shown_.empty())
        return;
    std::fprintf(stderr, "\r%s\r", std::string(shown_.size(), ' ').c_str());
    std::fflush(stderr);
    shown_.clear();
}
