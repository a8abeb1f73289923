// Battles between two people: the game on one device, a protocol peer ("Lan") on the other,
// through the real server. Both copies of the board stay the server's after every turn, under
// every kind of slide; pairs both take at once settle on one board and one score; the opponent
// leaving hands their side to the computer; a dropped link comes back into the battle or, after
// the server's wait, ends it with a clear text.
#include "BattleFixture.h"
#include "Opponent.h"
#include "battle/cBattleScores.h"

#include "common/ProtocolNames.h"
#include "network/cUser.h"

#include <vector>

namespace {

using battletest::BattleScreens;
using battletest::Opponent;
using battletest::sameTiles;

class HumanBattle : public BattleScreens {
protected:
    /// The device searches first, then Lan: the server pairs them with the device as the host,
    /// whose session starts the battle.
    void startBattle()
    {
        search();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(lan.joinSearch(server->wsPort(), "Lan"));
        lan.net.send(cmd::FIND_OPPONENT);
        ASSERT_TRUE(lan.net.await(cmd::ROOM_CHANGED)) << "not paired";
        ASSERT_TRUE(waitFor([this] { return layout() == "uiBattleMode.json"; })) << "no battle scene";
        ASSERT_TRUE(lan.takeStart());
        ASSERT_TRUE(settle());
        EXPECT_FALSE(profile().m_bBotOpponent);
        EXPECT_TRUE(sameTiles(board(), lan.board)) << "one board for both";
        EXPECT_EQ(label("bmlScoreLeft"), "Minh: 0");
        EXPECT_EQ(label("bmlScoreRight"), "Lan: 0");
    }

    /// The game's player takes the pair a hint would show; Lan hears of it.
    void gameMoves()
    {
        ASSERT_TRUE(playHintPair()) << "the game's board has no pair";
        ASSERT_TRUE(settle());
        ASSERT_TRUE(lan.takeRelay()) << "the pair did not reach Lan";
        expectInStep();
    }

    /// Lan takes a pair; the game draws it as the opponent's.
    void lanMoves()
    {
        const auto pair = lan.pair();
        ASSERT_TRUE(pair) << "the server left Lan a dead board";
        std::vector<int> kinds;
        for (int i = 0; i < cKovalo::CELLS; ++i)
            kinds.push_back(board().m_arrMap[i / cKovalo::COLS][i % cKovalo::COLS]->m_iType);
        ASSERT_TRUE(lan.play(*pair));
        ASSERT_TRUE(waitFor([this] { return inStep(); })) << "the copies parted";
        // The tiles the pair's slide moved travel from cells that held their kind.
        if (auto* scene = dynamic_cast<Scene_BattleMode*>(screen()))
            for (const auto& [from, to] : scene->tileMoves()) {
                EXPECT_EQ(kinds[std::size_t(from)], board().m_arrMap[to / cKovalo::COLS][to % cKovalo::COLS]->m_iType)
                    << from << " -> " << to;
                ++rivalTilesMoved;
            }
        expectInStep();
    }

    bool inStep() { return sameTiles(board(), lan.board) && cBattleScores::getInstance()->m_iRivalScore == lan.score; }
    void expectInStep()
    {
        EXPECT_TRUE(sameTiles(board(), lan.board)) << "the copies parted";
        EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, lan.rival);
        EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, lan.score);
        step(); // the frame that writes the scores
        EXPECT_EQ(label("bmlScoreLeft"), "Minh: " + std::to_string(lan.rival));
        EXPECT_EQ(label("bmlScoreRight"), "Lan: " + std::to_string(lan.score));
    }

    /// Drops the game's link as a network would.
    void dropLink()
    {
        socket().m_pSocket->close();
        ASSERT_TRUE(waitFor([] { return !cWebSocket::getInstance()->m_bConnected; }));
        ASSERT_TRUE(waitFor([this] { return server->stats().open.load() == 1; })) << "the server did not see the drop";
        step();
        EXPECT_TRUE(shown("pnConnectionError"));
    }

    /// The reward points of the battle board, as Lan's device reads them: name -> points.
    std::map<std::string, int> battleBoard()
    {
        lan.net.send(cmd::LEADERBOARD_BATTLE);
        auto reply = lan.net.await(cmd::LEADERBOARD_BATTLE);
        std::map<std::string, int> points;
        if (!reply)
            return points;
        auto body = reply->body();
        auto list = cUserList::create(body->getBinary(key::LEADERBOARD), body->getLength(key::LEADERBOARD));
        for (std::size_t i = 0; i < list->m_arrNames.size(); ++i)
            if (!list->m_arrNames[i].empty())
                points[list->m_arrNames[i]] = list->m_arrScores[i];
        return points;
    }

    Opponent lan;
    int rivalTilesMoved = 0; ///< tiles seen travelling after Lan's pairs
};

