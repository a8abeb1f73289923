// The server's storage interface, and the periods of the campaign board. The SQLite store is
// the embedded default; the PostgreSQL store lets several server instances share one database.
// Every write is committed before it returns (or, inside a batch, when the batch ends), so what
// a reply acknowledges survives a crash. A store is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace srv {

struct UserRecord {
    int32_t id = 0;
    std::string name; ///< display name, empty until the player chose one
    std::string sessionHash; ///< hex SHA-256 of the session text of the last confirmed login; empty: none
};

/// One line of a leaderboard.
struct BoardLine {
    int32_t userId = 0;
    std::string name;
    int32_t score = 0;
    int32_t millis = 0; ///< the daily board: ms of play the result took (ties go to the faster)
};

struct BoardResult {
    std::vector<BoardLine> top; ///< best first, at most the limit asked for
    int32_t ownRank = 0; ///< 1-based rank of the asking player; 0 when not ranked
    int32_t ownScore = 0; ///< the asking player's score; 0 when not ranked
    int32_t ownMillis = 0; ///< the daily board: the asking player's time; 0 when not ranked
};

/// Campaign board periods, numbered as the client's key 12.
enum class Period : int { Day = 0, Week = 1, Month = 2, All = 3 };

/// First second (UTC, Unix time) of the period that holds `wallSeconds`: the day from 00:00,
/// the week from Monday 00:00, the month from its first day 00:00; 0 for all time.
int64_t periodStart(Period period, int64_t wallSeconds);

/// Days in a row with a result up to `today`, from the latest first (`days` as dailyDays gives
/// them): a run that ended yesterday still counts, since today may still come.
int32_t dailyStreak(const std::vector<int64_t>& days, int64_t today);

class Store {
public:
    virtual ~Store() = default;

    /// A new player with a new positive id and an empty name. A store may keep it in memory
    /// until the first write that concerns it (the SQLite store does: a login then costs one
    /// transaction, at its confirmation), so an id handed out but never written can be handed
    /// out again after a restart; it never held a session, so nobody could log in with it.
    virtual std::optional<UserRecord> createUser(int32_t deviceId, int64_t wallSeconds) = 0;
    virtual std::optional<UserRecord> findUser(int32_t id) = 0;
    /// Replaces the session hash of a confirmed login.
    virtual bool setSessionHash(int32_t id, const std::string& hash, int64_t wallSeconds) = 0;
    struct Confirmation {
        std::optional<UserRecord> user; ///< none: no such player (any more)
        bool failed = false; ///< the player is there but the session could not be stored
    };
    /// A confirmed login: the session hash stored and the player's record, in one step where the
    /// store can (one round trip to a database server instead of two).
    virtual Confirmation confirmLogin(int32_t id, const std::string& hash, int64_t wallSeconds)
    {
        Confirmation c{findUser(id)};
        c.failed = c.user && !setSessionHash(id, hash, wallSeconds);
        if (c.user && !c.failed)
            c.user->sessionHash = hash;
        return c;
    }
    /// Deletes up to `limit` players created before `createdBefore` whose login was never
    /// confirmed (no session hash); the number deleted, or -1 when the store cannot.
    virtual int dropUnconfirmedUsers(int64_t createdBefore, int limit)
    {
        (void)createdBefore;
        (void)limit;
        return -1;
    }
    virtual bool setName(int32_t id, const std::string& name) = 0;

    /// Records a campaign result; the player's best of each period containing `wallSeconds` rises
    /// to it when it is higher.
    virtual bool addCampaignScore(int32_t id, int32_t score, int64_t wallSeconds) = 0;
    /// The campaign board of the period that holds `wallSeconds`: best score per player.
    virtual std::optional<BoardResult> campaignBoard(Period period, int64_t wallSeconds, int32_t self, int limit) = 0;

    /// Adds reward points to the battle board.
    virtual bool addBattlePoints(int32_t id, int32_t points, int64_t wallSeconds) = 0;
    virtual std::optional<BoardResult> battleBoard(int32_t self, int limit) = 0;

    // The daily board (days numbered from 1970-01-01 UTC). A store without it fails them.

    /// Records a daily result that the server replayed; the player's best of the day rises to
    /// it when it is higher, or as high and faster. True when stored (a lesser result is no fault).
    virtual bool addDailyResult(int32_t id, int64_t day, int32_t score, int32_t millis, int64_t wallSeconds)
    {
        (void)id, (void)day, (void)score, (void)millis, (void)wallSeconds;
        return false;
    }
    /// The day's board: each player's best, higher scores first, then faster, then earlier.
    virtual std::optional<BoardResult> dailyBoard(int64_t day, int32_t self, int limit)
    {
        (void)day, (void)self, (void)limit;
        return std::nullopt;
    }
    /// The days with a result before `today` included, the latest first, at most `limit`.
    virtual std::optional<std::vector<int64_t>> dailyDays(int32_t id, int64_t today, int limit)
    {
        (void)id, (void)today, (void)limit;
        return std::nullopt;
    }

    /// Writes everything to the main database file (the store stays usable).
    virtual bool flush() = 0;
    /// Whether the store's calls mostly wait for a database server over the network (and not
    /// for this machine's CPU and disk).
    virtual bool remote() const { return false; }

    /// How a batch ended.
    enum class BatchEnd {
        Committed, ///< every write of the batch is stored
        RolledBack, ///< none is (a write in it failed, or the commit): the store is as before
        Unknown, ///< the commit was sent but its answer lost: stored or not, nobody can tell
    };
    /// Opens a transaction that holds the writes that follow until endBatch, so that they commit
    /// together; false when the store cannot (each write then commits on its own). Inside a
    /// batch a write that returns true is stored only once endBatch says Committed.
    virtual bool beginBatch() { return false; }
    virtual BatchEnd endBatch() { return BatchEnd::Committed; }
};

/// Opens (creating when missing) the SQLite store at `path`; none with `error` set on failure.
std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& error);

/// Whether the database setting names a PostgreSQL server ("postgresql://..." or "postgres://...").
bool isPostgresAddress(const std::string& database);
/// Connects to the PostgreSQL server at `url` (a libpq connection URI) and brings its schema to
/// this server's version; none with `error` set on failure (the password is never in it).
std::unique_ptr<Store> openPostgresStore(const std::string& url, std::string& error);
/// The PostgreSQL store for an address, else the SQLite store of that file.
std::unique_ptr<Store> openStore(const std::string& database, std::string& error);

} // namespace srv
