// Frames no client of ours sends: each is dropped and counted, changes nothing, and leaves the
// connection (or, for an oversized frame, at least the server) working.
#include "RawSocket.h"
#include "ServerFixture.h"
#include "SqliteQuery.h"

#include "common/ProtocolNames.h"
#include <chrono>
#include <random>
#include <thread>

namespace tw {
namespace {

using Hostile = ServerFixture;

/// The header a logged-in device would write.
std::vector<uint8_t> headerOf(const TestClient& c, int command)
{
    Msg h;
    h.i16(key::COMMAND, command)
        .i32(key::USER_ID, c.userId)
        .i32(key::SEQUENCE, c.sequence)
        .str(key::SESSION, c.session);
    return h.b;
}

std::vector<uint8_t> renameTo(const TestClient& c, const std::string& name)
{
    Msg m;
    m.str(key::NAME, name).bin(key::HEADER, headerOf(c, 13));
    return m.b;
}

/// The name the server holds, read back through a refused rename.
std::string nameOf(TestClient& c)
{
    c.send(cmd::CHANGE_NAME, Msg().str(key::NAME, ""));
    const auto f = c.receiveCommand(cmd::CHANGE_NAME);
    return f ? f->record(key::OWN_RECORD).str(wire::user::NAME) : "<no reply>";
}

TEST_F(Hostile, DamagedFramesAreDroppedAndChangeNothing)
{
    auto c = loggedIn();
    c->send(cmd::CHANGE_NAME, Msg().str(key::NAME, "Good"));
    ASSERT_TRUE(c->receiveCommand(cmd::CHANGE_NAME));

    std::mt19937 rng(7);
    std::vector<uint8_t> noise(4000);
    for (auto& b : noise)
        b = uint8_t(rng());

    std::vector<uint8_t> bomb = renameTo(*c, "Bomb");
    bomb.resize(3'000'000, 0); // inflates far beyond the message limit from a few kilobytes

    Msg unknownTag;
    unknownTag.str(key::NAME, "Tag").raw({0, 0, 0, 5, 42, 1, 2, 3}).bin(key::HEADER, headerOf(*c, 13));

    std::vector<uint8_t> header = headerOf(*c, 13);
    Msg truncatedHeader;
    truncatedHeader.str(key::NAME, "Cut").bin(key::HEADER, std::vector<uint8_t>(header.begin(), header.end() - 3));

    Msg noHeader;
    noHeader.str(key::NAME, "NoHead");

    Msg emptyArray;
    emptyArray.str(key::NAME, "Array").raw({0, 0, 0, 6, 9, 4, 0, 0}).bin(key::HEADER, headerOf(*c, 13));

    std::vector<uint8_t> cutEntry = renameTo(*c, "Short");
    cutEntry.erase(cutEntry.end() - 2, cutEntry.end()); // the header's bytes end early

    const std::vector<uint8_t> gzipMagic = {0x1f, 0x8b, 0x08, 0x00, 0, 0, 0, 0, 0, 3, 0xde, 0xad, 0xbe, 0xef};
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        bool text;
    };
    const Case cases[] = {
        {"bad gzip", gzipMagic, false},
        {"noise", noise, false},
        {"empty frame", {}, false},
        {"bomb", gzip(bomb), false},
        {"unknown tag", gzip(unknownTag.b), false},
        {"truncated header", gzip(truncatedHeader.b), false},
        {"no header", gzip(noHeader.b), false},
        {"array of no elements", gzip(emptyArray.b), false},
        {"entry cut short", gzip(cutEntry), false},
        {"text frame", {'h', 'i', ' ', 0x7b, 0x7d}, true},
        {"uncompressed", renameTo(*c, "Plain"), false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        c->sendRaw(k.payload, k.text);
        // Nothing answers the dropped frame: the next frame is the keep-alive's.
        c->send(cmd::KEEP_ALIVE);
        const auto f = c->receive();
        ASSERT_TRUE(f) << "the connection survives";
        EXPECT_EQ(f->command(), cmd::KEEP_ALIVE);
    }
    EXPECT_EQ(nameOf(*c), "Good");
    const auto& stats = server->stats();
    EXPECT_EQ(stats.textFrames.load(), 1u);
    EXPECT_EQ(stats.badCompression.load(), 5u); // bad gzip, noise, empty, bomb, uncompressed
    EXPECT_EQ(stats.badMessage.load(), 5u);

    // A zlib stream is as good as gzip.
    c->sendRaw(zlibCompress(renameTo(*c, "Zlib")));
    const auto renamed = c->receiveCommand(cmd::CHANGE_NAME);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->record(key::OWN_RECORD).str(wire::user::NAME), "Zlib");
}

TEST_F(Hostile, OversizedFramesAndBrokenTextCloseOnlyTheirConnection)
{
    auto other = loggedIn();
    other->send(cmd::CHANGE_NAME, Msg().str(key::NAME, "Other"));
    ASSERT_TRUE(other->receiveCommand(cmd::CHANGE_NAME));

    // A WebSocket message cannot be skipped: one above the read limit ends its connection.
    auto big = loggedIn();
    std::mt19937 rng(3);
    std::vector<uint8_t> bytes(2 * 1024 * 1024);
    for (auto& b : bytes)
        b = uint8_t(rng());
    big->sendRaw(bytes);
    EXPECT_TRUE(big->waitClosed(5000));
    // No frame of a device comes near 4 KiB: a connection buffers no more than that.
    auto fiveK = loggedIn();
    fiveK->sendRaw(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5000));
    EXPECT_TRUE(fiveK->waitClosed(5000));
    // The server counts the frame when its read ends, which may be just after the peer saw the close.
    for (int i = 0; i < 500 && server->stats().oversized.load() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server->stats().oversized.load(), 2u);

