// Writes the fuzz targets' seed corpus from the game's own files and frames:
//   fuzz_make_seeds <source dir> <corpus dir>
// Layouts, animations, a font and the sheets come from the source tree; messages, frames, saved
// boards and service scripts are built by the game's own code. The output is committed under
// tests/fuzz/corpus; run it again only when the formats change.
#include "board/cKovalo.h"
#include "campaign/cSavedProgress.h"
#include "network/cCompress.h"
#include "network/cMessage.h"
#include "server/core/Sheets.h"

#include "engine/storage/SettingsStore.h"

#include <zlib.h>

#include "tests/common/ProtocolNames.h"
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Set once in main from the second argument, before the first seed is written; write() resolves
// target folders against it.
fs::path g_out;

// Puts one seed at <corpus>/<target>/<name>. Opening the stream truncates, so a rerun replaces a
// seed of the same name, while files under other names stay in the folder.
void write(const std::string& target, const std::string& name, const Bytes& bytes)
{
    fs::create_directories(g_out / target);
    std::ofstream(g_out / target / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads in binary mode so that no line ending is translated. A path that cannot be opened gives an
// empty vector, not an error.
Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies the encoded bytes out, so the result stays valid after the message is gone.
Bytes bytesOf(const cMessage& m)
{
    return Bytes(m.data(), m.data() + m.dataOutputLen());
}
Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

void append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Writes the highest byte first, the order in which fuzz::Input::i32 puts a number together. Going
// through uint32_t keeps the shifts free of sign: 120 becomes 0, 0, 0, 120 and INT_MIN becomes
// 0x80, 0, 0, 0.
void appendI32(Bytes& to, int32_t v)
{
    const auto u = uint32_t(v);
    to.insert(to.end(), {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)});
}

/// The messages of the protocol as the game builds them.
std::vector<std::pair<std::string, Bytes>> messages(const std::vector<srv::EncodedSheet>& sheets)
{
    std::vector<std::pair<std::string, Bytes>> out;
    // Built first because the login reply further down carries this whole message as one binary
    // field.
    cMessage header;
    header.addShort(key::STATUS, wire::status::OK);
    header.addShort(key::COMMAND, wire::cmd::LOGIN);
    header.addInt(key::SEQUENCE, 7);
    header.addInt(key::USER_ID, 42);
    header.addString(key::SESSION, "0123456789abcdef0123456789abcdef01234567");
    out.emplace_back("header", bytesOf(header));

    cMessage own;
    own.addInt(wire::user::ID, 42);
    own.addString(wire::user::NAME, "Minh");
    own.addInt(wire::user::ENGAGED, 0);
    cMessage login;
    login.addBinary(key::OWN_RECORD, own.data(), own.dataOutputLen());
    // Each sheet gets a key of its own, SHEET_FIRST plus its number, so the numbers have to differ
    // for the fields to stay apart.
    for (const auto& s : sheets)
        login.addBinary(key::SHEET_FIRST + s.number, s.bytes.data(), int32_t(s.bytes.size()));
    login.addString(key::SERVERS, "one.example:7001;two.example:7001");
    login.addBinary(key::HEADER, header.data(), header.dataOutputLen());
    out.emplace_back("login_reply", bytesOf(login));

    const int32_t seats[] = {42, 43};
    cMessage room;
    room.addShort(wire::room::ID, 17);
    room.addInt(wire::room::HOST, 42);
    room.addArray(wire::room::SEATS, seats, TYPE_INT, 2);
    room.addBoolean(wire::room::ENDED, false);
    out.emplace_back("room", bytesOf(room));

    // Names and scores are parallel arrays. The own entry agrees with them: rank 2 is the second
    // name, whose score is 850. The empty last name puts a text of no length into a string array.
    std::vector<std::string> names = {"Minh", "#43", "Lan", ""};
    const int32_t scores[] = {900, 850, 10, 0};
    cMessage list;
    list.addStringArray(wire::list::NAMES, names);
    list.addArray(wire::list::SCORES, scores, TYPE_INT, 4);
    list.addInt(wire::list::OWN_RANK, 2);
    list.addInt(wire::list::OWN_SCORE, 850);
    out.emplace_back("leaderboard", bytesOf(list));

    const int16_t shorts[] = {1, -2, 300};
    const float floats[] = {1.5f, -0.25f};
    const double doubles[] = {2.5};
    const uint8_t blobs[] = {1, 2, 3, 4, 5, 6};
    const char* texts[] = {"a", "bc"};
    // Keys 1 to 15 only keep the fields apart here. Field 12 cuts the six bytes of blobs into
    // three elements of two bytes.
    cMessage all;
    all.addByte(1, 200);
    all.addShort(2, -5);
    all.addInt(3, 123456);
    all.addLong(4, -9);
    all.addFloat(5, 3.25f);
    all.addDouble(6, -1.5);
    all.addString(7, "Bảng");
    all.addBinary(8, blobs, 6);
    all.addArray(9, shorts, TYPE_SHORT, 3);
    all.addArray(10, floats, TYPE_FLOAT, 2);
    all.addArray(11, doubles, TYPE_DOUBLE, 1);
    all.addArray(12, blobs, TYPE_BINARY, 3, 2);
    all.addArray(13, texts, TYPE_STRING, 2);
    all.addArray(14, blobs, TYPE_BYTE, 6);
    all.addArray(15, seats, TYPE_LONG, 2);
    out.emplace_back("every_kind", bytesOf(all));

    // The shape of the fault once found: an int, then an empty string.
    cMessage intThenText;
    intThenText.addInt(1, 5);
    intThenText.addString(2, "");
    out.emplace_back("int_then_text", bytesOf(intThenText));
    return out;
}

/// A board text and a few touches that join pairs, as the saved-board target reads them.
Bytes savedBoard(int32_t state, int32_t level, int32_t score, int32_t coin, int32_t life, int32_t time, bool play)
{
    cKovalo board;
    Bytes out;
    // The order must stay that of the reads at the start of SavedBoardFuzz: status, level, score,
    // coin, life, time. Nothing in the seed names the numbers, so a swap would load them into the
    // wrong settings.
    for (int32_t v : {state, level, score, coin, life, time})
        appendI32(out, v);
    // An odd byte here makes the target store "continue" as true.
    out.push_back(1);
    // The map text is taken before any touch, so the target starts from the same board on which
    // the touches below were worked out. The zero byte after it ends the text.
    append(out, bytesOf(cSavedProgress::buildMapText(board.m_arrMap)));
    out.push_back(0);
    if (!play)
        return out;
    // The harness touches (a * 4 - 40, b * 2 - 20) pixels from the board origin.
    const auto touch = [&](int row, int col) {
        // Each step is three bytes, here operation 0 and the inverse of the harness formula, aimed
        // near the middle of a cell. For row 1, column 1 the bytes are 55 and 32; the harness gets
        // 90 / 60 and 88 / 60, which are both 1. The touch is also played on the local board, so
        // that the next hint fits what the target will have by then.
        out.insert(out.end(), {0, uint8_t((60 * col + 70) / 4), uint8_t((60 * row + 50) / 2)});
        board.onTouchBegan({row, col});
    };
    for (int pair = 0; pair < 6 && !board.isEnd(board.m_arrMap); ++pair) {
        // All four numbers are copied before the first touch, because touching works on the board
        // that holds the hint, and the second touch must still go to the partner of the first.
        const int r1 = board.m_iHintRow1, c1 = board.m_iHintCol1, r2 = board.m_iHintRow2, c2 = board.m_iHintCol2;
        touch(r1, c1);
        touch(r2, c2);
    }
    // Seven more steps of three bytes: 2000 ms pass, 50 coins come in, 10 go out, the time item is
    // used, the game is saved and loaded, a new game starts with the state set to 1, then another
    // save and load. With at most twelve touches before them they stay under the target's 64
    // steps.
    out.insert(out.end(), {4, 20, 0, 5, 50, 0, 6, 10, 0, 8, 0, 0, 9, 0, 0, 7, 1, 0, 9, 0, 0});
    return out;
}

/// Service scripts: one byte picks the step, one the device (see ServiceFuzz.cpp).
struct Script {
    // The steps gathered so far. Each method appends one and returns the script, so calls chain;
    // the temporary lives until the surrounding write() call is done, so its bytes can be passed
    // straight from the chain.
    Bytes b;
    Script& login(uint8_t d)
    {
        b.insert(b.end(), {0, d});
        return *this;
    }
    Script& command(uint8_t d, uint8_t pick, const Bytes& body = {})
    {
        // The body's length takes a single byte, so a body may hold at most 255 bytes.
        b.insert(b.end(), {1, d, pick, uint8_t(body.size())});
        append(b, body);
        return *this;
    }
    Script& wait(uint8_t d, uint16_t amount, bool seconds)
    {
        // The amount goes high byte first: wait(0, 200, true) gives 6, 0, 0, 200, 1.
        b.insert(b.end(), {6, d, uint8_t(amount >> 8), uint8_t(amount), uint8_t(seconds ? 1 : 0)});
        return *this;
    }
    Script& close(uint8_t d)
    {
        b.insert(b.end(), {5, d});
        return *this;
    }
    Script& raw(uint8_t d, const Bytes& bytes)
    {
        // Two length bytes, high one first, allow up to 65535 bytes. An empty frame is just the
        // four bytes of the step itself.
        b.insert(b.end(), {4, d, uint8_t(bytes.size() >> 8), uint8_t(bytes.size())});
        append(b, bytes);
        return *this;
    }
};

// Positions of the commands in ServiceFuzz.cpp's list.
enum Pick : uint8_t {
    // The values are stored in the seeds as plain bytes, so a reordered list there needs the same
    // change here and the corpus written anew. Positions 1 and 2 have no name here.
    KEEP_ALIVE = 0,
    RENAME = 3,
    JOIN = 4,
    START = 5,
    BOT = 6,
    QUIT_ROOM = 7,
    READY = 8,
    QUIT_BATTLE = 9,
    RESULT = 10,
    TURN = 11,
    BATTLE_BOARD = 12,
    CAMPAIGN_BOARD = 13,
    CAMPAIGN_RESULT = 14,
    FIND = 15,
    DECLINE = 16,
    AWAY = 17,
    DAILY_RESULT = 18,
    DAILY_BOARD = 19,
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <source dir> <corpus dir>\n");
        return 2;
    }
    const fs::path source = argv[1];
    g_out = argv[2];
    const fs::path resources = source / "Resources";

    for (const char* name : {"uiLogo.json", "uiExit.json", "uiClassicMode.json", "uiMainMenu.json"})
        write("layout", name, readFile(resources / name));
    // Only the file name is kept, because write() creates the target folder but no folder below
    // it.
    for (const char* name : {"animWait/animWait.ExportJson", "starEffect/starEffect.ExportJson"})
        write("animation", fs::path(name).filename().string(), readFile(resources / name));

    // The font's head and its first glyphs and kernings, then the text to lay out.
    const Bytes fontFile = readFile(resources / "fonts/body.fnt");
    std::istringstream font(std::string(fontFile.begin(), fontFile.end()));
    std::string line, small;
    int chars = 0, kernings = 0;
    while (std::getline(font, line)) {
        // The space after each word matters: it keeps a line starting with "chars" or "kernings"
        // from counting as a glyph or a pair.
        const bool isChar = line.rfind("char ", 0) == 0, isKerning = line.rfind("kerning ", 0) == 0;
        // Each counter moves only on its own kind of line, so the 41st glyph and the 11th kerning
        // are the first dropped. Other lines pass unchanged, including any totals they state.
        if ((isChar && ++chars > 40) || (isKerning && ++kernings > 10))
            continue;
        small += line + "\n";
    }
    Bytes fontSeed = bytesOf(small);
    fontSeed.push_back(0);
    // The text ends in two sequences that are not valid UTF-8, an overlong zero and an encoded
    // surrogate. Neither contains a real zero byte.
    append(fontSeed, bytesOf(std::string("Bảng xếp hạng\nAV Tr\xC0\x80 \xED\xA0\x80")));
    write("bitmapfont", "body_head", fontSeed);

    std::vector<srv::EncodedSheet> sheets;
    std::string error;
    if (!srv::loadSheets((source / "server/data/sheets.json").string(), sheets, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The first byte tells the two kinds of sheet seed apart: 1 before the JSON text, 0 before the
    // login reply below.
    Bytes sheetsText = {1};
    append(sheetsText, readFile(source / "server/data/sheets.json"));
    write("sheets", "sheets_json", sheetsText);

    for (const auto& [name, bytes] : messages(sheets)) {
        write("message", name, bytes);
        // InflateFuzz takes its bound from the first byte; 20 or more means the full message
        // limit.
        Bytes gz, packed = {20};
        cCompress::gzip(bytes.data(), bytes.size(), gz);
        append(packed, gz);
        write("inflate", name + ".gz", packed);
        if (name == "login_reply") {
            Bytes reply = {0};
            append(reply, bytes);
            write("sheets", "login_reply", reply);
            // compressBound gives room for the worst case. compress2 then sets n to the size
            // really used, and the resize cuts off the rest.
            uLongf n = compressBound(uLong(bytes.size()));
            Bytes z(n);
            compress2(z.data(), &n, bytes.data(), uLong(bytes.size()), 9);
            z.resize(n);
            // A first byte of 12 sets the bound to 1 << 12, which is 4096 bytes. This seed has a
            // zlib wrapper where the others have gzip.
            Bytes zseed = {12};
            append(zseed, z);
            write("inflate", "login_reply.zlib", zseed);
        }
    }

    {
        const fs::path file = g_out / "settings.tmp.xml";
        eng::SettingsStore store(file);
        store.setInt(cSavedProgress::KEY_LEVEL, 7);
        store.setInt(cSavedProgress::KEY_SCORE, 4321);
        store.setBool(cSavedProgress::KEY_SOUND, true);
        // Letters outside ASCII, a line break, markup characters and a control byte that XML 1.0
        // does not allow, all in one value.
        store.setString(cSavedProgress::KEY_USER_NAME, "Nguyễn\n <&>\x01");
        store.setString(cSavedProgress::KEY_LEVEL_MAP, cSavedProgress::buildMapText(cKovalo().m_arrMap));
        // The values must be on disk before the file is read back. The temporary file is then
        // removed, leaving only the copy in the settings folder.
        store.flush();
        write("settings", "settings.xml", readFile(file));
        fs::remove(file);
    }

    write("savedboard", "level_under_way", savedBoard(0, 1, 120, 50, 10, 100, true));
    write("savedboard", "won_level", savedBoard(1, 9, 5000, 300, 3, 40, true));
    // The fifth number, life, sits at the lower limit and the other numbers at the upper one.
    write("savedboard", "numbers_at_the_limits", savedBoard(1, INT_MAX, INT_MAX, INT_MAX, INT_MIN, INT_MAX, true));

    cMessage name, period, score, outcome, pair;
    name.addString(key::NAME, "Minh");
    period.addByte(key::PERIOD, 3);
    score.addInt(key::CAMPAIGN_SCORE, 4321);
    outcome.addByte(key::BOT_RESULT, 1);
    const uint8_t cells[] = {1, 1, 1, 2};
    pair.addBinary(key::PAIR, cells, 4);
    write("service", "battle_between_people",
        Script()
            .login(0)
            .login(1)
            .command(0, JOIN)
            .command(1, JOIN)
            .command(1, FIND)
            .command(0, START)
            .command(0, TURN, bytesOf(pair))
            .command(1, TURN, bytesOf(pair))
            .wait(0, 200, true)
            .command(0, RESULT)
            .command(1, RESULT)
            .command(0, BATTLE_BOARD)
            .command(1, QUIT_ROOM)
            .b);
    write("service", "campaign_and_names",
        Script()
            .login(0)
            .command(0, RENAME, bytesOf(name))
            .command(0, CAMPAIGN_RESULT, bytesOf(score))
            .command(0, CAMPAIGN_BOARD, bytesOf(period))
            .command(0, KEEP_ALIVE)
            .close(0)
            .login(0)
            .b);
    // Device 2 leaves after AWAY and logs in again one second later, so the script covers a return
    // as well as a first login.
    write("service", "computer_battles_and_resume",
        Script()
            .login(2)
            .command(2, BOT)
            .command(2, RESULT, bytesOf(outcome))
            .command(2, BOT)
            .command(2, BOT)
            .command(2, AWAY)
            .close(2)
            .wait(2, 1, true)
            .login(2)
            .wait(2, 100, true)
            .command(2, JOIN)
            .command(2, FIND)
            .wait(2, 25, true)
            .command(2, FIND)
            .command(2, READY)
            .command(2, DECLINE)
            .command(2, QUIT_BATTLE)
            .b);
    // The first frame is only the start of a gzip header: two magic bytes, method 8 and no flags.
    // The second is a plain message from a device that has not logged in yet, and the last is
    // empty.
    write("service", "raw_frames", Script().raw(0, {0x1f, 0x8b, 8, 0}).raw(1, bytesOf(pair)).login(1).raw(1, {}).b);
    std::printf("seeds written to %s\n", g_out.c_str());
    return 0;
}
