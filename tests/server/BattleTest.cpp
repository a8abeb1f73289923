// Battles over 127.0.0.1 with two scripted devices that keep their own boards with the board
// engine: pairing and start, turns relayed and kept in step with the server's board, refused
// and simultaneous pairs, leaving, dropping and resuming, and the computer battle's results.
#include "ServerFixture.h"

#include "board/cKovalo.h"
#include "common/ProtocolNames.h"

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
        net->send(cmd::BATTLE_TURN, Msg().bin(key::PAIR, {uint8_t(r1), uint8_t(c1), uint8_t(r2), uint8_t(c2)}));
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
        a.net->send(cmd::BATTLE_JOIN);
        const auto ja = a.net->receiveCommand(cmd::BATTLE_JOIN);
        b.net->send(cmd::BATTLE_JOIN);
        const auto jb = b.net->receiveCommand(cmd::BATTLE_JOIN);
        if (!ja || !jb
            || View(ja->body.bin(key::ROOM)).ints(wire::room::SEATS) != std::vector<int32_t>{a.net->userId, 0})
            return false;
        b.net->send(cmd::FIND_OPPONENT); // b asks; a waited longer and hosts
        const auto ra = a.net->receiveCommand(cmd::ROOM_CHANGED);
        const auto rb = b.net->receiveCommand(cmd::ROOM_CHANGED);
        if (!ra || !rb)
            return false;
        const View room(ra->body.bin(key::ROOM));
        EXPECT_EQ(room.num(wire::room::HOST), a.net->userId);
        EXPECT_EQ(room.ints(wire::room::SEATS), (std::vector<int32_t>{a.net->userId, b.net->userId}));
        EXPECT_EQ(rb->record(key::OTHER_RECORD).num(wire::user::ID), a.net->userId);
        b.net->send(cmd::BATTLE_PLAY);
        const auto refused = b.net->receiveCommand(cmd::BATTLE_PLAY);
        EXPECT_TRUE(refused && refused->status() == status::REFUSED) << "only the host starts";
        a.net->send(cmd::BATTLE_PLAY);
        const auto sa = a.net->receiveCommand(cmd::BATTLE_START);
        const auto sb = b.net->receiveCommand(cmd::BATTLE_START);
        if (!sa || !sb)
            return false;
        EXPECT_EQ(sa->body.bin(key::BOARD), sb->body.bin(key::BOARD)) << "both seats get the same board";
        EXPECT_EQ(sa->body.bin(key::BOARD).size(), 448u);
        EXPECT_EQ(sa->body.num(key::RULE), 10);
        EXPECT_EQ(sa->body.num(key::SECONDS), 120);
        EXPECT_FALSE(sa->body.has(key::BOT_OPPONENT));
        EXPECT_EQ(sa->record(key::OWN_RECORD).num(wire::user::ENGAGED), 1) << "engaged while the battle is on";
        a.rule = b.rule = sa->body.num(key::RULE);
        a.load(sa->body.bin(key::BOARD));
        b.load(sb->body.bin(key::BOARD));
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
        const auto mine = mover.net->receiveCommand(cmd::BATTLE_TURN);
        const auto theirs = other.net->receiveCommand(cmd::BATTLE_TURN);
        ASSERT_TRUE(mine && theirs) << "turn " << turns;
        for (const auto* frame : {&*mine, &*theirs}) {
            fold(frame->body.bin(key::BOARD));
            fold(frame->body.bin(key::PAIR));
            fold(frame->body.bin(key::PATH));
            fold({uint8_t(frame->body.num(key::OWN_SCORE)), uint8_t(frame->body.num(key::RIVAL_SCORE)),
                uint8_t(frame->body.has(key::CLEARED))});
        }
        EXPECT_FALSE(mine->body.has(key::PAIR)) << "the mover is never sent its own pair";
        ASSERT_TRUE(theirs->body.has(key::PAIR));
        EXPECT_EQ(
            theirs->body.bin(key::PAIR), (std::vector<uint8_t>{uint8_t(r1), uint8_t(c1), uint8_t(r2), uint8_t(c2)}));
        const auto path = theirs->body.bin(key::PATH);
        ASSERT_GE(path.size(), 4u);
        ASSERT_LE(path.size(), 8u);
        EXPECT_EQ(mine->body.num(key::OWN_SCORE), theirs->body.num(key::RIVAL_SCORE));
        EXPECT_EQ(mine->body.num(key::RIVAL_SCORE), theirs->body.num(key::OWN_SCORE));
        mover.apply(r1, c1, r2, c2);
        other.apply(r1, c1, r2, c2);
        EXPECT_EQ(mover.map(), other.map()) << "turn " << turns;
        if (theirs->body.has(key::BOARD) && !mine->body.has(key::BOARD)) {
            EXPECT_EQ(other.map(), theirs->body.bin(key::BOARD)) << "the slide matches the server's, turn " << turns;
        }
        if (mine->body.has(key::BOARD)) { // the server reshuffled a dead board: both take it
            ++reshuffles;
            EXPECT_EQ(mine->body.bin(key::BOARD), theirs->body.bin(key::BOARD));
            mover.load(mine->body.bin(key::BOARD));
            other.load(theirs->body.bin(key::BOARD));
        } else if (theirs->body.has(key::BOARD)) {
            other.load(theirs->body.bin(key::BOARD));
        }
        cleared = mine->body.has(key::CLEARED);
        EXPECT_EQ(cleared, theirs->body.has(key::CLEARED));
        ++turns;
    }
    ASSERT_TRUE(cleared);
    EXPECT_EQ(turns, 36);
    EXPECT_EQ(digest, 8440273592804929803ull) << "the frames of this battle, folded, as the server sent them";
    EXPECT_GT(reshuffles, 0) << "the server reshuffled dead boards for both seats";
    // The room has ended: a further pair is refused, and the results follow the server's count.
    a.net->send(cmd::BATTLE_RESULT, Msg().i8(key::BOT_RESULT, 2)); // the device's claim is ignored
    const auto ra = a.net->receiveCommand(cmd::BATTLE_RESULT);
    ASSERT_TRUE(ra);
    b.net->send(cmd::BATTLE_RESULT);
    const auto rb = b.net->receiveCommand(cmd::BATTLE_RESULT);
    ASSERT_TRUE(rb);
    EXPECT_EQ(ra->body.num(key::REWARD_POINTS), 3); // a made 24 of the 36 pairs
    EXPECT_EQ(rb->body.num(key::REWARD_POINTS), 1);
    EXPECT_EQ(ra->record(key::OWN_RECORD).num(wire::user::ENGAGED), 0);
    a.net->send(cmd::BATTLE_RESULT);
    const auto again = a.net->receiveCommand(cmd::BATTLE_RESULT);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body.num(key::REWARD_POINTS), 0) << "a result counts once";
    a.net->send(cmd::LEADERBOARD_BATTLE);
    const auto board = a.net->receiveCommand(cmd::LEADERBOARD_BATTLE);
    ASSERT_TRUE(board);
    const View list(board->body.bin(key::LEADERBOARD));
    EXPECT_EQ(list.ints(wire::list::SCORES)[0], 3);
    EXPECT_EQ(list.ints(wire::list::SCORES)[1], 1);
    EXPECT_EQ(list.num(wire::list::OWN_RANK), 1);
}

