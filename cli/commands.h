// The fleet tool's commands, by the words that name them.
#pragma once

enum class CliCommand { None, Ports, Discover, Get, Set, PrintTest, Inventory };

// "get", "set", "print-test" ...
const char* CommandName(CliCommand command);
