// The settings store: typed values and defaults, the file round trip, damaged files, and atomic
// replacement under SIGKILL in the middle of flushing.
#include "EngineFixture.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/storage/SettingsStore.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

using namespace eng;
using enginetest::EngineTest;

namespace {

// Tests hand the same path to several stores in turn, so what a later store returns shows what an
// earlier flush left on disk.
class SettingsTest : public EngineTest {
protected:
    std::filesystem::path file() const { return tmp() / "settings.xml"; }
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before a store opens the file. Binary mode keeps line ends and zero bytes as given.
    void writeFile(const std::string& content) { std::ofstream(file(), std::ios::binary) << content; }
};

TEST_F(SettingsTest, ValuesSurviveTheFileExactlyAndMissingKeysGiveDefaults)
{
    // The texts cover what XML tends to change: an empty value, outer spaces, line ends (parsers
    // turn "\r\n" into "\n"), characters that need escaping, multi-byte letters and a long run.
    const std::vector<std::string> texts = {
        "",
        "plain",
        "  leading and trailing  ",
        "two\nlines\r\nand\ttab",
        "<markup attr=\"x\"> & 'quotes'",
        "Bảng xếp hạng",
        "1,3,5,2;1,4,7,0;",
        std::string(5000, 'x'),
    };
    {
        SettingsStore store(file());
        store.setBool("RMS_SOUND", true);
        store.setBool("RMS_MUSIC", false);
        store.setInt("RMS_LEVEL", 40);
        // This is INT_MIN, written as a subtraction because 2147483648 does not fit an int
        // literal.
        store.setInt("NEG", -2147483647 - 1);
        store.setInt64("BIG", 1'767'225'600'123);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            store.setString("TEXT" + std::to_string(i), texts[i]);
        }
        EXPECT_TRUE(store.isDirty());
        ASSERT_TRUE(store.flush());
        EXPECT_FALSE(store.isDirty());
    }
    SettingsStore again(file());
    EXPECT_TRUE(again.getBool("RMS_SOUND"));
    // The default is the opposite of the stored value, so a lost key cannot pass as a stored
    // false.
    EXPECT_FALSE(again.getBool("RMS_MUSIC", true));
    EXPECT_EQ(again.getInt("RMS_LEVEL"), 40);
    EXPECT_EQ(again.getInt("NEG"), -2147483647 - 1);
    EXPECT_EQ(again.getInt64("BIG"), 1'767'225'600'123);
    EXPECT_EQ(again.getInt("BIG", -7), -7) << "does not fit an int: the default";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The "absent" default tells a stored empty string from a key that was lost.
        EXPECT_EQ(again.getString("TEXT" + std::to_string(i), "absent"), texts[i]) << i;
    }
    EXPECT_EQ(again.getInt("RMS_COIN", 50), 50);
    EXPECT_EQ(again.getString("server_links", "-1"), "-1");
    EXPECT_TRUE(again.getBool("RMS_FIRST_PLAY", true));
    EXPECT_EQ(again.getInt("TEXT1", 9), 9) << "a text is not read as a number";
    EXPECT_EQ(again.getString("RMS_LEVEL", "d"), "d");
}

