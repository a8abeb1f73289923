// The saved progress and settings: the campaign numbers and the whole board of a level under
// way, and the profile's settings, kept in the engine's settings store so that both survive a
// restart. There is no other save file. Main thread only.
#pragma once

#include "board/cKovalo.h"

#include <array>
#include <string>
#include <string_view>

class cCampaignEconomy;
class cCampaignRun;
class cProfiler;
namespace eng {
class SettingsStore;
}

class cSavedProgress {
public:
    // Keys of the campaign progress.
    static constexpr const char* KEY_LEVEL_STATUS = "RMS_LEVEL_STATUS";
    static constexpr const char* KEY_LEVEL = "RMS_LEVEL";
    static constexpr const char* KEY_SCORE = "RMS_SCORE";
    static constexpr const char* KEY_COIN = "RMS_COIN";
    static constexpr const char* KEY_LIFE = "RMS_LIFE";
    static constexpr const char* KEY_TIME = "RMS_TIME";
    static constexpr const char* KEY_CONTINUE = "RMS_CONTINUE";
    static constexpr const char* KEY_LEVEL_MAP = "RMS_LEVEL_MAP";
    // Keys of the settings.
    static constexpr const char* KEY_SOUND = "RMS_SOUND";
    static constexpr const char* KEY_MUSIC = "RMS_MUSIC";
    static constexpr const char* KEY_RATING = "RMS_RATING";
    static constexpr const char* KEY_FIRST_PLAY = "RMS_FIRST_PLAY";
    static constexpr const char* KEY_RATING_COUNT = "RMS_RATING_COUNT";
    static constexpr const char* KEY_LANGUAGE = "RMS_LANGUAGE";
    static constexpr const char* KEY_COUNTRY_CODE = "RMS_COUNTRY_CODE";
    static constexpr const char* KEY_USER_ID = "RMS_USER_ID";
    static constexpr const char* KEY_USER_NAME = "RMS_USER_NAME";
    static constexpr const char* KEY_THEME_ID = "RMS_THEME_ID";
    static constexpr const char* KEY_GIFT_DAY = "RMS_GIFT_DAY";

    /// The store of the process over cProfiler, cKovalo, cCampaignRun, cCampaignEconomy and
    /// eng::SettingsStore singletons.
    static cSavedProgress* getInstance();

    /// A store over other objects (tests).
    cSavedProgress(
        cProfiler& profile, cKovalo& board, cCampaignRun& run, cCampaignEconomy& economy, eng::SettingsStore& store);

    /// Writes the campaign keys and the board, flushes, and sets the profile's best score to
    /// score plus time left.
    void save();
    /// Reads the campaign numbers and, when a campaign is under way, the board.
    void load();
    /// Saves the campaign when one of its levels is on screen (the play scene, not a battle)
    /// and has been played on: what a pause does, and what going to the background and the end
    /// of the process do, so that none of them loses the level. True when it saved.
    bool saveLevelUnderWay();
    /// Writes the settings keys and flushes.
    void saveConfig();
    /// Reads the settings into the profile and applies the language.
    void loadConfig();

    /// The board map text: 112 entries "kind,row,column,state~" in row-major order. A tile
    /// that is selected is written as a plain tile, so a restored board is always playable.
    static std::string buildMapText(const cKovalo::BoardMap& board);

    using Cells = std::array<cCell, cKovalo::CELLS>;
    /// Parses a map text into cells in row-major order. False when the text is not a board that
    /// save could have written: not exactly 112 entries of four integers, a cell whose row or
    /// column is not its place, a tile of a kind outside 0..35 (an empty cell may carry any
    /// byte value, as the ring does after a battle board), a state outside 0..2, a tile in the
    /// ring, or a kind with an odd number of tiles (one of them could never be removed).
    /// Selected tiles come back unselected.
    static bool parseMapText(std::string_view text, Cells& cells);

private:
    /// Deals a new board for the loaded level without changing the loaded numbers.
    void dealFreshBoard();

    cProfiler& m_profile;
    cKovalo& m_board;
    cCampaignRun& m_run;
    cCampaignEconomy& m_economy;
    eng::SettingsStore& m_store;
};
