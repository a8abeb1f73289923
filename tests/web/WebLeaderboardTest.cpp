// The leaderboards on the web over 127.0.0.1: the JSON of every board and period with ranks,
// ties and empty boards, the page with escaped names in both languages, the cache with its
// validators, and the answers to bad requests.
#include "WebFixture.h"

#include "server/core/WebLeaderboard.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

namespace webtest {
namespace {

// Runs a real server over a seeded database and checks the leaderboards it serves as JSON and as
// an HTML page. Most tests follow one path: seed through store(), start the server, which first
// closes that store, then send requests and compare the parsed rows or search the page text. Time
// comes from the fixture's manual clock, so period starts, timestamps and cache expiry are exact.
// The cache tests write through a second store while the server is running. The language test
// calls the picking function directly and needs no server.
struct Entry {
    int rank;
    std::string name;
    int score;
    bool operator==(const Entry&) const = default;
};

// Copies the rows in the order they were sent, without sorting, so comparing the result with a
// list checks the order as well as the ranks. The names become std::string copies, so the result
// may outlive a temporary document.
std::vector<Entry> entries(const rapidjson::Document& doc)
{
    std::vector<Entry> out;
    for (const auto& e : doc["entries"].GetArray())
        out.push_back({e["rank"].GetInt(), e["name"].GetString(), e["score"].GetInt()});
    return out;
}

// The document keeps its own copies of the strings, because Parse does not work in place. That is
// why parse(get(...)) works although the reply is gone by the end of the statement. A parse error
// is recorded together with the body but does not stop the test here.
rapidjson::Document parse(const Reply& r)
{
    rapidjson::Document doc;
    doc.Parse(r.body.c_str());
    EXPECT_FALSE(doc.HasParseError()) << r.body;
    return doc;
}

class WebLeaderboardTest : public WebServer {
protected:
    /// Results at several moments: today (a tie, the earlier first), yesterday (same week),
    /// last Friday (same month, earlier week), and last December.
    void seedCampaign()
    {
        // Players must exist before their scores, since each score is stored under the id that
        // player() returns.
        const int32_t today1 = player("Ánh Dương"), today2 = player("Bob"), tie = player("Cường");
        // The markup in one name is there for the escaping test. The empty name makes player()
        // skip setName, which leaves a player without a name: the JSON shows "" and the page a
        // placeholder.
        const int32_t yesterday = player("Dana"), friday = player("<script>alert(1)</script>"), december = player("");
        store().addCampaignScore(today1, 900, WEDNESDAY_NOON - 60);
        store().addCampaignScore(today2, 700, WEDNESDAY_NOON - 50);
        store().addCampaignScore(tie, 700, WEDNESDAY_NOON - 40); // equal score, reached later
        store().addCampaignScore(yesterday, 800, WEDNESDAY_NOON - DAY);
        // Five days before Wednesday 7 January is Friday the 2nd: before the week's start on
        // Monday the 5th, yet after the 1st. This row therefore tells the week board from the
        // month board. Twenty days back is 18 December, which leaves that row to the all-time
        // board.
        store().addCampaignScore(friday, 1000, WEDNESDAY_NOON - 5 * DAY);
        store().addCampaignScore(december, 1200, WEDNESDAY_NOON - 20 * DAY);
    }
};

TEST_F(WebLeaderboardTest, CampaignBoardsByPeriodWithStartsAndRanks)
{
    seedCampaign();
    startServer();
    struct Case {
        const char* period;
        const char* start; ///< nullptr: all time
        std::vector<Entry> want;
    };
    // Each period adds one row to the one before it: 3, 4, 5 and 6 rows. Equal scores do not share
    // a rank: Bob and Cường both have 700 on the day board but stand at 2 and 3, the earlier
    // result first.
    const std::vector<Case> cases = {
        {"day", "2026-01-07T00:00:00Z", {{1, "Ánh Dương", 900}, {2, "Bob", 700}, {3, "Cường", 700}}},
        {"week", "2026-01-05T00:00:00Z", {{1, "Ánh Dương", 900}, {2, "Dana", 800}, {3, "Bob", 700}, {4, "Cường", 700}}},
        {"month", "2026-01-01T00:00:00Z",
            {{1, "<script>alert(1)</script>", 1000}, {2, "Ánh Dương", 900}, {3, "Dana", 800}, {4, "Bob", 700},
                {5, "Cường", 700}}},
        {"all", nullptr,
            {{1, "", 1200}, {2, "<script>alert(1)</script>", 1000}, {3, "Ánh Dương", 900}, {4, "Dana", 800},
                {5, "Bob", 700}, {6, "Cường", 700}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        const Reply r = get(std::string("/api/leaderboard?board=campaign&period=") + c.period);
        // A fatal check, because the lines below read the body as a leaderboard and an error
        // answer would not have those members.
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.headers.at("content-type"), "application/json; charset=utf-8");
        const rapidjson::Document doc = parse(r);
        EXPECT_STREQ(doc["board"].GetString(), "campaign");
        EXPECT_STREQ(doc["period"].GetString(), c.period);
        if (c.start)
            EXPECT_STREQ(doc["periodStart"].GetString(), c.start);
        else
            EXPECT_TRUE(doc["periodStart"].IsNull());
        // The clock has not moved since the fixture set it to noon, so the time of generation is
        // known to the second.
        EXPECT_STREQ(doc["generatedAt"].GetString(), "2026-01-07T12:00:00Z");
        EXPECT_EQ(entries(doc), c.want);
    }
    // Without parameters: the campaign board of today.
    EXPECT_EQ(entries(parse(get("/api/leaderboard"))).size(), 3u);
}

TEST_F(WebLeaderboardTest, BattleBoardAndEmptyBoards)
{
    // Ana is created first and has fewer points, so the expected order, 45 before 30, can't come
    // from the order of creation.
    const int32_t a = player("Ana"), b = player("Bảo");
    player("Zero"); // no points: not on the board
    store().addBattlePoints(a, 30, WEDNESDAY_NOON - 10);
    store().addBattlePoints(b, 45, WEDNESDAY_NOON - 5);
    startServer();

    const rapidjson::Document battle = parse(get("/api/leaderboard?board=battle"));
    EXPECT_STREQ(battle["board"].GetString(), "battle");
    // The battle board has no periods, so the member is absent altogether, unlike the all-time
    // campaign board, where periodStart is present and null.
    EXPECT_FALSE(battle.HasMember("period"));
    EXPECT_EQ(entries(battle), (std::vector<Entry>{{1, "Bảo", 45}, {2, "Ana", 30}}));

    // Nobody played the campaign: empty lists, and the page says so.
    EXPECT_TRUE(entries(parse(get("/api/leaderboard?board=campaign&period=all"))).empty());
    const Reply page = get("/leaderboard?board=campaign&period=week&lang=en");
    EXPECT_NE(page.body.find("No results yet."), std::string::npos);
    EXPECT_EQ(page.body.find("<table>"), std::string::npos);
}

TEST_F(WebLeaderboardTest, ARepeatedParameterCountsWithItsLastValue)
{
    const int32_t a = player("Ana");
    store().addBattlePoints(a, 30, WEDNESDAY_NOON - 10);
    store().addCampaignScore(a, 500, WEDNESDAY_NOON - 10);
    startServer();
    struct Case {
        const char* target;
        int status;
        const char* board; ///< in the JSON, for 200
        const char* period; ///< in the JSON, for a campaign board
    };
    // An earlier value is dropped even when it is invalid: year then month gives 200, month then
    // year gives 400. The last row shows that board and period are judged together by their final
    // values: battle with a period is refused, but here the board ends up as campaign, so
    // period=day is accepted.
    for (const Case& c : std::vector<Case>{
             {"/api/leaderboard?board=battle&board=campaign", 200, "campaign", "day"},
             {"/api/leaderboard?board=campaign&board=battle", 200, "battle", nullptr},
             {"/api/leaderboard?period=week&period=all", 200, "campaign", "all"},
             {"/api/leaderboard?period=year&period=month", 200, "campaign", "month"},
             {"/api/leaderboard?period=month&period=year", 400, nullptr, nullptr},
             {"/api/leaderboard?board=battle&period=day&board=campaign", 200, "campaign", "day"},
         }) {
        SCOPED_TRACE(c.target);
        const Reply r = get(c.target);
        ASSERT_EQ(r.status, c.status) << r.body;
        if (!c.board)
            continue;
        const rapidjson::Document doc = parse(r);
        EXPECT_STREQ(doc["board"].GetString(), c.board);
        if (c.period)
            EXPECT_STREQ(doc["period"].GetString(), c.period);
        else
            EXPECT_FALSE(doc.HasMember("period"));
    }
    // The page follows the same rule for its language.
    EXPECT_NE(get("/leaderboard?lang=vi&lang=en").body.find("<html lang=\"en\""), std::string::npos);
    EXPECT_NE(get("/leaderboard?lang=en&lang=vi").body.find("<html lang=\"vi\""), std::string::npos);
}

TEST_F(WebLeaderboardTest, PageEscapesNamesAndSpeaksBothLanguages)
{
    seedCampaign();
    startServer();
    // The month board is asked for because today's would not hold the player with markup in the
    // name. The request also shows that the root path serves the page, and that English is used
    // when neither a parameter nor a header names a language.
    const Reply page = get("/?period=month");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.headers.at("content-type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    // Holds for the whole page, not just the name: a script element in the page's own markup would
    // fail this too.
    EXPECT_EQ(page.body.find("<script"), std::string::npos);
    EXPECT_NE(page.body.find("Ánh Dương"), std::string::npos);
    EXPECT_NE(page.body.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(page.body.find("Since 2026-01-01 00:00 UTC"), std::string::npos);

    // The browser's language, unless the address names one.
    const Reply vi = get("/leaderboard", {"Accept-Language: vi-VN,vi;q=0.9,en;q=0.8"});
    EXPECT_NE(vi.body.find("<html lang=\"vi\">"), std::string::npos);
    EXPECT_NE(vi.body.find("Bảng xếp hạng"), std::string::npos);
    EXPECT_NE(vi.body.find("Hôm nay"), std::string::npos);
    const Reply en = get("/leaderboard?lang=en", {"Accept-Language: vi"});
    EXPECT_NE(en.body.find("<html lang=\"en\">"), std::string::npos);
    // Needs period=all, since the nameless player's one result is from December and appears on no
    // shorter board.
    EXPECT_NE(get("/leaderboard?period=all&lang=vi").body.find("(chưa đặt tên)"), std::string::npos);
}

TEST(WebLanguage, AcceptLanguageWeights)
{
    struct Case {
        const char* param;
        const char* header;
        const char* want;
    };
    // An empty param leaves the choice to the header, where the highest weight among en and vi
    // wins: with fr at 0.9, vi at 0.5 and en at 0.4 the answer is vi. A region suffix doesn't
    // matter, a missing weight counts as full, and q=0 rules a language out. With no match the
    // answer is English, and a given param beats the header.
    for (const Case& c : std::vector<Case>{{"", "", "en"}, {"", "vi", "vi"},
             {"", "fr-FR,fr;q=0.9,vi;q=0.5,en;q=0.4", "vi"}, {"", "en-GB;q=0.7, vi-VN;q=0.8", "vi"},
             {"", "vi;q=0, en;q=0.1", "en"}, {"", "de, fr", "en"}, {"en", "vi", "en"}, {"vi", "", "vi"}})
        EXPECT_EQ(srv::WebLeaderboard::pickLanguage(c.param, c.header), c.want) << c.param << " / " << c.header;
}

TEST_F(WebLeaderboardTest, AnswersAreCachedForASecondWithValidators)
{
    const int32_t a = player("Ana");
    store().addCampaignScore(a, 100, WEDNESDAY_NOON);
    startServer();

    const Reply first = get("/api/leaderboard?period=day");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.headers.at("cache-control"), "public, max-age=1");
    const std::string etag = first.headers.at("etag");
    ASSERT_FALSE(etag.empty());

    // A new result written meanwhile is not seen within the second...
    {
        std::string error;
        // Opens the same file a second time while the server has it open, so the server is not
        // told of the write and can learn of it only by reading again. The block closes this store
        // before the next request.
        auto other = srv::openSqliteStore(dir.file("kovalo.db"), error);
        ASSERT_TRUE(other) << error;
        const auto b = other->createUser(2, WEDNESDAY_NOON);
        ASSERT_TRUE(b && other->setName(b->id, "Bình") && other->addCampaignScore(b->id, 500, WEDNESDAY_NOON));
    }
    // Now 900 ms after the first answer, inside the default 1000 ms. The further 200 ms below make
    // it 1100 ms, just past the end.
    clock.advanceMillis(900);
    const Reply cached = get("/api/leaderboard?period=day");
    EXPECT_EQ(cached.body, first.body);
    EXPECT_EQ(get("/api/leaderboard?period=day", {"If-None-Match: " + etag}).status, 304);
    // The header may list several validators, and one match is enough. The W/ prefix is ignored in
    // the comparison.
    EXPECT_EQ(get("/api/leaderboard?period=day", {"If-None-Match: \"other\", W/" + etag}).status, 304);

    // ...and is once it is over; the old validator no longer matches.
    clock.advanceMillis(200);
    const Reply fresh = get("/api/leaderboard?period=day");
    EXPECT_EQ(entries(parse(fresh)).front(), (Entry{1, "Bình", 500}));
    // The validator follows the content: new rows give a new one, so a client holding the old one
    // gets the full answer with 200 instead of 304.
    EXPECT_NE(fresh.headers.at("etag"), etag);
    EXPECT_EQ(get("/api/leaderboard?period=day", {"If-None-Match: " + etag}).status, 200);
}

TEST_F(WebLeaderboardTest, CacheOffReadsEveryTime)
{
    const int32_t a = player("Ana");
    store().addCampaignScore(a, 100, WEDNESDAY_NOON);
    // Zero turns the cache off. The request that follows has its answer ignored: it is there to
    // fill a cache if there were one. The clock stays still, so a kept answer would still be fresh
    // and would show 100 instead of 300 at the end.
    startServer(0);
    get("/api/leaderboard");
    {
        std::string error;
        auto other = srv::openSqliteStore(dir.file("kovalo.db"), error);
        ASSERT_TRUE(other) << error;
        ASSERT_TRUE(other->addCampaignScore(a, 300, WEDNESDAY_NOON));
    }
    EXPECT_EQ(entries(parse(get("/api/leaderboard"))).front().score, 300);
}

TEST_F(WebLeaderboardTest, BadRequestsAreAnsweredWithTheirReason)
{
    startServer();
    struct Case {
        const char* method;
        const char* target;
        int status;
        const char* says; ///< part of the body, or nullptr
    };
    // No players are needed, as these answers depend on the request alone. The %3Cb%3E row shows
    // that values are percent-decoded before they are checked and quoted in the message. Paths
    // must match exactly, so leaderboards gives 404, while an unknown parameter is ignored.
    for (const Case& c : std::vector<Case>{
             {"GET", "/api/leaderboard?board=chess", 400, "bad board 'chess'"},
             {"GET", "/api/leaderboard?period=year", 400, "bad period 'year'"},
             {"GET", "/leaderboard?lang=fr", 400, "bad lang 'fr'"},
             {"GET", "/api/leaderboard?board=battle&period=day", 400, "no period"},
             {"GET", "/api/leaderboard?board=%3Cb%3E", 400, "bad board '<b>'"},
             {"POST", "/api/leaderboard", 405, nullptr},
             {"DELETE", "/", 405, nullptr},
             {"GET", "/api/leaderboards", 404, nullptr},
             {"GET", "/favicon.ico", 404, nullptr},
             {"GET", "/api/leaderboard?board=campaign&unknown=1", 200, nullptr},
         }) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        // Calls request() directly because get() always sends GET.
        const Reply r = request(server->httpPort(), c.method, c.target);
        // Not fatal, so one wrong status doesn't keep the remaining rows from being tried.
        EXPECT_EQ(r.status, c.status);
        if (c.says) {
            EXPECT_NE(r.body.find(c.says), std::string::npos) << r.body;
        }
        if (c.status == 405) {
            EXPECT_EQ(r.headers.at("allow"), "GET");
        }
    }
    // The country lookup still answers beside the boards.
    EXPECT_EQ(get("/cloud/player/?method=get-country").status, 200);
}

} // namespace
} // namespace webtest
