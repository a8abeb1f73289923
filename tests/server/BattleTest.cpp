// Battles over 127.0.0.1 with two scripted devices that keep their own boards with the board
// engine: pairing and start, turns relayed and kept in step with the server's board, refused
// and simultaneous pairs, leaving, dropping and resuming, and the computer battle's results.
#include "ServerFixture.h"

#include "board/cKovalo.h"

namespace tw {
namespace {

std::vector<uint8_t> mapOf(const cKovalo& board)
{
    std::vector<uint8_t> m;
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const cCell& cell = *board.m_arrMap[r][c];
            m.insert(
                m.end(), {uint8_t(cell.m_iType), uint8_t(cell.m_iRow), uint8_t(cell.m_iCol), uint8_t(cell.m_iState)});
        }
    return m;
}

/// A device's copy of the battle board.
struct Device {
    std::unique_ptr<TestClient> net;
    cKovalo board;
    int rule = 0;

    void load(const std::vector<uint8_t>& map) { ASSERT_TRUE(board.loadArrayMap(map)); }
    /// What a device does with a pair it or the opponent matched: both tiles go (the path was
    /// found where the pair was chosen), the tiles slide by the rule, a dead board waits for the
    /// server's.
    void apply(int r1, int c1, int r2, int c2)
    {
        cTakeRules rules;
        rules.checkPath = false;
        rules.reshuffleDead = false;
        board.board().setRule(rule);
        board.board().take({{r1, c1}, {r2, c2}}, rules);
    }
    std::vector<uint8_t> map() const { return mapOf(board); }
    void sendPair(int r1, int c1, int r2, int c2)
    {
        net->send(25, Msg().bin(1003, {uint8_t(r1), uint8_t(c1), uint8_t(r2), uint8_t(c2)}));
    }
};

class Battle : public ServerFixture {
protected:
    void adjust(srv::Config& c) override
    {
        c.battleRule = 10; // a rule that slides tiles after every pair
        c.battleSeconds = 120;
        c.resumeWindowMs = 30'000;
        // Every battle's board draws from a generator of its own: this seed deals a battle that
        // runs into dead boards (three of them) when the hint pairs are taken in turn.
        c.dealSeed = 6;
    }

