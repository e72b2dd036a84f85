// Reads one line of the fleet tool's JSON output, a flat object of strings,
// numbers, booleans and nulls, keeping its keys in order, so tests can check
// it key by key.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum Kind { String, Number, True, False, Null } Type = Null;
    std::string Text; // the string's characters (UTF-8), or the number as written
};

struct JsonObject {
    std::vector<std::pair<std::string, JsonValue>> Members;

    std::vector<std::string> Keys() const;
    // The member's value; a Null value when there is none.
    const JsonValue& operator[](const std::string& key) const;
};

// False when the line is not exactly one such object.
bool ParseJsonObject(const std::string& line, JsonObject* object);

// JSON lines by the text of their member key, each checked (as a test
// failure) to parse and to have exactly keys, in their order.
std::map<std::string, JsonObject> JsonRowsBy(const std::vector<std::string>& lines,
                                             const std::string& key,
                                             const std::vector<std::string>& keys);
