// The server driven over 127.0.0.1 by scripted clients: login and sessions, the status before a
// login, names, campaign results by period, leaderboards, versions and data sheets.
#include "ServerFixture.h"

#include "common/ProtocolNames.h"
#include "network/cDataServer.h"

namespace tw {
namespace {

using Protocol = ServerFixture;

TEST_F(Protocol, FirstLoginGivesANewIdAnEmptyNameSheetsServersAndASession)
{
    auto c = client();
    ASSERT_TRUE(c->login("1.2.0"));
    const Frame& reply = *c->loginReply;
    EXPECT_EQ(reply.status(), status::OK);
    EXPECT_EQ(reply.command(), cmd::LOGIN);
    const int id = reply.userId();
    EXPECT_GT(id, 0);
    const View own = reply.record(key::OWN_RECORD);
    ASSERT_TRUE(own.ok);
    EXPECT_EQ(own.num(wire::user::ID), id);
    EXPECT_EQ(own.str(wire::user::NAME), "");
    EXPECT_EQ(own.num(wire::user::ENGAGED), 0);
    EXPECT_EQ(reply.body.str(key::SERVERS), "one.example:4100;two.example:4100");
    EXPECT_FALSE(reply.body.has(key::STORE_LINK)) << "an up-to-date client gets no store link";
    EXPECT_TRUE(reply.body.has(key::SHEET_FIRST));
    EXPECT_FALSE(reply.body.has(key::SHEET_FIRST + 1));
    EXPECT_TRUE(reply.body.has(key::SHEET_FIRST + 2));
    // The reply to 2 issues an unguessable session and keeps the id; sequences grow by one.
    EXPECT_EQ(c->userId, id);
    EXPECT_EQ(c->session.size(), 40u);
    EXPECT_EQ(c->session.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(reply.sequence(), 1);
    EXPECT_EQ(c->sequence, 2);
    c->send(cmd::KEEP_ALIVE);
    const auto alive = c->receive();
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->command(), cmd::KEEP_ALIVE);
    EXPECT_EQ(alive->status(), status::OK);
    EXPECT_EQ(alive->sequence(), 3);
    EXPECT_EQ(alive->userId(), id);
}

TEST_F(Protocol, SheetsOfTheLoginReplyReadBackThroughTheDataSheetStore)
{
    auto c = client();
    c->send(cmd::LOGIN, Msg().str(key::VERSION, "1.2.0"));
    // The whole inflated frame, as the device hands it to its store.
    Msg frame;
    const auto reply = c->receiveCommand(cmd::LOGIN);
    ASSERT_TRUE(reply);
    std::vector<uint8_t> bytes;
    for (const auto& [entry, value] : reply->body.e)
        if (entry >= key::SHEET_FIRST && entry < key::SHEET_FIRST + cDataServer::SHEET_COUNT)
            frame.bin(entry, value.value);
    cDataServer store;
    store.dataMapping(frame.b.data(), int32_t(frame.b.size()));
    EXPECT_EQ(store.getSheetRow(0), 3);
    EXPECT_EQ(store.getSheetCol(0), 3);
    EXPECT_EQ(store.getInt(0, 0, 0), 1);
    EXPECT_EQ(store.getInt(0, 2, 0), 3);
    EXPECT_EQ(store.getString(0, 0, 1), std::optional<std::string>("first"));
    EXPECT_EQ(store.getString(0, 1, 1), std::optional<std::string>(""));
    EXPECT_FLOAT_EQ(store.getFloat(0, 2, 2), 0.25f);
    EXPECT_EQ(store.getSheetRow(1), 0);
    EXPECT_EQ(store.getInt(2, 1, 0), 20);
}

TEST_F(Protocol, ReturningPlayerIsRecognisedOnlyWithTheLastIssuedSession)
{
    auto first = loggedIn();
    const int id = first->userId;
    const std::string firstSession = first->session;
    first->send(cmd::CHANGE_NAME, Msg().str(key::NAME, "Mai"));
    ASSERT_TRUE(first->receiveCommand(cmd::CHANGE_NAME));
    first->close();

    auto again = client();
    again->userId = id;
    again->session = firstSession;
    ASSERT_TRUE(again->login());
    EXPECT_EQ(again->userId, id);
    EXPECT_EQ(again->loginReply->record(key::OWN_RECORD).str(wire::user::NAME), "Mai");
    EXPECT_NE(again->session, firstSession) << "every confirmed login issues a new session";
    again->close();

    // The session of the login before the last one no longer opens the account.
    auto stale = client();
    stale->userId = id;
    stale->session = firstSession;
    ASSERT_TRUE(stale->login());
    EXPECT_NE(stale->userId, id);
    EXPECT_EQ(stale->loginReply->record(key::OWN_RECORD).str(wire::user::NAME), "");
}

TEST_F(Protocol, AForgedIdIsANewPlayerAndLeavesTheVictimAlone)
{
    auto victim = loggedIn();
    victim->send(cmd::CHANGE_NAME, Msg().str(key::NAME, "Victim"));
    ASSERT_TRUE(victim->receiveCommand(cmd::CHANGE_NAME));
    const int victimId = victim->userId;
    const std::string victimSession = victim->session;
    victim->close();

    for (const std::string& forged :
        {std::string("-1"), std::string(""), std::string("0123456789abcdef0123456789abcdef01234567"),
            victimSession.substr(0, 39), victimSession + std::string("\0junk", 5)}) {
        SCOPED_TRACE(forged);
        auto thief = client();
        thief->userId = victimId;
        thief->session = forged;
        thief->send(cmd::LOGIN, Msg().str(key::VERSION, "1.2.0"));
        const auto reply = thief->receiveCommand(cmd::LOGIN);
        ASSERT_TRUE(reply);
        EXPECT_NE(reply->userId(), victimId);
        EXPECT_EQ(reply->record(key::OWN_RECORD).str(wire::user::NAME), "");
    }
    auto back = client();
    back->userId = victimId;
    back->session = victimSession;
    ASSERT_TRUE(back->login());
    EXPECT_EQ(back->userId, victimId);
    EXPECT_EQ(back->loginReply->record(key::OWN_RECORD).str(wire::user::NAME), "Victim");
}

TEST_F(Protocol, CommandsBeforeAConfirmedLoginAreAnsweredWithStatus11)
{
    auto c = client();
    c->userId = 777; // what the device claims, echoed until a login is confirmed
    for (int command : {cmd::CHANGE_NAME, cmd::LEADERBOARD_BATTLE, cmd::LEADERBOARD_CAMPAIGN, cmd::CAMPAIGN_RESULT,
             cmd::CONFIRM_LOGIN}) {
        SCOPED_TRACE(command);
        c->userId = 777;
        c->send(command, Msg().str(key::NAME, "Name").i32(key::CAMPAIGN_SCORE, 10).i8(key::PERIOD, 0));
        const auto f = c->receive();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->status(), status::NOT_LOGGED_IN);
        EXPECT_EQ(f->command(), command);
        EXPECT_EQ(f->userId(), 777);
    }
    // A keep-alive is answered before a login too.
    c->send(cmd::KEEP_ALIVE);
    const auto alive = c->receive();
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->status(), status::OK);
    // Between 1 and 2 the device hears the id it was just given.
    c->send(cmd::LOGIN, Msg().str(key::VERSION, "1.2.0"));
    const auto reply = c->receiveCommand(cmd::LOGIN);
    ASSERT_TRUE(reply);
    const int given = reply->userId();
    EXPECT_NE(given, 777);
    c->send(cmd::CAMPAIGN_RESULT, Msg().i32(key::CAMPAIGN_SCORE, 10));
    const auto early = c->receive();
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status(), status::NOT_LOGGED_IN);
    EXPECT_EQ(early->userId(), given);
}

