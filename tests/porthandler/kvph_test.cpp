// The port-handler transport over the stand-in library, installed where the
// maker's software puts it and loaded through the real loader.
#include "port/transport_makers.h"
#include "porthandler/install.h"
#include "porthandler/kvph.h"
#include "tests/porthandler/draxo_ph_controls.h"
#include "tests/porthandler/installed_library.h"
#include "tests/porthandler/port_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class PortHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loaded here, before any Open, so every test starts with the library in the process. If
        // the installed copy was refused, the ASSERTs end the test rather than let every later
        // check fail on its own.
        transport.LoadLibraryOnce();
        controls = DraxoControls();
        ASSERT_TRUE(transport.HasLibrary()) << "the installed library was not loaded";
        ASSERT_TRUE(controls.Loaded());
    }

    std::wstring OpenUri(const PORTCONFIG& config) {
        EXPECT_EQ(1, transport.SetConfig(&config));
        controls.TakeJournal();
        EXPECT_EQ(1, transport.Open());
        std::wstring journal = controls.TakeJournal();
        transport.Close();
        controls.TakeJournal();
        return journal.substr(0, journal.find(L'|'));
    }

    // Captures WritePortListing's output through a temporary file, read back in 256-byte chunks.
    // If no temporary file can be made, a marker string comes back so the comparison fails
    // visibly.
    std::string Listing() {
        FILE* out = std::tmpfile();
        if (!out)
            return "<no temporary file>";
        transport.WritePortListing(out);
        std::string text;
        std::rewind(out);
        char chunk[256];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0)
            text.append(chunk, n);
        std::fclose(out);
        return text;
    }

    // Declared first, so it is built before the transport and destroyed after it: the fake folder
    // and security query stay in place for the transport's whole life.
    InstalledLibrary installed;
    TKVPH transport{PORT_PORT_HANDLER};
    DraxoControls controls;
};

TEST_F(PortHandlerTest, PortUriFollowsPortNumberAndAddress) {
    struct Case {
        int32_t directIo;
        int32_t port;
        uint8_t ip[4];
        const wchar_t* uri;
    } cases[] = {
        // directIo, port, address, URI the library is asked to open
        {1, 5, {192, 168, 192, 168}, L"Open pipe://KV/QRNPRT005"},
        {1, 5, {10, 0, 0, 7}, L"Open tcp://10.0.0.7/KV/QRNPRT005"},
        {1, 5, {0, 0, 0, 0}, L"Open pipe://KV/QRNPRT005"},
        {1, 123, {127, 0, 0, 1}, L"Open tcp://127.0.0.1/KV/QRNPRT123"},
        // Back to the pipe form after an address was set.
        {1, 5, {192, 168, 192, 168}, L"Open pipe://KV/QRNPRT005"},
    };
    for (const auto& c : cases) {
        PORTCONFIG config = PortHandlerConfig(c.directIo, c.port, c.ip);
        EXPECT_EQ(c.uri, OpenUri(config)) << "port " << c.port;
    }
}

TEST_F(PortHandlerTest, OpenLocksRegistersAndAsksForReceiveMode) {
    PORTCONFIG config = PortHandlerConfig(1, 5);
    transport.SetConfig(&config);
    controls.TakeJournal();

    EXPECT_EQ(1, transport.Open());
    // The whole of one successful Open: the port is opened, locked, the callback registered and
    // receive mode asked for, in that order.
    EXPECT_EQ(L"Open pipe://KV/QRNPRT005|Lock 2000|RegisterCallback 60002|Ioctl 60050002 4 2",
              controls.TakeJournal());
    EXPECT_EQ(1, transport.IsOpen());
    EXPECT_NE(0, transport.GetHandle());

    // Open on an open port does not call the library.
    EXPECT_EQ(1, transport.Open());
    EXPECT_EQ(L"", controls.TakeJournal());

    EXPECT_EQ(1, transport.Close());
    // Close undoes Open in reverse: it unlocks first, then closes the same URI.
    EXPECT_EQ(L"Unlock|Close pipe://KV/QRNPRT005", controls.TakeJournal());
    EXPECT_EQ(0, transport.IsOpen());
    EXPECT_EQ(0, transport.GetHandle());

    // A second Close still reports success and calls nothing.
    EXPECT_EQ(1, transport.Close());
    EXPECT_EQ(L"", controls.TakeJournal());
}

