// What the play scene tells the player besides the board: the items' prices and refusals, the
// layers of paths and bars, the level card and the pause menu's slide picture and restart, and
// tiles that travel to the cells a slide or a reshuffle gives them.
#include "CampaignFixture.h"

#include "toolkit/cSlideSign.h"

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

using campaigntest::CampaignTest;

class LevelFeedbackTest : public CampaignTest {
protected:
    /// The short message over the items, "" when none is on show.
    std::string notice()
    {
        auto* text = h().find<eng::ui::TextBMFont>("lblNotice");
        return text && text->isVisible() ? text->getString() : std::string();
    }
    /// The number on an item's price badge.
    std::string price(std::string_view badge)
    {
        eng::ui::Widget* b = h().find(badge);
        if (!b || b->getChildren().empty())
            return "<no badge>";
        auto* text = dynamic_cast<eng::ui::TextBMFont*>(b->getChildren().front().get());
        return text ? text->getString() : "<no number>";
    }
    bool bright(std::string_view button) { return h().find<eng::ui::Button>(button)->isBright(); }

    /// A full board of level `level` under way, as a deal of it gives it, with one pair gone
    /// (so that no level card shows).
    void relaunchOnDealtLevel(int level)
    {
        run().m_iGameState = 1;
        run().m_iLevel = level - 1;
        run().setNewGame();
        // One pair gone: the first two tiles of the first kind.
        int gone = 0;
        const int kind = board().m_arrMap[1][1]->m_iType;
        for (int r = 1; r <= 6 && gone < 2; ++r)
            for (int c = 1; c <= 12 && gone < 2; ++c)
                if (board().m_arrMap[r][c]->m_iType == kind) {
                    board().m_arrMap[r][c]->m_iState = cCell::STATE_EMPTY;
                    ++gone;
                }
        Progress p;
        p.level = level;
        p.map = cSavedProgress::buildMapText(board().m_arrMap);
        relaunchWith(p);
    }
    /// Kind and state of every cell, row by row.
    static std::vector<std::pair<int, int>> cells()
    {
        std::vector<std::pair<int, int>> out;
        for (int r = 0; r < cKovalo::ROWS; ++r)
            for (int c = 0; c < cKovalo::COLS; ++c)
                out.emplace_back(board().m_arrMap[r][c]->m_iType, board().m_arrMap[r][c]->m_iState);
        return out;
    }
    /// Where the tile sprite of a cell is now (its lower left corner).
    eng::Vec2 spriteAt(int cell) { return playScene()->getChildByTag(cell)->getPosition(); }
    static eng::Vec2 cellCorner(int cell)
    {
        const cBoardView view = cBoardView::onShow();
        return {float(view.cornerX(cell % cKovalo::COLS)), float(view.cornerY(cell / cKovalo::COLS))};
    }
    /// Every moved tile left a cell that held its kind, no two left the same cell, and every
    /// tile of `before` but the removed ones is on the board now: where it was or where it went.
    static void expectTilesAccountedFor(const std::vector<std::pair<int, int>>& before,
        const std::vector<std::pair<int, int>>& moves, std::set<int> removed)
    {
        std::map<int, int> cameFrom; // cell now -> cell before
        std::set<int> left;
        for (const auto& [from, to] : moves) {
            EXPECT_NE(before[from].second, cCell::STATE_EMPTY) << "a tile moved from " << from;
            EXPECT_EQ(before[from].first, board().m_arrMap[to / 14][to % 14]->m_iType) << from << " -> " << to;
            EXPECT_TRUE(left.insert(from).second) << "two tiles from " << from;
            cameFrom[to] = from;
        }
        const auto now = cells();
        std::set<int> accounted;
        for (int i = 0; i < cKovalo::CELLS; ++i) {
            if (now[i].second == cCell::STATE_EMPTY)
                continue;
            const int from = cameFrom.count(i) ? cameFrom[i] : i;
            if (!cameFrom.count(i)) {
                EXPECT_EQ(before[i].first, now[i].first) << "a tile that did not move keeps its kind at " << i;
            }
            EXPECT_TRUE(accounted.insert(from).second) << from;
        }
        for (int i = 0; i < cKovalo::CELLS; ++i)
            if (before[i].second != cCell::STATE_EMPTY && !removed.count(i)) {
                EXPECT_TRUE(accounted.count(i)) << "the tile of cell " << i << " went missing";
            }
    }
};

