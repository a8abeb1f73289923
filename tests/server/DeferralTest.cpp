// What waits and what does not: battle starts handled a few at a time between the other frames,
// and commands that need the store waiting for its own thread while turns go on. The game
// service on its own with links that record what it sends, so the test decides when the
// deferred starts and the store's replies run.
#include "TestClient.h"

#include "common/StoreDoubles.h"
#include "common/TempDir.h"

#include "board/cKovalo.h"

#include "server/core/Service.h"

#include "engine/core/Clock.h"

#include "common/ProtocolNames.h"
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
    /// some for later (a run handles one start).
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
    // One start a run, whatever else waits: a's now (with the frames held behind it), e's at
    // the next run.
    service->runDeferred();
    EXPECT_EQ(a.link.commands(), (std::vector<int>{20, 26, 0}));
    EXPECT_TRUE(e.link.frames.empty());
    EXPECT_EQ(scheduled, 2);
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

/// Takes `delayMs` for every call while it is set, as a distant or overloaded database would.
class SlowStore final : public testutil::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    std::atomic<int> delayMs{0};
    std::atomic<int> inCall{0}; ///< calls being slowed down now

protected:
    void before(const std::string&, int32_t) override
    {
        if (const int ms = delayMs.load()) {
            ++inCall;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            --inCall;
        }
    }
};

class StoreThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        store = srv::openSqliteStore(dir.file("s.db"), error);
        ASSERT_TRUE(store) << error;
        slow = std::make_unique<SlowStore>(*store);
        queue = std::make_unique<srv::StoreQueue>(*slow);
        queue->startThread(replies.post());
        config.battleRule = 10;
        service = std::make_unique<srv::Service>(config, *queue, std::vector<srv::EncodedSheet>{});
    }
    void TearDown() override
    {
        queue->stopThread();
        service.reset();
    }

    /// Runs the store's replies on this thread (the network thread) until `d` has `n` frames.
    bool await(Device& d, std::size_t n)
    {
        return replies.runUntil([&] { return d.link.frames.size() >= n; });
    }

    void logIn(Device& d)
    {
        d.id = service->opened(d.link);
        d.send(*service, 1, Msg().str(2, "1.0.0"));
        d.send(*service, 2); // held behind the login until the store has answered it
        ASSERT_TRUE(await(d, 2));
        ASSERT_EQ(d.link.commands(), (std::vector<int>{1, 2}));
        d.userId = d.link.frames.back().userId();
        d.link.frames.clear();
    }

    TempDir dir;
    srv::Config config;
    std::unique_ptr<srv::Store> store;
    std::unique_ptr<SlowStore> slow;
    testutil::Replies replies;
    std::unique_ptr<srv::StoreQueue> queue;
    std::unique_ptr<srv::Service> service;
};

TEST_F(StoreThread, ASlowStoreDelaysItsOwnCommandsOnlyAndTheirOrderIsKept)
{
    Device a, b, c;
    logIn(a);
    logIn(b);
    logIn(c);
    a.send(*service, 14);
    b.send(*service, 14);
    b.send(*service, 29);
    a.send(*service, 15);
    ASSERT_EQ(a.link.commands(), (std::vector<int>{14, 18, 20}));
    ASSERT_EQ(b.link.commands(), (std::vector<int>{14, 18, 20}));
    cKovalo board;
    ASSERT_TRUE(board.loadArrayMap(a.link.frames.back().body.bin(1000)));
    ASSERT_FALSE(board.isEnd(board.m_arrMap)) << "the hint holds a joinable pair";
    a.link.frames.clear();
    b.link.frames.clear();

    // Every store call now takes 200 ms. c renames itself, then sends a result and a keep-alive.
    slow->delayMs = 200;
    c.send(*service, 13, Msg().str(1, "Slow"));
    c.send(*service, 28, Msg().i32(1000, 900));
    c.send(*service, 0);
    // The store's thread is inside c's first call (200 ms long) before the battle goes on.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (slow->inCall.load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_EQ(slow->inCall.load(), 1) << "the store works on c's rename";
    // The battle between a and b goes on while the store works on c's commands: the turn is
    // relayed and both replies are out before anything of c's is answered (c's replies run on
    // this thread only when the test takes them, so they cannot slip in between).
    a.send(*service, 25,
        Msg().bin(1003,
            {uint8_t(board.m_iHintRow1), uint8_t(board.m_iHintCol1), uint8_t(board.m_iHintRow2),
                uint8_t(board.m_iHintCol2)}));
    b.send(*service, 25, Msg().bin(1003, {0, 0, 0, 0})); // refused: b gets the true board
    b.send(*service, 0);
    EXPECT_EQ(a.link.commands(), (std::vector<int>{25}));
    EXPECT_EQ(b.link.commands(), (std::vector<int>{25, 25, 0})) << "a's pair, the refusal, the keep-alive";
    EXPECT_TRUE(c.link.frames.empty());

    // c's replies come in the order it asked.
    ASSERT_TRUE(await(c, 3));
    EXPECT_EQ(c.link.commands(), (std::vector<int>{13, 28, 0}));
    EXPECT_EQ(c.link.frames[0].record(-3000).str(1), "Slow");
    EXPECT_EQ(c.link.frames[1].body.num(1), 1);
    slow->delayMs = 0;
    const auto user = store->findUser(c.userId);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name, "Slow");
}

/// The sweep of rooms (ends and forgets them when their time is up) on a clock the test moves.
class Sweep : public Deferral {
protected:
    void SetUp() override
    {
        config.newPlayersPerMinute = 0; // hundreds of players from one address
        Deferral::SetUp();
    }

    /// Logs `count` players in; each waits in matchmaking in a room of its own.
    std::vector<std::unique_ptr<Device>> waiting(int count)
    {
        std::vector<std::unique_ptr<Device>> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(std::make_unique<Device>());
            logIn(*out.back());
            out.back()->send(*service, cmd::BATTLE_JOIN);
        }
        return out;
    }

    std::size_t rooms() { return std::size_t(service->stats().rooms.load()); }

    eng::ManualClock clock;
    eng::ScopedClock scopedClock{clock};
};

TEST_F(Sweep, EveryRoundLooksAtEveryRoomThoughEachFrameTakesOnlyASliceOfIt)
{
    // 150 rooms whose ten minutes of matchmaking run out, 60 younger ones that stay. Frames take
    // the round a slice at a time (none waits for all 210 rooms), and rooms that go meanwhile,
    // looked at already or not, make the round skip no other room.
    auto old = waiting(150);
    clock.advanceMillis(5 * 60'000);
    auto young = waiting(60);
    clock.advanceMillis(6 * 60'000);
    ASSERT_EQ(rooms(), 210u);

    young[0]->send(*service, cmd::ROOM_QUIT);
    EXPECT_GT(rooms(), 60u) << "one frame looks at a slice of the rooms, not at all of them";
    for (int i = 1; i < 10; ++i)
        young[std::size_t(i)]->send(*service, cmd::ROOM_QUIT);
    service->tick(); // finishes the round
    EXPECT_EQ(rooms(), 50u) << "every room past its time went, every younger one stayed";

    clock.advanceMillis(5 * 60'000);
    for (int i = 10; i < 20; ++i)
        young[std::size_t(i)]->send(*service, cmd::ROOM_QUIT);
    service->tick();
    EXPECT_EQ(rooms(), 0u) << "the next rounds found the younger rooms past their time too";
}
} // namespace
} // namespace tw
