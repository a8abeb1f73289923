// The leaderboard against the real game server (in this process, on free ports, with its
// database in a temporary folder): other players' results in rank order on every tab, the own
// line and place, renaming, and the server going away under the screen.
#include "MenusFixture.h"

#include "e2e/Peer.h"
#include "net/TestServers.h"

#include "common/ProtocolNames.h"
#include "engine/anim/Armature.h"
#include "engine/platform/TextField.h"
#include "engine/ui/Button.h"

namespace {

using menustest::TestServer;

/// 2026-01-21 12:00:00 UTC, a Wednesday.
constexpr int64_t NOW = 1'768'996'800;
constexpr int64_t DAY = 86'400;

class LeaderBoardTest : public menustest::MenusTest {
protected:
    LeaderBoardTest()
    {
        server.config.newPlayersPerMinute = 0; // a hundred new players, all from 127.0.0.1
        EXPECT_TRUE(server.start());
    }
    void beforeLaunch(eng::SettingsStore& s) override
    {
        s.setString(cWebSocket::KEY_SERVER_LINKS, "127.0.0.1:" + std::to_string(server.wsPort()));
    }
    void SetUp() override
    {
        MenusTest::SetUp();
        h().clock().setWallSeconds(NOW);
        ASSERT_TRUE(stepUntil(connectedAndLoggedIn)) << "the logo's connection did not log in";
    }

    /// Another player: logs in from a device of its own, takes `name`, reports a campaign
    /// result `ago` seconds before now and wins `battleWins` battles against the computer.
    void addPlayer(const std::string& name, int campaignScore, int64_t ago = 0, int battleWins = 0)
    {
        e2e::Peer p;
        ASSERT_TRUE(p.connect(server.wsPort()));
        ASSERT_TRUE(p.login());
        p.send(cmd::CHANGE_NAME, [&](cMessage& m) { m.addString(key::NAME, name); });
        ASSERT_TRUE(p.await(cmd::CHANGE_NAME));
        if (campaignScore > 0) {
            h().clock().setWallSeconds(NOW - ago);
            p.send(cmd::CAMPAIGN_RESULT, [&](cMessage& m) { m.addInt(key::CAMPAIGN_SCORE, campaignScore); });
            ASSERT_TRUE(p.await(cmd::CAMPAIGN_RESULT));
            h().clock().setWallSeconds(NOW);
        }
        for (int i = 0; i < battleWins; ++i) {
            p.send(cmd::BATTLE_JOIN);
            ASSERT_TRUE(p.await(cmd::BATTLE_JOIN));
            p.send(cmd::BATTLE_PLAY_BOT);
            ASSERT_TRUE(p.await(cmd::BATTLE_START));
            p.send(cmd::BATTLE_RESULT, [](cMessage& m) { m.addByte(key::BOT_RESULT, 1); });
            ASSERT_TRUE(p.await(cmd::BATTLE_RESULT));
            p.send(cmd::BATTLE_QUIT);
            ASSERT_TRUE(p.await(cmd::BATTLE_QUIT));
        }
        p.close();
    }

    /// The campaign result that the level-complete screen reports for this player.
    void reportOwnScore(int score)
    {
        cGameUser::getInstance()->handleCampaignResult(score);
        ASSERT_TRUE(stepUntil(
            [] { return cGameUser::getInstance()->m_iCommand == cmd::CAMPAIGN_RESULT && connectedAndLoggedIn(); }));
    }

    /// Opens the leaderboard as the main menu does (campaign board, daily) or as the battle
    /// result does (battle board), and waits for its list.
    void openBoard(int mode = 1)
    {
        cProfiler::getInstance()->m_iLeaderboardMode = mode;
        open(screens::LEADER_BOARD);
        ASSERT_TRUE(showing("uiLeaderBoard.json"));
    }
    /// Waits until the list on show holds `first` as its first name, or nothing when it is "".
    bool listShows(const std::string& first)
    {
        return stepUntil([&] { return !waiting() && label("name1") == first && shownNode("name1", first.empty()); });
    }
    bool shownNode(const char* name, bool emptyOk) { return emptyOk || shown(name); }

    /// The lines of the list as "rank. name score", down to the first empty one.
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        for (int n = 1; n <= 100; ++n) {
            const std::string k = std::to_string(n);
            if (label("name" + k).empty())
                break;
            out.push_back(label("num" + k) + " " + label("name" + k) + " " + label("score" + k));
        }
        return out;
    }
    std::string ownLine() { return label("num0") + " " + label("name0") + " " + label("score0"); }
    bool green(const std::string& name)
    {
        auto* l = h().find(name);
        return l && l->getColor() == eng::Color3B{0, 255, 0};
    }
    /// Lines shown in green.
    std::vector<int> greenLines()
    {
        std::vector<int> out;
        for (int n = 1; n <= 100; ++n)
            if (green("name" + std::to_string(n)))
                out.push_back(n);
        return out;
    }