TEST_F(Battle, RoomFramesCarryTheNamesAsRenamed)
{
    // The records of 18, 20 and 23 show each player's name as it stands, a rename included.
    Device a, b;
    a.net = loggedIn();
    b.net = loggedIn();
    a.net->send(cmd::CHANGE_NAME, Msg().str(key::NAME, "Ana"));
    ASSERT_TRUE(a.net->receiveCommand(cmd::CHANGE_NAME));
    a.net->send(cmd::BATTLE_JOIN);
    ASSERT_TRUE(a.net->receiveCommand(cmd::BATTLE_JOIN));
    b.net->send(cmd::BATTLE_JOIN);
    ASSERT_TRUE(b.net->receiveCommand(cmd::BATTLE_JOIN));
    b.net->send(cmd::FIND_OPPONENT);
    const auto ra = a.net->receiveCommand(cmd::ROOM_CHANGED);
    const auto rb = b.net->receiveCommand(cmd::ROOM_CHANGED);
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->record(key::OWN_RECORD).str(wire::user::NAME), "Ana");
    EXPECT_EQ(ra->record(key::OTHER_RECORD).str(wire::user::NAME), "");
    EXPECT_EQ(rb->record(key::OTHER_RECORD).str(wire::user::NAME), "Ana");
    b.net->send(cmd::CHANGE_NAME, Msg().str(key::NAME, "Bo"));
    ASSERT_TRUE(b.net->receiveCommand(cmd::CHANGE_NAME));
    a.net->send(cmd::BATTLE_PLAY);
    const auto sa = a.net->receiveCommand(cmd::BATTLE_START);
    const auto sb = b.net->receiveCommand(cmd::BATTLE_START);
    ASSERT_TRUE(sa && sb);
    EXPECT_EQ(sa->record(key::OTHER_RECORD).str(wire::user::NAME), "Bo");
    EXPECT_EQ(sb->record(key::OWN_RECORD).str(wire::user::NAME), "Bo");
    EXPECT_EQ(sb->record(key::OTHER_RECORD).str(wire::user::NAME), "Ana");
    a.net->send(cmd::CHANGE_NAME, Msg().str(key::NAME, "Anh"));
    ASSERT_TRUE(a.net->receiveCommand(cmd::CHANGE_NAME));
    a.net->send(cmd::BATTLE_QUIT);
    const auto quit = a.net->receiveCommand(cmd::BATTLE_QUIT);
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->record(key::OWN_RECORD).str(wire::user::NAME), "Anh");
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
    const auto refused = a.net->receiveCommand(cmd::BATTLE_TURN);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->body.bin(key::BOARD), a.map());
    EXPECT_EQ(refused->body.num(key::OWN_SCORE), 0);
    a.sendPair(0, 0, 7, 13); // ring cells
    ASSERT_TRUE(a.net->receiveCommand(cmd::BATTLE_TURN));
    a.net->send(cmd::BATTLE_TURN, Msg().bin(key::PAIR, {1, 1})); // too short
    ASSERT_TRUE(a.net->receiveCommand(cmd::BATTLE_TURN));

    // Both take the same pair before hearing from the other: the first to arrive scores.
    ASSERT_FALSE(a.board.isEnd(a.board.m_arrMap));
    r1 = a.board.m_iHintRow1;
    c1 = a.board.m_iHintCol1;
    r2 = a.board.m_iHintRow2;
    c2 = a.board.m_iHintCol2;
    a.sendPair(r1, c1, r2, c2);
    const auto first = a.net->receiveCommand(cmd::BATTLE_TURN);
    ASSERT_TRUE(first);
    b.sendPair(r1, c1, r2, c2);
    const auto relayed = b.net->receive(); // a's pair, sent before b's arrived
    const auto late = b.net->receive();
    ASSERT_TRUE(relayed && late);
    EXPECT_TRUE(relayed->body.has(key::PAIR));
    EXPECT_EQ(first->body.num(key::OWN_SCORE), 2);
    EXPECT_FALSE(late->body.has(key::PAIR));
    ASSERT_TRUE(late->body.has(key::BOARD)) << "the late device is put right";
    EXPECT_EQ(late->body.num(key::OWN_SCORE), 0);
    EXPECT_EQ(late->body.num(key::RIVAL_SCORE), 2);
    a.apply(r1, c1, r2, c2);
    EXPECT_EQ(late->body.bin(key::BOARD), a.map());
    EXPECT_FALSE(a.net->receive(300)) << "a hears nothing of b's refused pair";
}

