// The desktop game's folders: the XDG rules, the writability check with the system's reason,
// and the packaged folders found beside the executable before the install prefix.
#include "Folders.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

desktop::EnvReader envOf(std::map<std::string, std::string> vars)
{
    auto held = std::make_shared<std::map<std::string, std::string>>(std::move(vars));
    return [held](const char* name) -> const char* {
        const auto it = held->find(name);
        return it == held->end() ? nullptr : it->second.c_str();
    };
}

TEST(FoldersTest, XdgRulesAndTheirFallbacks)
{
    struct Case {
        std::map<std::string, std::string> env;
        const char* data;
        const char* state;
    };
    const Case cases[] = {
        {{{"XDG_DATA_HOME", "/x/data"}, {"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/p"}}, "/x/data/kovalo",
            "/x/state/kovalo"},
        {{{"HOME", "/home/p"}}, "/home/p/.local/share/kovalo", "/home/p/.local/state/kovalo"},
        // Relative XDG values are ignored, as the XDG rules say.
        {{{"XDG_DATA_HOME", "rel"}, {"XDG_STATE_HOME", ""}, {"HOME", "/home/p"}}, "/home/p/.local/share/kovalo",
            "/home/p/.local/state/kovalo"},
        // Nothing usable: no folder at all, never the working folder.
        {{{"HOME", "relative"}}, "", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        const auto env = envOf(c.env);
        EXPECT_EQ(desktop::dataFolder(env), fs::path(c.data));
        EXPECT_EQ(desktop::stateFolder(env), fs::path(c.state));
    }
}

TEST(FoldersTest, WritableFolderIsCreatedAndLeftAsItWas)
{
    testutil::TempDir dir("folders");
    const fs::path data = dir.path() / "a" / "b" / "kovalo";
    EXPECT_EQ(desktop::prepareWritableFolder(data), "");
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_TRUE(fs::is_empty(data)); // the probe is gone

    // A saved file is untouched by the check.
    dir.write("a/b/kovalo/settings.xml", "saved");
    EXPECT_EQ(desktop::prepareWritableFolder(data), "");
    std::ifstream in(data / "settings.xml");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "saved");
}

TEST(FoldersTest, UnusableFolderGivesTheSystemsReason)
{
    testutil::TempDir dir("folders");
    dir.write("file", "x");
    const std::string notDir = desktop::prepareWritableFolder(dir.path() / "file" / "kovalo");
    EXPECT_NE(notDir.find("cannot create the folder"), std::string::npos) << notDir;
    EXPECT_NE(notDir.find("Not a directory"), std::string::npos) << notDir;
    EXPECT_NE(desktop::prepareWritableFolder(dir.path() / "file").find("is not a folder"), std::string::npos);
    EXPECT_NE(desktop::prepareWritableFolder({}).find("--data"), std::string::npos);
    // A full disk ("No space left on device") is found by the byte the check writes; /dev/full
    // is no folder, so the program test shows it with a small file system where it can mount one.
    if (geteuid() != 0) {
        fs::create_directories(dir.path() / "ro");
        fs::permissions(dir.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        const std::string denied = desktop::prepareWritableFolder(dir.path() / "ro");
        EXPECT_NE(denied.find("Permission denied"), std::string::npos) << denied;
        fs::permissions(dir.path() / "ro", fs::perms::owner_all);
    }
}

TEST(FoldersTest, PackagedFolderBesideTheProgramComesFirst)
{
    testutil::TempDir dir("folders");
    const fs::path prefix = dir.path() / "prefix", moved = dir.path() / "moved";
    for (const fs::path& root : {prefix, moved}) {
        fs::create_directories(root / "bin");
        fs::create_directories(root / "share/kovalo/fonts");
        std::ofstream(root / "share/kovalo/fonts/arial.ttf") << "x";
    }
    const auto candidates = desktop::packagedFolderCandidates(moved / "bin", "../share", prefix / "share", "kovalo");
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], moved / "share/kovalo");
    EXPECT_EQ(desktop::findPackagedFolder(candidates, "fonts/arial.ttf"), moved / "share/kovalo");
    // An incomplete copy beside the program is passed over for the prefix's.
    fs::remove(moved / "share/kovalo/fonts/arial.ttf");
    EXPECT_EQ(desktop::findPackagedFolder(candidates, "fonts/arial.ttf"), prefix / "share/kovalo");
    fs::remove_all(prefix / "share");
    EXPECT_EQ(desktop::findPackagedFolder(candidates, "fonts/arial.ttf"), fs::path());
    EXPECT_FALSE(desktop::executablePath().empty());
}

} // namespace
