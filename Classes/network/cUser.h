// The player and room records of the server's messages, and the leaderboard list record.
// Each keeps a copy of the bytes it was built from, so it outlives the received frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// A user: key 0 id (int), 1 name (string), 2 engaged (int); other keys are ignored.
class cUser {
public:
    /// Decodes a copy of `length` bytes (a nested message). Never null; missing keys read as
    /// their absent values (id -1, empty name, engaged -1).
    static std::unique_ptr<cUser> create(const uint8_t* bytes, int32_t length);

    int32_t m_iId = -1;
    std::string m_strName;
    int32_t m_iEngaged = -1;
    std::vector<uint8_t> m_pData; ///< the record's own copy of its bytes
};

/// A room: key 0 id (short), 4 host id (int), 6 seat ids (int array), 10 ended (boolean).
class cRoom {
public:
    static std::unique_ptr<cRoom> create(const uint8_t* bytes, int32_t length);

    /// Every seat holds an id above 0.
    bool isFull() const;
    /// One of the seats holds `id`.
    bool isInRoom(int32_t id) const;

    int32_t m_iId = -1;
    int32_t m_iHostId = -1;
    static constexpr int32_t m_iSeatCount = 2;
    /// Seat ids in host order; a seat missing from the record holds 0.
    std::array<int32_t, m_iSeatCount> m_pSeats{};
    bool m_bEnded = false;
    std::vector<uint8_t> m_pData;
};

/// A leaderboard: key 1 names (string array), 2 scores (int array), 8 own rank (int, below 1
/// when not ranked), 9 own score (int).
class cUserList {
public:
    static std::unique_ptr<cUserList> create(const uint8_t* bytes, int32_t length);

    std::vector<std::string> m_arrNames;
    /// One per name; a score missing from the record reads as 0.
    std::vector<int32_t> m_arrScores;
    int32_t m_iMyRank = -1;
    int32_t m_iMyScore = -1;
};
