// The campaign screens' tests: the game launched as a player gets it (screentest::ScreenTest),
// with a few moves a player makes often: past the first play, into a level, through a level.
#pragma once

#include "common/ScreenFixture.h"

#include "campaign/Scene_ClassicMode.h"
#include "gamekit/System.h"

#include "engine/backend/headless/RecordingRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace campaigntest {

class CampaignTest : public screentest::ScreenTest {
protected:
    /// Whether the player has played before (the help pages are then not shown first).
    bool m_bPlayedBefore = true;

    /// Saved values put in place before the next launch (then forgotten).
    std::function<void(eng::SettingsStore&)> m_seed;

    void beforeLaunch(eng::SettingsStore& settings) override
    {
        if (m_bPlayedBefore && !settings.contains(cSavedProgress::KEY_FIRST_PLAY))
            settings.setBool(cSavedProgress::KEY_FIRST_PLAY, false);
        if (m_seed)
            m_seed(settings);
        m_seed = nullptr;
    }

    /// A tile of a saved board: row, column (playing area 1..6, 1..12) and kind.
    struct Tile {
        int row, col, kind;
    };
    /// The board map text of a level under way that holds just these tiles.
    static std::string boardMap(std::initializer_list<Tile> tiles)
    {
        std::string map;
        for (int r = 0; r < cKovalo::ROWS; ++r)
            for (int c = 0; c < cKovalo::COLS; ++c) {
                int kind = 0, state = cCell::STATE_EMPTY;
                for (const Tile& t : tiles)
                    if (t.row == r && t.col == c)
                        kind = t.kind, state = cCell::STATE_TILE;
                map += std::to_string(kind) + "," + std::to_string(r) + "," + std::to_string(c) + ","
                    + std::to_string(state) + "~";
            }
        return map;
    }
    /// The progress of a campaign under way, as the game saves it.
    struct Progress {
        int level = 1;
        int score = 0;
        int coin = 50;
        int life = 10;
        int time = 120;
        int state = 0;
        std::string map = boardMap({{3, 3, 0}, {3, 4, 0}}); ///< one pair left
    };
    /// Launches again over a saved campaign (and whatever else `more` saves); the menu's Play
    /// then continues it.
    void relaunchWith(const Progress& p, std::function<void(eng::SettingsStore&)> more = nullptr)
    {
        m_seed = [p, more](eng::SettingsStore& s) {
            s.setInt(cSavedProgress::KEY_LEVEL, p.level);
            s.setInt(cSavedProgress::KEY_SCORE, p.score);
            s.setInt(cSavedProgress::KEY_COIN, p.coin);
            s.setInt(cSavedProgress::KEY_LIFE, p.life);
            s.setInt(cSavedProgress::KEY_TIME, p.time);
            s.setInt(cSavedProgress::KEY_LEVEL_STATUS, p.state);
            s.setBool(cSavedProgress::KEY_CONTINUE, true);
            s.setString(cSavedProgress::KEY_LEVEL_MAP, p.map);
            if (more)
                more(s);
        };
        restart();
    }

    /// What the last frame drew of a picture.
    std::vector<eng::RecordingRenderer::Call> drawn(std::string_view picture)
    {
        return h().renderer().quadsOf(picture);
    }
    int pathSegmentsDrawn() { return static_cast<int>(h().renderer().segments().size()); }
    /// Centre of a board cell on screen.
    static eng::Vec2 cellCentre(int row, int col)
    {
        const cBoardView view = cBoardView::onShow();
        return {float(view.centreX(col)), float(view.centreY(row))};
    }
    /// Moves time on to the lit half of the hint's one-second blink.
    void toLitHalfSecond() { advance(1000 - gamekit::System::currentTimeMillis() % 1000 + 100); }
    /// The markers drawn now (selection and hint both use the same frame picture), by centre.
    std::vector<eng::Vec2> markersDrawn()
    {
        std::vector<eng::Vec2> centres;
        for (const auto& q : drawn("selected.png"))
            centres.push_back(q.rect.origin + eng::Vec2(q.rect.size.width / 2, q.rect.size.height / 2));
        return centres;
    }

    static cKovalo& board() { return *cKovalo::getInstance(); }
    static cCampaignRun& run() { return *cCampaignRun::getInstance(); }
    static cProfiler& profile() { return *cProfiler::getInstance(); }

    /// How many times the effect `path` was played so far.
    int countEffect(std::string_view path)
    {
        const auto played = audio().effectsPlayed();
        return static_cast<int>(std::count(played.begin(), played.end(), std::string(path)));
    }
    int clicks() { return countEffect("sounds/sfxSelectCard.wav"); }

    /// From the main menu on into the level the menu leads to (continuing a saved one). The
    /// level may be over at once (a saved level with no time or lives left).
    void continueCampaign()
    {
        ASSERT_EQ(layout(), "uiMainMenu.json");
        ASSERT_TRUE(tap("btnPlay"));
        if (shown("pnContinue")) {
            ASSERT_TRUE(tap("btnContinue"));
        }
    }
    /// The same, on to the play scene, past the card of a level that starts.
    void play()
    {
        continueCampaign();
        ASSERT_EQ(layout(), "uiClassicMode.json");
        closeLevelCard();
    }
    /// The play scene on show, or nullptr.
    Scene_ClassicMode* playScene() const { return dynamic_cast<Scene_ClassicMode*>(screen()); }
    bool levelCardShown() const { return playScene() && playScene()->isLevelCardShown(); }
    /// Taps the card of a level that starts away, on the empty lower left corner of the ring.
    void closeLevelCard()
    {
        if (levelCardShown())
            tapCell(0, 0);
    }
    /// The seconds the timer label shows.
    int timeLeft() { return std::atoi(label("bmlTimer").c_str()); }

    /// Plays hint pairs until the level screen is left (won, or lost on the way); at most
    /// `pairs` pairs. Returns the pairs played.
    int playPairs(int pairs = 1000)
    {
        int played = 0;
        while (played < pairs && layout() == "uiClassicMode.json" && playHintPair()) {
            ++played;
            step(); // the frame that notices a cleared board
        }
        return played;
    }
};

} // namespace campaigntest