    /// The waiting animation is on show.
    bool waiting()
    {
        bool visible = false;
        std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
            if (auto* a = dynamic_cast<eng::anim::Armature*>(n))
                visible = visible || (a->isVisible() && a->getAnimation()->isPlaying());
            for (const auto& c : n->getChildren())
                walk(c.get());
        };
        walk(h().scene());
        return visible;
    }

    /// The name field on show.
    eng::TextField* nameField()
    {
        eng::TextField* found = nullptr;
        std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
            if (auto* f = dynamic_cast<eng::TextField*>(n); f && f->isVisible())
                found = f;
            for (const auto& c : n->getChildren())
                walk(c.get());
        };
        walk(h().scene());
        return found;
    }
    /// Taps the name field, clears it with backspace and types `text` as the keyboard would.
    void typeName(std::string_view text)
    {
        eng::TextField* field = nameField();
        ASSERT_NE(field, nullptr);
        const eng::Size size = field->getContentSize();
        const eng::Vec2 centre = field->convertToWorldSpace({size.width / 2, size.height / 2});
        h().touch(centre.x, centre.y);
        ASSERT_EQ(eng::TextField::focused(), field);
        field->moveCursorEnd();
        while (field->deleteBackward()) { }
        field->insertText(text);
    }
    std::string tabPicture(const char* tab)
    {
        auto* b = h().find<eng::ui::Button>(tab);
        return b ? b->getNormalTexturePath() : "<none>";
    }

    TestServer server;
};

TEST_F(LeaderBoardTest, ResultsOfOtherPlayersInRankOrderOnEveryTab)
{
    addPlayer("An", 400, 40 * DAY); // only in all time
    addPlayer("Binh", 300, 8 * DAY); // this month
    addPlayer("Chi", 200, 1 * DAY); // this week
    addPlayer("Dung", 100); // today
    addPlayer("Em", 0, 0, 2); // 6 battle points
    addPlayer("Giang", 0, 0, 1); // 3 battle points

    // A new player is asked for a name first.
    openBoard();
    EXPECT_TRUE(shown("pnInput"));
    EXPECT_FALSE(shown("pnBoard"));
    typeName("Mai");
    ASSERT_TRUE(tap("btnDialogOK"));
    EXPECT_TRUE(shown("pnBoard"));
    reportOwnScore(250);

    struct Tab {
        const char* button;
        std::vector<std::string> lines;
        std::string own;
        int green;
    };
    const Tab tabs[] = {
        {"btnDaily", {"1. Mai 250", "2. Dung 100"}, "1. Mai 250", 1},
        {"btnWeekly", {"1. Mai 250", "2. Chi 200", "3. Dung 100"}, "1. Mai 250", 1},
        {"btnMonthly", {"1. Binh 300", "2. Mai 250", "3. Chi 200", "4. Dung 100"}, "2. Mai 250", 2},
        {"btnAllTime", {"1. An 400", "2. Binh 300", "3. Mai 250", "4. Chi 200", "5. Dung 100"}, "3. Mai 250", 3},
    };
    for (const Tab& t : tabs) {
        SCOPED_TRACE(t.button);
        ASSERT_TRUE(tap(t.button));
        EXPECT_EQ(tabPicture(t.button), "button_blue.png");
        ASSERT_TRUE(listShows(t.lines.front().substr(3, t.lines.front().find(' ', 3) - 3)));
        EXPECT_EQ(lines(), t.lines);
        EXPECT_EQ(ownLine(), t.own);
        EXPECT_EQ(greenLines(), std::vector<int>{t.green});
    }
    EXPECT_EQ(tabPicture("btnDaily"), "button_yellow.png");
    shot("leaderboard");

    // The battle board has no periods; this player has no battle points, so no own line.
    ASSERT_TRUE(tap("btnBattle"));
    EXPECT_FALSE(shown("btnDaily"));
    ASSERT_TRUE(listShows("Em"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"1. Em 6", "2. Giang 3"}));
    EXPECT_EQ(ownLine(), "  ");
    EXPECT_TRUE(greenLines().empty()) << "the line that was green turned white";
    shot("leaderboard_battle");

    // Back on the campaign tab: the period shown last.
    ASSERT_TRUE(tap("btnCampaign"));
    EXPECT_EQ(tabPicture("btnAllTime"), "button_blue.png");
    ASSERT_TRUE(listShows("An"));

    useLanguage(1);
    openBoard();
    ASSERT_TRUE(listShows("Mai"));
    EXPECT_EQ(label("TXT_LEADERBOARD_DAILY"), "Hôm nay");
    shot("leaderboard");
    ASSERT_TRUE(tap("btnBattle"));
    ASSERT_TRUE(listShows("Em"));
    shot("leaderboard_battle");
}

