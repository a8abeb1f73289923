// The daily board against an in-process server with a hand-moved clock: results replayed and
// ranked, forged ones refused with their own statuses, the best of several tries, the streak
// over days, the same deal as the device's for a table of dates, and the board on the web.
#include "ServerFixture.h"

#include "board/cDaily.h"
#include "common/DailyPlay.h"
#include "common/ProtocolNames.h"
#include "engine/core/Log.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <functional>

namespace {

using namespace tw;
using dailytest::playByHints;
using dailytest::Played;

// Plays daily games locally with playByHints, sends the moves with the claimed result to the
// server, and checks what the replies, the boards and the web pages then show. post and postStatus
// submit a game, board fetches a day's ranking, and get reads the same data over HTTP. The tests
// share the fixture's clock: today() reads it, and moving it changes which day the server accepts,
// so a test takes its day number before it moves the clock.
class Daily : public ServerFixture {
protected:
    int64_t today() const { return daily::dayOfSeconds(clock.wallSeconds()); }

    /// Sends a result; the reply.
    std::optional<Frame> post(
        TestClient& c, int64_t day, int32_t coins, const std::vector<daily::Move>& moves, const daily::Result& claim)
    {
        // Score and time travel as claims beside the move record, so a test can send a claim that
        // its moves do not bear out. The day and the coins are separate arguments for the same
        // reason.
        c.send(cmd::DAILY_RESULT,
            Msg()
                .i32(key::DAILY_DAY, int32_t(day))
                .i32(key::DAILY_SCORE, claim.score)
                .i32(key::DAILY_MS, int32_t(claim.ms))
                .i32(key::DAILY_COINS, coins)
                .bin(key::DAILY_MOVES, daily::encodeMoves(moves)));
        return c.receiveCommand(cmd::DAILY_RESULT);
    }

    // Gives -1 when no reply came, so a missing reply shows up as a failed status comparison
    // instead of a crash on an empty optional.
    int postStatus(TestClient& c, const Played& p, int64_t day, int32_t coins = 0)
    {
        const auto f = post(c, day, coins, p.moves, p.result);
        return f ? f->status() : -1;
    }

    // The -1 defaults of status and streak mark a board that never arrived. A streak of 0 is a
    // real answer, as after a missed day.
    struct DayBoard {
        int status = -1;
        std::vector<std::string> names;
        std::vector<int32_t> scores, times;
        int rank = 0, own = 0, ownMs = 0, streak = -1, rule = 0;
        std::vector<uint8_t> map;
    };
    DayBoard board(TestClient& c, std::optional<int64_t> day = std::nullopt)
    {
        Msg m;
        // Without a day the key is left out altogether, and the server picks the day by its own
        // clock. The tests that move the clock rely on this.
        if (day)
            m.i32(key::DAY_BOARD_DAY, int32_t(*day));
        c.send(cmd::DAILY_BOARD, m);
        DayBoard b;
        const auto f = c.receiveCommand(cmd::DAILY_BOARD);
        if (!f)
            return b;
        b.status = f->status();
        const View list = f->record(key::LEADERBOARD);
        b.names = list.strings(wire::list::NAMES);
        b.scores = list.ints(wire::list::SCORES);
        b.times = list.ints(wire::list::TIMES);
        b.rank = list.num(wire::list::OWN_RANK);
        b.own = list.num(wire::list::OWN_SCORE);
        b.ownMs = list.num(wire::list::OWN_MS);
        b.streak = f->body.num(key::DAY_BOARD_STREAK);
        b.rule = f->body.num(key::DAY_BOARD_RULE);
        b.map = f->body.bin(key::BOARD);
        return b;
    }

    // ASSERT_TRUE leaves only this helper when it fails. The test is marked as failed but goes on
    // with the player unnamed.
    void named(TestClient& c, const std::string& name)
    {
        c.send(cmd::CHANGE_NAME, Msg().str(key::NAME, name));
        ASSERT_TRUE(c.receiveCommand(cmd::CHANGE_NAME));
    }
};

TEST_F(Daily, AWholeGameIsReplayedAndRankedAndTheBestOfSeveralTriesCounts)
{
    auto ann = loggedIn();
    auto bob = loggedIn();
    named(*ann, "Ann");
    named(*bob, "Bob");
    const int64_t day = today();

    const Played slow = playByHints(day, 0, 6000); // runs out of time
    const Played fast = playByHints(day, 0, 1500); // clears the board
    const Played faster = playByHints(day, 0, 1200);
    // These checks guard the setup: if the three games did not differ in this way, the ranking
    // checks below would prove nothing about which try counts.
    ASSERT_FALSE(slow.result.cleared);
    ASSERT_TRUE(fast.result.cleared && faster.result.cleared);
    ASSERT_GT(faster.result.score, fast.result.score);

    const auto first = post(*ann, day, 0, slow.moves, slow.result);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status(), status::OK);
    EXPECT_EQ(first->body.num(key::DAILY_BEST_SCORE), slow.result.score) << "the best so far";
    EXPECT_EQ(first->body.num(key::DAILY_PLACE), 1) << "rank";
    EXPECT_EQ(first->body.num(key::DAILY_STREAK), 1) << "streak";
    EXPECT_EQ(postStatus(*ann, fast, day), status::OK);
    EXPECT_EQ(postStatus(*ann, slow, day), status::OK) << "a lesser try is taken and changes nothing";
    EXPECT_EQ(postStatus(*bob, faster, day), status::OK);

