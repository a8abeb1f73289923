// The daily game's result.
#include "daily/Scene_DailyResult.h"
#include "campaign/cCampaignEconomy.h"
#include "campaign/cCampaignRun.h"

#include "app/cScreenNames.h"
#include "campaign/cProfiler.h"
#include "daily/cDailyRun.h"
#include "gamekit/cGameKit.h"
#include "toolkit/cUtils.h"

namespace {

/// A text with its "%d" replaced by `n`.
std::string withNumber(const char* id, int n)
{
    std::string text = cUtils::getText(id);
    // Only the first "%d" is replaced; a text without one comes back unchanged.
    if (const auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(n));
    return text;
}

/// Seconds with one decimal, as the day board shows a time.
std::string secondsText(uint32_t ms)
{
    // Both divisions cut off instead of rounding: 83456 ms gives 83 and 456 / 100 = 4, so "83.4
    // s", and 59999 ms gives "59.9 s", not "60.0 s".
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

} // namespace

bool Scene_DailyResult::init()
{
    if (!initScreen(LAYOUT))
        return false;
    align("pnBoard", 5, 2);
    align("imgTopBar", 4, 1);
    align("imgLife", 6, 1);
    align("imgCoin", 6, 1);
    eng::Node* root = getRoot();
    const cDailyRun& run = cDailyRun::instance();
    const daily::Result& result = run.lastResult();
    gamekit::cGameKit::setObjectBitmapText(root, "bmlScoreValue", result.score);
    gamekit::cGameKit::setObjectBitmapText(root, "bmlTimeValue", secondsText(result.ms));
    // The top bar shows the campaign as it stands: the daily game took only its coins.
    const cCampaignRun* campaign = cCampaignRun::getInstance();
    gamekit::cGameKit::setObjectBitmapText(root, "bmlLevel", campaign->m_iLevel);
    gamekit::cGameKit::setObjectBitmapText(root, "bmlScore", campaign->m_iScore);
    // A lost campaign can hold -1 lives, which is shown as 0.
    gamekit::cGameKit::setObjectBitmapText(root, "bmlLife", campaign->m_iLife < 0 ? 0 : campaign->m_iLife);
    gamekit::cGameKit::setObjectBitmapText(root, "bmlCoin", cCampaignEconomy::getInstance()->m_iCoin);
    // First fill of the answer and streak labels; onFrame repeats the call so that a later answer
    // replaces this one.
    showAnswer();
    gamekit::cGameKit::stopMusic();
    gamekit::cGameKit::playMusic(result.cleared ? "sounds/musWin.wav" : "sounds/musLose.wav", false);
    return true;
}

void Scene_DailyResult::showAnswer()
{
    const cDailyRun& run = cDailyRun::instance();
    const int answer = int(run.answer());
    // This runs every frame, so the labels are rewritten only when the answer differs from the one
    // last shown. Rank, streak and the day-end state are read only at such a change; a new value
    // in one of them alone does not reach the screen.
    if (answer == m_iShownAnswer)
        return;
    m_iShownAnswer = answer;
    std::string text;
    switch (run.answer()) {
    case cDailyRun::Answer::Kept:
        text = withNumber("TXT_DAILY_KEPT", run.rank());
        break;
    case cDailyRun::Answer::Waiting:
        text = cUtils::getText("TXT_DAILY_WAITING");
        break;
    case cDailyRun::Answer::Refused:
        text = cUtils::getText("TXT_DAILY_REFUSED");
        break;
    case cDailyRun::Answer::WrongDay:
        text = cUtils::getText("TXT_DAILY_WRONG_DAY");
        break;
    case cDailyRun::Answer::Offline:
        text = cUtils::getText("TXT_DAILY_OFFLINE");
        break;
    case cDailyRun::Answer::Failed:
        text = cUtils::getText("TXT_DAILY_FAILED");
        break;
    case cDailyRun::Answer::None:
        // With no answer to report, the label is emptied unless the day's end closed the game.
        text = run.closedByDayEnd() ? cUtils::getText("TXT_DAILY_CLOSED") : std::string();
        break;
    }
    gamekit::cGameKit::setObjectBitmapText(getRoot(), "bmlAnswer", text);
    gamekit::cGameKit::setObjectBitmapText(getRoot(), "bmlDailyStreak", withNumber("TXT_DAILY_STREAK", run.streak()));
}

void Scene_DailyResult::onFrame(float)
{
    showAnswer(); // the server's answer comes a moment later
}

bool Scene_DailyResult::onButton(const std::string& name)
{
    if (name == "btnAgain") {
        // The new game is started before the play scene opens, since Scene_DailyMode::init starts
        // one itself only when the run has none.
        cDailyRun::instance().start();
        openScreen(screens::DAILY_MODE);
    } else if (name == "btnBoard") {
        // Set before the screen opens, because the leaderboard takes the board it opens on from
        // this field.
        cProfiler::getInstance()->m_iLeaderboardMode = 3; // the day board
        openScreen(screens::LEADER_BOARD);
    } else if (name == "btnMenu") {
        openScreen(screens::MAIN_MENU);
    }
    // Every button name gives true, including one that matches no branch.
    return true;
}

void Scene_DailyResult::onBackKey()
{
    // Leads to the same place as btnMenu, but the feedback sound is played here explicitly.
    openScreen(screens::MAIN_MENU);
    gamekit::cGameKit::playSoundFeedback();
}
