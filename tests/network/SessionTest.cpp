// The session's protocol without a network: requests are read from the socket client's queue
// (held by a pending reply), frames are handed in as the socket client would.
#include "SessionFixture.h"
#include "TestServer.h"
#include "WireHelpers.h"
#include "battle/cBattleClock.h"
#include "battle/cBattleScores.h"

#include "network/cCompress.h"

#include "campaign/cSavedProgress.h"

#include "common/ProtocolNames.h"
#include "engine/core/Log.h"

using namespace nettest;
using wiretest::hex;

namespace {

// A failed decode is reported here and then becomes an empty message, so a later at() throws
// inside the test instead of an empty optional being dereferenced.
RawMessage decoded(const std::vector<uint8_t>& bytes)
{
    auto m = decodeRaw(bytes);
    EXPECT_TRUE(m.has_value());
    return m.value_or(RawMessage{});
}

// The header is built from the session's current ids, so a test sets or delivers those first. The
// bytes are copied out because the array belongs to the local h.
std::vector<uint8_t> headerBytes(int command)
{
    pARR h = cWebSocket::getInstance()->addHeaderKey(command);
    return std::vector<uint8_t>(h.data.get(), h.data.get() + h.length);
}

} // namespace

// Comparing whole bytes fixes the order and the width of the header fields as well as their
// values. The device number is the 42 that SetUp stored, and with no session issued the text "-1"
// is sent in its place.
TEST_F(NetSession, HeaderMatchesTheKeepAliveExample)
{
    session()->m_iUserId = 1234;
    session()->m_iSequence = 7;
    EXPECT_EQ(headerBytes(cmd::KEEP_ALIVE),
        hex("FF FF FC 19 03 00 00  FF FF FC 1A 04 00 00 04 D2  FF FF FC 1B 04 00 00 00 2A"
            "FF FF FC 1F 04 00 00 00 07  FF FF FC 1E 01 00 02 2D 31 00"));
}

// A new player has no user id, so that key is absent from the header, while the session key is
// still present with the text "-1".
TEST_F(NetSession, FirstLoginCarriesNoIds)
{
    // No "user_id" and no "session_id" stored; device numbers 0 and 42.
    for (int device : {0, 42}) {
        SCOPED_TRACE(device);
        // The setting is written before the session is destroyed, because the device number is
        // taken up when the next session() call makes a new one.
        eng::SettingsStore::getInstance().setInt(cGameUser::KEY_DEVICE_ID, device);
        cGameUser::destroyInstance();
        EXPECT_EQ(session()->m_iDeviceId, device);
        const RawMessage h = decoded(headerBytes(cmd::LOGIN));
        EXPECT_EQ(rawInt(h.at(key::COMMAND)), 1);
        EXPECT_FALSE(h.count(key::USER_ID));
        // Device number 0 counts as none and its key is left out; 42 is sent.
        EXPECT_EQ(h.count(key::DEVICE_ID), device > 0 ? 1u : 0u);
        EXPECT_EQ(rawInt(h.at(key::SEQUENCE)), 0);
        EXPECT_EQ(rawString(h.at(key::SESSION)), "-1");
    }

    // Held requests stay in the queue, so the body can be read without a network.
    holdRequests();
    session()->handleLogIn();
    ASSERT_EQ(queuedCommands(), std::vector<int>{cmd::LOGIN});
    const RawMessage body = decoded(queuedBody(0));
    // These texts are constants of the login request and do not depend on the machine that runs
    // the test.
    const std::pair<int32_t, const char*> texts[] = {{key::PLATFORM, "iOS"}, {key::SCREEN_SIZE, "960X640"},
        {key::VERSION, "0.0.0.1"}, {key::STORE, "apple store"}, {key::STORE_NAME, "apple store"}, {key::OS_NAME, "iOS"},
        {key::DEVICE_NAME, "iOS"}, {key::APP_VERSION, "0.0.0.1"}};
    for (auto [entry, text] : texts)
        EXPECT_EQ(rawString(body.at(entry)), text) << entry;
    // The tag is checked because rawInt alone would not show whether the flag went out as a byte
    // or as some wider type.
    EXPECT_EQ(body.at(key::TABLET).tag, TYPE_BYTE);
    EXPECT_EQ(rawInt(body.at(key::TABLET)), 0);
    EXPECT_FALSE(body.count(key::ROOM)); // no room yet
}

TEST_F(NetSession, DeviceNumberIsDrawnOnceAndKept)
{
    eng::SettingsStore& s = eng::SettingsStore::getInstance();
    // SetUp stores 42, so the key has to go before a fresh session will draw a number.
    s.remove(cGameUser::KEY_DEVICE_ID);
    cGameUser::destroyInstance();
    const int drawn = session()->m_iDeviceId;
    EXPECT_GE(drawn, 0);
    EXPECT_LE(drawn, 99);
    // A draw of 0 is not stored, which leaves the device without a number. That is why the check
    // for a kept number below runs only when the draw was positive.
    EXPECT_EQ(s.contains(cGameUser::KEY_DEVICE_ID), drawn > 0);
    if (drawn > 0) {
        cGameUser::destroyInstance();
        EXPECT_EQ(session()->m_iDeviceId, drawn);
    }
}