TEST_F(PortHandlerTest, RefusedLockUnlocksAndClosesAgain) {
    PORTCONFIG config = PortHandlerConfig(1, 1);
    transport.SetConfig(&config);
    // A nonzero lock result counts as a refusal. Open then unlocks and closes what it opened, and
    // reports 0 with no handle left.
    controls.SetLockResult(5);
    controls.TakeJournal();

    EXPECT_EQ(0, transport.Open());
    EXPECT_EQ(L"Open pipe://KV/QRNPRT001|Lock 2000|Unlock|Close pipe://KV/QRNPRT001",
              controls.TakeJournal());
    EXPECT_EQ(0, transport.IsOpen());
    EXPECT_EQ(0, transport.GetHandle());
}

TEST_F(PortHandlerTest, RefusedOpenLeavesNothingOpen) {
    controls.RefuseUri(L"pipe://KV/QRNPRT001");
    EXPECT_EQ(0, transport.Open());
    EXPECT_EQ(0, transport.IsOpen());
    EXPECT_EQ(0, transport.GetHandle());
}

TEST_F(PortHandlerTest, PortNameLookedUpInTheLibraryList) {
    struct Case {
        int32_t port;
        const wchar_t* listed;
        const wchar_t* name;
    } cases[] = {
        // port number, the library's list, port name afterwards
        {2, L"A|LONGERNAME7|MID", L"MID"},
        {0, L"A|LONGERNAME7|MID", L"A"},
        {3, L"A|LONGERNAME7|MID", L"QRNPRT001"}, // past the end: unchanged
        // A name longer than the port name holds is not cut to another name.
        {1, L"A|PORT_NAME_OF_FORTY_CHARACTERS_XXXXXXXXX", L"QRNPRT001"},
        {1, L"A|PORT_NAME_OF_THIRTYONE_CHARSX", L"PORT_NAME_OF_THIRTYONE_CHARSX"},
    };
    // The list is '|'-separated and the port number indexes it from 0. Port 2 gives MID, port 0
    // gives A, and port 3 runs past the three names and keeps the default. Of the two long names,
    // the longer is refused whole so the default stays, and the shorter is taken as it is.
    for (const auto& c : cases) {
        // A fresh transport for each case, so no name found by an earlier case remains.
        TKVPH fresh{PORT_PORT_HANDLER};
        fresh.LoadLibraryOnce();
        DraxoControls library;
        library.SetPorts(c.listed);
        library.TakeJournal();
        PORTCONFIG config = PortHandlerConfig(0, c.port);
        EXPECT_EQ(1, fresh.SetConfig(&config));
        EXPECT_STREQ(c.name, fresh.PortName()) << "port " << c.port;
        // With directIo 0, SetConfig looks the name up itself: it opens the base pipe URI, asks
        // once for the list and closes it again.
        EXPECT_EQ(L"Open pipe://KV|Ioctl 40070002 0|Close pipe://KV", library.TakeJournal());
    }
}

// Configured before anything used the library (as at start-up): the record
// is kept and the list is asked for once the first Open has loaded it.
TEST_F(PortHandlerTest, APortNameLookUpBeforeTheLibraryIsLoadedWaitsForOpen) {
    // This transport has not loaded the library itself, although the fixture's transport has it in
    // the process; the lookup waits for this transport's own load.
    TKVPH fresh{PORT_PORT_HANDLER};
    controls.SetPorts(L"A|LONGERNAME7|MID");
    controls.TakeJournal();
    PORTCONFIG config = PortHandlerConfig(0, 2);
    EXPECT_EQ(1, fresh.SetConfig(&config));
    // Until Open, the name stays the default.
    EXPECT_STREQ(L"QRNPRT001", fresh.PortName());
    EXPECT_EQ(L"", controls.TakeJournal()) << "nothing asked before Open";
    EXPECT_EQ(1, fresh.Open());
    EXPECT_STREQ(L"MID", fresh.PortName());
    std::wstring journal = controls.TakeJournal();
    // The journal must begin with the list lookup, and the port is then opened under the looked-up
    // name MID, not QRNPRT001.
    EXPECT_EQ(0u, journal.find(L"Open pipe://KV|Ioctl 40070002 0|Close pipe://KV|Open pipe://KV/MID"))
        << std::string(journal.begin(), journal.end());
    fresh.Close();
}

