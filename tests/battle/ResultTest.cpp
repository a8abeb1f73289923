// The result screen: rows, rewards, outcome texts and fireworks by the scores the battle left;
// the ways on (a new search that pairs again, the leaderboard's battle board, the main menu),
// each leaving the battle for the server first.
#include "BattleFixture.h"
#include "Opponent.h"
#include "battle/cBattleScores.h"
#include "common/ProtocolNames.h"

namespace {

using battletest::BattleScreens;
using battletest::Opponent;

class Result : public BattleScreens {
protected:
    /// The result of a battle against the computer that ended `mine` to `theirs`.
    void showResult(int mine, int theirs, bool quit = false)
    {
        board().m_bBattle = true;
        cBattleScores::getInstance()->m_iBattleScore = mine;
        cBattleScores::getInstance()->m_iRivalScore = theirs;
        profile().m_bBotOpponent = true;
        profile().m_bBattleQuit = quit;
        audio().clear();
        h().runScene(cScreenRegistry::create(screens::BATTLE_RESULT));
        ASSERT_EQ(layout(), "uiResult.json");
    }
};

TEST_F(Result, RowsRewardsAndFireworksFollowTheScores)
{
    profile().m_strUserName = "Minh";
    const struct Case {
        int mine, theirs;
        bool quit;
        const char* outcome;
        std::array<const char*, 3> first, second; ///< name, score, reward
        bool fireworks;
    } cases[] = {
        {10, 8, false, "You win!", {"Minh", "10", "3"}, {"Computer", "8", "1"}, true},
        {8, 10, false, "You lose!", {"Computer", "10", "3"}, {"Minh", "8", "1"}, false},
        {0, 6, false, "You lose!", {"Computer", "6", "3"}, {"Minh", "0", "0"}, false},
        {4, 4, false, "Draw!", {"Minh", "4", "2"}, {"Computer", "4", "2"}, false},
        {0, 0, false, "Draw!", {"Minh", "0", "0"}, {"Computer", "0", "0"}, false},
        {6, 2, true, "Disconnected", {"Minh", "6", "Disconnected"}, {"Computer", "2", "1"}, true},
        {2, 6, true, "Disconnected", {"Computer", "6", "3"}, {"Minh", "2", "Disconnected"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mine) + " against " + std::to_string(c.theirs) + (c.quit ? ", quit" : ""));
        showResult(c.mine, c.theirs, c.quit);
        EXPECT_EQ(label("bmlResult"), c.outcome);
        EXPECT_EQ(label("bmlPosition1"), "1");
        EXPECT_EQ(label("bmlPosition2"), "2");
        EXPECT_EQ((std::array<std::string, 3>{label("bmlName1"), label("bmlPlayerScore1"), label("bmlReward1")}),
            (std::array<std::string, 3>{c.first[0], c.first[1], c.first[2]}));
        EXPECT_EQ((std::array<std::string, 3>{label("bmlName2"), label("bmlPlayerScore2"), label("bmlReward2")}),
            (std::array<std::string, 3>{c.second[0], c.second[1], c.second[2]}));
        EXPECT_EQ(cEffect::getInstance()->getBurstsLeft() > 0, c.fireworks);
        EXPECT_EQ(audio().currentMusic(), "sounds/musWin.wav");
        EXPECT_FALSE(audio().isMusicLooping());
        cEffect::getInstance()->reset();
    }
    // A show with the music off is shorter.
    profile().m_bMusic = false;
    showResult(10, 8);
    EXPECT_EQ(cEffect::getInstance()->getBurstsLeft(), 10);
    profile().m_bMusic = true;
    cEffect::getInstance()->reset();
    showResult(10, 8);
    EXPECT_EQ(cEffect::getInstance()->getBurstsLeft(), 17);
    // The interstitial advertisement is asked for once, a little after the screen came.
    EXPECT_EQ(shell().count("showFullScreenAd"), 0);
    advance(400);
    EXPECT_EQ(shell().count("showFullScreenAd"), 1);
    advance(2000);
    EXPECT_EQ(shell().count("showFullScreenAd"), 1);
}

TEST_F(Result, FightAgainPairsAgainAndTheLeaderboardOpensOnTheBattleBoard)
{
    // A battle with Lan, ended by Lan leaving and the time running out.
    search();
    Opponent lan;
    ASSERT_NO_FATAL_FAILURE(startBattleWith(lan));
    ASSERT_TRUE(playHintPair());
    ASSERT_TRUE(settle());
    play(61'000);
    ASSERT_TRUE(waitFor([this] { return layout() == "uiResult.json"; }));
    ASSERT_TRUE(settle());

    // "Fight again": the battle is left and a new search joins; Lan, searching again, is paired
    // with the game's player at once.
    ASSERT_TRUE(tap("btnFight"));
    EXPECT_EQ(layout(), "uiSearch.json");
    ASSERT_TRUE(settle());
    lan.net.send(cmd::BATTLE_JOIN);
    ASSERT_TRUE(lan.net.await(cmd::BATTLE_JOIN));
    lan.net.send(cmd::FIND_OPPONENT);
    ASSERT_TRUE(lan.net.await(cmd::ROOM_CHANGED)) << "the game's player is not searching again";
    ASSERT_TRUE(waitFor([this] { return layout() == "uiBattleMode.json"; })) << "no second battle";
    ASSERT_TRUE(lan.takeStart());
    ASSERT_TRUE(settle());

    // The leaderboard from the result opens on the battle board.
    lan.net.send(cmd::BATTLE_QUIT);
    play(61'000);
    ASSERT_TRUE(waitFor([this] { return layout() == "uiResult.json"; }));
    profile().m_iLeaderboardMode = 1;
    ASSERT_TRUE(tap("btnLeaderBoard"));
    EXPECT_EQ(profile().m_iLeaderboardMode, 2);
    if (cScreenRegistry::has(screens::LEADER_BOARD)) {
        EXPECT_EQ(layout(), "uiLeaderBoard.json");
    }
    ASSERT_TRUE(settle());
    EXPECT_FALSE(board().m_bBattle) << "the battle was not left";
    EXPECT_EQ(session().m_pRoom, nullptr);
}

} // namespace