/// A whole board under a rule of each kind of slide.
class WholeBattle : public HumanBattle, public ::testing::WithParamInterface<int> {
protected:
    void adjust(srv::Config& c) override { c.battleRule = GetParam(); }
};

TEST_P(WholeBattle, BothBoardsStayTheServersUntilItIsClearedAndTheResultCountsItsScores)
{
    startBattle();
    if (HasFatalFailure())
        return;
    // The game's player takes two pairs at the start, then the two take turns.
    int pairs = 0;
    for (bool gameTurn = true; !lan.cleared && pairs < 40; ++pairs) {
        SCOPED_TRACE("pair " + std::to_string(pairs + 1));
        if (gameTurn)
            gameMoves();
        else
            lanMoves();
        if (HasFatalFailure())
            return;
        gameTurn = pairs == 0 || !gameTurn;
    }
    EXPECT_EQ(pairs, 36) << "every tile of the board, a pair at a time";
    if (GetParam() != 1) {
        EXPECT_GT(rivalTilesMoved, 0) << "Lan's pairs slide the tiles visibly on the game's board too";
    }
    EXPECT_EQ(board().countTiles(), 0);
    EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 38);
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, 34);
    RecordProperty("boards_from_the_server", lan.boardsLoaded);

    // The server's win marker ends the battle half a second later; the result follows.
    ASSERT_EQ(layout(), "uiBattleMode.json");
    advance(400);
    EXPECT_EQ(cBattleClock::getInstance()->m_iBattleState, 0);
    advance(600);
    ASSERT_TRUE(waitFor([this] { return layout() == "uiResult.json"; }));
    EXPECT_EQ(label("bmlResult"), "You win!");
    EXPECT_EQ(label("bmlName1"), "Minh");
    EXPECT_EQ(label("bmlPlayerScore1"), "38");
    EXPECT_EQ(label("bmlReward1"), "3");
    EXPECT_EQ(label("bmlName2"), "Lan");
    EXPECT_EQ(label("bmlPlayerScore2"), "34");
    EXPECT_EQ(label("bmlReward2"), "1");
    EXPECT_GT(cEffect::getInstance()->getBurstsLeft(), 0) << "fireworks for a win";
    ASSERT_TRUE(settle());
    // The device's report counts the server's scores: a win is 3 on the battle board.
    EXPECT_EQ(battleBoard()["Minh"], 3);
}

INSTANTIATE_TEST_SUITE_P(Slides, WholeBattle, ::testing::Values(1, 4, 6, 16));

TEST_F(HumanBattle, BothTakingTheSamePairSettleOnOneBoardAndOneScore)
{
    startBattle();
    if (HasFatalFailure())
        return;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Lan sends a pair and the game's player takes the same one before hearing of it; which
        // reaches the server first is the network's matter.
        const auto pair = lan.pair();
        ASSERT_TRUE(pair);
        const int before = cBattleScores::getInstance()->m_iBattleScore + cBattleScores::getInstance()->m_iRivalScore;
        const int32_t frames = session().m_iSequence;
        lan.sendPair(*pair);
        tapCell((*pair)[0], (*pair)[1]);
        tapCell((*pair)[2], (*pair)[3]);
        ASSERT_TRUE(lan.takeOwnAnswer(&*pair));
        // The game hears two frames: Lan's pair relayed, or not, and the answer to its own.
        // The first lets the next command leave, so the test waits for both: a pair sent
        // before the second has come would be undone by the board it carries.
        ASSERT_TRUE(waitFor([&] { return session().m_iSequence >= frames + 2; }));
        ASSERT_TRUE(settle());
        ASSERT_TRUE(waitFor([this] { return inStep(); })) << "the copies parted";
        // One of the two counted; the other was refused and given the true board.
        EXPECT_EQ(
            cBattleScores::getInstance()->m_iBattleScore + cBattleScores::getInstance()->m_iRivalScore, before + 2);
        expectInStep();
        EXPECT_FALSE(shown("pnConnectionError"));
        gameMoves(); // the battle goes on in step
    }
}

