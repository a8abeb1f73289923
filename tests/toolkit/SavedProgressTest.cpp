// Saved progress and settings: first start, the board of a level under way across processes,
// the best score, damaged board texts, the settings round trip and the device id.
#include "campaign/cCampaignEconomy.h"
#include "campaign/cCampaignRun.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/cGameKit.h"
#include "toolkit/cUtils.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/RecordingPlatformShell.h"
#include "engine/storage/SettingsStore.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// Saves progress and settings through cSavedProgress into a settings file and checks what loading
// brings back. Most tests use a fixture that ties a board, a run, an economy and the shared
// profile to one store in a temporary folder; they save, or write keys directly, then load and
// compare. Boards are compared as text by this helper, while the other helpers check that a board
// is playable or put one in the middle of a level. One pair of tests saves in one process and
// loads in a freshly started one.
std::string kindsAndStates(const cKovalo& board)
{
    std::ostringstream out;
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c)
            out << board.m_arrMap[r][c]->m_iType << ':' << board.m_arrMap[r][c]->m_iState << ' ';
    return out.str();
}

/// A board that could have come from dealing: ring empty, every kind an even number of times.
::testing::AssertionResult isPlayableBoard(const cKovalo& board)
{
    // Counts tiles by kind. Empty cells are not counted, as their kind has no effect on play.
    std::array<int, 36> kinds{};
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const cCell& cell = *board.m_arrMap[r][c];
            const bool ring = r == 0 || c == 0 || r == cKovalo::ROWS - 1 || c == cKovalo::COLS - 1;
            // A cell stores its own row and column as well, and these must agree with its place in
            // the array.
            if (cell.m_iRow != r || cell.m_iCol != c)
                return ::testing::AssertionFailure() << "cell " << r << "," << c << " is placed elsewhere";
            if (ring && cell.m_iState != cCell::STATE_EMPTY)
                return ::testing::AssertionFailure() << "tile in the ring at " << r << "," << c;
            if (cell.m_iState == cCell::STATE_SELECTED)
                return ::testing::AssertionFailure() << "selected tile at " << r << "," << c;
            if (cell.m_iState == cCell::STATE_TILE) {
                // Must come before the count below, which would otherwise index past the 36
                // entries.
                if (cell.m_iType >= 36)
                    return ::testing::AssertionFailure() << "kind " << int(cell.m_iType);
                ++kinds[cell.m_iType];
            }
        }
    // Tiles leave in pairs of one kind, so an odd count would leave a tile that can never be
    // matched.
    for (int k = 0; k < 36; ++k)
        if (kinds[k] % 2)
            return ::testing::AssertionFailure() << "kind " << k << " has an odd count";
    return ::testing::AssertionSuccess();
}

/// Empties a few pairs and selects one tile: a board in the middle of a level.
void playSomePairs(cKovalo& board)
{
    int removed = 0;
    for (int round = 0; round < 5; ++round) {
        // When this returns false, the hint fields name a pair that can be taken, and the next
        // lines empty that pair. It has to be called again each round, because the last hint is
        // used up.
        if (board.isEnd(board.m_arrMap))
            break;
        // The states are changed directly, so nothing slides and no score is given.
        board.m_arrMap[board.m_iHintRow1][board.m_iHintCol1]->m_iState = cCell::STATE_EMPTY;
        board.m_arrMap[board.m_iHintRow2][board.m_iHintCol2]->m_iState = cCell::STATE_EMPTY;
        removed += 2;
    }
    // Writing the states directly bypasses the board's own count of removed tiles, so it is set
    // here. Five full rounds make 10.
    board.board().setRemoved(removed);
    for (int r = 1; r < cKovalo::ROWS - 1; ++r)
        for (int c = 1; c < cKovalo::COLS - 1; ++c)
            if (board.m_arrMap[r][c]->m_iState == cCell::STATE_TILE) {
                // The state of the cell and the selection fields are set together, as they
                // describe the same selection.
                board.m_arrMap[r][c]->m_iState = cCell::STATE_SELECTED;
                board.m_iSel1Row = r;
                board.m_iSel1Col = c;
                return;
            }
}

