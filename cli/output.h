// Standard output of a run: one line per target, from any thread, and on a
// terminal a progress line on standard error while printers restart. Scripts
// get each line as its target finishes; people get a header and the rows in
// the order the targets were given, each written once every earlier one is.
// Knows which targets have been reported, so a stopped run can still give
// every target its line.
#pragma once

#include "cli/command_line.h"
#include "cli/fields.h"
#include "fleet/result_records.h"
#include "cli/row_order.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

enum class LineFormat { Human, Json, Csv };

inline LineFormat FormatOf(const CliRequest& request) {
    return request.Json ? LineFormat::Json : request.Csv ? LineFormat::Csv : LineFormat::Human;
}

// How a result becomes a line: its fields for JSON and CSV, its text for people
// (one row, perhaps of several lines), and the column titles above those.
struct LineMaker {
    std::function<Fields(const TargetResult&)> Row;
    std::function<std::string(const TargetResult&)> Human;
    std::function<std::string()> HumanHeader;
};

class Output {
  public:
    // A CSV run starts with its header row, a human one with its titles.
    // order: the targets as given, the order of the human rows.
    Output(LineFormat format, LineMaker maker, bool progressLine,
           const std::vector<std::string>& order);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Result(const TargetResult& result);
    // A target's position in Set's wait, 0 to 100.
    void Progress(const std::string& target, int percent);
    // Reports every target of the list not yet reported as failed with text.
    void FailUnreported(const std::vector<std::string>& targets, CliCommand op,
                        const std::string& text);

    bool AllOk() const;
    // Some row says its printer changed (with set --check: would change).
    bool AnyChanged() const;

  private:
    void ShowProgress();
    void ClearProgress();
    void Write(const TargetResult& result);

    const LineFormat format_;
    const LineMaker maker_;
    const bool progressLine_;
    mutable std::mutex lock_;
    std::set<std::string> reported_;
    RowOrder order_; // the human rows
    bool anyFailed_ = false;
    bool anyChanged_ = false;
    std::map<std::string, int> waiting_;
    std::string shown_;
};

// True when standard error is a console a person watches.
bool StandardErrorIsTerminal();

// The line maker of get, set and print-test (op) for these targets.
LineMaker ResultLines(const std::vector<Target>& targets, CliCommand op);

// Writes one line (a CSV row brings its own CRLF) and flushes it.
void WriteLine(LineFormat format, const std::string& line);

// The one place a format is chosen: a row's fields for scripts, its text
// for people. Each is made only when asked for.
std::string FormatLine(LineFormat format, const std::function<Fields()>& row,
                       const std::function<std::string()>& human);

// A CSV run starts with its header row, the keys of a row.
void StartLines(LineFormat format, const Fields& row);
