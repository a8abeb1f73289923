// Fixture of the session and socket tests: fresh singletons, settings in a temporary folder,
// a manual clock, fakes for the screens, and builders of server frames.
#pragma once

#include "battle/cBattleClock.h"
#include "battle/cBattleScores.h"
#include "network/cDataServer.h"
#include "network/cGameUser.h"
#include "network/cMessage.h"
#include "network/cSessionViews.h"
#include "network/cUser.h"
#include "network/cWebSocket.h"

#include "board/cKovalo.h"
#include "campaign/cProfiler.h"

#include "engine/core/Clock.h"
#include "engine/core/TaskQueue.h"
#include "engine/storage/SettingsStore.h"

#include <gtest/gtest.h>

#include "common/ProtocolNames.h"
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

/// Records what the session asks of the battle scene.
struct FakeBattleView : cBattleView {
    struct Point {
        int r1, c1, r2, c2;
        std::array<int, 8> path;
        bool rival;
    };
    std::vector<Point> points;
    int paints = 0, wins = 0, friendLeft = 0;
    void applyOpponentPair(int r1, int c1, int r2, int c2, int x0, int y0, int x1, int y1, int x2, int y2, int x3,
        int y3, bool rival) override
    {
        points.push_back({r1, c1, r2, c2, {x0, y0, x1, y1, x2, y2, x3, y3}, rival});
    }
    void redrawTiles() override { ++paints; }
    void executeWinBattle() override { ++wins; }
    void updateFriendScoreBar() override { ++friendLeft; }
};

struct FakeLeaderBoard : cLeaderBoardView {
    std::vector<std::vector<std::string>> lists;
    std::vector<int> ranks;
    void loadUserList(const cUserList& list) override
    {
        lists.push_back(list.m_arrNames);
        ranks.push_back(list.m_iMyRank);
    }
};

struct FakeScreens : cSessionScreens {
    int battleScenes = 0;
    std::vector<std::string> invitations;
    void openBattleScene() override { ++battleScenes; }
    eng::RefPtr<eng::Node> createInviteDialog(const std::string& name) override
    {
        invitations.push_back(name);
        return eng::Node::create();
    }
};

/// The header fields of a server frame.
struct Header {
    int status = 0;
    int command = 0;
    int sequence = 0;
    std::optional<int> userId;
    std::optional<std::string> session;

    Header& withStatus(int v)
    {
        status = v;
        return *this;
    }
    Header& withCommand(int v)
    {
        command = v;
        return *this;
    }
    Header& withSequence(int v)
    {
        sequence = v;
        return *this;
    }
    Header& withUser(int v)
    {
        userId = v;
        return *this;
    }
    Header& withSession(std::string v)
    {
        session = std::move(v);
        return *this;
    }
};

/// An uncompressed server frame: the body built by `body`, then the header under -1000.
inline std::vector<uint8_t> serverFrame(const Header& h, const std::function<void(cMessage&)>& body = {})
{
    cMessage header;
    header.addShort(key::STATUS, h.status);
    header.addShort(key::COMMAND, h.command);
    header.addInt(key::SEQUENCE, h.sequence);
    if (h.userId)
        header.addInt(key::USER_ID, *h.userId);
    if (h.session)
        header.addString(key::SESSION, *h.session);
    cMessage m;
    if (body)
        body(m);
    m.addBinary(key::HEADER, header.data(), header.dataOutputLen());
    return std::vector<uint8_t>(m.data(), m.data() + m.dataOutputLen());
}

/// A nested record message as bytes.
inline std::vector<uint8_t> record(const std::function<void(cMessage&)>& fill)
{
    cMessage m;
    fill(m);
    return std::vector<uint8_t>(m.data(), m.data() + m.dataOutputLen());
}

inline std::vector<uint8_t> userRecord(int id, const std::string& name, int engaged)
{
    return record([&](cMessage& m) {
        m.addInt(wire::user::ID, id);
        m.addString(wire::user::NAME, name);
        m.addInt(wire::user::ENGAGED, engaged);
    });
}

inline std::vector<uint8_t> roomRecord(int id, int host, std::vector<int32_t> seats, bool ended = false)
{
    return record([&](cMessage& m) {
        m.addShort(wire::room::ID, id);
        m.addInt(wire::room::HOST, host);
        m.addArray(wire::room::SEATS, seats.data(), TYPE_INT, int32_t(seats.size()));
        m.addBoolean(wire::room::ENDED, ended);
    });
}

/// A 448-byte battle map: every playing cell holds kind (row + col) % 36 as a tile.
inline std::vector<uint8_t> battleMap()
{
    std::vector<uint8_t> map;
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const bool ring = r == 0 || c == 0 || r == cKovalo::ROWS - 1 || c == cKovalo::COLS - 1;
            map.push_back(uint8_t(ring ? 0 : ((r - 1) * 12 + (c - 1)) / 2 % 36));
            map.push_back(uint8_t(r));
            map.push_back(uint8_t(c));
            map.push_back(uint8_t(ring ? 2 : 0));
        }
    return map;
}

class NetSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
            / ("kovalo_net_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        eng::SettingsStore& s = eng::SettingsStore::getInstance();
        s.open(m_dir / "settings.xml");
        s.clear();
        s.setInt(cGameUser::KEY_DEVICE_ID, 42);
        configure(s);
        s.flush();
        cProfiler::getInstance()->resetToDefaults();
        cKovalo* board = cKovalo::getInstance();
        board->m_bBattle = false;
        cBattleClock::getInstance()->m_iBattleState = 0;
        cBattleScores::resetInstance();
        cBattleScores::getInstance()->m_bHudDirty = false;
        resetSingletons();
        session()->setScreens(&screens);
    }

    void TearDown() override
    {
        resetSingletons();
        eng::mainQueue().drain();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    /// Settings written before the singletons are made (override in a test fixture).
    virtual void configure(eng::SettingsStore&) { }

    static void resetSingletons()
    {
        cWebSocket::destroyInstance();
        cGameUser::destroyInstance();
        cDataServer::destroyInstance();
    }

    static cGameUser* session() { return cGameUser::getInstance(); }
    static cWebSocket* socket() { return cWebSocket::getInstance(); }
    static cKovalo* board() { return cKovalo::getInstance(); }
    static cProfiler* profile() { return cProfiler::getInstance(); }

    /// Hands an uncompressed frame to the session as the socket client would.
    static void deliver(std::vector<uint8_t> frame) { session()->onMessage(frame.data(), int32_t(frame.size())); }

    /// Makes the socket client look connected with a reply awaited, so that requests stay in
    /// its queue where a test can read them.
    static void holdRequests()
    {
        socket()->m_bConnected = true;
        socket()->m_bWaitingReply = true;
    }
    /// The queued requests: command ids.
    static std::vector<int> queuedCommands()
    {
        std::vector<int> ids;
        for (const auto& c : socket()->m_queue)
            ids.push_back(c.command);
        return ids;
    }
    /// The body of queued request `i`, decoded.
    static std::vector<uint8_t> queuedBody(std::size_t i)
    {
        const cMessage& m = *socket()->m_queue.at(i).message;
        return std::vector<uint8_t>(m.data(), m.data() + m.dataOutputLen());
    }

    /// Drains the main queue until `done` holds (or a generous real-time limit passes).
    static bool pump(const std::function<bool()>& done, int limitMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            eng::mainQueue().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    eng::ManualClock m_clock;
    eng::ScopedClock m_scopedClock{m_clock};
    FakeScreens screens;
    std::filesystem::path m_dir;
};

} // namespace nettest