TEST_F(LevelFeedbackTest, ItemsShowTheirPriceAndSayWhyTheyCannotWork)
{
    Progress p;
    p.coin = 15;
    p.life = 0;
    p.map = boardMap({{1, 1, 0}, {1, 2, 0}, {5, 5, 1}, {5, 9, 1}});
    relaunchWith(p);
    play();
    EXPECT_EQ(price("imgHintPrice"), "10");
    EXPECT_EQ(price("imgTimePrice"), "20");
    EXPECT_EQ(price("imgSwapPrice"), "1");
    EXPECT_TRUE(bright("btnHintItem"));
    EXPECT_FALSE(bright("btnTimeItem")) << "15 coins do not pay 20";
    EXPECT_FALSE(bright("btnSwapItem")) << "no life to pay";

    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        const int refusals = countEffect(Scene_ClassicMode::REFUSAL_SOUND);
        const int time = timeLeft();
        ASSERT_TRUE(tap("btnTimeItem"));
        EXPECT_EQ(countEffect(Scene_ClassicMode::REFUSAL_SOUND), refusals + 1);
        EXPECT_EQ(notice(), cUtils::getText("TXT_NOT_ENOUGH_COINS"));
        EXPECT_EQ(label("bmlCoin"), "15");
        EXPECT_LE(timeLeft(), time);
        advance(1600);
        EXPECT_EQ(notice(), "") << "the message goes by itself";
    }
    useLanguage(0);
    EXPECT_EQ(cUtils::getText("TXT_NOT_ENOUGH_COINS"), std::string("Not enough coins"));

    // The hint is paid once: while its pair shows, the item neither charges nor acts.
    ASSERT_TRUE(tap("btnHintItem"));
    EXPECT_EQ(label("bmlCoin"), "5");
    EXPECT_FALSE(bright("btnHintItem"));
    const int coinSounds = countEffect("sounds/sfxCoin.wav");
    ASSERT_TRUE(tap("btnHintItem"));
    EXPECT_EQ(label("bmlCoin"), "5");
    EXPECT_EQ(countEffect("sounds/sfxCoin.wav"), coinSounds);
    EXPECT_EQ(notice(), "The hint is on the board");
    // Once the pair is played, 5 coins do not pay a hint either.
    tapCell(1, 1);
    tapCell(1, 2);
    EXPECT_FALSE(bright("btnHintItem"));
}

TEST_F(LevelFeedbackTest, OnLevelOneTheFreeHintIsNotSoldAgain)
{
    Progress p;
    p.map = boardMap({{1, 1, 0}, {1, 2, 0}, {5, 5, 1}, {5, 9, 1}});
    relaunchWith(p);
    play();
    advance(5100); // the free hint of level 1 blinks
    ASSERT_TRUE(board().m_bHintShown);
    ASSERT_TRUE(tap("btnHintItem"));
    EXPECT_EQ(label("bmlCoin"), "50");
    EXPECT_EQ(notice(), "The hint is on the board");
}

TEST_F(LevelFeedbackTest, PathsMarkersAndBurstsAreDrawnUnderTheBarsAndTheItems)
{
    // A pair joined through the top ring and one through the bottom ring.
    Progress p;
    p.map = boardMap({{6, 2, 0}, {6, 11, 0}, {6, 6, 5}, {6, 7, 5}, {5, 2, 3}, {5, 11, 3}, // the top
        {1, 3, 1}, {1, 10, 1}, {1, 6, 6}, {1, 7, 6}, {2, 3, 4}, {2, 10, 4}}); // the bottom
    relaunchWith(p);
    play();
    for (const auto& [row, picture] : {std::pair{6, "timer_frame.png"}, std::pair{1, "btn_item_time.png"}}) {
        SCOPED_TRACE(row);
        tapCell(row, row == 6 ? 2 : 3);
        tapCell(row, row == 6 ? 11 : 10);
        ASSERT_GE(pathSegmentsDrawn(), 3) << "the pair went round through the ring";
        const auto& calls = h().renderer().calls();
        auto first = [&](auto match) { return std::find_if(calls.begin(), calls.end(), match) - calls.begin(); };
        auto last = [&](auto match) { return calls.rend() - std::find_if(calls.rbegin(), calls.rend(), match) - 1; };
        const auto isPath = [](const auto& c) { return c.kind == eng::RecordingRenderer::Call::Kind::Segment; };
        const auto isBurst = [](const auto& c) { return c.texture.rfind("matching_effect/", 0) == 0; };
        const auto isBar = [&](const auto& c) { return c.texture == "top_bar.png" || c.texture == picture; };
        const auto isBackground = [](const auto& c) { return c.texture == "bg_play.png"; };
        EXPECT_LT(last(isPath), first(isBar)) << "the path under the bars";
        EXPECT_LT(last(isBurst), first(isBar)) << "the bursts under the bars";
        EXPECT_GT(first(isPath), last(isBackground)) << "over the background";
        step(25);
    }
    // A selection's marker is under the bars too.
    tapCell(5, 2);
    const auto order = h().renderer().textureOrder();
    EXPECT_LT(
        std::find(order.begin(), order.end(), "selected.png"), std::find(order.begin(), order.end(), "top_bar.png"));
}

