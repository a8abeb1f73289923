// Saved progress and settings over the engine's settings store.
#include "campaign/cSavedProgress.h"
#include "campaign/cCampaignEconomy.h"
#include "campaign/cCampaignRun.h"

#include "campaign/cProfiler.h"
#include "gamekit/cGameKit.h"
#include "toolkit/cUtils.h"

#include "engine/core/Log.h"
#include "engine/platform/PlatformShell.h"
#include "engine/storage/SettingsStore.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

constexpr int kKinds = 36;
/// Kinds that an empty cell can carry: a battle board's kinds are byte values.
constexpr int kMaxEmptyKind = 255;

bool parseInt(std::string_view s, int& out)
{
    if (s.empty())
        return false;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

// Ranges the saved campaign numbers are held to when loaded: far beyond what play reaches, and
// far enough from the int limits that the rules' additions cannot overflow.
constexpr int kMaxScore = 999'999'999;
constexpr int kMaxCoin = 999'999'999;
constexpr int kMinLife = -1; ///< below 0 the level is lost
constexpr int kMaxLife = 99;

bool isRing(int row, int col)
{
    return row == 0 || col == 0 || row == cKovalo::ROWS - 1 || col == cKovalo::COLS - 1;
}

} // namespace

cSavedProgress* cSavedProgress::getInstance()
{
    static cSavedProgress instance(*cProfiler::getInstance(), *cKovalo::getInstance(), *cCampaignRun::getInstance(),
        *cCampaignEconomy::getInstance(), eng::SettingsStore::getInstance());
    return &instance;
}

cSavedProgress::cSavedProgress(
    cProfiler& profile, cKovalo& board, cCampaignRun& run, cCampaignEconomy& economy, eng::SettingsStore& store)
    : m_profile(profile)
    , m_board(board)
    , m_run(run)
    , m_economy(economy)
    , m_store(store)
{
}

std::string cSavedProgress::buildMapText(const cKovalo::BoardMap& board)
{
    std::string text;
    text.reserve(cKovalo::CELLS * 12);
    char entry[64];
    for (int r = 0; r < cKovalo::ROWS; ++r) {
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const cCell* cell = board[r][c];
            if (!cell) {
                // A board that was never allocated: write what a fresh ring cell looks like.
                std::snprintf(entry, sizeof entry, "0,%d,%d,%d~", r, c, cCell::STATE_EMPTY);
            } else {
                const int state = cell->m_iState == cCell::STATE_SELECTED ? cCell::STATE_TILE : cell->m_iState;
                std::snprintf(entry, sizeof entry, "%d,%d,%d,%d~", cell->m_iType, cell->m_iRow, cell->m_iCol, state);
            }
            text += entry;
        }
    }
    return text;
}

bool cSavedProgress::parseMapText(std::string_view text, Cells& cells)
{
    const std::vector<std::string> entries = gamekit::cGameKit::split(text, '~');
    if (entries.size() != static_cast<std::size_t>(cKovalo::CELLS))
        return false;
    std::array<int, kKinds> tilesOfKind{};
    for (int i = 0; i < cKovalo::CELLS; ++i) {
        const std::vector<std::string> fields = gamekit::cGameKit::split(entries[i], ',');
        if (fields.size() != 4)
            return false;
        int kind, row, col, state;
        if (!parseInt(fields[0], kind) || !parseInt(fields[1], row) || !parseInt(fields[2], col)
            || !parseInt(fields[3], state))
            return false;
        if (row != i / cKovalo::COLS || col != i % cKovalo::COLS)
            return false;
        if (state < cCell::STATE_TILE || state > cCell::STATE_EMPTY)
            return false;
        if (state == cCell::STATE_SELECTED)
            state = cCell::STATE_TILE;
        if (state != cCell::STATE_EMPTY) {
            if (isRing(row, col) || kind < 0 || kind >= kKinds)
                return false;
            ++tilesOfKind[kind];
        } else if (kind < 0 || kind > kMaxEmptyKind) {
            // An empty cell's kind is never drawn or matched, but it is what save writes: a
            // deal sets only the states of the ring, so after a battle board (any byte value)
            // the ring keeps the battle's kinds.
            return false;
        }
        cells[i] = cCell(kind, state, row, col);
    }
    for (int n : tilesOfKind)
        if (n % 2 != 0)
            return false;
    return true;
}

void cSavedProgress::save()
{
    m_store.setInt(KEY_LEVEL_STATUS, m_run.m_iGameState);
    m_store.setInt(KEY_LEVEL, m_run.m_iLevel);
    m_store.setInt(KEY_SCORE, m_run.m_iScore);
    m_store.setInt(KEY_COIN, m_economy.m_iCoin);
    m_store.setInt(KEY_LIFE, m_run.m_iLife);
    m_store.setInt(KEY_TIME, m_run.m_iTime);
    m_store.setBool(KEY_CONTINUE, m_run.m_bContinue);
    m_store.setString(KEY_LEVEL_MAP, buildMapText(m_board.m_arrMap));
    m_store.flush();
    m_profile.m_iBestScore = cKovalo::addSaturated(m_run.m_iScore, m_run.m_iTime);
}

