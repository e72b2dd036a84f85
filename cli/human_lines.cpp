/*
 * Builds the console header and row text for results, discovered interfaces and inventory rows. A
 * header and its rows ask FitColumns for widths with the same specs and style width, so titles and
 * cells line up. Only the widths of the target and name columns are read back from it; the other
 * columns keep their constants. Names and messages go through the person-oriented JSON literal, so
 * a printer's bytes show escaped and quoted, and a long name is cut between escaped characters.
 */
#include "cli/human_lines.h"

#include "cli/fields.h"
#include "cli/line_formats.h"
#include "fleet/model_names.h"
#include "cli/text_width.h"
#include "cli/utf8.h"
#include "net/ipv4_address.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr size_t kResultWidth = 6;  // "FAILED"
constexpr size_t kModelWidth = 11;  // "KV-X7310III"
constexpr size_t kNameWidth = 14;   // "\"KV-X7310III\"" and a little
constexpr size_t kTimeWidth = 8;    // "195.00 s"
constexpr size_t kLeastName = 8;
constexpr size_t kLeastTarget = 10;
constexpr size_t kTargetTitleWidth = 6; // "TARGET"
constexpr size_t kAddressWidth = 15; // "255.255.255.255"
constexpr size_t kMacWidth = 17;
constexpr size_t kVersionWidth = 5;
constexpr size_t kNicNameWidth = 18;
constexpr size_t kInventoryNicWidth = 10;
constexpr size_t kExtendedWidth = 8; // "EXTENDED"

std::string TimeText(long long ms) {
    char time[32];
    // Hundredths are truncated, not rounded: 1234 ms gives "1.23 s" and 5 ms gives "0.00 s".
    std::snprintf(time, sizeof time, "%lld.%02lld s", ms / 1000, ms % 1000 / 10);
    return time;
}

// "name (address)" once a name resolved, where both fit; else the name
// alone, which is what the person wrote: the address is in JSON and CSV.
std::string TargetText(const TargetResult& r, size_t width, const std::string& ellipsis) {
    // An address target has Address equal to Target, so it is shown once. The pair is used only
    // when it fits whole; otherwise the name alone is cut.
    const std::string withAddress = r.Target + " (" + r.Address + ")";
    if (!r.Address.empty() && r.Address != r.Target && TextWidth(withAddress) <= width)
        return withAddress;
    return CutText(r.Target, width, ellipsis);
}

// result, model, name, time
std::vector<Cell> OutcomeCells(const TargetResult& r, size_t nameWidth, const HumanStyle& style) {
    const char* model = ModelDisplayName(r.Model);
    return {{r.Ok ? "ok" : "FAILED", kResultWidth},
            {model ? model : "-", kModelWidth},
            {r.HasName ? HumanString(r.Name, nameWidth, style.Ellipsis) : "-", nameWidth},
            {TimeText(r.Ms), kTimeWidth}};
}

std::vector<Cell> OutcomeTitles(size_t nameWidth) {
    return {{"RESULT", kResultWidth},
            {"MODEL", kModelWidth},
            {"NAME", nameWidth},
            {"TIME", kTimeWidth}};
}

// target, name
std::vector<size_t> ResultWidths(size_t targetWidth, const HumanStyle& style) {
    // The column is never asked narrower than its "TARGET" title, and its second value is capped
    // at kLeastTarget.
    const size_t wanted = std::max(targetWidth, kTargetTitleWidth);
    const std::vector<size_t> widths =
        FitColumns({{wanted, std::min(wanted, kLeastTarget)},
                    {kResultWidth, kResultWidth},
                    {kModelWidth, kModelWidth},
                    {kNameWidth, kLeastName},
                    {kTimeWidth, kTimeWidth}},
                   style.Width);
    // Indices 0 and 3 are the target and name columns of the five passed in.
    return {widths[0], widths[3]};
}

// address, interface name, name
std::vector<size_t> InventoryWidths(const HumanStyle& style) {
    const std::vector<size_t> widths = FitColumns({{kAddressWidth, kAddressWidth},
                                                   {kInventoryNicWidth, kLeastName},
                                                   {kResultWidth, kResultWidth},
                                                   {kModelWidth, kModelWidth},
                                                   {kNameWidth, kLeastName},
                                                   {kTimeWidth, kTimeWidth}},
                                                  style.Width);
    // Indices 0, 1 and 4 are the address, interface name and name columns.
    return {widths[0], widths[1], widths[4]};
}

// address, name
std::vector<size_t> NicWidths(const HumanStyle& style) {
    const std::vector<size_t> widths = FitColumns({{kAddressWidth, kAddressWidth},
                                                   {kMacWidth, kMacWidth},
                                                   {kNicNameWidth, kLeastName},
                                                   {kVersionWidth, kVersionWidth},
                                                   {kVersionWidth, kVersionWidth},
                                                   {kExtendedWidth, kExtendedWidth}},
                                                  style.Width);
    // Indices 0 and 2 are the address and name columns; the MAC, version and extended cells keep
    // their constants.
    return {widths[0], widths[2]};
}

} // namespace

std::string HumanString(const std::string& utf8) {
    return JsonLiteral(utf8, Field::Text, Reader::Person);
}

