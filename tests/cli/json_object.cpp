/*
 * Parses one line into a JsonObject with a reader that walks a single index through the text and
 * allows no whitespace anywhere. It accepts only a flat object whose values are strings, integers,
 * true, false or null. ParseJsonObject clears the object and runs a fresh Reader over the line.
 * JsonRowsBy files each parsed line under the text of one member, recording a failed parse or a
 * wrong key list as a test failure instead of stopping.
 */
#include "tests/cli/json_object.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

class Reader {
  public:
    explicit Reader(const std::string& text) : s_(text) {}

    // Members keep their order of appearance, and a repeated key is kept twice; on failure, the
    // members read so far stay in the object.
    bool Object(JsonObject* object) {
        if (!Take('{'))
            return false;
        if (Take('}'))
            return End();
        do {
            std::string key;
            JsonValue value;
            if (!String(&key) || !Take(':') || !Value(&value))
                return false;
            object->Members.emplace_back(key, value);
        } while (Take(','));
        return Take('}') && End();
    }

  private:
    // Called only after the closing brace, so anything after it, even a trailing space or newline,
    // fails the whole line.
    bool End() { return i_ == s_.size(); }

    bool Take(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    bool Word(const char* word) {
        std::string w = word;
        if (s_.compare(i_, w.size(), w) != 0)
            return false;
        i_ += w.size();
        return true;
    }

    // Numbers are an optional minus and decimal digits, kept as written: "-12" gives Text "-12",
    // while "-" or no digits fails. null leaves the caller's type, which is Null for a fresh
    // JsonValue.
    bool Value(JsonValue* value) {
        if (i_ < s_.size() && s_[i_] == '"') {
            value->Type = JsonValue::String;
            return String(&value->Text);
        }
        if (Word("true")) {
            value->Type = JsonValue::True;
            return true;
        }
        if (Word("false")) {
            value->Type = JsonValue::False;
            return true;
        }
        if (Word("null"))
            return true;
        size_t start = i_;
        Take('-');
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])))
            ++i_;
        value->Type = JsonValue::Number;
        value->Text = s_.substr(start, i_ - start);
        return i_ > start && value->Text != "-";
    }

    // Handles code points below 0x10000 in one to three bytes; for 0xE9, 0xC0|0x03 and 0x80|0x29
    // give C3 A9.
    static void Utf8(unsigned code, std::string* out) {
        if (code < 0x80) {
            *out += static_cast<char>(code);
        } else if (code < 0x800) {
            *out += static_cast<char>(0xC0 | code >> 6);
            *out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *out += static_cast<char>(0xE0 | code >> 12);
            *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool String(std::string* out) {
        if (!Take('"'))
            return false;
        while (i_ < s_.size() && s_[i_] != '"') {
            unsigned char c = static_cast<unsigned char>(s_[i_++]);
            // A raw byte below 0x20 must come escaped, so a bare one fails.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                *out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size())
                return false;
            char e = s_[i_++];
            const std::string simple = "\"\\/bfnrt";
            const std::string meaning = "\"\\/\b\f\n\r\t";
            size_t k = simple.find(e);
            if (k != std::string::npos) {
                *out += meaning[k];
            } else if (e == 'u' && i_ + 4 <= s_.size()) {
                Utf8(std::stoul(s_.substr(i_, 4), nullptr, 16), out);
                i_ += 4;
            } else {
                return false;
            }
        }
        return Take('"');
    }

    // A reference to the caller's text, which must outlive the Reader.
    const std::string& s_;
    size_t i_ = 0;
};

} // namespace

std::vector<std::string> JsonObject::Keys() const {
    std::vector<std::string> keys;
    for (const auto& member : Members)
        keys.push_back(member.first);
    return keys;
}

const JsonValue& JsonObject::operator[](const std::string& key) const {
    static const JsonValue none;
    for (const auto& member : Members) {
        if (member.first == key)
            return member.second;
    }
    return none;
}

bool ParseJsonObject(const std::string& line, JsonObject* object) {
    object->Members.clear();
    return Reader(line).Object(object);
}

std::map<std::string, JsonObject> JsonRowsBy(const std::vector<std::string>& lines,
                                             const std::string& key,
                                             const std::vector<std::string>& keys) {
    std::map<std::string, JsonObject> rows;
    for (const std::string& line : lines) {
        JsonObject row;
        EXPECT_TRUE(ParseJsonObject(line, &row)) << line;
        EXPECT_EQ(keys, row.Keys()) << line;
        // A line lacking the key is filed under the empty string, and a later line with the same
        // key text replaces an earlier one. A line that failed to parse is still filed.
        rows[row[key].Text] = row;
    }
    return rows;
}
