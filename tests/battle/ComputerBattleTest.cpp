// A battle against the computer, as a player meets it: nobody else searches, so the server
// soon tells the device to ask for the computer; the computer's pairs are the hint pairs of the
// board at their moment, paced within the bounds of the battle's rule; the result screen shows
// the rows and rewards, and the server counts the reward the device reports.
#include "BattleFixture.h"
#include "battle/cBattleScores.h"

#include "common/ProtocolNames.h"

#include "engine/backend/headless/RecordingRenderer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using battletest::BattleScreens;

/// Kind and state of every cell.
using Cells = std::array<std::array<int, cKovalo::COLS>, cKovalo::ROWS>;

Cells cells()
{
    Cells out{};
    const cKovalo& b = *cKovalo::getInstance();
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c)
            out[std::size_t(r)][std::size_t(c)] = b.m_arrMap[r][c]->m_iType * 4 + b.m_arrMap[r][c]->m_iState;
    return out;
}

class ComputerBattle : public BattleScreens {
protected:
    /// The server waits longer for a dropped player than the socket client's retry period.
    void adjust(srv::Config& c) override { c.resumeWindowMs = 60'000; }

    /// From the main menu to the battle scene against the computer; the time it took.
    int64_t startBattle()
    {
        search();
        if (HasFatalFailure())
            return -1;
        const int64_t searching = eng::clock().nowMillis();
        // The search asks for an opponent every 6 s; the first answer after the server's wait
        // (5 s here) asks for the computer.
        for (int i = 0; i < 30 * 60 && layout() == "uiSearch.json"; ++i) {
            step();
            if (socket().m_bWaitingReply)
                waitFor([] { return !cWebSocket::getInstance()->m_bWaitingReply; });
        }
        EXPECT_EQ(layout(), "uiBattleMode.json");
        EXPECT_TRUE(settle());
        return eng::clock().nowMillis() - searching;
    }

    /// One frame of play, with any reply it waits for.
    void frame()
    {
        step();
        if (socket().m_bWaitingReply)
            waitFor([] { return !cWebSocket::getInstance()->m_bWaitingReply; });
    }
};

TEST_F(ComputerBattle, TheComputerPlaysHintPairsAtItsPaceAndTheResultIsCounted)
{
    const int64_t waited = startBattle();
    if (HasFatalFailure())
        return;
    // Asked at the first 29 after the wait: 6 s into the search (and before the 15-s request).
    EXPECT_GE(waited, 6000 - 2 * 17); // the timer started on the frame of the tap
    EXPECT_LT(waited, 7000);
    EXPECT_TRUE(profile().m_bBotOpponent);
    EXPECT_EQ(label("bmlScoreRight"), "Computer: 0");
    EXPECT_EQ(label("bmlScoreLeft"), "Minh: 0");
    const int64_t start = eng::clock().nowMillis();
    // The battle's clock is its own: the campaign's level, score, lives and time stay.
    const cCampaignRun campaign = *cCampaignRun::getInstance();

    // The player takes four pairs at once; the computer has not moved yet (2 to 4 s).
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(playHintPair());
        step();
    }
    EXPECT_EQ(cBattleScores::getInstance()->m_iBattleScore, 8) << "counted on the device: the room has a free seat";
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, 0);
    EXPECT_EQ(label("bmlScoreLeft"), "Minh: 8");

    // Then only the computer plays, until the time is up.
    std::vector<int64_t> moves;
    int reshuffles = 0;
    while (layout() == "uiBattleMode.json" && eng::clock().nowMillis() - start < 70'000) {
        cKovalo& b = board();
        const Cells before = cells();
        const bool live = !b.isEnd(b.m_arrMap);
        const std::array<int, 4> hint{b.m_iHintRow1, b.m_iHintCol1, b.m_iHintRow2, b.m_iHintCol2};
        const int rival = cBattleScores::getInstance()->m_iRivalScore;
        const int shuffled = countEffect("sounds/sfxLoseLife.wav");
        frame();
        if (layout() != "uiBattleMode.json" || cBattleScores::getInstance()->m_iRivalScore == rival)
            continue;
        SCOPED_TRACE("computer move " + std::to_string(moves.size() + 1));
        ASSERT_EQ(cBattleScores::getInstance()->m_iRivalScore, rival + 2);
        ASSERT_TRUE(live);
        moves.push_back(eng::clock().nowMillis());
        if (countEffect("sounds/sfxLoseLife.wav") > shuffled) {
            ++reshuffles; // the computer's pair left a dead board: reshuffled on the spot
            continue;
        }
        // Exactly the hint pair left the board.
        Cells expected = before;
        for (int k : {0, 2}) {
            int& cell = expected[std::size_t(hint[std::size_t(k)])][std::size_t(hint[std::size_t(k + 1)])];
            cell = cell / 4 * 4 + cCell::STATE_EMPTY;
        }
        EXPECT_EQ(cells(), expected);
    }
    ASSERT_EQ(layout(), "uiResult.json") << "the battle did not end with its time";
    const int64_t battleMs = eng::clock().nowMillis() - start;
    EXPECT_GE(battleMs, 60'000);
    EXPECT_LT(battleMs, 61'500);

    // Rule 1: random steps in [0.8, 3.6) s +-0.2 (less the speed-up early in the board) while
    // the 32.4-s budget lasts, then 1.8 +-0.2. A move lands on the first frame after its time.
    ASSERT_GE(moves.size(), 20u);
    const double frameMs = 1000.0 / 60 + 1;
    EXPECT_GE(moves.front() - start, 2000 - frameMs);
    EXPECT_LE(moves.front() - start, 4000 + frameMs);
    // A gap is at most 0.2 s and a frame longer than the budget step drawn for it, so once the
    // gaps so far, less that, reach 32.4 s the budget is surely spent.
    double spentAtLeast = 0;
    for (std::size_t i = 1; i < moves.size(); ++i) {
        const int64_t gap = moves[i] - moves[i - 1];
        SCOPED_TRACE("gap " + std::to_string(i) + " of " + std::to_string(gap) + " ms");
        EXPECT_GE(gap, 300 - 1);
        EXPECT_LE(double(gap), (spentAtLeast >= 32'400 ? 2000 : 3800) + frameMs);
        spentAtLeast += double(gap) - 200 - frameMs;
    }
    // After the budget the computer runs at about 1.8 s a pair.
    EXPECT_LE(double(moves.back() - moves[moves.size() - 5]) / 4, 2000 + frameMs);

    // The result: the computer won; the first row is its, rewards 3 and 1.
    const int theirs = cBattleScores::getInstance()->m_iRivalScore;
    EXPECT_EQ(theirs, 2 * int(moves.size()));
    EXPECT_EQ(label("bmlResult"), "You lose!");
    EXPECT_EQ(label("bmlName1"), "Computer");
    EXPECT_EQ(label("bmlPlayerScore1"), std::to_string(theirs));
    EXPECT_EQ(label("bmlReward1"), "3");
    EXPECT_EQ(label("bmlName2"), "Minh");
    EXPECT_EQ(label("bmlPlayerScore2"), "8");
    EXPECT_EQ(label("bmlReward2"), "1");
    EXPECT_EQ(cEffect::getInstance()->getBurstsLeft(), 0) << "no fireworks for a loss";
    const cCampaignRun& after = *cCampaignRun::getInstance();
    EXPECT_EQ(after.m_iLevel, campaign.m_iLevel);
    EXPECT_EQ(after.m_iScore, campaign.m_iScore);
    EXPECT_EQ(after.m_iLife, campaign.m_iLife);
    EXPECT_EQ(after.m_iTime, campaign.m_iTime);
    ASSERT_TRUE(settle());

    // The server counted the reward the device reported: a loss is 1 point on the battle board.
    e2e::Peer peer;
    ASSERT_TRUE(peer.connect(server->wsPort()));
    ASSERT_TRUE(peer.login());
    peer.send(cmd::LEADERBOARD_BATTLE);
    auto reply = peer.await(cmd::LEADERBOARD_BATTLE);
    ASSERT_TRUE(reply);
    auto body = reply->body();
    auto list = cUserList::create(body->getBinary(key::LEADERBOARD), body->getLength(key::LEADERBOARD));
    ASSERT_FALSE(list->m_arrNames.empty());
    EXPECT_EQ(list->m_arrNames[0], "Minh");
    EXPECT_EQ(list->m_arrScores[0], 1);
    RecordProperty("computer_reshuffles", reshuffles);
}

} // namespace

namespace {

TEST_F(ComputerBattle, WhileTheLinkIsDownTheClockTheComputerAndTheSocketAllWait)
{
    startBattle();
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 5 * 60; ++i)
        frame();
    ASSERT_GT(cBattleScores::getInstance()->m_iRivalScore, 0) << "the computer has not started";
    const std::string clock = label("bmlTimer");
    const int rival = cBattleScores::getInstance()->m_iRivalScore;
    const Cells before = cells();
    const uint64_t connections = server->stats().connections.load();

    socket().m_pSocket->close();
    ASSERT_TRUE(waitFor([] { return !cWebSocket::getInstance()->m_bConnected; }));
    step();
    EXPECT_TRUE(shown("pnConnectionError"));
    EXPECT_EQ(label("bmlConnectionText"), "Tap Retry to get back\ninto the battle.");
    // Longer than the socket client's retry period: the scene gives it no step while the link
    // is down, so only the player's Retry reconnects.
    advance(25'000);
    EXPECT_EQ(label("bmlTimer"), clock);
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, rival) << "the computer moved with the link down";
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(server->stats().connections.load(), connections) << "a retry without the player";

    ASSERT_TRUE(tap("btnRetry"));
    EXPECT_FALSE(shown("pnConnectionError"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server->stats().connections.load(), connections + 1);
    // Against the computer the device's own board and scores stand; the clock goes on from
    // where it stood.
    step();
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(cBattleScores::getInstance()->m_iRivalScore, rival);
    EXPECT_EQ(label("bmlTimer"), clock);
    for (int i = 0; i < 62; ++i)
        frame();
    EXPECT_EQ(std::stoi(label("bmlTimer")), std::stoi(clock) - 1);
    for (int i = 0; i < 6 * 60; ++i)
        frame();
    EXPECT_GT(cBattleScores::getInstance()->m_iRivalScore, rival) << "the computer did not go on";
    EXPECT_FALSE(shown("pnConnectionError"));
}

TEST_F(ComputerBattle, ThePausePanelLetsTheBattleGoOnAndTheBackKeyGivesUpOnlyFromTheErrorPanel)
{
    startBattle();
    if (HasFatalFailure())
        return;
    step();
    const int clock = std::stoi(label("bmlTimer"));
    ASSERT_TRUE(tap("btnPause"));
    EXPECT_TRUE(shown("pnIGM"));
    for (int i = 0; i < 3 * 62; ++i)
        frame();
    EXPECT_LT(std::stoi(label("bmlTimer")), clock) << "the clock stopped behind the panel";
    ASSERT_TRUE(tap("btnBack"));
    EXPECT_FALSE(shown("pnIGM"));
    back();
    EXPECT_TRUE(shown("pnIGM"));
    back();
    EXPECT_FALSE(shown("pnIGM"));
    EXPECT_EQ(layout(), "uiBattleMode.json");

    // The music switch: off, then on with the next title track.
    ASSERT_TRUE(tap("btnPause"));
    const int track = profile().m_iMusicTrack;
    ASSERT_TRUE(tap("btnMusic"));
    EXPECT_FALSE(profile().m_bMusic);
    ASSERT_TRUE(tap("btnMusic"));
    EXPECT_TRUE(profile().m_bMusic);
    EXPECT_EQ(profile().m_iMusicTrack, (track + 1) % 4);
    EXPECT_EQ(audio().currentMusic(), gamekit::cGameKit::getTitleMusic(profile().m_iMusicTrack));
    ASSERT_TRUE(tap("btnBack"));

    socket().m_pSocket->close();
    ASSERT_TRUE(waitFor([] { return !cWebSocket::getInstance()->m_bConnected; }));
    step();
    ASSERT_TRUE(shown("pnConnectionError"));
    back();
    EXPECT_EQ(layout(), "uiMainMenu.json");
    EXPECT_FALSE(board().m_bBattle);
}

/// Every battle on the rule whose tiles slide to the left.
class SlidingComputerBattle : public ComputerBattle {
protected:
    void adjust(srv::Config& c) override
    {
        ComputerBattle::adjust(c);
        c.battleRule = 3;
    }
};

TEST_F(SlidingComputerBattle, APairsSlideShowsItsTilesTravellingAndTheBoardUnderTheBars)
{
    startBattle();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(board().board().rule(), 3);
    const Cells before = cells();
    // A joinable pair with a tile to its right in the same row, found on a copy of the board.
    std::vector<uint8_t> map;
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c)
            map.insert(map.end(),
                {uint8_t(board().m_arrMap[r][c]->m_iType), uint8_t(r), uint8_t(c),
                    uint8_t(board().m_arrMap[r][c]->m_iState)});
    cKovalo probe{cRand48(1)};
    ASSERT_TRUE(probe.loadArrayMap(map));
    int pair[4] = {-1, -1, -1, -1};
    for (int r1 = 1; r1 <= 6 && pair[0] < 0; ++r1)
        for (int c1 = 1; c1 <= 11 && pair[0] < 0; ++c1)
            for (int r2 = 1; r2 <= 6 && pair[0] < 0; ++r2)
                for (int c2 = 1; c2 <= 11 && pair[0] < 0; ++c2)
                    if ((r1 != r2 || c1 != c2) && probe.m_arrMap[r1][c1]->isOccupied()
                        && probe.m_arrMap[r2][c2]->isOccupied() && probe.m_arrMap[r1][c1 + 1]->isOccupied()
                        && probe.checkPath(probe.m_arrMap, r1, c1, r2, c2))
                        pair[0] = r1, pair[1] = c1, pair[2] = r2, pair[3] = c2;
    ASSERT_GE(pair[0], 0);
    tapCell(pair[0], pair[1]);
    tapCell(pair[2], pair[3]);
    auto* scene = dynamic_cast<Scene_BattleMode*>(screen());
    ASSERT_NE(scene, nullptr);
    const auto moves = scene->tileMoves();
    ASSERT_FALSE(moves.empty()) << "the tiles right of the pair slide to the left";
    for (const auto& [from, to] : moves) {
        EXPECT_EQ(from / 14, to / 14) << "along the row";
        EXPECT_LT(to % 14, from % 14) << "to the left";
        EXPECT_EQ(before[std::size_t(from / 14)][std::size_t(from % 14)] / 4,
            cells()[std::size_t(to / 14)][std::size_t(to % 14)] / 4)
            << "the tile of " << from << " is the one now at " << to;
    }
    // The board with its path lies under the strips at the top.
    const auto& calls = h().renderer().calls();
    std::ptrdiff_t lastSegment = -1, firstTimer = -1;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind == eng::RecordingRenderer::Call::Kind::Segment)
            lastSegment = std::ptrdiff_t(i);
        if (calls[i].texture == "timer_frame.png" && firstTimer < 0)
            firstTimer = std::ptrdiff_t(i);
    }
    EXPECT_GE(lastSegment, 0);
    EXPECT_LT(lastSegment, firstTimer);
    advance(200);
    EXPECT_TRUE(scene->tileMoves().empty()) << "on their cells";
}

} // namespace
