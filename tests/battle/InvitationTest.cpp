// Invitations: a player searching (Lan, a protocol peer) has the server invite the game's
// player, who is idle on the main menu. The dialog shows over the menu; accepting leads into a
// battle with Lan, declining tells the server, and an unticked "receive invitations" stops
// them.
#include "BattleFixture.h"
#include "Opponent.h"
#include "battle/cBattleScores.h"
#include "common/ProtocolNames.h"

namespace {

using battletest::BattleScreens;
using battletest::Opponent;
using battletest::sameTiles;

class Invitation : public BattleScreens {
protected:
    void beforeLaunch(eng::SettingsStore& s) override
    {
        BattleScreens::beforeLaunch(s);
        s.setBool(cSavedProgress::KEY_FIRST_PLAY, false); // no help pages before a level
    }
    void SetUp() override
    {
        BattleScreens::SetUp();
        if (HasFatalFailure())
            return;
        // The game's player has a name from an earlier visit of the search, and is idle again.
        search("Minh");
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(tap("btnBack"));
        ASSERT_TRUE(settle());
        ASSERT_EQ(layout(), "uiMainMenu.json");
    }

    /// Lan searches; nobody else does, so the server invites the idle game's player.
    void lanSearches()
    {
        lan.net.send(cmd::FIND_OPPONENT);
        ASSERT_TRUE(lan.net.await(cmd::FIND_OPPONENT));
        // A round trip of the game's own (its keep-alive, after 20 s of frames) proves that any
        // invitation sent before it has arrived.
        play(21'000);
        ASSERT_TRUE(settle());
        step(); // the frame whose socket step shows the dialog
    }

    Opponent lan;
};

TEST_F(Invitation, AcceptedTheTwoPlay)
{
    ASSERT_TRUE(lan.joinSearch(server->wsPort(), "Lan"));
    lanSearches();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(shown("pnDialogInvite")) << "no invitation";
    EXPECT_EQ(layout(), "uiMainMenu.json") << "shown over the screen the player is on";
    EXPECT_EQ(label("bmlInvite3"), "Lan");
    EXPECT_EQ(label("bmlInvite2"), "wants to battle with you!");

    // Accepting opens the search, which joins Lan's room; Lan hosts and starts.
    ASSERT_TRUE(tap("btnAccept"));
    EXPECT_EQ(layout(), "uiSearch.json");
    ASSERT_TRUE(lan.net.await(cmd::ROOM_CHANGED)) << "not paired with the inviter";
    lan.net.send(cmd::BATTLE_PLAY);
    ASSERT_TRUE(lan.takeStart());
    ASSERT_TRUE(waitFor([this] { return layout() == "uiBattleMode.json"; }));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(profile().m_bBotOpponent);
    EXPECT_TRUE(sameTiles(board(), lan.board));
    EXPECT_EQ(label("bmlScoreRight"), "Lan: 0");

    // They play: a pair of each.
    ASSERT_NO_FATAL_FAILURE(bothTakeAPair(lan));
    ASSERT_TRUE(waitFor([this] { return cBattleScores::getInstance()->m_iRivalScore == 2; }));
    EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 2);
}

TEST_F(Invitation, DeclinedItStopsOnlyWhenTheBoxIsUnticked)
{
    ASSERT_TRUE(lan.joinSearch(server->wsPort(), "Lan"));
    for (const bool keepReceiving : {true, false}) {
        SCOPED_TRACE(keepReceiving ? "box ticked" : "box unticked");
        lanSearches();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(shownAny("pnDialogInvite")) << "no invitation";
        if (!keepReceiving) {
            ASSERT_TRUE(tapShown("cbReceiveInvite"));
        }
        ASSERT_TRUE(tapShown("btnCancel"));
        EXPECT_FALSE(shownAny("pnDialogInvite"));
        EXPECT_EQ(layout(), "uiMainMenu.json");
        ASSERT_TRUE(settle());
        // An invitation holds 30 s; after it Lan, still searching, asks again.
        play(31'000);
    }
    lanSearches();
    EXPECT_FALSE(shownAny("pnDialogInvite")) << "invited again after asking for no more";
    EXPECT_EQ(layout(), "uiMainMenu.json");
}

TEST_F(Invitation, LeftUnansweredWithItsScreenTheNextOneStillShows)
{
    ASSERT_TRUE(lan.joinSearch(server->wsPort(), "Lan"));
    lanSearches();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(shown("pnDialogInvite"));
    // The back key leaves the menu (for the exit question) with the dialog on it, unanswered.
    back();
    ASSERT_EQ(layout(), "uiExit.json");
    back();
    ASSERT_EQ(layout(), "uiMainMenu.json");
    play(31'000);
    lanSearches();
    EXPECT_TRUE(shown("pnDialogInvite")) << "no invitation after one left unanswered";
}

TEST_F(Invitation, AcceptedDuringALevelTheCampaignIsKeptFirst)
{
    ASSERT_TRUE(tap("btnPlay"));
    ASSERT_EQ(layout(), "uiClassicMode.json");
    ASSERT_TRUE(playHintPair());
    step();
    ASSERT_TRUE(lan.joinSearch(server->wsPort(), "Lan"));
    lanSearches();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(shown("pnDialogInvite"));
    EXPECT_EQ(layout(), "uiClassicMode.json");
    // The dialog holds the touches; the level's board is saved as it stands.
    const std::string playing = cSavedProgress::buildMapText(board().m_arrMap);
    ASSERT_TRUE(tap("btnAccept"));
    EXPECT_EQ(layout(), "uiSearch.json");
    EXPECT_EQ(eng::SettingsStore::getInstance().getString(cSavedProgress::KEY_LEVEL_MAP, ""), playing);
    EXPECT_TRUE(eng::SettingsStore::getInstance().getBool(cSavedProgress::KEY_CONTINUE, false));
}

} // namespace