TEST_F(PortHandlerTest, PortNameListOverTcpAndAFailedListOpen) {
    controls.SetPorts(L"X|Y");
    uint8_t ip[4] = {127, 0, 0, 9};
    PORTCONFIG config = PortHandlerConfig(0, 1, ip);
    controls.TakeJournal();
    EXPECT_EQ(1, transport.SetConfig(&config));
    EXPECT_STREQ(L"Y", transport.PortName());
    EXPECT_EQ(L"Open tcp://127.0.0.9/KV/|Ioctl 40070002 0|Close tcp://127.0.0.9/KV/",
              controls.TakeJournal());

    controls.RefuseUri(L"tcp://127.0.0.9/KV/");
    config.ComPort = 0;
    // With the list URI refused, SetConfig still returns 1 and keeps the name found before:
    // neither X nor the default.
    EXPECT_EQ(1, transport.SetConfig(&config));
    EXPECT_STREQ(L"Y", transport.PortName());
}

TEST_F(PortHandlerTest, WriteOnAClosedPortDoesNotCallTheLibrary) {
    int written = -1;
    const BYTE data[] = {1, 2, 3};
    controls.TakeJournal();
    // A closed port refuses the write, sets written to 0 and never reaches the library.
    EXPECT_EQ(0, transport.Write(0, data, 3, &written));
    EXPECT_EQ(0, written);
    EXPECT_EQ(L"", controls.TakeJournal());
}

TEST_F(PortHandlerTest, BytesSentComeBackThroughTheLibrarysThread) {
    PORTCONFIG config = PortHandlerConfig(1, 2, {192, 168, 192, 168}, 10, 2000);
    transport.SetConfig(&config);
    ASSERT_EQ(1, transport.Open());
    controls.TakeJournal();

    const BYTE ping[] = {'P', 'I', 'N', 'G'};
    int written = -1;
    EXPECT_EQ(1, transport.Write(7, ping, 4, &written));
    EXPECT_EQ(4, written);
    EXPECT_EQ(L"SendReceive 4 2040", controls.TakeJournal()); // 4 x 10 + 2000 ms

    // The echo arrives on the library's own thread.
    for (int i = 0; i < 5000 && transport.GetReceivedCount() < 4; ++i)
        Sleep(1);
    // The wait above polls up to 5000 times with a 1 ms sleep; after it, all four echoed bytes
    // must be queued.
    ASSERT_EQ(4, transport.GetReceivedCount());

    BYTE buffer[10] = {};
    int got = -1;
    EXPECT_EQ(1, transport.Read(buffer, 10, &got));
    EXPECT_EQ(4, got);
    EXPECT_EQ(0, std::memcmp(buffer, ping, 4));
    // Read takes everything queued, 4 bytes into a 10-byte buffer, which leaves the count at 0.
    EXPECT_EQ(0, transport.GetReceivedCount());

    EXPECT_EQ(1, transport.Read(buffer, 10, &got)); // nothing waiting: still 1
    EXPECT_EQ(0, got);
    EXPECT_EQ(1, transport.Close());
}

