// Tiles travelling to the cells a slide or a reshuffle gave them.
#include "toolkit/cTileMotion.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr int N = cKovalo::CELLS;
constexpr int W = cKovalo::COLS;

bool empty(int state)
{
    return state == cCell::STATE_EMPTY;
}

int indexOf(cCellAt cell)
{
    return cell.col + W * cell.row;
}

const cCell& cellOf(const cKovalo& board, int i)
{
    return *board.m_arrMap[i / W][i % W];
}

} // namespace

void cTileMotion::remember(const cKovalo& board)
{
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const cCell& cell = *board.m_arrMap[r][c];
            m_before[static_cast<size_t>(r * cKovalo::COLS + c)] = {cell.m_iType, cell.m_iState};
        }
}

void cTileMotion::start(const cKovalo& board, const cBoardView& view, eng::Node& layer, const cTake& take)
{
    Origins origin{};
    for (int i = 0; i < N; ++i)
        origin[i] = empty(m_before[i].second) ? -1 : i;
    bool reshuffled = take.reshuffled;
    if (take.ruleSlid) {
        // Where the slide left each tile: the tiles before, less the pair, with the slide's moves.
        const int taken1 = indexOf(take.pair.first), taken2 = indexOf(take.pair.second);
        for (int i = 0; i < N; ++i)
            origin[i] = i == taken1 || i == taken2 || empty(m_before[i].second) ? -1 : i;
        for (const cTileMove& move : take.slid())
            origin[indexOf(move.from)] = -1;
        for (const cTileMove& move : take.slid())
            origin[indexOf(move.to)] = indexOf(move.from);
        // A board that another side changed its own way (a board a server sent) need not be
        // the slide's: then its tiles are matched by kind.
        bool same = true;
        for (int i = 0; i < N && same && !reshuffled; ++i)
            same = cellOf(board, i).isOccupied() == (origin[i] >= 0)
                && (origin[i] < 0 || m_before[origin[i]].first == cellOf(board, i).m_iType);
        if (!same && !reshuffled) {
            for (int i = 0; i < N; ++i)
                origin[i] = i == taken1 || i == taken2 || empty(m_before[i].second) ? -1 : i;
            reshuffled = true;
        }
    }
    if (reshuffled)
        matchByKind(board, origin);
    begin(board, view, layer, origin);
}

void cTileMotion::startReshuffle(const cKovalo& board, const cBoardView& view, eng::Node& layer)
{
    Origins origin{};
    for (int i = 0; i < N; ++i)
        origin[i] = empty(m_before[i].second) ? -1 : i;
    matchByKind(board, origin);
    begin(board, view, layer, origin);
}

void cTileMotion::matchByKind(const cKovalo& board, Origins& origin) const
{
    // A reshuffle exchanges kinds among the cells that hold tiles: each tile now in a cell came
    // from a cell that held its kind, the same cell where it can, else the nearest (a tile with
    // none appears where it is).
    const Origins before = origin;
    std::array<bool, N> used{};
    const auto kindAt = [&](int cell) { return m_before[before[cell]].first; };
    for (int i = 0; i < N; ++i) {
        if (!cellOf(board, i).isOccupied()) {
            origin[i] = -1;
        } else if (before[i] >= 0 && kindAt(i) == cellOf(board, i).m_iType) {
            used[i] = true;
        } else {
            origin[i] = -2; // matched below
        }
    }
    for (int i = 0; i < N; ++i) {
        if (origin[i] != -2)
            continue;
        const int kind = cellOf(board, i).m_iType;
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

void cTileMotion::begin(const cKovalo& board, const cBoardView& view, eng::Node& layer, const Origins& origin)
{
    const auto cellCorner
        = [&view](int cell) { return eng::Vec2(float(view.cornerX(cell % W)), float(view.cornerY(cell / W))); };
    m_moves.clear();
    m_fTime = 0;
    for (int i = 0; i < N; ++i)
        m_after[i] = {cellOf(board, i).m_iType, cellOf(board, i).m_iState};
    for (int i = 0; i < N; ++i) {
        if (origin[i] < 0 || origin[i] == i || !cellOf(board, i).isOccupied())
            continue;
        const Move move{i, origin[i], cellCorner(origin[i]), cellCorner(i)};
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
        const cCell& cell = cellOf(board, i);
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
