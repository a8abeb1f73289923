// The server's pure parts: hashing and session texts, settings, versions, periods, sheets and
// the store's ranks beyond the top 100.
#include "ServerFixture.h"
#include "SqliteQuery.h"

#include "server/core/Config.h"
#include "server/core/Secret.h"
#include "server/core/Sha256.h"
#include "server/core/Sheets.h"
#include "server/core/Store.h"

#include <set>

namespace tw {
namespace {

// Checks server functions by calling them directly and comparing their results with fixed answers,
// with no server started and no socket opened. The early tests are pure input and output: hashes,
// parsed settings, version order, period starts and encoded sheets. The SQLite tests go through a
// temporary directory, close the store by leaving a scope and open the same file again, so what
// they check afterwards must have come from disk. In those tests the order of calls matters, since
// ids, ranks and row counts depend on the writes made before.
TEST(Sha256, MatchesTheStandardVectors)
{
    EXPECT_EQ(
        srv::Sha256::hex(srv::Sha256::of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(
        srv::Sha256::hex(srv::Sha256::of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes fit in one 64-byte block, but the padding byte and the 8-byte length after
    // them do not: 56 + 1 + 8 = 65. The hash therefore has to add a second block.
    EXPECT_EQ(srv::Sha256::hex(srv::Sha256::of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million 'a' fed in uneven pieces crosses every block boundary case.
    srv::Sha256 h;
    // 997 leaves 37 over 15 blocks of 64, and 37 is odd, so successive calls start at each
    // possible offset within a block. There are 1003 full pieces and a last one of 9 bytes.
    const std::string piece(997, 'a');
    std::size_t left = 1'000'000;
    while (left > 0) {
        const std::size_t n = std::min(left, piece.size());
        h.update(piece.data(), n);
        left -= n;
    }
    // The total is exactly 15,625 blocks, so finish has no partial block left and the padding
    // takes a block of its own.
    EXPECT_EQ(srv::Sha256::hex(h.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(SessionText, IsLongRandomAndStoredOnlyAsItsHash)
{
    std::set<std::string> seen;
    // Two hundred texts must all differ: insert reports false in second for a text already in the
    // set, which would fail the test.
    for (int i = 0; i < 200; ++i) {
        const auto s = srv::newSessionText();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->size(), 40u);
        EXPECT_TRUE(seen.insert(*s).second);
        const std::string hash = srv::sessionHash(*s);
        EXPECT_EQ(hash.size(), 64u);
        // The value meant for storage must not contain the session text itself, so a stored row
        // does not give away the text a client presents.
        EXPECT_EQ(hash.find(*s), std::string::npos);
    }
    EXPECT_TRUE(srv::sameSecret("abc", "abc"));
    EXPECT_FALSE(srv::sameSecret("abc", "abd"));
    // An equal beginning is not enough. The texts must also have the same length, so a secret
    // followed by more characters is refused.
    EXPECT_FALSE(srv::sameSecret("abc", "abcd"));
}

TEST(Settings, FileThenCommandLineWithRelativePathsFromTheFile)
{
    TempDir dir;
    dir.write("server.conf",
        "# comment\nport = 4000\nhttp-port=4001 # trailing comment\n"
        "database = data/kovalo.db\nsheets = /abs/sheets.json\nservers = a:1;b:2\n"
        "default-country = VN\n");
    // The port stands before --config here and still beats the 4000 in the file, so precedence
    // does not depend on the order of arguments. Both ways of giving a value are used, as the next
    // argument and after an equals sign.
    const auto r = srv::parseCommandLine({"--port", "5000", "--config", dir.file("server.conf"), "--score-ceiling=99"});
    ASSERT_EQ(r.action, srv::ConfigResult::Action::Run) << r.error;
    EXPECT_EQ(r.config.port, 5000) << "the command line wins";
    EXPECT_EQ(r.config.httpPort, 4001);
    // A relative path is resolved against the directory of the settings file, not the working
    // directory, so the server finds its data wherever it is started from.
    EXPECT_EQ(r.config.database, dir.file("data/kovalo.db"));
    EXPECT_EQ(r.config.sheets, "/abs/sheets.json");
    EXPECT_EQ(r.config.servers, "a:1;b:2");
    EXPECT_EQ(r.config.defaultCountry, "VN");
    EXPECT_EQ(r.config.scoreCeiling, 99);
    // Neither the file nor the command line sets this, so the built-in default must come through
    // untouched.
    EXPECT_EQ(r.config.idleTimeoutMs, 60'000);

    EXPECT_EQ(srv::parseCommandLine({"--port", "1", "--help"}).action, srv::ConfigResult::Action::Help);
    EXPECT_NE(srv::helpText().find("--idle-timeout-ms"), std::string::npos);
}

TEST(Settings, BadValuesAreReportedNotGuessed)
{
    TempDir dir;
    // The first line is valid and the second is not, so the error has a definite line to name. The
    // last check of this test looks for it.
    dir.write("bad.conf", "port = 1\nno equals sign here\n");
    // Each entry breaks one rule: a port above 65535, digits followed by a letter, an unknown
    // option, a country that is too short, one of two characters that are not letters, an unknown
    // level, an option without its value, a bare word, and a settings file that is missing or
    // malformed.
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "70000"},
        {"--port", "12x"},
        {"--colour", "blue"},
        {"--default-country", "V"},
        {"--default-country", "\"}"},
        {"--log-level", "loud"},
        {"--port"},
        {"stray"},
        {"--config", dir.file("missing.conf")},
        {"--config", dir.file("bad.conf")},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const auto r = srv::parseCommandLine(args);
        EXPECT_EQ(r.action, srv::ConfigResult::Action::Error);
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_NE(srv::parseCommandLine({"--config", dir.file("bad.conf")}).error.find("line 2"), std::string::npos);
}

TEST(Versions, CompareNumericallyByPart)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    for (const Case& k : {Case{"0.0.0.1", "0.0.0.1", 0}, Case{"0.0.0.9", "0.0.0.10", -1}, Case{"1.2", "1.2.0.0", 0},
             Case{"2.0", "1.99.99", 1}, Case{"", "0.0.0.1", -1}, Case{"x.y", "0", 0}}) {
        SCOPED_TRACE(std::string(k.a) + " vs " + k.b);
        const int r = srv::compareVersions(k.a, k.b);
        // Only the sign of the result is promised, so any positive value becomes 1 and any
        // negative value -1 before the comparison.
        EXPECT_EQ((r > 0) - (r < 0), k.sign);
    }
}

TEST(Periods, StartAtUtcDayMondayAndFirstOfMonth)
{
    const int64_t wednesdayNoon = 1'767'787'200; // 2026-01-07 12:00 UTC
    EXPECT_EQ(srv::periodStart(srv::Period::Day, wednesdayNoon), 1'767'744'000);
    // Unix time began on a Thursday, so rounding down to a multiple of 604,800 seconds would give
    // 1,767,225,600, Thursday 1 January. The week start needs a shift to Monday.
    EXPECT_EQ(srv::periodStart(srv::Period::Week, wednesdayNoon), 1'767'571'200); // Monday 2026-01-05
    EXPECT_EQ(srv::periodStart(srv::Period::Month, wednesdayNoon), 1'767'225'600); // 2026-01-01
    EXPECT_EQ(srv::periodStart(srv::Period::All, wednesdayNoon), 0);
    // A Monday at midnight starts its own week; 2024-02-29 lies in February of a leap year.
    EXPECT_EQ(srv::periodStart(srv::Period::Week, 1'767'571'200), 1'767'571'200);
    // One second before Monday midnight still belongs to the week that began seven days earlier.
    EXPECT_EQ(srv::periodStart(srv::Period::Week, 1'767'571'199), 1'767'571'200 - 7 * 86400);
    EXPECT_EQ(srv::periodStart(srv::Period::Month, 1'709'208'000), 1'706'745'600);
}

TEST(SheetsFile, RefusesWhatTheClientCouldNotRead)
{
    // From the third case on, the text is well-formed JSON with one broken rule, so a refusal can
    // be traced to that rule. The number 1 in the repeated case is acceptable by itself; only its
    // second use is wrong.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "{"},
        {"no sheets", R"({"tables": []})"},
        {"number out of range", R"({"sheets": [{"number": 5, "columns": [{"type": "int"}], "rows": [[1]]}]})"},
        {"no rows", R"({"sheets": [{"number": 0, "columns": [{"type": "int"}], "rows": []}]})"},
        {"unknown type", R"({"sheets": [{"number": 0, "columns": [{"type": "date"}], "rows": [[1]]}]})"},
        {"short row", R"({"sheets": [{"number": 0, "columns": [{"type": "int"}, {"type": "int"}], "rows": [[1]]}]})"},
        {"text in int column", R"({"sheets": [{"number": 0, "columns": [{"type": "int"}], "rows": [["a"]]}]})"},
        {"twice", R"({"sheets": [{"number": 1, "columns": [{"type": "int"}], "rows": [[1]]},
                                 {"number": 1, "columns": [{"type": "int"}], "rows": [[2]]}]})"},
        {"too large",
            R"({"sheets": [{"number": 0, "columns": [{"type": "text"}], "rows": [[")" + std::string(33'000, 'x')
                + R"("]]}]})"},
    };
    for (const auto& [what, json] : cases) {
        SCOPED_TRACE(what);
        std::vector<srv::EncodedSheet> sheets;
        // A fresh error text for each case keeps a message left by an earlier one from satisfying
        // the check below.
        std::string error;
        EXPECT_FALSE(srv::parseSheets(json, sheets, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(SheetsFile, TheShippedSheetsLoad)
{
    std::vector<srv::EncodedSheet> sheets;
    std::string error;
    // The path starts from the source directory fixed at build time, so the test does not depend
    // on where it is run.
    ASSERT_TRUE(srv::loadSheets(std::string(KOVALO_SOURCE_DIR) + "/server/data/sheets.json", sheets, error)) << error;
    EXPECT_GE(sheets.size(), 2u);
}

TEST(SqliteStore, RanksPlayersBeyondTheTopAndSurvivesReopening)
{
    TempDir dir;
    std::string error;
    const int64_t t = 1'767'787'200;
    std::vector<int32_t> ids;
    {
        auto store = srv::openSqliteStore(dir.file("s.db"), error);
        ASSERT_TRUE(store) << error;
        for (int i = 0; i < 150; ++i) {
            const auto u = store->createUser(0, t);
            ASSERT_TRUE(u);
            ids.push_back(u->id);
            ASSERT_TRUE(store->setName(u->id, "p" + std::to_string(i)));
            // Scores fall by one per player, so player i has 1000 - i points and rank i + 1. Index
            // 120 thus expects 880 points at rank 121, beyond the 100 rows asked for.
            ASSERT_TRUE(store->addCampaignScore(u->id, 1000 - i, t + i));
        }
        ASSERT_TRUE(store->addBattlePoints(ids[5], 3, t));
        ASSERT_TRUE(store->addBattlePoints(ids[5], 1, t + 1));
        ASSERT_TRUE(store->addBattlePoints(ids[7], 2, t));
    }
    auto store = srv::openSqliteStore(dir.file("s.db"), error);
    ASSERT_TRUE(store) << error;
    const auto board = store->campaignBoard(srv::Period::Week, t + 1000, ids[120], 100);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->top.size(), 100u);
    EXPECT_EQ(board->top[0].name, "p0");
    EXPECT_EQ(board->top[99].score, 901);
    EXPECT_EQ(board->ownRank, 121);
    EXPECT_EQ(board->ownScore, 880);
    const auto battle = store->battleBoard(ids[7], 100);
    ASSERT_TRUE(battle);
    // Only the two players with battle points are listed, although 150 exist. The first has 3 + 1
    // = 4 points, ahead of 2.
    ASSERT_EQ(battle->top.size(), 2u);
    EXPECT_EQ(battle->top[0].userId, ids[5]);
    EXPECT_EQ(battle->top[0].score, 4);
    EXPECT_EQ(battle->ownRank, 2);
    EXPECT_EQ(battle->ownScore, 2);
    EXPECT_FALSE(store->findUser(99'999));
    EXPECT_FALSE(store->setName(99'999, "ghost"));
}

TEST(SqliteStore, ANewPlayerIsWrittenWithItsFirstWriteOnly)
{
    // A login's new player costs one write, at its confirmation; one never confirmed leaves
    // no row, and its id is never handed out again, not after a restart nor by another store
    // on the same file.
    TempDir dir;
    std::string error;
    const std::string path = dir.file("s.db");
    const int64_t t = 1'767'787'200;
    // Asks the database file by its path instead of going through the store, so it shows what has
    // really been written.
    auto rows = [&](const char* sql) { return queryInt(path, sql); };
    int32_t confirmed = 0, unconfirmed = 0;
    {
        auto store = srv::openSqliteStore(path, error);
        ASSERT_TRUE(store) << error;
        const auto a = store->createUser(7, t);
        const auto b = store->createUser(0, t);
        ASSERT_TRUE(a && b);
        EXPECT_GT(b->id, a->id);
        EXPECT_EQ(rows("SELECT COUNT(*) FROM users"), 0);
        // The store still answers for a player it has handed out but not written, with an empty
        // name and session.
        const auto blank = store->findUser(a->id);
        ASSERT_TRUE(blank);
        EXPECT_TRUE(blank->name.empty());
        EXPECT_TRUE(blank->sessionHash.empty());
        ASSERT_TRUE(store->setSessionHash(a->id, "hash", t + 5));
        EXPECT_EQ(rows("SELECT COUNT(*) FROM users"), 1);
        // The device given to createUser was held back until this first write and arrives in the
        // row together with the session hash.
        EXPECT_EQ(rows("SELECT device FROM users"), 7);
        EXPECT_EQ(rows("SELECT last_login FROM users"), t + 5);
        EXPECT_EQ(store->findUser(a->id)->sessionHash, "hash");
        EXPECT_FALSE(store->setSessionHash(99'999, "hash", t)) << "no row for an id never handed out";
        confirmed = a->id;
        unconfirmed = b->id;
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM users"), 1);
    auto store = srv::openSqliteStore(path, error);
    ASSERT_TRUE(store) << error;
    EXPECT_FALSE(store->findUser(unconfirmed));
    // Both stores are now open on one file at the same time, so their ids must not collide even
    // though neither player has a row yet.
    auto second = srv::openSqliteStore(path, error);
    ASSERT_TRUE(second) << error;
    const auto c = store->createUser(0, t + 60);
    const auto d = second->createUser(0, t + 60);
    ASSERT_TRUE(c && d);
    EXPECT_GT(c->id, unconfirmed);
    EXPECT_NE(c->id, d->id);
    ASSERT_TRUE(store->setName(c->id, "late")) << "any first write writes the player";
    ASSERT_TRUE(second->setSessionHash(d->id, "other", t + 61));
    EXPECT_EQ(store->findUser(c->id)->name, "late");
    EXPECT_EQ(store->findUser(d->id)->sessionHash, "other");
    EXPECT_EQ(store->findUser(confirmed)->sessionHash, "hash");
    // The three are the confirmed player and the two written after the restart. The unconfirmed
    // one left nothing.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM users"), 3);
}

} // namespace
} // namespace tw