bool cSavedProgress::saveLevelUnderWay()
{
    // Elsewhere the campaign was saved when its level was left (pause, level complete, the
    // continue screen), and a battle's board must never overwrite it.
    if (!gamekit::cGameKit::bInGamePlay || m_board.m_bBattle || !m_run.m_bContinue)
        return false;
    save();
    return true;
}

void cSavedProgress::load()
{
    m_board.m_bBattle = false;
    // The settings file is outside input: a damaged number is held to what play can reach.
    m_run.m_iGameState = std::clamp(m_store.getInt(KEY_LEVEL_STATUS, 0), 0, 2);
    m_run.m_iLevel = std::clamp(m_store.getInt(KEY_LEVEL, 1), 1, cKovalo::LEVEL_COUNT);
    m_run.m_iScore = std::clamp(m_store.getInt(KEY_SCORE, 0), 0, kMaxScore);
    m_economy.m_iCoin = std::clamp(m_store.getInt(KEY_COIN, 50), 0, kMaxCoin);
    m_run.m_iTime = std::clamp(m_store.getInt(KEY_TIME, 120), 0, cCampaignRun::levelSeconds(cKovalo::LEVEL_COUNT));
    m_run.m_iLife = std::clamp(m_store.getInt(KEY_LIFE, 10), kMinLife, kMaxLife);
    m_run.m_bContinue = m_store.getBool(KEY_CONTINUE, false);
    // The board's pairs slide by the level's rule, whichever board is in memory.
    m_board.board().setRule(m_run.m_iLevel);
    if (!m_run.m_bContinue)
        return; // the board in memory stays; a deal will replace it

    Cells cells;
    if (!parseMapText(m_store.getString(KEY_LEVEL_MAP), cells)) {
        eng::logOnce("rms-level-map", eng::LogLevel::Warn,
            "saved progress: the board of the level under way is damaged; a new board is dealt");
        m_run.m_bContinue = false;
        dealFreshBoard();
        return;
    }

    int tiles = 0;
    for (int i = 0; i < cKovalo::CELLS; ++i) {
        cCell* cell = m_board.m_arrMap[i / cKovalo::COLS][i % cKovalo::COLS];
        if (!cell)
            continue;
        *cell = cells[i];
        if (cell->m_iState != cCell::STATE_EMPTY)
            ++tiles;
    }
    // No selection survives a restart, and the removed count must match the board (the
    // four-tile reshuffle and the computer opponent read it).
    m_board.board().setRemoved(cKovalo::PLAYING_CELLS - tiles);
    m_board.m_iSel1Col = m_board.m_iSel1Row = m_board.m_iSel2Col = m_board.m_iSel2Row = -1;
    m_board.m_pPath = nullptr;
}

void cSavedProgress::dealFreshBoard()
{
    // The loaded level with the loaded time left: only the board is new.
    const int state = m_run.m_iGameState, level = m_run.m_iLevel, time = m_run.m_iTime;
    m_run.dealLevel(level);
    m_run.m_iGameState = state;
    m_run.m_iLevel = level;
    m_run.m_iTime = time;
    m_run.m_bContinue = false;
}

void cSavedProgress::saveConfig()
{
    m_store.setBool(KEY_SOUND, m_profile.m_bSound);
    m_store.setBool(KEY_MUSIC, m_profile.m_bMusic);
    m_store.setBool(KEY_RATING, m_profile.m_bRated);
    m_store.setBool(KEY_FIRST_PLAY, m_profile.m_bFirstPlay);
    m_store.setInt(KEY_RATING_COUNT, m_profile.m_iRatingCount);
    m_store.setInt(KEY_LANGUAGE, m_profile.m_iLanguageId);
    m_store.setString(KEY_COUNTRY_CODE, m_profile.m_strCountryCode);
    m_store.setString(KEY_USER_ID, m_profile.m_strUserId);
    m_store.setString(KEY_USER_NAME, m_profile.m_strUserName);
    m_store.setInt(KEY_THEME_ID, m_profile.m_iThemeId);
    m_store.setInt(KEY_GIFT_DAY, static_cast<int>(m_profile.m_iGiftDay));
    m_store.flush();
}

void cSavedProgress::loadConfig()
{
    const int deviceLanguage = eng::platformShell().getPhoneLanguage() == "vi" ? 1 : 0;
    m_profile.m_bSound = m_store.getBool(KEY_SOUND, true);
    m_profile.m_bMusic = m_store.getBool(KEY_MUSIC, true);
    m_profile.m_bRated = m_store.getBool(KEY_RATING, false);
    m_profile.m_bFirstPlay = m_store.getBool(KEY_FIRST_PLAY, true);
    m_profile.m_iRatingCount = m_store.getInt(KEY_RATING_COUNT, 0);
    m_profile.m_iLanguageId = m_store.getInt(KEY_LANGUAGE, deviceLanguage);
    m_profile.m_strCountryCode = m_store.getString(KEY_COUNTRY_CODE, "");
    cUtils::setLanguage(m_profile.m_iLanguageId);
    m_profile.m_strUserId = m_store.getString(KEY_USER_ID, "");
    m_profile.m_strUserName = m_store.getString(KEY_USER_NAME, "");
    m_profile.m_iBestScore = 0;
    m_profile.m_iThemeId = m_store.getInt(KEY_THEME_ID, 11);
    m_profile.m_iGiftDay = m_store.getInt(KEY_GIFT_DAY, -1);
}
