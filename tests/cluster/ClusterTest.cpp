// Several instances: one player on any of them, shared names and boards, the server list from
// the registry, matchmaking, invitations and a whole battle across two instances, an instance
// killed under a battle, Redis stopped and started again, and daily results from both
// instances on one day board.
#include "ClusterFixture.h"

#include "board/cDaily.h"
#include "board/cKovalo.h"
#include "common/DailyPlay.h"

#include <ctime>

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
            board.fixMatrix(board.m_arrMap, rule);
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
        net->send(25,
            Msg().bin(1003,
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
        ASSERT_TRUE(resumed->body.has(-978)) << "the room comes with the login";
        EXPECT_EQ(resumed->body.bin(1000), a.map()) << "the room's board comes with the resume";
        EXPECT_EQ(resumed->body.ints(1007), (std::vector<int32_t>{0, 2}));
        b.lastSequence = -1;
        b.load(resumed->body.bin(1000));
        ASSERT_NO_FATAL_FAILURE(turn(a, b));
        ASSERT_NO_FATAL_FAILURE(turn(b, a));
    }

    /// `a` waits on its instance, `b` on its own finds it: both are paired, a hosts and starts.
    void pairAndStart(Device& a, Device& b)
    {
        a.net->send(14);
        ASSERT_TRUE(a.expect(14));
        b.net->send(14);
        ASSERT_TRUE(b.expect(14));
        b.net->send(29);
        const auto ra = a.expect(18);
        const auto rb = b.expect(18);
        ASSERT_TRUE(ra && rb);
        const View room(ra->body.bin(-978));
        EXPECT_EQ(room.ints(6), (std::vector<int32_t>{a.net->userId, b.net->userId})) << "the longer waiter hosts";
        EXPECT_EQ(View(rb->body.bin(-978)).ints(6), room.ints(6));
        EXPECT_EQ(rb->record(-2000).num(0), a.net->userId);
        a.net->send(15);
        const auto sa = a.expect(20);
        const auto sb = b.expect(20);
        ASSERT_TRUE(sa && sb);
        ASSERT_EQ(sa->body.bin(1000), sb->body.bin(1000)) << "both seats get the same board";
        EXPECT_EQ(sb->record(-3000).num(2), 1);
        a.rule = b.rule = sa->body.num(1001);
        a.load(sa->body.bin(1000));
        b.load(sb->body.bin(1000));
    }

    /// `mover` plays its hint; both boards follow and stay equal.
    void turn(Device& mover, Device& other)
    {
        ASSERT_FALSE(mover.board.isEnd(mover.board.m_arrMap));
        const int r1 = mover.board.m_iHintRow1, c1 = mover.board.m_iHintCol1;
        const int r2 = mover.board.m_iHintRow2, c2 = mover.board.m_iHintCol2;
        mover.sendHint();
        const auto mine = mover.expect(25);
        const auto theirs = other.expect(25);
        ASSERT_TRUE(mine && theirs);
        ASSERT_EQ(theirs->body.bin(1003), (std::vector<uint8_t>{uint8_t(r1), uint8_t(c1), uint8_t(r2), uint8_t(c2)}));
        EXPECT_EQ(mine->body.num(1005), theirs->body.num(1006));
        mover.apply(r1, c1, r2, c2);
        other.apply(r1, c1, r2, c2);
        if (mine->body.has(1000)) {
            mover.load(mine->body.bin(1000));
            other.load(theirs->body.bin(1000));
        } else if (theirs->body.has(1000)) {
            EXPECT_EQ(other.map(), theirs->body.bin(1000)) << "the slide matches the room's";
            other.load(theirs->body.bin(1000));
        }
        ASSERT_EQ(mover.map(), other.map());
        cleared = mine->body.has(1004);
    }

    bool cleared = false;
};

