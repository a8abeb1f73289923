// Small helpers shared by the wire-format tests: hex texts and message bytes.
#pragma once

#include "network/cMessage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wiretest {

/// "00 0A ff" -> bytes (spaces ignored).
inline std::vector<uint8_t> hex(const std::string& text)
{
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::vector<uint8_t> bytesOf(const cMessage& m)
{
    return std::vector<uint8_t>(m.data(), m.data() + m.dataOutputLen());
}

} // namespace wiretest