TEST_F(Battle, LeavingDroppingAndResuming)
{
    {
        Device a, b;
        ASSERT_TRUE(start(a, b));
        b.net->send(cmd::BATTLE_QUIT);
        ASSERT_TRUE(b.net->receiveCommand(cmd::BATTLE_QUIT));
        const auto left = a.net->receiveCommand(cmd::BATTLE_QUIT);
        ASSERT_TRUE(left) << "the other seat hears that its opponent left";
        a.net->send(cmd::BATTLE_RESULT);
        const auto ra = a.net->receiveCommand(cmd::BATTLE_RESULT);
        ASSERT_TRUE(ra);
        EXPECT_EQ(ra->status(), status::OK);
        EXPECT_EQ(ra->body.num(key::REWARD_POINTS), 0) << "no pair, no points";
    }
    Device a, b;
    ASSERT_TRUE(start(a, b));
    ASSERT_FALSE(a.board.isEnd(a.board.m_arrMap));
    a.sendPair(a.board.m_iHintRow1, a.board.m_iHintCol1, a.board.m_iHintRow2, a.board.m_iHintCol2);
    const auto moved = a.net->receiveCommand(cmd::BATTLE_TURN);
    const auto seen = b.net->receiveCommand(cmd::BATTLE_TURN);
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
    const View room(resumed->body.bin(key::ROOM));
    ASSERT_TRUE(room.ok);
    EXPECT_EQ(room.num(wire::room::ENDED), 0);
    EXPECT_EQ(resumed->body.bin(key::BOARD).size(), 448u);
    b.apply(a.board.m_iHintRow1, a.board.m_iHintCol1, a.board.m_iHintRow2, a.board.m_iHintCol2);
    if (seen->body.has(key::BOARD))
        b.load(seen->body.bin(key::BOARD));
    EXPECT_EQ(resumed->body.bin(key::BOARD), b.map());
    EXPECT_EQ(resumed->body.ints(key::SEAT_SCORES), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(resumed->record(key::OWN_RECORD).num(wire::user::ENGAGED), 1);
    // The other seat was never told of the drop: the next thing it hears is the returned
    // player's pair, so its device still has one opponent.
    ASSERT_FALSE(b.board.isEnd(b.board.m_arrMap));
    const int r1 = b.board.m_iHintRow1, c1 = b.board.m_iHintCol1, r2 = b.board.m_iHintRow2, c2 = b.board.m_iHintCol2;
    back->send(cmd::BATTLE_TURN, Msg().bin(key::PAIR, {uint8_t(r1), uint8_t(c1), uint8_t(r2), uint8_t(c2)}));
    ASSERT_TRUE(back->receiveCommand(cmd::BATTLE_TURN));
    const auto relayed = b.net->receive();
    ASSERT_TRUE(relayed);
    ASSERT_EQ(relayed->command(), cmd::BATTLE_TURN) << "no frame 23 for a drop the room still waits out";
    EXPECT_TRUE(relayed->body.has(key::PAIR));
    b.apply(r1, c1, r2, c2);
    if (relayed->body.has(key::BOARD))
        b.load(relayed->body.bin(key::BOARD));
    back->close();
    ASSERT_TRUE(waitOpenConnections(1));

    // Away for longer than the window: the room ends, only now is the other seat told, and a
    // login says so.
    clock.advanceMillis(31'000);
    b.net->send(cmd::KEEP_ALIVE);
    const auto notice = b.net->receive();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->command(), cmd::BATTLE_QUIT) << "the window ran out: the opponent is gone";
    auto late = client();
    late->userId = id;
    late->session = back->session;
    const auto ended = late->login();
    ASSERT_TRUE(ended);
    EXPECT_EQ(View(ended->body.bin(key::ROOM)).num(wire::room::ENDED), 1);
    EXPECT_FALSE(ended->body.has(key::BOARD));
    // After frame 23 nothing reaches that seat: the late player's pair is refused, not relayed.
    ASSERT_FALSE(b.board.isEnd(b.board.m_arrMap));
    late->send(cmd::BATTLE_TURN,
        Msg().bin(key::PAIR,
            {uint8_t(b.board.m_iHintRow1), uint8_t(b.board.m_iHintCol1), uint8_t(b.board.m_iHintRow2),
                uint8_t(b.board.m_iHintCol2)}));
    const auto refused = late->receiveCommand(cmd::BATTLE_TURN);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status(), status::REFUSED);
    b.net->send(cmd::KEEP_ALIVE);
    const auto quiet = b.net->receive();
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->command(), cmd::KEEP_ALIVE) << "a pair relayed after frame 23";

    // Somebody who never played gets no room at all.
    auto fresh = loggedIn();
    EXPECT_FALSE(fresh->loginReply->body.has(key::ROOM));
}