    /// Two devices paired and started; returns false when any step fails.
    bool start(Device& a, Device& b)
    {
        a.net = loggedIn();
        b.net = loggedIn();
        a.net->send(14);
        const auto ja = a.net->receiveCommand(14);
        b.net->send(14);
        const auto jb = b.net->receiveCommand(14);
        if (!ja || !jb || View(ja->body.bin(-978)).ints(6) != std::vector<int32_t>{a.net->userId, 0})
            return false;
        b.net->send(29); // b asks; a waited longer and hosts
        const auto ra = a.net->receiveCommand(18);
        const auto rb = b.net->receiveCommand(18);
        if (!ra || !rb)
            return false;
        const View room(ra->body.bin(-978));
        EXPECT_EQ(room.num(4), a.net->userId);
        EXPECT_EQ(room.ints(6), (std::vector<int32_t>{a.net->userId, b.net->userId}));
        EXPECT_EQ(rb->record(-2000).num(0), a.net->userId);
        b.net->send(15);
        const auto refused = b.net->receiveCommand(15);
        EXPECT_TRUE(refused && refused->status() == 12) << "only the host starts";
        a.net->send(15);
        const auto sa = a.net->receiveCommand(20);
        const auto sb = b.net->receiveCommand(20);
        if (!sa || !sb)
            return false;
        EXPECT_EQ(sa->body.bin(1000), sb->body.bin(1000)) << "both seats get the same board";
        EXPECT_EQ(sa->body.bin(1000).size(), 448u);
        EXPECT_EQ(sa->body.num(1001), 10);
        EXPECT_EQ(sa->body.num(1002), 120);
        EXPECT_FALSE(sa->body.has(1008));
        EXPECT_EQ(sa->record(-3000).num(2), 1) << "engaged while the battle is on";
        a.rule = b.rule = sa->body.num(1001);
        a.load(sa->body.bin(1000));
        b.load(sb->body.bin(1000));
        return !::testing::Test::HasFailure();
    }
};

TEST_F(Battle, AWholeBattleStaysInStepUntilTheBoardIsCleared)
{
    Device a, b;
    lrand48(); // what else the process draws does not change a battle's deal
    ASSERT_TRUE(start(a, b));
    {
        // One deal per battle: the campaign deal of level 10 from the battle's own generator.
        cBoard dealt{cRand48(6)};
        dealt.deal(10);
        const cBoard::Map map = dealt.map();
        EXPECT_EQ(a.map(), std::vector<uint8_t>(map.begin(), map.end()));
    }
    int reshuffles = 0;
    EXPECT_FALSE(a.board.isEnd(a.board.m_arrMap)) << "the deal has a joinable pair";
    int turns = 0;
    bool cleared = false;
    // Every byte the server answered with, folded (FNV-1a): the same battle gives the same
    // frames, whatever the board code behind them looks like.
    uint64_t digest = 1469598103934665603ull;
    const auto fold = [&digest](const std::vector<uint8_t>& bytes) {
        for (const uint8_t byte : bytes)
            digest = (digest ^ byte) * 1099511628211ull;
        digest = (digest ^ bytes.size()) * 1099511628211ull;
    };
    while (!cleared && turns < 200) {
        Device& mover = turns % 3 == 2 ? b : a;
        Device& other = &mover == &a ? b : a;
        ASSERT_FALSE(mover.board.isEnd(mover.board.m_arrMap)) << "turn " << turns;
        const int r1 = mover.board.m_iHintRow1, c1 = mover.board.m_iHintCol1;
        const int r2 = mover.board.m_iHintRow2, c2 = mover.board.m_iHintCol2;
        mover.sendPair(r1, c1, r2, c2);
        const auto mine = mover.net->receiveCommand(25);
        const auto theirs = other.net->receiveCommand(25);
        ASSERT_TRUE(mine && theirs) << "turn " << turns;
        for (const auto* frame : {&*mine, &*theirs}) {
            fold(frame->body.bin(1000));
            fold(frame->body.bin(1003));
            fold(frame->body.bin(1009));
            fold({uint8_t(frame->body.num(1005)), uint8_t(frame->body.num(1006)), uint8_t(frame->body.has(1004))});
        }
        EXPECT_FALSE(mine->body.has(1003)) << "the mover is never sent its own pair";
        ASSERT_TRUE(theirs->body.has(1003));
        EXPECT_EQ(theirs->body.bin(1003), (std::vector<uint8_t>{uint8_t(r1), uint8_t(c1), uint8_t(r2), uint8_t(c2)}));
        const auto path = theirs->body.bin(1009);
        ASSERT_GE(path.size(), 4u);
        ASSERT_LE(path.size(), 8u);
        EXPECT_EQ(mine->body.num(1005), theirs->body.num(1006));
        EXPECT_EQ(mine->body.num(1006), theirs->body.num(1005));
        mover.apply(r1, c1, r2, c2);
        other.apply(r1, c1, r2, c2);
        EXPECT_EQ(mover.map(), other.map()) << "turn " << turns;
        if (theirs->body.has(1000) && !mine->body.has(1000)) {
            EXPECT_EQ(other.map(), theirs->body.bin(1000)) << "the slide matches the server's, turn " << turns;
        }
        if (mine->body.has(1000)) { // the server reshuffled a dead board: both take it
            ++reshuffles;
            EXPECT_EQ(mine->body.bin(1000), theirs->body.bin(1000));
            mover.load(mine->body.bin(1000));
            other.load(theirs->body.bin(1000));
        } else if (theirs->body.has(1000)) {
            other.load(theirs->body.bin(1000));
        }
        cleared = mine->body.has(1004);
        EXPECT_EQ(cleared, theirs->body.has(1004));
        ++turns;
    }
    ASSERT_TRUE(cleared);
    EXPECT_EQ(turns, 36);
    EXPECT_EQ(digest, 8440273592804929803ull) << "the frames of this battle, folded, as the server sent them";
    EXPECT_GT(reshuffles, 0) << "the server reshuffled dead boards for both seats";
    // The room has ended: a further pair is refused, and the results follow the server's count.
    a.net->send(24, Msg().i8(11, 2)); // the device's claim is ignored
    const auto ra = a.net->receiveCommand(24);
    ASSERT_TRUE(ra);
    b.net->send(24);
    const auto rb = b.net->receiveCommand(24);
    ASSERT_TRUE(rb);
    EXPECT_EQ(ra->body.num(2), 3); // a made 24 of the 36 pairs
    EXPECT_EQ(rb->body.num(2), 1);
    EXPECT_EQ(ra->record(-3000).num(2), 0);
    a.net->send(24);
    const auto again = a.net->receiveCommand(24);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body.num(2), 0) << "a result counts once";
    a.net->send(26);
    const auto board = a.net->receiveCommand(26);
    ASSERT_TRUE(board);
    const View list(board->body.bin(-9000));
    EXPECT_EQ(list.ints(2)[0], 3);
    EXPECT_EQ(list.ints(2)[1], 1);
    EXPECT_EQ(list.num(8), 1);
}

