// The fleet tool's command line and targets: what is understood, and what is
// refused as a usage error before anything is sent.
#include "cli/command_line.h"
#include "cli/target_lists.h"

#include "app/port_list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits only on whitespace, so no test line can hold an argument that contains a space; "" gives
// no words at all, which is how the "no command" row gets an empty command line.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Ok is what ParseCommandLine returns; Request and Error are what it fills in through its
// pointers.
struct Parsed {
    bool Ok;
    CliRequest Request;
    std::string Error;
};

Parsed Parse(const std::string& line) {
    Parsed p;
    // Every case is parsed against PortList::DefaultPort(), so the defaults shown in these tests
    // are the ones that come from that port.
    p.Ok = ParseCommandLine(Words(line), PortList::DefaultPort(), &p.Request, &p.Error);
    return p;
}

// Options come before the command, after it and between targets, and "--parallel 4" and
// "--parallel=4" both give 4.
TEST(CommandLine, OptionsMayStandAnywhere) {
    // line
    const char* lines[] = {"--json get 10.0.0.5 --parallel 4", "get --json 10.0.0.5 --parallel=4",
                           "get 10.0.0.5 --parallel 4 --json", "--parallel=4 get 10.0.0.5 --json"};
    for (const char* line : lines) {
        Parsed p = Parse(line);
        ASSERT_TRUE(p.Ok) << line << ": " << p.Error;
        EXPECT_EQ(CliCommand::Get, p.Request.Command) << line;
        EXPECT_TRUE(p.Request.Json) << line;
        EXPECT_EQ(4, p.Request.Parallel) << line;
        ASSERT_EQ(1u, p.Request.Targets.size()) << line;
        EXPECT_EQ("10.0.0.5", p.Request.Targets[0].Name) << line;
    }
}

// The rows show that command names ignore case, that --model accepts the short name or the full
// one in any case, and what the defaults are when an option is absent.
TEST(CommandLine, CommandsAndTheirOptions) {
    struct Row {
        const char* line;
        CliCommand command;
        // model is -1 when --model is absent; the rows map V to 0, III to 1 and IV (or KV-X7310IV)
        // to 2. seconds defaults to 3 and parallel to 16.
        int model, seconds, parallel;
        size_t targets;
    };
    // line, command, model value, discover seconds, parallel, targets
    const Row rows[] = {
        {"ports", CliCommand::Ports, -1, 3, 16, 0},
        {"discover", CliCommand::Discover, -1, 3, 16, 0},
        {"discover --seconds 0", CliCommand::Discover, -1, 0, 16, 0},
        {"discover --seconds=10 --json", CliCommand::Discover, -1, 10, 16, 0},
        {"discover --seconds 30", CliCommand::Discover, -1, 30, 16, 0},
        {"get COM3 LPT1 USB-000 10.0.0.5", CliCommand::Get, -1, 3, 16, 4},
        {"set --model V 10.0.0.5", CliCommand::Set, 0, 3, 16, 1},
        {"set 10.0.0.5 --model=iii", CliCommand::Set, 1, 3, 16, 1},
        {"set --model KV-X7310IV 10.0.0.5 10.0.0.6", CliCommand::Set, 2, 3, 16, 2},
        // the same model twice is no contradiction
        {"set --model IV 10.0.0.5 --model=KV-X7310IV", CliCommand::Set, 2, 3, 16, 1},
        {"SET --model IV 10.0.0.5 --force", CliCommand::Set, 2, 3, 16, 1},
        {"Get 10.0.0.5", CliCommand::Get, -1, 3, 16, 1},
        {"PRINT-TEST 10.0.0.5", CliCommand::PrintTest, -1, 3, 16, 1},
        {"Discover", CliCommand::Discover, -1, 3, 16, 0},
        {"print-test 10.0.0.5 --parallel 256", CliCommand::PrintTest, -1, 3, 256, 1},
        {"get 10.0.0.5 --parallel 1", CliCommand::Get, -1, 3, 1, 1},
        {"get --targets hosts.txt", CliCommand::Get, -1, 3, 16, 0},
        {"inventory", CliCommand::Inventory, -1, 3, 16, 0},
        {"inventory --seconds 1 --csv --parallel 64", CliCommand::Inventory, -1, 1, 64, 0},
    };
    for (const Row& r : rows) {
        Parsed p = Parse(r.line);
        ASSERT_TRUE(p.Ok) << r.line << ": " << p.Error;
        EXPECT_EQ(r.command, p.Request.Command) << r.line;
        EXPECT_EQ(r.model, p.Request.Model) << r.line;
        EXPECT_EQ(r.seconds, p.Request.Seconds) << r.line;
        EXPECT_EQ(r.parallel, p.Request.Parallel) << r.line;
        EXPECT_EQ(r.targets, p.Request.Targets.size()) << r.line;
        // Worker stays false unless --worker is given, as it is in the UsageErrors rows.
        EXPECT_FALSE(p.Request.Worker) << r.line;
    }
}

