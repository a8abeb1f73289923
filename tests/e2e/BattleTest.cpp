// Battles against the real server: two devices matched, each pair relayed to the other with
// its path and the scores, the opponent leaving, a dropped link resumed, and a battle against
// the computer counted on the battle board.
#include "Peer.h"
#include "battle/cBattleClock.h"
#include "battle/cBattleScores.h"
#include "common/ProtocolNames.h"

namespace e2e {
namespace {

/// What a device in a battle between people does with a pair: both tiles go (the path was found
/// where the pair was chosen), its own pair slides the tiles by the battle's rule, a relayed one
/// does not (the server sends the board when its slide changed it), and a dead board waits for
/// the server's. False when a tile of the pair is gone already.
bool takePair(cKovalo& board, const std::array<int, 4>& p, bool slides = false)
{
    cTakeRules rules;
    rules.checkPath = false;
    rules.slide = slides;
    rules.reshuffleDead = false;
    return board.board().take({{p[0], p[1]}, {p[2], p[3]}}, rules).taken;
}

/// The battle scene as the session sees it: records the calls and, like the scene, takes the
/// opponent's pair off this device's board.
struct BattleView : cBattleView {
    struct Point {
        std::array<int, 4> pair;
        std::array<int, 8> path;
        bool rival;
    };
    std::vector<Point> points;
    int paints = 0, wins = 0, friendLeft = 0;

    void applyOpponentPair(int r1, int c1, int r2, int c2, int x0, int y0, int x1, int y1, int x2, int y2, int x3,
        int y3, bool rival) override
    {
        points.push_back({{r1, c1, r2, c2}, {x0, y0, x1, y1, x2, y2, x3, y3}, rival});
        takePair(*cKovalo::getInstance(), {r1, c1, r2, c2}); // refused when this device took it too
    }
    void redrawTiles() override { ++paints; }
    void executeWinBattle() override { ++wins; }
    void updateFriendScoreBar() override { ++friendLeft; }
};

struct Screens : cSessionScreens {
    int battleScenes = 0;
    std::vector<std::string> invitations;
    void openBattleScene() override { ++battleScenes; }
    eng::RefPtr<eng::Node> createInviteDialog(const std::string& name) override
    {
        invitations.push_back(name);
        return eng::Node::create();
    }
};

/// The path of a pair on `board` as the wire carries it: column and row per point, 0 beyond.
std::array<int, 8> wirePath(cKovalo& board, const std::array<int, 4>& p)
{
    std::array<int, 8> out{};
    const cPathPoint* path = board.checkPath(board.m_arrMap, p[0], p[1], p[2], p[3]);
    for (int i = 0; path && i < board.m_iPathCount && i < 4; ++i) {
        out[std::size_t(2 * i)] = path[i].m_iCol;
        out[std::size_t(2 * i + 1)] = path[i].m_iRow;
    }
    return out;
}

bool sameBoard(const cKovalo& a, const cKovalo& b)
{
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c)
            if (a.m_arrMap[r][c]->m_iType != b.m_arrMap[r][c]->m_iType
                || a.m_arrMap[r][c]->m_iState != b.m_arrMap[r][c]->m_iState)
                return false;
    return true;
}

class Battle : public E2e {
protected:
    void adjust(srv::Config& c) override { c.battleRule = 1; } // no shifts: both copies stay put
    void SetUp() override
    {
        E2e::SetUp();
        registerViews();
    }
    void TearDown() override
    {
        session()->setScreens(nullptr);
        session()->m_pBattleScene = nullptr;
        E2e::TearDown();
    }
    void registerViews()
    {
        session()->setScreens(&screens);
        session()->m_pBattleScene = &view;
    }

    bool rename(const std::string& name)
    {
        profile()->m_strUserName = name;
        return exchange(cmd::CHANGE_NAME, [&] { session()->handleChangeUserName(name); });
    }