TEST_F(Battle, RoomFramesCarryTheNamesAsRenamed)
{
    // The records of 18, 20 and 23 show each player's name as it stands, a rename included.
    Device a, b;
    a.net = loggedIn();
    b.net = loggedIn();
    a.net->send(13, Msg().str(1, "Ana"));
    ASSERT_TRUE(a.net->receiveCommand(13));
    a.net->send(14);
    ASSERT_TRUE(a.net->receiveCommand(14));
    b.net->send(14);
    ASSERT_TRUE(b.net->receiveCommand(14));
    b.net->send(29);
    const auto ra = a.net->receiveCommand(18);
    const auto rb = b.net->receiveCommand(18);
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->record(-3000).str(1), "Ana");
    EXPECT_EQ(ra->record(-2000).str(1), "");
    EXPECT_EQ(rb->record(-2000).str(1), "Ana");
    b.net->send(13, Msg().str(1, "Bo"));
    ASSERT_TRUE(b.net->receiveCommand(13));
    a.net->send(15);
    const auto sa = a.net->receiveCommand(20);
    const auto sb = b.net->receiveCommand(20);
    ASSERT_TRUE(sa && sb);
    EXPECT_EQ(sa->record(-2000).str(1), "Bo");
    EXPECT_EQ(sb->record(-3000).str(1), "Bo");
    EXPECT_EQ(sb->record(-2000).str(1), "Ana");
    a.net->send(13, Msg().str(1, "Anh"));
    ASSERT_TRUE(a.net->receiveCommand(13));
    a.net->send(23);
    const auto quit = a.net->receiveCommand(23);
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->record(-3000).str(1), "Anh");
}

TEST_F(Battle, RefusedAndSimultaneousPairsResyncTheLoser)
{
    Device a, b;
    ASSERT_TRUE(start(a, b));
    // Two tiles of different kinds: refused, the true board comes back, nothing relayed.
    int r1 = -1, c1 = -1, r2 = -1, c2 = -1;
    for (int c = 2; c <= 12 && r2 < 0; ++c)
        if (a.board.m_arrMap[1][c]->m_iType != a.board.m_arrMap[1][1]->m_iType) {
            r1 = 1;
            c1 = 1;
            r2 = 1;
            c2 = c;
        }
    ASSERT_GE(r2, 0);
    a.sendPair(r1, c1, r2, c2);
    const auto refused = a.net->receiveCommand(25);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->body.bin(1000), a.map());
    EXPECT_EQ(refused->body.num(1005), 0);
    a.sendPair(0, 0, 7, 13); // ring cells
    ASSERT_TRUE(a.net->receiveCommand(25));
    a.net->send(25, Msg().bin(1003, {1, 1})); // too short
    ASSERT_TRUE(a.net->receiveCommand(25));

    // Both take the same pair before hearing from the other: the first to arrive scores.
    ASSERT_FALSE(a.board.isEnd(a.board.m_arrMap));
    r1 = a.board.m_iHintRow1;
    c1 = a.board.m_iHintCol1;
    r2 = a.board.m_iHintRow2;
    c2 = a.board.m_iHintCol2;
    a.sendPair(r1, c1, r2, c2);
    const auto first = a.net->receiveCommand(25);
    ASSERT_TRUE(first);
    b.sendPair(r1, c1, r2, c2);
    const auto relayed = b.net->receive(); // a's pair, sent before b's arrived
    const auto late = b.net->receive();
    ASSERT_TRUE(relayed && late);
    EXPECT_TRUE(relayed->body.has(1003));
    EXPECT_EQ(first->body.num(1005), 2);
    EXPECT_FALSE(late->body.has(1003));
    ASSERT_TRUE(late->body.has(1000)) << "the late device is put right";
    EXPECT_EQ(late->body.num(1005), 0);
    EXPECT_EQ(late->body.num(1006), 2);
    a.apply(r1, c1, r2, c2);
    EXPECT_EQ(late->body.bin(1000), a.map());
    EXPECT_FALSE(a.net->receive(300)) << "a hears nothing of b's refused pair";
}