TEST_F(PortHandlerTest, UnreadBytesNeverReachTheNextConversation) {
    PORTCONFIG config = PortHandlerConfig(1, 2, {192, 168, 192, 168}, 10, 2000);
    transport.SetConfig(&config);
    const BYTE late[] = {'L', 'A', 'T', 'E'};
    int written = -1;
    // Two rounds: the first empties the echo with ClearReceive before Close, and the second leaves
    // it queued so that Close alone must discard it.
    for (const char* ending : {"ClearReceive", "Close"}) {
        ASSERT_EQ(1, transport.Open()) << ending;
        ASSERT_EQ(1, transport.Write(0, late, 4, &written)) << ending;
        for (int i = 0; i < 5000 && transport.GetReceivedCount() < 4; ++i)
            Sleep(1);
        ASSERT_EQ(4, transport.GetReceivedCount()) << ending;
        if (std::string(ending) == "ClearReceive") {
            transport.ClearReceive();
            EXPECT_EQ(0, transport.GetReceivedCount()) << ending;
        }
        EXPECT_EQ(1, transport.Close()) << ending;
        // Checked after Close in both rounds, so unread bytes never carry into the next Open.
        EXPECT_EQ(0, transport.GetReceivedCount()) << ending;
    }
}

// Past the receive bound the callback refuses what the library delivers;
// the loss is never silent: the library gets a nonzero result and the next
// Read fails. The bytes queued before the gap still come, and the next
// conversation starts clean.
TEST_F(PortHandlerTest, BytesRefusedAtTheReceiveBoundMakeTheNextReadFail) {
    PORTCONFIG config = PortHandlerConfig(1, 2, {192, 168, 192, 168}, 0, 2000);
    transport.SetConfig(&config);
    ASSERT_EQ(1, transport.Open());
    // The flood fills the receive queue exactly to the bound and is still accepted; the next block
    // is the one refused.
    const int bound = 256 * 1024;
    std::vector<BYTE> flood(bound, 'F');
    int delivered = controls.Deliveries();
    int written = -1;
    ASSERT_EQ(1, transport.Write(0, flood.data(), bound, &written));
    for (int i = 0; i < 5000 && controls.Deliveries() == delivered; ++i)
        Sleep(1);
    ASSERT_EQ(bound, transport.GetReceivedCount());

    delivered = controls.Deliveries();
    const BYTE more[] = {'M', 'O', 'R', 'E'};
    ASSERT_EQ(1, transport.Write(0, more, 4, &written));
    // The refused block leaves the received count unchanged, so only the delivery count shows that
    // it arrived.
    for (int i = 0; i < 5000 && controls.Deliveries() == delivered; ++i)
        Sleep(1);
    int32_t result = 0;
    // Exactly one delivery came after the flood, and the callback gave it a nonzero result.
    ASSERT_EQ(delivered + 1, controls.Deliveries(&result));
    EXPECT_NE(0, result) << "the library is told the block was not taken";
    EXPECT_EQ(bound, transport.GetReceivedCount());

    BYTE buffer[16] = {};
    int got = -1;
    // The first Read after the gap fails and returns nothing, even with bytes queued. The failure
    // is reported once, and the following Read yields the first 16 queued bytes.
    EXPECT_EQ(0, transport.Read(buffer, 16, &got)) << "the read after the gap fails";
    EXPECT_EQ(0, got);
    EXPECT_EQ(1, transport.Read(buffer, 16, &got)) << "once";
    EXPECT_EQ(16, got);
    EXPECT_EQ('F', buffer[15]);

    EXPECT_EQ(1, transport.Close());
    // Close clears both the queued bytes and the pending failure, so the read on the new
    // conversation succeeds with 0 bytes.
    ASSERT_EQ(1, transport.Open());
    EXPECT_EQ(1, transport.Read(buffer, 16, &got)) << "a new conversation starts clean";
    EXPECT_EQ(0, got);
    EXPECT_EQ(1, transport.Close());
}

// None of these calls touches the library. The block sizes are stored and returned unchanged; the
// others give fixed values.
TEST_F(PortHandlerTest, ConstantAnswers) {
    EXPECT_EQ(0, transport.SendDeviceControl());
    EXPECT_EQ(1, transport.IsReady());
    EXPECT_EQ(0, transport.GetSendPending());
    EXPECT_EQ(0, transport.SetFlowControlBypass(1));
    EXPECT_EQ(1, transport.SetSendBlockSize(77));
    EXPECT_EQ(77, transport.GetSendBlockSize());
    EXPECT_EQ(1, transport.SetReceiveBlockSize(99));
    EXPECT_EQ(99, transport.GetReceiveBlockSize());
}

