/*
 * Checks the configuration protocol's building blocks: the exact bytes of each request, the rule
 * by which a received datagram pairs with a request, the readers over the 62-byte device
 * information block, and TAnswerParser, which assembles answers fed to it one byte at a time.
 * Answers are built with nettest::Answer. The parser keeps its state between Feed calls, so a
 * damaged answer can leave it mid-header until Restart starts the search for the magic again.
 */
#include "net/answer_parser.h"
#include "net/config_protocol.h"
#include "tests/net/loopback.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using nettest::B;

// Exactly Length bytes are copied, zero bytes included, so every byte of a request is compared.
std::string Wire(const ConfigRequest& r) {
    return std::string((const char*)r.Bytes, r.Length);
}

// Requests are 14 bytes and control requests 15, and Control15's argument becomes the last byte.
TEST(ConfigRequests, AreTheExactBytes) {
    struct {
        const char* what;
        ConfigRequest request;
        std::string bytes;
    } cases[] = {
        {"discovery", DiscoveryRequest(), B("DRAXOP\0\0\0\0\0\0\0\0", 14)},
        {"information", InformationQuery(), B("DRAXOQ\0\0\0\0\0\0\0\0", 14)},
        {"detail 0", DetailQuery0(), B("DRAXOQ\3\0\0\0\0\0\0\0", 14)},
        {"detail 1", DetailQuery1(), B("DRAXOQ\3\0\0\1\0\0\0\0", 14)},
        {"ready", ReadyQuery(), B("DRAXOQ\3\0\0\x20\0\0\0\0", 14)},
        {"control 12", Control12(), B("DRAXOC\3\0\0\x12\0\0\0\1\0", 15)},
        {"control 15 on", Control15(1), B("DRAXOC\3\0\0\x15\0\0\0\1\1", 15)},
        {"control 15 off", Control15(0), B("DRAXOC\3\0\0\x15\0\0\0\1\0", 15)},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.bytes, Wire(c.request)) << c.what;
}

// As the cases show, a datagram pairs with discovery only with at least 14 bytes, class 0, the
// magic, and the request's letter in lower case.
TEST(ConfigRequests, DiscoveryPairingRule) {
    ConfigRequest discovery = DiscoveryRequest();
    std::string good = nettest::Answer('p', 0, 0, 0, std::string(62, 'x'));
    struct {
        const char* what;
        std::string datagram;
        bool pairs;
    } cases[] = {
        {"answer", good, true},
        {"header only", good.substr(0, 14), true},
        {"13 bytes", good.substr(0, 13), false},
        {"class 3", nettest::Answer('p', 3, 0, 0, ""), false},
        {"upper-case letter", nettest::Answer('P', 0, 0, 0, ""), false},
        {"other letter", nettest::Answer('q', 0, 0, 0, ""), false},
        {"bad magic", "DRAXQp" + good.substr(6), false},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.pairs, PairsWithRequest((const BYTE*)c.datagram.data(), (int)c.datagram.size(),
                                            discovery.Bytes))
            << c.what;
    // A request letter without an answer letter pairs with nothing.
    ConfigRequest odd = DiscoveryRequest();
    // Byte 5 holds the request's letter; with X there, not even an answer lettered x pairs.
    odd.Bytes[5] = 'X';
    std::string x = nettest::Answer('x', 0, 0, 0, "");
    EXPECT_FALSE(PairsWithRequest((const BYTE*)x.data(), (int)x.size(), odd.Bytes));
}

// The name fills bytes 0 to 31 with no NUL, so Name must stop at 32 bytes. The version bytes 0x02
// 0x80 read as "2.80" and as 0x0280, first byte high. The MAC is bytes 40 to 45.
TEST(DeviceInfoBlock, Readers) {
    BYTE data[62] = {};
    std::memcpy(data, "NQ-E7310 and a name of 32 bytes!", 32); // no NUL inside
    data[36] = 0x02, data[37] = 0x80, data[38] = 0x1, data[39] = 0x05;
    const BYTE mac[6] = {0x00, 0x11, 0xAB, 0x0C, 0xFE, 0x01};
    std::memcpy(data + 40, mac, 6);
    data[40 + 6] = 'Z'; // must not leak into the name or MAC
    EXPECT_EQ("NQ-E7310 and a name of 32 bytes!", deviceinfo::Name(data));
    EXPECT_EQ("2.80", deviceinfo::VersionText(data, deviceinfo::kHardwareVersion));
    EXPECT_EQ(0x0280, deviceinfo::VersionNumber(data, deviceinfo::kHardwareVersion));
    EXPECT_EQ("1.05", deviceinfo::VersionText(data, deviceinfo::kSoftwareVersion));
    EXPECT_EQ("00:11:AB:0C:FE:01", deviceinfo::MacText(data));
}