// covered is AddressesCovered over the ranges parsed. For example, /22 gives 1024, and adding a
// /24 gives 1024 + 256 = 1280; two /24 give 512. A /16 gives 65536, the largest count that is
// accepted.
TEST(CommandLine, SearchesAndRetries) {
    struct Row {
        const char* line;
        size_t ranges;
        uint64_t covered;
        int rate;
        const char* address; // where the one request goes without --range
        int retries;
    };
    const Row rows[] = {
        {"discover", 0, 0, 1000, "255.255.255.255", 0},
        {"discover --address 10.20.3.255", 0, 0, 1000, "10.20.3.255", 0},
        {"inventory --address=10.20.3.7 --retries 2", 0, 0, 1000, "10.20.3.7", 2},
        {"discover --range 10.20.0.0/22", 1, 1024, 1000, "255.255.255.255", 0},
        {"discover --range 10.20.0.0/22,10.30.1.0/24 --rate 200", 2, 1280, 200, "255.255.255.255",
         0},
        {"inventory --range 10.20.0.0/24 --range=10.30.0.0/24 --retries=10", 2, 512, 1000,
         "255.255.255.255", 10},
        {"discover --range 10.0.0.0/16", 1, 65536, 1000, "255.255.255.255", 0},
        {"get 10.0.0.5 --retries 3", 0, 0, 1000, "255.255.255.255", 3},
        {"set --model IV 10.0.0.5 --retries 1", 0, 0, 1000, "255.255.255.255", 1},
        {"print-test --retries 0 10.0.0.5", 0, 0, 1000, "255.255.255.255", 0},
    };
    for (const Row& r : rows) {
        Parsed p = Parse(r.line);
        ASSERT_TRUE(p.Ok) << r.line << ": " << p.Error;
        EXPECT_EQ(r.ranges, p.Request.Ranges.size()) << r.line;
        EXPECT_EQ(r.covered, AddressesCovered(p.Request.Ranges)) << r.line;
        EXPECT_EQ(r.rate, p.Request.Rate) << r.line;
        const uint8_t* octets = reinterpret_cast<const uint8_t*>(&p.Request.Address);
        EXPECT_EQ(r.address, std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
                                 std::to_string(octets[2]) + "." + std::to_string(octets[3]))
            << r.line;
        EXPECT_EQ(r.retries, p.Request.Retries) << r.line;
    }
}

