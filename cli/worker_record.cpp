/*
 * Turns a worker's records to and from single text lines. ProgressRecord and ResultRecord write
 * them, and ParseWorkerRecord splits a line on spaces and checks every field before it fills a
 * WorkerRecord. Texts go through Hex, so they hold no spaces or line ends, and Unhex and Integer
 * reject anything that is not exactly their own form.
 */
#include "cli/worker_record.h"

#include <cstdlib>
#include <sstream>

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    // The leading x keeps an empty text a visible field, so the space-split count of fields stays
    // the same.
    std::string text = "x";
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

int Nibble(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool Unhex(const std::string& text, std::string* bytes) {
    // Only x followed by whole pairs of lowercase digits is accepted: "x4b56" gives "KV", while
    // "x4B" fails.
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
    // An empty text fails, and so do trailing characters such as "12a".
    return !text.empty() && end && *end == '\0';
}

} // namespace

std::string ProgressRecord(int percent) {
    return "progress " + std::to_string(percent) + "\n";
}

std::string ResultRecord(const TargetResult& r) {
    return "result " + std::string(r.Ok ? "1" : "0") + " " + std::to_string(r.Model) + " " +
           (r.HasName ? Hex(r.Name) : "-") + " " + Hex(r.Message) + " " + std::to_string(r.Ms) +
           " " + std::to_string(r.Tries) + "\n";
}

bool ParseWorkerRecord(const std::string& line, WorkerRecord* record) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    *record = WorkerRecord();
    if (kind == "progress") {
        std::string value;
        long long percent = 0;
        if (!(in >> value) || !Integer(value, &percent) || percent < 0 || percent > 100)
            return false;
        record->IsProgress = true;
        record->Progress = static_cast<int>(percent);
        return true;
    }
    if (kind != "result")
        return false;
    std::string ok, model, name, message, ms, tries, extra;
    // There must be exactly six fields: a seventh, or a missing one, refuses the line.
    if (!(in >> ok >> model >> name >> message >> ms >> tries) || (in >> extra))
        return false;
    TargetResult& r = record->Result;
    long long modelValue = 0, triesValue = 0;
    // Model must run from -1 to 2 and tries from 1 to kMaxRetries + 1; anything else refuses the
    // line.
    if ((ok != "0" && ok != "1") || !Integer(model, &modelValue) || modelValue < -1 ||
        modelValue > 2 || !Unhex(message, &r.Message) || !Integer(ms, &r.Ms) ||
        !Integer(tries, &triesValue) || triesValue < 1 || triesValue > kMaxRetries + 1)
        return false;
    r.Tries = static_cast<int>(triesValue);
    r.Ok = ok == "1";
    r.Model = static_cast<int>(modelValue);
    r.HasName = name != "-";
    if (r.HasName && !Unhex(name, &r.Name))
        return false;
    record->IsResult = true;
    return true;
}
