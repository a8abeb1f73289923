// The daily game on the device.
#include "daily/cDailyRun.h"
#include "campaign/cCampaignEconomy.h"

#include "network/cGameUser.h"
#include "network/cMessage.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

namespace {

// Runs one daily game at a time behind a single instance. start() deals the board, tick(),
// useItem(), applyTouch() and notePair() drive it and copy its numbers into m_shown, and finish()
// closes the books once. From there the result goes to the session, and answered() turns the
// server's reply into m_answer, the rank and the saved streak. Play time is a sum of stretches
// between pauses, while the day comes from the wall clock.
std::unique_ptr<cDailyRun> g_instance;

int64_t today()
{
    return daily::dayOfSeconds(eng::clock().wallSeconds());
}

} // namespace

cDailyRun& cDailyRun::instance()
{
    // The handler looks the instance up at each answer instead of capturing it, so it stays valid
    // after reset() has destroyed the old one.
    if (!g_instance)
        g_instance = std::make_unique<cDailyRun>();
    // Answers come on the game's thread, whichever screen is on show (and a new session, as
    // tests make one, hears them too).
    if (cGameUser* session = cGameUser::getInstance(); !session->m_onDaily)
        session->m_onDaily
            = [](int command, int status, cMessage& body) { cDailyRun::instance().answered(command, status, body); };
    return *g_instance;
}

void cDailyRun::reset()
{
    g_instance.reset();
}

void cDailyRun::start()
{
    // The game gets its own count of coins here; useItem() later takes from the purse what that
    // count loses.
    m_game = std::make_unique<daily::cDailyGame>(today(), cCampaignEconomy::getInstance()->m_iCoin);
    // The game's sounds (its screen places the board as the campaign's play scene does).
    m_game->board().setHost(&cKovalo::getInstance()->host());
    m_shown = std::make_unique<cCampaignRun>(m_game->board());
    m_shown->m_iLevel = m_game->board().board().rule();
    m_shown->m_iDealTime = m_shown->m_iLastTick = m_shown->m_iLastMatchTime = cKovalo::nowMillis();
    showGame();
    m_playedMs = 0;
    m_stretchStart = eng::clock().nowMillis();
    // Clearing m_sent lets finish() work again for the new game. m_last and m_lastDay keep the
    // previous game's values until then.
    m_sent = false;
    m_closed = false;
    m_answer = Answer::None;
    m_rank = 0;
}

// Adds the stretch under way to the stored total: with 5000 stored, a stretch begun at 20000 and
// the clock at 23000, it gives 8000. While paused only the stored total counts.
uint32_t cDailyRun::playMs() const
{
    const int64_t stretch = m_stretchStart >= 0 ? eng::clock().nowMillis() - m_stretchStart : 0;
    return m_playedMs + uint32_t(stretch > 0 ? stretch : 0);
}

void cDailyRun::pauseClock()
{
    // The total must be taken before the stretch is marked as ended, or the time since the last
    // resume would be lost. A second pause changes nothing.
    m_playedMs = playMs();
    m_stretchStart = -1;
}

void cDailyRun::resumeClock()
{
    // Resuming a running clock must not move the start of its stretch, which would drop the time
    // already played in it.
    if (m_stretchStart < 0)
        m_stretchStart = eng::clock().nowMillis();
}

bool cDailyRun::tick()
{
    if (!m_game)
        return false;
    if (m_game->over())
        return true;
    // Checked before the game's own time, so a game whose time runs out in the frame where the day
    // changes is closed, not sent.
    if (today() != m_game->day()) {
        // The day's board is closed with the day: its result would count for no day.
        m_game->stop(playMs());
        // Must be set before finish(), which reads it to leave the result unsent and the streak
        // uncounted.
        m_closed = true;
        finish();
        return true;
    }
    if (m_game->tick(playMs()))
        finish();
    showGame();
    return m_game->over();
}

void cDailyRun::showGame()
{
    m_shown->m_iScore = m_game->score();
    m_shown->m_iLife = m_game->lives();
    m_shown->m_iTime = m_game->shownSeconds();
}

daily::Refusal cDailyRun::useItem(daily::Move::Kind kind)
{
    // tick() first brings the game up to the present, so no item is used once the time or the day
    // has run out.
    if (!m_game || tick())
        return daily::Refusal::AfterEnd;
    const int32_t before = m_game->coins();
    const daily::Refusal r = m_game->useItem(playMs(), kind);
    // The purse loses the difference, whatever the item's price: 50 coins before and 30 after take
    // 20.
    if (r == daily::Refusal::None && m_game->coins() < before)
        cCampaignEconomy::getInstance()->decreaseCoin(before - m_game->coins()); // spent is spent, and saved
    if (r == daily::Refusal::None) {
        showGame();
        m_shown->m_bHudDirty = true;
    }
    return r;
}