TEST_F(Battle, LeavingDroppingAndResuming)
{
    {
        Device a, b;
        ASSERT_TRUE(start(a, b));
        b.net->send(23);
        ASSERT_TRUE(b.net->receiveCommand(23));
        const auto left = a.net->receiveCommand(23);
        ASSERT_TRUE(left) << "the other seat hears that its opponent left";
        a.net->send(24);
        const auto ra = a.net->receiveCommand(24);
        ASSERT_TRUE(ra);
        EXPECT_EQ(ra->status(), 0);
        EXPECT_EQ(ra->body.num(2), 0) << "no pair, no points";
    }
    Device a, b;
    ASSERT_TRUE(start(a, b));
    ASSERT_FALSE(a.board.isEnd(a.board.m_arrMap));
    a.sendPair(a.board.m_iHintRow1, a.board.m_iHintCol1, a.board.m_iHintRow2, a.board.m_iHintCol2);
    const auto moved = a.net->receiveCommand(25);
    const auto seen = b.net->receiveCommand(25);
    ASSERT_TRUE(moved && seen);
    const int32_t id = a.net->userId;
    const std::string session = a.net->session;
    a.net->close();
    ASSERT_TRUE(waitOpenConnections(1));

    // Back within the window: the reply to 2 carries the room, the board and the scores.
    clock.advanceMillis(20'000);
    auto back = client();
    back->userId = id;
    back->session = session;
    const auto resumed = back->login();
    ASSERT_TRUE(resumed);
    const View room(resumed->body.bin(-978));
    ASSERT_TRUE(room.ok);
    EXPECT_EQ(room.num(10), 0);
    EXPECT_EQ(resumed->body.bin(1000).size(), 448u);
    b.apply(a.board.m_iHintRow1, a.board.m_iHintCol1, a.board.m_iHintRow2, a.board.m_iHintCol2);
    if (seen->body.has(1000))
        b.load(seen->body.bin(1000));
    EXPECT_EQ(resumed->body.bin(1000), b.map());
    EXPECT_EQ(resumed->body.ints(1007), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(resumed->record(-3000).num(2), 1);
    // The other seat was never told of the drop: the next thing it hears is the returned
    // player's pair, so its device still has one opponent.
    ASSERT_FALSE(b.board.isEnd(b.board.m_arrMap));
    const int r1 = b.board.m_iHintRow1, c1 = b.board.m_iHintCol1, r2 = b.board.m_iHintRow2, c2 = b.board.m_iHintCol2;
    back->send(25, Msg().bin(1003, {uint8_t(r1), uint8_t(c1), uint8_t(r2), uint8_t(c2)}));
    ASSERT_TRUE(back->receiveCommand(25));
    const auto relayed = b.net->receive();
    ASSERT_TRUE(relayed);
    ASSERT_EQ(relayed->command(), 25) << "no frame 23 for a drop the room still waits out";
    EXPECT_TRUE(relayed->body.has(1003));
    b.apply(r1, c1, r2, c2);
    if (relayed->body.has(1000))
        b.load(relayed->body.bin(1000));
    back->close();
    ASSERT_TRUE(waitOpenConnections(1));

    // Away for longer than the window: the room ends, only now is the other seat told, and a
    // login says so.
    clock.advanceMillis(31'000);
    b.net->send(0);
    const auto notice = b.net->receive();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->command(), 23) << "the window ran out: the opponent is gone";
    auto late = client();
    late->userId = id;
    late->session = back->session;
    const auto ended = late->login();
    ASSERT_TRUE(ended);
    EXPECT_EQ(View(ended->body.bin(-978)).num(10), 1);
    EXPECT_FALSE(ended->body.has(1000));
    // After frame 23 nothing reaches that seat: the late player's pair is refused, not relayed.
    ASSERT_FALSE(b.board.isEnd(b.board.m_arrMap));
    late->send(25,
        Msg().bin(1003,
            {uint8_t(b.board.m_iHintRow1), uint8_t(b.board.m_iHintCol1), uint8_t(b.board.m_iHintRow2),
                uint8_t(b.board.m_iHintCol2)}));
    const auto refused = late->receiveCommand(25);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status(), 12);
    b.net->send(0);
    const auto quiet = b.net->receive();
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->command(), 0) << "a pair relayed after frame 23";

    // Somebody who never played gets no room at all.
    auto fresh = loggedIn();
    EXPECT_FALSE(fresh->loginReply->body.has(-978));
}

