// The level-complete screen.
#include "campaign/Scene_LevelComplete.h"
#include "campaign/cCampaignEconomy.h"

#include "app/cScreenNames.h"
#include "board/cKovalo.h"
#include "campaign/cCampaignRun.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/System.h"
#include "gamekit/cGameKit.h"
#include "network/cGameUser.h"
#include "toolkit/cEffect.h"
#include "toolkit/cUtils.h"

#include "engine/platform/PlatformShell.h"
#include "engine/ui/UiHelpers.h"

// Shows the result of a won level and leads on to the next. init fills the labels, raises the best
// score and saves; onEnter then reports that best score, so it relies on init having run. Each
// frame moves the fireworks and, once the delay since entry has passed, asks for a single
// full-screen ad. The continue button and the back key share activeNextAction, which either swaps
// in the rating dialog or moves on, while both answers in the dialog go straight to
// activeNextLevel.
bool Scene_LevelComplete::init()
{
    if (!initScreen(LAYOUT))
        return false;
    align("pnBoard", 5, 2);
    fitBar("imgTopBar", 1);
    align("imgLife", 6, 1);
    align("imgCoin", 6, 1);
    align("pnRating", 5, 2);
    eng::Node* root = getRoot();
    eng::ui::setPicture(root, "imgWinBanner",
        std::string("gfx/localize/imgWin_") + cUtils::getLanguageName(cUtils::getCurrentLanguage()) + ".png");

    const cCampaignRun* run = cCampaignRun::getInstance();
    cProfiler* profile = cProfiler::getInstance();
    // Used for the total label and the best score only; the run keeps its score without the bonus.
    // With 1200 points and a time of 85 the total reads 1285, while bmlScoreValue and bmlScore
    // still read 1200.
    const int total = run->m_iScore + run->m_iTime;
    gamekit::cGameKit::setObjectBitmapText(root, "bmlWinLevelValue", std::to_string(run->m_iLevel) + "/40");
    gamekit::cGameKit::setObjectBitmapText(root, "bmlScoreValue", run->m_iScore);
    // The time bonus is added to the score when the next level is dealt.
    gamekit::cGameKit::setObjectBitmapText(root, "bmlBonusValue", run->m_iTime);
    gamekit::cGameKit::setObjectBitmapText(root, "bmlTotalScoreValue", total);
    if (profile->m_iBestScore < total)
        profile->m_iBestScore = total;
    cSavedProgress::getInstance()->save();

    gamekit::cGameKit::setObjectBitmapText(root, "bmlLevel", run->m_iLevel);
    gamekit::cGameKit::setObjectBitmapText(root, "bmlScore", run->m_iScore);
    // A count below zero is shown as 0.
    gamekit::cGameKit::setObjectBitmapText(root, "bmlLife", run->m_iLife < 0 ? 0 : run->m_iLife);
    gamekit::cGameKit::setObjectBitmapText(root, "bmlCoin", cCampaignEconomy::getInstance()->m_iCoin);

    cEffect* fireworks = cEffect::getInstance();
    fireworks->enter(profile->m_bMusic ? FIREWORKS_WITH_MUSIC : FIREWORKS_WITHOUT_MUSIC);
    fireworks->attachTo(root);

    activeDialogRating(false);
    gamekit::cGameKit::stopMusic();
    gamekit::cGameKit::playMusic("sounds/musWin.wav", false);
    return true;
}

void Scene_LevelComplete::onEnter()
{
    cScreen::onEnter();
    cGameUser::getInstance()->handleCampaignResult(cProfiler::getInstance()->m_iBestScore);
    // Stamped on entry so that the ad delay does not include the time spent building the screen.
    // The field starts at 0, so without this the first frame would find the delay long past.
    m_iEntryTime = gamekit::System::currentTimeMillis();
}

void Scene_LevelComplete::onFrame(float)
{
    cEffect::getInstance()->update();
    if (!m_bAdRequested && gamekit::System::currentTimeMillis() - m_iEntryTime >= AD_DELAY_MS) {
        // Set before the call, so no later frame can ask for a second ad.
        m_bAdRequested = true;
        eng::platformShell().showFullScreenAd();
    }
}

void Scene_LevelComplete::activeDialogRating(bool show)
{
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnRating", show);
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnBoard", !show);
}

void Scene_LevelComplete::activeNextAction()
{
    cProfiler* profile = cProfiler::getInstance();
    // On the 4th, 7th, 10th ... level completed by a player who has not rated the game.
    if (!profile->m_bRated && profile->m_iRatingCount > 0 && profile->m_iRatingCount % 3 == 0)
        activeDialogRating(true);
    else
        activeNextLevel();
    // Raised after the test, so the test sees the earlier presses: 0, 1 and 2 move on, and 3 asks
    // on the fourth. The test for a count above zero is needed because 0 % 3 is 0 too.
    profile->m_iRatingCount += 1;
    cSavedProgress::getInstance()->saveConfig();
}

void Scene_LevelComplete::activeNextLevel()
{
    cCampaignRun* run = cCampaignRun::getInstance();
    if (run->m_iLevel >= cKovalo::LEVEL_COUNT) {
        // The level stays won: the next start from the main menu deals level 1, score and
        // lives kept. Without the leaderboard in the build the campaign ends on the main menu.
        cProfiler::getInstance()->m_iLeaderboardMode = 1;
        if (!openScreen(screens::LEADER_BOARD))
            openScreen(screens::MAIN_MENU);
        return;
    }
    // The deal has to come before the screen change, because the play screen shows whatever board
    // it finds.
    run->setNewGame();
    openScreen(screens::CLASSIC_MODE);
}

bool Scene_LevelComplete::onButton(const std::string& name)
{
    if (name == "btnYes") {
        activeNextAction();
    } else if (name == "btnRatingYes") {
        cProfiler::getInstance()->m_bRated = true;
        // The mark is saved before the shell is called, so it is kept even if the player does not
        // come back from there.
        cSavedProgress::getInstance()->saveConfig();
        eng::platformShell().ratingUs();
        cCampaignEconomy::getInstance()->increaseCoin(RATING_REWARD);
        activeNextLevel();
    } else if (name == "btnRatingNo") {
        activeNextLevel();
    }
    return true;
}

void Scene_LevelComplete::onBackKey()
{
    // With the rating dialog open this moves on to the next level, because the count has already
    // left the multiple of three: 3 opened the dialog and became 4.
    activeNextAction();
    gamekit::cGameKit::playSoundFeedback();
}
