/*
 * Turns result records and interface reports into Field rows whose keys and order are fixed here,
 * so every output format renders the same list. Result rows and inventory rows share one outcome
 * tail built by AddOutcome. Result rows start with target, address and op. Inventory rows start
 * with the interface's address, MAC, name and versions. Absent values become Null fields rather
 * than empty text, and a printer's name is kept as Bytes because it is raw printer data.
 */
#include "cli/fields.h"

#include "fleet/model_names.h"

#include <cstdio>

namespace {

Field ModelField(int model) {
    // When ModelDisplayName returns null for a model, the key is written as null instead of an
    // empty string.
    const char* name = ModelDisplayName(model);
    return name ? Field{"model", Field::Text, name} : Field{"model", Field::Null, ""};
}

Field NameField(const TargetResult& r) {
    return r.HasName ? Field{"name", Field::Bytes, r.Name} : Field{"name", Field::Null, ""};
}

Field BoolField(const char* key, bool value) {
    return {key, Field::Bool, value ? "true" : "false"};
}

} // namespace

std::string MacText(const uint8_t mac[6]) {
    // Six two-digit hex bytes and five colons make 17 characters, plus the terminator: 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

std::string VersionText(unsigned version) {
    // The high byte is the major part and the low byte the minor part: 0x0210 gives "2.16".
    return std::to_string(version >> 8) + "." + std::to_string(version & 0xFF);
}

namespace {

// What a conversation came to: the end of a result row and of an
// inventory row alike.
void AddOutcome(const TargetResult& r, Fields* row) {
    row->insert(row->end(), {BoolField("ok", r.Ok),
                             ModelField(r.Model),
                             NameField(r),
                             {"message", Field::Text, r.Message},
                             {"detail", Field::Text, r.Detail},
                             {"ms", Field::Number, std::to_string(r.Ms)},
                             {"tries", Field::Number, std::to_string(r.Tries)}});
}

} // namespace

Fields ResultFields(const TargetResult& r) {
    // An empty Address means no host name was resolved for this target, so the key is null rather
    // than "".
    Fields row = {{"target", Field::Text, r.Target},
                  r.Address.empty() ? Field{"address", Field::Null, ""}
                                    : Field{"address", Field::Text, r.Address},
                  {"op", Field::Text, CommandName(r.Op)}};
    AddOutcome(r, &row);
    // Only Set rows carry changed; Get and PrintTest rows end at tries.
    if (r.Op == CliCommand::Set)
        row.push_back(BoolField("changed", r.Changed));
    return row;
}

Fields NicFields(const NicReport& n) {
    return {{"address", Field::Text, n.Address},
            {"mac", Field::Text, MacText(n.Mac)},
            {"name", Field::Bytes, n.Name},
            {"hw", Field::Text, VersionText(n.Hardware)},
            {"sw", Field::Text, VersionText(n.Software)},
            BoolField("extended", n.Extended)};
}

Fields InventoryFields(const NicReport& n, const TargetResult& r) {
    Fields row = {{"address", Field::Text, n.Address},
                  {"mac", Field::Text, MacText(n.Mac)},
                  {"nic_name", Field::Bytes, n.Name},
                  {"hw", Field::Text, VersionText(n.Hardware)},
                  {"sw", Field::Text, VersionText(n.Software)}};
    AddOutcome(r, &row);
    return row;
}
