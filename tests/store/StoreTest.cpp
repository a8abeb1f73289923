// The same store tests against SQLite and against a real PostgreSQL server started for the
// test: players, sessions and names, both boards with their ranks and periods, reopening; then
// what only a database server has: its schema version, two instances sharing it, and losing
// the connection.
#include "common/Services.h"
#include "common/StoreDoubles.h"
#include "common/TempDir.h"

#include "server/core/Config.h"
#include "server/core/Store.h"
#include "server/core/StoreQueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testutil::PostgresServer;
using testutil::TempDir;

/// 2026-01-07 12:00:00 UTC, a Wednesday.
constexpr int64_t WEDNESDAY_NOON = 1'767'787'200;

// Fixture for the tests that must pass on both databases. The string parameter picks the database,
// and every test starts on an empty store of its own that it can close and open again under the
// same address.
class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    // An ASSERT that fails here ends the setup and GoogleTest then skips the test body, so the
    // tests may use `store` without checking it first.
    void SetUp() override
    {
        if (postgres()) {
            pg = std::make_unique<PostgresServer>();
            ASSERT_TRUE(pg->ok()) << pg->error();
            database = pg->url();
        } else {
            database = dir.file("kovalo.db");
        }
        store = open();
        ASSERT_TRUE(store);
    }

    bool postgres() const { return GetParam() == "postgresql"; }

    // Opens the database at `database`, so a second call reaches the same data as the first. It
    // reports a failure with EXPECT and returns null, because ASSERT can't be used in a function
    // that returns a value; callers assert on the result themselves.
    std::unique_ptr<srv::Store> open()
    {
        std::string error;
        auto s = srv::openStore(database, error);
        EXPECT_TRUE(s) << error;
        return s;
    }

    // Returns the new player's id, or 0 after a reported failure. With an empty name `setName` is
    // not called at all, so the player stays as `createUser` made it.
    int32_t newUser(const std::string& name = "")
    {
        const auto u = store->createUser(7, WEDNESDAY_NOON);
        EXPECT_TRUE(u);
        if (!u)
            return 0;
        if (!name.empty()) {
            EXPECT_TRUE(store->setName(u->id, name));
        }
        return u->id;
    }

    // Members are destroyed in reverse order: the store closes first, then the PostgreSQL server
    // goes, and the directory with the SQLite file goes last. Keep this order when adding members.
    TempDir dir;
    std::unique_ptr<PostgresServer> pg;
    std::string database;
    std::unique_ptr<srv::Store> store;
};