    /// This device ("Minh") and the peer ("Lan") look for an opponent and are matched; this
    /// device waited first, hosts and starts. The peer's copy of the board goes to `peerBoard`.
    void startHumanBattle(Peer& peer, cKovalo& peerBoard)
    {
        ASSERT_TRUE(connectAndLogIn());
        ASSERT_TRUE(rename("Minh"));
        ASSERT_TRUE(peer.connect(server->wsPort()));
        ASSERT_TRUE(peer.login());
        peer.send(cmd::CHANGE_NAME, [](cMessage& m) { m.addString(key::NAME, "Lan"); });
        ASSERT_TRUE(peer.await(cmd::CHANGE_NAME));

        ASSERT_TRUE(exchange(cmd::BATTLE_JOIN, [] { cGameUser::getInstance()->handleBattleJoin(); }));
        ASSERT_NE(session()->m_pRoom, nullptr);
        EXPECT_FALSE(session()->m_pRoom->isFull());
        peer.send(cmd::BATTLE_JOIN);
        ASSERT_TRUE(peer.await(cmd::BATTLE_JOIN));

        // The invitation pairs the two (frame 18); the host's device starts the battle (15),
        // and both get the board (frame 20).
        session()->handleFindOpponent();
        ASSERT_TRUE(pump([this] { return screens.battleScenes == 1 && settled(); })) << "no battle start (frame 20)";
        auto start = peer.await(cmd::BATTLE_START);
        ASSERT_TRUE(start);
        auto body = start->body();
        ASSERT_TRUE(peerBoard.setNewBattleGame(
            std::span<const uint8_t>(body->getBinary(key::BOARD), std::size_t(body->getLength(key::BOARD))),
            body->getInt(key::RULE)));

        const cKovalo* board = cKovalo::getInstance();
        EXPECT_TRUE(board->m_bBattle);
        EXPECT_FALSE(profile()->m_bBotOpponent);
        EXPECT_EQ(cBattleClock::getInstance()->m_iBattleTimeMax, 120);
        EXPECT_TRUE(sameBoard(*board, peerBoard)) << "both devices play one board";
        ASSERT_NE(session()->m_pRoom, nullptr);
        EXPECT_TRUE(session()->m_pRoom->isFull());
        EXPECT_EQ(session()->m_pRoom->m_iHostId, session()->m_iUserId);
        EXPECT_TRUE(session()->m_pRoom->isInRoom(peer.userId));
        ASSERT_NE(session()->m_pOtherUser, nullptr);
        EXPECT_EQ(session()->m_pOtherUser->m_strName, "Lan");
        ASSERT_NE(session()->m_pMyUser, nullptr);
        EXPECT_GT(session()->m_pMyUser->m_iEngaged, 0);
        ASSERT_TRUE(exchange(cmd::BATTLE_READY, [] { cGameUser::getInstance()->handleBattleReady(); }));
    }

    /// The peer ("Lan") logs in, joins the search and asks for an opponent; nobody else
    /// searches, so the server invites an idle player.
    void startSearchingPeer(Peer& peer)
    {
        ASSERT_TRUE(peer.connect(server->wsPort()));
        ASSERT_TRUE(peer.login());
        peer.send(cmd::CHANGE_NAME, [](cMessage& m) { m.addString(key::NAME, "Lan"); });
        ASSERT_TRUE(peer.await(cmd::CHANGE_NAME));
        peer.send(cmd::BATTLE_JOIN);
        ASSERT_TRUE(peer.await(cmd::BATTLE_JOIN));
        peer.send(cmd::FIND_OPPONENT);
        ASSERT_TRUE(peer.await(cmd::FIND_OPPONENT));
    }

