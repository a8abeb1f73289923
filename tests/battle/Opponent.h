// The other device of a battle between two people: a bare protocol peer that keeps its copy of
// the board as the server keeps its own. Its own pairs are removed and slid by the battle's
// rule (the server sends the mover no board for a slide), pairs relayed from the game are
// removed without a slide, and every board the server sends (after a slide of the game's pair,
// a reshuffle or a refused pair) replaces the copy.
#pragma once

#include "e2e/Peer.h"

#include "common/ProtocolNames.h"
#include <array>
#include <optional>
#include <span>
#include <string>

namespace battletest {

class Opponent {
public:
    e2e::Peer net;
    cKovalo board; ///< the copy: always the server's board once the frames have arrived
    int rule = 1;
    int score = 0; ///< own score as the server counts it
    int rival = 0; ///< the game's score as the server counts it
    int boardsLoaded = 0; ///< boards the server sent (slides of the game's pairs, reshuffles, refusals)
    bool cleared = false;

    /// Logs in with a name and joins the search.
    bool joinSearch(int port, const std::string& name)
    {
        if (!net.connect(port) || !net.login())
            return false;
        net.send(cmd::CHANGE_NAME, [&](cMessage& m) { m.addString(key::NAME, name); });
        if (!net.await(cmd::CHANGE_NAME))
            return false;
        net.send(cmd::BATTLE_JOIN);
        return bool(net.await(cmd::BATTLE_JOIN));
    }

    /// Takes the battle start (frame 20) and its board.
    bool takeStart()
    {
        auto start = net.await(cmd::BATTLE_START);
        if (!start)
            return false;
        auto body = start->body();
        rule = body->getInt(key::RULE);
        return board.setNewBattleGame(load(*body, key::BOARD), rule);
    }

    /// The first joinable pair in the order a hint finds it: row 1, column 1, row 2, column 2.
    std::optional<std::array<int, 4>> pair()
    {
        if (board.isEnd(board.m_arrMap))
            return std::nullopt;
        return std::array<int, 4>{board.m_iHintRow1, board.m_iHintCol1, board.m_iHintRow2, board.m_iHintCol2};
    }

    void sendPair(const std::array<int, 4>& p)
    {
        net.send(cmd::BATTLE_TURN, [&](cMessage& m) {
            const uint8_t bytes[4] = {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), uint8_t(p[3])};
            m.addBinary(key::PAIR, bytes, 4);
        });
    }

    /// Removes a pair of its own as its device does (slid by the rule), and takes the server's
    /// answer to it.
    bool play(const std::array<int, 4>& p)
    {
        sendPair(p);
        return takeOwnAnswer(&p);
    }
    /// The answer to a pair sent earlier; `p` is removed and slid first unless it is null (a
    /// pair the server refused leaves the board it sends). A pair of the game that the server
    /// relayed in the meantime is taken on the way.
    bool takeOwnAnswer(const std::array<int, 4>* p)
    {
        for (;;) {
            auto reply = net.await(cmd::BATTLE_TURN);
            if (!reply || reply->status != status::OK)
                return false;
            auto body = reply->body();
            if (body->hasKey(key::PAIR)) {
                takeRelayed(*body);
                continue;
            }
            if (p) {
                // The device's own pair: its path was found when it was chosen; it slides by the
                // rule, and a dead board waits for the server's.
                cTakeRules own;
                own.checkPath = false;
                own.reshuffleDead = false;
                board.board().take({{(*p)[0], (*p)[1]}, {(*p)[2], (*p)[3]}}, own);
            }
            takeCounts(*body);
            return true;
        }
    }

    /// A pair of the game relayed by the server (with its board when tiles slid).
    bool takeRelay()
    {
        auto relay = net.await(cmd::BATTLE_TURN);
        if (!relay || relay->status != status::OK)
            return false;
        auto body = relay->body();
        if (!body->hasKey(key::PAIR))
            return false;
        takeRelayed(*body);
        return true;
    }

private:
    void takeRelayed(cMessage& body)
    {
        if (body.getLength(key::PAIR) == 4) {
            const uint8_t* p = body.getBinary(key::PAIR);
            cTakeRules relayed;
            relayed.checkPath = false;
            relayed.slide = false;
            relayed.reshuffleDead = false;
            board.board().take({{p[0], p[1]}, {p[2], p[3]}}, relayed);
        }
        takeCounts(body);
    }

    static std::span<const uint8_t> load(cMessage& body, int32_t entry)
    {
        return std::span<const uint8_t>(body.getBinary(entry), std::size_t(std::max(body.getLength(entry), 0)));
    }

    void takeCounts(cMessage& body)
    {
        score = body.getShort(key::OWN_SCORE);
        rival = body.getShort(key::RIVAL_SCORE);
        if (body.hasKey(key::BOARD)) {
            ++boardsLoaded;
            board.loadArrayMap(load(body, key::BOARD));
        }
        if (body.hasKey(key::CLEARED))
            cleared = true;
    }
};

/// Whether two boards hold the same tiles in the same cells (kinds of empty cells aside).
inline bool sameTiles(const cKovalo& a, const cKovalo& b)
{
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const cCell& x = *a.m_arrMap[r][c];
            const cCell& y = *b.m_arrMap[r][c];
            if (x.isOccupied() != y.isOccupied() || (x.isOccupied() && x.m_iType != y.m_iType))
                return false;
        }
    return true;
}

} // namespace battletest