TEST_F(HumanBattle, WhenTheOpponentLeavesTheComputerTakesTheirSideSixSecondsLater)
{
    startBattle();
    if (HasFatalFailure())
        return;
    lanMoves();
    gameMoves();
    lan.net.send(cmd::BATTLE_QUIT);
    ASSERT_TRUE(waitFor([this] { return shown("imgBot"); })) << "the game was not told Lan left";
    const int64_t left = eng::clock().nowMillis();
    const int rival = cBattleScores::getInstance()->m_iRivalScore;
    // Nothing for six seconds; then the computer's pairs count for that side.
    while (cBattleScores::getInstance()->m_iRivalScore == rival && eng::clock().nowMillis() - left < 8000)
        step();
    const int64_t tookOver = eng::clock().nowMillis() - left;
    EXPECT_GE(tookOver, 6000);
    EXPECT_LE(tookOver, 6000 + 20);
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, rival + 2);
    // The game's own pairs now count on the device: the server has ended that battle.
    const int mine = cBattleScores::getInstance()->m_iBattleScore;
    ASSERT_TRUE(playHintPair());
    step();
    EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, mine + 2);
    EXPECT_EQ(label("bmlScoreLeft"), "Minh: " + std::to_string(mine + 2));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(shown("pnConnectionError"));
}

TEST_F(HumanBattle, ADroppedLinkComesBackIntoTheBattleWithTheServersBoardAndScores)
{
    startBattle();
    if (HasFatalFailure())
        return;
    lanMoves();
    gameMoves();
    advance(10'000);
    const std::string clock = label("bmlTimer");
    EXPECT_EQ(clock, "50/60"); // ten seconds and the moves' frames: the time since the deal, as the server counts

    dropLink();
    if (HasFatalFailure())
        return;
    // While the link is down the clock stands; Lan plays on and the server keeps the pair.
    advance(3000);
    EXPECT_EQ(label("bmlTimer"), clock);
    const auto unseen = lan.pair();
    ASSERT_TRUE(unseen);
    ASSERT_TRUE(lan.play(*unseen));
    waitFor([] { return false; }, 50);
    EXPECT_FALSE(sameTiles(board(), lan.board));
    EXPECT_TRUE(shown("pnConnectionError"));

    // Retry, within the server's wait: the login's confirmation resumes the battle with the
    // server's board, scores and the time since the deal.
    ASSERT_TRUE(tap("btnRetry"));
    EXPECT_FALSE(shown("pnConnectionError"));
    ASSERT_TRUE(settle()) << "no new login";
    ASSERT_TRUE(waitFor([this] { return inStep(); })) << "not resumed on the server's board";
    expectInStep();
    EXPECT_EQ(label("bmlTimer"), "47/60");
    EXPECT_FALSE(profile().m_bBattleQuit);
    EXPECT_FALSE(shown("pnConnectionError"));
    // And the battle goes on.
    gameMoves();
    lanMoves();
}

TEST_F(HumanBattle, AfterTheServersWaitTheBattleEndsWithAClearText)
{
    startBattle();
    if (HasFatalFailure())
        return;
    gameMoves();
    lanMoves();
    dropLink();
    if (HasFatalFailure())
        return;
    // The server waits 10 s here; Lan is told the game left once that has run out.
    advance(10'500);
    ASSERT_TRUE(lan.net.await(cmd::BATTLE_QUIT)) << "Lan was not told";
    EXPECT_TRUE(shown("pnConnectionError"));
    EXPECT_EQ(label("bmlConnectionText"), "Tap Retry to get back\ninto the battle.");

    // Retry logs in again, but the battle is over: the panel says so, and leads to the result.
    ASSERT_TRUE(tap("btnRetry"));
    ASSERT_TRUE(settle());
    step();
    ASSERT_TRUE(shown("pnConnectionError"));
    EXPECT_EQ(label("bmlConnectionText"), "The battle could not go on:\nit ended while you were away.");
    EXPECT_EQ(label("TXT_RETRY"), "Result");
    ASSERT_TRUE(tap("btnRetry"));
    ASSERT_EQ(layout(), "uiResult.json");
    EXPECT_EQ(label("bmlResult"), "Disconnected");
    EXPECT_EQ(label("bmlName1"), "Minh"); // a draw, 2 against 2: the game's player first
    EXPECT_EQ(label("bmlReward1"), "Disconnected");
    EXPECT_EQ(label("bmlReward2"), "2");
    ASSERT_TRUE(settle());
    // Nothing was reported: no points for the game's player.
    EXPECT_EQ(battleBoard().count("Minh"), 0u);
}

} // namespace