// Login takes two replies. The first gives the player's id and makes the session queue a
// confirmation by itself; the second issues the session text and sets the logged-in flag. The id
// and the session text are saved as they arrive, so a restart can offer them again.
TEST_F(NetSession, LoginSequence)
{
    holdRequests();
    // Reply 1 with the player's id and own record: stored, named, confirmed.
    deliver(serverFrame(Header().withCommand(cmd::LOGIN).withSequence(3).withUser(1234), [](cMessage& m) {
        const auto me = userRecord(1234, "Lan", 0);
        m.addBinary(key::OWN_RECORD, me.data(), int32_t(me.size()));
    }));
    EXPECT_EQ(session()->m_iUserId, 1234);
    EXPECT_EQ(session()->m_iSequence, 3);
    // The id is written to the settings with the first reply, before the login is complete.
    EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cGameUser::KEY_USER_ID, -1), 1234);
    EXPECT_EQ(profile()->m_strUserName, "Lan");
    EXPECT_EQ(eng::SettingsStore::getInstance().getString(cSavedProgress::KEY_USER_NAME), "Lan"); // settings saved
    EXPECT_EQ(queuedCommands(), std::vector<int>{cmd::CONFIRM_LOGIN});
    // A header built now already carries the id and the sequence number 3 taken from the reply.
    const RawMessage h = decoded(headerBytes(cmd::CONFIRM_LOGIN));
    EXPECT_EQ(rawInt(h.at(key::USER_ID)), 1234);
    EXPECT_EQ(rawInt(h.at(key::SEQUENCE)), 3);
    // The first reply alone does not log the player in.
    EXPECT_FALSE(session()->m_bLoggedIn);

    // Reply 2 issues the session.
    deliver(serverFrame(Header().withCommand(cmd::CONFIRM_LOGIN).withSequence(4).withUser(1234).withSession("S-77")));
    EXPECT_TRUE(session()->m_bLoggedIn);
    EXPECT_EQ(session()->m_strSession, "S-77");
    EXPECT_EQ(eng::SettingsStore::getInstance().getString(cGameUser::KEY_SESSION_ID), "S-77");

    // A confirmation that carries no session text keeps the one issued before.
    session()->m_bLoggedIn = false;
    // This frame has no session key. If the missing text were stored as it is, the session issued
    // by the previous reply would be lost both in memory and in the settings.
    deliver(serverFrame(Header().withCommand(cmd::CONFIRM_LOGIN).withSequence(5).withUser(1234)));
    EXPECT_TRUE(session()->m_bLoggedIn);
    EXPECT_EQ(session()->m_strSession, "S-77");
    EXPECT_EQ(eng::SettingsStore::getInstance().getString(cGameUser::KEY_SESSION_ID), "S-77");

    // A later start reads both back.
    cGameUser::destroyInstance();
    // Only the id and the session text survive a restart. The logged-in flag starts false, so the
    // two replies are needed again.
    EXPECT_EQ(session()->m_iUserId, 1234);
    EXPECT_EQ(session()->m_strSession, "S-77");
    EXPECT_FALSE(session()->m_bLoggedIn);
}

// A login reply without an id leaves -1 in the session but writes nothing to the settings, and the
// confirmation is queued all the same.
TEST_F(NetSession, LoginReplyWithoutIdStoresNothingButConfirms)
{
    holdRequests();
    deliver(serverFrame(Header().withCommand(cmd::LOGIN)));
    EXPECT_EQ(session()->m_iUserId, -1);
    // contains is used rather than a read with a default, because a stored -1 would look the same
    // as a missing key.
    EXPECT_FALSE(eng::SettingsStore::getInstance().contains(cGameUser::KEY_USER_ID));
    EXPECT_FALSE(eng::SettingsStore::getInstance().contains(cSavedProgress::KEY_USER_NAME));
    EXPECT_EQ(queuedCommands(), std::vector<int>{cmd::CONFIRM_LOGIN});
}

TEST_F(NetSession, LoginReplyRefillsTheDataSheets)
{
    // Sheet 2 has one integer column with the cells 5 and 6, so row 1 of column 0 must read 6.
    const int32_t cells[] = {5, 6};
    const auto sheet = record([&](cMessage& m) {
        m.addShort(wire::sheet::ROWS, 2);
        m.addShort(wire::sheet::COLUMNS, 1);
        m.addByte(wire::sheet::COLUMN_TYPE_FIRST, 1);
        m.addArray(0, cells, TYPE_INT, 2);
    });
    holdRequests();
    deliver(serverFrame(Header().withCommand(cmd::LOGIN).withUser(9),
        [&](cMessage& m) { m.addBinary(key::SHEET_FIRST + 2, sheet.data(), int32_t(sheet.size())); }));
    EXPECT_EQ(cDataServer::getInstance()->getInt(2, 1, 0), 6);
    EXPECT_EQ(cDataServer::getInstance()->getSheetRow(2), 2);
    // The next login reply without sheets empties the store.
    deliver(serverFrame(Header().withCommand(cmd::LOGIN).withUser(9)));
    // The store is emptied by a login reply even when that reply brings no sheets, so cells from
    // an earlier login cannot linger.
    EXPECT_TRUE(cDataServer::getInstance()->isEmpty());
}

// With this status the body is not looked at. The frame carries two entries that would otherwise
// have an effect, and the only result is one queued login request.
TEST_F(NetSession, StatusElevenAsksForLoginOnly)
{
    holdRequests();
    const auto room = roomRecord(5, 1234, {1234, 99});
    deliver(serverFrame(
        Header().withStatus(status::NOT_LOGGED_IN).withCommand(cmd::FIND_OPPONENT).withUser(1234), [&](cMessage& m) {
            m.addInt(key::WAITED_LONG, 1); // would ask for a bot
            m.addBinary(key::ROOM, room.data(), int32_t(room.size())); // would become the room
        }));
    EXPECT_EQ(queuedCommands(), std::vector<int>{cmd::LOGIN});
    EXPECT_EQ(session()->m_pRoom, nullptr);
}