/// A store in a temporary folder, a fresh board, the shared profile at its defaults and a
/// recording shell.
class SavedProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        cProfiler::getInstance()->resetToDefaults();
        // Some messages are logged once per process. Without this reset, a test counting them
        // would depend on what ran before it.
        eng::resetLogOnce();
    }
    void TearDown() override
    {
        cProfiler::getInstance()->resetToDefaults();
        // The language belongs to the process and not to the fixture, so it would carry over into
        // later tests.
        cUtils::setLanguage(0);
    }
    std::filesystem::path settingsFile() const { return m_dir.path() / "settings.xml"; }

    // The order of these members matters: the store opens a file in the folder, and the saver at
    // the end is built from the profile, board, run, economy and store declared above it.
    testutil::TempDir m_dir;
    eng::RecordingPlatformShell m_shell;
    eng::ScopedPlatformShell m_scopedShell{m_shell};
    eng::SettingsStore m_store{settingsFile()};
    cKovalo m_board;
    cCampaignRun m_run{m_board};
    cCampaignEconomy m_economy;
    // A reference to the one shared profile, not a copy, which is why it is reset before and after
    // each test.
    cProfiler& m_profile = *cProfiler::getInstance();
    cSavedProgress m_rms{m_profile, m_board, m_run, m_economy, m_store};
};

} // namespace

TEST_F(SavedProgress, FirstStartWithAnEmptyStore)
{
    // Only "vi" selects language 1; other languages and an empty answer fall back to 0.
    for (const char* language : {"vi", "en", "fr", ""}) {
        m_shell.language = language;
        m_profile.resetToDefaults();
        m_rms.loadConfig();
        const int expected = std::string(language) == "vi" ? 1 : 0;
        EXPECT_EQ(m_profile.m_iLanguageId, expected) << language;
        EXPECT_EQ(cUtils::getCurrentLanguage(), expected) << language;
    }
    EXPECT_TRUE(m_profile.m_bSound);
    EXPECT_TRUE(m_profile.m_bMusic);
    EXPECT_FALSE(m_profile.m_bRated);
    EXPECT_TRUE(m_profile.m_bFirstPlay);
    EXPECT_EQ(m_profile.m_iRatingCount, 0);
    EXPECT_EQ(m_profile.m_strCountryCode, "");
    EXPECT_EQ(m_profile.m_strUserId, "");
    EXPECT_EQ(m_profile.m_strUserName, "");
    EXPECT_EQ(m_profile.m_iThemeId, 11);
    EXPECT_EQ(m_profile.m_iBestScore, 0);

    // Values unlike the defaults, so the checks below pass only if loading really overwrites them.
    m_run.m_iLevel = 9;
    m_run.m_bContinue = true;
    m_board.m_bBattle = true;
    const std::string before = kindsAndStates(m_board);
    m_rms.load();
    EXPECT_EQ(m_run.m_iGameState, 0);
    EXPECT_EQ(m_run.m_iLevel, 1);
    EXPECT_EQ(m_run.m_iScore, 0);
    EXPECT_EQ(m_economy.m_iCoin, 50);
    EXPECT_EQ(m_run.m_iLife, 10);
    EXPECT_EQ(m_run.m_iTime, 120);
    EXPECT_FALSE(m_run.m_bContinue);
    EXPECT_FALSE(m_board.m_bBattle);
    // With nothing stored, loading resets the numbers but leaves the dealt tiles alone.
    EXPECT_EQ(kindsAndStates(m_board), before);
}

