// Several instances: one player on any of them, shared names and boards, the server list from
// the registry, matchmaking, invitations and a whole battle across two instances, an instance
// killed under a battle, Redis stopped and started again, and daily results from both
// instances on one day board.
#include "ClusterFixture.h"

#include "board/cDaily.h"
#include "board/cKovalo.h"
#include "common/DailyPlay.h"
#include "common/ProtocolNames.h"

#include <ctime>

#include <random>

#include <chrono>
#include <thread>

namespace tw {
namespace {

/// A device with its own copy of the battle board, checking that the frames of its connection
/// come in sequence whatever instance built them.
struct Device {
    std::unique_ptr<TestClient> net;
    cKovalo board;
    int rule = 0;
    int lastSequence = -1;

    std::optional<Frame> expect(int command, int timeoutMs = 5000)
    {
        for (int i = 0; i < 50; ++i) {
            auto f = net->receive(timeoutMs);
            if (!f)
                return f;
            if (lastSequence >= 0) {
                EXPECT_EQ(f->sequence(), lastSequence + 1) << "frames of one connection count on by one";
            }
            lastSequence = f->sequence();
            if (f->command() == command)
                return f;
        }
        return std::nullopt;
    }
    void load(const std::vector<uint8_t>& map) { ASSERT_TRUE(board.loadArrayMap(map)); }
    void apply(int r1, int c1, int r2, int c2)
    {
        board.m_arrMap[r1][c1]->m_iState = 2;
        board.m_arrMap[r2][c2]->m_iState = 2;
        if (rule > 1)
            board.slide(rule);
    }
    std::vector<uint8_t> map() const
    {
        std::vector<uint8_t> m;
        for (int r = 0; r < cKovalo::ROWS; ++r)
            for (int c = 0; c < cKovalo::COLS; ++c) {
                const cCell& cell = *board.m_arrMap[r][c];
                m.insert(m.end(),
                    {uint8_t(cell.m_iType), uint8_t(cell.m_iRow), uint8_t(cell.m_iCol), uint8_t(cell.m_iState)});
            }
        return m;
    }
    void sendHint()
    {
        net->send(cmd::BATTLE_TURN,
            Msg().bin(key::PAIR,
                {uint8_t(board.m_iHintRow1), uint8_t(board.m_iHintCol1), uint8_t(board.m_iHintRow2),
                    uint8_t(board.m_iHintCol2)}));
    }
};

class Cluster : public ClusterFixture {
protected:
    /// b, whose room lives on another instance after a turn of each, has logged in again as
    /// player `id`: the reply brings the room, and the battle goes on from there.
    void expectResumed(Device& a, Device& b, int32_t id, const std::optional<Frame>& resumed)
    {
        ASSERT_TRUE(resumed);
        EXPECT_EQ(b.net->userId, id);
        ASSERT_TRUE(resumed->body.has(key::ROOM)) << "the room comes with the login";
        EXPECT_EQ(resumed->body.bin(key::BOARD), a.map()) << "the room's board comes with the resume";
        EXPECT_EQ(resumed->body.ints(key::SEAT_SCORES), (std::vector<int32_t>{0, 2}));
        b.lastSequence = -1;
        b.load(resumed->body.bin(key::BOARD));
        ASSERT_NO_FATAL_FAILURE(turn(a, b));
        ASSERT_NO_FATAL_FAILURE(turn(b, a));
    }