TEST_F(PortHandlerTest, ListingShowsEachPortWithItsProperties) {
    controls.SetPorts(L"QRNPRT001|QRNPRT002|QRNPRT003|QRNPRT004");
    controls.SetProperty(L"QRNPRT001", L"PortType", L"USB");
    controls.SetProperty(L"QRNPRT001", L"PortName", L"QRNPRT001");
    controls.SetProperty(L"QRNPRT001", L"ModelName", L"KV-X7310V");
    // No ModelName: the identified model is shown instead.
    controls.SetProperty(L"QRNPRT002", L"PortType", L"LPT");
    controls.SetProperty(L"QRNPRT002", L"PortName", L"QRNPRT002");
    controls.SetProperty(L"QRNPRT002", L"Id.ModelName", L"KV-X7310IV");
    // No PortType: the line ends early.
    controls.SetProperty(L"QRNPRT003", L"PortName", L"QRNPRT003");
    // The property URI does not open.
    controls.RefuseUri(L"pipe://KV/QRNPRT004/");

    // Each port gets one line and is queried at its property URI with a trailing slash. When all
    // its properties come back, the line shows type, name and model, followed by a blank line.
    // Without PortType the line stops after the name, as it does when the property URI does not
    // open.
    EXPECT_EQ("  PortHandler pipe  QRNPRT001    USB  QRNPRT001  KV-X7310V\n\n"
              "  PortHandler pipe  QRNPRT002    LPT  QRNPRT002  KV-X7310IV\n\n"
              "  PortHandler pipe  QRNPRT003  \n"
              "  PortHandler pipe  QRNPRT004  \n",
              Listing());
    std::wstring journal = controls.TakeJournal();
    EXPECT_NE(std::wstring::npos,
              journal.find(L"Open pipe://KV/QRNPRT001/|Ioctl 4007000B 18 PortType|"
                           L"Ioctl 4007000B 18 PortName|Ioctl 4007000B 20 ModelName|"
                           L"Close pipe://KV/QRNPRT001/"))
        << std::string(journal.begin(), journal.end());
    // The fallback is a real query: Id.ModelName is asked of the library for the port that has no
    // ModelName.
    EXPECT_NE(std::wstring::npos, journal.find(L"Ioctl 4007000B 26 Id.ModelName"));
}

TEST_F(PortHandlerTest, ListingOverTcpFollowsThePipeListing) {
    controls.SetPorts(L"QRNPRT001");
    controls.SetProperty(L"QRNPRT001", L"PortType", L"NET");
    controls.SetProperty(L"QRNPRT001", L"PortName", L"QRNPRT001");
    controls.SetProperty(L"QRNPRT001", L"ModelName", L"KV-X7310V");
    uint8_t ip[4] = {127, 0, 0, 1};
    PORTCONFIG config = PortHandlerConfig(1, 1, ip);
    transport.SetConfig(&config);

    // With an address configured, the pipe listing comes first. A tcp line follows for each port,
    // with the address after the name and the properties on the next line.
    EXPECT_EQ("  PortHandler pipe  QRNPRT001    NET  QRNPRT001  KV-X7310V\n\n"
              "  PortHandler tcp   QRNPRT001  127.0.0.1\n"
              "  NET  QRNPRT001  KV-X7310V\n\n",
              Listing());
}

TEST(PortHandlerInstall, PortCreateMakerBuildsThePortHandlerTransport) {
    // Installing registers a maker for PORT_PORT_HANDLER. The object it makes is a TKVPH reached
    // through the TKVCCC base, and it is deleted through that base.
    InstallPortHandlerTransport();
    TransportMaker maker = GetTransportMaker(PORT_PORT_HANDLER);
    ASSERT_NE(nullptr, maker);
    TKVCCC* made = maker(PORT_PORT_HANDLER);
    EXPECT_NE(nullptr, dynamic_cast<TKVPH*>(made));
    EXPECT_EQ(PORT_PORT_HANDLER, made->GetPortType());
    delete made;
}

} // namespace
