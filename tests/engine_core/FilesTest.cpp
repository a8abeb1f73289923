// Packaged files: paths from data are checked, files are read whole, missing ones give none.
#include "EngineFixture.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <fstream>

using namespace eng;
using enginetest::EngineTest;

namespace {

// Checks path rules first on bare strings and then through the calls that read files. The
// process-wide FileUtils is pointed into the fixture's temporary folder before it reads or creates
// anything. A missing or refused path gives an empty optional.
class FilesTest : public EngineTest { };

TEST_F(FilesTest, OnlyPlainRelativePathsAreAccepted)
{
    struct Case {
        std::string path;
        bool safe;
    };
    // Dots inside a name and a leading "./" pass, while a ".." component is refused even in
    // "gfx/..", which would not leave the folder. The last entry gives its length, 3, so that the
    // zero byte becomes part of the string.
    const std::vector<Case> cases = {
        {"text/text.xml", true},
        {"uiMainMenu.json", true},
        {"./sounds/a.wav", true},
        {"a..b/c..", true},
        {"", false},
        {"/etc/passwd", false},
        {"..", false},
        {"../secret", false},
        {"gfx/../../secret", false},
        {"gfx/..", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::isSafeRelativePath(c.path), c.safe) << '"' << c.path << '"';
    }
}

TEST_F(FilesTest, ReadsWholeFilesUnderTheResourcesFolder)
{
    auto& files = FileUtils::getInstance();
    files.setResourcesFolder(tmp());
    std::filesystem::create_directories(tmp() / "text");
    // The explicit length keeps the inner zero byte: 7 + 1 + 6 + 1 + 8 = 23 characters, plus the
    // literal's closing zero, make 24.
    const std::string content("<texts>\0binary\xff</texts>", 24);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(tmp() / "text" / "text.xml", std::ios::binary) << content;

    EXPECT_TRUE(files.exists("text/text.xml"));
    EXPECT_FALSE(files.exists("text/none.xml"));
    EXPECT_FALSE(files.exists("text")) << "a folder is not a file";
    ASSERT_TRUE(files.readText("text/text.xml").has_value());
    EXPECT_EQ(*files.readText("text/text.xml"), content);
    auto bytes = files.readBytes("text/text.xml");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), content.size());
    EXPECT_FALSE(files.readText("text/none.xml").has_value());
    EXPECT_EQ(*files.fullPath("text/text.xml"), tmp() / "text" / "text.xml");

    LogCapture log;
    // This path leaves the folder and comes back to a file that exists, so the refusal rests on
    // the path's form. The three refused calls log one line each.
    EXPECT_FALSE(files.readText("../" + tmp().filename().string() + "/text/text.xml").has_value());
    EXPECT_FALSE(files.readBytes((tmp() / "text" / "text.xml").string()).has_value());
    EXPECT_FALSE(files.fullPath("/etc/passwd").has_value());
    EXPECT_EQ(log.count("refused"), 3);
}

TEST_F(FilesTest, DataFolderIsCreatedOnDemand)
{
    auto& files = FileUtils::getInstance();
    ASSERT_TRUE(files.setDataFolder(tmp() / "data" / "nested"));
    EXPECT_TRUE(std::filesystem::is_directory(tmp() / "data" / "nested"));
    EXPECT_EQ(files.getDataFolder(), tmp() / "data" / "nested");
    std::ofstream(tmp() / "plainfile") << "x";
    LogCapture log;
    // A folder cannot be created beneath a regular file. The call reports failure and the earlier
    // data folder stays in force.
    EXPECT_FALSE(files.setDataFolder(tmp() / "plainfile" / "sub"));
    EXPECT_EQ(files.getDataFolder(), tmp() / "data" / "nested");
}

} // namespace
