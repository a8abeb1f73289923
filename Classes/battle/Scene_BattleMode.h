// The battle play scene: two players clear copies of one board. The local player's pairs go to
// the server, which relays them to the other device; the opponent's pairs (relayed, or chosen
// here by the computer opponent) come back through applyOpponentPair and are drawn in yellow. Both
// scores come from the server (against the computer they are counted here). The scene shows the
// connection-error panel when the link drops and lets the player resume the battle.
#pragma once

#include "app/cScreen.h"
#include "board/cKovalo.h"
#include "network/cSessionViews.h"
#include "toolkit/cBoardView.h"
#include "toolkit/cTileMotion.h"

#include "engine/anim/Armature.h"
#include "engine/render/Sprite.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Scene_BattleMode : public cScreenOf<Scene_BattleMode>, public cBattleView, public cBoardScreen {
public:
    static constexpr const char* LAYOUT = "uiBattleMode.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBackground", cWidgetUse::Image},
        {"pnTransparent", cWidgetUse::Panel},
        {"pnIGM", cWidgetUse::Panel},
        {"btnPause", cWidgetUse::Button},
        {"imgScoreLeft", cWidgetUse::Image},
        {"imgScoreRight", cWidgetUse::Image},
        {"imgProcessBar", cWidgetUse::Image},
        {"processBar", cWidgetUse::LoadingBar},
        {"bmlScoreLeft", cWidgetUse::BitmapLabel},
        {"bmlScoreRight", cWidgetUse::BitmapLabel},
        {"bmlTimer", cWidgetUse::BitmapLabel},
        {"imgSignal", cWidgetUse::Image},
        {"imgBot", cWidgetUse::Image},
        {"pnConnectionError", cWidgetUse::Panel},
        {"bmlConnectionText", cWidgetUse::BitmapLabel},
        {"TXT_RETRY", cWidgetUse::BitmapLabel},
        {"btnRetry", cWidgetUse::Button},
        {"btnQuit", cWidgetUse::Button},
        {"btnBack", cWidgetUse::Button},
        {"btnMenu", cWidgetUse::Button},
        {"btnMusic", cWidgetUse::Button},
        {"btnSound", cWidgetUse::Button},
        {"btnCheatHint", cWidgetUse::Button},
    };
    static constexpr std::string_view TEXTS[]
        = {"TXT_CONNECTION_RETRY_HINT", "TXT_BATTLE_NOT_RESUMED", "TXT_RETRY", "TXT_SEE_RESULT", "TXT_COMPUTER"};
    static constexpr std::string_view ANIMATIONS[] = {"matching_effect/matching_effect.ExportJson"};
    static constexpr const char* EFFECT_ARMATURE = "matching_effect";
    static constexpr int TAG_LINE_MINE = 2222; ///< the local player's path, green
    static constexpr int TAG_LINE_RIVAL = 2223; ///< the opponent's path, yellow
    /// Seconds after the person left before the computer makes its first move.
    static constexpr float TAKE_OVER_SECONDS = 6;
    /// Settings key (bool, default false) that shows "btnCheatHint", the automatic play for
    /// the local player (scripted runs and demonstrations).
    static constexpr const char* KEY_AUTOPLAY_BUTTON = "battle_autoplay";

    bool init() override;
    /// Registers with the session and tells the server the scene is ready.
    void onEnter() override;
    void onExit() override;
    /// The local player's touch on the board; always claims it.
    bool onTouchBegan(const eng::Touch& touch) override;
    /// Every frame: onUpdate (which also gives the socket client its step).
    void update(float dt) override { onUpdate(dt); }
    virtual void onUpdate(float dt);

    // --- cBattleView ---
    void applyOpponentPair(int row1, int col1, int row2, int col2, int x0, int y0, int x1, int y1, int x2, int y2,
        int x3, int y3, bool rival) override;
    void redrawTiles() override;
    /// The tiles on their way: (the cell each left, the cell it goes to), column + 14 row.
    std::vector<std::pair<int, int>> tileMoves() const { return m_motion.moves(); }
    /// Where the board stands on screen: centred on the window when the scene opened.
    const cBoardView& boardView() const override { return m_view; }
    void executeWinBattle() override;
    void updateFriendScoreBar() override;

    /// The delayed end of a cleared board.
    void winBattle();
    void updateScore();
    void updateSoundButtonState();
    /// One path segment between two pixel points; tag 2223 draws yellow, any other green.
    void drawLine(eng::Node* layer, int x1, int y1, int x2, int y2, int tag);
    void clearLines(int tag);

    /// One move of the computer opponent; the next one is already scheduled when it returns.
    void activeBotAutoPlay();
    /// One automatic move for the local player, every 2 s.
    void activeAutoPlay();

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;

private:
    /// Sends the board's last matched pair unless it went out already.
    void sendPair();
    /// One pair of the local player for the server, or counted here once the opponent left
    /// (the server has ended that room and takes no more pairs).
    void sendTurn(int row1, int col1, int row2, int col2);
    /// Shows the connection-error panel, with what the player can do now.
    void showConnectionError();
    void playRemoval(eng::anim::Armature* effect, int x, int y);
    /// Plays the hint pair of the board (the computer's and the automatic moves): the pair as
    /// row 1, column 1, row 2, column 2, or none when the board has none or the battle is over.
    std::optional<std::array<int, 4>> playHintPair(bool rival);

    eng::ui::Widget* m_pLayout = nullptr; ///< root of the layout (owned by the layer)
    cKovalo* m_pBoard = nullptr;
    eng::Node* m_pTransparent = nullptr; ///< "pnTransparent": the board's layer
    cBoardView m_view;
    cTileMotion m_motion; ///< tiles on their way to the cells the last slide gave them
    /// The opponent's last pair as the server's slide takes it, whose board is still to come.
    cTake m_rivalTake;
    bool m_bRivalBoardDue = false;
    eng::RefPtr<eng::Sprite> m_pSelMarker1, m_pSelMarker2;
    eng::RefPtr<eng::anim::Armature> m_pFxMine1, m_pFxMine2, m_pFxRival1, m_pFxRival2;
    /// The paths on screen, each for cPathLines::LIFETIME_FRAMES frames: the local player's
    /// (kept as it was found: the board's path storage is reused by every later search, the
    /// computer's included) and the opponent's.
    cPathLines m_mine, m_rival;
    /// The battle-cannot-go-on notice has been shown.
    bool m_bQuitNoticeShown = false;
    /// The person left and the computer plays their side.
    bool m_bRivalLeft = false;
};
