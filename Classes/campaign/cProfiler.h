// The player's profile: the saved settings (sound, music, language, theme, rating, first play,
// country, user id and name) and the values that several screens share, including the
// transient flags through which the session and the socket client talk to the screens.
// One instance for the process, created on first use and never destroyed. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class cProfiler {
public:
    static cProfiler* getInstance();

    /// Stores the language number, switches the text language and saves the settings.
    void setLanguage(int language);

    /// The device id from the platform shell; when the device has none, the decimal text of
    /// the millisecond clock. The result becomes the saved user id (m_strUserId).
    std::string getPhoneUDID();
    /// getPhoneUDID with every space written as "%20", ready to go into a web address.
    std::string getPhoneUDIDURL();

    /// Puts every field back to its value at creation (tests; a fresh process has these).
    void resetToDefaults();

    // --- Saved settings (cSavedProgress::saveConfig / loadConfig) ----------------------------------
    bool m_bSound = true; ///< "RMS_SOUND": sound effects on
    bool m_bMusic = true; ///< "RMS_MUSIC": music on
    bool m_bRated = false; ///< "RMS_RATING": the player accepted the rating request
    bool m_bFirstPlay = true; ///< "RMS_FIRST_PLAY": the first campaign has not started yet
    int m_iRatingCount = 0; ///< "RMS_RATING_COUNT": times the level-complete screen moved on
    int m_iLanguageId = 1; ///< "RMS_LANGUAGE": 0 English, 1 Vietnamese
    std::string m_strCountryCode; ///< "RMS_COUNTRY_CODE": the player's country, empty until known
    std::string m_strUserId; ///< "RMS_USER_ID": the player's id for the web service
    std::string m_strUserName; ///< "RMS_USER_NAME": the player's display name
    int m_iThemeId = 11; ///< "RMS_THEME_ID": tile theme 1..11
    int64_t m_iGiftDay = -1; ///< "RMS_GIFT_DAY": the day (UTC, since 1970) the last coin gift was taken

    // --- Shared, not saved -------------------------------------------------------------------
    /// Campaign result sent with the campaign-win command: score plus time left at the last save.
    int m_iBestScore = 0;
    /// Board the leaderboard opens on: 1 campaign, 2 battle.
    int m_iLeaderboardMode = 1;
    /// Title music number 0..3.
    int m_iMusicTrack = 0;

    // --- Transient flags, never saved --------------------------------------------------------
    bool m_bBotOpponent = false; ///< the current battle is played against the computer
    bool m_bBattleQuit = false; ///< the battle cannot go on (resume without room or ended)
    /// gamekit::System::currentTimeMillis when the app last went to the background; 0 when it has
    /// come back and the socket client has taken note.
    int64_t m_iBackgroundTime = 0;
    bool m_bUpdatePending = false; ///< the server announced a new version
    std::string m_strUpdateLink; ///< store link of the new version
    bool m_bUpdateForced = false; ///< the new version is required

private:
    cProfiler() = default;
};