TEST_F(SettingsTest, TheFileIsReadableByItsOwnerOnly)
{
    // It holds the session text that logs the player in.
    writeFile("<settings/>");
    // Both the settings file and the leftover temporary file start open to everyone, so the narrow
    // mode checked below has to come from the flush and not from a file it found.
    std::filesystem::permissions(file(), std::filesystem::perms::all);
    std::ofstream(file().string() + ".tmp") << "stale"; // a leftover of a killed flush
    std::filesystem::permissions(file().string() + ".tmp", std::filesystem::perms::all);
    SettingsStore store(file());
    store.setString("session_id", "secret");
    ASSERT_TRUE(store.flush());
    // The mask drops the setuid, setgid and sticky bits, and what remains must be exactly 0600.
    EXPECT_EQ(std::filesystem::status(file()).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SettingsTest, FlushWithoutAFileOrIntoAMissingFolderFailsAndKeepsValues)
{
    LogCapture log;
    // A store built without a path holds values in memory but has nowhere to flush them.
    SettingsStore memory;
    memory.setInt("A", 1);
    EXPECT_FALSE(memory.flush());
    SettingsStore nowhere(tmp() / "no" / "such" / "folder" / "settings.xml");
    nowhere.setInt("A", 1);
    EXPECT_FALSE(nowhere.flush());
    EXPECT_EQ(nowhere.getInt("A"), 1);
    // The dirty mark must outlast a failed flush, or the unsaved change would look saved.
    EXPECT_TRUE(nowhere.isDirty());
    EXPECT_EQ(log.count("Settings"), 2);
}

TEST_F(SettingsTest, DamagedFileReadsAsEmptyIsReportedOnceAndKeptAside)
{
    // The last sample gives its length because it starts with a zero byte; built from a plain C
    // string it would be empty and repeat the case before it.
    const std::vector<std::string> damaged = {
        "this is not xml",
        "<?xml version=\"1.0\"?><settings><entry key=\"A\" type=\"int\">1</entry>", // cut short
        "<?xml version=\"1.0\"?><other/>",
        "",
        std::string("\x00\x01\x02\xff", 4),
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        // The rounds share one path, so a once-only report from an earlier round could silence
        // this one.
        resetLogOnce();
        // Clears the copy kept by the round before, so the check at the end reads this round's
        // bytes. Removing a file that is not there is no error.
        std::filesystem::remove(file().string() + ".damaged");
        writeFile(damaged[i]);
        LogCapture log;
        SettingsStore store;
        EXPECT_FALSE(store.open(file()));
        EXPECT_EQ(store.size(), 0u);
        EXPECT_EQ(store.getInt("A", 5), 5);
        // The damaged file is still in place, so a second store meets the same damage; the count
        // of 1 covers both opens.
        SettingsStore second;
        second.open(file());
        EXPECT_EQ(log.count("damaged"), 1) << "reported once";

        // The flush puts a good file at the path, after which the damaged bytes must be found
        // unchanged beside it.
        store.setInt("A", 2);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(SettingsStore(file()).getInt("A"), 2);
        auto aside = FileUtils::readTextAt(file().string() + ".damaged");
        ASSERT_TRUE(aside.has_value());
        EXPECT_EQ(*aside, damaged[i]);
    }
}

TEST_F(SettingsTest, UnreadableEntriesAreSkippedAndTheRestIsKept)
{
    // One good entry and three bad ones: trailing text after a number, a word that is no bool, and
    // an unknown type. Hence size 1 and a report of 3.
    writeFile("<?xml version=\"1.0\"?><settings version=\"1\">"
              "<entry key=\"GOOD\" type=\"int\">7</entry>"
              "<entry key=\"BADINT\" type=\"int\">7x</entry>"
              "<entry key=\"BADBOOL\" type=\"bool\">maybe</entry>"
              "<entry key=\"ODD\" type=\"float\">1.5</entry>"
              "</settings>");
    LogCapture log;
    SettingsStore store(file());
    EXPECT_EQ(store.getInt("GOOD"), 7);
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(log.count("3 unreadable entries"), 1);
}

/// Values of one generation: every key carries the generation, texts change length.
void writeGeneration(SettingsStore& s, int g)
{
    s.setInt("gen", g);
    for (int k = 0; k < 20; ++k) {
        // For g = 1 and k = 0 this gives "1" followed by 87 times 'b'. The next generation changes
        // the number, the letter and the length, so values mixed from two flushes or cut short do
        // not match.
        s.setString("k" + std::to_string(k), std::to_string(g) + std::string(50 + (g * 37 + k) % 400, 'a' + g % 26));
    }
    s.setBool("odd", g % 2 == 1);
}

TEST_F(SettingsTest, KillDuringFlushAlwaysLeavesTheOldOrTheNewSettings)
{
    {
        // Generation 0 is on disk before the first fork, so a child killed before its first flush
        // still leaves a complete file to read.
        SettingsStore s(file());
        writeGeneration(s, 0);
        ASSERT_TRUE(s.flush());
    }
    int lastSeen = 0;
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingsStore s(file());
            // The child goes on from the generation on disk and has no way out of the loop, so it
            // never returns into the test framework; the signal ends it.
            for (int g = s.getInt("gen") + 1;; ++g) {
                writeGeneration(s, g);
                s.flush();
            }
        }
        // The wait runs from 2000 to just under 17000 microseconds and varies by round, so the
        // kill lands at different points of the work. Round 9 waits 2000 + 15300 % 15000 = 2300.
        usleep(static_cast<useconds_t>(2000 + (round * 1700) % 15000));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure the child is gone before the parent reads the file, and leaves no
        // zombie.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        LogCapture log;
        SettingsStore s;
        ASSERT_TRUE(s.open(file())) << "round " << round;
        const int g = s.getInt("gen", -1);
        // An equal generation is fine, since the child may die before it finishes a flush. A
        // missing "gen" gives -1 and fails here.
        ASSERT_GE(g, lastSeen) << "never older than what was there";
        for (int k = 0; k < 20; ++k) {
            const std::string v = s.getString("k" + std::to_string(k), "missing");
            ASSERT_EQ(v, std::to_string(g) + std::string(50 + (g * 37 + k) % 400, 'a' + g % 26))
                << "round " << round << " key " << k;
        }
        ASSERT_EQ(s.getBool("odd", g % 2 == 0), g % 2 == 1);
        EXPECT_EQ(log.count("damaged"), 0);
        lastSeen = g;
    }
    // If no child ever finished a flush, the rounds would pass on generation 0 alone and prove
    // nothing.
    EXPECT_GT(lastSeen, 0) << "the children got to flush at all";
}

} // namespace