TEST_F(SavedProgress, MapTextFormat)
{
    const std::string text = cSavedProgress::buildMapText(m_board.m_arrMap);
    // Finding the text at position 0 means that the map begins with it: the corner cell with kind
    // 0, row 0, column 0 and state 2, which is empty.
    EXPECT_EQ(text.rfind("0,0,0,2~", 0), 0u) << text.substr(0, 20);
    // There are 8 rows of 14 cells, so 112 entries, and each ends with a separator, including the
    // last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '~'), 112);
    EXPECT_EQ(text.back(), '~');
    const cCell& c = *m_board.m_arrMap[3][5];
    const std::string entry = std::to_string(c.m_iType) + ",3,5," + std::to_string(c.m_iState) + "~";
    // The fields of an entry are kind, row, column and state, in that order.
    EXPECT_NE(text.find(entry), std::string::npos);

    // A selected tile is written as a plain tile.
    m_board.m_arrMap[3][5]->m_iState = cCell::STATE_SELECTED;
    const std::string selected = cSavedProgress::buildMapText(m_board.m_arrMap);
    EXPECT_EQ(selected, text);
}

TEST_F(SavedProgress, SaveSetsTheBestScoreToScorePlusTimeLeft)
{
    m_run.m_iScore = 730;
    m_run.m_iTime = 47;
    m_profile.m_iBestScore = 99999;
    m_rms.save();
    // 730 points plus 47 of time left make 777, whatever the field held before.
    EXPECT_EQ(m_profile.m_iBestScore, 777);
    EXPECT_TRUE(std::filesystem::exists(settingsFile())); // flushed
}

TEST_F(SavedProgress, ALevelIsSavedOnLeavingOnlyWhenOneIsOnScreenAndPlayedOn)
{
    // The save of going to the background and of the process's end: a battle's board (the
    // battle scene is not the play scene, but its board is the same object) and a level not
    // played on since its deal never overwrite the last save.
    struct Case {
        bool onScreen, battle, playedOn, saved;
    };
    const Case cases[] = {
        {true, false, true, true},
        {false, false, true, false},
        {true, true, true, false},
        {true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on screen " << c.onScreen << ", battle " << c.battle << ", played on "
                                        << c.playedOn);
        // Each case starts from an empty store holding only a score of 7. That 7 is still there
        // afterwards if nothing was saved, and becomes 420 if the level was.
        m_store.clear();
        m_store.setInt(cSavedProgress::KEY_SCORE, 7);
        gamekit::cGameKit::bInGamePlay = c.onScreen;
        m_board.m_bBattle = c.battle;
        m_run.m_bContinue = c.playedOn;
        m_run.m_iScore = 420;
        EXPECT_EQ(m_rms.saveLevelUnderWay(), c.saved);
        EXPECT_EQ(m_store.getInt(cSavedProgress::KEY_SCORE), c.saved ? 420 : 7);
        // The map is checked as well as the score, so a save that wrote only part of the level
        // would be noticed.
        EXPECT_EQ(m_store.getString(cSavedProgress::KEY_LEVEL_MAP) == cSavedProgress::buildMapText(m_board.m_arrMap),
            c.saved);
    }
    // This fixture does not reset the flag, so it is cleared here for the tests that follow.
    gamekit::cGameKit::bInGamePlay = false;
}

TEST_F(SavedProgress, WithoutAContinuableCampaignTheBoardInMemoryStays)
{
    cKovalo other;
    playSomePairs(other);
    // The stored map is valid and differs from the one in memory. Only the continue flag below
    // keeps it from being used.
    m_store.setString(cSavedProgress::KEY_LEVEL_MAP, cSavedProgress::buildMapText(other.m_arrMap));
    m_store.setBool(cSavedProgress::KEY_CONTINUE, false);
    m_store.setInt(cSavedProgress::KEY_LEVEL, 12);
    m_store.setInt(cSavedProgress::KEY_COIN, 345);
    const std::string before = kindsAndStates(m_board);
    m_rms.load();
    EXPECT_EQ(m_run.m_iLevel, 12);
    // The numbers are loaded even without a continuable level, and the rule of the board must
    // follow the level, here 12.
    EXPECT_EQ(m_board.board().rule(), 12) << "the board in memory slides by the level loaded";
    EXPECT_EQ(m_economy.m_iCoin, 345);
    EXPECT_FALSE(m_run.m_bContinue);
    EXPECT_EQ(kindsAndStates(m_board), before);
}