TEST_P(StoreTest, PlayersSessionsAndNamesAreKeptVerbatim)
{
    const auto a = store->createUser(42, WEDNESDAY_NOON);
    const auto b = store->createUser(0, WEDNESDAY_NOON);
    ASSERT_TRUE(a && b);
    EXPECT_GT(a->id, 0);
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(a->name, "");
    // Read back through a separate call, so the empty name and session hash are what the database
    // holds and not just what `createUser` returned.
    const auto found = store->findUser(a->id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "");
    EXPECT_EQ(found->sessionHash, "");

    // Texts that would change a statement built from them are plain values here.
    for (const std::string name : {"x'); --", "Nguyễn", "a\"b\\c", "%_*?"}) {
        ASSERT_TRUE(store->setName(a->id, name)) << name;
        EXPECT_EQ(store->findUser(a->id)->name, name);
    }
    ASSERT_TRUE(store->setSessionHash(a->id, std::string(64, 'f'), WEDNESDAY_NOON + 5));
    EXPECT_EQ(store->findUser(a->id)->sessionHash, std::string(64, 'f'));
    EXPECT_EQ(store->findUser(b->id)->sessionHash, "") << "only the one player changed";

    // An id that no player has is answered with an empty result or false. A write to it must not
    // count as a success merely because the statement ran without an error.
    EXPECT_FALSE(store->findUser(999'999));
    EXPECT_FALSE(store->setName(999'999, "ghost"));
    EXPECT_FALSE(store->setSessionHash(999'999, "00", WEDNESDAY_NOON));
}

TEST_P(StoreTest, PlayersWhoNeverConfirmedGoOldestFirstAndOthersStay)
{
    // Created at noon +0 to +4 seconds, so their order in this vector is also their order by age.
    std::vector<int32_t> unconfirmed;
    for (int i = 0; i < 5; ++i) {
        const auto u = store->createUser(0, WEDNESDAY_NOON + i);
        ASSERT_TRUE(u);
        unconfirmed.push_back(u->id);
    }
    // As old as the oldest unconfirmed player. The session hash set next is what has to keep this
    // player from being dropped.
    const auto confirmed = store->createUser(0, WEDNESDAY_NOON);
    ASSERT_TRUE(confirmed);
    ASSERT_TRUE(store->setSessionHash(confirmed->id, std::string(64, 'a'), WEDNESDAY_NOON));
    const auto fresh = store->createUser(0, WEDNESDAY_NOON + 100);
    ASSERT_TRUE(fresh);

    // The second argument limits how many players go in one call. Five are older than noon +50 and
    // the limit is 2, so the ones made at +0 and +1 go and three stay for the next call.
    EXPECT_EQ(store->dropUnconfirmedUsers(WEDNESDAY_NOON + 50, 2), 2);
    EXPECT_FALSE(store->findUser(unconfirmed[0]));
    EXPECT_FALSE(store->findUser(unconfirmed[1]));
    EXPECT_TRUE(store->findUser(unconfirmed[2]));
    EXPECT_EQ(store->dropUnconfirmedUsers(WEDNESDAY_NOON + 50, 100), 3);
    EXPECT_EQ(store->dropUnconfirmedUsers(WEDNESDAY_NOON + 50, 100), 0);
    EXPECT_TRUE(store->findUser(confirmed->id)) << "a confirmed player stays, however old";
    EXPECT_TRUE(store->findUser(fresh->id)) << "an unconfirmed player made since stays";
    // Created after deletions, to show that the id continues above the highest one handed out
    // instead of filling a gap.
    const auto next = store->createUser(0, WEDNESDAY_NOON + 200);
    ASSERT_TRUE(next);
    EXPECT_GT(next->id, fresh->id) << "ids of deleted players are never given again";
}

TEST_P(StoreTest, CampaignBoardRanksBestPerPeriodBeyondTheTopAndSurvivesReopening)
{
    // Scores run from 1000 for the first player down to 881 for the last, each reached a second
    // later than the one before. Every tenth player has no name, so the boards must also list
    // unnamed players.
    std::vector<int32_t> ids;
    for (int i = 0; i < 120; ++i) {
        ids.push_back(newUser(i % 10 == 0 ? "" : "p" + std::to_string(i)));
        ASSERT_TRUE(store->addCampaignScore(ids.back(), 1000 - i, WEDNESDAY_NOON + i));
    }
    // A lower result changes no best; a higher one raises it in every period.
    ASSERT_TRUE(store->addCampaignScore(ids[50], 10, WEDNESDAY_NOON + 500));
    ASSERT_TRUE(store->addCampaignScore(ids[119], 1000, WEDNESDAY_NOON + 600)); // ties the first, later
    // Last Sunday counts for this month only; last month for all time only.
    const int32_t early = newUser("early");
    // Three days before Wednesday 7 January is Sunday 4 January: the same month, but the week
    // before, since weeks start on Monday.
    ASSERT_TRUE(store->addCampaignScore(early, 5000, WEDNESDAY_NOON - 3 * 86400));
    const int32_t older = newUser("older");
    // Twenty days back is 18 December, outside the day, the week and the month. With 6000 points
    // this player would lead any board that let the result in by mistake.
    ASSERT_TRUE(store->addCampaignScore(older, 6000, WEDNESDAY_NOON - 20 * 86400));

    store = open(); // everything acknowledged is still there after reopening
    ASSERT_TRUE(store);
    // The time passed in picks the period, and any moment of the day will do: 1000 seconds after
    // noon is still the same Wednesday.
    const auto day = store->campaignBoard(srv::Period::Day, WEDNESDAY_NOON + 1000, ids[50], 100);
    ASSERT_TRUE(day);
    ASSERT_EQ(day->top.size(), 100u);
    EXPECT_EQ(day->top[0].userId, ids[0]);
    EXPECT_EQ(day->top[0].name, "");
    EXPECT_EQ(day->top[1].userId, ids[119]) << "an equal score ranks after the one reached first";
    EXPECT_EQ(day->top[1].score, 1000);
    EXPECT_EQ(day->top[2].name, "p1");
    // The players at index 0 to 49 have 1000 to 951 points and the last player rose to 1000, which
    // makes 51 ahead of 950. The later result of 10 points has not replaced the 950.
    EXPECT_EQ(day->ownRank, 52);
    EXPECT_EQ(day->ownScore, 950);

    const auto week = store->campaignBoard(srv::Period::Week, WEDNESDAY_NOON, ids[118], 100);
    ASSERT_TRUE(week);
    EXPECT_EQ(week->top[0].userId, ids[0]) << "Sunday belongs to the week before";
    // This player has 882 points, with 118 earlier players and the raised last one ahead. Rank 120
    // lies outside the 100 rows asked for, so the own rank can't be taken from the position in
    // `top`.
    EXPECT_EQ(week->ownRank, 120);
    const auto month = store->campaignBoard(srv::Period::Month, WEDNESDAY_NOON, early, 3);
    ASSERT_TRUE(month);
    ASSERT_EQ(month->top.size(), 3u);
    EXPECT_EQ(month->top[0].userId, early);
    EXPECT_EQ(month->ownRank, 1);
    const auto all = store->campaignBoard(srv::Period::All, WEDNESDAY_NOON, older, 100);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->top[0].userId, older);
    EXPECT_EQ(all->top[1].userId, early);

    // A player without a result still gets a board, with rank 0 and score 0. An empty optional is
    // a different answer: the tests without a server expect it when the board could not be read.
    const int32_t none = newUser();
    const auto unranked = store->campaignBoard(srv::Period::Day, WEDNESDAY_NOON, none, 100);
    ASSERT_TRUE(unranked);
    EXPECT_EQ(unranked->ownRank, 0);
    EXPECT_EQ(unranked->ownScore, 0);
    // A day later the day board starts empty, even for the player who led it the day before.
    const auto nextDay = store->campaignBoard(srv::Period::Day, WEDNESDAY_NOON + 86400, ids[0], 100);
    ASSERT_TRUE(nextDay);
    EXPECT_TRUE(nextDay->top.empty());
    EXPECT_EQ(nextDay->ownRank, 0);
}

TEST_P(StoreTest, BattlePointsAddUpAndRankByWhoReachedThemFirst)
{
    // The fourth player gets no points, to stand for someone who is not on the board.
    const int32_t a = newUser("a"), b = newUser("b"), c = newUser("c"), d = newUser();
    ASSERT_TRUE(store->addBattlePoints(a, 3, WEDNESDAY_NOON));
    ASSERT_TRUE(store->addBattlePoints(b, 1, WEDNESDAY_NOON));
    // The sum counts, and so does the time it was reached: b has 1 + 3 = 4 at noon +1, while c has
    // 2 + 2 = 4 at noon +3. Both pass a, who had 3 points first.
    ASSERT_TRUE(store->addBattlePoints(b, 3, WEDNESDAY_NOON + 1));
    ASSERT_TRUE(store->addBattlePoints(c, 2, WEDNESDAY_NOON + 2));
    ASSERT_TRUE(store->addBattlePoints(c, 2, WEDNESDAY_NOON + 3));
    const auto board = store->battleBoard(c, 100);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->top.size(), 3u);
    EXPECT_EQ(board->top[0].userId, b);
    EXPECT_EQ(board->top[0].score, 4);
    EXPECT_EQ(board->top[1].userId, c) << "4 points reached after b";
    EXPECT_EQ(board->top[2].score, 3);
    EXPECT_EQ(board->ownRank, 2);
    EXPECT_EQ(board->ownScore, 4);
    // The limit cuts `top` to one row, and a player without points has rank 0, not the rank after
    // the last one.
    const auto unranked = store->battleBoard(d, 1);
    ASSERT_TRUE(unranked);
    EXPECT_EQ(unranked->top.size(), 1u);
    EXPECT_EQ(unranked->ownRank, 0);
}

/// Records the calls that reach the store, on the store's thread.
class Recording final : public testutil::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // Filled on the store's thread and read by the test without a lock. The test therefore looks
    // at it only after the replies of the jobs concerned have arrived.
    std::vector<std::string> calls;

protected:
    // Writes down the call's name and the player's id, such as "setName 999999". The two batch
    // calls concern no single player, so they are kept without a number.
    void before(const std::string& call, int32_t user) override
    {
        calls.push_back(call == "beginBatch" || call == "endBatch" ? call : call + " " + std::to_string(user));
    }
};

TEST_P(StoreTest, WritesThatWaitTogetherCommitInOneTransactionAndOneAloneRunsAsItComes)
{
    std::vector<int32_t> players;
    for (const char* name : {"Ann", "Ben", "Cao", "Dung"})
        players.push_back(newUser(name));
    // The queue works on this wrapper, not on the store itself; otherwise no call would be
    // recorded.
    Recording recording(*store);
    testutil::Replies replies;
    srv::StoreQueue queue(recording);
    queue.startThread(replies.post());

    // The first job holds the store's thread while the others queue up behind it.
    std::promise<void> gate, holding;
    // A shared future can be copied along with the job that captures it, which a plain future does
    // not allow.
    std::shared_future<void> opened = gate.get_future().share();
    std::vector<std::pair<int32_t, bool>> answers;
    queue.submit([opened, &holding](srv::Store&) {
        holding.set_value();
        opened.wait();
        return srv::StoreQueue::Reply();
    });
    // Waits until the first job is really running. If it were still queued when the others arrive,
    // it could join their batch, and the counts of one batch with five jobs would not be certain.
    holding.get_future().wait();
    for (std::size_t i = 0; i < players.size(); ++i)
        queue.submit([&answers, id = players[i], score = int32_t(100 + i)](srv::Store& s) {
            const bool ok = s.addCampaignScore(id, score, WEDNESDAY_NOON);
            return srv::StoreQueue::Reply([&answers, id, ok] { answers.emplace_back(id, ok); });
        });
    // A write that changes nothing (no such player) fails alone; the others still commit.
    queue.submit([&answers](srv::Store& s) {
        const bool ok = s.setName(999'999, "Nobody");
        return srv::StoreQueue::Reply([&answers, ok] { answers.emplace_back(999'999, ok); });
    });
    gate.set_value();
    // Four scores and the failed rename make five answers. The jobs pass their result by value
    // into the reply, and it is the reply that adds to `answers`.
    ASSERT_TRUE(replies.runUntil([&] { return answers.size() == players.size() + 1; }));
    for (std::size_t i = 0; i < players.size(); ++i)
        EXPECT_EQ(answers[i], std::make_pair(players[i], true)) << i;
    EXPECT_EQ(answers.back(), std::make_pair(999'999, false));
    std::vector<std::string> want = {"beginBatch"};
    for (const int32_t id : players)
        want.push_back("addCampaignScore " + std::to_string(id));
    // The failed rename stands inside the transaction and `endBatch` still follows it: a write
    // that finds no row is an ordinary false, not a reason to roll back.
    want.insert(want.end(), {"setName 999999", "endBatch"});
    EXPECT_EQ(recording.calls, want) << "the five that waited together, in their order, in one transaction";
    EXPECT_EQ(queue.batches(), 1u);
    // The job that held the thread ran alone and is not counted; the five are the four scores and
    // the rename.
    EXPECT_EQ(queue.batchedJobs(), 5u);

    // One job alone: no transaction around it.
    recording.calls.clear();
    bool stored = false;
    queue.submit([&stored, id = players[0]](srv::Store& s) {
        const bool ok = s.addBattlePoints(id, 3, WEDNESDAY_NOON);
        return srv::StoreQueue::Reply([&stored, ok] { stored = ok; });
    });
    ASSERT_TRUE(replies.runUntil([&] { return stored; }));
    EXPECT_EQ(recording.calls, std::vector<std::string>{"addBattlePoints " + std::to_string(players[0])});
    // The thread has to stop before the store is reset below, because the queue and the recording
    // both refer to that store.
    queue.stopThread();

    // Committed: another connection to the database sees every score.
    store.reset();
    const auto reopened = open();
    ASSERT_TRUE(reopened);
    // No player has id 0, so the own rank means nothing here; the test looks at the top rows
    // alone. The scores were 100 to 103 in the order of the players.
    const auto board = reopened->campaignBoard(srv::Period::Day, WEDNESDAY_NOON, 0, 10);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->top.size(), players.size());
    EXPECT_EQ(board->top[0].score, 103);
    EXPECT_EQ(board->top[3].score, 100);
}

TEST(StoreQueue, RepliesRunAFewAPassOfTheNetworkLoopInTheOrderOfTheirJobs)
{
    TempDir dir;
    std::string error;
    const auto store = srv::openSqliteStore(dir.file("kovalo.db"), error);
    ASSERT_TRUE(store) << error;
    // Each function handed to the network thread is one pass of its loop, run when the test says.
    std::mutex mutex;
    // Filled by whichever thread the queue hands a pass over from and emptied by the test's own
    // thread, hence the mutex.
    std::deque<std::function<void()>> passes;
    srv::StoreQueue queue(*store);
    queue.startThread([&](std::function<void()> pass) {
        std::lock_guard lock(mutex);
        passes.push_back(std::move(pass));
    });
    std::vector<int> order;
    const auto submit = [&](int job) {
        queue.submit(
            [&order, job](srv::Store&) { return srv::StoreQueue::Reply([&order, job] { order.push_back(job); }); });
    };
    /// Runs the next pass; how many replies it ran, or -1 when none was handed over.
    const auto runPass = [&] {
        std::function<void()> pass;
        {
            // The lock covers just the removal from the deque. The pass itself runs unlocked,
            // because a pass that hands over the next one would lock the same mutex again and
            // hang.
            std::lock_guard lock(mutex);
            if (passes.empty())
                return -1;
            pass = std::move(passes.front());
            passes.pop_front();
        }
        // Each reply adds one number to `order`, so the growth during the pass is the number of
        // replies it ran.
        const std::size_t before = order.size();
        pass();
        return int(order.size() - before);
    };
    // Everything queued before it has run once a call returns; twice, its replies are handed over too.
    const auto settle = [&] {
        queue.call([](srv::Store&) {});
        queue.call([](srv::Store&) {});
    };

    // Ten jobs that waited together, behind one that holds the store's thread.
    std::promise<void> gate;
    queue.submit([opened = gate.get_future().share()](srv::Store&) {
        opened.wait();
        // An empty reply adds nothing to `order`, so the counts below concern the numbered jobs
        // alone.
        return srv::StoreQueue::Reply();
    });
    for (int job = 0; job < 10; ++job)
        submit(job);
    gate.set_value();
    settle();
    // Ten replies are waiting and one pass runs four of them, which leaves six. The limit keeps a
    // burst of replies from occupying the network loop in one go.
    EXPECT_EQ(runPass(), 4);
    // A later job's reply comes behind those still waiting, never before them.
    submit(10);
    settle();
    // Six old replies and the new one make seven, so the next passes run 4 and 3. The final
    // comparison shows that job 10 came last, although its job ran after a pass had already begun
    // to empty the queue.
    EXPECT_EQ(runPass(), 4);
    EXPECT_EQ(runPass(), 3);
    EXPECT_EQ(runPass(), -1) << "nothing is left over";
    std::vector<int> want(11);
    std::iota(want.begin(), want.end(), 0);
    EXPECT_EQ(order, want);

    // One reply alone runs in the first pass after its job.
    submit(11);
    settle();
    // After the queue of replies has run empty, a new reply must still cause a pass. A queue that
    // took one to be pending already would give -1 here.
    EXPECT_EQ(runPass(), 1);
    EXPECT_EQ(order.back(), 11);
    queue.stopThread();
}

TEST_P(StoreTest, DailyBestRisesRanksByScoreThenTimeAndGivesTheDaysOfAStreak)
{
    // Days are counted from 1970 in UTC. The integer division drops the half day: 1767787200 /
    // 86400 is 20460.5, which gives day 20460.
    const int64_t day = WEDNESDAY_NOON / 86400;
    const int32_t a = newUser("a"), b = newUser("b"), c = newUser("c"), d = newUser();
    ASSERT_TRUE(store->addDailyResult(a, day, 300, 90'000, WEDNESDAY_NOON));
    ASSERT_TRUE(store->addDailyResult(a, day, 250, 40'000, WEDNESDAY_NOON + 1)) << "a lesser try is no fault";
    ASSERT_TRUE(store->addDailyResult(b, day, 300, 80'000, WEDNESDAY_NOON + 2)) << "as high and faster";
    ASSERT_TRUE(store->addDailyResult(c, day, 300, 80'000, WEDNESDAY_NOON + 3));
    ASSERT_TRUE(store->addDailyResult(c, day, 300, 85'000, WEDNESDAY_NOON + 4)) << "as high and slower changes nothing";
    // The higher score replaces the best although the try took longer, 100 seconds against 90.
    // Time is compared only between equal scores.
    ASSERT_TRUE(store->addDailyResult(a, day, 380, 100'000, WEDNESDAY_NOON + 5));
    ASSERT_TRUE(store->addDailyResult(d, day - 1, 500, 1'000, WEDNESDAY_NOON - 86400));

    const auto board = store->dailyBoard(day, c, 100);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->top.size(), 3u) << "yesterday's result is on yesterday's board only";
    EXPECT_EQ(board->top[0].userId, a);
    EXPECT_EQ(board->top[0].score, 380);
    EXPECT_EQ(board->top[0].millis, 100'000);
    // b and c both have 300 points in 80 seconds, so the moment they reached it decides: b at noon
    // +2, c at noon +3.
    EXPECT_EQ(board->top[1].userId, b) << "the same score, reached first";
    EXPECT_EQ(board->top[2].userId, c);
    // The slower try of 85 seconds came with the same score and has not replaced the better time.
    EXPECT_EQ(board->top[2].millis, 80'000);
    EXPECT_EQ(board->ownRank, 3);
    EXPECT_EQ(board->ownScore, 300);
    EXPECT_EQ(board->ownMillis, 80'000);
    // This player has a result for the day before only, so the rank is 0 on this day's board and 1
    // on the other.
    EXPECT_EQ(store->dailyBoard(day, d, 100)->ownRank, 0);
    EXPECT_EQ(store->dailyBoard(day - 1, d, 100)->ownRank, 1);

    // Together with today's result this gives today, 1, 2 and 4 days back. Day 3 is left out on
    // purpose, to break the streak.
    for (int64_t back : {1, 2, 4})
        ASSERT_TRUE(store->addDailyResult(a, day - back, 10, 1'000, WEDNESDAY_NOON));
    const auto days = store->dailyDays(a, day, 10);
    ASSERT_TRUE(days);
    EXPECT_EQ(*days, (std::vector<int64_t>{day, day - 1, day - 2, day - 4}));
    // Counts today, yesterday and the day before, then stops at the gap; the result from four days
    // back does not add to it.
    EXPECT_EQ(srv::dailyStreak(*days, day), 3);
    EXPECT_EQ(srv::dailyStreak(*days, day + 1), 3) << "today may still come";
    // Seen from two days later, a whole day has passed without a result, so the streak is over.
    // One day later it still stood at 3, counted from yesterday.
    EXPECT_EQ(srv::dailyStreak(*days, day + 2), 0);
    EXPECT_EQ(srv::dailyStreak({}, day), 0);
    // The day given is the latest one allowed and the limit is 1: today's result is passed over
    // and yesterday's is the single answer.
    EXPECT_EQ(*store->dailyDays(a, day - 1, 1), (std::vector<int64_t>{day - 1})) << "none after today";

    // Reopened, everything is there.
    store.reset();
    // The old store is closed before this one opens, unlike in the campaign test, where the new
    // one opens while the old still exists.
    store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->dailyBoard(day, a, 100)->ownScore, 380);
}

// Runs every StoreTest once for each value. The function returns the parameter as the end of the
// test's name, for example ".../sqlite", so values may contain only letters, digits and
// underscores and must differ.
INSTANTIATE_TEST_SUITE_P(
    Stores, StoreTest, ::testing::Values("sqlite", "postgresql"), [](const auto& info) { return info.param; });

/// What only the database server has.
class PostgresStore : public ::testing::Test {
protected:
    // The server is a member held by value, so each test has a new one with an empty database, and
    // damage such as a changed schema version does not reach the next test.
    void SetUp() override { ASSERT_TRUE(pg.ok()) << pg.error(); }

    // Makes no check itself, since one test expects the opening to be refused. A caller that wants
    // the reason passes a string, which is overwritten even when the store opens.
    std::unique_ptr<srv::Store> open(std::string* failure = nullptr)
    {
        std::string error;
        auto s = srv::openStore(pg.url(), error);
        if (failure)
            *failure = error;
        return s;
    }

    /// Runs one SQL text with psql.
    int psql(const std::string& sql)
    {
        // Gives psql's exit status, 0 on success. ON_ERROR_STOP turns a failing statement into a
        // failing status, and -X keeps a user's own psql settings out of the test.
        return testutil::runProgram(
            {testutil::postgresBinDir() + "/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", pg.url(), "-c", sql},
            dir.file("psql.log"));
    }

    /// The answer of one SQL query with psql, unaligned, without headers.
    std::string query(const std::string& sql)
    {
        // A new file name for each query, so an answer can't be mixed up with the output of an
        // earlier one.
        const std::string out = dir.file("query-" + std::to_string(++queries) + ".txt");
        if (testutil::runProgram(
                {testutil::postgresBinDir() + "/psql", "-X", "-q", "-t", "-A", "-d", pg.url(), "-c", sql}, out)
            != 0)
            return "(psql failed)";
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // psql ends its output with a newline; without it the answer can be compared directly, for
        // example with "1".
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    PostgresServer pg;
    TempDir dir;
    int queries = 0;
};

TEST_F(PostgresStore, InstancesShareOneSchemaAndSeeEachOthersWrites)
{
    // Both instances stay open together, so the second one must accept the schema that the first
    // one set up.
    auto a = open();
    auto b = open();
    ASSERT_TRUE(a && b);
    const auto user = a->createUser(1, WEDNESDAY_NOON);
    ASSERT_TRUE(user);
    ASSERT_TRUE(a->setName(user->id, "shared"));
    ASSERT_TRUE(a->addCampaignScore(user->id, 77, WEDNESDAY_NOON));
    // The write was made through the other instance, so the player must be read from the database
    // and not from something one instance keeps to itself.
    ASSERT_TRUE(b->findUser(user->id));
    EXPECT_EQ(b->findUser(user->id)->name, "shared");
    // A daily result through one instance is on the other's day board.
    ASSERT_TRUE(a->addDailyResult(user->id, WEDNESDAY_NOON / 86400, 310, 70'000, WEDNESDAY_NOON));
    const auto day = b->dailyBoard(WEDNESDAY_NOON / 86400, user->id, 10);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->ownRank, 1);
    EXPECT_EQ(day->ownMillis, 70'000);
    const auto board = b->campaignBoard(srv::Period::All, WEDNESDAY_NOON, user->id, 10);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->ownRank, 1);
    const auto other = b->createUser(2, WEDNESDAY_NOON);
    ASSERT_TRUE(other);
    EXPECT_NE(other->id, user->id) << "one sequence of ids for all instances";

    // The schema version is recorded; a database from a newer server is refused, not damaged.
    EXPECT_EQ(psql("DO $$ BEGIN IF (SELECT version FROM kovalo_schema) <> 3 THEN RAISE 'version'; END IF; END $$"), 0);
    // Makes the database look as if a much newer server had used it. The next opening must give
    // null and name the version it found.
    ASSERT_EQ(psql("UPDATE kovalo_schema SET version = 99"), 0);
    std::string error;
    EXPECT_FALSE(open(&error));
    EXPECT_NE(error.find("schema version 99"), std::string::npos) << error;
}

/// Jobs held back behind one that waits for the test, so that they run together as one batch.
class HeldQueue {
public:
    // Keeps a reference to the store, which must therefore outlive this object. The thread starts
    // in the body, when the members it uses all exist.
    explicit HeldQueue(srv::Store& store)
        : m_queue(store)
    {
        m_queue.startThread(m_replies.post());
    }
    srv::StoreQueue& queue() { return m_queue; }
    /// Holds the store's thread until `release`: the jobs submitted meanwhile wait together.
    void hold()
    {
        // A promise can be fulfilled once, so each hold needs a new one. This is what lets a test
        // hold and release the same queue several times.
        m_gate = {};
        std::promise<void> holding;
        m_queue.submit([opened = m_gate.get_future().share(), &holding](srv::Store&) {
            holding.set_value();
            opened.wait();
            return srv::StoreQueue::Reply();
        });
        // Returns only once the job is running, so that jobs submitted from now on queue behind it
        // and can't be taken into a batch together with it.
        holding.get_future().wait();
    }
    // Opens the gate and runs the replies until `done` is true; the result tells whether it became
    // so. Each call needs its own `hold` before it, because fulfilling the same promise twice
    // throws.
    template <typename Done> bool release(Done done)
    {
        m_gate.set_value();
        return m_replies.runUntil(done);
    }

private:
    // Declared before the queue, so it is destroyed after it: the queue was given this object's
    // post function and may use it as long as it lives.
    testutil::Replies m_replies;
    srv::StoreQueue m_queue;
    std::promise<void> m_gate;
};

TEST_F(PostgresStore, LoginsAndResultsWaitingTogetherCommitInOneTransactionAndOnlyAFailedOneFails)
{
    auto store = open();
    ASSERT_TRUE(store);
    // The two players take consecutive ids, so the first new player of the batches gets the
    // veteran's id plus 2.
    const auto veteran = store->createUser(1, WEDNESDAY_NOON);
    const auto refused = store->createUser(1, WEDNESDAY_NOON);
    ASSERT_TRUE(veteran && refused);
    ASSERT_TRUE(store->setName(veteran->id, "Vet"));
    ASSERT_TRUE(store->setName(refused->id, "Refused"));
    // A hash that the returning player's login must replace, which makes that login a real write
    // to an existing row.
    ASSERT_TRUE(store->setSessionHash(veteran->id, "old", WEDNESDAY_NOON));
    // The database itself refuses the results of one player.
    ASSERT_EQ(psql("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE 'refused'; END $$; "
                   "CREATE TRIGGER refuse BEFORE INSERT ON campaign_results FOR EACH ROW WHEN (NEW.user_id = "
                  + std::to_string(refused->id) + ") EXECUTE FUNCTION refuse()"),
        0);

    struct Login {
        int32_t id = 0;
        bool confirmed = false;
        std::string name;
    };
    std::vector<Login> logins;
    std::vector<std::pair<int32_t, bool>> results;
    HeldQueue held(*store);
    // A new player's two steps in one job, or a returning player's confirmation.
    const auto login = [&](int32_t returning = 0) {
        // Zero stands for a new player. The result is collected in a local `Login` and copied into
        // the reply; if no player was found or made, the reply still arrives, with id 0 and not
        // confirmed.
        held.queue().submit([&logins, returning](srv::Store& s) {
            Login l;
            const auto user = returning ? s.findUser(returning) : s.createUser(5, WEDNESDAY_NOON);
            if (user) {
                // The hash contains the id, so a later look at the table shows whether each hash
                // landed on its own player's row.
                const auto c = s.confirmLogin(user->id, "hash-" + std::to_string(user->id), WEDNESDAY_NOON);
                l = {user->id, c.user && !c.failed, c.user ? c.user->name : ""};
            }
            return srv::StoreQueue::Reply([&logins, l] { logins.push_back(l); });
        });
    };
    const auto result = [&](int32_t id, int32_t score) {
        held.queue().submit([&results, id, score](srv::Store& s) {
            const bool ok = s.addCampaignScore(id, score, WEDNESDAY_NOON);
            return srv::StoreQueue::Reply([&results, id, ok] { results.emplace_back(id, ok); });
        });
    };

    // New players, a returning one and results, all waiting together: one transaction.
    held.hold();
    // New players, the veteran's login and the veteran's results are mixed on purpose: the answers
    // must come in the order of submission within each kind, even when kinds alternate.
    login();
    login();
    result(veteran->id, 300);
    login(veteran->id);
    login();
    result(veteran->id, 200);
    ASSERT_TRUE(held.release([&] { return logins.size() == 4 && results.size() == 2; }));
    EXPECT_EQ(held.queue().batches(), 1u);
    const int32_t first = veteran->id + 2; // the ids come in order from the store's block
    const std::vector<std::tuple<int32_t, bool, std::string>> want
        = {{first, true, ""}, {first + 1, true, ""}, {veteran->id, true, "Vet"}, {first + 2, true, ""}};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(std::make_tuple(logins[i].id, logins[i].confirmed, logins[i].name), want[i]) << i;
    // The result of 200 after 300 does not improve the best, but it is stored and acknowledged
    // like the first.
    EXPECT_EQ(results, (std::vector<std::pair<int32_t, bool>>{{veteran->id, true}, {veteran->id, true}}));
    // PostgreSQL keeps in the hidden column xmin the transaction that wrote a row's current
    // version. The query leaves out the refused player, whose row was written earlier, so one
    // distinct value means one transaction for the whole batch.
    EXPECT_EQ(
        query("SELECT count(DISTINCT xmin::text) FROM (SELECT xmin FROM users WHERE id >= " + std::to_string(first)
            + " OR id = " + std::to_string(veteran->id) + " UNION ALL SELECT xmin FROM campaign_results) t"),
        "1")
        << "the rows of every job of the batch were written by one transaction";
    EXPECT_EQ(query("SELECT string_agg(session_hash, ',' ORDER BY id) FROM users WHERE id >= " + std::to_string(first)),
        "hash-" + std::to_string(first) + ",hash-" + std::to_string(first + 1) + ",hash-" + std::to_string(first + 2));

    // A refused statement in the middle of the pipeline: the batch rolls back and its jobs run
    // again one by one, so only the refused result fails. The new players' ids taken in the
    // rolled-back run are handed out again, in the same order.
    logins.clear();
    results.clear();
    held.hold();
    login();
    result(refused->id, 100);
    login();
    result(veteran->id, 400);
    ASSERT_TRUE(held.release([&] { return logins.size() == 2 && results.size() == 2; }));
    // The count is still the 1 from the first batch.
    EXPECT_EQ(held.queue().batches(), 1u) << "the rolled-back batch is not counted";
    ASSERT_EQ(logins.size(), 2u);
    // The first batch used up the ids from `first` to `first + 2`. These two follow without a gap,
    // although they were already taken once in the run that was rolled back.
    EXPECT_EQ(std::make_tuple(logins[0].id, logins[0].confirmed, logins[1].id, logins[1].confirmed),
        std::make_tuple(first + 3, true, first + 4, true));
    EXPECT_EQ(results, (std::vector<std::pair<int32_t, bool>>{{refused->id, false}, {veteran->id, true}}));

    // A write sent ahead whose answer is not the one foreseen: a row already stands under the
    // next new player's id (with a name). Nothing is acknowledged from the foreseen answer.
    ASSERT_EQ(psql("INSERT INTO users (id, name, created) VALUES (" + std::to_string(first + 5) + ", 'Early', 0)"), 0);
    logins.clear();
    results.clear();
    held.hold();
    login();
    result(veteran->id, 500);
    ASSERT_TRUE(held.release([&] { return logins.size() == 1 && results.size() == 1; }));
    // The name comes from the row that was already there, so the answer was read from the
    // database; an assumed one would have had an empty name.
    EXPECT_EQ(std::make_tuple(logins[0].id, logins[0].confirmed, logins[0].name),
        std::make_tuple(first + 5, true, std::string("Early")));
    EXPECT_EQ(results, (std::vector<std::pair<int32_t, bool>>{{veteran->id, true}}));

    // Another connection sees it all.
    auto other = open();
    ASSERT_TRUE(other);
    // The last of these rows was inserted by psql without a hash, so finding one proves that the
    // login did write to it.
    for (const int32_t id : {first, first + 3, first + 4, first + 5})
        EXPECT_EQ(other->findUser(id)->sessionHash, "hash-" + std::to_string(id)) << id;
    const auto board = other->campaignBoard(srv::Period::All, WEDNESDAY_NOON, veteran->id, 10);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->top.size(), 1u) << "the refused player has no result";
    EXPECT_EQ(board->top[0].score, 500);
    // The accepted results are 300, 200, 400 and 500, one row each. The refused 100 left none, and
    // running the jobs again after the rollback stored nothing twice.
    EXPECT_EQ(query("SELECT count(*) FROM campaign_results"), "4");
}

TEST_F(PostgresStore, NothingIsAcknowledgedWhileTheServerIsDownAndItRecoversAfter)
{
    auto store = open();
    ASSERT_TRUE(store);
    const auto user = store->createUser(1, WEDNESDAY_NOON);
    ASSERT_TRUE(user);

    pg.stop();
    // With the server gone, writes answer false and reads answer empty; none of them throws or
    // pretends to have worked.
    EXPECT_FALSE(store->addCampaignScore(user->id, 500, WEDNESDAY_NOON));
    EXPECT_FALSE(store->addBattlePoints(user->id, 3, WEDNESDAY_NOON));
    EXPECT_FALSE(store->createUser(1, WEDNESDAY_NOON));
    EXPECT_FALSE(store->findUser(user->id));
    EXPECT_FALSE(store->campaignBoard(srv::Period::All, WEDNESDAY_NOON, user->id, 10));

    ASSERT_TRUE(pg.start()) << pg.error();
    // The first command after the back-off gets a new connection by itself.
    bool back = false;
    // Up to 40 tries with 100 ms between them, so about 4 seconds of waiting at most. Success also
    // shows that the player survived the restart, since `setName` is false for an unknown id.
    for (int i = 0; i < 40 && !back; ++i) {
        back = store->setName(user->id, "back");
        if (!back)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(back);
    ASSERT_TRUE(store->addCampaignScore(user->id, 600, WEDNESDAY_NOON));
    const auto board = store->campaignBoard(srv::Period::All, WEDNESDAY_NOON, user->id, 10);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->top.size(), 1u);
    EXPECT_EQ(board->top[0].score, 600) << "the refused 500 was never stored";
    EXPECT_EQ(board->top[0].name, "back");
    const auto battle = store->battleBoard(user->id, 10);
    ASSERT_TRUE(battle);
    // The 3 points sent while the server was down were answered with false, and they have not been
    // stored later either.
    EXPECT_TRUE(battle->top.empty());

    // A restart between two commands (the connection is stale but the server is up) costs
    // nothing: the store sees the closed connection before sending.
    pg.stop();
    ASSERT_TRUE(pg.start()) << pg.error();
    // A single call without a retry loop, unlike above: the new connection must be made within
    // this very command.
    EXPECT_TRUE(store->addBattlePoints(user->id, 3, WEDNESDAY_NOON));
    // Exactly 3, so the points were added once and not again on the new connection.
    EXPECT_EQ(store->battleBoard(user->id, 10)->ownScore, 3);
}

} // namespace

namespace {

TEST(StoreSetting, APostgresAddressInAFileIsNotTakenForARelativePath)
{
    TempDir dir;
    dir.write("a.conf", "database = postgresql://kovalo@db.example:5432/kovalo\n");
    dir.write("b.conf", "database = data/kovalo.db\n");
    const auto a = srv::parseCommandLine({"--config", dir.file("a.conf")});
    const auto b = srv::parseCommandLine({"--config", dir.file("b.conf")});
    // The address must come through unchanged. Joined to the directory of the settings file, as a
    // relative path is, it would no longer name a server.
    EXPECT_EQ(a.config.database, "postgresql://kovalo@db.example:5432/kovalo");
    EXPECT_TRUE(srv::isPostgresAddress(a.config.database));
    // A relative path is taken from the directory of the settings file, not from the one the
    // program was started in.
    EXPECT_EQ(b.config.database, dir.file("data/kovalo.db"));
    EXPECT_FALSE(srv::isPostgresAddress(b.config.database));
    EXPECT_TRUE(srv::isPostgresAddress("postgres://x/y"));
    // A file name that merely begins like the scheme is still a file; what makes an address is
    // more than the leading word.
    EXPECT_FALSE(srv::isPostgresAddress("postgresql.db"));
}

} // namespace
