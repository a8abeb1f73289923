// The battle screens in the game's list of screens: search, battle, result, and the
// invitation dialog that the socket client shows over any screen.
#pragma once

/// Registers the battle screens and the invitation dialog (called by registerGameScreens).
void registerBattleScreens();