// Header fields are taken over whatever the status says, but the body is used only under a good
// status. A frame without a header is treated as one whose fields are all missing.
TEST_F(NetSession, FramesWithOtherStatusOrNoHeaderChangeOnlyTheHeaderFields)
{
    holdRequests();
    session()->m_iUserId = 1234;
    const auto other = userRecord(5, "Mai", 1);
    auto body = [&](cMessage& m) {
        m.addString(key::STORE_LINK, "store://new");
        m.addBinary(key::OTHER_RECORD, other.data(), int32_t(other.size()));
    };
    // Status 3 and sequence 8 are kept, while the store link and the other player's record in the
    // same frame are ignored.
    deliver(serverFrame(Header().withStatus(3).withCommand(cmd::FIND_OPPONENT).withSequence(8).withUser(1234), body));
    EXPECT_EQ(session()->m_iStatus, 3);
    EXPECT_EQ(session()->m_iSequence, 8);

    cMessage noHeader;
    body(noHeader);
    deliver(std::vector<uint8_t>(noHeader.data(), noHeader.data() + noHeader.dataOutputLen()));
    // The fields fall back to -1 instead of keeping the 3 and 8 of the frame before.
    EXPECT_EQ(session()->m_iStatus, -1);
    EXPECT_EQ(session()->m_iCommand, -1);
    EXPECT_EQ(session()->m_iSequence, -1);
    EXPECT_EQ(session()->m_iUserId, -1); // so the next requests carry no id
    EXPECT_EQ(session()->m_pOtherUser, nullptr);
    EXPECT_FALSE(profile()->m_bUpdatePending);
    EXPECT_TRUE(queuedCommands().empty());
}

TEST_F(NetSession, BodyStageTakesRecordsAndNotices)
{
    eng::SettingsStore::getInstance().setString(cWebSocket::KEY_SERVER_LINKS, "a:1;b:2");
    // The client is destroyed after the setting is changed, so that the next one starts with the
    // two stored links.
    cWebSocket::destroyInstance();
    const auto me = userRecord(1234, "Lan", 1);
    const auto other = userRecord(99, "Mai", 1);
    const auto room = roomRecord(7, 99, {99, 1234});
    // One frame carries all the notices at once, and the checks below show that none of them keeps
    // another from being read.
    deliver(serverFrame(Header().withCommand(40).withUser(1234), [&](cMessage& m) {
        m.addString(key::STORE_LINK, "store://new");
        m.addBinary(key::OWN_RECORD, me.data(), int32_t(me.size()));
        m.addBinary(key::OTHER_RECORD, other.data(), int32_t(other.size()));
        m.addBinary(key::ROOM, room.data(), int32_t(room.size()));
        m.addString(key::SERVERS, "b:2;c:3");
    }));
    EXPECT_TRUE(profile()->m_bUpdatePending);
    EXPECT_EQ(profile()->m_strUpdateLink, "store://new");
    // This is an ASSERT because the lines after it dereference the three pointers.
    ASSERT_TRUE(session()->m_pMyUser && session()->m_pOtherUser && session()->m_pRoom);
    EXPECT_EQ(session()->m_pMyUser->m_strName, "Lan");
    EXPECT_EQ(session()->m_pOtherUser->m_iId, 99);
    EXPECT_EQ(session()->m_pRoom->m_iId, 7);
    // The room's two seats are both taken and one of them is the player's own id, 1234.
    EXPECT_TRUE(session()->isInHumanBattle());
    // The lists are merged, not replaced: stored links come first, b:2 is kept once although it is
    // in both lists, and each link ends with a semicolon.
    EXPECT_EQ(eng::SettingsStore::getInstance().getString(cWebSocket::KEY_SERVER_LINKS), "a:1;b:2;c:3;");

    // A new room replaces the old one; the login request then names it.
    const auto room2 = roomRecord(8, 99, {99, 0});
    deliver(serverFrame(Header().withCommand(40).withUser(1234),
        [&](cMessage& m) { m.addBinary(key::ROOM, room2.data(), int32_t(room2.size())); }));
    EXPECT_EQ(session()->m_pRoom->m_iId, 8);
    // Seats {99, 0} leave the room half empty, so it is no longer a battle between two people.
    EXPECT_FALSE(session()->isInHumanBattle());
    holdRequests();
    session()->handleLogIn();
    EXPECT_EQ(rawInt(decoded(queuedBody(0)).at(key::ROOM)), 8);
}