    /// `a` waits on its instance, `b` on its own finds it: both are paired, a hosts and starts.
    void pairAndStart(Device& a, Device& b)
    {
        a.net->send(cmd::BATTLE_JOIN);
        ASSERT_TRUE(a.expect(cmd::BATTLE_JOIN));
        b.net->send(cmd::BATTLE_JOIN);
        ASSERT_TRUE(b.expect(cmd::BATTLE_JOIN));
        b.net->send(cmd::FIND_OPPONENT);
        const auto ra = a.expect(cmd::ROOM_CHANGED);
        const auto rb = b.expect(cmd::ROOM_CHANGED);
        ASSERT_TRUE(ra && rb);
        const View room(ra->body.bin(key::ROOM));
        EXPECT_EQ(room.ints(wire::room::SEATS), (std::vector<int32_t>{a.net->userId, b.net->userId}))
            << "the longer waiter hosts";
        EXPECT_EQ(View(rb->body.bin(key::ROOM)).ints(wire::room::SEATS), room.ints(wire::room::SEATS));
        EXPECT_EQ(rb->record(key::OTHER_RECORD).num(wire::user::ID), a.net->userId);
        a.net->send(cmd::BATTLE_PLAY);
        const auto sa = a.expect(cmd::BATTLE_START);
        const auto sb = b.expect(cmd::BATTLE_START);
        ASSERT_TRUE(sa && sb);
        ASSERT_EQ(sa->body.bin(key::BOARD), sb->body.bin(key::BOARD)) << "both seats get the same board";
        EXPECT_EQ(sb->record(key::OWN_RECORD).num(wire::user::ENGAGED), 1);
        a.rule = b.rule = sa->body.num(key::RULE);
        a.load(sa->body.bin(key::BOARD));
        b.load(sb->body.bin(key::BOARD));
    }

    /// `mover` plays its hint; both boards follow and stay equal.
    void turn(Device& mover, Device& other)
    {
        ASSERT_FALSE(mover.board.isEnd(mover.board.m_arrMap));
        const int r1 = mover.board.m_iHintRow1, c1 = mover.board.m_iHintCol1;
        const int r2 = mover.board.m_iHintRow2, c2 = mover.board.m_iHintCol2;
        mover.sendHint();
        const auto mine = mover.expect(cmd::BATTLE_TURN);
        const auto theirs = other.expect(cmd::BATTLE_TURN);
        ASSERT_TRUE(mine && theirs);
        ASSERT_EQ(
            theirs->body.bin(key::PAIR), (std::vector<uint8_t>{uint8_t(r1), uint8_t(c1), uint8_t(r2), uint8_t(c2)}));
        EXPECT_EQ(mine->body.num(key::OWN_SCORE), theirs->body.num(key::RIVAL_SCORE));
        mover.apply(r1, c1, r2, c2);
        other.apply(r1, c1, r2, c2);
        if (mine->body.has(key::BOARD)) {
            mover.load(mine->body.bin(key::BOARD));
            other.load(theirs->body.bin(key::BOARD));
        } else if (theirs->body.has(key::BOARD)) {
            EXPECT_EQ(other.map(), theirs->body.bin(key::BOARD)) << "the slide matches the room's";
            other.load(theirs->body.bin(key::BOARD));
        }
        ASSERT_EQ(mover.map(), other.map());
        cleared = mine->body.has(key::CLEARED);
    }

    bool cleared = false;
};

TEST_F(Cluster, OnePlayerOnAnyInstanceWithSharedNamesBoardsAndServerList)
{
    auto p = loggedIn(0);
    const int32_t id = p->userId;
    ASSERT_GT(id, 0);
    // Every instance is announced in the reply to 1, from the registry.
    const std::string servers = p->loginReply->body.str(key::SERVERS);
    EXPECT_NE(servers.find(instances[0].address()), std::string::npos) << servers;
    EXPECT_NE(servers.find(instances[1].address()), std::string::npos) << servers;

    p->send(cmd::CHANGE_NAME, Msg().str(key::NAME, "Lan"));
    ASSERT_TRUE(p->receiveCommand(cmd::CHANGE_NAME));
    p->send(cmd::CAMPAIGN_RESULT, Msg().i32(key::CAMPAIGN_SCORE, 4321));
    const auto recorded = p->receiveCommand(cmd::CAMPAIGN_RESULT);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->body.num(key::ACCEPTED), 1);