TEST_F(SavedProgress, DamagedNumbersAreHeldToWhatPlayCanReach)
{
    constexpr int MAX = std::numeric_limits<int>::max(), MIN = std::numeric_limits<int>::min();
    struct Case {
        const char* key;
        int saved;
        // Points at the field the key is loaded into, so that one loop can check them all.
        int* field;
        int loaded;
    };
    // The limits shown here are 0 to 999,999,999 for score and coins, -1 to 99 for lives, 0 to 240
    // for time, 1 to 40 for the level and 0 to 2 for the status. A value outside is moved to the
    // nearest limit and not replaced by the default.
    const Case cases[] = {
        {cSavedProgress::KEY_SCORE, MAX, &m_run.m_iScore, 999'999'999},
        {cSavedProgress::KEY_SCORE, -5, &m_run.m_iScore, 0},
        {cSavedProgress::KEY_COIN, MAX, &m_economy.m_iCoin, 999'999'999},
        {cSavedProgress::KEY_COIN, MIN, &m_economy.m_iCoin, 0},
        {cSavedProgress::KEY_LIFE, MAX, &m_run.m_iLife, 99},
        {cSavedProgress::KEY_LIFE, MIN, &m_run.m_iLife, -1},
        {cSavedProgress::KEY_TIME, MAX, &m_run.m_iTime, 240},
        {cSavedProgress::KEY_TIME, MIN, &m_run.m_iTime, 0},
        {cSavedProgress::KEY_LEVEL, MAX, &m_run.m_iLevel, 40},
        {cSavedProgress::KEY_LEVEL, MIN, &m_run.m_iLevel, 1},
        {cSavedProgress::KEY_LEVEL_STATUS, MAX, &m_run.m_iGameState, 2},
        {cSavedProgress::KEY_LEVEL_STATUS, -1, &m_run.m_iGameState, 0},
        // Values in range stay as they are.
        {cSavedProgress::KEY_SCORE, 123456, &m_run.m_iScore, 123456},
        {cSavedProgress::KEY_COIN, 0, &m_economy.m_iCoin, 0},
        {cSavedProgress::KEY_LIFE, -1, &m_run.m_iLife, -1},
        {cSavedProgress::KEY_TIME, 17, &m_run.m_iTime, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.saved));
        m_store.setInt(c.key, c.saved);
        m_rms.load();
        EXPECT_EQ(*c.field, c.loaded);
        // Removed so that the next case loads with only its own key set.
        m_store.remove(c.key);
    }

    // Every number at its worst, then the next deal, a coin and a save: nothing overflows.
    for (const char* key :
        {cSavedProgress::KEY_SCORE, cSavedProgress::KEY_COIN, cSavedProgress::KEY_LIFE, cSavedProgress::KEY_TIME})
        m_store.setInt(key, MAX);
    m_store.setInt(cSavedProgress::KEY_LEVEL_STATUS, 1);
    m_store.setInt(cSavedProgress::KEY_LEVEL, MAX);
    m_rms.load();
    // Loading has held the level to 40 and the time to 240. With the status at 1, the new game
    // adds that time to the score and goes from level 40 back to 1.
    m_run.setNewGame();
    EXPECT_EQ(m_run.m_iScore, 999'999'999 + 240);
    EXPECT_EQ(m_run.m_iLevel, 1);
    m_economy.increaseCoin(MAX);
    // The sum would be beyond int, so the coins stop at the largest value.
    EXPECT_EQ(m_economy.m_iCoin, MAX);
    // Set directly, past the limits of loading, to make the sum of score and time in save overflow
    // if it were not held.
    m_run.m_iScore = MAX;
    m_run.m_iTime = MAX;
    m_rms.save();
    EXPECT_EQ(m_profile.m_iBestScore, MAX);
}

// --- The board of a level under way, restored by another process ---------------------------

namespace {
// Set only in the started process. In an ordinary run it is absent and ChildLoads skips itself.
constexpr const char* kSharedDirVar = "KOVALO_TOOLKIT_SHARED_DIR";
}