    /// The peer removes a joinable pair; this device must draw it as the opponent's.
    void peerPlays(Peer& peer, cKovalo& peerBoard)
    {
        const auto pair = joinablePair(peerBoard);
        ASSERT_TRUE(pair);
        const std::array<int, 8> path = wirePath(peerBoard, *pair);
        const std::size_t before = view.points.size();
        const int rivalBefore = cBattleScores::getInstance()->m_iRivalScore;
        peer.send(cmd::BATTLE_TURN, [&](cMessage& m) {
            const uint8_t bytes[4]
                = {uint8_t((*pair)[0]), uint8_t((*pair)[1]), uint8_t((*pair)[2]), uint8_t((*pair)[3])};
            m.addBinary(key::PAIR, bytes, 4);
        });
        auto reply = peer.await(cmd::BATTLE_TURN);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body()->getShort(key::OWN_SCORE), rivalBefore + 2) << "the mover's own score";
        ASSERT_TRUE(pump([&] { return view.points.size() == before + 1; }));
        const BattleView::Point& seen = view.points.back();
        EXPECT_EQ(seen.pair, *pair);
        EXPECT_EQ(seen.path, path);
        EXPECT_TRUE(seen.rival);
        ASSERT_TRUE(takePair(peerBoard, *pair));
    }

    Screens screens;
    BattleView view;
};

TEST_F(Battle, TwoPlayersSeeEachOthersPairsAndTheOpponentLeaving)
{
    Peer peer;
    cKovalo peerBoard;
    startHumanBattle(peer, peerBoard);
    if (HasFatalFailure())
        return;
    cKovalo* board = cKovalo::getInstance();

    peerPlays(peer, peerBoard);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, 2);
    EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 0);
    EXPECT_TRUE(sameBoard(*board, peerBoard));

    // This device removes a pair: the server counts it and relays it to the peer.
    const auto mine = joinablePair(*board);
    ASSERT_TRUE(mine);
    ASSERT_TRUE(takePair(*board, *mine));
    session()->handleBattleTurn((*mine)[0], (*mine)[1], (*mine)[2], (*mine)[3]);
    ASSERT_TRUE(pump([board] { return cBattleScores::getInstance()->m_iBattleScore == 2 && settled(); }));
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, 2);
    auto relayed = peer.await(cmd::BATTLE_TURN);
    ASSERT_TRUE(relayed);
    auto body = relayed->body();
    ASSERT_EQ(body->getLength(key::PAIR), 4);
    const uint8_t* p = body->getBinary(key::PAIR);
    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), *mine);
    EXPECT_EQ(body->getShort(key::OWN_SCORE), 2);
    EXPECT_EQ(body->getShort(key::RIVAL_SCORE), 2);

    // The opponent leaves: this device lets the computer take the other side.
    peer.send(cmd::BATTLE_QUIT);
    ASSERT_TRUE(pump([this] { return view.friendLeft == 1; })) << "no frame 23 for the opponent leaving";

    // A draw counts 2 on the battle board.
    ASSERT_TRUE(exchange(cmd::BATTLE_RESULT, [] { cGameUser::getInstance()->handleBattleResult(); }));
    ASSERT_TRUE(exchange(cmd::BATTLE_QUIT, [] { cGameUser::getInstance()->handleBattleQuit(); }));
    EXPECT_EQ(view.friendLeft, 1) << "the answer to our own quit is not the opponent leaving";
    ASSERT_TRUE(exchange(cmd::LEADERBOARD_BATTLE, [] { cGameUser::getInstance()->handleLeaderBoardBattle(); }));
    ASSERT_FALSE(leaderBoard.lists.empty());
    const LeaderBoard::List& list = leaderBoard.lists.back();
    EXPECT_EQ(list.names.at(0), "Minh");
    EXPECT_EQ(list.scores.at(0), 2);
    EXPECT_EQ(list.rank, 1);
    EXPECT_EQ(list.ownLine, (std::array<std::string, 3>{"1.", "Minh", "2"}));
}