    // A text frame that is not UTF-8 breaks the WebSocket protocol itself.
    auto text = loggedIn();
    text->sendRaw(gzip(renameTo(*text, "Text")), true);
    EXPECT_TRUE(text->waitClosed(5000));

    other->send(cmd::KEEP_ALIVE);
    EXPECT_TRUE(other->receive());
    EXPECT_EQ(nameOf(*other), "Other");
    EXPECT_GT(loggedIn()->userId, 0);
}

const std::string UPGRADE = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

/// A WebSocket connection made by hand from `source`, upgraded; -1 when the upgrade failed.
int upgradedFrom(const char* source, int port)
{
    const int fd = connectFrom(source, port);
    if (fd < 0 || !sendAll(fd, UPGRADE))
        return -1;
    std::string answer;
    char c;
    while (answer.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
        answer += c;
    if (answer.rfind("HTTP/1.1 101", 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// A whole client frame (masked with a zero key, so the payload stands as it is).
std::string clientFrame(uint8_t opcode, const std::string& payload)
{
    std::string f;
    f += char(0x80 | opcode);
    f += char(0x80 | payload.size()); // below 126 bytes
    f.append(4, '\0');
    return f + payload;
}

/// The start of a binary message of 100 bytes: its header and a first byte, and the rest.
const std::string MESSAGE_START = clientFrame(2, std::string(100, 'x')).substr(0, 7);
const std::string MESSAGE_REST(99, 'x');

// A message begun must be whole within the message time, and so must the upgrade request:
// bytes that trickle in do not extend either.
class MessageDeadline : public ServerFixture {
protected:
    void adjust(srv::Config& c) override { c.messageTimeoutMs = 700; }
};

TEST_F(MessageDeadline, ATrickledMessageOrUpgradeIsCutAtItsDeadline)
{
    const int message = upgradedFrom("127.0.0.2", server->wsPort());
    ASSERT_GE(message, 0);
    ASSERT_TRUE(sendAll(message, MESSAGE_START));
    const int64_t messageClosedAfter = trickle(message, MESSAGE_REST, 100);
    EXPECT_GE(messageClosedAfter, 0) << "a byte every 100 ms kept the message open for 10 s";
    EXPECT_LT(messageClosedAfter, 3000);

    const int upgrade = connectFrom("127.0.0.2", server->wsPort());
    ASSERT_GE(upgrade, 0);
    const int64_t upgradeClosedAfter = trickle(upgrade, UPGRADE, 100);
    EXPECT_GE(upgradeClosedAfter, 0) << "the upgrade request was served after all";
    EXPECT_LT(upgradeClosedAfter, 3000);
    ::close(message);
    ::close(upgrade);

    // A device that sends its frames whole is not touched by the short message time.
    auto c = loggedIn();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    c->send(0);
    EXPECT_TRUE(c->receiveCommand(0));
}

// The idle limit counts from the last whole message, not from the last byte.
class IdleFromWholeMessages : public ServerFixture {
protected:
    void adjust(srv::Config& c) override { c.idleTimeoutMs = 1000; }
};

TEST_F(IdleFromWholeMessages, BytesOfAnUnfinishedMessageKeepNoConnectionAlive)
{
    const int fd = upgradedFrom("127.0.0.2", server->wsPort());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, clientFrame(1, "hi"))); // a whole (text) message
    ASSERT_TRUE(sendAll(fd, MESSAGE_START));
    const int64_t closedAfter = trickle(fd, MESSAGE_REST, 100);
    EXPECT_GE(closedAfter, 0) << "a byte every 100 ms kept the connection alive for 10 s";
    EXPECT_LT(closedAfter, 3000);
    ::close(fd);
}

// The game port shares itself out per address: one address cannot take every connection, nor
// hold many upgrades it never finishes.
class GamePortShares : public ServerFixture {
protected:
    // 16 connections per address, 8 of them upgrading at once.
    void adjust(srv::Config& c) override { c.maxConnections = 40; }
};

TEST_F(GamePortShares, UnfinishedUpgradesFromOneAddressLeaveRoomForOthers)
{
    std::vector<int> unfinished;
    for (int i = 0; i < 60; ++i) {
        const int fd = connectFrom("127.0.0.2", server->wsPort());
        ASSERT_GE(fd, 0);
        sendAll(fd, "GET / HTTP/1.1\r\n");
        unfinished.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int open = 0;
    for (int fd : unfinished)
        open += closedByServer(fd) ? 0 : 1;
    EXPECT_EQ(open, 8) << "upgrades one address may have under way";

    // Fresh devices from another address log in; that address too holds only its share.
    std::vector<std::unique_ptr<TestClient>> devices;
    int loggedInCount = 0;
    for (int i = 0; i < 20; ++i) {
        auto c = std::make_unique<TestClient>();
        if (c->connect(server->wsPort()) && c->login("1.2.0"))
            ++loggedInCount;
        devices.push_back(std::move(c));
    }
    EXPECT_EQ(loggedInCount, 16);
    for (int fd : unfinished)
        ::close(fd);
}

/// Players in the database, read with a connection of the test's own.
int64_t playerRows(const std::string& database)
{
    return queryInt(database, "SELECT COUNT(*) FROM users");
}

// A new player is written with its confirmed login: logins never confirmed leave no row, and
// their ids are given up after an hour.
TEST_F(Hostile, PlayersWhoNeverConfirmALoginLeaveNoRowAndLapseAfterAnHour)
{
    auto kept = loggedIn();
    std::vector<std::unique_ptr<TestClient>> halfway;
    for (int i = 0; i < 3; ++i) {
        halfway.push_back(client());
        halfway.back()->send(cmd::LOGIN, Msg().str(key::VERSION, "1.2.0"));
        const auto reply = halfway.back()->receiveCommand(cmd::LOGIN);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status(), status::OK);
        halfway.back()->userId = reply->record(key::OWN_RECORD).num(wire::user::ID);
    }
    EXPECT_EQ(playerRows(config.database), 1);

    clock.advanceMillis(59 * 60 * 1000); // not an hour yet
    kept->send(cmd::KEEP_ALIVE);
    ASSERT_TRUE(kept->receiveCommand(cmd::KEEP_ALIVE));
    EXPECT_EQ(playerRows(config.database), 1);
    clock.advanceMillis(2 * 60 * 1000);
    kept->send(cmd::KEEP_ALIVE);
    ASSERT_TRUE(kept->receiveCommand(cmd::KEEP_ALIVE));
    EXPECT_EQ(playerRows(config.database), 1);

    // A late confirmation of a lapsed id starts the device over; the confirmed player stays.
    halfway[0]->send(cmd::CONFIRM_LOGIN);
    const auto late = halfway[0]->receiveCommand(cmd::CONFIRM_LOGIN);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->status(), status::NOT_LOGGED_IN);
    auto back = client();
    back->userId = kept->userId;
    back->session = kept->session;
    ASSERT_TRUE(back->login());
    EXPECT_EQ(back->userId, kept->userId);
}

class NewPlayerBound : public ServerFixture {
protected:
    void adjust(srv::Config& c) override { c.newPlayersPerMinute = 3; }
};

TEST_F(NewPlayerBound, OneAddressCreatesOnlySoManyNewPlayersAMinute)
{
    std::vector<std::unique_ptr<TestClient>> devices;
    for (int i = 0; i < 3; ++i)
        devices.push_back(loggedIn());
    auto refused = client();
    refused->send(cmd::LOGIN, Msg().str(key::VERSION, "1.2.0"));
    const auto reply = refused->receiveCommand(cmd::LOGIN);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status(), status::REFUSED);
    EXPECT_FALSE(reply->body.has(key::OWN_RECORD));
    EXPECT_EQ(playerRows(config.database), 3);

    // Returning players are not new players.
    auto back = client();
    back->userId = devices[0]->userId;
    back->session = devices[0]->session;
    ASSERT_TRUE(back->login());
    EXPECT_EQ(back->userId, devices[0]->userId);

    clock.advanceMillis(60'000);
    auto later = client();
    const auto admitted = later->login();
    ASSERT_TRUE(admitted);
    EXPECT_EQ(admitted->status(), status::OK);
    EXPECT_EQ(playerRows(config.database), 4);
}

} // namespace
} // namespace tw