TEST_F(Battle, TimeUpEndsTheRoomAndRefusesLatePairs)
{
    Device a, b;
    ASSERT_TRUE(start(a, b));
    a.net->send(24);
    const auto early = a.net->receiveCommand(24);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status(), 12) << "no result while the battle is on";
    clock.advanceMillis(121'000);
    ASSERT_FALSE(a.board.isEnd(a.board.m_arrMap));
    a.sendPair(a.board.m_iHintRow1, a.board.m_iHintCol1, a.board.m_iHintRow2, a.board.m_iHintCol2);
    const auto late = a.net->receiveCommand(25);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->body.num(1005), 0);
    EXPECT_TRUE(late->body.has(1000));
    b.net->send(24);
    const auto result = b.net->receive();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->command(), 24) << "nothing was relayed after the time";
    EXPECT_EQ(result->status(), 0);
}

using ComputerBattle = ServerFixture;

TEST_F(ComputerBattle, OfferedAfterTheWaitAndScoredByTheDevicesOutcome)
{
    auto c = loggedIn();
    c->send(14);
    ASSERT_TRUE(c->receiveCommand(14));
    c->send(29);
    const auto soon = c->receiveCommand(29);
    ASSERT_TRUE(soon);
    EXPECT_FALSE(soon->body.has(1001));
    clock.advanceMillis(20'000);
    c->send(29);
    const auto offer = c->receiveCommand(29);
    ASSERT_TRUE(offer);
    EXPECT_TRUE(offer->body.has(1001));

    struct Case {
        int outcome; // key 11, -1 for none
        int points;
    };
    int total = 0;
    for (const Case& k : {Case{1, 3}, Case{2, 1}, Case{0, 2}, Case{-1, 0}}) {
        SCOPED_TRACE(k.outcome);
        c->send(16);
        const auto start = c->receiveCommand(20);
        ASSERT_TRUE(start);
        EXPECT_TRUE(start->body.has(1008));
        EXPECT_EQ(View(start->body.bin(-978)).ints(6), (std::vector<int32_t>{c->userId, 0}));
        const int rule = start->body.num(1001);
        EXPECT_GE(rule, 1);
        EXPECT_LE(rule, 40);
        cKovalo board;
        ASSERT_TRUE(board.loadArrayMap(start->body.bin(1000)));
        EXPECT_EQ(board.countTiles(), 72);
        EXPECT_FALSE(board.isEnd(board.m_arrMap));
        Msg result;
        if (k.outcome >= 0)
            result.i8(11, k.outcome);
        c->send(24, result);
        const auto r = c->receiveCommand(24);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body.num(2), k.points);
        total += k.points;
    }
    c->send(26);
    const auto board = c->receiveCommand(26);
    ASSERT_TRUE(board);
    EXPECT_EQ(View(board->body.bin(-9000)).num(9), total);
}

