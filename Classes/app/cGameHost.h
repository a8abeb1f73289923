// The board engine's outside world in the game: sounds through the toolkit (so the sound
// switch applies), the progress saved after coin changes and the computer-opponent flag of the
// profile.
#pragma once

#include "board/cKovalo.h"

class cGameHost final : public cKovaloHost {
public:
    void playSound(const char* file) override;
    void saveProgress() override;
    bool isBotOpponent() const override;

    /// The one host of the game, installed on the board engine at launch.
    static cGameHost& getInstance();
    /// Installs the game's host on the process-wide board engine.
    static void install();
};
