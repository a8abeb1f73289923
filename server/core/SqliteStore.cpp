// The SQLite store: WAL journal, prepared statements only, one transaction per write; checked
// when opened (writable, SQLite's quick check) and shut for good at the first sign of damage.
// A new player is written with its first write (for a login, the session of its confirmation),
// so a login costs one transaction and a login that is never confirmed leaves no row; its id
// comes from a block that the store takes from the AUTOINCREMENT sequence 64 at a time, so ids
// stay unique across restarts and across servers that share the file.
// synchronous=NORMAL in WAL mode keeps every committed transaction across a crash of the
// server process (kill -9); only a power loss may take back the last ones.
#include "server/core/ReservedPlayers.h"
#include "server/core/Store.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <deque>
#include <unordered_map>

namespace srv {

// Keeps players, scores and boards in one SQLite file over a single connection, and works out when
// the UTC day, week or month of a score began. openSqliteStore checks the file and prepares the
// statements, which the methods reuse through Use. createUser only reserves an id; the first
// write, through withUser or addCampaignScore, inserts the player's row in the same transaction.
// Between beginBatch and endBatch, begin and finish leave the transaction open, and endBatch
// commits it or rolls it back. Failed steps go to report, which marks an open batch broken and
// shuts the store on damage.
int64_t periodStart(Period period, int64_t wallSeconds)
{
    using namespace std::chrono;
    // Integer division rounds toward zero, so times before 1970 are shifted to round down: -1
    // gives (-1 - 86399) / 86400 = -1, the day before the epoch, where plain division would give
    // 0.
    const int64_t day = wallSeconds >= 0 ? wallSeconds / 86400 : (wallSeconds - 86399) / 86400;
    switch (period) {
    case Period::Day:
        return day * 86400;
    case Period::Week: {
        // Day 0 (1970-01-01) was a Thursday: (day + 3) mod 7 is 0 on Mondays.
        const int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
        // Day 10, a Sunday, gives (10 + 3) % 7 = 6, so its week starts on day 4, at 345600
        // seconds. The added 7 and the second remainder keep the value within 0 to 6 for negative
        // days.
        return (day - sinceMonday) * 86400;
    }
    case Period::Month: {
        // Months differ in length, so this goes through the calendar date: 15 February 1970 is day
        // 45, the first of its month is day 31, and the result is 2678400 seconds.
        const year_month_day ymd{sys_days{days{day}}};
        const sys_days first{ymd.year() / ymd.month() / 1};
        return int64_t(first.time_since_epoch().count()) * 86400;
    }
    case Period::All:
        // One fixed start gives each player a single all-time row in campaign_best, since the
        // start is part of its key.
        return 0;
    }
    return 0;
}

namespace {

// StmtPtr owns its statement: resetting or dropping the pointer finalizes it.
struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// sqlite3_close_v2 accepts a connection that still has open statements and puts off the real
// closing until the last one is finalized.
struct DbDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

/// A prepared statement in use: binds, steps, and resets itself when it leaves scope.
class Use {
public:
    // Borrows the statement; the StmtPtr that owns it must outlive this object.
    explicit Use(sqlite3_stmt* s)
        : m_s(s)
    {
    }
    ~Use()
    {
        // Without the reset the next bind would be refused, and a SELECT left on a row would keep
        // its read transaction open. A reset does not clear bound values, hence the second call.
        sqlite3_reset(m_s);
        sqlite3_clear_bindings(m_s);
    }
    // A copy would reset the statement at its own end while the other object may still be stepping
    // through it.
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    Use& bind(int64_t v)
    {
        // SQL parameters count from 1, so the index is raised before use, and the calls must
        // follow the order of the parameters. A numbered one such as ?1 is bound once, however
        // often the SQL repeats it.
        sqlite3_bind_int64(m_s, ++m_index, v);
        return *this;
    }
    Use& bind(const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so v may be gone by the time step() runs.
        sqlite3_bind_text(m_s, ++m_index, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(m_s); }
    // Columns count from 0, unlike parameters, and hold values only after step() returned
    // SQLITE_ROW.
    int64_t integer(int col) const { return sqlite3_column_int64(m_s, col); }
    int columns() const { return sqlite3_column_count(m_s); }
    std::string text(int col) const
    {
        // The text is fetched before its byte count, because fetching may convert the value and
        // change the count. NULL becomes an empty string.
        const auto* p = sqlite3_column_text(m_s, col);
        return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(sqlite3_column_bytes(m_s, col)))
                 : std::string();
    }

private:
    sqlite3_stmt* m_s;
    int m_index = 0;
};

// IF NOT EXISTS lets this run at every start without touching existing tables, which also means
// that a column changed here does not reach a file that already has the table. The rank indexes
// list their columns in the order in which the board queries sort, so a change to one belongs in
// the other too.
const char* SCHEMA = R"(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL DEFAULT '',
    session_hash TEXT NOT NULL DEFAULT '',
    device INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL,
    last_login INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS campaign_results (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL,
    score INTEGER NOT NULL,
    at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS campaign_best (
    period INTEGER NOT NULL,
    start INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    score INTEGER NOT NULL,
    at INTEGER NOT NULL,
    PRIMARY KEY (period, start, user_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS campaign_best_rank ON campaign_best (period, start, score DESC, at, user_id);
CREATE TABLE IF NOT EXISTS battle_points (
    user_id INTEGER PRIMARY KEY,
    points INTEGER NOT NULL,
    at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS battle_points_rank ON battle_points (points DESC, at, user_id);
CREATE INDEX IF NOT EXISTS users_unconfirmed ON users (created) WHERE session_hash = '';
CREATE TABLE IF NOT EXISTS daily_best (
    day INTEGER NOT NULL,
    user_id INTEGER NOT NULL,
    score INTEGER NOT NULL,
    millis INTEGER NOT NULL,
    at INTEGER NOT NULL,
    PRIMARY KEY (day, user_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS daily_best_rank ON daily_best (day, score DESC, millis, at, user_id);
CREATE INDEX IF NOT EXISTS daily_best_user ON daily_best (user_id, day);
CREATE TABLE IF NOT EXISTS server_start (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    at INTEGER NOT NULL
);
)";

/// Primary result codes that say the file is not a sound database.
bool isDamage(int rc)
{
    // Extended result codes carry the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The connection is opened without SQLite's own mutex, so two threads must not use the object at
// the same time. Failures come back as nullopt, false or -1 and are logged where they happen.
class SqliteStore final : public Store {
public:
    bool open(const std::string& path, std::string& error)
    {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(
            path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // Taken over before the result is tested: SQLite normally hands out a connection even when
        // opening fails, and it must still be closed. It is null when there was no memory for it.
        m_db.reset(raw);
        if (rc != SQLITE_OK) {
            error = "cannot open the database " + path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
            return false;
        }
        // A step waits up to 5 seconds for a lock held by another connection before it gives up
        // with SQLITE_BUSY.
        sqlite3_busy_timeout(raw, 5000);
        // A file the server cannot write, or a damaged one, must stop the start: served anyway it
        // would refuse every login, or lose players and hand their ids to others.
        if (sqlite3_db_readonly(raw, "main") == 1) {
            error = "the database " + path + " cannot be written (a read-only file, folder or file system)";
            return false;
        }
        // Runs before the schema, so a file that fails the check gets no new tables or rows.
        if (!quickCheck(path, error))
            return false;
        // The schema and pragmas are constant texts, never built from outside input.
        if (!exec("PRAGMA journal_mode=WAL", error) || !exec("PRAGMA synchronous=NORMAL", error) || !exec(SCHEMA, error)
            || !exec("INSERT INTO server_start (id, at) VALUES (1, strftime('%s', 'now')) "
                     "ON CONFLICT (id) DO UPDATE SET at = excluded.at",
                error)) {
            error = "the database " + path + " cannot be used: " + error;
            return false;
        }
        // Statements are compiled against the tables, so this follows the schema; sqlite_sequence
        // exists because users is AUTOINCREMENT. m_readSequence takes the larger of the stored
        // sequence and the highest user id, so a missing or lagging sequence row does not lead
        // back to ids already in users.
        if (!prepare(m_insertUser, "INSERT INTO users (id, device, created) VALUES (?, ?, ?)", error)
            || !prepare(m_idIsFree,
                "SELECT NOT EXISTS (SELECT 1 FROM users WHERE id = ?1) "
                "AND NOT EXISTS (SELECT 1 FROM battle_points WHERE user_id = ?1) "
                "AND NOT EXISTS (SELECT 1 FROM campaign_best WHERE period = 3 AND start = 0 AND user_id = ?1)",
                error)
            || !prepare(m_readSequence,
                "SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'users'), 0), "
                "COALESCE((SELECT MAX(id) FROM users), 0))",
                error)
            || !prepare(m_setSequence, "UPDATE sqlite_sequence SET seq = ? WHERE name = 'users'", error)
            || !prepare(m_addSequence, "INSERT INTO sqlite_sequence (name, seq) VALUES ('users', ?)", error))
            return false;
        // m_upsertBest replaces a best only with a higher score, so an equal score keeps the
        // earlier time and its place among ties. The queries named Ahead count the rows that sort
        // before a given one, and their conditions must follow the ORDER BY of the matching Top
        // query. m_dropUnconfirmed selects its rows in a subquery because DELETE accepts LIMIT
        // only in specially built SQLite libraries.
        return prepare(m_findUser, "SELECT id, name, session_hash FROM users WHERE id = ?", error)
            && prepare(m_dropUnconfirmed,
                "DELETE FROM users WHERE id IN (SELECT id FROM users WHERE session_hash = '' AND created < ? "
                "ORDER BY created LIMIT ?)",
                error)
            && prepare(m_setSession, "UPDATE users SET session_hash = ?, last_login = ? WHERE id = ?", error)
            && prepare(m_setName, "UPDATE users SET name = ? WHERE id = ?", error)
            && prepare(m_begin, "BEGIN IMMEDIATE", error) && prepare(m_commit, "COMMIT", error)
            && prepare(m_rollback, "ROLLBACK", error)
            && prepare(m_logResult, "INSERT INTO campaign_results (user_id, score, at) VALUES (?, ?, ?)", error)
            && prepare(m_upsertBest,
                "INSERT INTO campaign_best (period, start, user_id, score, at) VALUES (?, ?, ?, ?, ?) "
                "ON CONFLICT (period, start, user_id) DO UPDATE SET score = excluded.score, at = excluded.at "
                "WHERE excluded.score > campaign_best.score",
                error)
            && prepare(m_campaignTop,
                "SELECT b.user_id, u.name, b.score FROM campaign_best b JOIN users u ON u.id = b.user_id "
                "WHERE b.period = ? AND b.start = ? ORDER BY b.score DESC, b.at, b.user_id LIMIT ?",
                error)
            && prepare(m_campaignOwn,
                "SELECT score, at FROM campaign_best WHERE period = ? AND start = ? AND user_id = ?", error)
            && prepare(m_campaignAhead,
                "SELECT COUNT(*) FROM campaign_best WHERE period = ?1 AND start = ?2 AND "
                "(score > ?3 OR (score = ?3 AND (at < ?4 OR (at = ?4 AND user_id < ?5))))",
                error)
            && prepare(m_addPoints,
                "INSERT INTO battle_points (user_id, points, at) VALUES (?, ?, ?) "
                "ON CONFLICT (user_id) DO UPDATE SET points = points + excluded.points, at = excluded.at",
                error)
            && prepare(m_battleTop,
                "SELECT b.user_id, u.name, b.points FROM battle_points b JOIN users u ON u.id = b.user_id "
                "WHERE b.points > 0 ORDER BY b.points DESC, b.at, b.user_id LIMIT ?",
                error)
            && prepare(m_battleOwn, "SELECT points, at FROM battle_points WHERE user_id = ? AND points > 0", error)
            && prepare(m_battleAhead,
                "SELECT COUNT(*) FROM battle_points WHERE points > 0 AND "
                "(points > ?1 OR (points = ?1 AND (at < ?2 OR (at = ?2 AND user_id < ?3))))",
                error)
            && prepareDaily(error);
    }

    // A day's result gives way to a higher score or, at the same score, to a shorter time: after
    // 800 in 60000 ms, 800 in 55000 ms replaces it and 800 in 70000 ms does not. m_dailyAhead
    // compares score, time, date and id in the order in which m_dailyTop sorts them.
    bool prepareDaily(std::string& error)
    {
        return prepare(m_dailyUpsert,
                   "INSERT INTO daily_best (day, user_id, score, millis, at) VALUES (?, ?, ?, ?, ?) "
                   "ON CONFLICT (day, user_id) DO UPDATE SET score = excluded.score, millis = excluded.millis, "
                   "at = excluded.at WHERE excluded.score > daily_best.score "
                   "OR (excluded.score = daily_best.score AND excluded.millis < daily_best.millis)",
                   error)
            && prepare(m_dailyTop,
                "SELECT d.user_id, u.name, d.score, d.millis FROM daily_best d JOIN users u ON u.id = d.user_id "
                "WHERE d.day = ? ORDER BY d.score DESC, d.millis, d.at, d.user_id LIMIT ?",
                error)
            && prepare(m_dailyOwn, "SELECT score, millis, at FROM daily_best WHERE day = ? AND user_id = ?", error)
            && prepare(m_dailyAhead,
                "SELECT COUNT(*) FROM daily_best WHERE day = ?1 AND (score > ?2 OR (score = ?2 AND (millis < ?3 "
                "OR (millis = ?3 AND (at < ?4 OR (at = ?4 AND user_id < ?5))))))",
                error)
            && prepare(m_dailyDays,
                "SELECT day FROM daily_best WHERE user_id = ? AND day <= ? ORDER BY day DESC LIMIT ?", error);
    }

    ~SqliteStore() override
    {
        // Moves the log into the database file while the connection is still open. If opening gave
        // no connection, this does nothing.
        flush();
        // Statements go before the connection.
        for (auto* s : {&m_insertUser, &m_idIsFree, &m_readSequence, &m_setSequence, &m_addSequence, &m_findUser,
                 &m_dropUnconfirmed, &m_setSession, &m_setName, &m_begin, &m_commit, &m_rollback, &m_logResult,
                 &m_upsertBest, &m_campaignTop, &m_campaignOwn, &m_campaignAhead, &m_addPoints, &m_battleTop,
                 &m_battleOwn, &m_battleAhead, &m_dailyUpsert, &m_dailyTop, &m_dailyOwn, &m_dailyAhead, &m_dailyDays})
            s->reset();
    }

    // Reserves an id in memory without writing a user row. m_nextId moves on only after the check
    // has passed, so a failed check leaves the same id for the next call.
    std::optional<UserRecord> createUser(int32_t deviceId, int64_t wallSeconds) override
    {
        if (m_damaged)
            return std::nullopt;
        m_reserved.forgetOld(wallSeconds);
        // The block starts out empty (1 > 0), so the first call takes one from the file. Later,
        // with a block of 65 to 128, the next is taken once m_nextId reaches 129.
        if (m_nextId > m_blockEnd && !takeIdBlock())
            return std::nullopt;
        const int64_t id = m_nextId;
        // The sequence is 64 bits wide but ids are handed out as int32_t; above 2147483647 the
        // casts below would change the value.
        if (id <= 0 || id > INT32_MAX) {
            eng::logError("store: user ids are exhausted");
            return std::nullopt;
        }
        {
            // A damaged users table can hand out the id of a player who exists: the id must have
            // no row and own no scores, or nobody gets it.
            Use u(m_idIsFree.get());
            u.bind(id);
            const int rc = u.step();
            if (rc != SQLITE_ROW) {
                report(rc, "check a new user");
                return std::nullopt;
            }
            if (u.integer(0) != 1) {
                damaged("the new user id " + std::to_string(id) + " belongs to an existing player");
                return std::nullopt;
            }
        }
        ++m_nextId;
        // Device and creation time are kept here because writeReserved needs them for the row.
        m_reserved.add(int32_t(id), {deviceId, wallSeconds});
        if (m_batch)
            m_batchCreated.push_back(int32_t(id));
        UserRecord r;
        r.id = int32_t(id);
        return r;
    }

    // A reserved player is answered from memory with just the id, since nothing else has been
    // stored yet. An unknown id gives nullopt without a log line, while a failed read is reported.
    std::optional<UserRecord> findUser(int32_t id) override
    {
        if (m_damaged)
            return std::nullopt;
        if (m_reserved.count(id) > 0) {
            UserRecord r;
            r.id = id;
            return r;
        }
        Use u(m_findUser.get());
        u.bind(id);
        const int rc = u.step();
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE)
                report(rc, "find a user");
            return std::nullopt;
        }
        UserRecord r;
        r.id = int32_t(u.integer(0));
        r.name = u.text(1);
        r.sessionHash = u.text(2);
        return r;
    }

    bool setSessionHash(int32_t id, const std::string& hash, int64_t wallSeconds) override
    {
        if (m_damaged)
            return false;
        return withUser(id, [&] {
            Use u(m_setSession.get());
            u.bind(hash).bind(wallSeconds).bind(id);
            // An UPDATE that matches no row still ends with SQLITE_DONE, so the change count is
            // what reveals an unknown id.
            return done(u.step(), "store a session") && sqlite3_changes(m_db.get()) == 1;
        });
    }

    // Returns how many players were dropped, or -1 on failure. The limit covers reservations and
    // rows together: with a limit of 100 and 30 reservations dropped, at most 70 rows are deleted.
    int dropUnconfirmedUsers(int64_t createdBefore, int limit) override
    {
        if (m_damaged)
            return -1;
        // A new player has no row until its login is confirmed: an old reservation just goes.
        const int reservations = m_reserved.dropCreatedBefore(createdBefore, limit);
        if (reservations >= limit)
            return reservations;
        // Rows of players that never confirmed, left by older versions of the server.
        Use u(m_dropUnconfirmed.get());
        u.bind(createdBefore).bind(limit - reservations);
        if (!done(u.step(), "drop unconfirmed players"))
            return -1;
        return reservations + sqlite3_changes(m_db.get());
    }

    // As in setSessionHash, the change count makes this false for an id that has neither a row nor
    // a reservation.
    bool setName(int32_t id, const std::string& name) override
    {
        if (m_damaged)
            return false;
        return withUser(id, [&] {
            Use u(m_setName.get());
            u.bind(name).bind(id);
            return done(u.step(), "store a name") && sqlite3_changes(m_db.get()) == 1;
        });
    }

    // Logs the result and updates the bests of four periods. It opens the transaction itself
    // instead of using withUser, because these writes must succeed or fail together for existing
    // players too.
    bool addCampaignScore(int32_t id, int32_t score, int64_t wallSeconds) override
    {
        if (m_damaged || !begin())
            return false;
        bool ok = writeReserved(id);
        if (ok) {
            Use u(m_logResult.get());
            u.bind(id).bind(score).bind(wallSeconds);
            ok = done(u.step(), "record a result");
        }
        for (Period p : {Period::Day, Period::Week, Period::Month, Period::All}) {
            if (!ok)
                break;
            Use u(m_upsertBest.get());
            // Each period has its own row, keyed by the start of the period that wallSeconds falls
            // in. A score that does not beat the stored one changes nothing and still counts as
            // done.
            u.bind(int(p)).bind(periodStart(p, wallSeconds)).bind(id).bind(score).bind(wallSeconds);
            ok = done(u.step(), "record a best score");
        }
        if (!finish(ok))
            return false;
        // Comes after finish() succeeded: dropped earlier, the reservation would be lost if the
        // transaction were rolled back.
        forgetReserved(id);
        return true;
    }

    // Reads the top lines, then the player's own row, then counts the rows ahead of it. A player
    // without a row gets the top list with the own fields left at their defaults, while a failed
    // read gives nullopt rather than half a board. Outside a batch the three reads are separate,
    // so another connection may write between them.
    std::optional<BoardResult> campaignBoard(Period period, int64_t wallSeconds, int32_t self, int limit) override
    {
        if (m_damaged)
            return std::nullopt;
        const int64_t start = periodStart(period, wallSeconds);
        BoardResult result;
        {
            // The braces end the Use, and with it the open read, before the next query starts.
            Use u(m_campaignTop.get());
            u.bind(int(period)).bind(start).bind(limit);
            if (!readLines(u, result.top))
                return std::nullopt;
        }
        int64_t ownScore = 0, ownAt = 0;
        {
            Use u(m_campaignOwn.get());
            u.bind(int(period)).bind(start).bind(self);
            const int rc = u.step();
            if (rc == SQLITE_DONE)
                return result;
            if (rc != SQLITE_ROW) {
                report(rc, "read an own score");
                return std::nullopt;
            }
            ownScore = u.integer(0);
            ownAt = u.integer(1);
        }
        Use u(m_campaignAhead.get());
        u.bind(int(period)).bind(start).bind(ownScore).bind(ownAt).bind(self);
        if (const int rc = u.step(); rc != SQLITE_ROW) {
            report(rc, "rank a score");
            return std::nullopt;
        }
        // The rank is the number of rows ahead plus one. With 900 at time 10, 900 at time 20 and
        // 700 on the board, the 900 at time 20 has one row ahead and ranks second.
        result.ownRank = int32_t(u.integer(0) + 1);
        result.ownScore = int32_t(ownScore);
        return result;
    }

    // Keeps a running total, not a best: 30 points followed by 20 make 50. The stored time moves
    // with each addition, so of two equal totals the one that changed last ranks lower.
    bool addBattlePoints(int32_t id, int32_t points, int64_t wallSeconds) override
    {
        if (m_damaged)
            return false;
        return withUser(id, [&] {
            Use u(m_addPoints.get());
            u.bind(id).bind(points).bind(wallSeconds);
            return done(u.step(), "add reward points");
        });
    }

    // Follows the steps of campaignBoard. Totals of 0 or less are left out of all three queries,
    // so such a player gets no rank.
    std::optional<BoardResult> battleBoard(int32_t self, int limit) override
    {
        if (m_damaged)
            return std::nullopt;
        BoardResult result;
        {
            Use u(m_battleTop.get());
            u.bind(limit);
            if (!readLines(u, result.top))
                return std::nullopt;
        }
        int64_t own = 0, ownAt = 0;
        {
            Use u(m_battleOwn.get());
            u.bind(self);
            const int rc = u.step();
            if (rc == SQLITE_DONE)
                return result;
            if (rc != SQLITE_ROW) {
                report(rc, "read own reward points");
                return std::nullopt;
            }
            own = u.integer(0);
            ownAt = u.integer(1);
        }
        Use u(m_battleAhead.get());
        u.bind(own).bind(ownAt).bind(self);
        if (const int rc = u.step(); rc != SQLITE_ROW) {
            report(rc, "rank reward points");
            return std::nullopt;
        }
        result.ownRank = int32_t(u.integer(0) + 1);
        result.ownScore = int32_t(own);
        return result;
    }

    // Opens one transaction for the writes up to endBatch(). A batch inside a batch is refused,
    // since SQLite does not nest BEGIN.
    bool beginBatch() override
    {
        if (m_damaged || m_batch)
            return false;
        Use u(m_begin.get());
        if (!done(u.step(), "begin a transaction"))
            return false;
        m_batch = true;
        m_batchBroken = false;
        // Kept for a rollback, because createUser may use up ids or take a whole new block during
        // the batch.
        m_batchNextId = m_nextId;
        m_batchBlockEnd = m_blockEnd;
        return true;
    }

    // Does not test m_damaged, so a batch that met damage still gets its transaction closed.
    // Without an open batch there is nothing to undo, and the answer is Committed.
    BatchEnd endBatch() override
    {
        if (!m_batch)
            return BatchEnd::Committed;
        bool committed = false;
        // A single failed write is enough to skip the commit and roll everything back.
        if (!m_batchBroken) {
            Use u(m_commit.get());
            committed = done(u.step(), "commit");
        }
        m_batch = false;
        if (!committed) {
            {
                Use u(m_rollback.get());
                // The result is ignored: after some errors, such as a full disk, SQLite may have
                // rolled back by itself, and ROLLBACK then merely reports that no transaction is
                // open.
                u.step();
            }
            // As before the batch: the ids it took are taken again, written players wait again.
            for (const int32_t id : m_batchCreated)
                m_reserved.erase(id);
            for (const auto& [id, reserved] : m_batchWritten)
                m_reserved.add(id, reserved);
            // A block taken during the batch is no longer set aside in the file. If the batch
            // began with m_nextId 65 and m_blockEnd 64 and then took 65 to 128, both go back and
            // the next createUser takes a block afresh; kept, those ids could also go to another
            // server.
            m_nextId = m_batchNextId;
            m_blockEnd = m_batchBlockEnd;
        }
        m_batchCreated.clear();
        m_batchWritten.clear();
        return committed ? BatchEnd::Committed : BatchEnd::RolledBack;
    }

    // True means that the statement ran, not that the result became the day's best: a better
    // earlier one stays in place.
    bool addDailyResult(int32_t id, int64_t day, int32_t score, int32_t millis, int64_t wallSeconds) override
    {
        if (m_damaged)
            return false;
        return withUser(id, [&] {
            Use u(m_dailyUpsert.get());
            u.bind(day).bind(id).bind(score).bind(millis).bind(wallSeconds);
            return done(u.step(), "record a daily result");
        });
    }

    // Works like campaignBoard with the time as a second sort key, so at equal scores the shorter
    // time is ahead.
    std::optional<BoardResult> dailyBoard(int64_t day, int32_t self, int limit) override
    {
        if (m_damaged)
            return std::nullopt;
        BoardResult result;
        {
            Use u(m_dailyTop.get());
            u.bind(day).bind(limit);
            if (!readLines(u, result.top))
                return std::nullopt;
        }
        int64_t ownScore = 0, ownMillis = 0, ownAt = 0;
        {
            Use u(m_dailyOwn.get());
            u.bind(day).bind(self);
            const int rc = u.step();
            if (rc == SQLITE_DONE)
                return result;
            if (rc != SQLITE_ROW) {
                report(rc, "read an own daily result");
                return std::nullopt;
            }
            ownScore = u.integer(0);
            ownMillis = u.integer(1);
            ownAt = u.integer(2);
        }
        Use u(m_dailyAhead.get());
        // The order matches ?1 to ?5 in m_dailyAhead: day, score, time taken, date of the result,
        // player.
        u.bind(day).bind(ownScore).bind(ownMillis).bind(ownAt).bind(self);
        if (const int rc = u.step(); rc != SQLITE_ROW) {
            report(rc, "rank a daily result");
            return std::nullopt;
        }
        result.ownRank = int32_t(u.integer(0) + 1);
        result.ownScore = int32_t(ownScore);
        result.ownMillis = int32_t(ownMillis);
        return result;
    }

    // Gives the days on which the player has a result, newest first, leaving out days after today.
    // An empty list means no results; nullopt means that the read failed.
    std::optional<std::vector<int64_t>> dailyDays(int32_t id, int64_t today, int limit) override
    {
        if (m_damaged)
            return std::nullopt;
        std::vector<int64_t> days;
        Use u(m_dailyDays.get());
        u.bind(id).bind(today).bind(limit);
        for (;;) {
            const int rc = u.step();
            if (rc == SQLITE_DONE)
                return days;
            if (rc != SQLITE_ROW) {
                report(rc, "read the days of a streak");
                return std::nullopt;
            }
            days.push_back(u.integer(0));
        }
    }

    // Copies the write-ahead log into the database file and cuts the log to zero length. False if
    // that cannot be completed, for instance while another connection keeps reading; committed
    // data then stays in the log.
    bool flush() override
    {
        if (!m_db)
            return false;
        return sqlite3_wal_checkpoint_v2(m_db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr)
            == SQLITE_OK;
    }

private:
    bool exec(const char* sql, std::string& error)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
            error = std::string("database set-up failed: ") + (message ? message : "?");
            // SQLite allocated the message, so SQLite must free it, after its text has been copied
            // into error.
            sqlite3_free(message);
            return false;
        }
        return true;
    }

    bool prepare(StmtPtr& stmt, const char* sql, std::string& error)
    {
        sqlite3_stmt* raw = nullptr;
        // The persistent flag tells SQLite that the statement will be kept and reused for a long
        // time.
        if (sqlite3_prepare_v3(m_db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
            error = std::string("cannot prepare a statement: ") + sqlite3_errmsg(m_db.get());
            return false;
        }
        stmt.reset(raw);
        return true;
    }

    // A sound file yields the single row "ok"; otherwise each row is a finding, at most 5 here.
    // The findings are joined into one message.
    bool quickCheck(const std::string& path, std::string& error)
    {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(m_db.get(), "PRAGMA quick_check(5)", -1, &raw, nullptr);
        // Takes ownership at once, so each return below finalizes the statement. If preparing
        // failed it is null, and the error in rc keeps the loop from running.
        StmtPtr check(raw);
        std::string findings;
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(check.get());
            if (rc != SQLITE_ROW)
                break;
            const auto* text = sqlite3_column_text(check.get(), 0);
            const std::string line = text ? reinterpret_cast<const char*>(text) : "";
            if (line != "ok")
                findings += (findings.empty() ? "" : "; ") + line;
        }
        if (rc != SQLITE_DONE && (rc & 0xff) == SQLITE_READONLY) {
            // A sound file in a folder the server cannot write: a WAL database cannot even be
            // read there, since its shared-memory file cannot be made. Not damage.
            error = "the database " + path
                + " cannot be written (a read-only file, folder or file system): " + sqlite3_errmsg(m_db.get());
            return false;
        }
        // A check that ends in an error counts as a finding too, so a file too broken to be
        // examined is refused.
        if (rc != SQLITE_DONE)
            findings += (findings.empty() ? "" : "; ") + std::string(sqlite3_errmsg(m_db.get()));
        if (findings.empty())
            return true;
        error = "the database " + path + " is damaged (SQLite quick check: " + findings
            + "); restore it from a backup, or move it aside to start with an empty one";
        return false;
    }

    /// From the first sign of damage on, the store answers nothing: a damaged file read on
    /// could lose players or give one player's id to another, and writes could spread it.
    void damaged(const std::string& what)
    {
        // Nothing sets this back to false, so the store stays shut for the life of the object.
        m_damaged = true;
        // Makes endBatch() roll back if a batch is open.
        m_batchBroken = m_batch;
        eng::logError("store: the database is damaged (" + what
            + "); every command that needs it fails from now on: stop the server and restore the database");
    }

    // Takes the result code of a failed step. Inside a batch even an error that is not damage
    // marks the batch broken, so that endBatch() does not commit part of its writes.
    void report(int rc, const char* what)
    {
        if (m_batch)
            m_batchBroken = true;
        if (isDamage(rc)) {
            damaged(std::string(sqlite3_errstr(rc)) + " while trying to " + what);
            return;
        }
        eng::logError(std::string("store: cannot ") + what + ": " + sqlite3_errstr(rc));
    }

    // Meant for statements that return no rows: whatever is not SQLITE_DONE is reported as a
    // failure.
    bool done(int rc, const char* what)
    {
        if (rc == SQLITE_DONE)
            return true;
        report(rc, what);
        return false;
    }

    // Expects id, name and score in columns 0 to 2. On false, out may already hold some lines; the
    // board methods then discard the whole result.
    bool readLines(Use& u, std::vector<BoardLine>& out)
    {
        for (;;) {
            const int rc = u.step();
            if (rc == SQLITE_DONE)
                return true;
            if (rc != SQLITE_ROW) {
                report(rc, "read a board");
                return false;
            }
            // The daily board's fourth column is the time of the result.
            out.push_back(
                {int32_t(u.integer(0)), u.text(1), int32_t(u.integer(2)), u.columns() > 3 ? int32_t(u.integer(3)) : 0});
        }
    }

    /// Takes the next ID_BLOCK ids from the users table's sequence in one transaction: they are
    /// then nobody else's, whatever this process does with them.
    bool takeIdBlock()
    {
        // The write lock is held from here on, so another server cannot read the same sequence
        // value before the new one is stored.
        if (!begin())
            return false;
        // Stays -1 if the read fails, which skips the writes and makes finish() fail.
        int64_t last = -1;
        {
            Use u(m_readSequence.get());
            const int rc = u.step();
            if (rc == SQLITE_ROW)
                last = u.integer(0);
            else
                report(rc, "read the user ids");
        }
        bool ok = last >= 0;
        if (ok) {
            Use u(m_setSequence.get());
            u.bind(last + ID_BLOCK);
            ok = done(u.step(), "take user ids");
        }
        // A new database has no sequence row for users yet, so the UPDATE changes nothing and the
        // row is inserted instead.
        if (ok && sqlite3_changes(m_db.get()) == 0) {
            Use u(m_addSequence.get());
            u.bind(last + ID_BLOCK);
            ok = done(u.step(), "take user ids");
        }
        if (!finish(ok))
            return false;
        // With last at 128 the file now says 192, and this process hands out 129 to 192. On a new
        // file last is 0 and the ids run from 1 to 64.
        m_nextId = last + 1;
        m_blockEnd = last + ID_BLOCK;
        return true;
    }

    /// Inside a transaction: writes the row of a new player that is not written yet (the caller
    /// forgets the reservation once the transaction is committed).
    bool writeReserved(int32_t id)
    {
        const Reserved* reserved = m_reserved.find(id);
        // Without a reservation there is no row to add, so callers need not ask first whether the
        // player is new.
        if (!reserved)
            return true;
        Use u(m_insertUser.get());
        u.bind(id).bind(reserved->device).bind(reserved->created);
        const int rc = u.step();
        // createUser found this id free, so a row under it now means that ids are no longer
        // unique. That is treated as damage and not as an ordinary failed write.
        if ((rc & 0xff) == SQLITE_CONSTRAINT) {
            damaged("the new user id " + std::to_string(id) + " is taken");
            return false;
        }
        return done(rc, "create a user");
    }

    /// One write of a player, in one transaction with the player's own row when that is new.
    template <typename Write> bool withUser(int32_t id, Write write)
    {
        // SQLite commits a single statement by itself, so a player without a reservation needs no
        // explicit transaction.
        if (m_reserved.count(id) == 0)
            return write();
        if (!begin())
            return false;
        // The row goes in first, because an UPDATE from write() would find nothing to change
        // without it.
        const bool ok = writeReserved(id) && write();
        if (!finish(ok))
            return false; // rolled back: the player stays reserved
        forgetReserved(id);
        return true;
    }

    /// The player's row is written: the reservation goes (and comes back if the batch is rolled back).
    void forgetReserved(int32_t id)
    {
        const Reserved* reserved = m_reserved.find(id);
        if (!reserved)
            return;
        // Copied before the erase, so that endBatch() can restore the reservation after a
        // rollback.
        if (m_batch)
            m_batchWritten.emplace_back(id, *reserved);
        m_reserved.erase(id);
    }

    /// Inside a batch the batch's transaction holds the write, and a failure rolls the whole
    /// batch back (its writes are then made again one by one).
    bool begin()
    {
        // Another BEGIN would fail inside the batch's transaction, so none is sent. A broken batch
        // refuses further work, as it will be rolled back anyway.
        if (m_batch)
            return !m_batchBroken;
        // BEGIN IMMEDIATE takes the write lock at once, so waiting for another writer happens here
        // and not halfway through the writes.
        Use u(m_begin.get());
        return done(u.step(), "begin a transaction");
    }

    /// Commits when `ok`, else rolls back; true only for a commit that went through.
    bool finish(bool ok)
    {
        // In a batch, true says only that the statements went through; the commit is left to
        // endBatch().
        if (m_batch) {
            m_batchBroken = m_batchBroken || !ok;
            return ok;
        }
        if (ok) {
            Use u(m_commit.get());
            if (done(u.step(), "commit"))
                return true;
        }
        // Also reached when the commit failed: one refused with SQLITE_BUSY leaves the transaction
        // open, and the next BEGIN would then fail.
        Use u(m_rollback.get());
        u.step();
        return false;
    }

    /// A new player, until the first write that concerns it.
    using Reserved = ReservedPlayers::Player;

    // Declared before the statements, so it is destroyed after them.
    std::unique_ptr<sqlite3, DbDeleter> m_db;
    bool m_damaged = false;
    // A larger block means fewer writes to the sequence but larger gaps, since ids left over when
    // the server stops are not handed out again.
    static constexpr int64_t ID_BLOCK = 64;
    int64_t m_nextId = 1; ///< the next id of the block taken
    int64_t m_blockEnd = 0; ///< the last id of the block taken
    // Players created but not yet written. findUser answers from here, and withUser uses it to
    // decide whether a row must be inserted first.
    ReservedPlayers m_reserved;
    /// A batch is open (one transaction for the writes of several commands); a write in it failed.
    bool m_batch = false;
    bool m_batchBroken = false;
    /// What a rolled-back batch gives back: the ids it reserved, the reservations it wrote, the
    /// block of ids as it was.
    std::vector<int32_t> m_batchCreated;
    std::vector<std::pair<int32_t, Reserved>> m_batchWritten;
    int64_t m_batchNextId = 1;
    int64_t m_batchBlockEnd = 0;
    // Filled by open() and prepareDaily(). A statement added here also belongs in the destructor's
    // list.
    StmtPtr m_insertUser, m_idIsFree, m_readSequence, m_setSequence, m_addSequence, m_dropUnconfirmed, m_findUser,
        m_setSession, m_setName, m_begin, m_commit, m_rollback;
    StmtPtr m_logResult, m_upsertBest, m_campaignTop, m_campaignOwn, m_campaignAhead;
    StmtPtr m_addPoints, m_battleTop, m_battleOwn, m_battleAhead;
    StmtPtr m_dailyUpsert, m_dailyTop, m_dailyOwn, m_dailyAhead, m_dailyDays;
};

} // namespace

// Returns null with error set when opening fails; the unfinished store is destroyed on return,
// which closes its connection.
std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& error)
{
    auto store = std::make_unique<SqliteStore>();
    if (!store->open(path, error))
        return nullptr;
    return store;
}

} // namespace srv
