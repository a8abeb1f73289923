// The continue screen.
#include "campaign/Scene_SaveMe.h"
#include "campaign/cCampaignEconomy.h"

#include "app/cScreenNames.h"
#include "board/cKovalo.h"
#include "campaign/cCampaignRun.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/cGameKit.h"
#include "network/cGameUser.h"

#include "toolkit/cUtils.h"

#include "engine/core/Clock.h"
#include "engine/platform/PlatformShell.h"
#include "engine/ui/UiHelpers.h"

namespace {

/// The campaign leaderboard; the main menu when the leaderboard is not in the build, so that
/// a campaign that ends here never leaves the player on a screen with nothing left to do.
void openCampaignLeaderboard()
{
    cProfiler::getInstance()->m_iLeaderboardMode = 1;
    if (!cScreen::openScreen(screens::LEADER_BOARD))
        cScreen::openScreen(screens::MAIN_MENU);
}

} // namespace

bool Scene_SaveMe::init()
{
    if (!initScreen(LAYOUT))
        return false;
    fitBar("imgTopBar", 1);
    align("imgLife", 6, 1);
    align("imgCoin", 6, 1);
    const cCampaignRun* run = cCampaignRun::getInstance();
    eng::Node* root = getRoot();
    gamekit::cGameKit::setObjectBitmapText(root, "bmlLevel", run->m_iLevel);
    gamekit::cGameKit::setObjectBitmapText(root, "bmlScore", run->m_iScore);
    gamekit::cGameKit::setObjectBitmapText(root, "bmlLife", run->m_iLife < 0 ? 0 : run->m_iLife);
    gamekit::cGameKit::setObjectBitmapText(root, "bmlCoin", cCampaignEconomy::getInstance()->m_iCoin);
    // Time is tested first, so a level lost with neither time nor lives shows the time offer.
    // buyAndContinue tests in the same order, which keeps the button in step with the panel on
    // show.
    if (run->m_iTime < 1)
        activeAddTimePanel(true);
    else if (run->m_iLife < 1)
        activeAddTimePanel(false);
    // Hiding either dialog also shows pnBoard, so these two calls leave the offer as what the
    // player sees first.
    activeDialogRating(false);
    activeDialogAds(false);
    gamekit::cGameKit::stopMusic();
    gamekit::cGameKit::playMusic("sounds/musLose.wav", false);
    cProfiler::getInstance()->m_iBestScore = run->m_iScore;
    cSavedProgress::getInstance()->save();
    return true;
}

void Scene_SaveMe::activeAddTimePanel(bool time)
{
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnAddTime", time);
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnAddLife", !time);
}

void Scene_SaveMe::activeDialogRating(bool show)
{
    if (show)
        gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnAds", false); // one dialog at a time
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnRating", show);
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnBoard", !show);
}

void Scene_SaveMe::activeDialogAds(bool show)
{
    eng::Node* root = getRoot();
    if (show) {
        // Advertisements only where the shell can show one; otherwise the daily gift says what
        // it is, or that today's is taken (then one button closes the dialog).
        const bool ads = eng::platformShell().canShowAds();
        // Exactly one of the three texts is shown: the ad offer where ads can be shown, else the
        // gift while today's is open, else the word that it is taken.
        const bool gift = !ads && isGiftAvailable();
        eng::ui::setVisible(root, "TXT_ADS_OFFER", ads);
        eng::ui::setVisible(root, "TXT_GIFT_OFFER", gift);
        eng::ui::setVisible(root, "TXT_GIFT_USED", !ads && !gift);
        eng::ui::setVisible(root, "btnAdsYes", ads || gift);
        if (auto* no = find("btnAdsNo")) {
            // A negative value means the position has not been noted yet. It is read on the first
            // showing, before the button is ever moved; read later, it could be the centred
            // position instead of the layout's.
            if (m_fNoButtonX < 0)
                m_fNoButtonX = no->getPositionX();
            const auto* yes = find("btnAdsYes");
            const bool alone = !ads && !gift && yes;
            // A lone button goes midway between the two places: with "Yes" at 100 and "No" at 300
            // it stands at 200, and a later showing with both buttons puts it back at 300. If the
            // layout has no "Yes", the button stays where it was.
            no->setPositionX(alone ? (yes->getPositionX() + m_fNoButtonX) / 2 : m_fNoButtonX);
            eng::ui::setText(no, "TXT_NO", cUtils::getText(alone ? "TXT_OK" : "TXT_NO"));
        }
    }
    gamekit::cGameKit::setObjectLayoutVisible(root, "pnAds", show);
    gamekit::cGameKit::setObjectLayoutVisible(root, "pnBoard", !show);
}

int64_t Scene_SaveMe::today()
{
    // Whole days by integer division, so the day changes at a fixed moment and not 24 hours after
    // the last gift: second 86,399 is day 0 and second 86,400 is day 1.
    return eng::clock().wallSeconds() / 86'400;
}