// An address means one printer whichever way it is written on the command
// line: "010.1.1.1" (octal 8 or decimal 10?) is refused alike as a target,
// by --address and by --range, and "10.1.1.1" is taken alike.
TEST(CommandLine, AddressesFollowTheTargetRuleInEveryOption) {
    // line, what the tool says (empty: understood)
    const std::pair<const char*, const char*> rows[] = {
        {"get 010.1.1.1", "\"010.1.1.1\" is no target: leading zeros in an address are ambiguous"},
        {"discover --address 010.1.1.1", "--address takes an IPv4 address A.B.C.D"},
        {"inventory --address=10.1.1.01", "--address takes an IPv4 address A.B.C.D"},
        {"discover --range 010.1.1.0/24", "--range: '010.1.1.0/24' is no address range"},
        {"inventory --range 10.1.1.0/24,10.1.001.0/24",
         "--range: '10.1.001.0/24' is no address range"},
        {"get 10.1.1.1", ""},
        {"discover --address 10.1.1.1", ""},
        {"discover --range 10.1.1.0/24", ""},
    };
    for (const auto& r : rows) {
        Parsed p = Parse(r.first);
        // An empty reason means the line must be understood. For those rows the find below passes
        // on its own, because finding an empty string returns 0.
        EXPECT_EQ(*r.second == '\0', p.Ok) << r.first << ": " << p.Error;
        EXPECT_NE(std::string::npos, p.Error.find(r.second))
            << r.first << ": expected \"" << r.second << "\" in \"" << p.Error << "\"";
    }
}

// Help on its own leaves Command as None. Help after a command keeps that command, so the
// command's own help can be shown.
TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
    EXPECT_TRUE(Parse("--help").Request.Help);
    EXPECT_EQ(CliCommand::None, Parse("--help").Request.Command);
    EXPECT_TRUE(Parse("get -h").Request.Help);
    EXPECT_EQ(CliCommand::Get, Parse("get -h").Request.Command);
    // a command's help, whatever else is wrong with the line
    EXPECT_TRUE(Parse("set --help").Ok);
    // Would be refused without --help on two counts: "printer" is no target, and --json goes with
    // --csv. Help still wins.
    EXPECT_TRUE(Parse("get printer --json --csv --help").Ok);
    EXPECT_TRUE(Parse("--version").Request.Version);
    // but a word that is no command is no command's help
    Parsed unknown = Parse("bogus --help");
    EXPECT_FALSE(unknown.Ok);
    // Compared exactly rather than as a part: an unknown word before --help gets the plain
    // unknown-command message.
    EXPECT_EQ("unknown command \"bogus\"", unknown.Error);
}

