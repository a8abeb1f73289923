// The board engine's rules (first cut: declarations only, the rules follow).
#include "board/cKovalo.h"

namespace {
cKovaloHost g_defaultHost;
}

cKovalo* cKovalo::getInstance() {
    static cKovalo instance;
    return &instance;
}

cKovalo::cKovalo() : m_pHost(&g_defaultHost) {
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c) {
            cCell& cell = m_cells[static_cast<size_t>(r * COLS + c)];
            cell = cCell(0, 0, r, c);
            m_arrMap[r][c] = &cell;
        }
}

void cKovalo::setHost(cKovaloHost* host) { m_pHost = host ? host : &g_defaultHost; }
void cKovalo::setNewGame() {}
void cKovalo::resetGame() {}
bool cKovalo::setNewBattleGame(std::span<const uint8_t>, int, int) { return false; }
bool cKovalo::loadArrayMap(std::span<const uint8_t>) { return false; }
bool cKovalo::isWin(const BoardMap&) const { return false; }
bool cKovalo::isBorder(int, int) const { return false; }
int cKovalo::random(int a, int) { return a; }
void cKovalo::swap(BoardMap&, int, int, int, int) {}
int cKovalo::levelSeconds(int) { return 0; }
int cKovalo::levelKinds(int) { return 0; }
cPathPoint* cKovalo::checkPath(const BoardMap&, int, int, int, int) { return nullptr; }
cPathPoint* cKovalo::checkGetPoint(int, int, int, int) { return nullptr; }
void cKovalo::resetLines(int) {}
void cKovalo::setLines(const cPathPoint*, bool) {}
bool cKovalo::findTwin(const BoardMap&, int, int) { return false; }
bool cKovalo::isEnd(const BoardMap&) { return true; }
bool cKovalo::repairMatrix(BoardMap&) { return false; }
void cKovalo::fixMatrix(BoardMap&, int) {}
void cKovalo::fixZone(BoardMap&, int, int, int, int, int) {}
bool cKovalo::onTouchBegan(int, int, bool) { return true; }
void cKovalo::setSelectCards(int, int, int, int) {}
void cKovalo::update() {}
void cKovalo::useTimeItem() {}
void cKovalo::decreaseCoin(int) {}
void cKovalo::increaseCoin(int) {}
int cKovalo::nowMillis() { return 0; }
int cKovalo::millisSince(int) { return 0; }
void cKovalo::resetSelectionAndLines() {}
void cKovalo::clearSelection() {}
void cKovalo::reshuffleRound(BoardMap&, int) {}
bool cKovalo::forceLiveArrangement(BoardMap&) { return false; }
void cKovalo::takeSnapshot(const BoardMap&) {}
cPathPoint* cKovalo::createArrayList(int, int) { return nullptr; }