    // The same player on the other instance, with the session the first one issued.
    const auto again = loginAgain(p, 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->userId(), id) << "recognised as the same player";
    EXPECT_EQ(again->record(key::OWN_RECORD).str(wire::user::NAME), "Lan");
    auto q = loggedIn(1);
    q->send(cmd::LEADERBOARD_CAMPAIGN, Msg().i8(key::PERIOD, 3));
    const auto board = q->receiveCommand(cmd::LEADERBOARD_CAMPAIGN);
    ASSERT_TRUE(board);
    const View list(board->body.bin(key::LEADERBOARD));
    EXPECT_EQ(list.strings(wire::list::NAMES)[0], "Lan");
    EXPECT_EQ(list.ints(wire::list::SCORES)[0], 4321);

    // Back on the first instance with the newest session: the older connection there is gone.
    auto old = std::make_unique<TestClient>();
    ASSERT_TRUE(old->connect(instances[1].port));
    old->userId = p->userId;
    old->session = p->session;
    ASSERT_TRUE(old->login("1.0.0"));
    EXPECT_EQ(old->userId, id);
    EXPECT_TRUE(p->waitClosed(5000)) << "one connection per player across instances";
}

TEST_F(Cluster, DailyResultsFromBothInstancesLandOnOneDayBoardAndBothDealTheSameBoard)
{
    // The instances run on the real clock: today's board.
    const int64_t day = daily::dayOfSeconds(std::time(nullptr));
    const dailytest::Played fast = dailytest::playByHints(day, 0, 1500);
    const dailytest::Played slow = dailytest::playByHints(day, 0, 6000);
    auto a = loggedIn(0);
    auto b = loggedIn(1);
    const auto post = [&](TestClient& c, const dailytest::Played& p) {
        c.send(cmd::DAILY_RESULT,
            Msg()
                .i32(key::DAILY_DAY, int32_t(day))
                .i32(key::DAILY_SCORE, p.result.score)
                .i32(key::DAILY_MS, int32_t(p.result.ms))
                .i32(key::DAILY_COINS, 0)
                .bin(key::DAILY_MOVES, daily::encodeMoves(p.moves)));
        const auto r = c.receiveCommand(cmd::DAILY_RESULT);
        return r ? r->status() : -1;
    };
    ASSERT_EQ(post(*a, slow), status::OK);
    ASSERT_EQ(post(*b, fast), status::OK);

    std::vector<uint8_t> maps[2];
    for (int i = 0; i < 2; ++i) {
        TestClient& c = i == 0 ? *a : *b;
        c.send(cmd::DAILY_BOARD);
        const auto board = c.receiveCommand(cmd::DAILY_BOARD);
        ASSERT_TRUE(board);
        ASSERT_EQ(board->status(), status::OK);
        const View list(board->body.bin(key::LEADERBOARD));
        EXPECT_EQ(list.ints(wire::list::SCORES)[0], fast.result.score) << "instance " << i;
        EXPECT_EQ(list.ints(wire::list::SCORES)[1], slow.result.score) << "instance " << i;
        EXPECT_EQ(list.num(wire::list::OWN_RANK), i == 0 ? 2 : 1) << "instance " << i;
        maps[i] = board->body.bin(key::BOARD);
    }
    EXPECT_EQ(maps[0], maps[1]) << "one deal for the day on every instance";
    const auto device = daily::boardBytes(daily::cDailyGame(day, 0).board());
    EXPECT_EQ(maps[0], std::vector<uint8_t>(device.begin(), device.end()));
}

TEST_F(Cluster, AWholeBattleBetweenTwoInstancesStaysInStep)
{
    Device a, b;
    a.net = loggedIn(0);
    b.net = loggedIn(1);
    a.lastSequence = a.net->sequence;
    b.lastSequence = b.net->sequence;
    ASSERT_NO_FATAL_FAILURE(pairAndStart(a, b));
    int turns = 0;
    while (!cleared && turns < 200) {
        if (turns % 3 == 2) {
            ASSERT_NO_FATAL_FAILURE(turn(b, a)) << "turn " << turns;
        } else {
            ASSERT_NO_FATAL_FAILURE(turn(a, b)) << "turn " << turns;
        }
        ++turns;
    }
    ASSERT_TRUE(cleared);
    a.net->send(cmd::BATTLE_RESULT);
    b.net->send(cmd::BATTLE_RESULT);
    const auto ra = a.expect(cmd::BATTLE_RESULT);
    const auto rb = b.expect(cmd::BATTLE_RESULT);
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->body.num(key::REWARD_POINTS), 3);
    EXPECT_EQ(rb->body.num(key::REWARD_POINTS), 1);
    // Both back to matchmaking on their own instances: they pair again.
    a.net->send(cmd::LEADERBOARD_BATTLE);
    const auto board = a.expect(cmd::LEADERBOARD_BATTLE);
    ASSERT_TRUE(board);
    EXPECT_EQ(View(board->body.bin(key::LEADERBOARD)).ints(wire::list::SCORES)[0], 3);
    ASSERT_NO_FATAL_FAILURE(pairAndStart(a, b));
}