TEST_F(ComputerBattle, AResumeNamesTheRoomButLeavesTheDevicesBoardAndScoresAlone)
{
    auto c = loggedIn();
    c->send(16);
    ASSERT_TRUE(c->receiveCommand(20));
    const int32_t id = c->userId;
    c->close();
    ASSERT_TRUE(waitOpenConnections(0));

    // Back within the window: the room, not ended, and nothing of the first deal or of scores
    // the server never counted.
    clock.advanceMillis(5'000);
    auto back = client();
    back->userId = id;
    back->session = c->session;
    const auto resumed = back->login();
    ASSERT_TRUE(resumed);
    const View room(resumed->body.bin(-978));
    ASSERT_TRUE(room.ok);
    EXPECT_EQ(room.ints(6), (std::vector<int32_t>{id, 0}));
    EXPECT_EQ(room.num(10), 0);
    EXPECT_FALSE(resumed->body.has(1000));
    EXPECT_FALSE(resumed->body.has(1007));

    // Away past the window: the room has ended, as a battle between people does.
    back->close();
    ASSERT_TRUE(waitOpenConnections(0));
    clock.advanceMillis(31'000);
    auto late = client();
    late->userId = id;
    late->session = back->session;
    const auto ended = late->login();
    ASSERT_TRUE(ended);
    EXPECT_EQ(View(ended->body.bin(-978)).num(10), 1);
    EXPECT_FALSE(ended->body.has(1000));
}

TEST_F(ComputerBattle, OnePlayerHoldsOneRoomHoweverOftenABattleIsAsked)
{
    auto c = loggedIn();
    const auto rooms = [&] {
        c->send(0); // the reply comes after the previous command was handled in full
        EXPECT_TRUE(c->receiveCommand(0));
        return server->stats().rooms.load();
    };
    for (int i = 0; i < 300; ++i) {
        c->send(16);
        ASSERT_TRUE(c->receiveCommand(20)) << i;
        if (i % 3 == 1) {
            c->send(24, Msg().i8(11, 1)); // a result ends the room before the next battle
            ASSERT_TRUE(c->receiveCommand(24));
        } else if (i % 3 == 2) {
            c->send(19); // or the player leaves it
            ASSERT_TRUE(c->receiveCommand(19));
        }
    }
    EXPECT_EQ(rooms(), 1u);
    c->send(14);
    ASSERT_TRUE(c->receiveCommand(14));
    EXPECT_EQ(rooms(), 1u);
}

class RoomLimit : public ServerFixture {
protected:
    void adjust(srv::Config& c) override { c.maxRooms = 2; }
};

TEST_F(RoomLimit, RoomsBeyondTheLimitAreRefusedWithAStatusUntilOneGoes)
{
    auto a = loggedIn();
    auto b = loggedIn();
    auto c = loggedIn();
    a->send(14);
    ASSERT_TRUE(a->receiveCommand(14));
    b->send(16);
    ASSERT_TRUE(b->receiveCommand(20));
    for (int command : {14, 16}) {
        c->send(command);
        const auto refused = c->receiveCommand(command);
        ASSERT_TRUE(refused) << command;
        EXPECT_EQ(refused->status(), 13) << command;
    }
    // A player at the limit still starts battle after battle in the one room it holds.
    b->send(16);
    ASSERT_TRUE(b->receiveCommand(20));
    a->send(19);
    ASSERT_TRUE(a->receiveCommand(19));
    c->send(16);
    const auto started = c->receiveCommand(20);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->status(), 0);
}

} // namespace
} // namespace tw

namespace tw {
namespace {

using Invitations = ServerFixture;

TEST_F(Invitations, AnIdlePlayerIsInvitedAndJoiningPairsWithTheInviter)
{
    auto waiting = loggedIn();
    auto idle = loggedIn();
    waiting->send(14);
    ASSERT_TRUE(waiting->receiveCommand(14));
    waiting->send(29);
    ASSERT_TRUE(waiting->receiveCommand(29));
    const auto invitation = idle->receive();
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->command(), 30);
    EXPECT_EQ(invitation->record(-2000).num(0), waiting->userId);
    EXPECT_FALSE(invitation->body.has(-978)) << "the invited player has no seat in the inviter's room";
    // One invitation at a time: asking again invites nobody new.
    waiting->send(29);
    ASSERT_TRUE(waiting->receiveCommand(29));

    idle->send(14);
    const auto paired = idle->receive();
    ASSERT_TRUE(paired);
    EXPECT_EQ(paired->command(), 18);
    const View room(paired->body.bin(-978));
    EXPECT_EQ(room.ints(6), (std::vector<int32_t>{waiting->userId, idle->userId}));
    EXPECT_TRUE(waiting->receiveCommand(18));
}

TEST_F(Invitations, ADeclineWithoutReceivingStopsFurtherInvitations)
{
    auto waiting = loggedIn();
    auto idle = loggedIn();
    waiting->send(14);
    ASSERT_TRUE(waiting->receiveCommand(14));
    waiting->send(29);
    ASSERT_TRUE(waiting->receiveCommand(29));
    const auto invitation = idle->receive();
    ASSERT_TRUE(invitation);
    ASSERT_EQ(invitation->command(), 30);
    idle->send(31, Msg().i32(1000, waiting->userId).i8(1002, 0));
    ASSERT_TRUE(idle->receiveCommand(31));

    // After the invitation's time the waiting player asks again: the declined player is left alone,
    // and joining the pool later no longer pairs with the old invitation.
    clock.advanceMillis(31'000);
    waiting->send(29);
    ASSERT_TRUE(waiting->receiveCommand(29));
    idle->send(0);
    const auto next = idle->receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->command(), 0);
    idle->send(14);
    const auto joined = idle->receive();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->command(), 14) << "a room of its own, no pairing";
}

} // namespace
} // namespace tw