// Each reason only has to appear somewhere in the error. The range rows show how totals are
// checked: a /16 plus a /30 is 65536 + 4 = 65540, just over the limit, and a /15 alone is 131072.
TEST(CommandLine, UsageErrors) {
    struct Row {
        const char* line;
        const char* reason; // a part of the message on standard error
    };
    const Row rows[] = {
        {"", "no command"},
        {"--json", "no command"},
        {"fetch 10.0.0.5", "unknown command \"fetch\""},
        {"get", "needs at least one target"},
        {"get --json", "needs at least one target"},
        {"print-test", "needs at least one target"},
        {"set --model IV", "needs at least one target"},
        {"set 10.0.0.5", "set needs --model"},
        {"set --model VI 10.0.0.5", "unknown model \"VI\""},
        {"set --model 10.0.0.5", "unknown model \"10.0.0.5\""},
        {"set 10.0.0.5 --model", "--model needs a value"},
        {"set --model IV 10.0.0.5 --model III", "--model given twice: KV-X7310IV and KV-X7310III"},
        {"set --model=V 10.0.0.5 --model III", "--model given twice: KV-X7310V and KV-X7310III"},
        {"get COM3 com3:19200", "COM3 and com3:19200 are one port with two settings"},
        {"get COM3:9600,E 10.0.0.5 COM3", "COM3:9600,E and COM3 are one port with two settings"},
        {"set --model IV --force", "needs at least one target"},
        {"get --force 10.0.0.5", "--force goes only with set"},
        {"get --model IV 10.0.0.5", "--model goes only with set"},
        {"get --seconds 3 10.0.0.5", "--seconds goes only with discover and inventory"},
        {"discover --seconds -1", "--seconds takes a number"},
        {"discover --seconds x", "--seconds takes a number"},
        // a search ends after 30 s anyway
        {"discover --seconds 31", "--seconds takes a number from 0 to 30"},
        {"discover 10.0.0.5", "discover takes no target"},
        {"ports COM1", "ports takes no target"},
        {"inventory 10.0.0.5", "inventory takes no target"},
        {"discover --targets hosts.txt", "discover takes no target"},
        {"get --targets", "--targets needs a value"},
        {"get --targets=", "--targets needs a file name"},
        {"get --json --csv 10.0.0.5", "--json and --csv cannot be used together"},
        {"inventory --csv --json", "--json and --csv cannot be used together"},
        {"ports --csv", "--csv goes with get, set, print-test, discover and inventory"},
        {"get 10.0.0.5 --parallel 0", "--parallel takes a number from 1 to 256"},
        {"get 10.0.0.5 --parallel 257", "--parallel takes a number from 1 to 256"},
        {"get 10.0.0.5 --parallel=", "--parallel takes a number"},
        {"get 10.0.0.5 --verbose", "unknown option --verbose"},
        {"get 10.0.0.5 -j", "unknown option -j"},
        {"get 10.0.0.5 printer_7", "\"printer_7\" is no target"},
        {"get 10.232.001.003",
         "\"10.232.001.003\" is no target: leading zeros in an address are ambiguous (octal or "
         "decimal?); write 10.232.1.3"},
        {"--worker 12 get 10.0.0.5 10.0.0.6", "a worker takes exactly one target"},
        {"--worker 12 get 10.0.0.5 --targets -", "a worker takes exactly one target"},
        {"get 10.0.0.5 --retries 11", "--retries takes a number from 0 to 10"},
        {"get 10.0.0.5 --retries -1", "--retries takes a number"},
        {"discover --retries 2", "--retries goes with get, set, print-test and inventory"},
        {"discover --range 10.0.0.0/24x", "--range: '10.0.0.0/24x' is no address range"},
        {"discover --range 10.0.0.0/16,10.1.0.0/30",
         "--range covers 65540 addresses; one run covers at most 65536"},
        {"inventory --range 10.0.0.0/15", "--range covers 131072 addresses"},
        {"get 10.0.0.5 --range 10.0.0.0/24", "--range goes only with discover and inventory"},
        {"get 10.0.0.5 --address 10.0.0.255", "--address goes only with discover and inventory"},
        {"discover --address 10.0.0.0/24", "--address takes an IPv4 address"},
        {"discover --address 10.0.0.256", "--address takes an IPv4 address"},
        {"discover --range 10.0.0.0/24 --address 10.0.0.255",
         "--range and --address cannot be used together"},
        {"discover --rate 50", "--rate goes only with --range"},
        {"discover --range 10.0.0.0/24 --rate 0", "--rate takes a number from 1 to 100000"},
    };
    for (const Row& r : rows) {
        Parsed p = Parse(r.line);
        EXPECT_FALSE(p.Ok) << r.line;
        EXPECT_NE(std::string::npos, p.Error.find(r.reason))
            << r.line << ": expected \"" << r.reason << "\" in \"" << p.Error << "\"";
    }
}

// A literal's bytes, NULs included.
template <size_t N> std::string Bytes(const char (&text)[N]) {
    // N counts the terminating NUL, so N - 1 keeps any NULs inside the literal: Bytes("a\0b") has
    // N 4 and gives 3 bytes. Building from the pointer alone would stop at the first NUL.
    return std::string(text, N - 1);
}

// Names in Targets order, which is the order the targets run in.
std::vector<std::string> TargetNames(const CliRequest& request) {
    std::vector<std::string> names;
    for (const Target& t : request.Targets)
        names.push_back(t.Name);
    return names;
}