TEST_F(Cluster, AnInvitationReachesAPlayerOnAnotherInstance)
{
    Device a, c;
    a.net = loggedIn(0);
    c.net = loggedIn(1); // idle on the other instance
    a.net->send(cmd::BATTLE_JOIN);
    ASSERT_TRUE(a.expect(cmd::BATTLE_JOIN));
    a.net->send(cmd::FIND_OPPONENT);
    ASSERT_TRUE(a.expect(cmd::FIND_OPPONENT));
    const auto invitation = c.expect(cmd::INVITATION);
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->record(key::OTHER_RECORD).num(wire::user::ID), a.net->userId);
    EXPECT_FALSE(invitation->body.has(key::ROOM));
    c.net->send(cmd::BATTLE_JOIN);
    const auto rc = c.expect(cmd::ROOM_CHANGED);
    const auto ra = a.expect(cmd::ROOM_CHANGED);
    ASSERT_TRUE(rc && ra);
    EXPECT_EQ(
        View(ra->body.bin(key::ROOM)).ints(wire::room::SEATS), (std::vector<int32_t>{a.net->userId, c.net->userId}));
    a.net->send(cmd::BATTLE_PLAY);
    ASSERT_TRUE(a.expect(cmd::BATTLE_START));
    ASSERT_TRUE(c.expect(cmd::BATTLE_START));
}

/// Matchmaking waits a little for a partner on the player's own instance.
class ClusterWaitingAtHome : public Cluster {
protected:
    void SetUp() override
    {
        acrossWaitMs = 1500;
        Cluster::SetUp();
    }
};

TEST_F(ClusterWaitingAtHome, APartnerOnTheSameInstanceComesFirstAndAnotherInstanceAfterTheWait)
{
    Device a, b, c, d;
    a.net = loggedIn(0);
    b.net = loggedIn(1);
    c.net = loggedIn(1);
    d.net = loggedIn(1);
    a.net->send(14);
    ASSERT_TRUE(a.expect(14));
    const auto aJoined = std::chrono::steady_clock::now();
    // b finds nobody on its own instance: it does not take a from the other one yet.
    b.net->send(14);
    ASSERT_TRUE(b.expect(14));
    b.net->send(29);
    ASSERT_TRUE(b.expect(29));
    // c arrives on b's instance and meets b there; a still waits.
    c.net->send(14);
    ASSERT_TRUE(c.expect(14));
    c.net->send(29);
    const auto rb = b.expect(18);
    const auto rc = c.expect(18);
    ASSERT_TRUE(rb && rc);
    EXPECT_EQ(View(rc->body.bin(-978)).ints(6), (std::vector<int32_t>{b.net->userId, c.net->userId}));
    d.net->send(14);
    ASSERT_TRUE(d.expect(14));
    // Past the wait, with nobody on its own instance, a pairs with d across the instances.
    std::this_thread::sleep_until(aJoined + std::chrono::milliseconds(1600));
    a.net->send(29);
    const auto ra = a.expect(18);
    const auto rd = d.expect(18);
    ASSERT_TRUE(ra && rd);
    EXPECT_EQ(View(ra->body.bin(-978)).ints(6), (std::vector<int32_t>{a.net->userId, d.net->userId}));
}

