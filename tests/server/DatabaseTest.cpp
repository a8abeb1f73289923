// A database the server must not use: damaged pages and a file it cannot write refuse the start
// with a clear message; damage found while serving fails the commands instead of handing out
// another player's id.
#include "ServerFixture.h"
#include "SqliteQuery.h"

#include "server/core/Store.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ProtocolNames.h"
#include <cstdio>

namespace tw {
namespace {

constexpr int64_t T = 1'767'787'200;

/// A database of `players` named players with campaign scores and reward points.
void makeDatabase(const std::string& path, int players)
{
    std::string error;
    auto store = srv::openSqliteStore(path, error);
    ASSERT_TRUE(store) << error;
    for (int i = 0; i < players; ++i) {
        const auto u = store->createUser(0, T);
        ASSERT_TRUE(u);
        ASSERT_TRUE(store->setName(u->id, "player" + std::to_string(i)));
        ASSERT_TRUE(store->addCampaignScore(u->id, 100 + i, T));
        ASSERT_TRUE(store->addBattlePoints(u->id, 3, T));
    }
}

/// Runs SQL on the file with a connection of its own.
void runSql(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

/// Overwrites pages of the table's b-tree (from its root on) with bytes no page can hold.
void damagePages(const std::string& path, const char* table, int pages)
{
    const std::string rootSql = std::string("SELECT rootpage FROM sqlite_master WHERE name = '") + table + "'";
    const int64_t root = queryInt(path, rootSql.c_str());
    const int64_t pageSize = queryInt(path, "PRAGMA page_size");
    ASSERT_GT(root, 0);
    ASSERT_GT(pageSize, 0);
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_TRUE(f);
    const std::string junk(std::size_t(pageSize), '\x5a');
    for (int64_t page = root; page < root + pages; ++page) {
        std::fseek(f, long((page - 1) * pageSize), SEEK_SET);
        std::fwrite(junk.data(), 1, junk.size(), f);
    }
    std::fclose(f);
}

TEST(Database, DamagedPagesRefuseTheStartWithAClearMessage)
{
    for (int pages : {1, 3}) {
        SCOPED_TRACE(pages);
        TempDir dir;
        const std::string path = dir.file("kovalo.db");
        makeDatabase(path, 300);
        damagePages(path, "users", pages);
        std::string error;
        EXPECT_FALSE(srv::openSqliteStore(path, error));
        EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;

        srv::Config config;
        config.bind = "127.0.0.1";
        config.port = 0;
        config.httpPort = -1;
        config.database = path;
        srv::Server server(config);
        std::string startError;
        EXPECT_FALSE(server.start(startError));
        EXPECT_NE(startError.find("is damaged"), std::string::npos) << startError;
    }
}

TEST(Database, AFileOrFolderTheServerCannotWriteRefusesTheStartAsUnwritableNotDamaged)
{
    // A folder the server cannot write holds a sound WAL database it cannot even read: that is
    // no damage, and the advice to restore it from a backup would replace a sound file.
    struct Case {
        const char* what;
        mode_t file;
        mode_t folder;
    };
    for (const Case& k : {Case{"read-only file", 0444, 0777}, Case{"read-only folder", 0666, 0555}}) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        const std::string path = dir.file("kovalo.db");
        makeDatabase(path, 3);
        ASSERT_EQ(chmod(path.c_str(), k.file), 0);
        ASSERT_EQ(chmod(dir.path().c_str(), k.folder), 0);
        // The superuser writes any file: the check then runs as an unprivileged user.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(3);
            std::string error;
            const auto store = srv::openSqliteStore(path, error);
            if (store)
                _exit(1);
            std::fprintf(stderr, "%s\n", error.c_str());
            _exit(error.find("cannot be written") != std::string::npos && error.find("damaged") == std::string::npos
                    ? 0
                    : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        chmod(dir.path().c_str(), 0755);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened anyway, 2: another message, 3: no unprivileged user";
    }
}

/// A users table that lost its last row to damage, and a sequence set back by it: the next new
/// player would be given the id of a player whose scores still stand.
class LostPlayerRow : public ServerFixture {
protected:
    void adjust(srv::Config& c) override
    {
        makeDatabase(c.database, 5);
        runSql(c.database, "DELETE FROM users WHERE id = 5; UPDATE sqlite_sequence SET seq = 4 WHERE name = 'users'");
    }
};

TEST_F(LostPlayerRow, ANewDeviceNeverGetsAnExistingPlayersIdAndIsAnsweredWithAFailure)
{
    auto c = client();
    c->send(cmd::LOGIN, Msg().str(key::VERSION, "1.2.0"));
    const auto reply = c->receiveCommand(cmd::LOGIN);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status(), status::SERVER_ERROR);
    EXPECT_FALSE(reply->body.has(key::OWN_RECORD));
    EXPECT_NE(reply->userId(), 5);
    // The damage stops the store: later logins fail too, and nothing was written.
    auto other = client();
    other->send(cmd::LOGIN, Msg().str(key::VERSION, "1.2.0"));
    const auto again = other->receiveCommand(cmd::LOGIN);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status(), status::SERVER_ERROR);
    c->close();
    other->close();
    server.reset();
    EXPECT_EQ(queryInt(config.database, "SELECT COUNT(*) FROM users"), 4);
}

} // namespace
} // namespace tw