    const DayBoard b = board(*ann);
    ASSERT_EQ(b.status, status::OK);
    // The list has a fixed length with blank names after the last player, so index 2 can be read
    // with two players ranked. Ranks count from 1, so Ann at index 1 has rank 2.
    ASSERT_EQ(b.names.size(), 100u);
    EXPECT_EQ(b.names[0], "Bob");
    EXPECT_EQ(b.scores[0], faster.result.score);
    EXPECT_EQ(b.times[0], int32_t(faster.result.ms));
    EXPECT_EQ(b.names[1], "Ann");
    EXPECT_EQ(b.scores[1], fast.result.score) << "Ann's best of three";
    EXPECT_EQ(b.names[2], "");
    EXPECT_EQ(b.rank, 2);
    EXPECT_EQ(b.own, fast.result.score);
    EXPECT_EQ(b.ownMs, int32_t(fast.result.ms));
    // Ann sent three results on this day and the streak is still 1: it counts days, not tries.
    EXPECT_EQ(b.streak, 1);

    // The boards older devices know are as they were: no daily result on them, no new keys.
    for (const auto& [command, body] :
        {std::pair{cmd::LEADERBOARD_CAMPAIGN, Msg().i8(key::PERIOD, 0)}, std::pair{cmd::LEADERBOARD_BATTLE, Msg()}}) {
        SCOPED_TRACE(command);
        ann->send(command, body);
        const auto old = ann->receiveCommand(command);
        ASSERT_TRUE(old);
        EXPECT_EQ(old->status(), status::OK);
        const View list = old->record(key::LEADERBOARD);
        EXPECT_EQ(list.strings(wire::list::NAMES)[0], "") << "nobody on it";
        EXPECT_EQ(list.num(wire::list::OWN_RANK), 0);
        EXPECT_FALSE(list.has(wire::list::TIMES));
        EXPECT_FALSE(list.has(wire::list::OWN_MS));
    }

    // As high a score and faster beats an earlier result of the same score.
    auto cy = loggedIn();
    named(*cy, "Cy");
    // Everyone gets the same deal on a day, so Ann's record replays for Cy as well. Score and time
    // are then both equal, and only the order of arrival can separate the two.
    Played sameScoreSlower = fast;
    EXPECT_EQ(postStatus(*cy, sameScoreSlower, day), status::OK);
    const DayBoard tie = board(*cy);
    EXPECT_EQ(tie.names[1], "Ann") << "the same score and time: who reached it first";
    EXPECT_EQ(tie.names[2], "Cy");
}

