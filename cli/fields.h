// One output row as ordered keys and typed values, so the JSON line and the
// CSV row of a row can never disagree on keys, order or values.
#pragma once

#include "fleet/result_records.h"

#include <cstdint>
#include <string>
#include <vector>

struct Field {
    enum Kind {
        Text,   // UTF-8 text of the tool's own (targets, messages, models)
        Bytes,  // bytes a printer sent: each byte is the code point of that value
        Number, // digits as written
        Bool,   // "true" or "false"
        Null,
    };
    const char* Key;
    Kind Type;
    std::string Value;
};

using Fields = std::vector<Field>;

// target, address (a host name's, else null), op, ok, model, name, message,
// detail, ms, tries; set rows add changed. detail is "" when nothing went
// wrong or nothing more is known.
Fields ResultFields(const TargetResult& result);
// address, mac, name, hw, sw, extended
Fields NicFields(const NicReport& nic);
// address, mac, nic_name, hw, sw, ok, model, name, message, detail, ms, tries
Fields InventoryFields(const NicReport& nic, const TargetResult& get);

// "02:00:5e:10:00:01", "2.16"
std::string MacText(const uint8_t mac[6]);
std::string VersionText(unsigned version);