std::string HumanString(const std::string& utf8, size_t width, const std::string& ellipsis) {
    const std::string whole = HumanString(utf8);
    if (TextWidth(whole) <= width)
        return whole;
    // The room left for escaped text is the width minus the ellipsis and the two quotes, or zero
    // when those alone fill it: width 14 with a one-column ellipsis leaves 11.
    const size_t room = width > TextWidth(ellipsis) + 2 ? width - TextWidth(ellipsis) - 2 : 0;
    std::string shown;
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        NextCodePoint(utf8, &i);
        // Each code point is escaped on its own and its quotes are stripped, so the cut falls
        // between escapes and never inside one.
        const std::string literal = HumanString(utf8.substr(start, i - start));
        const std::string piece = literal.substr(1, literal.size() - 2);
        if (TextWidth(shown) + TextWidth(piece) > room)
            break;
        shown += piece;
    }
    // CutText still handles the case where the quotes and ellipsis alone are wider than width.
    return CutText("\"" + shown + ellipsis + "\"", width, ellipsis);
}

// Message and detail come from a worker, which parses what the network
// sent and may be subverted: they are escaped as a printer's name is.
std::string MessageText(const TargetResult& r) {
    std::string note = PersonEscaped(r.Detail);
    // Tries appear only from the second try on: Tries 3 with detail "timeout" gives "timeout;
    // after 3 tries".
    if (r.Tries > 1)
        note += (note.empty() ? "" : "; ") + std::string("after ") + std::to_string(r.Tries) +
                " tries";
    const std::string message = PersonEscaped(r.Message);
    return note.empty() ? message : message + " (" + note + ")";
}

size_t TargetColumnWidth(const std::vector<Target>& targets) {
    // A name that is no address of its own gains " (A.B.C.D)" once resolved.
    const size_t addressNote = kAddressWidth + 3;
    size_t width = 0;
    for (const Target& t : targets) {
        // Local ports, and targets written as their own dotted address, get no extra room. The 3
        // counts the space and the two parentheses around the 15-column address.
        const bool named = t.Config.PortType == PORT_ETHERNET &&
                           t.Name != Ipv4Address::FromOctets(t.Config.IpAddress).Dotted();
        width = std::max(width, TextWidth(t.Name) + (named ? addressNote : 0));
    }
    return width;
}

std::string ResultHeader(size_t targetWidth, const HumanStyle& style) {
    const std::vector<size_t> w = ResultWidths(targetWidth, style);
    // Uses ResultWidths exactly as HumanLine does, so titles align with rows built from the same
    // targetWidth and style.
    std::vector<Cell> titles = {{"TARGET", w[0]}};
    for (const Cell& c : OutcomeTitles(w[1]))
        titles.push_back(c);
    return HeaderLine(titles, "MESSAGE", style);
}

std::string HumanLine(const TargetResult& r, size_t targetWidth, const HumanStyle& style) {
    const std::vector<size_t> w = ResultWidths(targetWidth, style);
    std::vector<Cell> cells = {{TargetText(r, w[0], style.Ellipsis), w[0]}};
    for (const Cell& c : OutcomeCells(r, w[1], style))
        cells.push_back(c);
    return RowLines(cells, {MessageText(r)}, style);
}

std::string NicHeader(const HumanStyle& style) {
    const std::vector<size_t> w = NicWidths(style);
    return HeaderLine({{"ADDRESS", w[0]},
                       {"MAC", kMacWidth},
                       {"NAME", w[1]},
                       {"HW", kVersionWidth},
                       {"SW", kVersionWidth}},
                      "EXTENDED", style);
}

std::string HumanLine(const NicReport& n, const HumanStyle& style) {
    const std::vector<size_t> w = NicWidths(style);
    return RowLines({{n.Address, w[0]},
                     {MacText(n.Mac), kMacWidth},
                     {HumanString(n.Name, w[1], style.Ellipsis), w[1]},
                     {VersionText(n.Hardware), kVersionWidth},
                     {VersionText(n.Software), kVersionWidth}},
                    {n.Extended ? "yes" : "no"}, style);
}

std::string InventoryHeader(const HumanStyle& style) {
    const std::vector<size_t> w = InventoryWidths(style);
    std::vector<Cell> titles = {{"ADDRESS", w[0]}, {"NIC NAME", w[1]}};
    for (const Cell& c : OutcomeTitles(w[2]))
        titles.push_back(c);
    return HeaderLine(titles, "MESSAGE", style);
}

std::string InventoryHumanLine(const NicReport& n, const TargetResult& r, const HumanStyle& style) {
    const std::vector<size_t> w = InventoryWidths(style);
    // The MAC and versions are left out of the cells and passed to RowLines as a line before the
    // message, matching the header, which has no columns for them.
    std::vector<Cell> cells = {{n.Address, w[0]}, {HumanString(n.Name, w[1], style.Ellipsis), w[1]}};
    for (const Cell& c : OutcomeCells(r, w[2], style))
        cells.push_back(c);
    const std::string interface = "mac " + MacText(n.Mac) + "  hw " + VersionText(n.Hardware) +
                                  "  sw " + VersionText(n.Software);
    return RowLines(cells, {interface, MessageText(r)}, style);
}