TEST_F(LeaderBoardTest, OpenedFromTheBattleResultShowsTheBattleBoard)
{
    addPlayer("Em", 0, 0, 1);
    openBoard(2);
    ASSERT_TRUE(tap("btnDialogBack")); // no name yet: the entry came first
    ASSERT_TRUE(listShows("Em"));
    EXPECT_EQ(tabPicture("btnBattle"), "button_blue.png");
    EXPECT_FALSE(shown("btnDaily"));
    EXPECT_EQ(lines(), std::vector<std::string>{"1. Em 3"});
}

TEST_F(LeaderBoardTest, OwnPlaceOutsideTheTopHundred)
{
    for (int i = 0; i < 100; ++i)
        addPlayer("P" + std::to_string(i), 1000 + i);
    openBoard();
    typeName("Mai");
    ASSERT_TRUE(tap("btnDialogOK"));
    reportOwnScore(10);
    ASSERT_TRUE(tap("btnDaily"));
    ASSERT_TRUE(listShows("P99"));
    EXPECT_EQ(lines().size(), 100u);
    EXPECT_EQ(lines().back(), "100. P0 1000");
    EXPECT_TRUE(greenLines().empty());
    EXPECT_EQ(ownLine(), "101. Mai 10");
}

TEST_F(LeaderBoardTest, ANewNameIsTakenARefusedOneKeepsTheOldAndSaysSo)
{
    addPlayer("An", 400);
    openBoard();
    typeName("Mai");
    ASSERT_TRUE(tap("btnDialogOK"));
    reportOwnScore(250);
    ASSERT_TRUE(tap("btnDaily"));
    ASSERT_TRUE(listShows("An"));
    EXPECT_EQ(ownLine(), "2. Mai 250");

    struct Case {
        const char* typed;
        const char* said; ///< nullptr: accepted
        std::string nameAfter;
    };
    const Case cases[] = {
        {"   ", "Please enter a name.", "Mai"}, // empty: never sent
        {"Lan\xC2\x85", "This name cannot be used.\nYour name stays as it was.", "Mai"}, // a C1 control
        {"Z\xE2\x80\x8Bz", "This name cannot be used.\nYour name stays as it was.", "Mai"}, // zero width
        {"Lan", nullptr, "Lan"}, {"Ngọc Ánh Dương", nullptr, "Ngọc Ánh"}, // the box takes nine characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(tap("btnRename"));
        EXPECT_EQ(nameField()->getText(), cProfiler::getInstance()->m_strUserName);
        typeName(c.typed);
        ASSERT_TRUE(tap("btnDialogOK"));
        if (c.said) {
            ASSERT_TRUE(stepUntil([&] { return shown("bmlNameError"); }));
            EXPECT_EQ(label("bmlNameError"), c.said);
            EXPECT_TRUE(shown("pnInput")) << "the entry stays open to try again";
            ASSERT_TRUE(tap("btnDialogBack"));
        }
        ASSERT_TRUE(stepUntil([&] { return connectedAndLoggedIn() && !waiting(); }));
        EXPECT_EQ(cProfiler::getInstance()->m_strUserName, c.nameAfter);
        EXPECT_EQ(ownLine(), "2. " + c.nameAfter + " 250") << "the refreshed board shows the name the server holds";
        EXPECT_EQ(label("name2"), c.nameAfter);
    }
    shot("leaderboard_rename");
    for (int language : {0, 1}) {
        useLanguage(language);
        openBoard();
        ASSERT_TRUE(tap("btnRename"));
        typeName("Z\xE2\x80\x8Bz");
        ASSERT_TRUE(tap("btnDialogOK"));
        ASSERT_TRUE(stepUntil([&] { return shown("bmlNameError"); }));
        shot("leaderboard_name_refused");
        ASSERT_TRUE(tap("btnDialogBack"));
    }
    useLanguage(1);
    openBoard();
    ASSERT_TRUE(stepUntil([&] { return !waiting(); }));
    shot("leaderboard_rename");

    // The name the server took is the one a restart finds.
    restart();
    EXPECT_EQ(cProfiler::getInstance()->m_strUserName, "Ngọc Ánh");
}