TEST_F(Protocol, NamesAreTrimmedLimitedToNinePrintableCharacters)
{
    auto c = loggedIn();
    struct Case {
        std::string sent;
        bool accepted;
        std::string stored; // the name in the reply's own record
    };
    const Case cases[] = {
        {"  Lan  ", true, "Lan"},
        {"Nguyễn Vũ", true, "Nguyễn Vũ"}, // nine characters, more than nine bytes
        {"123456789", true, "123456789"},
        {"1234567890", false, "123456789"}, // ten characters
        {"   ", false, "123456789"},
        {"", false, "123456789"},
        {"Tab\tName", false, "123456789"},
        {"Bell\x07", false, "123456789"},
        {"bad\xC3", false, "123456789"}, // truncated sequence
        {"\xC0\xAF", false, "123456789"}, // overlong
        {"a\xE2\x80\xAE"
         "b",
            false, "123456789"}, // right-to-left override
        {std::string("a\0b", 3), false, "123456789"}, // a zero inside is a control character
        {std::string("Lan\0", 4), false, "123456789"},
        {"Hà", true, "Hà"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sent);
        c->send(cmd::CHANGE_NAME, Msg().str(key::NAME, k.sent));
        const auto f = c->receiveCommand(cmd::CHANGE_NAME);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->status(), status::OK);
        EXPECT_EQ(f->body.num(key::ACCEPTED), k.accepted ? 1 : 0);
        EXPECT_EQ(f->record(key::OWN_RECORD).str(wire::user::NAME), k.stored);
    }
    c->send(cmd::CHANGE_NAME); // no name at all
    const auto none = c->receiveCommand(cmd::CHANGE_NAME);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->body.num(key::ACCEPTED), 0);
    EXPECT_EQ(none->record(key::OWN_RECORD).str(wire::user::NAME), "Hà");
}