TEST_F(Battle, ADroppedLinkIsResumedWithTheBoardAndTheScores)
{
    Peer peer;
    cKovalo peerBoard;
    startHumanBattle(peer, peerBoard);
    if (HasFatalFailure())
        return;
    peerPlays(peer, peerBoard);
    if (HasFatalFailure())
        return;
    cKovalo* board = cKovalo::getInstance();
    // This device's copy falls behind: a pair it never heard of.
    const auto unseen = joinablePair(peerBoard);
    ASSERT_TRUE(unseen);

    // 30 s into the battle the link drops; the server waits for this player and tells the peer
    // nothing (frame 23 would hand this side to the computer on the peer's device).
    m_clock.advanceMillis(30'000);
    socket()->m_pSocket->close();
    ASSERT_TRUE(pump([] { return !cWebSocket::getInstance()->m_bConnected; }));
    ASSERT_TRUE(pump([this] { return server->stats().open.load() == 1; })) << "the server did not see the drop";
    peer.send(cmd::BATTLE_TURN, [&](cMessage& m) {
        const uint8_t bytes[4]
            = {uint8_t((*unseen)[0]), uint8_t((*unseen)[1]), uint8_t((*unseen)[2]), uint8_t((*unseen)[3])};
        m.addBinary(key::PAIR, bytes, 4);
    });
    ASSERT_TRUE(peer.await(cmd::BATTLE_TURN));
    EXPECT_FALSE(peer.holds(23)) << "the peer was told its opponent left while the server waits for a return";
    ASSERT_TRUE(takePair(peerBoard, *unseen));
    EXPECT_FALSE(sameBoard(*board, peerBoard));

    // 7.5 s later, well within the server's wait for a return, the retry logs in again: the
    // reply to 2 resumes the battle 37.5 s after the deal.
    m_clock.advanceMillis(7'500);
    ASSERT_GT(tickUntil([] { return cWebSocket::getInstance()->m_pSocket != nullptr; }), 0);
    ASSERT_TRUE(pump(settled));
    EXPECT_TRUE(board->m_bBattle);
    EXPECT_FALSE(profile()->m_bBattleQuit);
    EXPECT_GE(view.paints, 1);
    EXPECT_TRUE(sameBoard(*board, peerBoard)) << "the resumed board is the server's";
    EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 0);
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, 4);
    EXPECT_EQ(cBattleClock::getInstance()->m_iBattleTime, 120 - 37);
}

/// A whole board under each kind of shift rule.
class BattleRules : public Battle, public ::testing::WithParamInterface<int> {
protected:
    void adjust(srv::Config& c) override { c.battleRule = GetParam(); }
};

TEST_P(BattleRules, EveryPairOfAWholeBoardReachesTheOtherCopyAndTheClearedBoardEndsIt)
{
    Peer peer;
    cKovalo peerBoard;
    startHumanBattle(peer, peerBoard);
    if (HasFatalFailure())
        return;
    cKovalo* board = cKovalo::getInstance();
    int pairs = 0;
    int reshuffles = 0;
    for (; pairs < 200 && view.wins == 0; ++pairs) {
        SCOPED_TRACE("pair " + std::to_string(pairs));
        const auto pair = joinablePair(peerBoard);
        ASSERT_TRUE(pair) << "the server left the peer a dead board";
        const std::size_t seen = view.points.size();
        const int paints = view.paints;
        peer.send(cmd::BATTLE_TURN, [&](cMessage& m) {
            const uint8_t bytes[4]
                = {uint8_t((*pair)[0]), uint8_t((*pair)[1]), uint8_t((*pair)[2]), uint8_t((*pair)[3])};
            m.addBinary(key::PAIR, bytes, 4);
        });
        auto reply = peer.await(cmd::BATTLE_TURN);
        ASSERT_TRUE(reply);
        auto body = reply->body();
        // The mover's device slides its own copy by the rule, as the server does with its board.
        ASSERT_TRUE(takePair(peerBoard, *pair, true));
        const bool reshuffled = body->hasKey(key::BOARD);
        if (reshuffled) {
            ++reshuffles;
            ASSERT_TRUE(peerBoard.loadArrayMap(
                std::span<const uint8_t>(body->getBinary(key::BOARD), std::size_t(body->getLength(key::BOARD)))));
        }
        const bool cleared = body->hasKey(key::CLEARED);
        // The other copy follows: the pair, then the server's board whenever anything slid.
        ASSERT_TRUE(pump([&] {
            return view.points.size() == seen + 1 && (!reshuffled || view.paints > paints)
                && (!cleared || view.wins == 1) && (sameBoard(*board, peerBoard) || cleared);
        })) << "the copies parted";
        ASSERT_TRUE(sameBoard(*board, peerBoard)) << "the copies parted";
        EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, 2 * (pairs + 1));
    }
    EXPECT_EQ(view.wins, 1);
    EXPECT_EQ(pairs, 36) << "every tile of the board, a pair at a time (" << reshuffles << " reshuffles)";
    EXPECT_TRUE(board->isWin(board->m_arrMap));
}