// A repeated port is dropped and the first one keeps its place. A bare COM3 reads as baud code 3
// and parity 0 (see the Targets rows), the same as 9600,N, so all three spellings in the third row
// are one setting.
TEST(CommandLine, APortNamedTwiceRunsOnce) {
    struct Row {
        const char* line;
        std::vector<std::string> targets;
    };
    // line, the targets in the order they run
    const Row rows[] = {
        {"get 10.0.0.5 10.0.0.5", {"10.0.0.5"}},
        {"get 10.0.0.6 10.0.0.5 10.0.0.6", {"10.0.0.6", "10.0.0.5"}},
        // one port with one setting, however it is written
        {"get COM3 com3:9600,n COM3:9600", {"COM3"}},
        {"get usb-001 USB-001 LPT2 lpt2", {"USB-001", "LPT2"}},
    };
    for (const Row& r : rows) {
        Parsed p = Parse(r.line);
        ASSERT_TRUE(p.Ok) << r.line << ": " << p.Error;
        EXPECT_EQ(r.targets, TargetNames(p.Request)) << r.line;
    }
    // The same port and setting written in two cases stays one target. 19200 gives baud code 4,
    // next to 9600 (3) and 38400 (5).
    EXPECT_EQ(4, Parse("get COM3:19200,E com3:19200,e").Request.Targets[0].Config.BaudRateCode);
}