/// Posts a result and returns whether the server accepted it.
bool post(TestClient& c, int score)
{
    c.send(cmd::CAMPAIGN_RESULT, Msg().i32(key::CAMPAIGN_SCORE, score));
    const auto f = c.receiveCommand(cmd::CAMPAIGN_RESULT);
    return f && f->status() == status::OK && f->body.num(key::ACCEPTED) == 1;
}

// The defaults of -1 mean that no reply came. A player without a result is reported by the server
// with rank 0 and own score 0, so the two cases stay distinct.
struct Board {
    std::vector<std::string> names;
    std::vector<int32_t> scores;
    int rank = -1;
    int own = -1;
};

Board board(TestClient& c, int period)
{
    if (period < 0)
        c.send(cmd::LEADERBOARD_BATTLE);
    else
        c.send(cmd::LEADERBOARD_CAMPAIGN, Msg().i8(key::PERIOD, period));
    const auto f = c.receiveCommand(period < 0 ? 26 : 27);
    Board b;
    if (!f)
        return b;
    const View list = f->record(key::LEADERBOARD);
    b.names = list.strings(wire::list::NAMES);
    b.scores = list.ints(wire::list::SCORES);
    b.rank = list.num(wire::list::OWN_RANK);
    b.own = list.num(wire::list::OWN_SCORE);
    return b;
}

