// The battle result screen.
#include "battle/Scene_BattleResult.h"

#include "app/cScreenNames.h"
#include "battle/cBattlePlayers.h"
#include "battle/cBattleScores.h"
#include "campaign/cProfiler.h"
#include "gamekit/System.h"
#include "gamekit/cGameKit.h"
#include "network/cGameUser.h"
#include "toolkit/cEffect.h"
#include "toolkit/cUtils.h"

#include "engine/platform/PlatformShell.h"

namespace {

using gamekit::cGameKit;

} // namespace

// Takes down the banner that the battle scene put up in its init, before the base template builds
// this scene.
eng::RefPtr<eng::Scene> Scene_BattleResult::createScene()
{
    eng::platformShell().hideBanner();
    return cScreenOf<Scene_BattleResult>::createScene();
}

// Fills the panel once from the scores as they stand now; nothing here refreshes it later. A
// layout that fails to load returns false before the music is touched.
bool Scene_BattleResult::init()
{
    if (!initScreen(LAYOUT))
        return false;
    m_pLayout = getRoot();
    align("imgBanner", 5, 1);
    align("imgBoarBG", 5, 2);
    align("btnBack", 6, 3);
    align("btnLeaderBoard", 4, 3);
    align("btnFight", 4, 3);
    // The fanfare follows every battle, won or not.
    cGameKit::stopMusic();
    cGameKit::playMusic(MUSIC, false);
    m_pBoard = cKovalo::getInstance();

    const int mine = cBattleScores::getInstance()->m_iBattleScore;
    const int theirs = cBattleScores::getInstance()->m_iRivalScore;
    const bool quit = cProfiler::getInstance()->m_bBattleQuit;
    const bool won = theirs < mine;
    const bool lost = mine < theirs;
    // Equal scores leave both flags false, which is the draw. A battle that was quit replaces only
    // this title: the rows below are still ordered by score.
    const char* outcome = won ? "bmlResultWin" : (lost ? "bmlResultLose" : "bmlResultEqual");
    cGameKit::setObjectBitmapText(m_pLayout, "bmlResult", cUtils::getText(quit ? "bmlResultQuit" : outcome));

    const std::string myName = battleplayers::myName();
    const std::string rivalName = battleplayers::rivalName();
    // The winner (or, in a draw, the local player) takes the first row.
    const int first = lost ? theirs : mine;
    const int second = lost ? mine : theirs;
    // A side without points earns nothing; otherwise a decided battle pays 3 and 1, and a draw 2
    // each. So 12 to 8 gives 3 and 1, 6 to 0 gives 3 and 0, 8 to 8 gives 2 and 2, and 0 to 0 gives
    // nothing to either.
    const int firstReward = first > 0 ? (won || lost ? 3 : 2) : 0;
    const int secondReward = second > 0 ? (won || lost ? 1 : 2) : 0;
    cGameKit::setObjectBitmapText(m_pLayout, "bmlPlayerScore1", first);
    cGameKit::setObjectBitmapText(m_pLayout, "bmlPlayerScore2", second);
    cGameKit::setObjectBitmapText(m_pLayout, "bmlName1", lost ? rivalName : myName);
    cGameKit::setObjectBitmapText(m_pLayout, "bmlName2", lost ? myName : rivalName);
    cGameKit::setObjectBitmapText(m_pLayout, "bmlReward1", firstReward);
    cGameKit::setObjectBitmapText(m_pLayout, "bmlReward2", secondReward);
    // The local player's reward when the battle could not go on.
    if (quit) {
        // Overwrites the number set just above, so it has to come after it. The local player is in
        // the second row only after a loss.
        const char* reward = lost ? "bmlReward2" : "bmlReward1";
        cGameKit::setObjectBitmapText(m_pLayout, reward, cUtils::getText("bmlResultQuit"));
        if (eng::ui::Widget* text = find(reward)) {
            // The width as drawn, scale included. A text that is too wide shrinks by the ratio, so
            // with a limit of 100 a width of 200 halves the scale; a narrower one keeps its size.
            const float width = text->getContentSize().width * text->getScaleX();
            if (width > REWARD_WIDTH)
                text->setScale(text->getScaleX() * REWARD_WIDTH / width);
        }
    }
    // The places are fixed, so a draw also shows 1 and 2.
    cGameKit::setObjectBitmapText(m_pLayout, "bmlPosition1", 1);
    cGameKit::setObjectBitmapText(m_pLayout, "bmlPosition2", 2);
    return true;
}

void Scene_BattleResult::onEnter()
{
    const int mine = cBattleScores::getInstance()->m_iBattleScore;
    const int theirs = cBattleScores::getInstance()->m_iRivalScore;
    const cProfiler* profile = cProfiler::getInstance();
    // Only a win starts the effect; a draw or a loss goes without.
    if (mine > theirs) {
        cEffect* effect = cEffect::getInstance();
        effect->enter(profile->m_bMusic ? 17 : 10);
        effect->attachTo(m_pLayout);
    }
    // A battle in which the player took no pair, or that could not go on, reports nothing.
    if (mine > 0 && !profile->m_bBattleQuit)
        cGameUser::getInstance()->handleBattleResult();
    // Each entry restarts the wait for the full-screen ad, which onFrame then shows once.
    m_bAdShown = false;
    m_iEnterTime = gamekit::System::currentTimeMillis();
}

// The ad delay is measured on the system clock, not by adding up frame times, so the frame rate
// does not change it.
void Scene_BattleResult::onFrame(float)
{
    cEffect::getInstance()->update();
    if (!m_bAdShown && gamekit::System::currentTimeMillis() - m_iEnterTime > AD_DELAY_MS) {
        eng::platformShell().showFullScreenAd();
        m_bAdShown = true;
    }
}

// The session is told of the quit first, whichever button was pressed, and only then does the
// screen change.
bool Scene_BattleResult::onButton(const std::string& name)
{
    cGameUser::getInstance()->handleBattleQuit();
    if (name == "btnBack") {
        openScreen(screens::MAIN_MENU);
    } else if (name == "btnFight") {
        openScreen(screens::SEARCH);
    } else if (name == "btnLeaderBoard") {
        // Before the screen is built: it reads which board to open on.
        cProfiler::getInstance()->m_iLeaderboardMode = LEADERBOARD_BATTLE;
        openScreen(screens::LEADER_BOARD);
    }
    return true;
}

// Leaves the same way as btnBack, with the feedback sound added.
void Scene_BattleResult::onBackKey()
{
    cGameUser::getInstance()->handleBattleQuit();
    openScreen(screens::MAIN_MENU);
    cGameKit::playSoundFeedback();
}
