/*
 * Maps command words to CliCommand and back through the one table kCommands, so a command added
 * there is both parsed and named.
 */
#include "fleet/commands.h"

#include <cctype>

namespace {

struct CommandWord {
    const char* Word;
    CliCommand Command;
};
const CommandWord kCommands[] = {{"ports", CliCommand::Ports},
                                 {"discover", CliCommand::Discover},
                                 {"get", CliCommand::Get},
                                 {"set", CliCommand::Set},
                                 {"print-test", CliCommand::PrintTest},
                                 {"inventory", CliCommand::Inventory}};

bool SameIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        // The cast keeps bytes above 0x7F out of tolower's negative range.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    // Both words must end together: "GET" matches "get", but "gets" does not.
    return i == a.size() && !b[i];
}

} // namespace

const char* CommandName(CliCommand command) {
    for (const CommandWord& c : kCommands) {
        if (c.Command == command)
            return c.Word;
    }
    // None has no word in the table, so it gives an empty name.
    return "";
}

CliCommand CommandNamed(const std::string& word) {
    for (const CommandWord& c : kCommands) {
        if (SameIgnoringCase(word, c.Word))
            return c.Command;
    }
    return CliCommand::None;
}
