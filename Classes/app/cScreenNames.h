// The registered names of the game's screens. Screens open one another by these names through
// cScreen::openScreen, so no screen needs another screen's class.
#pragma once

namespace screens {

inline constexpr const char* LOGO = "Logo";
inline constexpr const char* MAIN_MENU = "MainMenu";
inline constexpr const char* CLASSIC_MODE = "ClassicMode";
inline constexpr const char* LEVEL_COMPLETE = "LevelComplete";
inline constexpr const char* SAVE_ME = "SaveMe";
inline constexpr const char* IN_GAME_MENU = "InGameMenu";
inline constexpr const char* OPTION = "Option";
inline constexpr const char* HELP = "Help";
inline constexpr const char* THEME = "Theme";
inline constexpr const char* EXIT = "Exit";
inline constexpr const char* LEADER_BOARD = "LeaderBoard";
inline constexpr const char* SEARCH = "Search";
inline constexpr const char* BATTLE_MODE = "BattleMode";
inline constexpr const char* BATTLE_RESULT = "BattleResult";
inline constexpr const char* DAILY_MODE = "DailyMode";
inline constexpr const char* DAILY_RESULT = "DailyResult";

} // namespace screens
