// The campaign play scene: draws the board of cKovalo, turns touches into board touches (what
// their pairs did goes to the campaign under way, cCampaignRun), draws
// the path of each removed pair, the selection and hint markers and the removal effects under
// its bars, lets the tiles a slide or a reshuffle moved travel to their new cells, shows level,
// score, lives, coins and the level timer, opens a new deal with a card naming the level's
// slide, offers the hint, time and reshuffle items with their prices (refusing with a word what
// the player cannot pay) and hands over to the level-complete, continue and pause screens. It never deals a board
// itself: whoever opens it has dealt, continued or restored the board already.
#pragma once

#include "app/cScreen.h"
#include "toolkit/cBoardView.h"

#include "engine/anim/Armature.h"
#include "engine/render/Sprite.h"

#include "board/cKovalo.h"
#include "toolkit/cTileMotion.h"

#include <optional>

class cCampaignRun;

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Scene_ClassicMode : public cScreenOf<Scene_ClassicMode>, public cBoardScreen {
public:
    static constexpr const char* LAYOUT = "uiClassicMode.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBackground", cWidgetUse::Image},
        {"imgLevel", cWidgetUse::Image},
        {"btnPause", cWidgetUse::Button},
        {"imgHeart", cWidgetUse::Image},
        {"btnCoin", cWidgetUse::Button},
        {"imgProcessBar", cWidgetUse::Image},
        {"processBar", cWidgetUse::LoadingBar},
        {"bmlTimer", cWidgetUse::BitmapLabel},
        {"bmlLevel", cWidgetUse::BitmapLabel},
        {"bmlScore", cWidgetUse::BitmapLabel},
        {"bmlLife", cWidgetUse::BitmapLabel},
        {"bmlCoin", cWidgetUse::BitmapLabel},
        {"btnHintItem", cWidgetUse::Button},
        {"btnTimeItem", cWidgetUse::Button},
        {"btnSwapItem", cWidgetUse::Button},
    };
    static constexpr const char* EFFECT_FILE = "matching_effect/matching_effect.ExportJson";
    static constexpr std::string_view ANIMATIONS[] = {EFFECT_FILE};

    static constexpr int PATH_TAG = 2222; ///< every drawn path segment
    static constexpr int BACKGROUND_Z = -1000; ///< the background picture, under everything
    static constexpr int PATH_Z = 10; ///< under the tiles, over the background
    static constexpr int MARKER_Z = 100; ///< markers and effects over the tiles
    /// The layout's bars and buttons (the layout without its background): over the board, its
    /// paths, markers and bursts, so that a path through the ring never crosses a number.
    static constexpr int HUD_Z = 1000;
    static constexpr int NOTICE_Z = 1100; ///< a refusal's short message
    static constexpr int CARD_Z = 1200; ///< the level card, over everything but the key focus
    static constexpr float NOTICE_SECONDS = 1.5f;
    static constexpr float CARD_SECONDS = 1.5f;
    static constexpr const char* REFUSAL_SOUND = "sounds/sfxWrong.wav";
    static constexpr int HINT_ITEM_PRICE = 10;
    static constexpr int TIME_ITEM_PRICE = 20;
    static constexpr int AUTO_HINT_MS = 5000; ///< level 1 shows the hint after this long idle

    bool init() override;
    void onEnter() override;
    void onExit() override;

    /// Rebuilds all 112 tile sprites from the board.
    void redrawTiles();
    /// Writes level, score, lives and coins into their labels and clears the campaign's dirty mark.
    void updateText();
    /// Adds one green segment of radius 2 at z 10 with `tag`.
    static void drawLine(eng::Node* layer, float x1, float y1, float x2, float y2, int tag);

    bool onTouchBegan(const eng::Touch& touch) override;
    void onKeyPressed(eng::KeyCode key) override;

    /// Whether the card naming the level's slide is on show (the level's clock waits).
    bool isLevelCardShown() const { return m_pCard != nullptr; }
    /// The tiles still on their way: (the cell each left, the cell it goes to), cells numbered
    /// row by row from the lower left (column + 14 row).
    std::vector<std::pair<int, int>> tileMoves() const { return m_motion.moves(); }
    /// Where the board stands on screen: centred on the window when the scene opened.
    const cBoardView& boardView() const override { return m_view; }

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;
    void onFrame(float dt) override;

    // What a game played like a campaign level (the daily board) does in its own way.

    /// The board the scene plays: the campaign's board engine.
    virtual cKovalo* playBoard();
    /// The level, score, lives and clock the scene shows: the campaign's.
    virtual cCampaignRun* playRun();
    /// The board's clock, once a frame: the level timer.
    virtual void tickBoard();
    /// What a touch's pair did (nothing when it tested none) counts for the game under way.
    virtual void applyTouch(const std::optional<cTake>& take);
    /// The full time of the timer bar.
    virtual int fullSeconds() const;
    /// Whether a new deal starts with the card naming the level and its slide.
    virtual bool showsLevelCard() const { return true; }
    /// The items, once the scene has checked that the player can pay for them (and that no
    /// hint is on show already).
    virtual bool useHint();
    virtual bool useTime();
    virtual bool useSwap();
    virtual void pause();
    /// The level screen is over: the continue screen after a loss, level complete after a win.
    virtual bool leaveWhenOver();
    void placeSelectionMarkers();
    void updateHint();
    void updateTimer();
    /// A short message above the item buttons, and the refusal sound.
    void refuse(const char* textId, std::string_view button);

    cKovalo* m_pBoard = nullptr;
    cBoardView m_view;
    cCampaignRun* m_pRun = nullptr;

private:
    /// Items look as they work: dim when the player cannot pay (or the hint is already on show).
    void updateItems();
    void showLevelCard();
    void closeLevelCard();
    void drawPath(const cTake& take);
    void showEffect(int index, int x, int y);
    /// Tile picture of a kind in the current theme ("11/a5.png" for kind 4 of theme 11).
    static std::string tilePicture(int kind);

    std::array<eng::RefPtr<eng::anim::Armature>, 2> m_pEffects;
    std::array<eng::RefPtr<eng::Sprite>, 2> m_pSelection;
    std::array<eng::RefPtr<eng::Sprite>, 2> m_pHint;
    /// The path of the last pair taken while it is on screen (21 frames, the one whose touch
    /// drew it included: touches come before the updates of a frame).
    cPathLines m_path;
    eng::RefPtr<eng::Node> m_pNotice;
    float m_fNoticeLeft = 0;
    eng::RefPtr<eng::Node> m_pCard;
    float m_fCardLeft = 0;
    cTileMotion m_motion;
};