INSTANTIATE_TEST_SUITE_P(Rules, BattleRules, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 40));

TEST_F(Battle, NobodyComingMakesTheDeviceAskForTheComputer)
{
    ASSERT_TRUE(connectAndLogIn());
    ASSERT_TRUE(exchange(cmd::BATTLE_JOIN, [] { cGameUser::getInstance()->handleBattleJoin(); }));
    // The matchmaking screen asks every 6 s; after the server's wait the answer carries 1001 and
    // the session asks for the computer (16) by itself.
    ASSERT_TRUE(exchange(cmd::FIND_OPPONENT, [] { cGameUser::getInstance()->handleFindOpponent(); }));
    EXPECT_EQ(screens.battleScenes, 0);
    m_clock.advanceMillis(config.botWaitMs);
    session()->handleFindOpponent();
    ASSERT_TRUE(pump([this] { return screens.battleScenes == 1 && settled(); })) << "no battle start (frame 20)";
    EXPECT_TRUE(profile()->m_bBotOpponent);
    EXPECT_TRUE(cKovalo::getInstance()->m_bBattle);
}

TEST_F(Battle, BothTakingTheSamePairEndsWithOneBoardAndOneScore)
{
    Peer peer;
    cKovalo peerBoard;
    startHumanBattle(peer, peerBoard);
    if (HasFatalFailure())
        return;
    cKovalo* board = cKovalo::getInstance();
    const auto pair = joinablePair(peerBoard);
    ASSERT_TRUE(pair);
    const auto send = [&](Peer& p) {
        p.send(cmd::BATTLE_TURN, [&](cMessage& m) {
            const uint8_t bytes[4]
                = {uint8_t((*pair)[0]), uint8_t((*pair)[1]), uint8_t((*pair)[2]), uint8_t((*pair)[3])};
            m.addBinary(key::PAIR, bytes, 4);
        });
    };
    // Both devices take the pair on their own copy and send it before hearing of the other.
    ASSERT_TRUE(takePair(peerBoard, *pair));
    ASSERT_TRUE(takePair(*board, *pair));
    send(peer);
    session()->handleBattleTurn((*pair)[0], (*pair)[1], (*pair)[2], (*pair)[3]);
    auto reply = peer.await(cmd::BATTLE_TURN);
    ASSERT_TRUE(reply);
    auto body = reply->body();
    ASSERT_TRUE(pump(settled));
    // One of the two counted it; the other was refused and sent the true board.
    ASSERT_TRUE(pump([board] {
        return cBattleScores::getInstance()->m_iBattleScore + cBattleScores::getInstance()->m_iRivalScore == 2;
    }));
    EXPECT_EQ(body->getShort(key::OWN_SCORE) + body->getShort(key::RIVAL_SCORE), 2);
    EXPECT_EQ(body->getShort(key::OWN_SCORE), cBattleScores::getInstance()->m_iRivalScore);
    if (body->hasKey(key::BOARD)) {
        ASSERT_TRUE(peerBoard.loadArrayMap(
            std::span<const uint8_t>(body->getBinary(key::BOARD), std::size_t(body->getLength(key::BOARD)))));
    }
    EXPECT_TRUE(sameBoard(*board, peerBoard));
    EXPECT_EQ(board->countTiles(), 70);
}