bool Scene_SaveMe::isGiftAvailable()
{
    return cProfiler::getInstance()->m_iGiftDay != today();
}

void Scene_SaveMe::buyAndContinue()
{
    cCampaignRun* run = cCampaignRun::getInstance();
    // The two purchases are checked one after the other, the second against what the first left.
    // With no time, no lives and 50 coins, time takes 20 and lives take the remaining 30; with 45
    // coins only time is bought, as 25 is too little for lives. The ads dialog never opens
    // together with a purchase of lives, because fewer than 20 coins is also fewer than 30.
    if (run->m_iTime < 1) {
        if (cCampaignEconomy::getInstance()->m_iCoin < TIME_PRICE) {
            activeDialogAds(true);
        } else {
            run->m_iGameState = 0;
            run->useTimeItem();
            // decreaseCoin does not check the balance itself, hence the test above. It also saves
            // through its host, so it comes after the time has been added; the other way round,
            // that save would hold the price paid without the time.
            cCampaignEconomy::getInstance()->decreaseCoin(TIME_PRICE);
            gamekit::cGameKit::playSound("sounds/sfxCoin.wav");
            openScreen(screens::CLASSIC_MODE);
        }
    }
    // Lost on time with no lives left either: one press buys both when the coins are there.
    if (run->m_iLife < 1 && cCampaignEconomy::getInstance()->m_iCoin >= LIVES_PRICE) {
        run->m_iGameState = 0;
        run->m_iLife += LIVES_BOUGHT;
        cCampaignEconomy::getInstance()->decreaseCoin(LIVES_PRICE);
        gamekit::cGameKit::playSound("sounds/sfxCoin.wav");
        openScreen(screens::CLASSIC_MODE);
    }
}

void Scene_SaveMe::giveUp()
{
    cCampaignRun* run = cCampaignRun::getInstance();
    // Both flags are cleared before the save, so the stored campaign is already the one given up.
    run->m_bContinue = false;
    run->board().m_bHintShown = false;
    cSavedProgress::getInstance()->save();
    cGameUser::getInstance()->handleCampaignResult(cProfiler::getInstance()->m_iBestScore);
    openCampaignLeaderboard();
}

bool Scene_SaveMe::onButton(const std::string& name)
{
    cProfiler* profile = cProfiler::getInstance();
    cCampaignEconomy* economy = cCampaignEconomy::getInstance();
    if (name == "btnYes") {
        buyAndContinue();
        return false; // the coins make their own sound
    }
    if (name == "btnNo") {
        if (!profile->m_bRated)
            activeDialogRating(true);
        else
            giveUp();
    } else if (name == "btnRatingYes") {
        profile->m_bRated = true;
        cSavedProgress::getInstance()->saveConfig();
        eng::platformShell().ratingUs();
        economy->increaseCoin(RATING_REWARD);
        gamekit::cGameKit::setObjectBitmapText(getRoot(), "bmlCoin", economy->m_iCoin);
        // Returns to the offer instead of giving up, so the reward can be spent at once: from 0
        // coins, 50 pays for time and lives together.
        activeDialogRating(false);
    } else if (name == "btnRatingNo") {
        giveUp();
    } else if (name == "btnAdsYes") {
        // Asked again at the press, because the answer may have changed since the dialog was
        // opened.
        if (eng::platformShell().canShowAds()) {
            eng::platformShell().showFullScreenAd();
            economy->increaseCoin(ADS_REWARD);
        } else if (isGiftAvailable()) {
            // The day is marked before the coins are given, because increaseCoin saves through its
            // host; no save then runs with the coins added and the day still open. From 0 coins
            // the gift is just enough for one purchase of time.
            profile->m_iGiftDay = today();
            economy->increaseCoin(GIFT_COINS);
            cSavedProgress::getInstance()->saveConfig();
            cSavedProgress::getInstance()->save();
        }
        gamekit::cGameKit::setObjectBitmapText(getRoot(), "bmlCoin", economy->m_iCoin);
        gamekit::cGameKit::playSound("sounds/sfxCoin.wav");
        activeDialogAds(false);
        return false; // the coins make their own sound
    } else if (name == "btnAdsNo") {
        activeDialogAds(false);
    } else {
        return false;
    }
    return true;
}

void Scene_SaveMe::onBackKey()
{
    // A player who has not rated gets the rating dialog instead of leaving, and it replaces the
    // ads dialog if that is open. Pressing the key again there changes nothing; the dialog's
    // buttons lead on.
    if (cProfiler::getInstance()->m_bRated) {
        cCampaignRun::getInstance()->m_bContinue = false;
        cSavedProgress::getInstance()->save();
        openCampaignLeaderboard();
    } else {
        activeDialogRating(true);
    }
    gamekit::cGameKit::playSoundFeedback();
}