// Both players are told when the room changes, but only the host asks for the start, so a full
// room leads to one request and not two. A guest in a full room waits, and so does a host whose
// second seat is still 0.
TEST_F(NetSession, RoomChangedStartsTheBattleOnlyForTheHostOfAFullRoom)
{
    struct Case {
        int host;
        std::vector<int32_t> seats;
        bool starts;
    };
    const Case cases[] = {{1234, {1234, 99}, true}, {99, {99, 1234}, false}, {1234, {1234, 0}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // The socket client lives through the whole loop, so a request queued by the first case
        // would otherwise be counted in the next one.
        socket()->m_queue.clear();
        holdRequests();
        const auto room = roomRecord(3, c.host, c.seats);
        deliver(serverFrame(Header().withCommand(cmd::ROOM_CHANGED).withUser(1234),
            [&](cMessage& m) { m.addBinary(key::ROOM, room.data(), int32_t(room.size())); }));
        EXPECT_EQ(queuedCommands(), c.starts ? std::vector<int>{cmd::BATTLE_PLAY} : std::vector<int>{});
    }
}

// The old scores, the bot budget and the clock state are set to values a new battle must not keep,
// so each reset can be seen.
TEST_F(NetSession, BattleStart)
{
    const auto map = battleMap();
    cBattleScores* scores = cBattleScores::getInstance();
    scores->m_iBattleScore = 8;
    scores->m_iRivalScore = 6;
    scores->m_fBotBudget = {0, 0, 0};
    scores->m_bHudDirty = false;
    cBattleClock* clock = cBattleClock::getInstance();
    clock->m_iBattleState = 2;
    deliver(serverFrame(Header().withCommand(cmd::BATTLE_START).withUser(1234), [&](cMessage& m) {
        m.addBinary(key::BOARD, map.data(), int32_t(map.size()));
        m.addInt(key::RULE, 3);
        m.addInt(key::SECONDS, 120);
        m.addBoolean(key::BOT_OPPONENT, true);
    }));
    EXPECT_TRUE(board()->m_bBattle);
    EXPECT_EQ(board()->board().rule(), 3);
    // The 120 seconds of the frame become both the battle's full length and, further down, the
    // time left.
    EXPECT_EQ(cBattleClock::getInstance()->m_iBattleTimeMax, 120);
    EXPECT_EQ(scores->m_iBattleScore, 0) << "a new battle starts both scores afresh";
    EXPECT_EQ(scores->m_iRivalScore, 0);
    EXPECT_EQ(scores->m_fBotBudget, cBattleScores::START_BOT_BUDGET);
    EXPECT_TRUE(scores->m_bHudDirty) << "the new scores are shown";
    EXPECT_EQ(clock->m_iBattleState, 0);
    EXPECT_EQ(clock->m_iBattleTime, 120);
    // The start is stamped with the board's own clock reading, which the resume after a reconnect
    // later subtracts from.
    EXPECT_EQ(clock->m_iStartTime, cKovalo::nowMillis());
    EXPECT_TRUE(profile()->m_bBotOpponent);
    EXPECT_EQ(screens.battleScenes, 1);

    // Without a board the scene still switches, with the previous board and scores.
    board()->board().setRule(5);
    scores->m_iRivalScore = 4;
    // The frame has no board, so the rule 5 and the rival's 4 points set just above stay. The
    // missing bot flag still reads as false and replaces the true of the first start.
    deliver(serverFrame(Header().withCommand(cmd::BATTLE_START).withUser(1234)));
    EXPECT_EQ(board()->board().rule(), 5);
    EXPECT_EQ(scores->m_iRivalScore, 4);
    EXPECT_FALSE(profile()->m_bBotOpponent);
    EXPECT_EQ(screens.battleScenes, 2);
}

// The friend's departure is shown only during a battle that is still being played (state 0) and
// only if the player's own record says engaged. Each of the three other cases breaks one of these
// conditions.
TEST_F(NetSession, OpponentLeft)
{
    FakeBattleView view;
    session()->m_pBattleScene = &view;
    const auto me = userRecord(1234, "Lan", 1);
    struct Case {
        bool battle;
        int state;
        int engaged;
        int calls;
    };
    const Case cases[] = {{true, 0, 1, 1}, {false, 0, 1, 0}, {true, 1, 1, 0}, {true, 0, 0, 0}};
    for (const Case& c : cases) {
        view.friendLeft = 0;
        board()->m_bBattle = c.battle;
        cBattleClock::getInstance()->m_iBattleState = c.state;
        // The engaged flag comes in the same frame as the command, so the records of the body have
        // to be taken over before the command is acted on. In the other order the last case would
        // still see the 1 of the case before it.
        const auto rec = userRecord(1234, "Lan", c.engaged);
        deliver(serverFrame(Header().withCommand(cmd::BATTLE_QUIT).withUser(1234),
            [&](cMessage& m) { m.addBinary(key::OWN_RECORD, rec.data(), int32_t(rec.size())); }));
        EXPECT_EQ(view.friendLeft, c.calls) << c.battle << c.state << c.engaged;
    }
}

// A turn frame is handled in parts with different conditions. Scores and the win marker need only
// a running battle; the rival's pair and the new board are used only in state 0. Outside a battle
// the frame has no effect at all.
TEST_F(NetSession, BattleTurnFrames)
{
    FakeBattleView view;
    session()->m_pBattleScene = &view;
    const auto map = battleMap();
    struct Case {
        const char* name;
        bool battle;
        int state;
        bool withPair, withPath, withMap, withWin;
        int score, rival, points, paints, wins;
    };
    const Case cases[] = {
        {"playing", true, 0, true, true, true, false, 12, 10, 1, 1, 0},
        {"board cleared: scores only, win marker still ends", true, 1, true, true, true, true, 12, 10, 0, 0, 1},
        {"time up", true, 2, true, false, false, false, 12, 10, 0, 0, 0},
        {"outside a battle nothing changes", false, 0, true, true, true, true, 0, 0, 0, 0, 0},
        {"win marker alone", true, 0, false, false, false, true, 12, 10, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view is reset by assignment, so it stays at the address that the session already
        // holds.
        view = FakeBattleView{};
        board()->m_bBattle = c.battle;
        cBattleClock::getInstance()->m_iBattleState = c.state;
        cBattleScores::getInstance()->m_iBattleScore = cBattleScores::getInstance()->m_iRivalScore = 0;
        cBattleScores::getInstance()->m_bHudDirty = false;
        deliver(serverFrame(Header().withCommand(cmd::BATTLE_TURN).withUser(1234), [&](cMessage& m) {
            m.addShort(key::OWN_SCORE, 12);
            m.addShort(key::RIVAL_SCORE, 10);
            if (c.withPair) {
                // The four bytes are row and column of the first tile, then row and column of the
                // second.
                const uint8_t pair[] = {1, 2, 1, 5};
                m.addBinary(key::PAIR, pair, 4);
            }
            if (c.withPath) {
                const uint8_t path[] = {5, 1, 5, 0, 2, 0}; // three points; the fourth counts as 0
                m.addBinary(key::PATH, path, 6);
            }
            if (c.withMap)
                m.addBinary(key::BOARD, map.data(), int32_t(map.size()));
            if (c.withWin)
                m.addBoolean(key::CLEARED, true);
        }));
        EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, c.score);
        EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, c.rival);
        EXPECT_EQ(cBattleScores::getInstance()->m_bHudDirty, c.battle);
        // An ASSERT, because points[0] is read next.
        ASSERT_EQ(int(view.points.size()), c.points);
        if (c.points) {
            const auto& p = view.points[0];
            EXPECT_EQ(std::vector<int>({p.r1, p.c1, p.r2, p.c2}), std::vector<int>({1, 2, 1, 5}));
            // Six bytes were sent, so the last two of the eight coordinates are filled with 0.
            EXPECT_EQ(p.path, (std::array<int, 8>{5, 1, 5, 0, 2, 0, 0, 0}));
            // A pair that arrives from the server is the rival's move and is marked so for the
            // scene.
            EXPECT_TRUE(p.rival);
        }
        EXPECT_EQ(view.paints, c.paints);
        EXPECT_EQ(view.wins, c.wins);
    }
}