TEST_F(Battle, TimeUpEndsTheRoomAndRefusesLatePairs)
{
    Device a, b;
    ASSERT_TRUE(start(a, b));
    a.net->send(cmd::BATTLE_RESULT);
    const auto early = a.net->receiveCommand(cmd::BATTLE_RESULT);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status(), status::REFUSED) << "no result while the battle is on";
    clock.advanceMillis(121'000);
    ASSERT_FALSE(a.board.isEnd(a.board.m_arrMap));
    a.sendPair(a.board.m_iHintRow1, a.board.m_iHintCol1, a.board.m_iHintRow2, a.board.m_iHintCol2);
    const auto late = a.net->receiveCommand(cmd::BATTLE_TURN);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->body.num(key::OWN_SCORE), 0);
    EXPECT_TRUE(late->body.has(key::BOARD));
    b.net->send(cmd::BATTLE_RESULT);
    const auto result = b.net->receive();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->command(), cmd::BATTLE_RESULT) << "nothing was relayed after the time";
    EXPECT_EQ(result->status(), status::OK);
}

using ComputerBattle = ServerFixture;

TEST_F(ComputerBattle, OfferedAfterTheWaitAndScoredByTheDevicesOutcome)
{
    auto c = loggedIn();
    c->send(cmd::BATTLE_JOIN);
    ASSERT_TRUE(c->receiveCommand(cmd::BATTLE_JOIN));
    c->send(cmd::FIND_OPPONENT);
    const auto soon = c->receiveCommand(cmd::FIND_OPPONENT);
    ASSERT_TRUE(soon);
    EXPECT_FALSE(soon->body.has(key::WAITED_LONG));
    clock.advanceMillis(20'000);
    c->send(cmd::FIND_OPPONENT);
    const auto offer = c->receiveCommand(cmd::FIND_OPPONENT);
    ASSERT_TRUE(offer);
    EXPECT_TRUE(offer->body.has(key::WAITED_LONG));

    struct Case {
        int outcome; // key 11, -1 for none
        int points;
    };
    int total = 0;
    for (const Case& k : {Case{1, 3}, Case{2, 1}, Case{0, 2}, Case{-1, 0}}) {
        SCOPED_TRACE(k.outcome);
        c->send(cmd::BATTLE_PLAY_BOT);
        const auto start = c->receiveCommand(cmd::BATTLE_START);
        ASSERT_TRUE(start);
        EXPECT_TRUE(start->body.has(key::BOT_OPPONENT));
        EXPECT_EQ(View(start->body.bin(key::ROOM)).ints(wire::room::SEATS), (std::vector<int32_t>{c->userId, 0}));
        const int rule = start->body.num(key::RULE);
        EXPECT_GE(rule, 1);
        EXPECT_LE(rule, 40);
        cKovalo board;
        ASSERT_TRUE(board.loadArrayMap(start->body.bin(key::BOARD)));
        EXPECT_EQ(board.countTiles(), 72);
        EXPECT_FALSE(board.isEnd(board.m_arrMap));
        Msg result;
        if (k.outcome >= 0)
            result.i8(key::BOT_RESULT, k.outcome);
        c->send(cmd::BATTLE_RESULT, result);
        const auto r = c->receiveCommand(cmd::BATTLE_RESULT);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body.num(key::REWARD_POINTS), k.points);
        total += k.points;
    }
    c->send(cmd::LEADERBOARD_BATTLE);
    const auto board = c->receiveCommand(cmd::LEADERBOARD_BATTLE);
    ASSERT_TRUE(board);
    EXPECT_EQ(View(board->body.bin(key::LEADERBOARD)).num(wire::list::OWN_SCORE), total);
}

