// WebSocketClient against local servers: the event order the delegate sees, echo of frames,
// every way a connection ends, the message size limit, and destruction at awkward moments.
#include "engine/net/WebSocketClient.h"

#include "Pump.h"
#include "TestServers.h"
#include "engine/core/Log.h"
#include "engine/core/TaskQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using eng::WebSocketErrorKind;
using eng::WebSocketState;

namespace {

const char* kindName(WebSocketErrorKind k)
{
    switch (k) {
    case WebSocketErrorKind::BadAddress:
        return "bad-address";
    case WebSocketErrorKind::ConnectFailed:
        return "connect-failed";
    case WebSocketErrorKind::Timeout:
        return "timeout";
    case WebSocketErrorKind::MessageTooBig:
        return "too-big";
    case WebSocketErrorKind::ConnectionLost:
        return "lost";
    }
    return "?";
}

/// Records every event as a short word; `hook` runs after each one (to destroy the client).
struct Recorder : eng::WebSocketDelegate {
    std::vector<std::string> events;
    std::vector<std::vector<std::uint8_t>> messages;
    std::vector<bool> binary;
    std::function<void(const std::string&)> hook;

    // Checks that the callback runs on the main thread and that readyState() has already changed
    // when the delegate hears of it. onMessage and onError pass the current state as expected, so
    // they demand no particular one.
    void record(eng::WebSocketClient& ws, std::string event, WebSocketState expected)
    {
        EXPECT_TRUE(eng::mainQueue().isMainThread()) << event;
        if (event != "close")
            EXPECT_EQ(ws.readyState(), expected) << event;
        else
            EXPECT_EQ(ws.readyState(), WebSocketState::Closed);
        // The event is stored before the hook runs, and ws is not used after it, because the hook
        // may have destroyed the client.
        events.push_back(event);
        if (hook)
            hook(event);
    }
    void onOpen(eng::WebSocketClient& ws) override { record(ws, "open", WebSocketState::Open); }
    void onMessage(eng::WebSocketClient& ws, std::span<const std::uint8_t> data, bool isBinary) override
    {
        // The span is copied, since the tests compare the bytes after the callback has returned.
        // Both lists grow before record(), so a hook finds the message under the same index in
        // each.
        messages.emplace_back(data.begin(), data.end());
        binary.push_back(isBinary);
        record(ws, "message", ws.readyState());
    }
    void onClose(eng::WebSocketClient& ws) override { record(ws, "close", WebSocketState::Closed); }
    void onError(eng::WebSocketClient& ws, const eng::WebSocketError& e) override
    {
        record(ws, std::string("error:") + kindName(e.kind), ws.readyState());
    }
    bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
    bool closed() const { return has("close"); }
};

using Events = std::vector<std::string>;

class WebSocketClientTest : public ::testing::Test {
protected:
    // record() relies on this: the thread that runs the test has to count as the main one for
    // isMainThread() to hold.
    void SetUp() override { eng::mainQueue().bindToCurrentThread(); }