TEST(SavedProgressAcrossProcesses, ALevelUnderWayComesBackInANewProcess)
{
    testutil::TempDir dir;
    std::string expected;
    {
        // The inner block ends the life of the store and the board before the fork, so the other
        // process depends on the file alone.
        eng::SettingsStore store(dir.path() / "settings.xml");
        cKovalo board;
        cCampaignRun run(board);
        cCampaignEconomy economy;
        cProfiler& profile = *cProfiler::getInstance();
        profile.resetToDefaults();
        cSavedProgress rms(profile, board, run, economy, store);
        // Starts the game first; the pairs taken and the numbers set below have to come after it
        // or they would be reset.
        run.resetGame();
        playSomePairs(board);
        // These numbers differ from the first-start values (0 points, 50 coins, 10 lives, 120 of
        // time), so a load that fell back to defaults would be noticed.
        run.m_iScore = 120;
        economy.m_iCoin = 33;
        run.m_iLife = 7;
        run.m_iTime = 61;
        run.m_bContinue = true;
        rms.save();
        // What the other process must find: the selected tile comes back as a plain tile.
        for (int r = 0; r < cKovalo::ROWS; ++r)
            for (int c = 0; c < cKovalo::COLS; ++c)
                if (board.m_arrMap[r][c]->m_iState == cCell::STATE_SELECTED)
                    board.m_arrMap[r][c]->m_iState = cCell::STATE_TILE;
        // Taken after the save, once the selected tile has been turned back into a plain one,
        // because that is how the map text stores it.
        expected = kindsAndStates(board);
        std::ofstream(dir.path() / "expected.txt") << expected;
    }

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv(kSharedDirVar, dir.path().c_str(), 1);
        // Replaces the forked copy with a new run of this same test program. A fork alone would
        // still have the shared objects in memory; after this they start from nothing.
        execl("/proc/self/exe", "test_toolkit", "--gtest_filter=SavedProgressAcrossProcesses.ChildLoads", nullptr);
        // Reached only if the program could not be started. It leaves without running the parent's
        // exit handlers, and the code 99 makes the check on the exit status fail.
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code below has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process did not restore the board";
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "child-ran")); // it did not skip
}

TEST(SavedProgressAcrossProcesses, ChildLoads)
{
    const char* shared = std::getenv(kSharedDirVar);
    if (!shared)
        GTEST_SKIP() << "run by ALevelUnderWayComesBackInANewProcess";
    const std::filesystem::path dir = shared;
    // A skipped test also ends with exit code 0, so the parent looks for this file to know that
    // the body really ran.
    std::ofstream(dir / "child-ran") << "1";
    std::ifstream in(dir / "expected.txt");
    std::stringstream expected;
    expected << in.rdbuf();

    eng::SettingsStore store(dir / "settings.xml");
    cKovalo board; // a fresh deal, different from the saved one
    // A selection and a removed count that do not belong to the saved board are planted here, so
    // that loading has to replace them.
    board.m_iSel1Row = 2;
    board.m_iSel1Col = 2;
    board.board().setRemoved(0);
    cCampaignRun run(board);
    cCampaignEconomy economy;
    cSavedProgress rms(*cProfiler::getInstance(), board, run, economy, store);
    rms.load();
    EXPECT_TRUE(run.m_bContinue);
    EXPECT_EQ(run.m_iScore, 120);
    EXPECT_EQ(economy.m_iCoin, 33);
    EXPECT_EQ(run.m_iLife, 7);
    EXPECT_EQ(run.m_iTime, 61);
    // Compares every kind and state, ring included, with the text written by the parent.
    EXPECT_EQ(kindsAndStates(board), expected.str());
    EXPECT_TRUE(isPlayableBoard(board));
    // No stale selection, and the removed count matches the board.
    EXPECT_EQ(board.m_iSel1Row, -1);
    EXPECT_EQ(board.m_iSel1Col, -1);
    int tiles = 0;
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c)
            tiles += board.m_arrMap[r][c]->m_iState != cCell::STATE_EMPTY;
    // The inner 6 x 12 cells hold 72 tiles on a full board. If five pairs were taken, 62 are left
    // and the count must be 10.
    EXPECT_EQ(board.board().removed(), 72 - tiles);
    // Makes sure that pairs were really taken; on a full board the check above would pass with a
    // count of 0.
    EXPECT_GT(board.board().removed(), 0);
}