TEST_F(Daily, ForgedResultsAreRefusedWithTheirOwnStatusAndNothingIsStored)
{
    auto c = loggedIn();
    const int64_t day = today();
    // Ten coins pay for the one hint in this record. The same moves are refused below with 0 coins
    // and accepted with 10, so the coins sent must match the items used.
    const Played genuine = playByHints(day, 10, 2000, {{4, daily::Move::Hint}});

    struct Forgery {
        const char* what;
        const char* logged; ///< why, in the server's log line
        std::function<void(std::vector<daily::Move>&, daily::Result&)> forge;
    };
    const Forgery forgeries[] = {
        {"a score one higher", "the replay ends on another score", [](auto&, auto& r) { r.score += 1; }},
        {"a pair of one tile", "a pair that could not be joined",
            [](auto& m, auto&) {
                // Both ends of the pair become the same cell, which trivially holds equal tiles,
                // so the replay has to reject it by position.
                m[1].row2 = m[1].row1;
                m[1].col2 = m[1].col1;
            }},
        {"a pair of equal tiles with no path between them", "a pair that could not be joined",
            [day](auto& m, auto&) {
                // The blocked pair is looked up on the untouched deal, so it must replace the
                // first move: after any other move the board would differ. Keeping the time of
                // m[0] leaves the path as the only thing wrong.
                daily::cDailyGame fresh(day, 10);
                const auto blocked = dailytest::unjoinablePair(fresh.board(), m[0].ms);
                ASSERT_TRUE(blocked);
                m[0] = *blocked;
            }},
        {"a time going backwards", "a move earlier than the one before it",
            [](auto& m, auto&) { m[6].ms = m[5].ms - 10; }},
        {"an item not paid for", "an item that was not paid for",
            [](auto& m, auto&) {
                // A second hint goes beyond what the ten coins cover. It takes the time of the
                // move before it, so the order of times stays valid and the refusal can only be
                // about payment.
                m.insert(m.begin() + 5, daily::Move{m[4].ms, daily::Move::Hint});
            }},
        {"moves that do not decode", "the moves do not decode", [](auto& m, auto&) { m.clear(); }},
    };
    const std::string user = "daily result refused: user ";
    for (const Forgery& f : forgeries) {
        eng::LogCapture log;
        // Each forgery alters copies, so the changes do not add up and the genuine record is still
        // intact for the midnight checks at the end.
        std::vector<daily::Move> moves = genuine.moves;
        daily::Result claim = genuine.result;
        f.forge(moves, claim);
        // An empty list is the table's sign for undecodable moves. post() would encode it
        // properly, so raw bytes are sent by hand instead.
        if (moves.empty()) {
            c->send(cmd::DAILY_RESULT,
                Msg()
                    .i32(key::DAILY_DAY, int32_t(day))
                    .i32(key::DAILY_SCORE, 10)
                    .i32(key::DAILY_MS, 5)
                    .i32(key::DAILY_COINS, 0)
                    .bin(key::DAILY_MOVES, {1, 2, 3}));
            const auto r = c->receiveCommand(cmd::DAILY_RESULT);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status(), status::REPLAY_REFUSED) << f.what;
        } else {
            const auto r = post(*c, day, 10, moves, claim);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status(), status::REPLAY_REFUSED) << f.what;
        }
        // The capture lives for one round of the loop, so a count of 1 means that this forgery
        // alone was logged, and logged once.
        EXPECT_EQ(log.count(user), 1) << f.what;
        EXPECT_EQ(log.count(": " + std::string(f.logged)), 1) << f.what;
    }
    EXPECT_EQ(postStatus(*c, genuine, day, 0), status::REPLAY_REFUSED) << "the same record by a player without coins";

    // Yesterday's genuine game, and tomorrow's, are for another day.
    const Played yesterday = playByHints(day - 1, 0, 2000);
    {
        eng::LogCapture log;
        EXPECT_EQ(postStatus(*c, yesterday, day - 1), status::WRONG_DAY);
        EXPECT_EQ(log.count(user), 1);
        EXPECT_EQ(log.count(" day " + daily::dayText(day - 1) + " is not today (" + daily::dayText(day) + ")"), 1);
    }
    EXPECT_EQ(postStatus(*c, playByHints(day + 1, 0, 2000), day + 1), status::WRONG_DAY);
    EXPECT_EQ(board(*c).rank, 0) << "nothing refused was ranked";

    // Around midnight a few minutes of grace: yesterday's game just after 00:00 still counts.
    clock.setWallSeconds((day + 1) * 86400 + 120);
    EXPECT_EQ(postStatus(*c, genuine, day, 10), status::OK);
    clock.setWallSeconds((day + 1) * 86400 + 600);
    EXPECT_EQ(postStatus(*c, genuine, day, 10), status::WRONG_DAY);
}

TEST_F(Daily, TheStreakCountsDaysInARowAndTheBoardsOfTheLastSevenDaysStay)
{
    auto c = loggedIn();
    const int64_t first = today();
    struct Step {
        int64_t day; ///< from the first
        bool plays;
        int streak; ///< after the day
    };
    // Played on days 0, 1, 2; day 3 not yet played still shows 3; day 4 missed: 0; day 5: 1.
    const Step steps[] = {{0, true, 1}, {1, true, 2}, {2, true, 3}, {3, false, 3}, {4, false, 0}, {5, true, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.day);
        const int64_t day = first + s.day;
        // Nine in the morning is well past the grace after midnight, so the day before no longer
        // counts as open.
        clock.setWallSeconds(day * 86400 + 9 * 3600);
        if (s.plays) {
            // The moves and the result come from two separate runs, which works only because
            // playByHints gives the same game for the same arguments.
            const auto r = post(*c, day, 0, playByHints(day, 0, 3000).moves, playByHints(day, 0, 3000).result);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status(), status::OK);
            EXPECT_EQ(r->body.num(key::DAILY_STREAK), s.streak);
        }
        EXPECT_EQ(board(*c).streak, s.streak);
    }
    // Day 5 now: the boards of days 0..5 are there, the first one still ranked; day 6 ahead is not.
    const int64_t now = first + 5;
    EXPECT_EQ(board(*c, now - 5).rank, 1);
    EXPECT_EQ(board(*c, now - 1).rank, 0) << "the day missed";
    // The window is today and the six days before it, so now - 6 would be the oldest day still
    // served.
    EXPECT_EQ(board(*c, now - 7).status, status::REFUSED) << "beyond the last seven days";
    EXPECT_EQ(board(*c, now + 1).status, status::REFUSED);
}