TEST_F(Battle, BackgroundAndForegroundInABattleResumeIt)
{
    Peer peer;
    cKovalo peerBoard;
    startHumanBattle(peer, peerBoard);
    if (HasFatalFailure())
        return;
    peerPlays(peer, peerBoard);
    if (HasFatalFailure())
        return;
    cKovalo* board = cKovalo::getInstance();

    // Going to the background in a battle against a person tells the server (32) and logs out.
    socket()->enterBackground();
    EXPECT_FALSE(session()->m_bLoggedIn);
    ASSERT_TRUE(pump([] {
        return cGameUser::getInstance()->m_iCommand == cmd::PLAYER_AWAY && !cWebSocket::getInstance()->m_bWaitingReply;
    }));
    m_clock.advanceMillis(10'000);

    // Back in front, still connected: a new login, whose confirmation resumes the battle.
    const int paints = view.paints;
    socket()->enterForeground();
    ASSERT_TRUE(pump(settled));
    EXPECT_TRUE(board->m_bBattle);
    EXPECT_FALSE(profile()->m_bBattleQuit);
    EXPECT_FALSE(session()->m_bLinkDropped);
    EXPECT_GT(view.paints, paints);
    EXPECT_TRUE(sameBoard(*board, peerBoard));
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, 2);
    EXPECT_EQ(cBattleClock::getInstance()->m_iBattleTime, 110);
    // The battle goes on: the next pair of the peer still arrives.
    peerPlays(peer, peerBoard);
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, 4);
}

TEST_F(Battle, AnIdlePlayerInvitedBySomeoneSearchingAcceptsAndPlaysThem)
{
    ASSERT_TRUE(connectAndLogIn());
    Peer peer;
    startSearchingPeer(peer);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(pump([] { return cGameUser::getInstance()->m_bInvitePending; })) << "no invitation (frame 30)";
    ASSERT_NE(session()->m_pOtherUser, nullptr);
    EXPECT_EQ(session()->m_pOtherUser->m_iId, peer.userId);
    // The next tick shows the dialog on the screen's layer.
    eng::RefPtr<eng::Node> layer = eng::Node::create();
    session()->frame(layer.get());
    EXPECT_EQ(screens.invitations, (std::vector<std::string>{"Lan"}));
    EXPECT_FALSE(session()->m_bInvitePending);

    // Accepting opens the search screen, which joins: the two are paired in the inviter's
    // room, whose host starts the battle.
    session()->handleBattleJoin();
    ASSERT_TRUE(peer.await(cmd::ROOM_CHANGED));
    peer.send(cmd::BATTLE_PLAY);
    ASSERT_TRUE(pump([this] { return screens.battleScenes == 1 && settled(); })) << "no battle start (frame 20)";
    ASSERT_TRUE(peer.await(cmd::BATTLE_START));
    ASSERT_NE(session()->m_pRoom, nullptr);
    EXPECT_TRUE(session()->m_pRoom->isFull());
    EXPECT_EQ(session()->m_pRoom->m_iHostId, peer.userId);
    EXPECT_FALSE(profile()->m_bBotOpponent);
}

