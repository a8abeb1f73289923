// Battle starts handled a few at a time between the other frames: the game service on its own
// with links that record what it sends, so the test decides when the deferred starts run.
#include "TestClient.h"

#include "common/TempDir.h"

#include "server/core/Service.h"

#include "common/ProtocolNames.h"
#include <gtest/gtest.h>

namespace tw {
namespace {

using testutil::TempDir;

struct RecordingLink final : srv::Link {
    std::vector<Frame> frames;
    bool closed = false;

    void sendFrame(std::vector<uint8_t> payload) override
    {
        const auto bytes = inflate(payload);
        ASSERT_TRUE(bytes);
        Frame f;
        f.body = View(*bytes);
        f.header = View(f.body.bin(key::HEADER));
        frames.push_back(std::move(f));
    }
    void closeLink() override { closed = true; }
    std::string peerAddress() const override { return "test"; }

    std::vector<int> commands() const
    {
        std::vector<int> out;
        for (const Frame& f : frames)
            out.push_back(f.command());
        return out;
    }
};

struct Device {
    RecordingLink link;
    srv::Service::ConnId id = 0;
    int32_t userId = -1;

    void send(srv::Service& service, int command, Msg body = {})
    {
        Msg header;
        header.i16(key::COMMAND, command);
        if (userId > 0)
            header.i32(key::USER_ID, userId);
        header.str(key::SESSION, "-1");
        body.bin(key::HEADER, header.b);
        const auto frame = gzip(body.b);
        service.binaryFrame(id, frame.data(), frame.size());
    }
};

class Deferral : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        store = srv::openSqliteStore(dir.file("d.db"), error);
        ASSERT_TRUE(store) << error;
        config.battleRule = 10;
        service = std::make_unique<srv::Service>(config, *store, std::vector<srv::EncodedSheet>{});
        service->setDeferral([this] { ++scheduled; });
    }

    void logIn(Device& d)
    {
        d.id = service->opened(d.link);
        d.send(*service, cmd::LOGIN, Msg().str(key::VERSION, "1.0.0"));
        d.send(*service, cmd::CONFIRM_LOGIN);
        ASSERT_EQ(d.link.commands(), (std::vector<int>{cmd::LOGIN, cmd::CONFIRM_LOGIN}));
        d.userId = d.link.frames.back().userId();
        d.link.frames.clear();
    }

    /// a hosts, b joins: both logged in and paired (frame 18 each), frames cleared.
    void pair(Device& a, Device& b)
    {
        logIn(a);
        logIn(b);
        a.send(*service, cmd::BATTLE_JOIN);
        b.send(*service, cmd::BATTLE_JOIN);
        b.send(*service, cmd::FIND_OPPONENT);
        ASSERT_EQ(a.link.commands(), (std::vector<int>{cmd::BATTLE_JOIN, cmd::ROOM_CHANGED}));
        ASSERT_EQ(b.link.commands(), (std::vector<int>{cmd::BATTLE_JOIN, cmd::ROOM_CHANGED}));
        a.link.frames.clear();
        b.link.frames.clear();
    }

    /// Runs the deferred starts as the network thread would: again for as long as a run leaves
    /// some for later (a run is bounded in time, so a slow build may need several).
    void drainDeferred()
    {
        for (int before = scheduled - 1; scheduled != before && before < 1000;) {
            before = scheduled;
            service->runDeferred();
        }
    }

    TempDir dir;
    srv::Config config;
    std::unique_ptr<srv::Store> store;
    std::unique_ptr<srv::Service> service;
    int scheduled = 0;
};

TEST_F(Deferral, StartsWaitForTheirTurnAndEachConnectionKeepsItsOrder)
{
    Device a, b, c, d, e;
    pair(a, b);
    pair(c, d);
    logIn(e);

    // Two starts and a battle against the computer, each followed at once by more frames of the
    // same connection; nothing is handled before the deferred run, and one run is scheduled.
    a.send(*service, cmd::BATTLE_PLAY);
    a.send(*service, cmd::LEADERBOARD_BATTLE);
    a.send(*service, cmd::KEEP_ALIVE);
    c.send(*service, cmd::BATTLE_PLAY);
    e.send(*service, cmd::BATTLE_PLAY_BOT);
    e.send(*service, cmd::KEEP_ALIVE);
    b.send(*service, cmd::KEEP_ALIVE); // the guest's own frames are not held up
    EXPECT_EQ(scheduled, 1);
    EXPECT_TRUE(a.link.frames.empty());
    EXPECT_TRUE(e.link.frames.empty());
    EXPECT_EQ(b.link.commands(), (std::vector<int>{cmd::KEEP_ALIVE}));

    // The host c goes away before its start runs: its start is dropped with it, and its guest
    // is told of the room of one it now holds.
    service->closed(c.id);
    drainDeferred();
    ASSERT_EQ(a.link.commands(), (std::vector<int>{cmd::BATTLE_START, cmd::LEADERBOARD_BATTLE, cmd::KEEP_ALIVE}));
    for (std::size_t i = 1; i < a.link.frames.size(); ++i)
        EXPECT_EQ(a.link.frames[i].sequence(), a.link.frames[i - 1].sequence() + 1);
    ASSERT_EQ(b.link.commands(), (std::vector<int>{cmd::KEEP_ALIVE, cmd::BATTLE_START}));
    EXPECT_EQ(a.link.frames[0].body.bin(key::BOARD), b.link.frames[1].body.bin(key::BOARD));
    EXPECT_EQ(d.link.commands(), (std::vector<int>{cmd::ROOM_CHANGED})) << "back to waiting, no battle";
    ASSERT_EQ(e.link.commands(), (std::vector<int>{cmd::BATTLE_START, cmd::KEEP_ALIVE}));
    EXPECT_EQ(e.link.frames[0].body.num(key::BOT_OPPONENT), 1);

    // The battle is under way: a turn is handled at once.
    scheduled = 0;
    a.link.frames.clear();
    a.send(*service, cmd::BATTLE_TURN, Msg().bin(key::PAIR, {0, 0, 0, 0}));
    EXPECT_EQ(a.link.commands(), (std::vector<int>{cmd::BATTLE_TURN}));
    EXPECT_EQ(scheduled, 0);
}

TEST_F(Deferral, AConnectionThatDoesNotWaitForItsStartLosesTheSurplus)
{
    Device a, b;
    pair(a, b);
    a.send(*service, cmd::BATTLE_PLAY);
    for (int i = 0; i < 40; ++i)
        a.send(*service, cmd::KEEP_ALIVE);
    service->runDeferred();
    const auto commands = a.link.commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0], 20);
    EXPECT_EQ(commands.size(), 17u) << "the start and the 16 frames held behind it";
}

} // namespace
} // namespace tw