TEST_F(ComputerBattle, AResumeNamesTheRoomButLeavesTheDevicesBoardAndScoresAlone)
{
    auto c = loggedIn();
    c->send(cmd::BATTLE_PLAY_BOT);
    ASSERT_TRUE(c->receiveCommand(cmd::BATTLE_START));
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
    const View room(resumed->body.bin(key::ROOM));
    ASSERT_TRUE(room.ok);
    EXPECT_EQ(room.ints(wire::room::SEATS), (std::vector<int32_t>{id, 0}));
    EXPECT_EQ(room.num(wire::room::ENDED), 0);
    EXPECT_FALSE(resumed->body.has(key::BOARD));
    EXPECT_FALSE(resumed->body.has(key::SEAT_SCORES));

    // Away past the window: the room has ended, as a battle between people does.
    back->close();
    ASSERT_TRUE(waitOpenConnections(0));
    clock.advanceMillis(31'000);
    auto late = client();
    late->userId = id;
    late->session = back->session;
    const auto ended = late->login();
    ASSERT_TRUE(ended);
    EXPECT_EQ(View(ended->body.bin(key::ROOM)).num(wire::room::ENDED), 1);
    EXPECT_FALSE(ended->body.has(key::BOARD));
}

TEST_F(ComputerBattle, OnePlayerHoldsOneRoomHoweverOftenABattleIsAsked)
{
    auto c = loggedIn();
    const auto rooms = [&] {
        c->send(cmd::KEEP_ALIVE); // the reply comes after the previous command was handled in full
        EXPECT_TRUE(c->receiveCommand(cmd::KEEP_ALIVE));
        return server->stats().rooms.load();
    };
    for (int i = 0; i < 300; ++i) {
        c->send(cmd::BATTLE_PLAY_BOT);
        ASSERT_TRUE(c->receiveCommand(cmd::BATTLE_START)) << i;
        if (i % 3 == 1) {
            c->send(cmd::BATTLE_RESULT, Msg().i8(key::BOT_RESULT, 1)); // a result ends the room before the next battle
            ASSERT_TRUE(c->receiveCommand(cmd::BATTLE_RESULT));
        } else if (i % 3 == 2) {
            c->send(cmd::ROOM_QUIT); // or the player leaves it
            ASSERT_TRUE(c->receiveCommand(cmd::ROOM_QUIT));
        }
    }
    EXPECT_EQ(rooms(), 1u);
    c->send(cmd::BATTLE_JOIN);
    ASSERT_TRUE(c->receiveCommand(cmd::BATTLE_JOIN));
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
    a->send(cmd::BATTLE_JOIN);
    ASSERT_TRUE(a->receiveCommand(cmd::BATTLE_JOIN));
    b->send(cmd::BATTLE_PLAY_BOT);
    ASSERT_TRUE(b->receiveCommand(cmd::BATTLE_START));
    for (int command : {cmd::BATTLE_JOIN, cmd::BATTLE_PLAY_BOT}) {
        c->send(command);
        const auto refused = c->receiveCommand(command);
        ASSERT_TRUE(refused) << command;
        EXPECT_EQ(refused->status(), status::SERVER_ERROR) << command;
    }
    // A player at the limit still starts battle after battle in the one room it holds.
    b->send(cmd::BATTLE_PLAY_BOT);
    ASSERT_TRUE(b->receiveCommand(cmd::BATTLE_START));
    a->send(cmd::ROOM_QUIT);
    ASSERT_TRUE(a->receiveCommand(cmd::ROOM_QUIT));
    c->send(cmd::BATTLE_PLAY_BOT);
    const auto started = c->receiveCommand(cmd::BATTLE_START);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->status(), status::OK);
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
    waiting->send(cmd::BATTLE_JOIN);
    ASSERT_TRUE(waiting->receiveCommand(cmd::BATTLE_JOIN));
    waiting->send(cmd::FIND_OPPONENT);
    ASSERT_TRUE(waiting->receiveCommand(cmd::FIND_OPPONENT));
    const auto invitation = idle->receive();
    ASSERT_TRUE(invitation);
    EXPECT_EQ(invitation->command(), cmd::INVITATION);
    EXPECT_EQ(invitation->record(key::OTHER_RECORD).num(wire::user::ID), waiting->userId);
    EXPECT_FALSE(invitation->body.has(key::ROOM)) << "the invited player has no seat in the inviter's room";
    // One invitation at a time: asking again invites nobody new.
    waiting->send(cmd::FIND_OPPONENT);
    ASSERT_TRUE(waiting->receiveCommand(cmd::FIND_OPPONENT));

    idle->send(cmd::BATTLE_JOIN);
    const auto paired = idle->receive();
    ASSERT_TRUE(paired);
    EXPECT_EQ(paired->command(), cmd::ROOM_CHANGED);
    const View room(paired->body.bin(key::ROOM));
    EXPECT_EQ(room.ints(wire::room::SEATS), (std::vector<int32_t>{waiting->userId, idle->userId}));
    EXPECT_TRUE(waiting->receiveCommand(cmd::ROOM_CHANGED));
}