// A path that is too long is cut and its pair still used, whereas a pair that is itself unusable
// is dropped.
TEST_F(NetSession, BattleTurnIgnoresOverlongPathsAndOffBoardPairs)
{
    FakeBattleView view;
    session()->m_pBattleScene = &view;
    board()->m_bBattle = true;
    eng::LogCapture log;
    deliver(serverFrame(Header().withCommand(cmd::BATTLE_TURN), [](cMessage& m) {
        const uint8_t pair[] = {1, 2, 1, 3};
        const uint8_t path[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        m.addBinary(key::PAIR, pair, 4);
        m.addBinary(key::PATH, path, 11);
    }));
    ASSERT_EQ(view.points.size(), 1u);
    // Eleven bytes came, but four points take eight, so 9, 10 and 11 are left out.
    EXPECT_EQ(view.points[0].path, (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    deliver(serverFrame(Header().withCommand(cmd::BATTLE_TURN), [](cMessage& m) {
        // Row 200 is off the board. It must be refused before it can serve as an index into the
        // tiles.
        const uint8_t offBoard[] = {1, 2, 200, 3};
        m.addBinary(key::PAIR, offBoard, 4);
    }));
    deliver(serverFrame(Header().withCommand(cmd::BATTLE_TURN), [](cMessage& m) {
        // Two bytes name only one tile; reading four would run past the entry.
        const uint8_t shortPair[] = {1, 2};
        m.addBinary(key::PAIR, shortPair, 2);
    }));
    // Still the one call from the first frame, so neither bad pair reached the scene.
    EXPECT_EQ(view.points.size(), 1u);
}

// A turn frame answers the last request when its sequence number is one above the number that was
// sent. Only then is the delay since the send judged, and the sent number moves on to the reply's
// number.
TEST_F(NetSession, BattleTurnMeasuresTheLink)
{
    cWebSocket* s = socket();
    // The two delays sit on either side of the limit: 500 ms is still a good link and 501 ms is
    // slow.
    for (int delay : {500, 501}) {
        SCOPED_TRACE(delay);
        s->m_bWaitingReply = true;
        // Sequence 7 answers 6. The value is set again in each round because the reply moves it to
        // 7.
        s->m_iSentSequence = 6;
        s->m_iLastSendTime = m_clock.nowMillis();
        m_clock.advanceMillis(delay);
        deliver(serverFrame(Header().withCommand(cmd::BATTLE_TURN).withSequence(7)));
        EXPECT_EQ(session()->m_bLinkSlow, delay > 500);
        EXPECT_EQ(s->m_iSentSequence, 7);
    }
    // A frame that does not answer the last send measures nothing.
    session()->m_bLinkSlow = false;
    m_clock.advanceMillis(5000);
    // 12 is not 7 + 1, so the 5,000 ms that have passed are not counted against the link and the
    // sent number stays 7.
    deliver(serverFrame(Header().withCommand(cmd::BATTLE_TURN).withSequence(12)));
    EXPECT_FALSE(session()->m_bLinkSlow);
    EXPECT_EQ(s->m_iSentSequence, 7);

    // The server's sequence runs past the largest int: the next one wraps and still answers.
    s->m_iSentSequence = INT32_MAX;
    s->m_iLastSendTime = m_clock.nowMillis();
    m_clock.advanceMillis(600);
    // INT32_MIN is the successor of INT32_MAX only if the addition wraps. Adding one to a signed
    // int there would be undefined behaviour, so the comparison must not be written that way. The
    // 600 ms are above the limit and mark the link slow.
    deliver(serverFrame(Header().withCommand(cmd::BATTLE_TURN).withSequence(INT32_MIN)));
    EXPECT_TRUE(session()->m_bLinkSlow);
    EXPECT_EQ(s->m_iSentSequence, INT32_MIN);
}

// A login confirmed during a battle decides whether that battle goes on. Without a room it is
// given up and the link counts as dropped; with an ended room it is given up without that mark;
// with a live room but no board nothing changes; with both, the board, the scores and the
// remaining time are restored.
TEST_F(NetSession, ResumeAfterReconnect)
{
    FakeBattleView view;
    session()->m_pBattleScene = &view;
    session()->m_iUserId = 1234;
    const auto map = battleMap();
    struct Case {
        const char* name;
        bool room, ended, withMap;
        bool quit, lost;
        int timeLeft;
    };
    const Case cases[] = {
        {"no room", false, false, true, true, true, 60},
        {"room ended", true, true, true, true, false, 60},
        {"room without board", true, false, false, false, false, 60},
        {"resumed", true, false, true, false, false, 83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are cleared because the first two cases set them and the later ones expect
        // false.
        profile()->m_bBattleQuit = session()->m_bLinkDropped = false;
        view = FakeBattleView{};
        board()->m_bBattle = true;
        cBattleClock::getInstance()->m_iBattleTimeMax = 120;
        cBattleClock::getInstance()->m_iBattleTime = 60;
        cBattleScores::getInstance()->m_iBattleScore = cBattleScores::getInstance()->m_iRivalScore = 0;
        // The battle began 37.5 s ago. Elapsed time counts in whole seconds, so 120 - 37 leaves
        // 83; the 60 set above stays only where nothing is resumed.
        cBattleClock::getInstance()->m_iStartTime = int(m_clock.nowMillis()) - 37'500;
        // A room kept from the case before would hide a frame that brings none.
        session()->m_pRoom.reset();
        // The player sits in seat 1 here, so the scores have to be assigned by seat: scores[1] =
        // 12 is the player's own and scores[0] = 10 the rival's. Taking the first entry as one's
        // own would swap them.
        const auto room = roomRecord(4, 99, {99, 1234}, c.ended);
        deliver(serverFrame(Header().withCommand(cmd::CONFIRM_LOGIN).withUser(1234).withSession("s"), [&](cMessage& m) {
            if (c.room)
                m.addBinary(key::ROOM, room.data(), int32_t(room.size()));
            if (c.withMap)
                m.addBinary(key::BOARD, map.data(), int32_t(map.size()));
            const int32_t scores[] = {10, 12}; // seat 0 is the opponent
            m.addArray(key::SEAT_SCORES, scores, TYPE_INT, 2);
        }));
        EXPECT_TRUE(session()->m_bLoggedIn);
        EXPECT_EQ(profile()->m_bBattleQuit, c.quit);
        EXPECT_EQ(session()->m_bLinkDropped, c.lost);
        EXPECT_EQ(cBattleClock::getInstance()->m_iBattleTime, c.timeLeft);
        // The tiles are redrawn once, and only when the battle is really resumed.
        EXPECT_EQ(view.paints, c.timeLeft == 83 ? 1 : 0);
        if (c.timeLeft == 83) {
            EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 12);
            EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, 10);
            EXPECT_TRUE(cBattleScores::getInstance()->m_bHudDirty);
        }
    }

    // Scores that are not an int array are not read.
    cBattleScores::getInstance()->m_iBattleScore = cBattleScores::getInstance()->m_iRivalScore = 3;
    const auto room = roomRecord(4, 99, {99, 1234});
    deliver(serverFrame(Header().withCommand(cmd::CONFIRM_LOGIN).withUser(1234), [&](cMessage& m) {
        m.addBinary(key::ROOM, room.data(), int32_t(room.size()));
        m.addBinary(key::BOARD, map.data(), int32_t(map.size()));
        // The entry is binary, not an array of integers, and its five bytes are not a whole number
        // of ints. The room and the board of the frame are good, so only the scores are passed
        // over.
        m.addBinary(key::SEAT_SCORES, "\x00\x00\x00\x07\x01", 5);
    }));
    EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 3);
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, 3);

    // The board's 32-bit time wraps between the deal and the resume: still 37 s elapsed.
    m_clock.advanceMillis((int64_t(1) << 31) - 10'000 - m_clock.nowMillis());
    cBattleClock::getInstance()->m_iBattleTimeMax = 120;
    // The clock now stands 10 s before 2^31 ms, so this start time is still a large positive int.
    cBattleClock::getInstance()->m_iStartTime = cKovalo::nowMillis();
    // The current time passes 2^31 and turns negative as an int. Only a difference taken modulo
    // 2^32 still gives 37,500 ms; a plain signed subtraction would overflow.
    m_clock.advanceMillis(37'500);
    deliver(serverFrame(Header().withCommand(cmd::CONFIRM_LOGIN).withUser(1234), [&](cMessage& m) {
        m.addBinary(key::ROOM, room.data(), int32_t(room.size()));
        m.addBinary(key::BOARD, map.data(), int32_t(map.size()));
    }));
    EXPECT_EQ(cBattleClock::getInstance()->m_iBattleTime, 83);

    // A battle length at the bottom of the int range (a hostile battle start) does not overflow.
    cBattleClock::getInstance()->m_iBattleTimeMax = INT32_MIN;
    // Taking 37 from INT32_MIN would overflow, so the result has to stop at the lowest int.
    deliver(serverFrame(Header().withCommand(cmd::CONFIRM_LOGIN).withUser(1234), [&](cMessage& m) {
        m.addBinary(key::ROOM, room.data(), int32_t(room.size()));
        m.addBinary(key::BOARD, map.data(), int32_t(map.size()));
    }));
    EXPECT_EQ(cBattleClock::getInstance()->m_iBattleTime, INT32_MIN);
}

// Covers what the client sends for a result, a turn and a quit, and what it changes locally at the
// same moment.
TEST_F(NetSession, BattleRequests)
{
    holdRequests();
    struct WinCase {
        int mine, theirs;
        bool bot;
        std::optional<int> own, computer;
    };
    // The result codes are 1 for a win, 2 for a loss and 0 for a draw, so 10 against 14 sends 2
    // for the player and 1 for the computer. The player's code is missing when the player has no
    // points. The computer's code is sent only against a bot that has points, so 8 against 0 sends
    // just the player's 1.
    const WinCase wins[] = {
        {0, 5, false, std::nullopt, std::nullopt},
        {10, 14, true, 2, 1},
        {14, 10, true, 1, 2},
        {8, 8, true, 0, 0},
        {8, 0, true, 1, std::nullopt},
        {8, 3, false, 1, std::nullopt},
    };
    for (const WinCase& c : wins) {
        SCOPED_TRACE(std::to_string(c.mine) + " vs " + std::to_string(c.theirs));
        socket()->m_queue.clear();
        cBattleScores::getInstance()->m_iBattleScore = c.mine;
        cBattleScores::getInstance()->m_iRivalScore = c.theirs;
        profile()->m_bBotOpponent = c.bot;
        session()->handleBattleResult();
        ASSERT_EQ(queuedCommands(), std::vector<int>{cmd::BATTLE_RESULT});
        const RawMessage body = decoded(queuedBody(0));
        // Presence is tested before at(), which throws for a missing key. The optional lets one
        // comparison cover both an absent entry and a wrong value.
        EXPECT_EQ(
            body.count(key::BOT_RESULT) ? std::optional<int>(rawInt(body.at(key::BOT_RESULT))) : std::nullopt, c.own);
        EXPECT_EQ(body.count(key::BOT_RIVAL_RESULT) ? std::optional<int>(rawInt(body.at(key::BOT_RIVAL_RESULT)))
                                                    : std::nullopt,
            c.computer);
    }

    // A turn against the computer is counted here and sends nothing.
    socket()->m_queue.clear();
    // No room exists yet, so the turn is scored locally and the pair adds 2 points: 4 becomes 6.
    cBattleScores::getInstance()->m_iBattleScore = 4;
    session()->handleBattleTurn(1, 2, 3, 4);
    EXPECT_TRUE(queuedCommands().empty());
    EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 6);
    EXPECT_TRUE(cBattleScores::getInstance()->m_bHudDirty);
    // In a full room it travels as four low bytes.
    const auto room = roomRecord(2, 1234, {1234, 99});
    session()->m_pRoom = cRoom::create(room.data(), int32_t(room.size()));
    // 0x10D does not fit in a byte and goes out as 0x0D, which shows that only the low byte of a
    // coordinate travels.
    session()->handleBattleTurn(1, 2, 3, 0x10D);
    ASSERT_EQ(queuedCommands(), std::vector<int>{cmd::BATTLE_TURN});
    EXPECT_EQ(decoded(queuedBody(0)).at(key::PAIR).value, (std::vector<uint8_t>{1, 2, 3, 0x0D}));
    // In a room the client does not add the points itself; the score stays 6 until the server's
    // turn frame sets it.
    EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 6);

    // Quitting releases the room and ends the battle.
    socket()->m_queue.clear();
    // Set to true so that the quit has a battle to end.
    board()->m_bBattle = true;
    session()->handleBattleQuit();
    EXPECT_EQ(queuedCommands(), std::vector<int>{cmd::BATTLE_QUIT});
    EXPECT_EQ(session()->m_pRoom, nullptr);
    EXPECT_FALSE(board()->m_bBattle);
}