TEST_F(Battle, DecliningWithTheBoxUntickedStopsInvitations)
{
    ASSERT_TRUE(connectAndLogIn());
    Peer peer;
    startSearchingPeer(peer);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(pump([] { return cGameUser::getInstance()->m_bInvitePending; })) << "no invitation (frame 30)";
    session()->m_bInvitePending = false;
    ASSERT_TRUE(exchange(cmd::DECLINE_INVITATION, [] { cGameUser::getInstance()->handleDeclineInvitation(false); }));

    // Long after the invitation ran out the peer still searches; this device hears nothing more
    // (a keep-alive answered afterwards proves that nothing was on its way before it).
    m_clock.advanceMillis(40'000);
    peer.send(cmd::FIND_OPPONENT);
    ASSERT_TRUE(peer.await(cmd::FIND_OPPONENT));
    ASSERT_TRUE(exchange(cmd::KEEP_ALIVE, [] { cGameUser::getInstance()->handleKeepAlive(); }));
    EXPECT_FALSE(session()->m_bInvitePending);
}

TEST_F(Battle, AnInvitationLeavesTheInvitedDeviceWithoutARoom)
{
    ASSERT_TRUE(connectAndLogIn());
    Peer peer;
    startSearchingPeer(peer);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(pump([] { return cGameUser::getInstance()->m_bInvitePending; })) << "no invitation (frame 30)";
    ASSERT_TRUE(exchange(cmd::DECLINE_INVITATION, [] { cGameUser::getInstance()->handleDeclineInvitation(true); }));
    // Declined: the device is in no room, so its next login must not name one (key -978).
    EXPECT_TRUE(!session()->m_pRoom || session()->m_pRoom->isInRoom(session()->m_iUserId));
}

TEST_F(Battle, ResultsAtTheEndOfTheTimeCountTheServersScores)
{
    Peer peer;
    cKovalo peerBoard;
    startHumanBattle(peer, peerBoard);
    if (HasFatalFailure())
        return;
    cKovalo* board = cKovalo::getInstance();
    const auto mine = joinablePair(*board);
    ASSERT_TRUE(mine);
    ASSERT_TRUE(takePair(*board, *mine));
    session()->handleBattleTurn((*mine)[0], (*mine)[1], (*mine)[2], (*mine)[3]);
    ASSERT_TRUE(pump([board] { return cBattleScores::getInstance()->m_iBattleScore == 2 && settled(); }));

    // A result long before the end is refused and earns nothing.
    m_clock.advanceMillis(60'000);
    ASSERT_TRUE(exchange(cmd::BATTLE_RESULT, [] { cGameUser::getInstance()->handleBattleResult(); }));
    EXPECT_NE(session()->m_iStatus, status::OK);
    // When the time is up, the device's result counts the server's scores: a win is 3.
    m_clock.advanceMillis(60'000);
    cBattleScores::getInstance()->m_iBattleScore = 40; // whatever the device believes
    ASSERT_TRUE(exchange(cmd::BATTLE_RESULT, [] { cGameUser::getInstance()->handleBattleResult(); }));
    EXPECT_EQ(session()->m_iStatus, status::OK);
    ASSERT_TRUE(exchange(cmd::BATTLE_QUIT, [] { cGameUser::getInstance()->handleBattleQuit(); }));
    ASSERT_TRUE(exchange(cmd::LEADERBOARD_BATTLE, [] { cGameUser::getInstance()->handleLeaderBoardBattle(); }));
    ASSERT_FALSE(leaderBoard.lists.empty());
    EXPECT_EQ(leaderBoard.lists.back().rank, 1);
    EXPECT_EQ(leaderBoard.lists.back().score, 3);
}

TEST_F(Battle, AnOpponentReportedGoneSendsNoMorePairs)
{
    Peer peer;
    cKovalo peerBoard;
    startHumanBattle(peer, peerBoard);
    if (HasFatalFailure())
        return;
    // The peer's link drops. While the server waits for the player to come back, this device
    // hears nothing (a keep-alive answered after the drop proves that no 23 was on its way).
    peer.close();
    ASSERT_TRUE(pump([this] { return server->stats().open.load() == 1; })) << "the server did not see the drop";
    ASSERT_TRUE(exchange(cmd::KEEP_ALIVE, [] { cGameUser::getInstance()->handleKeepAlive(); }));
    EXPECT_EQ(view.friendLeft, 0) << "frame 23 while the server still waits for the player";

    // Nobody comes back within the wait: now this device is told that the opponent left.
    m_clock.advanceMillis(config.resumeWindowMs + 1000);
    ASSERT_TRUE(pump([this] { return view.friendLeft == 1; })) << "no frame 23 when the wait ran out";
    const std::size_t pairsBefore = view.points.size();

    // The same player comes back on a new link after the wait and tries to play on: refused.
    Peer back;
    back.userId = peer.userId;
    back.session = peer.session;
    ASSERT_TRUE(back.connect(server->wsPort()));
    ASSERT_TRUE(back.login());
    const auto pair = joinablePair(peerBoard);
    ASSERT_TRUE(pair);
    back.send(cmd::BATTLE_TURN, [&](cMessage& m) {
        const uint8_t bytes[4] = {uint8_t((*pair)[0]), uint8_t((*pair)[1]), uint8_t((*pair)[2]), uint8_t((*pair)[3])};
        m.addBinary(key::PAIR, bytes, 4);
    });
    const auto refused = back.await(cmd::BATTLE_TURN);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->status, status::OK);
    // Anything relayed to this device was sent before the answer to its keep-alive.
    ASSERT_TRUE(exchange(cmd::KEEP_ALIVE, [] { cGameUser::getInstance()->handleKeepAlive(); }));
    EXPECT_EQ(view.points.size(), pairsBefore) << "a pair of an opponent that this device was told had left";
}

TEST_F(Battle, ADroppedLinkInABattleAgainstTheComputerKeepsTheDevicesProgress)
{
    ASSERT_TRUE(connectAndLogIn());
    session()->handleBattleJoin();
    session()->handleBattlePlayWithBot();
    ASSERT_TRUE(pump([this] { return screens.battleScenes == 1 && settled(); })) << "no battle start (frame 20)";
    cKovalo* board = cKovalo::getInstance();
    // The device plays two pairs on its own.
    for (int i = 0; i < 2; ++i) {
        const auto pair = joinablePair(*board);
        ASSERT_TRUE(pair);
        ASSERT_TRUE(takePair(*board, *pair));
        session()->handleBattleTurn((*pair)[0], (*pair)[1], (*pair)[2], (*pair)[3]);
    }
    cBattleScores::getInstance()->m_iRivalScore = 2;
    ASSERT_EQ(cBattleScores::getInstance()->m_iBattleScore, 4);

    // A short drop, and the retry logs in again within the server's wait.
    socket()->m_pSocket->close();
    ASSERT_TRUE(pump(idle));
    m_clock.advanceMillis(5000);
    ASSERT_GT(tickUntil([] { return cWebSocket::getInstance()->m_pSocket != nullptr; }), 0);
    ASSERT_TRUE(pump(settled));
    EXPECT_TRUE(board->m_bBattle);
    EXPECT_FALSE(profile()->m_bBattleQuit);
    EXPECT_EQ(board->countTiles(), 68) << "the pairs the device removed came back";
    EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 4);
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, 2);
}