// Each row's bytes go through TargetListLines. A line's text is cut at '#', trimmed of spaces,
// tabs and CR, and dropped when nothing is left; a UTF-8 or UTF-16LE byte order mark is taken off
// first.
TEST(TargetLists, SkipBlankLinesCommentsAndSpaces) {
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // what the rows show, the list as bytes, the targets read
    const Row rows[] = {
        {"plain", "10.0.0.1\n10.0.0.2\n", {"10.0.0.1", "10.0.0.2"}},
        {"no last line end", "10.0.0.1\n10.0.0.2", {"10.0.0.1", "10.0.0.2"}},
        {"CRLF", "10.0.0.1\r\n10.0.0.2\r\n", {"10.0.0.1", "10.0.0.2"}},
        {"blank and space-only lines", "\n  \n10.0.0.1\n\t\r\n\n", {"10.0.0.1"}},
        {"spaces and tabs around",
         "  10.0.0.1\t \n\tCOM3:9600,E  \r\n",
         {"10.0.0.1", "COM3:9600,E"}},
        {"comments", "# shop 7\n10.0.0.1\n   # indented\n#10.0.0.9\n", {"10.0.0.1"}},
        {"a comment after a target",
         "10.0.0.1 # desk\nCOM3:9600,E\t#back office\n10.0.0.2#till\n",
         {"10.0.0.1", "COM3:9600,E", "10.0.0.2"}},
        {"UTF-8 byte order mark",
         "\xEF\xBB\xBF"
         "10.0.0.1\n",
         {"10.0.0.1"}},
        {"UTF-16LE",
         Bytes("\xFF\xFE"
               "1\0.\0"
               "2\0\r\0\n\0#\0\n\0"
               "3\0"),
         {"1.2", "3"}},
        {"nothing", "", {}},
        {"only comments", "# none yet\r\n", {}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> got;
        for (const TargetLine& line : TargetListLines(r.bytes))
            got.push_back(line.Text);
        EXPECT_EQ(r.lines, got) << r.name;
    }
    std::vector<TargetLine> numbered = TargetListLines("# a\n\n10.0.0.1\r\n 10.0.0.2\n");
    ASSERT_EQ(2u, numbered.size());
    EXPECT_EQ(3, numbered[0].Number);
    EXPECT_EQ(4, numbered[1].Number);
}

TEST(TargetLists, MixWithTheCommandLineEachPortOnce) {
    // Parsing only records the file name in TargetFiles; the list's contents are handed to
    // AddTargetList separately, as if they had been read from that file.
    Parsed p = Parse("get 10.0.0.3 --targets hosts.txt --json");
    ASSERT_TRUE(p.Ok) << p.Error;
    EXPECT_EQ(std::vector<std::string>{"hosts.txt"}, p.Request.TargetFiles);
    std::string error;
    ASSERT_TRUE(AddTargetList("10.0.0.1\n\n  10.0.0.3  \n# spare\n10.0.0.2\n10.0.0.1\n",
                              "hosts.txt", PortList::DefaultPort(), &p.Request.Targets, &error))
        << error;
    EXPECT_EQ((std::vector<std::string>{"10.0.0.3", "10.0.0.1", "10.0.0.2"}),
              TargetNames(p.Request));
    // Passes here because the targets are not empty. The "empty list" row below shows it refusing
    // a request that has none.
    EXPECT_TRUE(CheckTargetCount(p.Request, &error));
}

TEST(TargetLists, WhatIsRefused) {
    struct Row {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // what the rows show, the list, a part of the message
    const Row rows[] = {
        {"no target", "10.0.0.1\r\n\nprinter_7\n", "hosts.txt line 3: \"printer_7\" is no target"},
        {"one port, two settings", "COM3\n10.0.0.1\nCOM3:19200\n",
         "COM3 and COM3:19200 are one port with two settings"},
        {"UTF-16 beyond ASCII",
         Bytes("\xFF\xFE"
               "1\0\xE9\0"),
         "line 1: \"1?\" is no target"},
        {"empty list, no target else", "# later\n", "get needs at least one target"},
        {"control bytes, shown escaped", "10.0.0.1\x1b[2J\n",
         "line 1: \"10.0.0.1\\u001b[2J\" is no target"},
    };
    for (const Row& r : rows) {
        Parsed p = Parse("get --targets hosts.txt");
        ASSERT_TRUE(p.Ok) << p.Error;
        std::string error;
        // CheckTargetCount runs only when the list was accepted, so error holds the message from
        // whichever of the two refused. A list of comments alone passes AddTargetList and then
        // fails the count.
        bool ok = AddTargetList(r.bytes, "hosts.txt", PortList::DefaultPort(), &p.Request.Targets,
                                &error) &&
                  CheckTargetCount(p.Request, &error);
        EXPECT_FALSE(ok) << r.name;
        EXPECT_NE(std::string::npos, error.find(r.reason)) << r.name << ": " << error;
    }
}

// Names come out in upper case. COM and LPT numbers are stored one lower than written (COM3 gives
// 2, LPT1 gives 0), while a USB number is stored as written. The speed codes run 2400→1, 9600→3,
// 38400→5 and 115200→7; parity codes are N→0, O→1 and E→2.
TEST(Targets, AreReadAsThePortListNamesThem) {
    struct Row {
        const char* text;
        const char* name;
        int type;
        int number; // ComPort, LptPort or UsbPort
        int baudCode, parityCode;
    };
    // text, name, port type, number, BaudRateCode, ParityCode
    const Row rows[] = {
        {"COM3", "COM3", PORT_SERIAL, 2, 3, 0},
        {"com12", "COM12", PORT_SERIAL, 11, 3, 0},
        {"COM255", "COM255", PORT_SERIAL, 254, 3, 0},
        {"COM3:2400", "COM3", PORT_SERIAL, 2, 1, 0},
        {"COM3:9600,E", "COM3", PORT_SERIAL, 2, 3, 2},
        {"COM3:38400,o", "COM3", PORT_SERIAL, 2, 5, 1},
        {"COM3:115200,N", "COM3", PORT_SERIAL, 2, 7, 0},
        {"LPT1", "LPT1", PORT_PARALLEL, 0, 4, 0},
        {"lpt10", "LPT10", PORT_PARALLEL, 9, 4, 0},
        {"USB-000", "USB-000", PORT_USB_DRIVER, 0, 4, 0},
        {"usb-126", "USB-126", PORT_USB_DRIVER, 126, 4, 0},
    };
    for (const Row& r : rows) {
        Target t;
        std::string error;
        ASSERT_TRUE(ParseTarget(r.text, PortList::DefaultPort(), &t, &error)) << r.text << error;
        EXPECT_EQ(r.name, t.Name) << r.text;
        EXPECT_EQ(r.type, t.Config.PortType) << r.text;
        // Which Config field holds the port number depends on the type, so the row's type chooses
        // the field to compare.
        int number = r.type == PORT_SERIAL     ? t.Config.ComPort
                     : r.type == PORT_PARALLEL ? t.Config.LptPort
                                               : t.Config.UsbPort;
        EXPECT_EQ(r.number, number) << r.text;
        EXPECT_EQ(r.baudCode, t.Config.BaudRateCode) << r.text;
        EXPECT_EQ(r.parityCode, t.Config.ParityCode) << r.text;
        // DirectIo 1 and ByteSize 8 hold for every local row, whatever speed or parity was
        // written.
        EXPECT_EQ(1, t.Config.DirectIo) << r.text;
        EXPECT_EQ(8, t.Config.ByteSize) << r.text;
        EXPECT_TRUE(IsLocal(t)) << r.text;
    }
}

TEST(Targets, AddressesKeepTheirFourOctets) {
    Target t;
    std::string error;
    ASSERT_TRUE(ParseTarget("10.0.0.5", PortList::DefaultPort(), &t, &error));
    EXPECT_EQ(PORT_ETHERNET, t.Config.PortType);
    EXPECT_EQ(10, t.Config.IpAddress[0]);
    EXPECT_EQ(0, t.Config.IpAddress[1]);
    EXPECT_EQ(0, t.Config.IpAddress[2]);
    EXPECT_EQ(5, t.Config.IpAddress[3]);
    EXPECT_FALSE(IsLocal(t));
    ASSERT_TRUE(ParseTarget("255.254.0.1", PortList::DefaultPort(), &t, &error));
    EXPECT_EQ("255.254.0.1", t.Name);
}

TEST(Targets, WhatIsNoTargetIsRefused) {
    const char* texts[] = {
        "",          "printer_7",       "10.0.0",      "10.0.0.5.6",    "10.0.0.256",
        "300.1.2.3", "10.0.0.05",       "10..0.5",     "10.0.0.5 ",     "+10.0.0.5",
        "0.0.0.0",   "255.255.255.255", "10.0.0.x/24", "1000.0.0.1",    "COM",
        "COM0",      "COM256",          "COM03",       "COMx",          "COM3:",
        "COM3:1200", "COM3:34800",      "COM3:9600,X", "COM3:9600,E,1", "COM3:9600,8,N,1",
        "LPT0",      "LPT256",          "LPT",         "USB-1",         "USB-0000",
        "USB-127",   "USB-abc",         "USB:",        "COM3;9600",     "LPT1:9600",
    };
    for (const char* text : texts) {
        Target t;
        std::string error;
        EXPECT_FALSE(ParseTarget(text, PortList::DefaultPort(), &t, &error)) << text;
        EXPECT_NE(std::string::npos, error.find("is no target")) << text << ": " << error;
    }
}

// A host name is checked for its form only; it is resolved when the run
// starts.
TEST(Targets, HostNamesAreNetworkPrinters) {
    // 63 + 1 + 63 + 1 + 63 + 1 + 61 = 253 characters, the longest name accepted; name254 below is
    // one longer and is refused.
    const std::string longest = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                std::string(63, 'c') + "." + std::string(61, 'd');
    struct Row {
        std::string text;
        // Host names are stored in lower case, as the second row shows.
        std::string name; // as rows show it
    };
    const Row rows[] = {
        {"printer7.shop.local", "printer7.shop.local"},
        {"Printer7.SHOP.local", "printer7.shop.local"},
        {"printer", "printer"},
        {"usb", "usb"},
        {"prn-7", "prn-7"},
        {"10.0.0.x", "10.0.0.x"},
        {"3com.example", "3com.example"},
        {longest, longest},
    };
    for (const Row& r : rows) {
        Target t;
        std::string error;
        ASSERT_TRUE(ParseTarget(r.text, PortList::DefaultPort(), &t, &error)) << r.text << error;
        EXPECT_EQ(r.name, t.Name);
        EXPECT_EQ(PORT_ETHERNET, t.Config.PortType) << r.text;
        EXPECT_TRUE(IsHostName(t)) << r.text;
        EXPECT_FALSE(IsLocal(t)) << r.text;
        // An unresolved host name leaves the first and last address bytes at zero and Address
        // empty; only the start of the run fills them in.
        EXPECT_EQ(0, t.Config.IpAddress[0] | t.Config.IpAddress[3]) << r.text;
        EXPECT_TRUE(t.Address.empty()) << r.text;
    }
    Target address;
    std::string error;
    ASSERT_TRUE(ParseTarget("10.0.0.5", PortList::DefaultPort(), &address, &error));
    EXPECT_FALSE(IsHostName(address));
}

TEST(Targets, WhatIsNoHostNameIsRefused) {
    const std::string label64 = std::string(64, 'a') + ".shop";
    // 63 + 1 + 63 + 1 + 63 + 1 + 62 = 254 characters, one over the 253 allowed, while each label
    // stays within 63.
    const std::string name254 = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                std::string(63, 'c') + "." + std::string(62, 'd');
    // text, why it is no host name
    const std::pair<std::string, const char*> rows[] = {
        {label64, "a label longer than 63"},
        {name254, "longer than 253"},
        {"printer7..shop", "an empty label"},
        {".shop", "an empty first label"},
        {"printer7.shop.", "an empty last label"},
        {"printer_7.shop", "an underscore"},
        {"drucker\xC3\xBC.shop", "a letter beyond ASCII"},
        {"printer 7", "a space"},
        {"10.0.0", "the last label all digits: an address written wrong"},
        {"10.0.0.5.6", "the last label all digits"},
    };
    for (const auto& r : rows) {
        Target t;
        std::string error;
        EXPECT_FALSE(ParseTarget(r.first, PortList::DefaultPort(), &t, &error)) << r.second;
        // Every one of these gets the same general message, whatever part of the name is wrong.
        EXPECT_NE(std::string::npos, error.find("is no target: expected an IPv4 address, a host "
                                                "name, COMn[:SPEED[,PARITY]], LPTn or USB-nnn"))
            << r.second << ": " << error;
    }
}

// The reading offered drops the zeros in front of each part, so 001 becomes 1 and 00 becomes 0;
// the error must match the whole message exactly.
TEST(Targets, LeadingZerosInAnAddressAreAmbiguous) {
    // text, the decimal reading offered
    const std::pair<const char*, const char*> rows[] = {
        {"10.232.001.003", "10.232.1.3"},  {"010.0.0.1", "10.0.0.1"},
        {"10.0.0.05", "10.0.0.5"},         {"10.00.0.1", "10.0.0.1"},
        {"192.168.0001.1", "192.168.1.1"},
    };
    for (const auto& r : rows) {
        Target t;
        std::string error;
        EXPECT_FALSE(ParseTarget(r.first, PortList::DefaultPort(), &t, &error)) << r.first;
        EXPECT_EQ("\"" + std::string(r.first) +
                      "\" is no target: leading zeros in an address are ambiguous (octal or "
                      "decimal?); write " +
                      r.second,
                  error);
    }
    // A part above 255 is that, whatever its zeros.
    Target t;
    std::string error;
    // "0256" is still 256 without its zeros, so the above-255 error comes before the leading-zeros
    // one and no decimal reading is offered.
    EXPECT_FALSE(ParseTarget("10.0.0.0256", PortList::DefaultPort(), &t, &error));
    EXPECT_EQ("\"10.0.0.0256\" is no target: an address part is above 255", error);
}

} // namespace