void cDailyRun::applyTouch()
{
    if (!m_game)
        return;
    m_game->applyTouch();
    showGame();
    // The numbers on show changed: a pair taken, or a life for the reshuffle after it.
    if (const std::optional<cTake>& take = m_game->board().m_touchTake;
        take && (take->taken || (!take->cleared && take->reshuffled)))
        m_shown->m_bHudDirty = true;
}

void cDailyRun::notePair()
{
    if (!m_game)
        return;
    m_game->notePair(playMs());
    showGame();
    if (m_game->over())
        finish();
}

void cDailyRun::finish()
{
    // More than one path leads here, and m_sent makes the first one count and the rest do nothing.
    if (!m_game || m_sent)
        return;
    m_sent = true;
    pauseClock();
    // Copied out of the game, so the result can still be read after start() has replaced m_game.
    m_last = m_game->result();
    m_lastDay = m_game->day();
    if (m_closed) {
        m_answer = Answer::None;
        return;
    }
    cGameUser* session = cGameUser::getInstance();
    if (!session->link().connected || !session->m_bLoggedIn) {
        // Counted here until a server says otherwise; a game the server hears of counts by its word.
        countFinished(m_lastDay);
        m_answer = Answer::Offline;
        return;
    }
    // Set before the send, because answered() drops the reply to a result in any other state.
    m_answer = Answer::Waiting;
    eng::logInfo("daily: " + daily::dayText(m_lastDay) + " ended with " + std::to_string(m_last.score) + " in "
        + std::to_string(m_last.ms) + " ms after " + std::to_string(m_game->moves().size()) + " moves; sent");
    session->handleDailyResult(int32_t(m_lastDay), m_last.score, int32_t(m_last.ms), m_game->startCoins(),
        daily::encodeMoves(m_game->moves()));
}

int32_t cDailyRun::streak() const
{
    const eng::SettingsStore& store = eng::SettingsStore::getInstance();
    const int64_t day = store.getInt64(KEY_STREAK_DAY, -10);
    // Yesterday's streak still stands, as today's game may yet be played: saved for day 100, it
    // shows on day 101 and is 0 on day 102. The default of -10 makes a device with nothing saved
    // read as 0.
    return day >= today() - 1 ? store.getInt(KEY_STREAK, 0) : 0;
}

void cDailyRun::countFinished(int64_t day)
{
    const eng::SettingsStore& store = eng::SettingsStore::getInstance();
    const int64_t last = store.getInt64(KEY_STREAK_DAY, -10);
    // A second game finished on the same day leaves the streak as it is.
    if (last == day)
        return;
    // With 4 saved for day 100, a game of day 101 stores 5; one of day 103 starts again at 1.
    storeStreak(last == day - 1 ? streak() + 1 : 1, day);
}

void cDailyRun::storeStreak(int32_t streak, int64_t day)
{
    eng::SettingsStore& store = eng::SettingsStore::getInstance();
    store.setInt(KEY_STREAK, streak);
    store.setInt64(KEY_STREAK_DAY, day);
    if (!store.flush())
        eng::logOnce("daily.streak-save", eng::LogLevel::Warn, "the daily streak could not be saved");
}

void cDailyRun::answered(int command, int status, cMessage& body)
{
    // The day board's answer carries a streak of its own and is taken whether or not a result is
    // waiting.
    if (command == wire::cmd::DAILY_BOARD) {
        if (status == wire::status::OK && body.hasKey(wire::key::DAY_BOARD_STREAK))
            storeStreak(body.getInt(wire::key::DAY_BOARD_STREAK), body.getInt(wire::key::DAY_BOARD_STREAK_DAY));
        return;
    }
    // After start() has set None, a late answer to the earlier game changes neither the new game's
    // state nor the streak.
    if (m_answer != Answer::Waiting)
        return;
    eng::logInfo("daily: the server answered status " + std::to_string(status)
        + (status == wire::status::OK ? ", place " + std::to_string(body.getInt(wire::key::DAILY_PLACE))
                                      : std::string()));
    switch (status) {
    case wire::status::OK:
        m_answer = Answer::Kept;
        m_rank = body.getInt(wire::key::DAILY_PLACE);
        storeStreak(body.getInt(wire::key::DAILY_STREAK), body.getInt(wire::key::DAILY_STREAK_DAY));
        break;
    case wire::status::REPLAY_REFUSED:
        m_answer = Answer::Refused;
        break;
    case wire::status::WRONG_DAY:
        m_answer = Answer::WrongDay;
        break;
    // Any other status ends the wait too; the rank stays at the 0 set by start().
    default:
        m_answer = Answer::Failed;
        break;
    }
}
