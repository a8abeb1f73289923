// The game protocol's vocabulary, shared by the game and the game server: the command ids, the
// statuses, the keys of the header, of every command's body and of the records carried inside
// a body. The numbers are what devices and servers already send: never change one.
// A frame is a typed message (cMessage) whose entry key::HEADER holds the header, itself a
// typed message. Requests and replies of a command share its id.
#pragma once

#include <cstdint>

namespace wire {

/// Command ids (header key key::COMMAND).
namespace cmd {
inline constexpr int16_t KEEP_ALIVE = 0;
inline constexpr int16_t LOGIN = 1;
inline constexpr int16_t CONFIRM_LOGIN = 2;
/// Sent by the server after the reply to LOGIN when the version is below the minimum.
inline constexpr int16_t UPDATE_REQUIRED = 7;
inline constexpr int16_t CHANGE_NAME = 13;
/// Join the matchmaking pool (or the inviter's room).
inline constexpr int16_t BATTLE_JOIN = 14;
/// The host of a full room starts the battle against the other player.
inline constexpr int16_t BATTLE_PLAY = 15;
/// A battle against the computer.
inline constexpr int16_t BATTLE_PLAY_BOT = 16;
/// Sent by the server: the room's players changed.
inline constexpr int16_t ROOM_CHANGED = 18;
inline constexpr int16_t ROOM_QUIT = 19;
/// Sent by the server: the battle starts (board, rule, seconds).
inline constexpr int16_t BATTLE_START = 20;
inline constexpr int16_t BATTLE_READY = 21;
/// Leave the battle; sent by the server when the opponent has left.
inline constexpr int16_t BATTLE_QUIT = 23;
/// The battle's result, answered with the reward points.
inline constexpr int16_t BATTLE_RESULT = 24;
/// One pair taken; relayed to the opponent.
inline constexpr int16_t BATTLE_TURN = 25;
inline constexpr int16_t LEADERBOARD_BATTLE = 26;
inline constexpr int16_t LEADERBOARD_CAMPAIGN = 27;
inline constexpr int16_t CAMPAIGN_RESULT = 28;
/// A waiting player looks for an opponent: pairs with another waiting player or invites an
/// idle one.
inline constexpr int16_t FIND_OPPONENT = 29;
/// Sent by the server to the invited player.
inline constexpr int16_t INVITATION = 30;
inline constexpr int16_t DECLINE_INVITATION = 31;
/// The player goes away (the game went to the background) during a battle.
inline constexpr int16_t PLAYER_AWAY = 32;
/// A finished daily game, proven by the server replaying its moves on the day's deal. Older
/// devices never send the daily commands.
inline constexpr int16_t DAILY_RESULT = 40;
/// The day board of one day (today and the six days before), with the streak and the day's deal.
inline constexpr int16_t DAILY_BOARD = 41;
} // namespace cmd

/// Header statuses (header key key::STATUS). Devices act on OK and NOT_LOGGED_IN only.
namespace status {
inline constexpr int16_t OK = 0;
inline constexpr int16_t UNKNOWN_COMMAND = 10;
/// The device starts over with cmd::LOGIN.
inline constexpr int16_t NOT_LOGGED_IN = 11;
/// A refused parameter or a command out of place.
inline constexpr int16_t REFUSED = 12;
/// The server could not store the change; nothing changed.
inline constexpr int16_t SERVER_ERROR = 13;
/// A daily result whose moves do not replay to it.
inline constexpr int16_t REPLAY_REFUSED = 14;
/// A daily result for another day than the server's.
inline constexpr int16_t WRONG_DAY = 15;
} // namespace status

/// Entry keys. One number may carry different things in different commands; each meaning has
/// its own name.
namespace key {
// ---- The frame and its header.
inline constexpr int32_t HEADER = -1000; ///< binary: the header message, the frame's last entry
inline constexpr int32_t COMMAND = -999; ///< short
inline constexpr int32_t USER_ID = -998; ///< int: the claimed, given or confirmed id
inline constexpr int32_t DEVICE_ID = -997; ///< int, sent by devices
inline constexpr int32_t SESSION = -994; ///< string: the session text (40 hex characters)
inline constexpr int32_t SEQUENCE = -993; ///< int
inline constexpr int32_t STATUS = -992; ///< short

// ---- Login (cmd::LOGIN), sent by the device.
inline constexpr int32_t PLATFORM = 0;
inline constexpr int32_t SCREEN_SIZE = 1;
inline constexpr int32_t VERSION = 2;
inline constexpr int32_t STORE = 3;
inline constexpr int32_t STORE_NAME = -984;
inline constexpr int32_t OS_NAME = -983;
inline constexpr int32_t DEVICE_NAME = -982;
inline constexpr int32_t APP_VERSION = -981;
inline constexpr int32_t TABLET = -980;
/// The login reply: where older versions are updated.
inline constexpr int32_t STORE_LINK = 4;
/// The login reply: the other servers, one link a line.
inline constexpr int32_t SERVERS = -987;
/// The login reply: data sheet n is binary SHEET_FIRST + n.
inline constexpr int32_t SHEET_FIRST = -31000;

// ---- Records carried in bodies (binary entries holding a typed message).
inline constexpr int32_t OWN_RECORD = -3000; ///< the player's own user record
inline constexpr int32_t OTHER_RECORD = -2000; ///< the opponent's or the inviter's user record
inline constexpr int32_t ROOM = -978; ///< the room record (also sent by a device resuming one)
inline constexpr int32_t LEADERBOARD = -9000; ///< the list record

// ---- Bodies of the commands.
inline constexpr int32_t NAME = 1; ///< string: cmd::CHANGE_NAME's new name
inline constexpr int32_t ACCEPTED = 1; ///< boolean: the name or the campaign score was kept
inline constexpr int32_t REWARD_POINTS = 2; ///< byte: cmd::BATTLE_RESULT's reply
inline constexpr int32_t BOT_RESULT = 11; ///< byte: 1 win, 2 loss, 0 draw against the computer
inline constexpr int32_t PERIOD = 12; ///< byte: 0 day, 1 week, 2 month, 3 all time
inline constexpr int32_t BOARD = 1000; ///< binary: the 448-byte board map
inline constexpr int32_t CAMPAIGN_SCORE = 1000; ///< int: cmd::CAMPAIGN_RESULT's score
inline constexpr int32_t INVITER_ID = 1000; ///< int: the inviter declined (cmd::DECLINE_INVITATION)
inline constexpr int32_t RULE = 1001; ///< int: the battle's slide rule
inline constexpr int32_t WAITED_LONG = 1001; ///< cmd::FIND_OPPONENT's reply: the computer may play
inline constexpr int32_t SECONDS = 1002; ///< int: the battle's length
inline constexpr int32_t KEEP_INVITED = 1002; ///< boolean: false asks for no more invitations
inline constexpr int32_t PAIR = 1003; ///< binary: row 1, column 1, row 2, column 2
inline constexpr int32_t CLEARED = 1004; ///< byte: the board is clear, the battle ends
inline constexpr int32_t OWN_SCORE = 1005; ///< short
inline constexpr int32_t RIVAL_SCORE = 1006; ///< short
inline constexpr int32_t SEAT_SCORES = 1007; ///< int array: the scores by seat (resume)
inline constexpr int32_t BOT_OPPONENT = 1008; ///< byte: the battle is against the computer
inline constexpr int32_t BOT_RIVAL_RESULT = 1008; ///< byte: the computer's result, as BOT_RESULT
inline constexpr int32_t PATH = 1009; ///< binary: the path's points as column/row bytes

// ---- The daily result (cmd::DAILY_RESULT). Days are counted from 1970-01-01.
inline constexpr int32_t DAILY_DAY = 1; ///< int: the day played
inline constexpr int32_t DAILY_SCORE = 2; ///< int
inline constexpr int32_t DAILY_MS = 3; ///< int: the ms of play
inline constexpr int32_t DAILY_COINS = 4; ///< int: the coins at the game's start
inline constexpr int32_t DAILY_MOVES = 5; ///< binary: the moves as daily::encodeMoves writes them
// Its reply.
inline constexpr int32_t DAILY_KEPT = 1; ///< boolean: the result counted
inline constexpr int32_t DAILY_BEST_SCORE = 2; ///< int: the player's best score of the day
inline constexpr int32_t DAILY_BEST_MS = 3; ///< int: that score's ms
inline constexpr int32_t DAILY_PLACE = 4; ///< int: the player's place on the day board
inline constexpr int32_t DAILY_STREAK = 5; ///< int: days in a row with a result
inline constexpr int32_t DAILY_RESULT_DAY = 6; ///< int: the day the result counted for
inline constexpr int32_t DAILY_STREAK_DAY = 7; ///< int: the day the streak runs to, -1 without one

// ---- The day board (cmd::DAILY_BOARD); its reply also holds LEADERBOARD (with list::TIMES and
// list::OWN_MS) and BOARD, the day's deal.
inline constexpr int32_t DAY_BOARD_DAY = 1; ///< int: the day asked for (today when absent), and answered
inline constexpr int32_t DAY_BOARD_STREAK = 2; ///< int: days in a row with a result
inline constexpr int32_t DAY_BOARD_STREAK_DAY = 3; ///< int: the day the streak runs to, -1 without one
inline constexpr int32_t DAY_BOARD_TODAY = 4; ///< int: the server's today
inline constexpr int32_t DAY_BOARD_RULE = 1001; ///< short: the slide rule of the day's deal
} // namespace key

/// Keys inside the records.
namespace user {
inline constexpr int32_t ID = 0; ///< int
inline constexpr int32_t NAME = 1; ///< string
inline constexpr int32_t ENGAGED = 2; ///< int: 1 while in a battle
} // namespace user
namespace room {
inline constexpr int32_t ID = 0; ///< short
inline constexpr int32_t HOST = 4; ///< int: the host's user id
inline constexpr int32_t SEATS = 6; ///< int array: the user ids by seat
inline constexpr int32_t ENDED = 10; ///< boolean
} // namespace room
namespace list {
inline constexpr int32_t NAMES = 1; ///< string array
inline constexpr int32_t SCORES = 2; ///< int array
inline constexpr int32_t TIMES = 3; ///< int array: the ms of each score (the day board only)
inline constexpr int32_t OWN_RANK = 8; ///< int, 0 when not ranked
inline constexpr int32_t OWN_SCORE = 9; ///< int
inline constexpr int32_t OWN_MS = 10; ///< int: the ms of the own score (the day board only)
} // namespace list
/// Keys of a data sheet.
namespace sheet {
inline constexpr int32_t ROWS = 9000; ///< short
inline constexpr int32_t COLUMNS = 9001; ///< short
inline constexpr int32_t COLUMN_TYPE_FIRST = 10000; ///< byte: column c's type is COLUMN_TYPE_FIRST + c
} // namespace sheet

} // namespace wire