TEST_F(LevelFeedbackTest, EachLevelStartsWithACardNamingItsSlideAndThePauseMenuShowsIt)
{
    struct Case {
        int level;
        const char* en;
        const char* vi;
        int arrows;
    };
    const Case cases[] = {
        {2, "The tiles slide to the right",
            "C\xc3\xa1"
            "c \xc3\xb4 tr\xc6\xb0\xe1\xbb\xa3t sang ph\xe1\xba\xa3i",
            1},
        {6, "The tiles slide out to the left and right", nullptr, 2},
        {7, "The tiles slide in towards the middle", nullptr, 2},
        {8, "The tiles slide out to the top and bottom", nullptr, 2},
    };
    for (const Case& c : cases) {
        for (int language : {0, 1}) {
            if (language == 1 && !c.vi)
                continue;
            SCOPED_TRACE(testing::Message() << "level " << c.level << ", language " << language);
            relaunchOnDealtLevel(c.level);
            useLanguage(language);
            play();
            // The pause menu shows the slide's arrows; Restart level deals the level anew.
            ASSERT_TRUE(tap("btnPause"));
            EXPECT_EQ(int(drawn(cSlideSign::ARROW_PICTURE).size()), c.arrows);
            ASSERT_TRUE(tap("btnRestart"));
            ASSERT_EQ(layout(), "uiClassicMode.json");
            ASSERT_TRUE(levelCardShown());
            EXPECT_EQ(label("lblCardLevel"), std::string(cUtils::getText("TXT_LEVEL")) + " " + std::to_string(c.level));
            EXPECT_EQ(label("lblCardSlide"), language == 0 ? c.en : c.vi);
            EXPECT_EQ(int(drawn(cSlideSign::ARROW_PICTURE).size()), c.arrows);
            // A key takes it away as a tap does.
            key(eng::KeyCode::Left);
            EXPECT_FALSE(levelCardShown());
            useLanguage(0);
        }
    }
}

TEST_F(LevelFeedbackTest, RestartLevelDealsTheLevelAgainForALife)
{
    Progress p;
    p.level = 5;
    p.score = 300;
    p.life = 2;
    p.time = 40;
    p.map = boardMap({{1, 1, 0}, {1, 2, 0}, {5, 5, 1}, {5, 9, 1}});
    relaunchWith(p);
    play();
    ASSERT_TRUE(tap("btnPause"));
    EXPECT_EQ(price("imgRestartPrice"), "1");
    ASSERT_TRUE(tap("btnRestart"));
    ASSERT_EQ(layout(), "uiClassicMode.json");
    EXPECT_EQ(board().countTiles(), 72) << "a new deal";
    EXPECT_EQ(label("bmlLevel"), "5");
    EXPECT_EQ(label("bmlScore"), "300");
    EXPECT_EQ(label("bmlLife"), "1");
    EXPECT_EQ(timeLeft(), 120) << "the level's full time";
    EXPECT_EQ(countEffect("sounds/sfxLoseLife.wav"), 1);
    EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cSavedProgress::KEY_LIFE, -1), 1) << "saved";
    EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cSavedProgress::KEY_LEVEL, -1), 5);

    // The last life pays one more; without a life it is refused.
    closeLevelCard();
    ASSERT_TRUE(tap("btnPause"));
    ASSERT_TRUE(tap("btnRestart"));
    EXPECT_EQ(label("bmlLife"), "0");
    closeLevelCard();
    ASSERT_TRUE(tap("btnPause"));
    EXPECT_FALSE(h().find<eng::ui::Button>("btnRestart")->isBright());
    const std::string map = cSavedProgress::buildMapText(board().m_arrMap);
    ASSERT_TRUE(tap("btnRestart"));
    EXPECT_EQ(layout(), "uiInGameMenu.json");
    EXPECT_EQ(countEffect(Scene_ClassicMode::REFUSAL_SOUND), 1);
    EXPECT_EQ(cSavedProgress::buildMapText(board().m_arrMap), map);
    EXPECT_EQ(run().m_iLife, 0);
}