class ThreeInstances : public Cluster {
protected:
    int instanceCount() const override { return 3; }
};

TEST_F(ThreeInstances, KillingTheInstanceOfARoomEndsOnlyThatBattle)
{
    // A battle between instances 0 and 1 (its room on 1, where the match was found), and one
    // on instance 2 alone.
    Device a, b, c, d;
    a.net = loggedIn(0);
    b.net = loggedIn(1);
    ASSERT_NO_FATAL_FAILURE(pairAndStart(a, b));
    c.net = loggedIn(2);
    d.net = loggedIn(2);
    ASSERT_NO_FATAL_FAILURE(pairAndStart(c, d));
    ASSERT_NO_FATAL_FAILURE(turn(a, b));
    ASSERT_NO_FATAL_FAILURE(turn(c, d));

    // The instances started together and the test began right after their heartbeats: the
    // kill falls at any moment of the heartbeat's second, as a real one does.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::random_device{}() % 1000));
    const auto killed = std::chrono::steady_clock::now();
    instances[1].process->kill(SIGKILL);
    // The other seat hears that its opponent left once the registry lets the instance go.
    const auto left = a.net->receiveCommand(cmd::BATTLE_QUIT, 10'000);
    ASSERT_TRUE(left);
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    RecordProperty("frame23AfterKillMs", int(after.count())); // the documented bound is 2-4 s
    std::cout << "frame 23 came " << after.count() << " ms after the kill\n";
    // The killed instance's player walks to another instance and is the same player there.
    const auto back = loginAgain(b.net, 2);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->body.has(key::BOARD)) << "its room is gone with the instance";
    // The battle on the third instance goes on.
    ASSERT_NO_FATAL_FAILURE(turn(d, c));
    ASSERT_NO_FATAL_FAILURE(turn(c, d));
}

TEST_F(Cluster, ALostConnectionResumesOnAnotherInstance)
{
    Device a, b;
    a.net = loggedIn(0);
    b.net = loggedIn(1);
    ASSERT_NO_FATAL_FAILURE(pairAndStart(a, b));
    ASSERT_NO_FATAL_FAILURE(turn(b, a));
    // b's room lives on instance 1; its device loses the connection and comes back on 0.
    const int32_t id = b.net->userId;
    ASSERT_NO_FATAL_FAILURE(expectResumed(a, b, id, loginAgain(b.net, 0)));
}

TEST_F(Cluster, ALostNetworkResumesOnAnotherInstanceBeforeTheOldOneNotices)
{
    // A device whose network went away comes back on another instance while its old connection
    // is still open on the room's instance (a lost network closes nothing there).
    Device a, b;
    a.net = loggedIn(0);
    b.net = loggedIn(1);
    ASSERT_NO_FATAL_FAILURE(pairAndStart(a, b));
    ASSERT_NO_FATAL_FAILURE(turn(b, a));
    const std::unique_ptr<TestClient> stale = std::move(b.net);
    b.net = std::make_unique<TestClient>();
    b.net->userId = stale->userId;
    b.net->session = stale->session;
    ASSERT_NO_FATAL_FAILURE(expectResumed(a, b, stale->userId, loginAgain(b.net, 0)));
    EXPECT_TRUE(stale->waitClosed(5000)) << "the room's instance closes the old connection";
}

