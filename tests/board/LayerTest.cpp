// The board is the bottom layer of the game: its sources include the board's own headers, the
// engine's clock, log and task queue (engine_base) and the standard library, never a screen, the
// campaign, a battle, the network or the toolkit, nor the engine's scene graph, types or input:
// the game server links the board without any of them, and the board knows no pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(BoardLayer, IncludesOnlyTheBoardTheEngineBaseAndTheStandardLibrary)
{
    const fs::path folder = fs::path(KOVALO_SOURCE_DIR) / "Classes" / "board";
    std::vector<std::string> wrong;
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp")
            continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            // #include "x/y.h": the quoted name; angle brackets are the standard library's.
            const std::size_t hash = line.find_first_not_of(" \t");
            if (hash == std::string::npos || line[hash] != '#' || line.find("include", hash) == std::string::npos)
                continue;
            const std::size_t open = line.find('"'), close = line.find('"', open + 1);
            if (open == std::string::npos || close == std::string::npos)
                continue;
            const std::string header = line.substr(open + 1, close - open - 1);
            const bool engineBase = header == "engine/core/Clock.h" || header == "engine/core/Log.h"
                || header == "engine/core/TaskQueue.h";
            if (header.rfind("board/", 0) != 0 && !engineBase)
                wrong.push_back(entry.path().filename().string() + ":" + std::to_string(n) + " " + header);
        }
    }
    EXPECT_GE(files, 4) << "the board's sources were not found in " << folder;
    EXPECT_EQ(wrong, std::vector<std::string>{});
}