TEST_F(LeaderBoardTest, TheEntryAndTheBackKey)
{
    openBoard();
    ASSERT_TRUE(shown("pnInput"));
    useLanguage(1);
    openBoard();
    typeName("Mai");
    shot("leaderboard_name");
    useLanguage(0);
    openBoard();
    typeName("Mai");
    shot("leaderboard_name");
    back(); // closes the entry, nothing sent
    EXPECT_FALSE(shown("pnInput"));
    EXPECT_TRUE(cProfiler::getInstance()->m_strUserName.empty());
    EXPECT_TRUE(showing("uiLeaderBoard.json"));
    back();
    EXPECT_FALSE(showing("uiLeaderBoard.json"));
}

TEST_F(LeaderBoardTest, TheServerStoppedMidScreen)
{
    addPlayer("An", 400);
    cProfiler::getInstance()->m_strUserName = "Mai";
    openBoard();
    EXPECT_TRUE(waiting()) << "the wait while the list is on its way";
    ASSERT_TRUE(listShows("An"));
    EXPECT_FALSE(shown("TXT_LEADERBOARD_CONNECT_ERROR"));

    server.stop();
    ASSERT_TRUE(stepUntil([&] { return shown("TXT_LEADERBOARD_CONNECT_ERROR"); }));
    EXPECT_EQ(label("TXT_LEADERBOARD_CONNECT_ERROR"), "Cannot connect to the server.\nPlease check your network.");
    EXPECT_FALSE(waiting());
    EXPECT_FALSE(shown("name1"));
    EXPECT_FALSE(shown("btnRename"));
    shot("leaderboard_offline");
    useLanguage(1);
    openBoard();
    EXPECT_EQ(label("TXT_LEADERBOARD_CONNECT_ERROR"), "Không thể kết nối tới máy chủ.\nVui lòng kiểm tra mạng.");
    shot("leaderboard_offline");
    useLanguage(0);
    openBoard();
    // Still usable: the tabs answer with the notice, back leaves.
    ASSERT_TRUE(tap("btnBattle"));
    ASSERT_TRUE(tap("btnWeekly") || tap("btnCampaign"));
    EXPECT_TRUE(shown("TXT_LEADERBOARD_CONNECT_ERROR"));
    EXPECT_FALSE(waiting());
    back();
    EXPECT_FALSE(showing("uiLeaderBoard.json"));
}

/// A server that takes the connection and never answers: the player is told after a while.
class LeaderBoardSilentServerTest : public menustest::MenusTest {
protected:
    void beforeLaunch(eng::SettingsStore& s) override
    {
        s.setString(cWebSocket::KEY_SERVER_LINKS, "127.0.0.1:" + std::to_string(echo.port()));
    }
    nettest::WebSocketServer echo; ///< echoes the login, which no real server does
};

TEST_F(LeaderBoardSilentServerTest, NoAnswerIsSaidNotWaitedForWithoutEnd)
{
    ASSERT_TRUE(stepUntil([] { return cWebSocket::getInstance()->m_bConnected; }));
    cProfiler::getInstance()->m_strUserName = "Mai";
    open(screens::LEADER_BOARD);
    EXPECT_FALSE(shown("TXT_LEADERBOARD_CONNECT_ERROR"));
    auto waitingNow = [&] {
        bool visible = false;
        std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
            if (auto* a = dynamic_cast<eng::anim::Armature*>(n))
                visible = visible || a->isVisible();
            for (const auto& c : n->getChildren())
                walk(c.get());
        };
        walk(h().scene());
        return visible;
    };
    EXPECT_TRUE(waitingNow());
    advance(9000);
    EXPECT_FALSE(shown("bmlError"));
    advance(1500);
    EXPECT_TRUE(shown("bmlError"));
    EXPECT_EQ(label("bmlError"), "The server did not answer.\nPlease try again later.");
    EXPECT_FALSE(waitingNow());
}

} // namespace

namespace {

TEST_F(LeaderBoardTest, OptionsShowTheOnlineIdWhileConnected)
{
    const int32_t id = cGameUser::getInstance()->m_iUserId;
    EXPECT_GT(id, 0);
    open(screens::OPTION);
    EXPECT_TRUE(shown("bmlID"));
    EXPECT_EQ(label("bmlID"), "ID: " + std::to_string(id));
}

} // namespace