// Feeds bytes; returns how many answers completed.
int FeedAll(TAnswerParser& parser, const std::string& bytes) {
    int done = 0;
    for (char b : bytes)
        done += parser.Feed((BYTE)b);
    return done;
}

TEST(AnswerParser, AssemblesAnswersByteByByte) {
    TAnswerParser parser;
    std::string ready = nettest::Answer('q', 3, 0x20, 0x1234, B("\0", 1));
    // The first ten bytes leave the answer unfinished; the rest complete it, the header fields are
    // read, and State is back at 0.
    EXPECT_EQ(0, FeedAll(parser, ready.substr(0, 10)));
    EXPECT_EQ(1, FeedAll(parser, ready.substr(10)));
    EXPECT_EQ('q', parser.Kind);
    EXPECT_EQ(3, parser.Class);
    EXPECT_EQ(0x20, parser.Command);
    EXPECT_EQ(0x1234, parser.Status);
    EXPECT_EQ(1, parser.Length);
    EXPECT_EQ(0, parser.State);
}

// An answer with no data completes at its length. Garbage, class 4 answers and upper-case-letter
// answers are passed over to the answer behind them, and two answers back to back both count.
TEST(AnswerParser, SequenceBreakers) {
    std::string answer = nettest::Answer('c', 3, 0x12, 0, B("\0", 1));
    struct {
        const char* what;
        std::string bytes;
        int answers;
    } cases[] = {
        {"N = 0 ends at the length", nettest::Answer('q', 3, 0, 0, ""), 1},
        {"doubled first magic byte", "D" + answer, 0},
        {"garbage then answer", "xyz" + answer, 1},
        {"class 4", nettest::Answer('c', 4, 0x12, 0, "") + answer, 1},
        {"upper-case letter", nettest::Answer('C', 3, 0x12, 0, "") + answer, 1},
        {"two in one", answer + answer, 2},
    };
    for (auto& c : cases) {
        TAnswerParser parser;
        EXPECT_EQ(c.answers, FeedAll(parser, c.bytes)) << c.what;
    }
}

// A length above the buffer is a broken header: the parser looks for the
// magic again at once, so the answer right behind it is read whole.
TEST(AnswerParser, ALengthAboveTheBufferIsAFramingError) {
    std::string next = nettest::Answer('q', 3, 0x20, 0, B("\0", 1));
    struct {
        const char* what;
        std::string before;
    } cases[] = {
        {"declared 513", nettest::Answer('q', 0, 0, 0, std::string(513, '\x5A'))},
        {"declared 65535", nettest::Answer('q', 0, 0, 0, "").substr(0, 12) + "\xFF\xFF"},
    };
    for (auto& c : cases) {
        TAnswerParser parser;
        EXPECT_EQ(1, FeedAll(parser, c.before + next)) << c.what;
        EXPECT_EQ(0x20, parser.Command) << c.what;
        EXPECT_EQ(1, parser.Length) << c.what;
    }
    TAnswerParser parser;
    // Exactly 512 data bytes are accepted, the last landing at Data[kAnswerDataLimit - 1].
    std::string fits = nettest::Answer('q', 0, 0, 0, std::string(512, '\x5A'));
    EXPECT_EQ(1, FeedAll(parser, fits)) << "512 data bytes still fit";
    EXPECT_EQ(0x5A, parser.Data[kAnswerDataLimit - 1]);
}

// A damaged answer leaves the parser inside a header or inside data; a new
// request starts the search for the magic again, so the next answer is
// read whole.
TEST(AnswerParser, RestartDropsAHalfReadAnswer) {
    std::string ready = nettest::Answer('q', 3, 0x20, 0, B("\0", 1));
    std::string info = nettest::Answer('q', 0, 0, 0, std::string(62, 'N'));
    struct {
        const char* what;
        std::string damaged;
    } cases[] = {
        {"ends after its command (the next magic would be read as status and length)",
         ready.substr(0, 10)},
        {"lacks its data byte", ready.substr(0, 14)},
        {"lacks most of its data", info.substr(0, 40)},
    };
    for (auto& c : cases) {
        TAnswerParser parser;
        EXPECT_EQ(0, FeedAll(parser, c.damaged)) << c.what;
        // Without Restart the parser would still be inside the damaged answer when ready comes.
        parser.Restart();
        EXPECT_EQ(1, FeedAll(parser, ready)) << c.what;
        EXPECT_EQ(0x20, parser.Command) << c.what;
        EXPECT_EQ(1, parser.Length) << c.what;
        EXPECT_EQ(0, parser.Data[0]) << c.what;
    }
}

} // namespace
