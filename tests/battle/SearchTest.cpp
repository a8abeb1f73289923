// The search screen: the name asked once (nine characters at most; a name the server refuses
// leaves the one it holds), then the requests on their timers: a random opponent every 6 s, the
// computer every 15 s; and the connection error when the link is not there.
#include "BattleFixture.h"
#include "Opponent.h"
#include "common/ProtocolNames.h"

#include <string>
#include <vector>

namespace {

using battletest::BattleScreens;
using battletest::Opponent;

std::string savedName()
{
    return eng::SettingsStore::getInstance().getString(cSavedProgress::KEY_USER_NAME, "<none>");
}

class Search : public BattleScreens {
protected:
    /// The server's wait before it sends the device to the computer: long, so only the
    /// screen's own timers move things.
    void adjust(srv::Config& c) override { c.botWaitMs = 600'000; }

    uint64_t framesAtServer() const { return server->stats().framesIn.load(); }
};

TEST_F(Search, TheNameBoxCountsTheCharactersLeft)
{
    ASSERT_TRUE(tap("btnBattle"));
    ASSERT_TRUE(shown("pnInput"));
    EXPECT_EQ(label("TXT_NAME_HINT"), "Characters left: 9");
    ASSERT_TRUE(typeName("\xc4\x90\xe1\xbb\xa9"
                         "c")); // "Đức": three characters in six bytes
    EXPECT_EQ(label("TXT_NAME_HINT"), "Characters left: 6");
    ASSERT_TRUE(typeName("ABCDEFGHIJKL")); // the box stops at nine, and says so
    EXPECT_EQ(label("TXT_NAME_HINT"), "Characters left: 0");
}

TEST_F(Search, TheNameIsAskedFirstAndNothingIsSentBeforeIt)
{
    ASSERT_TRUE(tap("btnBattle"));
    ASSERT_EQ(layout(), "uiSearch.json");
    ASSERT_TRUE(shown("pnInput"));
    const uint64_t before = framesAtServer();
    advance(10'000);
    // An empty field changes nothing.
    ASSERT_TRUE(tap("btnDialogOK"));
    EXPECT_TRUE(shown("pnInput"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(framesAtServer(), before) << "sent before a name was given";

    // The field takes nine characters at most.
    ASSERT_TRUE(typeName("ABCDEFGHIJKL"));
    ASSERT_TRUE(tap("btnDialogOK"));
    EXPECT_FALSE(shown("pnInput"));
    EXPECT_EQ(label("bmlSearching"), "Looking for an opponent...");
    ASSERT_TRUE(settle());
    EXPECT_EQ(savedName(), "ABCDEFGHI");

    // The name went out before the join: a player searching now meets it at once.
    Opponent lan;
    ASSERT_TRUE(lan.joinSearch(server->wsPort(), "Lan"));
    lan.net.send(cmd::FIND_OPPONENT);
    auto paired = lan.net.await(cmd::ROOM_CHANGED);
    ASSERT_TRUE(paired);
    auto body = paired->body();
    auto other = cUser::create(body->getBinary(key::OTHER_RECORD), body->getLength(key::OTHER_RECORD));
    EXPECT_EQ(other->m_strName, "ABCDEFGHI");
    ASSERT_TRUE(waitFor([this] { return layout() == "uiBattleMode.json"; }));
    EXPECT_EQ(label("bmlScoreLeft"), "ABCDEFGHI: 0");

    // Giving up that battle, the next visit does not ask again.
    ASSERT_TRUE(tap("btnPause"));
    ASSERT_TRUE(tap("btnMenu"));
    ASSERT_EQ(layout(), "uiMainMenu.json");
    ASSERT_TRUE(tap("btnBattle"));
    EXPECT_FALSE(shown("pnInput"));
}

TEST_F(Search, ARefusedNameLeavesTheOneTheServerHolds)
{
    // Spaces only: the server refuses, and this new player still has no name.
    ASSERT_TRUE(tap("btnBattle"));
    ASSERT_TRUE(typeName("   "));
    ASSERT_TRUE(tap("btnDialogOK"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(profile().m_strUserName, "");
    EXPECT_EQ(savedName(), "");
    // So the next visit asks again; a good name is taken (trimmed as the server keeps it).
    ASSERT_TRUE(tap("btnBack"));
    ASSERT_TRUE(tap("btnBattle"));
    ASSERT_TRUE(shown("pnInput"));
    ASSERT_TRUE(typeName(" Lan "));
    ASSERT_TRUE(tap("btnDialogOK"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(savedName(), "Lan");
}

TEST_F(Search, ARandomOpponentIsAskedForEverySixSeconds)
{
    search();
    const int64_t start = eng::clock().nowMillis();
    // Lan waits in the pool without asking: only the game's request pairs them.
    Opponent lan;
    ASSERT_TRUE(lan.joinSearch(server->wsPort(), "Lan"));
    while (layout() == "uiSearch.json" && eng::clock().nowMillis() - start < 10'000) {
        step();
        waitFor([] { return !cWebSocket::getInstance()->m_bWaitingReply; });
    }
    ASSERT_EQ(layout(), "uiBattleMode.json");
    const int64_t took = eng::clock().nowMillis() - start;
    EXPECT_GE(took, 6000 - 20);
    EXPECT_LE(took, 6000 + 40);
    EXPECT_FALSE(profile().m_bBotOpponent);
}

TEST_F(Search, TheComputerIsAskedForEveryFifteenSecondsAndTheScreenCountsDown)
{
    search();
    const int64_t start = eng::clock().nowMillis();
    step();
    EXPECT_EQ(label("bmlBotCountdown"), "No one yet? The computer steps in in 15 s.");
    EXPECT_TRUE(shown("bmlBotCountdown"));
    std::vector<std::string> counted;
    while (layout() == "uiSearch.json" && eng::clock().nowMillis() - start < 20'000) {
        step();
        waitFor([] { return !cWebSocket::getInstance()->m_bWaitingReply; });
        if (layout() == "uiSearch.json") {
            EXPECT_FALSE(shown("btnStart")) << "no room to start: no Start";
            if (counted.empty() || counted.back() != label("bmlBotCountdown"))
                counted.push_back(label("bmlBotCountdown"));
        }
    }
    ASSERT_EQ(layout(), "uiBattleMode.json");
    const int64_t took = eng::clock().nowMillis() - start;
    EXPECT_GE(took, 15'000 - 20);
    EXPECT_LE(took, 15'000 + 40);
    EXPECT_TRUE(profile().m_bBotOpponent);
    // Every second from 15 down, none skipped.
    ASSERT_GE(counted.size(), 15u);
    for (int s = 15; s >= 1; --s)
        EXPECT_EQ(counted[std::size_t(15 - s)], "No one yet? The computer steps in in " + std::to_string(s) + " s.");
}

TEST_F(Search, WithoutTheLinkTheScreenSaysSoAndStops)
{
    search();
    ASSERT_EQ(label("bmlSearching"), "Looking for an opponent...");
    socket().m_pSocket->close();
    ASSERT_TRUE(waitFor([] { return !cWebSocket::getInstance()->m_bConnected; }));
    // The next tick of the timers finds no link.
    advance(6100);
    EXPECT_EQ(label("bmlSearching"), "Cannot connect to the server.\nPlease check your network.");
    EXPECT_FALSE(shown("bmlBotCountdown")) << "nothing is asked for, so nothing is counted";
    // Entering without a link says so at once.
    ASSERT_TRUE(tap("btnBack"));
    ASSERT_TRUE(tap("btnBattle"));
    EXPECT_EQ(label("bmlSearching"), "Cannot connect to the server.\nPlease check your network.");
    EXPECT_FALSE(shown("pnInput"));
}

} // namespace
