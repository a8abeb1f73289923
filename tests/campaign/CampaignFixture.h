// The campaign screens' tests: the game launched as a player gets it (screentest::ScreenTest),
// with a few moves a player makes often: past the first play, into a level, through a level.
#pragma once

#include "common/ScreenFixture.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace campaigntest {

class CampaignTest : public screentest::ScreenTest {
protected:
    /// Whether the player has played before (the help pages are then not shown first).
    bool m_bPlayedBefore = true;

    void beforeLaunch(eng::SettingsStore& settings) override
    {
        if (m_bPlayedBefore && !settings.contains(cRMSGame::KEY_FIRST_PLAY))
            settings.setBool(cRMSGame::KEY_FIRST_PLAY, false);
    }

    static cKovalo& board() { return *cKovalo::getInstance(); }
    static cProfiler& profile() { return *cProfiler::getInstance(); }

    /// How many times the effect `path` was played so far.
    int countEffect(std::string_view path)
    {
        const auto played = audio().effectsPlayed();
        return static_cast<int>(std::count(played.begin(), played.end(), std::string(path)));
    }
    int clicks() { return countEffect("sounds/sfxSelectCard.wav"); }

    /// From the main menu into the level the menu leads to.
    void play()
    {
        ASSERT_EQ(layout(), "uiMainMenu.json");
        ASSERT_TRUE(tap("btnPlay"));
        if (shown("pnContinue")) {
            ASSERT_TRUE(tap("btnContinue"));
        }
        ASSERT_EQ(layout(), "uiClassicMode.json");
    }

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
