// The daily game on the device: the day's board under way (a daily::cDailyGame with its own
// generator, so the campaign's board and progress are never touched), its clock of play that
// stops while the game is paused, the result sent to the server with the record of moves and
// the server's answer, and the streak shown beside the menu's Daily button.
#pragma once

#include "board/cDaily.h"
#include "campaign/cCampaignRun.h"

#include <cstdint>
#include <memory>

class cMessage;

class cDailyRun {
public:
    /// Saved keys of the streak as the server last told it (or as counted on the device).
    static constexpr const char* KEY_STREAK = "daily_streak";
    static constexpr const char* KEY_STREAK_DAY = "daily_streak_day";

    /// What became of a finished game's result.
    enum class Answer {
        None, ///< nothing sent (no game, or it was closed by the end of the day)
        Waiting, ///< sent, no answer yet
        Kept, ///< replayed and ranked
        Refused, ///< the server's replay did not end on it
        WrongDay, ///< the day had ended on the server
        Offline, ///< not connected: it was not sent
        Failed, ///< the server could not store it
    };

    static cDailyRun& instance();
    /// Forgets everything held in memory (tests).
    static void reset();

    /// Deals today's board (UTC) with the campaign's coins and starts its clock.
    void start();
    bool running() const { return m_game && !m_game->over(); }
    daily::cDailyGame* game() { return m_game.get(); }
    /// The game as the campaign's play scene shows it: the rule as its level, its score, lives
    /// and seconds, kept equal to the game's after every touch, tick and item.
    cCampaignRun* shown() { return m_shown.get(); }

    /// Ms of play so far (pauses excluded).
    uint32_t playMs() const;
    void pauseClock();
    void resumeClock();

    /// A frame: ends the game at the end of its time, or closes it when the UTC day ended
    /// under it. True when the game is over (then finish has been called).
    bool tick();
    /// An item through the game's rules; its coins are spent from the campaign's purse too.
    daily::Refusal useItem(daily::Move::Kind kind);
    /// What the board's last touch's pair did counts for the game (points, a life, the end).
    void applyTouch();
    /// The touch at `ms` removed a pair: recorded, and the game ended when it was the last.
    void notePair();

    /// Sends the result of the game that just ended (once).
    void finish();
    Answer answer() const { return m_answer; }
    int32_t rank() const { return m_rank; }
    bool closedByDayEnd() const { return m_closed; }
    /// The last game's result (valid after it ended).
    const daily::Result& lastResult() const { return m_last; }
    int64_t lastDay() const { return m_lastDay; }

    /// Days in a row finished, as of today (0 once a day was missed).
    int32_t streak() const;

    /// An answer of the server to 40 or 41.
    void answered(int command, int status, cMessage& body);

private:
    /// The streak after a day's game was finished without a server to tell.
    void countFinished(int64_t day);
    void storeStreak(int32_t streak, int64_t day);
    /// The shown numbers from the game's.
    void showGame();

    std::unique_ptr<daily::cDailyGame> m_game;
    std::unique_ptr<cCampaignRun> m_shown;
    uint32_t m_playedMs = 0; ///< before the current stretch of play
    int64_t m_stretchStart = -1; ///< eng::clock ms of the stretch under way; -1 while paused
    bool m_sent = false;
    bool m_closed = false;
    Answer m_answer = Answer::None;
    int32_t m_rank = 0;
    daily::Result m_last;
    int64_t m_lastDay = 0;
};