// --- Damaged board texts ------------------------------------------------------------------

namespace {

/// A valid saved text with one entry changed by `edit` (entries are "kind,row,col,state").
std::string withEntry(const std::string& valid, int index, const std::string& entry)
{
    std::vector<std::string> entries;
    std::stringstream ss(valid);
    std::string e;
    // The separator at the end of the text gives no extra entry, so a valid map splits into
    // exactly 112.
    while (std::getline(ss, e, '~'))
        entries.push_back(e);
    std::string out;
    // The index is row * 14 + column, so 2 * 14 + 3 = 31 is the cell at row 2, column 3. Joining
    // puts a separator after every entry, as in the saved form.
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        out += (i == index ? entry : entries[i]) + "~";
    return out;
}

} // namespace

TEST_F(SavedProgress, DamagedBoardTextsDealAFreshBoardAndKeepTheNumbers)
{
    cKovalo saved;
    const std::string valid = cSavedProgress::buildMapText(saved.m_arrMap);
    const cCell& tile = *saved.m_arrMap[2][3];
    const std::string k = std::to_string(tile.m_iType);
    // The modulo turns kind 35 into 0, so the replacement is still a valid kind. The entry is then
    // well formed, and only the count of its kind gives the damage away.
    const std::string otherKind = std::to_string((tile.m_iType + 1) % 36);

    struct Case {
        const char* what;
        std::string text;
    };
    // Each text is damaged in its own way, from the number of entries down to a single field. For
    // the short one, the search begins before the last separator, finds the one before it and cuts
    // there, dropping the last entry.
    const Case cases[] = {
        {"empty", ""},
        {"only the ring corner", "0,0,0,2~"},
        {"one entry short", valid.substr(0, valid.rfind('~', valid.size() - 2) + 1)},
        {"one entry too many", valid + "0,7,13,2~"},
        {"three fields", withEntry(valid, 2 * 14 + 3, k + ",2,3")},
        {"five fields", withEntry(valid, 2 * 14 + 3, k + ",2,3,0,9")},
        {"empty field", withEntry(valid, 2 * 14 + 3, k + ",,3,0")},
        {"not a number", withEntry(valid, 2 * 14 + 3, "x,2,3,0")},
        {"number with junk", withEntry(valid, 2 * 14 + 3, k + "a,2,3,0")},
        {"beyond int", withEntry(valid, 2 * 14 + 3, "99999999999,2,3,0")},
        {"kind 36", withEntry(valid, 2 * 14 + 3, "36,2,3,0")},
        {"negative kind", withEntry(valid, 2 * 14 + 3, "-1,2,3,0")},
        {"state 3", withEntry(valid, 2 * 14 + 3, k + ",2,3,3")},
        {"negative state", withEntry(valid, 2 * 14 + 3, k + ",2,3,-1")},
        {"row outside the board", withEntry(valid, 2 * 14 + 3, k + ",8,3,0")},
        {"column outside the board", withEntry(valid, 2 * 14 + 3, k + ",2,14,0")},
        {"cell of another place", withEntry(valid, 2 * 14 + 3, k + ",3,3,0")},
        {"tile in the ring", withEntry(valid, 0, "0,0,0,0")},
        {"empty cell of a kind beyond a byte", withEntry(valid, 0, "256,0,0,2")},
        {"empty cell of a negative kind", withEntry(valid, 0, "-1,0,0,2")},
        {"a tile without a twin", withEntry(valid, 2 * 14 + 3, otherKind + ",2,3,0")},
        {"separators only", std::string(112, '~')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case expects its own message, so the once-only record is cleared each time round.
        eng::resetLogOnce();
        eng::LogCapture log;
        m_store.setString(cSavedProgress::KEY_LEVEL_MAP, c.text);
        m_store.setBool(cSavedProgress::KEY_CONTINUE, true);
        m_store.setInt(cSavedProgress::KEY_LEVEL_STATUS, 0);
        // The numbers are valid and unlike the defaults, which shows that a damaged map does not
        // take them down with it.
        m_store.setInt(cSavedProgress::KEY_LEVEL, 17);
        m_store.setInt(cSavedProgress::KEY_SCORE, 4321);
        m_store.setInt(cSavedProgress::KEY_COIN, 77);
        m_store.setInt(cSavedProgress::KEY_LIFE, 3);
        m_store.setInt(cSavedProgress::KEY_TIME, 95);
        m_rms.load();
        // The freshly dealt board has not been played on, so there is no level to continue.
        EXPECT_FALSE(m_run.m_bContinue);
        EXPECT_EQ(m_run.m_iLevel, 17);
        EXPECT_EQ(m_run.m_iScore, 4321);
        EXPECT_EQ(m_economy.m_iCoin, 77);
        EXPECT_EQ(m_run.m_iLife, 3);
        EXPECT_EQ(m_run.m_iTime, 95);
        EXPECT_EQ(m_run.m_iGameState, 0);
        EXPECT_TRUE(isPlayableBoard(m_board));
        int tiles = 0;
        for (int r = 0; r < cKovalo::ROWS; ++r)
            for (int col = 0; col < cKovalo::COLS; ++col)
                tiles += m_board.m_arrMap[r][col]->m_iState != cCell::STATE_EMPTY;
        // All 72 inner cells hold a tile, so nothing of the damaged map was taken over.
        EXPECT_EQ(tiles, 72); // dealt fresh
        EXPECT_EQ(log.count("damaged"), 1);

        // Set again so that the second load is not turned away by the flag before it gets to the
        // map.
        m_store.setBool(cSavedProgress::KEY_CONTINUE, true);
        m_rms.load(); // logged once per process
        EXPECT_EQ(log.count("damaged"), 1);
    }

    // The valid text itself loads.
    m_store.setString(cSavedProgress::KEY_LEVEL_MAP, valid);
    m_store.setBool(cSavedProgress::KEY_CONTINUE, true);
    m_rms.load();
    EXPECT_TRUE(m_run.m_bContinue);
    // Guards against a loader that rejects everything: the undamaged text must give back the same
    // board, cell by cell.
    EXPECT_EQ(kindsAndStates(m_board), kindsAndStates(saved));
}

TEST_F(SavedProgress, ACampaignDealtAfterABattleBoardComesBack)
{
    // A battle board's ring carries whatever kinds the server sent; the next campaign deal
    // sets only the ring's states, so those kinds are saved with the campaign board.
    std::vector<uint8_t> map;
    // Builds the battle map as four bytes per cell: kind, row, column and state.
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const bool ring = r == 0 || c == 0 || r == cKovalo::ROWS - 1 || c == cKovalo::COLS - 1;
            // Inside the ring, r * 12 + c runs from 13 to 84, and halving gives neighbours the
            // same kind: 14 and 15 both give 7. The two ends meet as well, since 13 gives 6 and 84
            // gives 42 % 36 = 6, so each of the 36 kinds occurs exactly twice. Ring cells are
            // empty, with kinds from 200 to 213.
            map.insert(map.end(),
                {uint8_t(ring ? 200 + c : (r * 12 + c) / 2 % 36), uint8_t(r), uint8_t(c), uint8_t(ring ? 2 : 0)});
        }
    ASSERT_TRUE(m_board.setNewBattleGame(map, 2));
    // Deals the campaign board into the same object, so the ring keeps its battle kinds.
    m_run.resetGame();
    playSomePairs(m_board);
    m_run.m_bContinue = true;
    m_rms.save();

    // A second board with its own run takes the load, so the saved one stays available for
    // comparison.
    cKovalo restored;
    cCampaignRun restoredRun(restored);
    cSavedProgress rms(m_profile, restored, restoredRun, m_economy, m_store);
    eng::LogCapture log;
    rms.load();
    EXPECT_TRUE(restoredRun.m_bContinue);
    EXPECT_EQ(log.count("damaged"), 0);
    // The ring cell in column 5 was given 200 + 5 = 205. A kind above 35 is accepted there because
    // the cell is empty; for a tile it would count as damage.
    EXPECT_EQ(restored.m_arrMap[0][5]->m_iType, 205);
    // The saved form has no selection, so it is removed from the source board before the two are
    // compared.
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c)
            if (m_board.m_arrMap[r][c]->m_iState == cCell::STATE_SELECTED)
                m_board.m_arrMap[r][c]->m_iState = cCell::STATE_TILE;
    EXPECT_EQ(kindsAndStates(restored), kindsAndStates(m_board));
}

