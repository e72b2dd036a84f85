// The fleet tool's commands, by the words that name them.
#pragma once

#include <string>

enum class CliCommand { None, Ports, Discover, Get, Set, PrintTest, Inventory };

// "get", "set", "print-test" ...
const char* CommandName(CliCommand command);
// The command a word names, in any letter case; None for no command.
CliCommand CommandNamed(const std::string& word);