// The requests pile up in one queue, and the bodies are then read by position, so the order of the
// calls here decides the indices used below.
TEST_F(NetSession, OtherRequests)
{
    holdRequests();
    // A campaign score of 0 or less is not worth a request, and nothing is queued.
    session()->handleCampaignResult(0);
    session()->handleCampaignResult(-4);
    EXPECT_TRUE(queuedCommands().empty());
    session()->handleCampaignResult(350);
    session()->handleLeaderBoardCampaign(2);
    session()->handleChangeUserName("Vy");
    session()->handleDeclineInvitation(true); // no inviter record: no id
    const auto other = userRecord(55, "Mai", 0);
    session()->m_pOtherUser = cUser::create(other.data(), int32_t(other.size()));
    session()->handleDeclineInvitation(false);
    // The flag is set by hand because no login ran. handlePlayerAway clears it, and
    // handleKeepAlive then finds the player logged out and sends nothing, so the list below ends
    // with PLAYER_AWAY.
    session()->m_bLoggedIn = true;
    session()->handlePlayerAway();
    session()->handleKeepAlive(); // no longer logged in: not sent
    EXPECT_EQ(queuedCommands(),
        (std::vector<int>{cmd::CAMPAIGN_RESULT, cmd::LEADERBOARD_CAMPAIGN, cmd::CHANGE_NAME, cmd::DECLINE_INVITATION,
            cmd::DECLINE_INVITATION, cmd::PLAYER_AWAY}));
    EXPECT_FALSE(session()->m_bLoggedIn);
    EXPECT_EQ(rawInt(decoded(queuedBody(0)).at(key::CAMPAIGN_SCORE)), 350);
    EXPECT_EQ(rawInt(decoded(queuedBody(1)).at(key::PERIOD)), 2);
    EXPECT_EQ(decoded(queuedBody(1)).at(key::PERIOD).tag, TYPE_BYTE);
    EXPECT_EQ(rawString(decoded(queuedBody(2)).at(key::NAME)), "Vy");
    // Without an inviter the whole body is empty: the flag passed as true is left out together
    // with the id.
    EXPECT_TRUE(decoded(queuedBody(3)).empty());
    const RawMessage declined = decoded(queuedBody(4));
    EXPECT_EQ(rawInt(declined.at(key::INVITER_ID)), 55);
    // The argument false is sent explicitly as 0 when an inviter is known.
    EXPECT_EQ(rawInt(declined.at(key::KEEP_INVITED)), 0);

    // These requests carry no body of their own, so one table of member functions and command ids
    // covers them. The queue is cleared for each, which also shows that a call queues exactly one
    // command.
    for (auto [request, id] : std::initializer_list<std::pair<void (cGameUser::*)(), int>>{
             {&cGameUser::handleBattleJoin, cmd::BATTLE_JOIN}, {&cGameUser::handleBattlePlay, cmd::BATTLE_PLAY},
             {&cGameUser::handleBattlePlayWithBot, cmd::BATTLE_PLAY_BOT}, {&cGameUser::handleRoomQuit, cmd::ROOM_QUIT},
             {&cGameUser::handleBattleReady, cmd::BATTLE_READY},
             {&cGameUser::handleLeaderBoardBattle, cmd::LEADERBOARD_BATTLE},
             {&cGameUser::handleFindOpponent, cmd::FIND_OPPONENT}}) {
        socket()->m_queue.clear();
        (session()->*request)();
        EXPECT_EQ(queuedCommands(), std::vector<int>{id});
        EXPECT_TRUE(decoded(queuedBody(0)).empty());
    }
}