TEST_F(Cluster, WithoutRedisEachInstanceServesItsOwnPlayersAndJoinsAgainAfter)
{
    redis.stop();
    // Alone: logins and battles between players of one instance go on.
    Device a, b;
    a.net = loggedIn(0);
    b.net = loggedIn(0);
    ASSERT_NO_FATAL_FAILURE(pairAndStart(a, b));
    ASSERT_NO_FATAL_FAILURE(turn(a, b));
    EXPECT_NE(instances[0].logText().find("serves its own players alone"), std::string::npos);

    ASSERT_TRUE(redis.start());
    ASSERT_TRUE(waitRegistry(2, 10'000)) << "both instances announce themselves again";
    ASSERT_NO_FATAL_FAILURE(turn(b, a));
    Device c, d;
    c.net = loggedIn(0);
    d.net = loggedIn(1);
    ASSERT_NO_FATAL_FAILURE(pairAndStart(c, d)) << "matchmaking across instances works again";
}

TEST_F(Cluster, ASecondLoginJustAfterRedisReturnsClosesTheFirst)
{
    // Redis comes back empty; the instances reach it again within a second of each other and
    // announce their players after themselves. A login on the other instance in that window
    // must still close the older connection, whichever instance writes the player's entry last.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto first = loggedIn(0);
        redis.stop();
        ASSERT_TRUE(redis.start());
        std::this_thread::sleep_for(std::chrono::milliseconds(150 * (round % 4)));
        auto second = std::make_unique<TestClient>();
        second->userId = first->userId;
        second->session = first->session;
        ASSERT_TRUE(second->connect(instances[1].port));
        ASSERT_TRUE(second->login("1.0.0"));
        EXPECT_TRUE(first->waitClosed(6000)) << "the older connection on instance 0 stays open";
        second->send(0);
        const auto alive = second->receiveCommand(0, 3000);
        EXPECT_TRUE(alive) << "the newer connection was closed instead";
        if (HasFailure())
            return;
        // The next round starts with both instances announced again.
        ASSERT_TRUE(waitRegistry(2, 10'000));
    }
}

TEST_F(Cluster, WithoutPostgresqlNothingIsAcknowledgedAndLoginsComeBack)
{
    auto p = loggedIn(0);
    pg.stop();
    p->send(cmd::CAMPAIGN_RESULT, Msg().i32(key::CAMPAIGN_SCORE, 100));
    const auto result = p->receiveCommand(cmd::CAMPAIGN_RESULT);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status(), status::SERVER_ERROR) << "the failure status, not an acknowledgement";
    TestClient fresh;
    ASSERT_TRUE(fresh.connect(instances[1].port));
    fresh.send(cmd::LOGIN, Msg().str(key::VERSION, "1.0.0"));
    const auto refused = fresh.receiveCommand(cmd::LOGIN);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status(), status::SERVER_ERROR);

    ASSERT_TRUE(pg.start()) << pg.error();
    std::optional<Frame> ok;
    for (int i = 0; i < 30; ++i) {
        p->send(cmd::CAMPAIGN_RESULT, Msg().i32(key::CAMPAIGN_SCORE, 200));
        ok = p->receiveCommand(cmd::CAMPAIGN_RESULT);
        if (ok && ok->status() == status::OK)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status(), status::OK);
    const auto again = loginAgain(p, 1);
    ASSERT_TRUE(again);
    p->send(cmd::LEADERBOARD_CAMPAIGN, Msg().i8(key::PERIOD, 3));
    const auto board = p->receiveCommand(cmd::LEADERBOARD_CAMPAIGN);
    ASSERT_TRUE(board);
    EXPECT_EQ(View(board->body.bin(key::LEADERBOARD)).ints(wire::list::SCORES)[0], 200) << "only the stored result";
}

} // namespace
} // namespace tw
