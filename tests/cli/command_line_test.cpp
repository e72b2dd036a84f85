// The fleet tool's command line and targets: what is understood, and what is
// refused as a usage error before anything is sent.
#include "app/cli/command_line.h"

#include "app/port_list.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

struct Parsed {
    bool Ok;
    CliRequest Request;
    std::string Error;
};

Parsed Parse(const std::string& line) {
    Parsed p;
    p.Ok = ParseCommandLine(Words(line), PortList::DefaultPort(), &p.Request, &p.Error);
    return p;
}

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

TEST(CommandLine, CommandsAndTheirOptions) {
    struct Row {
        const char* line;
        CliCommand command;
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
        {"print-test 10.0.0.5 --parallel 256", CliCommand::PrintTest, -1, 3, 256, 1},
        {"get 10.0.0.5 --parallel 1", CliCommand::Get, -1, 3, 1, 1},
    };
    for (const Row& r : rows) {
        Parsed p = Parse(r.line);
        ASSERT_TRUE(p.Ok) << r.line << ": " << p.Error;
        EXPECT_EQ(r.command, p.Request.Command) << r.line;
        EXPECT_EQ(r.model, p.Request.Model) << r.line;
        EXPECT_EQ(r.seconds, p.Request.Seconds) << r.line;
        EXPECT_EQ(r.parallel, p.Request.Parallel) << r.line;
        EXPECT_EQ(r.targets, p.Request.Targets.size()) << r.line;
        EXPECT_FALSE(p.Request.Worker) << r.line;
    }
}

TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
    EXPECT_TRUE(Parse("--help").Request.Help);
    EXPECT_TRUE(Parse("get -h").Request.Help);
    EXPECT_TRUE(Parse("--version").Request.Version);
    EXPECT_TRUE(Parse("bogus --help").Ok);
}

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
        {"get --model IV 10.0.0.5", "--model goes only with set"},
        {"get --seconds 3 10.0.0.5", "--seconds goes only with discover"},
        {"discover --seconds -1", "--seconds takes a number"},
        {"discover --seconds x", "--seconds takes a number"},
        // a search ends after 30 s anyway
        {"discover --seconds 31", "--seconds takes a number from 0 to 30"},
        {"discover 10.0.0.5", "discover takes no target"},
        {"ports COM1", "ports takes no target"},
        {"get 10.0.0.5 --parallel 0", "--parallel takes a number from 1 to 256"},
        {"get 10.0.0.5 --parallel 257", "--parallel takes a number from 1 to 256"},
        {"get 10.0.0.5 --parallel=", "--parallel takes a number"},
        {"get 10.0.0.5 --verbose", "unknown option --verbose"},
        {"get 10.0.0.5 -j", "unknown option -j"},
        {"get 10.0.0.5 10.0.0.5", "10.0.0.5 is named twice"},
        {"get COM3 com3:19200", "COM3 is named twice"},
        {"get 10.0.0.5 printer", "\"printer\" is no target"},
        {"--worker 12 get 10.0.0.5 10.0.0.6", "a worker takes exactly one target"},
    };
    for (const Row& r : rows) {
        Parsed p = Parse(r.line);
        EXPECT_FALSE(p.Ok) << r.line;
        EXPECT_NE(std::string::npos, p.Error.find(r.reason))
            << r.line << ": expected \"" << r.reason << "\" in \"" << p.Error << "\"";
    }
}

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
        int number = r.type == PORT_SERIAL     ? t.Config.ComPort
                     : r.type == PORT_PARALLEL ? t.Config.LptPort
                                               : t.Config.UsbPort;
        EXPECT_EQ(r.number, number) << r.text;
        EXPECT_EQ(r.baudCode, t.Config.BaudRateCode) << r.text;
        EXPECT_EQ(r.parityCode, t.Config.ParityCode) << r.text;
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
        "",          "printer",         "10.0.0",      "10.0.0.5.6",    "10.0.0.256",
        "300.1.2.3", "10.0.0.05",       "10..0.5",     "10.0.0.5 ",     "+10.0.0.5",
        "0.0.0.0",   "255.255.255.255", "10.0.0.x",    "1000.0.0.1",    "COM",
        "COM0",      "COM256",          "COM03",       "COMx",          "COM3:",
        "COM3:1200", "COM3:34800",      "COM3:9600,X", "COM3:9600,E,1", "COM3:9600,8,N,1",
        "LPT0",      "LPT256",          "LPT",         "USB-1",         "USB-0000",
        "USB-127",   "USB-abc",         "USB",         "COM3;9600",     "LPT1:9600",
    };
    for (const char* text : texts) {
        Target t;
        std::string error;
        EXPECT_FALSE(ParseTarget(text, PortList::DefaultPort(), &t, &error)) << text;
        EXPECT_NE(std::string::npos, error.find("is no target")) << text << ": " << error;
    }
}

} // namespace