TEST_F(NetSession, LeaderboardNoOpponentAndUpdateFrames)
{
    FakeLeaderBoard boardView;
    const char* names[] = {"An", "Binh"};
    const auto list = record([&](cMessage& m) {
        m.addArray(wire::list::NAMES, names, TYPE_STRING, 2);
        m.addInt(wire::list::OWN_RANK, 2);
    });
    // Builds the same list under either command, so both leaderboards are seen to reach the one
    // registered screen.
    auto listFrame = [&](int command) {
        return serverFrame(Header().withCommand(command),
            [&](cMessage& m) { m.addBinary(key::LEADERBOARD, list.data(), int32_t(list.size())); });
    };
    deliver(listFrame(26)); // no screen registered: skipped
    session()->m_pLeaderBoard = &boardView;
    deliver(listFrame(26));
    deliver(listFrame(27));
    // Two lists from three frames: the one delivered before the screen was registered was dropped
    // and is not replayed later.
    ASSERT_EQ(boardView.lists.size(), 2u);
    EXPECT_EQ(boardView.lists[1], (std::vector<std::string>{"An", "Binh"}));
    EXPECT_EQ(boardView.ranks[1], 2);

    holdRequests();
    deliver(serverFrame(Header().withCommand(cmd::FIND_OPPONENT)));
    EXPECT_TRUE(queuedCommands().empty());
    // The entry holds 0 and still brings in the bot. What counts is that the key is there, not its
    // value.
    deliver(serverFrame(Header().withCommand(cmd::FIND_OPPONENT), [](cMessage& m) { m.addInt(key::WAITED_LONG, 0); }));
    EXPECT_EQ(queuedCommands(), std::vector<int>{cmd::BATTLE_PLAY_BOT});

    deliver(serverFrame(Header().withCommand(cmd::UPDATE_REQUIRED)));
    EXPECT_TRUE(profile()->m_bUpdateForced);
}

