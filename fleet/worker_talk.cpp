/*
 * Builds a worker's command-line arguments and reads its options back, and writes and parses the
 * line protocol between the tool and its workers. The tool writes targets with NextTargetLine,
 * which the worker reads with ReadNextTarget. The worker answers with SentRecord or ResultRecord,
 * which the tool reads with ParseWorkerRecord. Texts pass through Hex and come back through Unhex,
 * so no field of a record holds a space or a line end.
 */
#include "fleet/worker_talk.h"

#include "fleet/model_names.h"

#include <cstdlib>
#include <sstream>

namespace {

// Writes an "x" marker, then two lowercase digits per byte. An empty text becomes "x", which is
// still one token that istringstream can read.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "x";
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Takes lowercase digits only, the form Hex writes. Any other character gives -1, which fails the
// decode.
int Nibble(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Unhex(const std::string& text, std::string* bytes) {
    // The marker plus whole pairs makes the length odd: "x" (empty) is 1 and one byte is 3. An
    // even length means a broken pair.
    if (text.empty() || text[0] != 'x' || text.size() % 2 != 1)
        return false;
    bytes->clear();
    for (size_t i = 1; i < text.size(); i += 2) {
        int high = Nibble(text[i]), low = Nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        *bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

bool Integer(const std::string& text, long long* value) {
    char* end = nullptr;
    *value = std::strtoll(text.c_str(), &end, 10);
    // strtoll leaves end after the last digit it read, so trailing characters fail. A sign is
    // accepted, which a model value of -1 needs.
    return !text.empty() && end && *end == '\0';
}

const char kWorker[] = "--worker";
const char kWorkerReadBack[] = "--worker-readback";
const char kReadBackMark[] = "readback ";
const char kWorkerServe[] = "--worker-serve";

// "--name" or "--name=VALUE"
bool Is(const std::string& arg, const char* name) {
    const std::string n = name;
    // The "=" stops "--worker" from matching "--worker-readback" or "--worker-serve", which begin
    // with the same text.
    return arg == n || arg.compare(0, n.size() + 1, n + "=") == 0;
}

} // namespace

std::vector<std::string> WorkerArguments(const WorkerOrders& orders) {
    // Starts with --worker, then the stop event's handle value as a decimal number, the command's
    // name and the first target. Set then adds its model and flags.
    std::vector<std::string> args = {kWorker, std::to_string(orders.StopEvent),
                                     CommandName(orders.Op), orders.First};
    if (orders.Op == CliCommand::Set) {
        args.push_back("--model");
        args.push_back(ModelDisplayName(orders.Model));
        if (orders.Force)
            args.push_back("--force");
        if (orders.Check)
            args.push_back("--check");
    }
    if (orders.Retries > 0) {
        args.push_back("--retries");
        args.push_back(std::to_string(orders.Retries));
    }
    if (orders.ReadBack)
        args.push_back(kWorkerReadBack);
    // After the first target it serves the rest, one after another.
    args.push_back(kWorkerServe);
    return args;
}

bool TakeWorkerOption(const std::string& arg,
                      const std::function<bool(const char*, std::string*)>& value,
                      WorkerOptions* request, bool* ok) {
    *ok = true;
    std::string text;
    if (Is(arg, kWorker)) {
        *ok = value(kWorker, &text);
        request->Worker = true;
        // If the value is missing, text stays empty, so the stop event reads as 0 while *ok
        // reports the failure.
        request->WorkerStopEvent = std::strtoull(text.c_str(), nullptr, 10);
    } else if (arg == kWorkerReadBack) {
        request->WorkerReadBack = true;
    } else if (arg == kWorkerServe) {
        request->WorkerServe = true;
    } else {
        return false;
    }
    return true;
}

std::string NextTargetLine(const std::string& target, bool readBack) {
    return (readBack ? kReadBackMark : "") + target + "\n";
}

bool ReadNextTarget(std::FILE* input, std::string* target, bool* readBack) {
    target->clear();
    int c;
    while ((c = std::fgetc(input)) != EOF && c != '\n')
        target->push_back(static_cast<char>(c));
    // Drops one carriage return, so a CRLF line reads the same as an LF one.
    if (!target->empty() && target->back() == '\r')
        target->pop_back();
    const size_t mark = sizeof kReadBackMark - 1;
    *readBack = target->compare(0, mark, kReadBackMark) == 0;
    if (*readBack)
        target->erase(0, mark);
    // An empty line still counts as a target. Returns false only when the input ended before any
    // character was read, so a last line without a line end is kept.
    return c != EOF || !target->empty();
}

std::string SentRecord(const TargetResult& r) {
    return "sent " + std::to_string(r.Ms) + " " + std::to_string(r.Tries) + "\n";
}

std::string ResultRecord(const TargetResult& r) {
    return "result " + std::string(r.Ok ? "1" : "0") + " " + std::to_string(r.Model) + " " +
           (r.HasName ? Hex(r.Name) : "-") + " " + Hex(r.Message) + " " + std::to_string(r.Ms) +
           " " + std::to_string(r.Tries) + (r.Changed ? " 1 " : " 0 ") + Hex(r.Detail) + "\n";
}

bool ParseWorkerRecord(const std::string& line, WorkerRecord* record) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    *record = WorkerRecord();
    if (kind == "sent") {
        std::string ms, tries, extra;
        long long triesValue = 0;
        // Needs exactly two numbers and nothing after them. Tries runs from 1 to kMaxRetries + 1:
        // the first try plus every allowed retry.
        if (!(in >> ms >> tries) || (in >> extra) || !Integer(ms, &record->Result.Ms) ||
            !Integer(tries, &triesValue) || triesValue < 1 || triesValue > kMaxRetries + 1)
            return false;
        record->Result.Tries = static_cast<int>(triesValue);
        record->Result.Changed = true;
        record->IsSent = true;
        return true;
    }
    if (kind != "result")
        return false;
    std::string ok, model, name, message, ms, tries, changed, detail, extra;
    if (!(in >> ok >> model >> name >> message >> ms >> tries >> changed >> detail) ||
        (in >> extra))
        return false;
    TargetResult& r = record->Result;
    long long modelValue = 0, triesValue = 0;
    if ((ok != "0" && ok != "1") || (changed != "0" && changed != "1") ||
        !Integer(model, &modelValue) || modelValue < -1 || modelValue > 2 ||
        !Unhex(message, &r.Message) || !Unhex(detail, &r.Detail) || !Integer(ms, &r.Ms) ||
        !Integer(tries, &triesValue) || triesValue < 1 || triesValue > kMaxRetries + 1)
        return false;
    r.Tries = static_cast<int>(triesValue);
    r.Ok = ok == "1";
    r.Changed = changed == "1";
    r.Model = static_cast<int>(modelValue);
    // "-" means no name; any other value must decode as hex.
    r.HasName = name != "-";
    if (r.HasName && !Unhex(name, &r.Name))
        return false;
    record->IsResult = true;
    return true;
}
