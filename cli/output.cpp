/*
 * Implements Output and the shared line helpers. Each result goes through Result, which ignores a
 * target already reported, records failure and change, and drops the target from the progress
 * wait. Write then either hands a human row to RowOrder and prints whatever rows are now due, or
 * writes the line at once. One mutex guards all of this state, so workers may call Result and
 * Progress; the private helpers expect it to be held already. The progress line is erased before
 * each standard output line and drawn again after it.
 */
#include "cli/output.h"

#include "fleet/code_pages.h"
#include "cli/console_style.h"
#include "cli/human_lines.h"
#include "cli/line_formats.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

// GetConsoleMode fails on a handle redirected to a file or pipe, so this is true only for a
// console.
bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

LineMaker ResultLines(const std::vector<Target>& targets, CliCommand op) {
    // Worked out once from every target, so each human row pads the target column to the same
    // width.
    const size_t targetWidth = TargetColumnWidth(targets);
    const HumanStyle style = StandardOutputStyle();
    LineMaker maker;
    // The header row is made from an empty result: it too has the op's keys.
    maker.Row = [op](const TargetResult& result) {
        TargetResult row = result;
        row.Op = op;
        return ResultFields(row);
    };
    maker.Human = [targetWidth, style](const TargetResult& result) {
        // People see the name as their PC's code page shows it.
        TargetResult shown = result;
        shown.Name = AnsiToUtf8(result.Name);
        return HumanLine(shown, targetWidth, style);
    };
    maker.HumanHeader = [targetWidth, style] { return ResultHeader(targetWidth, style); };
    return maker;
}

// CSV rows bring their own CRLF, so only the other formats get a newline. The flush after each
// line lets a script reading a pipe see each target as it finishes.
void WriteLine(LineFormat format, const std::string& line) {
    std::fputs(line.c_str(), stdout);
    if (format != LineFormat::Csv)
        std::fputs("\n", stdout);
    std::fflush(stdout);
}

std::string FormatLine(LineFormat format, const std::function<Fields()>& row,
                       const std::function<std::string()>& human) {
    switch (format) {
    case LineFormat::Json:
        return JsonObjectLine(row());
    case LineFormat::Csv:
        return CsvRow(row());
    case LineFormat::Human:
        break;
    }
    return human();
}

void StartLines(LineFormat format, const Fields& row) {
    if (format == LineFormat::Csv)
        WriteLine(format, CsvHeader(row));
}

// The header keys come from maker_.Row applied to an empty TargetResult. The human titles appear
// only when there are ordered targets and a header maker.
Output::Output(LineFormat format, LineMaker maker, bool progressLine,
               const std::vector<std::string>& order)
    : format_(format), maker_(std::move(maker)), progressLine_(progressLine), order_(order) {
    StartLines(format_, maker_.Row(TargetResult()));
    if (format_ == LineFormat::Human && maker_.HumanHeader && !order.empty())
        WriteLine(format_, maker_.HumanHeader());
}

// Writes whatever rows RowOrder's Rest still holds when the run ends, clearing the progress line
// first.
Output::~Output() {
    std::lock_guard<std::mutex> hold(lock_);
    const std::vector<std::string> rest = order_.Rest();
    if (rest.empty())
        return;
    ClearProgress();
    for (const std::string& row : rest)
        WriteLine(format_, row);
}

void Output::Result(const TargetResult& result) {
    std::lock_guard<std::mutex> hold(lock_);
    // A target already reported is ignored, so a late or repeated result never prints a second
    // line or changes the flags.
    if (!reported_.insert(result.Target).second)
        return;
    anyFailed_ = anyFailed_ || !result.Ok;
    anyChanged_ = anyChanged_ || result.Changed;
    waiting_.erase(result.Target);
    Write(result);
}

void Output::Write(const TargetResult& result) {
    // Only human rows for targets RowOrder knows are held back for order; JSON, CSV and unknown
    // targets are written at once.
    if (format_ == LineFormat::Human && order_.Knows(result.Target)) {
        const std::vector<std::string> due = order_.Add(result.Target, maker_.Human(result));
        // An empty list means this row waits behind an earlier target, so nothing is written and
        // the progress line stays.
        if (due.empty())
            return;
        ClearProgress();
        for (const std::string& row : due)
            WriteLine(format_, row);
        ShowProgress();
        return;
    }
    ClearProgress();
    WriteLine(format_, FormatLine(
                           format_, [&] { return maker_.Row(result); },
                           [&] { return maker_.Human(result); }));
    ShowProgress();
}

void Output::Progress(const std::string& target, int percent) {
    std::lock_guard<std::mutex> hold(lock_);
    // Ignored once reported, so a late update cannot add the target back to the wait.
    if (reported_.count(target))
        return;
    waiting_[target] = percent;
    ShowProgress();
}

// Takes no lock itself, because Result locks and std::mutex cannot be locked twice by one thread.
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

bool Output::AnyChanged() const {
    std::lock_guard<std::mutex> hold(lock_);
    return anyChanged_;
}

bool Output::AllOk() const {
    std::lock_guard<std::mutex> hold(lock_);
    return !anyFailed_;
}

void Output::ShowProgress() {
    if (!progressLine_ || waiting_.empty())
        return;
    // The slowest printer sets the percentage. For example, waiting {a:40, b:90} shows "waiting
    // for 2 printer(s) to restart:  40%".
    int slowest = 100;
    for (const auto& entry : waiting_)
        slowest = std::min(slowest, entry.second);
    char text[96];
    std::snprintf(text, sizeof text, "waiting for %d printer(s) to restart: %3d%%",
                  static_cast<int>(waiting_.size()), slowest);
    // Identical text is not drawn again, which avoids flicker on repeated updates.
    if (shown_ == text)
        return;
    std::fprintf(stderr, "\r%s", text);
    std::fflush(stderr);
    shown_ = text;
}

void Output::ClearProgress() {
    if (shown_.empty())
        return;
    // Overwrites the line with as many spaces, then returns to its start so the next output begins
    // at the first column.
    std::fprintf(stderr, "\r%s\r", std::string(shown_.size(), ' ').c_str());
    std::fflush(stderr);
    shown_.clear();
}
