// The player's name and scores against the real server: renames and the rules the server
// applies, seen in the client's own record; campaign results and the leaderboards decoded into
// the leaderboard view with the own line.
#include "E2eFixture.h"

#include "common/ProtocolNames.h"
#include <algorithm>

namespace e2e {
namespace {

class Profile : public E2e {
protected:
    /// Renames through the session (as the name entry does) and returns the name that the own
    /// record holds after the reply.
    std::string renameTo(const std::string& name)
    {
        profile()->m_strUserName = name;
        if (!exchange(cmd::CHANGE_NAME, [&] { session()->handleChangeUserName(name); }))
            return "<no reply>";
        const cUser* own = session()->m_pMyUser.get();
        return own ? own->m_strName : "<no record>";
    }

    bool reportScore(int score)
    {
        return exchange(cmd::CAMPAIGN_RESULT, [score] { session()->handleCampaignResult(score); });
    }

    /// Asks for a board (1 campaign with `period`, 2 battle) and returns the list shown.
    const LeaderBoard::List* board(int which, int period = 0)
    {
        const std::size_t before = leaderBoard.lists.size();
        if (which == 1)
            session()->handleLeaderBoardCampaign(period);
        else
            session()->handleLeaderBoardBattle();
        if (!pump([&] { return leaderBoard.lists.size() > before && settled(); }))
            return nullptr;
        return &leaderBoard.lists.back();
    }

    /// A new device that logs in, takes `name` (none when empty) and reports `score`; its id.
    int32_t otherPlayer(const std::string& name, int score)
    {
        newDevice();
        EXPECT_TRUE(connectAndLogIn());
        if (!name.empty()) {
            EXPECT_EQ(renameTo(name), name);
        }
        EXPECT_TRUE(reportScore(score));
        return session()->m_iUserId;
    }
};

TEST_F(Profile, RenameRulesSeenFromTheOwnRecord)
{
    ASSERT_TRUE(connectAndLogIn());
    const struct {
        const char* sent;
        const char* held; ///< the own record's name after the reply
    } cases[] = {
        {"Mai", "Mai"},
        {"  Lan \t", "Lan"}, // trimmed
        {"ABCDEFGHI", "ABCDEFGHI"}, // nine characters
        {"ABCDEFGHIJ", "ABCDEFGHI"}, // ten: refused, the name stays
        {"", "ABCDEFGHI"}, // empty: refused
        {"   ", "ABCDEFGHI"}, // nothing left after trimming
        {"Nguyễn Ân", "Nguyễn Ân"}, // nine characters in twelve bytes
        {"Nguyễn Ánh", "Nguyễn Ân"}, // ten characters
        {"a\x01"
         "b",
            "Nguyễn Ân"}, // a control character
        {"x\xC3", "Nguyễn Ân"}, // broken UTF-8
        {"Trang", "Trang"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(renameTo(c.sent), c.held);
        ASSERT_NE(session()->m_pMyUser, nullptr);
        EXPECT_EQ(session()->m_pMyUser->m_iId, session()->m_iUserId);
    }
    EXPECT_TRUE(socket()->m_bConnected);

    // The next launch gets the name with the login reply and saves it with the settings.
    restartClient();
    EXPECT_EQ(profile()->m_strUserName, "");
    ASSERT_TRUE(connectAndLogIn());
    EXPECT_EQ(session()->m_pMyUser->m_strName, "Trang");
    EXPECT_EQ(profile()->m_strUserName, "Trang");
    EXPECT_EQ(settings().getString("RMS_USER_NAME"), "Trang");
}

TEST_F(Profile, CampaignResultsAndLeaderboardsWithTheOwnLine)
{
    otherPlayer("Lan", 500);
    otherPlayer("Mai", 1200);
    const int32_t unnamed = otherPlayer("", 300);
    newDevice();
    ASSERT_TRUE(connectAndLogIn());
    ASSERT_EQ(renameTo("Minh"), "Minh");
    ASSERT_TRUE(reportScore(800));
    ASSERT_TRUE(reportScore(700)); // below the best: the best stays
    ASSERT_TRUE(reportScore(config.scoreCeiling + 1)); // refused by the server
    session()->handleCampaignResult(0); // not even sent
    EXPECT_TRUE(settled());

    const LeaderBoard::List* daily = board(1, 0);
    ASSERT_NE(daily, nullptr);
    ASSERT_EQ(daily->names.size(), 100u);
    ASSERT_EQ(daily->scores.size(), 100u);
    const std::vector<std::string> top(daily->names.begin(), daily->names.begin() + 5);
    EXPECT_EQ(top, (std::vector<std::string>{"Mai", "Minh", "Lan", "#" + std::to_string(unnamed), ""}));
    const std::vector<int32_t> topScores(daily->scores.begin(), daily->scores.begin() + 5);
    EXPECT_EQ(topScores, (std::vector<int32_t>{1200, 800, 500, 300, 0}));
    EXPECT_TRUE(
        std::all_of(daily->names.begin() + 4, daily->names.end(), [](const std::string& n) { return n.empty(); }));
    EXPECT_EQ(daily->rank, 2);
    EXPECT_EQ(daily->score, 800);
    EXPECT_EQ(daily->ownLine, (std::array<std::string, 3>{"2.", "Minh", "800"}));

    // Two days later, in the same week and month: the day's board is empty until a new result.
    m_clock.setWallSeconds(WEDNESDAY_NOON + 2 * 86'400);
    const struct {
        int period;
        int32_t rank;
        const char* first;
    } before[] = {{0, 0, ""}, {1, 2, "Mai"}, {2, 2, "Mai"}, {3, 2, "Mai"}};
    for (const auto& p : before) {
        SCOPED_TRACE("period " + std::to_string(p.period));
        const LeaderBoard::List* list = board(1, p.period);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->rank, p.rank);
        EXPECT_EQ(list->names.at(0), p.first);
        if (p.rank < 1) {
            EXPECT_EQ(list->ownLine, (std::array<std::string, 3>{}));
        }
    }
    ASSERT_TRUE(reportScore(90));
    const LeaderBoard::List* today = board(1, 0);
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->rank, 1);
    EXPECT_EQ(today->names.at(0), "Minh");
    EXPECT_EQ(today->ownLine, (std::array<std::string, 3>{"1.", "Minh", "90"}));
    const LeaderBoard::List* week = board(1, 1);
    ASSERT_NE(week, nullptr);
    EXPECT_EQ(week->score, 800);

    // Nobody has battle points: the battle board is empty and the own line with it.
    const LeaderBoard::List* battle = board(2);
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->names.size(), 100u);
    EXPECT_EQ(battle->names.at(0), "");
    EXPECT_LT(battle->rank, 1);
    EXPECT_EQ(battle->ownLine, (std::array<std::string, 3>{}));
}

} // namespace
} // namespace e2e
