#include "cli/human_lines.h"

#include "cli/fields.h"
#include "cli/line_formats.h"
#include "cli/model_names.h"

#include <cstdio>

namespace {

std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

} // namespace

std::string HumanString(const std::string& utf8) {
    return JsonLiteral(utf8, Field::Text, Reader::Person);
}

namespace {

// What the transport saw and how many tries it took, in one parenthesis.
std::string Remarks(const TargetResult& r) {
    std::string remarks = r.Detail;
    if (r.Tries > 1)
        remarks += (remarks.empty() ? "after " : "; after ") + std::to_string(r.Tries) + " tries";
    return remarks.empty() ? "" : " (" + remarks + ")";
}

// result, model, name, time and message
std::string OutcomeColumns(const TargetResult& r) {
    const char* model = ModelDisplayName(r.Model);
    char time[32];
    std::snprintf(time, sizeof time, "%lld.%02lld s", r.Ms / 1000, r.Ms % 1000 / 10);
    return Padded(r.Ok ? "ok" : "FAILED", 6) + "  " + Padded(model ? model : "-", 11) + "  " +
           Padded(r.HasName ? HumanString(r.Name) : "-", 14) + "  " + Padded(time, 8) + "  " +
           r.Message + Remarks(r);
}

} // namespace

std::string HumanLine(const TargetResult& r, size_t targetWidth) {
    return Padded(r.Target, targetWidth) + "  " + OutcomeColumns(r);
}

std::string HumanLine(const NicReport& n) {
    return Padded(n.Address, 15) + "  " + MacText(n.Mac) + "  " + Padded(HumanString(n.Name), 18) +
           "  hw " + VersionText(n.Hardware) + "  sw " + VersionText(n.Software) +
           (n.Extended ? "  extended" : "");
}

std::string InventoryHumanLine(const NicReport& n, const TargetResult& r) {
    return Padded(n.Address, 15) + "  " + MacText(n.Mac) + "  " + Padded(HumanString(n.Name), 18) +
           "  " + Padded(VersionText(n.Hardware), 5) + "  " + Padded(VersionText(n.Software), 5) +
           "  " + OutcomeColumns(r);
}