// Showing an invitation takes two steps. The message only keeps the inviter's record and raises a
// flag; the next frame() call creates the dialog, adds it to the layer it is given and lowers the
// flag, so one invitation opens one dialog.
TEST_F(NetSession, InvitationIsShownOnceByTheFrameStep)
{
    const auto inviter = userRecord(31, "Mai", 0);
    deliver(serverFrame(Header().withCommand(cmd::INVITATION),
        [&](cMessage& m) { m.addBinary(key::OTHER_RECORD, inviter.data(), int32_t(inviter.size())); }));
    EXPECT_TRUE(session()->m_bInvitePending);
    EXPECT_EQ(session()->m_pOtherUser->m_strName, "Mai");

    eng::RefPtr<eng::Node> layer = eng::Node::create();
    session()->frame(layer.get());
    EXPECT_FALSE(session()->m_bInvitePending);
    ASSERT_EQ(screens.invitations, std::vector<std::string>{"Mai"});
    ASSERT_EQ(layer->getChildrenCount(), 1u);
    // The high order draws the dialog above the layer's other children.
    EXPECT_EQ(layer->getChildren()[0]->getLocalZOrder(), 9999);

    // While a dialog is open a second invitation only clears the flag.
    session()->m_bInviteShown = true;
    deliver(serverFrame(Header().withCommand(cmd::INVITATION),
        [&](cMessage& m) { m.addBinary(key::OTHER_RECORD, inviter.data(), int32_t(inviter.size())); }));
    session()->frame(layer.get());
    // The flag is lowered even though no dialog was made, so the second invitation does not pop up
    // after the first one closes.
    EXPECT_FALSE(session()->m_bInvitePending);
    EXPECT_EQ(screens.invitations.size(), 1u);

    // A frame 30 without the inviter's record raises nothing.
    session()->m_pOtherUser.reset();
    // The record left by the earlier invitations was released just before, so the session has no
    // name to show and does not raise the flag.
    deliver(serverFrame(Header().withCommand(cmd::INVITATION)));
    EXPECT_FALSE(session()->m_bInvitePending);
}

// Frames from a hostile or broken server change nothing and crash nothing.
TEST_F(NetSession, HostileFramesChangeNothing)
{
    // The payloads go in through receiveFrame rather than the fixture's deliver, so inflating,
    // decoding and the session are all passed through.
    cWebSocket* s = socket();
    s->m_bConnected = true;
    s->m_bWaitingReply = true;
    s->m_iLastReceiveTime = m_clock.nowMillis();
    // With a battle running, a turn frame that did get through would change the score, so the zero
    // checked below means something.
    board()->m_bBattle = true;
    session()->m_iUserId = 1234;

    std::vector<std::vector<uint8_t>> payloads;
    payloads.push_back({'h', 'e', 'l', 'l', 'o'}); // not compressed at all
    std::vector<uint8_t> good = gzipped(
        serverFrame(Header().withCommand(cmd::BATTLE_TURN), [](cMessage& m) { m.addShort(key::OWN_SCORE, 50); }));
    // A gzip stream ends with an 8-byte checksum and length. Cutting 9 bytes removes those and the
    // last byte of the compressed data too.
    payloads.push_back(std::vector<uint8_t>(good.begin(), good.end() - 9)); // truncated gzip
    payloads.push_back(gzipped(std::vector<uint8_t>(2'000'000, 0))); // inflates past the bound
    // Inflate fine but decode badly: unknown tag, huge lengths, a truncated header.
    const std::vector<std::string> bodies = {
        "00000001 0B 00",
        "FFFFFC18 08 7FFF 0000",
        "00000001 01 7FFF 41 00",
        "000003ED 09 04 FFFF 00000001",
        "FFFFFC18 08 0010 FFFFFC20 03 00",
        "FFFFFC18 08 0005 FFFFFC20 03",
    };
    for (const auto& b : bodies)
        payloads.push_back(gzipped(hex(b)));

    for (std::size_t i = 0; i < payloads.size(); ++i) {
        SCOPED_TRACE(i);
        // One client takes all the payloads in turn, so a bad frame must also leave it able to
        // receive the next.
        s->receiveFrame(payloads[i]);
        EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 0);
        EXPECT_EQ(session()->m_pRoom, nullptr);
        EXPECT_EQ(session()->m_pMyUser, nullptr);
        // An empty queue shows that no frame provoked a request, not even a login.
        EXPECT_TRUE(s->m_queue.empty());
    }
    EXPECT_EQ(session()->m_iStatus, -1); // none of them carried a readable header
}

// A frame that does not inflate is dropped by the socket client and never becomes a message for
// the session, not even an empty one.
TEST_F(NetSession, UndecodableFramesAreDroppedBeforeTheSession)
{
    cWebSocket* s = socket();
    s->m_bConnected = true;
    s->m_bWaitingReply = true;
    session()->m_iUserId = 1234;
    // The message is logged only once, and an earlier test may already have caused it. Without
    // this reset the count below could be 0.
    eng::resetLogOnce();
    eng::LogCapture log;
    // The first bytes look like gzip and the rest is not a valid stream, so the failure comes from
    // inflating and not from a missing signature.
    const std::vector<uint8_t> junk = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3};
    s->receiveFrame(junk);
    // Valid gzip, but one byte longer than allowed once inflated.
    s->receiveFrame(gzipped(std::vector<uint8_t>(cMessage::MAX_LENGTH + 1, 0)));
    // A dropped frame does not count as the awaited reply, so the client goes on waiting.
    EXPECT_TRUE(s->m_bWaitingReply);
    // This is the proof that the session was not called: a message without a header would have set
    // the id to -1.
    EXPECT_EQ(session()->m_iUserId, 1234);
    EXPECT_EQ(log.count("did not inflate"), 1); // logged once, not per frame
}