    std::string local(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

    /// Starts `ws` towards the echo server and waits for it to open.
    void open(eng::WebSocketClient& ws, Recorder& rec, const std::string& address)
    {
        ASSERT_TRUE(ws.init(rec, address));
        EXPECT_EQ(ws.readyState(), WebSocketState::Connecting);
        // Waits for any event, not just "open", so a failed connect ends the wait and shows its
        // events in the comparison below.
        ASSERT_TRUE(nettest::pumpUntil([&] { return !rec.events.empty(); }));
        ASSERT_EQ(rec.events, Events{"open"});
    }

    static std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
    static bool sendCommand(eng::WebSocketClient& ws, std::string_view cmd) { return ws.sendText(cmd); }

    // GoogleTest builds a new fixture for each test, so each has its own server and port. Clients
    // are locals of the test body and go before the server does.
    nettest::WebSocketServer server;
};

TEST_F(WebSocketClientTest, OpensWithEveryAddressForm)
{
    const std::string port = std::to_string(server.port());
    for (const std::string& address :
        {"127.0.0.1:" + port, "ws://127.0.0.1:" + port, "WS://127.0.0.1:" + port + "/game?x=1", "localhost:" + port}) {
        SCOPED_TRACE(address);
        Recorder rec;
        // Declared after rec so that it is destroyed first and its delegate outlives it.
        eng::WebSocketClient ws;
        open(ws, rec, address);
        EXPECT_EQ(ws.address(), address);
    }
}

TEST_F(WebSocketClientTest, EchoesFramesInOrderThenClosesCleanly)
{
    Recorder rec;
    eng::WebSocketClient ws;
    open(ws, rec, local(server.port()));

    // Holds every byte value once. An empty message, a short one and a long one follow it: content
    // and length both have to survive the echo.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    const std::vector<std::vector<std::uint8_t>> sent
        = {all, {}, bytes("second"), std::vector<std::uint8_t>(100'000, 7)};
    for (const auto& m : sent)
        EXPECT_TRUE(ws.send(m));
    EXPECT_TRUE(ws.sendText("as text"));
    ASSERT_TRUE(nettest::pumpUntil([&] { return rec.messages.size() == sent.size() + 1; }));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(rec.messages[i], sent[i]) << i;
        EXPECT_TRUE(rec.binary[i]) << i;
    }
    EXPECT_EQ(rec.messages.back(), bytes("as text"));
    EXPECT_FALSE(rec.binary.back());

    // close() changes the state and refuses further sends at once; the event itself arrives
    // through the pump.
    ws.close();
    EXPECT_EQ(ws.readyState(), WebSocketState::Closing);
    EXPECT_FALSE(ws.send(bytes("late")));
    ASSERT_TRUE(nettest::pumpUntil([&] { return rec.closed(); }));
    EXPECT_EQ(rec.events.back(), "close");
    EXPECT_FALSE(rec.has("error:lost"));
    ws.close(); // no effect once closed
    // Gives a second "close" event time to arrive before the count.
    nettest::pumpFor(50ms);
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "close"), 1);
}

TEST_F(WebSocketClientTest, HowTheServerEndsDecidesWhetherItIsAnError)
{
    struct Case {
        const char* command;
        Events tail;
    };
    const Case cases[] = {
        {"close", {"close"}}, // a close frame is an orderly end
        {"drop", {"error:lost", "close"}}, // a cut connection is not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        eng::LogCapture log;
        Recorder rec;
        eng::WebSocketClient ws;
        open(ws, rec, local(server.port()));
        ASSERT_TRUE(sendCommand(ws, c.command));
        ASSERT_TRUE(nettest::pumpUntil([&] { return rec.closed(); }));
        // For "drop" this gives open, error:lost, close; comparing the whole list also rules out
        // extra events.
        Events expected{"open"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(rec.events, expected);
        EXPECT_EQ(ws.readyState(), WebSocketState::Closed);
        EXPECT_FALSE(ws.send(bytes("after")));
        // Either ending is normal network behaviour, so a line at any level other than Info fails
        // the test.
        for (const auto& line : log.lines())
            EXPECT_EQ(line.first, eng::LogLevel::Info) << line.second;
    }
}

TEST_F(WebSocketClientTest, FailedConnectsReportErrorThenClose)
{
    nettest::SilentServer silent;
    eng::LogCapture log;
    struct Case {
        std::string address;
        const char* error;
    };
    const Case cases[] = {
        {local(nettest::closedPort()), "error:connect-failed"},
        {local(silent.port()), "error:timeout"}, // accepts TCP, never answers the handshake
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Recorder rec;
        eng::WebSocketClient ws;
        eng::WebSocketOptions options;
        // Shortens the wait for the silent server, whose handshake ends only by timeout.
        options.connectTimeoutMs = 300;
        ASSERT_TRUE(ws.init(rec, c.address, options));
        EXPECT_FALSE(ws.send(bytes("too early")));
        ASSERT_TRUE(nettest::pumpUntil([&] { return rec.closed(); }));
        // The extra parentheses keep the macro from splitting the braces at the comma.
        EXPECT_EQ(rec.events, (Events{c.error, "close"}));
    }
    // Shows that the timeout case got past TCP and really waited for the handshake.
    EXPECT_GE(silent.accepted(), 1);
    // Refused and timed out are what networks do; they are not errors of the program.
    for (const auto& line : log.lines())
        EXPECT_EQ(line.first, eng::LogLevel::Info) << line.second;
}

TEST_F(WebSocketClientTest, ServerThatRefusesTheUpgradeFailsTheConnect)
{
    nettest::HttpServer http; // answers the handshake with a plain 404
    eng::LogCapture log;
    Recorder rec;
    eng::WebSocketClient ws;
    // Without a path the client asks for "/", which is none of HttpServer's routes.
    ASSERT_TRUE(ws.init(rec, local(http.port())));
    ASSERT_TRUE(nettest::pumpUntil([&] { return rec.closed(); }));
    EXPECT_EQ(rec.events, (Events{"error:connect-failed", "close"}));
    EXPECT_EQ(log.count("failed"), 1); // worth a warning: the address is not a game server
}

// init returns false for a bad address, but the error and close events still follow once the queue
// is pumped. The failed attempt uses up the client: a good address is refused afterwards too.
TEST_F(WebSocketClientTest, UnusableAddressesAreReportedThroughTheQueue)
{
    for (const char* address :
        {"", "wss://127.0.0.1:4100", "http://127.0.0.1:80", "127.0.0.1:0", "127.0.0.1:70000", ":80"}) {
        SCOPED_TRACE(address);
        Recorder rec;
        eng::WebSocketClient ws;
        EXPECT_FALSE(ws.init(rec, address));
        EXPECT_TRUE(rec.events.empty()); // never from inside init
        ASSERT_TRUE(nettest::pumpUntil([&] { return rec.closed(); }));
        EXPECT_EQ(rec.events, (Events{"error:bad-address", "close"}));
        EXPECT_FALSE(ws.init(rec, local(server.port()))); // a client starts once
    }
}

TEST_F(WebSocketClientTest, CloseWhileConnectingEndsQuietly)
{
    nettest::SilentServer silent;
    Recorder rec;
    eng::WebSocketClient ws;
    ASSERT_TRUE(ws.init(rec, local(silent.port())));
    // The server has accepted but will not answer, so close() lands in the middle of the
    // handshake.
    ASSERT_TRUE(nettest::pumpUntil([&] { return silent.accepted() > 0; }));
    ws.close();
    EXPECT_EQ(ws.readyState(), WebSocketState::Closing);
    ASSERT_TRUE(nettest::pumpUntil([&] { return rec.closed(); }));
    EXPECT_EQ(rec.events, Events{"close"});
}

TEST_F(WebSocketClientTest, CloseToAPeerThatNeverAnswersStillEnds)
{
    Recorder rec;
    eng::WebSocketClient ws;
    eng::WebSocketOptions options;
    options.connectTimeoutMs = 300; // also bounds the closing handshake
    ASSERT_TRUE(ws.init(rec, local(server.port()), options));
    ASSERT_TRUE(nettest::pumpUntil([&] { return rec.has("open"); }));
    ASSERT_TRUE(sendCommand(ws, "mute"));
    // Lets "mute" reach the server; from then on it reads nothing, so the close frame goes
    // unanswered and only the timeout can end the wait.
    nettest::pumpFor(20ms);
    ws.close();
    ASSERT_TRUE(nettest::pumpUntil([&] { return rec.closed(); }));
    // Only the last event is checked; an error before it is allowed.
    EXPECT_EQ(rec.events.back(), "close");
}

TEST_F(WebSocketClientTest, MessagesOverTwoMegabytesAreRefused)
{
    Recorder rec;
    eng::WebSocketClient ws;
    open(ws, rec, local(server.port()));
    const std::size_t limit = 2 * 1024 * 1024;
    // 2,097,152 bytes, exactly the limit, arrive whole. The next command asks for 2,097,153, which
    // ends the connection and delivers no part of the message.
    ASSERT_TRUE(sendCommand(ws, "send " + std::to_string(limit)));
    ASSERT_TRUE(nettest::pumpUntil([&] { return rec.messages.size() == 1; }));
    EXPECT_EQ(rec.messages[0].size(), limit);

    ASSERT_TRUE(sendCommand(ws, "send " + std::to_string(limit + 1)));
    ASSERT_TRUE(nettest::pumpUntil([&] { return rec.closed(); }));
    EXPECT_EQ(rec.events, (Events{"open", "message", "error:too-big", "close"}));
    EXPECT_EQ(rec.messages.size(), 1u);
}

TEST_F(WebSocketClientTest, DestroyingWhileBusyIsSilentAndSafe)
{
    nettest::SilentServer silent;
    // Each case leaves the worker in another phase: looking up a name, waiting for the
    // handshake, writing a large message, closing.
    const std::function<void(eng::WebSocketClient&, Recorder&)> phases[] = {
        [&](eng::WebSocketClient& ws, Recorder& rec) { ws.init(rec, "localhost:" + std::to_string(silent.port())); },
        [&](eng::WebSocketClient& ws, Recorder& rec) {
            ws.init(rec, local(silent.port()));
            nettest::pumpUntil([&] { return silent.accepted() > 0; });
        },
        [&](eng::WebSocketClient& ws, Recorder& rec) {
            open(ws, rec, local(server.port()));
            ws.send(std::vector<std::uint8_t>(1'500'000, 1));
            ws.send(bytes("more"));
        },
        [&](eng::WebSocketClient& ws, Recorder& rec) {
            open(ws, rec, local(server.port()));
            ws.send(bytes("echo me"));
            ws.close();
        },
    };
    for (std::size_t i = 0; i < std::size(phases); ++i) {
        SCOPED_TRACE(i);
        Recorder rec;
        auto ws = std::make_unique<eng::WebSocketClient>();
        phases[i](*ws, rec);
        // Events delivered so far, such as the "open" of the last two phases; the count must not
        // grow once the client is gone.
        const std::size_t seen = rec.events.size();
        // Sleeps instead of pumping, so whatever the worker posts stays in the queue. The pump
        // after reset() then runs with the client already destroyed, and nothing may reach rec.
        std::this_thread::sleep_for(20ms); // let the worker get going, and post if it will
        ws.reset();
        nettest::pumpFor(100ms);
        EXPECT_EQ(rec.events.size(), seen);
    }
}

TEST_F(WebSocketClientTest, DelegateMayDestroyTheClientInsideAnyCallback)
{
    nettest::SilentServer silent;
    struct Case {
        std::string trigger; // the event whose callback destroys the client
        std::string command; // what the test sends once open
        std::uint16_t port;
        int timeoutMs;
    };
    // Rows with a command send it on open to provoke the event: "drop" leads to error:lost,
    // "close" to an orderly end. The silent rows get theirs from the 200 ms timeout, which gives
    // error:timeout and then close, so both callbacks are tried as the destroying one.
    const Case cases[] = {
        {"open", "", server.port(), 10'000},
        {"message", "hello", server.port(), 10'000},
        {"error:lost", "drop", server.port(), 10'000},
        {"close", "close", server.port(), 10'000},
        {"error:timeout", "", silent.port(), 200},
        {"close", "", silent.port(), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger + " " + c.command);
        Recorder rec;
        auto ws = std::make_unique<eng::WebSocketClient>();
        // Captures ws by reference, so reset() inside the callback is visible to the wait below as
        // a null pointer. The hook belongs to rec, not to the client, and so survives the reset.
        rec.hook = [&](const std::string& event) {
            // Comes before the trigger check, since afterwards ws may be null.
            if (event == "open" && !c.command.empty())
                ws->sendText(c.command);
            if (event == c.trigger)
                ws.reset();
        };
        eng::WebSocketOptions options;
        options.connectTimeoutMs = c.timeoutMs;
        ASSERT_TRUE(ws->init(rec, local(c.port), options));
        ASSERT_TRUE(nettest::pumpUntil([&] { return ws == nullptr; }));
        // Time for events still queued at the destruction; any that got through would follow the
        // trigger in the list.
        nettest::pumpFor(50ms);
        EXPECT_EQ(rec.events.back(), c.trigger); // nothing after the destroying callback
    }
}

} // namespace