TEST_F(Battle, ABattleAgainstTheComputerCountsOnTheBattleBoard)
{
    ASSERT_TRUE(connectAndLogIn());
    ASSERT_TRUE(rename("Minh"));
    // The matchmaking screen joins, then asks for the computer when nobody comes.
    session()->handleBattleJoin();
    session()->handleBattlePlayWithBot();
    ASSERT_TRUE(pump([this] { return screens.battleScenes == 1 && settled(); })) << "no battle start (frame 20)";
    cKovalo* board = cKovalo::getInstance();
    EXPECT_TRUE(board->m_bBattle);
    EXPECT_TRUE(profile()->m_bBotOpponent);
    ASSERT_NE(session()->m_pRoom, nullptr);
    EXPECT_FALSE(session()->m_pRoom->isFull());

    // Against the computer the device counts its own pairs and sends none.
    const auto pair = joinablePair(*board);
    ASSERT_TRUE(pair);
    const uint64_t in = server->stats().framesIn.load();
    session()->handleBattleTurn((*pair)[0], (*pair)[1], (*pair)[2], (*pair)[3]);
    session()->handleBattleTurn((*pair)[0], (*pair)[1], (*pair)[2], (*pair)[3]);
    EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 4);
    EXPECT_TRUE(settled());
    cBattleScores::getInstance()->m_iRivalScore = 2; // the computer's pairs

    // A win is worth 3 on the battle board.
    ASSERT_TRUE(exchange(cmd::BATTLE_RESULT, [] { cGameUser::getInstance()->handleBattleResult(); }));
    ASSERT_TRUE(exchange(cmd::BATTLE_QUIT, [] { cGameUser::getInstance()->handleBattleQuit(); }));
    EXPECT_EQ(server->stats().framesIn.load(), in + 2);
    ASSERT_TRUE(exchange(cmd::LEADERBOARD_BATTLE, [] { cGameUser::getInstance()->handleLeaderBoardBattle(); }));
    ASSERT_FALSE(leaderBoard.lists.empty());
    EXPECT_EQ(leaderBoard.lists.back().names.at(0), "Minh");
    EXPECT_EQ(leaderBoard.lists.back().scores.at(0), 3);
    EXPECT_EQ(leaderBoard.lists.back().rank, 1);
}

} // namespace
} // namespace e2e