TEST_F(Cluster, OnePlayerOnAnyInstanceWithSharedNamesBoardsAndServerList)
{
    auto p = loggedIn(0);
    const int32_t id = p->userId;
    ASSERT_GT(id, 0);
    // Every instance is announced in the reply to 1, from the registry.
    const std::string servers = p->loginReply->body.str(-987);
    EXPECT_NE(servers.find(instances[0].address()), std::string::npos) << servers;
    EXPECT_NE(servers.find(instances[1].address()), std::string::npos) << servers;

    p->send(13, Msg().str(1, "Lan"));
    ASSERT_TRUE(p->receiveCommand(13));
    p->send(28, Msg().i32(1000, 4321));
    const auto recorded = p->receiveCommand(28);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->body.num(1), 1);

    // The same player on the other instance, with the session the first one issued.
    const auto again = loginAgain(p, 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->userId(), id) << "recognised as the same player";
    EXPECT_EQ(again->record(-3000).str(1), "Lan");
    auto q = loggedIn(1);
    q->send(27, Msg().i8(12, 3));
    const auto board = q->receiveCommand(27);
    ASSERT_TRUE(board);
    const View list(board->body.bin(-9000));
    EXPECT_EQ(list.strings(1)[0], "Lan");
    EXPECT_EQ(list.ints(2)[0], 4321);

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
        c.send(40,
            Msg()
                .i32(1, int32_t(day))
                .i32(2, p.result.score)
                .i32(3, int32_t(p.result.ms))
                .i32(4, 0)
                .bin(5, daily::encodeMoves(p.moves)));
        const auto r = c.receiveCommand(40);
        return r ? r->status() : -1;
    };
    ASSERT_EQ(post(*a, slow), 0);
    ASSERT_EQ(post(*b, fast), 0);

    std::vector<uint8_t> maps[2];
    for (int i = 0; i < 2; ++i) {
        TestClient& c = i == 0 ? *a : *b;
        c.send(41);
        const auto board = c.receiveCommand(41);
        ASSERT_TRUE(board);
        ASSERT_EQ(board->status(), 0);
        const View list(board->body.bin(-9000));
        EXPECT_EQ(list.ints(2)[0], fast.result.score) << "instance " << i;
        EXPECT_EQ(list.ints(2)[1], slow.result.score) << "instance " << i;
        EXPECT_EQ(list.num(8), i == 0 ? 2 : 1) << "instance " << i;
        maps[i] = board->body.bin(1000);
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
    a.net->send(24);
    b.net->send(24);
    const auto ra = a.expect(24);
    const auto rb = b.expect(24);
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->body.num(2), 3);
    EXPECT_EQ(rb->body.num(2), 1);
    // Both back to matchmaking on their own instances: they pair again.
    a.net->send(26);
    const auto board = a.expect(26);
    ASSERT_TRUE(board);
    EXPECT_EQ(View(board->body.bin(-9000)).ints(2)[0], 3);
    ASSERT_NO_FATAL_FAILURE(pairAndStart(a, b));
}

TEST_F(Cluster, AnInvitationReachesAPlayerOnAnotherInstance)
{
    Device a, c;
    a.net = loggedIn(0);
    c.net = loggedIn(1); // idle on the other instance
    a.net->send(14);
    ASSERT_TRUE(a.expect(14));
    a.net->send(29);
    ASSERT_TRUE(a.expect(29));
    const auto invitation = c.expect(30);
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->record(-2000).num(0), a.net->userId);
    EXPECT_FALSE(invitation->body.has(-978));
    c.net->send(14);
    const auto rc = c.expect(18);
    const auto ra = a.expect(18);
    ASSERT_TRUE(rc && ra);
    EXPECT_EQ(View(ra->body.bin(-978)).ints(6), (std::vector<int32_t>{a.net->userId, c.net->userId}));
    a.net->send(15);
    ASSERT_TRUE(a.expect(20));
    ASSERT_TRUE(c.expect(20));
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

    instances[1].process->kill(SIGKILL);
    // The other seat hears that its opponent left once the registry lets the instance go.
    const auto left = a.net->receiveCommand(23, 10'000);
    ASSERT_TRUE(left);
    // The killed instance's player walks to another instance and is the same player there.
    const auto back = loginAgain(b.net, 2);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->body.has(1000)) << "its room is gone with the instance";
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

TEST_F(Cluster, WithoutPostgresqlNothingIsAcknowledgedAndLoginsComeBack)
{
    auto p = loggedIn(0);
    pg.stop();
    p->send(28, Msg().i32(1000, 100));
    const auto result = p->receiveCommand(28);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status(), 13) << "the failure status, not an acknowledgement";
    TestClient fresh;
    ASSERT_TRUE(fresh.connect(instances[1].port));
    fresh.send(1, Msg().str(2, "1.0.0"));
    const auto refused = fresh.receiveCommand(1);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status(), 13);

    ASSERT_TRUE(pg.start()) << pg.error();
    std::optional<Frame> ok;
    for (int i = 0; i < 30; ++i) {
        p->send(28, Msg().i32(1000, 200));
        ok = p->receiveCommand(28);
        if (ok && ok->status() == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status(), 0);
    const auto again = loginAgain(p, 1);
    ASSERT_TRUE(again);
    p->send(27, Msg().i8(12, 3));
    const auto board = p->receiveCommand(27);
    ASSERT_TRUE(board);
    EXPECT_EQ(View(board->body.bin(-9000)).ints(2)[0], 200) << "only the stored result";
}

} // namespace
} // namespace tw