TEST_F(Daily, TheServerDealsTheDevicesBoardForEveryDate)
{
    auto c = loggedIn();
    // The dates of the board tests' derivation table.
    for (const char* date :
        {"1970-01-01", "1970-01-02", "1972-02-29", "1999-12-31", "2000-01-01", "2000-02-29", "2024-02-29", "2026-12-31",
            "2027-01-01", "2038-01-19", "2038-01-20", "2099-12-31", "2100-02-28", "2100-03-01", "2100-12-31"}) {
        SCOPED_TRACE(date);
        // The parsed day is used without a check, so an entry in the table must be a date that
        // exists.
        const int64_t day = *daily::parseDay(date);
        // The server is told no date, so it has to derive the day from the clock. Noon on
        // 2038-01-19 is already past the range of signed 32-bit Unix seconds, which the 64-bit sum
        // holds.
        clock.setWallSeconds(day * 86400 + 43200);
        const DayBoard b = board(*c);
        ASSERT_EQ(b.status, status::OK);
        const daily::cDailyGame device(day, 0);
        EXPECT_EQ(b.rule, device.rule());
        const auto map = daily::boardBytes(device.board());
        EXPECT_EQ(b.map, std::vector<uint8_t>(map.begin(), map.end()));
    }
}

/// One GET to the web service.
std::string get(int port, const std::string& target, int* status = nullptr)
{
    namespace http = boost::beast::http;
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), uint16_t(port)});
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    http::write(socket, req);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    if (status)
        *status = int(res.result_int());
    return res.body();
}

TEST_F(Daily, TheDayBoardIsOnThePageAndInJson)
{
    auto c = loggedIn();
    // The accented letter and the tag test both outputs: JSON must carry the name as it is, while
    // the page must escape the angle brackets.
    named(*c, "Ánh <b>");
    const int64_t day = today();
    const Played p = playByHints(day, 0, 1500);
    ASSERT_EQ(postStatus(*c, p, day), status::OK);
    const int port = server->httpPort();
    const std::string dayText = daily::dayText(day);

    const std::string json = get(port, "/api/leaderboard?board=daily&day=" + dayText);
    // The search is for one unbroken piece of text, so the order of the fields and the lack of
    // spaces are part of what is checked.
    EXPECT_NE(json.find("\"board\":\"daily\",\"day\":\"" + dayText
                  + "\",\"rule\":" + std::to_string(daily::dayBoard(day).rule)),
        std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"rank\":1,\"name\":\"Ánh <b>\",\"score\":" + std::to_string(p.result.score)
                  + ",\"ms\":" + std::to_string(p.result.ms) + "}"),
        std::string::npos)
        << json;
    EXPECT_NE(get(port, "/api/leaderboard?board=daily").find(dayText), std::string::npos) << "today by default";
    EXPECT_NE(get(port, "/api/leaderboard?board=daily&day=" + daily::dayText(day - 1)).find("\"entries\":[]"),
        std::string::npos);

    const std::string page = get(port, "/leaderboard?board=daily&day=" + dayText + "&lang=vi");
    EXPECT_NE(page.find("Bảng hằng ngày " + dayText), std::string::npos);
    EXPECT_NE(page.find("Ánh &lt;b&gt;"), std::string::npos);
    // The page shows seconds with one decimal, cut off and not rounded: 83456 ms gives 83 and 456
    // / 100 = 4, so "83.4".
    EXPECT_NE(page.find(std::to_string(p.result.ms / 1000) + "." + std::to_string(p.result.ms % 1000 / 100)),
        std::string::npos);
    EXPECT_NE(page.find("day=" + daily::dayText(day - 6)), std::string::npos) << "links to the six days before";

    // In turn: a date that does not exist, a period on the daily board, a day on a board that is
    // not daily, and a real date too far ahead. They must be answered with an error, not with an
    // empty or default board.
    for (const char* bad : {"/api/leaderboard?board=daily&day=2026-02-30", "/api/leaderboard?board=daily&period=week",
             "/api/leaderboard?board=campaign&day=2026-01-01", "/api/leaderboard?board=daily&day=2999-01-01"}) {
        int status = 0;
        get(port, bad, &status);
        EXPECT_EQ(status, 400) << bad;
    }
}

} // namespace