TEST_F(Invitations, ADeclineWithoutReceivingStopsFurtherInvitations)
{
    auto waiting = loggedIn();
    auto idle = loggedIn();
    waiting->send(cmd::BATTLE_JOIN);
    ASSERT_TRUE(waiting->receiveCommand(cmd::BATTLE_JOIN));
    waiting->send(cmd::FIND_OPPONENT);
    ASSERT_TRUE(waiting->receiveCommand(cmd::FIND_OPPONENT));
    const auto invitation = idle->receive();
    ASSERT_TRUE(invitation);
    ASSERT_EQ(invitation->command(), cmd::INVITATION);
    idle->send(cmd::DECLINE_INVITATION, Msg().i32(key::INVITER_ID, waiting->userId).i8(key::KEEP_INVITED, 0));
    ASSERT_TRUE(idle->receiveCommand(cmd::DECLINE_INVITATION));

    // After the invitation's time the waiting player asks again: the declined player is left alone,
    // and joining the pool later no longer pairs with the old invitation.
    clock.advanceMillis(31'000);
    waiting->send(cmd::FIND_OPPONENT);
    ASSERT_TRUE(waiting->receiveCommand(cmd::FIND_OPPONENT));
    idle->send(cmd::KEEP_ALIVE);
    const auto next = idle->receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->command(), cmd::KEEP_ALIVE);
    idle->send(cmd::BATTLE_JOIN);
    const auto joined = idle->receive();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->command(), cmd::BATTLE_JOIN) << "a room of its own, no pairing";
}

} // namespace
} // namespace tw