TEST_F(Protocol, CampaignResultsOutsideTheAllowedRangeAreRefused)
{
    auto c = loggedIn();
    EXPECT_FALSE(post(*c, 0));
    EXPECT_FALSE(post(*c, -5));
    EXPECT_FALSE(post(*c, 50'001));
    c->send(cmd::CAMPAIGN_RESULT);
    const auto absent = c->receiveCommand(cmd::CAMPAIGN_RESULT);
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->body.num(key::ACCEPTED), 0);
    EXPECT_EQ(board(*c, 3).rank, 0) << "nothing was recorded";
    EXPECT_TRUE(post(*c, 50'000));
    EXPECT_EQ(board(*c, 3).own, 50'000);
}

TEST_F(Protocol, CampaignBoardsKeepTheBestScoreOfEachUtcPeriod)
{
    auto a = loggedIn();
    a->send(cmd::CHANGE_NAME, Msg().str(key::NAME, "Anh"));
    a->receiveCommand(cmd::CHANGE_NAME);
    auto b = loggedIn();

    ASSERT_TRUE(post(*a, 300));
    ASSERT_TRUE(post(*a, 200)); // lower: the best stays 300
    ASSERT_TRUE(post(*b, 250));
    for (int period : {0, 1, 2, 3}) {
        SCOPED_TRACE(period);
        const Board seen = board(*b, period);
        ASSERT_EQ(seen.names.size(), 100u);
        ASSERT_EQ(seen.scores.size(), 100u);
        EXPECT_EQ(seen.names[0], "Anh");
        EXPECT_EQ(seen.scores[0], 300);
        EXPECT_EQ(seen.names[1], "#" + std::to_string(b->userId)) << "a player without a name";
        EXPECT_EQ(seen.scores[1], 250);
        EXPECT_EQ(seen.names[2], "");
        EXPECT_EQ(seen.scores[2], 0);
        EXPECT_EQ(seen.rank, 2);
        EXPECT_EQ(seen.own, 250);
    }

    // Thursday: a new day, the same week and month.
    clock.setWallSeconds(WEDNESDAY_NOON + 86400);
    ASSERT_TRUE(post(*b, 100));
    EXPECT_EQ(board(*b, 0).rank, 1);
    EXPECT_EQ(board(*b, 0).scores[0], 100);
    EXPECT_EQ(board(*a, 0).rank, 0) << "no result today";
    EXPECT_EQ(board(*a, 0).own, 0);
    EXPECT_EQ(board(*a, 1).rank, 1);
    EXPECT_EQ(board(*b, 1).own, 250);

    // Monday 00:00 UTC starts a new week; still January.
    clock.setWallSeconds(WEDNESDAY_NOON - 12 * 3600 + 5 * 86400);
    ASSERT_TRUE(post(*b, 120));
    EXPECT_EQ(board(*a, 1).rank, 0);
    EXPECT_EQ(board(*b, 1).rank, 1);
    EXPECT_EQ(board(*b, 1).own, 120);
    EXPECT_EQ(board(*a, 2).rank, 1);
    EXPECT_EQ(board(*a, 2).own, 300);

    // One second before February; then February 1st.
    clock.setWallSeconds(1'769'904'000 - 1);
    EXPECT_EQ(board(*a, 2).own, 300);
    clock.setWallSeconds(1'769'904'000);
    EXPECT_EQ(board(*a, 2).rank, 0);
    ASSERT_TRUE(post(*b, 90));
    EXPECT_EQ(board(*b, 2).rank, 1);
    EXPECT_EQ(board(*b, 2).own, 90);
    // All time keeps every best.
    const Board all = board(*b, 3);
    EXPECT_EQ(all.scores[0], 300);
    EXPECT_EQ(all.scores[1], 250);
    EXPECT_EQ(all.rank, 2);
}

TEST_F(Protocol, EqualScoresRankByWhoReachedThemFirst)
{
    auto a = loggedIn();
    auto b = loggedIn();
    ASSERT_TRUE(post(*b, 500));
    // The clock moves only by hand, so without this step both results would carry the same time. a
    // logged in first but scored second, so login order cannot explain the expected ranks.
    clock.advanceMillis(1000);
    ASSERT_TRUE(post(*a, 500));
    EXPECT_EQ(board(*b, 0).rank, 1);
    EXPECT_EQ(board(*a, 0).rank, 2);
}

TEST_F(Protocol, BattleBoardListsNoOneBeforeAnyBattle)
{
    auto c = loggedIn();
    const Board b = board(*c, -1);
    ASSERT_EQ(b.names.size(), 100u);
    EXPECT_EQ(b.names[0], "");
    EXPECT_EQ(b.rank, 0);
    EXPECT_EQ(b.own, 0);
}

TEST_F(Protocol, UnknownPeriodsAndCommandsAreAnsweredNotIgnored)
{
    auto c = loggedIn();
    c->send(cmd::LEADERBOARD_CAMPAIGN, Msg().i8(key::PERIOD, 9));
    const auto period = c->receive();
    ASSERT_TRUE(period);
    EXPECT_EQ(period->command(), cmd::LEADERBOARD_CAMPAIGN);
    EXPECT_EQ(period->status(), status::REFUSED);
    c->send(999);
    const auto unknown = c->receive();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->command(), 999);
    EXPECT_EQ(unknown->status(), status::UNKNOWN_COMMAND);
}

TEST_F(Protocol, OlderClientsGetTheStoreLinkAndTheOldestAreToldToUpdate)
{
    struct Case {
        std::string version;
        bool link;
        bool forced;
    };
    for (const Case& k : {Case{"1.2.0", false, false}, Case{"1.10.0", false, false}, Case{"1.1.9", true, false},
             Case{"1.0.0", true, false}, Case{"0.0.0.1", true, true}, Case{"", true, true},
             Case{std::string("1.2.0\0junk", 10), true, true}}) { // a zero makes it no version at all
        SCOPED_TRACE(k.version);
        auto c = client();
        c->send(cmd::LOGIN, Msg().str(key::VERSION, k.version));
        const auto reply = c->receive();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->command(), cmd::LOGIN);
        EXPECT_EQ(reply->body.has(key::STORE_LINK), k.link);
        if (k.link) {
            EXPECT_EQ(reply->body.str(key::STORE_LINK), "https://store.example/kovalo");
        }
        c->send(cmd::CONFIRM_LOGIN);
        auto next = c->receive();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->command(), k.forced ? 7 : 2);
        if (k.forced) {
            EXPECT_EQ(next->userId(), reply->userId()) << "frame 7 keeps the id just given";
        }
    }
}

TEST_F(Protocol, ALoginOfTheSamePlayerElsewhereClosesTheOlderConnection)
{
    auto first = loggedIn();
    auto second = client();
    second->userId = first->userId;
    second->session = first->session;
    ASSERT_TRUE(second->login());
    EXPECT_EQ(second->userId, first->userId);
    EXPECT_TRUE(first->waitClosed(5000));
    second->send(cmd::KEEP_ALIVE);
    EXPECT_TRUE(second->receive());
}

class IdleServer : public ServerFixture {
    // SetUp() calls this before it starts the server, so the short limit holds from the first
    // connection.
    void adjust(srv::Config& c) override { c.idleTimeoutMs = 1000; }
};

TEST_F(IdleServer, ASilentConnectionIsClosedAndATalkingOneIsNot)
{
    auto talking = loggedIn();
    auto silent = client();
    for (int i = 0; i < 15; ++i) { // ten times as often as the limit asks
        talking->send(cmd::KEEP_ALIVE);
        ASSERT_TRUE(talking->receive()) << "keep-alive " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(silent->waitClosed(5000));
}

} // namespace
} // namespace tw