TEST_F(LevelFeedbackTest, TilesTravelToTheCellsEverySlideGivesThem)
{
    // One level of each slide.
    for (int level : {2, 3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        relaunchOnDealtLevel(level);
        play();
        const auto before = cells();
        // A pair on a board of its own, without any screen: the state to reach. The pair is
        // the first one whose slide moves some tile.
        std::vector<uint8_t> map;
        for (int i = 0; i < cKovalo::CELLS; ++i)
            map.insert(
                map.end(), {uint8_t(before[i].first), uint8_t(i / 14), uint8_t(i % 14), uint8_t(before[i].second)});
        cKovalo bare{cRand48(1)};
        int c1 = -1, r1 = -1, c2 = -1, r2 = -1;
        for (int a = 0; a < cKovalo::CELLS && c1 < 0; ++a)
            for (int b = a + 1; b < cKovalo::CELLS && c1 < 0; ++b) {
                if (before[a].second == cCell::STATE_EMPTY || before[b].second == cCell::STATE_EMPTY
                    || before[a].first != before[b].first)
                    continue;
                ASSERT_TRUE(bare.loadArrayMap(map));
                bare.board().setRule(level);
                bare.recountRemoved();
                bare.onTouchBegan({a / 14, a % 14});
                bare.onTouchBegan({b / 14, b % 14});
                int changed = 0;
                for (int i = 0; i < cKovalo::CELLS; ++i)
                    changed += bare.m_arrMap[i / 14][i % 14]->m_iState != before[i].second
                        || bare.m_arrMap[i / 14][i % 14]->m_iType != before[i].first;
                if (changed > 2) // more than the pair's two cells
                    c1 = a % 14, r1 = a / 14, c2 = b % 14, r2 = b / 14;
            }
        ASSERT_GE(c1, 0) << "no pair of this board slides anything";

        tapCell(r1, c1);
        h().touch(float(cellCorner(c2 + 14 * r2).x + 30), float(cellCorner(c2 + 14 * r2).y + 30));
        const auto moves = playScene()->tileMoves();
        ASSERT_FALSE(moves.empty()) << "a full board slides";
        for (int i = 0; i < cKovalo::CELLS; ++i)
            ASSERT_EQ(cells()[i].first * 4 + cells()[i].second,
                bare.m_arrMap[i / 14][i % 14]->m_iType * 4 + bare.m_arrMap[i / 14][i % 14]->m_iState)
                << "the board is the one without the animation, at once (cell " << i << ")";
        expectTilesAccountedFor(before, moves, {c1 + 14 * r1, c2 + 14 * r2});
        for (const auto& [from, to] : moves) {
            // On its way from the old cell (the frame of the tap has moved it a little).
            const eng::Vec2 at = spriteAt(to), a = cellCorner(from), b = cellCorner(to);
            const float along = (at - a).x * (b - a).x + (at - a).y * (b - a).y;
            const float length = (b - a).x * (b - a).x + (b - a).y * (b - a).y;
            EXPECT_NEAR((at - a).x * (b - a).y - (at - a).y * (b - a).x, 0, 1) << "on the line between";
            EXPECT_GE(along, 0);
            EXPECT_LT(along / length, 0.5) << "most of its way still ahead";
            const cSlideSign::Slide slide = cSlideSign::slideOf(level);
            const int dr = to / 14 - from / 14, dc = to % 14 - from % 14;
            const bool sideways = slide == cSlideSign::Slide::Right || slide == cSlideSign::Slide::Left
                || slide == cSlideSign::Slide::ApartSideways || slide == cSlideSign::Slide::InwardSideways;
            EXPECT_EQ(sideways ? dr : dc, 0) << "along its row or column";
            if (slide == cSlideSign::Slide::Right) {
                EXPECT_GT(dc, 0);
            }
            if (slide == cSlideSign::Slide::Left) {
                EXPECT_LT(dc, 0);
            }
            if (slide == cSlideSign::Slide::Up) {
                EXPECT_GT(dr, 0);
            }
            if (slide == cSlideSign::Slide::Down) {
                EXPECT_LT(dr, 0);
            }
        }
        // Half way it is between the two cells; after the slide's time on its new cell.
        step(1);
        advance(50);
        for (const auto& [from, to] : moves) {
            const eng::Vec2 at = spriteAt(to), a = cellCorner(from), b = cellCorner(to);
            EXPECT_GT(std::abs(at.x - a.x) + std::abs(at.y - a.y), 1) << from << " -> " << to;
            EXPECT_GT(std::abs(at.x - b.x) + std::abs(at.y - b.y), 1) << from << " -> " << to;
        }
        advance(150);
        EXPECT_TRUE(playScene()->tileMoves().empty());
        for (int i = 0; i < cKovalo::CELLS; ++i)
            if (board().m_arrMap[i / 14][i % 14]->isOccupied()) {
                EXPECT_EQ(spriteAt(i), cellCorner(i)) << i;
            }
    }
}

TEST_F(LevelFeedbackTest, ATapDuringASlideActsOnTheBoardAsItIsNow)
{
    relaunchOnDealtLevel(3); // the tiles slide to the left
    play();
    ASSERT_FALSE(board().isEnd(board().m_arrMap)); // the hint fields hold a pair
    const int c1 = board().m_iHintCol1, r1 = board().m_iHintRow1;
    const int c2 = board().m_iHintCol2, r2 = board().m_iHintRow2;
    tapCell(r1, c1);
    h().touch(float(cellCorner(c2 + 14 * r2).x + 30), float(cellCorner(c2 + 14 * r2).y + 30));
    const auto moves = playScene()->tileMoves();
    ASSERT_FALSE(moves.empty());
    // The tile on its way to a cell is taken by a tap on that cell.
    const int to = moves.front().second;
    const int kind = board().m_arrMap[to / 14][to % 14]->m_iType;
    tapCell(to / 14, to % 14);
    EXPECT_EQ(board().m_iSel1Row * 14 + board().m_iSel1Col, to);
    EXPECT_EQ(board().m_arrMap[to / 14][to % 14]->m_iState, cCell::STATE_SELECTED);
    EXPECT_EQ(board().m_arrMap[to / 14][to % 14]->m_iType, kind);
}

TEST_F(LevelFeedbackTest, TheReshuffleShowsItsTilesMoving)
{
    relaunchOnDealtLevel(1);
    play();
    const auto before = cells();
    ASSERT_TRUE(tap("btnSwapItem"));
    const auto moves = playScene()->tileMoves();
    ASSERT_FALSE(moves.empty());
    expectTilesAccountedFor(before, moves, {});
    for (const auto& [from, to] : moves) {
        EXPECT_NE(spriteAt(to), cellCorner(to)) << "on its way from " << from;
    }
    advance(200);
    EXPECT_TRUE(playScene()->tileMoves().empty());
}

TEST_F(LevelFeedbackTest, EverySlideNameMatchesWhatTheBoardDoes)
{
    // A lone tile in each corner region of a board, slid by each rule: where they go tells the
    // slide, and the name must say the same.
    cKovalo k{cRand48(3)};
    for (int rule = 1; rule <= 40; ++rule) {
        SCOPED_TRACE(rule);
        std::vector<uint8_t> map(cKovalo::MAP_BYTES);
        for (int i = 0; i < cKovalo::CELLS; ++i)
            map[size_t(i) * 4 + 1] = uint8_t(i / 14), map[size_t(i) * 4 + 2] = uint8_t(i % 14),
                                map[size_t(i) * 4 + 3] = cCell::STATE_EMPTY;
        const int corners[4][2] = {{2, 2}, {2, 11}, {5, 2}, {5, 11}}; // (row, col)
        for (const auto& rc : corners)
            map[size_t(rc[0] * 14 + rc[1]) * 4 + 3] = cCell::STATE_TILE;
        ASSERT_TRUE(k.loadArrayMap(map));
        k.slide(rule);
        std::set<std::pair<int, int>> at;
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 12; ++c)
                if (k.m_arrMap[r][c]->isOccupied())
                    at.insert({r, c});
        using S = cSlideSign::Slide;
        std::set<std::pair<int, int>> expected;
        switch (cSlideSign::slideOf(rule)) {
        case S::None:
            expected = {{2, 2}, {2, 11}, {5, 2}, {5, 11}};
            break;
        case S::Right:
            expected = {{2, 12}, {2, 11}, {5, 12}, {5, 11}};
            break;
        case S::Left:
            expected = {{2, 1}, {2, 2}, {5, 1}, {5, 2}};
            break;
        case S::Down:
            expected = {{1, 2}, {1, 11}, {2, 2}, {2, 11}};
            break;
        case S::Up:
            expected = {{6, 2}, {6, 11}, {5, 2}, {5, 11}};
            break;
        case S::ApartSideways:
            expected = {{2, 1}, {2, 12}, {5, 1}, {5, 12}};
            break;
        case S::InwardSideways:
            expected = {{2, 5}, {2, 6}, {5, 5}, {5, 6}};
            break;
        case S::ApartUpDown:
            expected = {{1, 2}, {1, 11}, {6, 2}, {6, 11}};
            break;
        case S::InwardUpDown:
            expected = {{3, 2}, {3, 11}, {4, 2}, {4, 11}};
            break;
        }
        EXPECT_EQ(at, expected) << cSlideSign::textId(cSlideSign::slideOf(rule));
    }
}

} // namespace
