// SHA-256 (FIPS 180-4): the server keeps only the hashes of the session texts it issues.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace srv {

class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    Sha256();
    void update(const void* data, std::size_t length);
    /// Finishes the hash; the object must not be updated afterwards.
    Digest finish();

    static Digest of(std::string_view text);
    /// Lower-case hexadecimal form of a digest.
    static std::string hex(const Digest& digest);

private:
    void block(const uint8_t* p);

    std::array<uint32_t, 8> m_state;
    std::array<uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    uint64_t m_total = 0; ///< bytes hashed so far
};

} // namespace srv
