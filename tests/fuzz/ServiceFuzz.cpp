// The game service fed a script of frames from several connections: logins that the harness
// completes with the ids and sessions the service hands out, then any command with any body,
// raw frames, closes and time passing. Every frame the service sends must be a whole message.
#include "FuzzSupport.h"

#include "network/cCompress.h"
#include "network/cMessage.h"
#include "server/core/Service.h"
#include "server/core/Store.h"

#include "engine/core/Clock.h"

#include "tests/common/ProtocolNames.h"
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

eng::ManualClock g_clock;

/// Commands a device sends; a script byte picks one (or, past the list, any number).
/// The last one is a command nobody knows.
constexpr std::array<int16_t, 21> COMMANDS = {cmd::KEEP_ALIVE, cmd::LOGIN, cmd::CONFIRM_LOGIN, cmd::CHANGE_NAME,
    cmd::BATTLE_JOIN, cmd::BATTLE_PLAY, cmd::BATTLE_PLAY_BOT, cmd::ROOM_QUIT, cmd::BATTLE_READY, cmd::BATTLE_QUIT,
    cmd::BATTLE_RESULT, cmd::BATTLE_TURN, cmd::LEADERBOARD_BATTLE, cmd::LEADERBOARD_CAMPAIGN, cmd::CAMPAIGN_RESULT,
    cmd::FIND_OPPONENT, cmd::DECLINE_INVITATION, cmd::PLAYER_AWAY, cmd::DAILY_RESULT, cmd::DAILY_BOARD, 99};

/// One device's connection: what the service sends it is checked and remembered.
class Device final : public srv::Link {
public:
    explicit Device(int index)
        : m_address("10.0.0." + std::to_string(index % 2 + 1))
    {
    }

    void sendFrame(std::vector<uint8_t> payload) override
    {
        std::vector<uint8_t> plain;
        FUZZ_CHECK(cCompress::inflate(payload.data(), payload.size(), plain));
        cMessage body;
        FUZZ_CHECK(!plain.empty() && body.decode(plain.data(), int32_t(plain.size())));
        FUZZ_CHECK(body.getBinary(key::HEADER) != nullptr);
        cMessage header;
        FUZZ_CHECK(header.decode(body.getBinary(key::HEADER), body.getLength(key::HEADER)));
        FUZZ_CHECK(header.hasKey(key::COMMAND) && header.hasKey(key::STATUS) && header.hasKey(key::SEQUENCE));
        userId = header.getInt(key::USER_ID);
        if (const auto s = header.getStringView(key::SESSION))
            session = std::string(*s);
    }
    void closeLink() override { closing = true; }
    std::string peerAddress() const override { return m_address; }

    srv::Service::ConnId id = 0;
    bool open = false;
    bool closing = false;
    int32_t userId = -1;
    std::string session = "-1";
    int32_t sequence = 0;

private:
    std::string m_address;
};

/// A frame as a device builds it: the body's entries, then the header under -1000, gzip.
std::vector<uint8_t> frameOf(Device& d, int16_t command, std::string_view bodyBytes, bool withSession)
{
    cMessage header;
    header.addShort(key::COMMAND, command);
    header.addInt(key::USER_ID, d.userId);
    header.addInt(key::SEQUENCE, ++d.sequence);
    header.addInt(key::DEVICE_ID, 1234);
    if (withSession)
        header.addString(key::SESSION, d.session);
    std::vector<uint8_t> plain(bodyBytes.begin(), bodyBytes.end());
    cMessage tail;
    tail.addBinary(key::HEADER, header.data(), header.dataOutputLen());
    plain.insert(plain.end(), tail.data(), tail.data() + tail.dataOutputLen());
    std::vector<uint8_t> out;
    cCompress::gzip(plain.data(), plain.size(), out);
    return out;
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
    std::string error;
    const auto store = srv::openSqliteStore(":memory:", error);
    FUZZ_CHECK(store);
    srv::Config config;
    config.battleSeconds = 30;
    config.botWaitMs = 1000;
    config.resumeWindowMs = 2000;
    config.maxRooms = 4;
    config.newPlayersPerMinute = 6;
    srv::Service service(config, *store, {});
    std::array<std::unique_ptr<Device>, 4> devices;
    for (int i = 0; i < int(devices.size()); ++i)
        devices[std::size_t(i)] = std::make_unique<Device>(i);

    for (int step = 0; step < 400 && !in.empty(); ++step) {
        const uint8_t op = in.byte();
        Device& d = *devices[std::size_t(in.byte() % devices.size())];
        if (!d.open || d.closing) {
            // A device that is not connected (or was told to go) connects anew.
            if (d.open)
                service.closed(d.id);
            d.id = service.opened(d);
            d.open = true;
            d.closing = false;
        }
        switch (op % 8) {
        case 0: { // a login and its confirmation, as the device does them
            const auto login = frameOf(d, 1, {}, true);
            service.binaryFrame(d.id, login.data(), login.size());
            const auto confirm = frameOf(d, 2, {}, true);
            service.binaryFrame(d.id, confirm.data(), confirm.size());
            break;
        }
        case 1:
        case 2:
        case 3: { // a command with a body of the script's bytes
            const uint8_t pick = in.byte();
            const int16_t command = pick < COMMANDS.size() ? COMMANDS[pick] : int16_t(pick - COMMANDS.size());
            const std::string_view body = in.bytes(in.byte());
            const auto frame = frameOf(d, command, body, op % 8 != 3);
            service.binaryFrame(d.id, frame.data(), frame.size());
            break;
        }
        case 4: { // raw bytes as a frame
            const std::string_view raw = in.bytes(in.u16() % 2048);
            service.binaryFrame(d.id, reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
            break;
        }
        case 5:
            service.closed(d.id);
            d.open = false;
            break;
        case 6:
            g_clock.advanceMillis(int64_t(in.u16()) * (in.byte() % 2 ? 1000 : 10));
            service.tick();
            break;
        default:
            if (in.byte() % 2)
                service.textFrame(d.id);
            else
                service.oversizedFrame(d.id);
            break;
        }
    }
    for (auto& d : devices)
        if (d->open)
            service.closed(d->id);
    FUZZ_CHECK(service.openConnections() == 0);
    return 0;
}
