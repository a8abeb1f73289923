// The saved campaign, damaged in any way: numbers of any size and any board text are loaded,
// then played on (touches, ticks, coins, deals, items, saves). Nothing may overflow, and the
// board keeps its shape: every cell in its place, every kind an even number of times.
#include "FuzzSupport.h"
#include "campaign/cCampaignEconomy.h"
#include "campaign/cCampaignRun.h"

#include "board/cKovalo.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"

#include "engine/core/Clock.h"
#include "engine/storage/SettingsStore.h"

#include <array>
#include <string>

namespace {

eng::ManualClock g_clock;

void checkShape(const cKovalo& board)
{
    std::array<int, 256> kinds{};
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const cCell& cell = *board.m_arrMap[r][c];
            FUZZ_CHECK(cell.m_iRow == r && cell.m_iCol == c);
            FUZZ_CHECK(cell.m_iState >= cCell::STATE_TILE && cell.m_iState <= cCell::STATE_EMPTY);
            if (cell.m_iState != cCell::STATE_EMPTY) {
                FUZZ_CHECK(cell.m_iType >= 0 && cell.m_iType < 36);
                ++kinds[std::size_t(cell.m_iType)];
            }
        }
    for (int n : kinds)
        FUZZ_CHECK(n % 2 == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    eng::setClock(&g_clock);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    eng::SettingsStore store; // in memory: a save's flush fails quietly
    store.setInt(cSavedProgress::KEY_LEVEL_STATUS, in.i32());
    store.setInt(cSavedProgress::KEY_LEVEL, in.i32());
    store.setInt(cSavedProgress::KEY_SCORE, in.i32());
    store.setInt(cSavedProgress::KEY_COIN, in.i32());
    store.setInt(cSavedProgress::KEY_LIFE, in.i32());
    store.setInt(cSavedProgress::KEY_TIME, in.i32());
    store.setBool(cSavedProgress::KEY_CONTINUE, in.byte() % 2 == 1);
    std::string map;
    while (!in.empty()) {
        const char ch = char(in.byte());
        if (ch == '\0')
            break;
        map += ch;
    }
    store.setString(cSavedProgress::KEY_LEVEL_MAP, map);

    cKovalo board;
    cCampaignRun run(board);
    cCampaignEconomy economy;
    cProfiler& profile = *cProfiler::getInstance();
    profile.resetToDefaults();
    cSavedProgress rms(profile, board, run, economy, store);
    rms.load();
    FUZZ_CHECK(run.m_iLevel >= 1 && run.m_iLevel <= cKovalo::LEVEL_COUNT);
    FUZZ_CHECK(run.m_iScore >= 0 && economy.m_iCoin >= 0 && run.m_iTime >= 0);
    checkShape(board);

    // Play: three bytes a step.
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const uint8_t op = in.byte(), a = in.byte(), b = in.byte();
        switch (op % 10) {
        case 0:
        case 1:
        case 2:
        case 3: // a touch anywhere on or near the board: (a * 4 - 40, b * 2 - 20) pixels from
                // its origin, on the cell a view finds there (toward zero, as cBoardView::cellAt)
            board.onTouchBegan({(int(b) * 2 - 20) / 60, (int(a) * 4 - 40) / 60});
            run.applyTouch(board.m_touchTake);
            break;
        case 4:
            g_clock.advanceMillis(int64_t(a) * 100);
            run.update();
            break;
        case 5:
            economy.increaseCoin(int(a) << (b % 24));
            break;
        case 6:
            economy.decreaseCoin(int(a) << (b % 24));
            break;
        case 7:
            if (a % 2)
                run.m_iGameState = 1;
            run.setNewGame();
            break;
        case 8:
            if (a % 3 == 0)
                run.useTimeItem();
            else if (a % 3 == 1)
                board.reshuffle();
            else
                board.isEnd(board.m_arrMap);
            break;
        default: {
            // What a save writes, a load takes back as it was.
            const std::string saved = cSavedProgress::buildMapText(board.m_arrMap);
            rms.save();
            const bool continued = run.m_bContinue;
            rms.load();
            FUZZ_CHECK(run.m_bContinue == continued);
            if (continued)
                FUZZ_CHECK(cSavedProgress::buildMapText(board.m_arrMap) == saved);
            break;
        }
        }
        checkShape(board);
    }
    rms.save();
    return 0;
}