TEST_F(SavedProgress, SettingsRoundTrip)
{
    m_profile.m_bSound = false;
    m_profile.m_bMusic = false;
    m_profile.m_bRated = true;
    m_profile.m_bFirstPlay = false;
    m_profile.m_iRatingCount = 4;
    m_profile.m_iLanguageId = 1;
    m_profile.m_strCountryCode = "vn";
    m_profile.m_strUserId = "abc 123";
    // Accented letters, angle brackets, an ampersand and quotes must all survive being written to
    // an XML file and read back.
    m_profile.m_strUserName = "Nguyễn <Minh> & \"Lan\"";
    m_profile.m_iThemeId = 3;
    // Set to show that this field is not among the settings written; it is expected to be 0 after
    // loading.
    m_profile.m_iBestScore = 500;
    m_rms.saveConfig();

    cProfiler& p = m_profile;
    // The profile is shared, so without this reset the checks would find the old values still in
    // memory.
    p.resetToDefaults();
    m_shell.language = "en";
    // A new store on the same file, so that the values come from the disk.
    eng::SettingsStore reopened(settingsFile());
    cSavedProgress again(p, m_board, m_run, m_economy, reopened);
    again.loadConfig();
    EXPECT_FALSE(p.m_bSound);
    EXPECT_FALSE(p.m_bMusic);
    EXPECT_TRUE(p.m_bRated);
    EXPECT_FALSE(p.m_bFirstPlay);
    EXPECT_EQ(p.m_iRatingCount, 4);
    EXPECT_EQ(p.m_iLanguageId, 1); // the stored choice beats the device language
    EXPECT_EQ(cUtils::getCurrentLanguage(), 1);
    EXPECT_EQ(p.m_strCountryCode, "vn");
    EXPECT_EQ(p.m_strUserId, "abc 123");
    EXPECT_EQ(p.m_strUserName, "Nguyễn <Minh> & \"Lan\"");
    EXPECT_EQ(p.m_iThemeId, 3);
    EXPECT_EQ(p.m_iBestScore, 0);

    // A stored language outside 0..1 is applied as English.
    reopened.setInt(cSavedProgress::KEY_LANGUAGE, 5);
    again.loadConfig();
    EXPECT_EQ(cUtils::getCurrentLanguage(), 0);
}

TEST_F(SavedProgress, DeviceIdFallsBackToTheClock)
{
    eng::ManualClock clock(4242);
    eng::ScopedClock scoped(clock);
    m_shell.uid = "";
    // With no device id, the clock's milliseconds become the id in decimal, and it is also kept as
    // the user id.
    EXPECT_EQ(m_profile.getPhoneUDID(), "4242");
    EXPECT_EQ(m_profile.m_strUserId, "4242");

    m_shell.uid = "my device 1";
    // Only the returned text has its spaces encoded for a URL; the user id keeps the plain form.
    EXPECT_EQ(m_profile.getPhoneUDIDURL(), "my%20device%201");
    EXPECT_EQ(m_profile.m_strUserId, "my device 1");
}
