// Tiles travelling to the cells a slide or a reshuffle gave them.
#include "toolkit/cTileMotion.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

void cTileMotion::remember(const cKovalo& board)
{
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const cCell& cell = *board.m_arrMap[r][c];
            m_before[static_cast<size_t>(r * cKovalo::COLS + c)] = {cell.m_iType, cell.m_iState};
        }
}

void cTileMotion::start(cKovalo& board, eng::Node& layer, std::pair<int, int> taken, bool slid, bool reshuffled)
{
    constexpr int N = cKovalo::CELLS;
    constexpr int W = cKovalo::COLS;
    const auto empty = [](int state) { return state == cCell::STATE_EMPTY; };
    const auto cellNow = [&board](int i) -> const cCell& { return *board.m_arrMap[i / W][i % W]; };
    const auto cellOrigin = [&board](int cell) {
        return eng::Vec2(float(board.m_iOriginX + cKovalo::CELL_SIZE * (cell % W)),
            float(board.m_iOriginY + cKovalo::CELL_SIZE * (cell / W)));
    };
    // Where the tile now in each cell came from (-1: none there).
    std::array<int, N> origin{};
    for (int i = 0; i < N; ++i)
        origin[i] = empty(m_before[i].second) ? -1 : i;
    if (slid) {
        // The slide again on a copy of the board before it whose tiles carry their own cell as
        // their kind: where each ends up says where every tile went. The rules move tiles by
        // emptiness alone, so the copy moves exactly as the board did.
        cBoard copy;
        for (int r = 0; r < cKovalo::ROWS; ++r)
            for (int c = 0; c < W; ++c) {
                const int i = r * W + c;
                const bool gone = i == taken.first || i == taken.second || empty(m_before[i].second);
                copy.at(r, c) = cCell(i, gone ? cCell::STATE_EMPTY : cCell::STATE_TILE, r, c);
            }
        copy.slide(cBoard::slideOf(board.board().rule()));
        for (int i = 0; i < N; ++i) {
            const cCell& cell = copy.at(i / W, i % W);
            origin[i] = empty(cell.m_iState) ? -1 : cell.m_iType;
        }
        // A board that another side changed its own way (a board a server sent) need not be
        // the slide's: then its tiles are matched by kind.
        bool same = true;
        for (int i = 0; i < N && same && !reshuffled; ++i)
            same = cellNow(i).isOccupied() == (origin[i] >= 0)
                && (origin[i] < 0 || m_before[origin[i]].first == cellNow(i).m_iType);
        if (!same && !reshuffled) {
            for (int i = 0; i < N; ++i)
                origin[i] = i == taken.first || i == taken.second || empty(m_before[i].second) ? -1 : i;
            reshuffled = true;
        }
    }
    if (reshuffled) {
        // A reshuffle exchanges kinds among the cells that hold tiles: each tile now in a cell
        // came from a cell that held its kind, the same cell where it can, else the nearest (a
        // tile with none appears where it is).
        const std::array<int, N> before = origin;
        std::array<bool, N> used{};
        const auto kindAt = [&](int cell) { return m_before[before[cell]].first; };
        for (int i = 0; i < N; ++i) {
            if (!cellNow(i).isOccupied()) {
                origin[i] = -1;
            } else if (before[i] >= 0 && kindAt(i) == cellNow(i).m_iType) {
                used[i] = true;
            } else {
                origin[i] = -2; // matched below
            }
        }
        for (int i = 0; i < N; ++i) {
            if (origin[i] != -2)
                continue;
            const int kind = cellNow(i).m_iType;
            int best = -1, bestDistance = std::numeric_limits<int>::max();
            for (int j = 0; j < N; ++j) {
                if (used[j] || before[j] < 0 || kindAt(j) != kind)
                    continue;
                const int d = std::abs(j / W - i / W) + std::abs(j % W - i % W);
                if (d < bestDistance)
                    bestDistance = d, best = j;
            }
            if (best >= 0)
                used[best] = true;
            origin[i] = best >= 0 ? before[best] : -1;
        }
    }
    m_moves.clear();
    m_fTime = 0;
    for (int i = 0; i < N; ++i)
        m_after[i] = {cellNow(i).m_iType, cellNow(i).m_iState};
    for (int i = 0; i < N; ++i) {
        if (origin[i] < 0 || origin[i] == i || !cellNow(i).isOccupied())
            continue;
        const Move move{i, origin[i], cellOrigin(origin[i]), cellOrigin(i)};
        if (eng::Node* tile = layer.getChildByTag(move.toCell))
            tile->setPosition(move.from);
        m_moves.push_back(move);
    }
}

void cTileMotion::step(float dt, eng::Node& layer)
{
    if (m_moves.empty())
        return;
    m_fTime += dt;
    const float t = std::min(1.0f, m_fTime / SECONDS);
    const float eased = 1 - (1 - t) * (1 - t) * (1 - t); // quick away, gently in
    for (const Move& move : m_moves)
        if (eng::Node* tile = layer.getChildByTag(move.toCell))
            tile->setPosition(move.from + (move.to - move.from) * eased);
    if (t >= 1)
        m_moves.clear();
}

bool cTileMotion::isFor(const cKovalo& board) const
{
    for (int i = 0; i < cKovalo::CELLS; ++i) {
        const cCell& cell = *board.m_arrMap[i / cKovalo::COLS][i % cKovalo::COLS];
        // Selections come and go on the tiles; only where the tiles are counts.
        const bool wasEmpty = m_after[i].second == cCell::STATE_EMPTY;
        if (wasEmpty != !cell.isOccupied() || (!wasEmpty && m_after[i].first != cell.m_iType))
            return false;
    }
    return true;
}

std::vector<std::pair<int, int>> cTileMotion::moves() const
{
    std::vector<std::pair<int, int>> out;
    for (const Move& move : m_moves)
        out.emplace_back(move.fromCell, move.toCell);
    return out;
}
