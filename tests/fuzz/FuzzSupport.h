// What the fuzz targets share: silence for the log, a check that stops the run on a broken
// promise, and a reader that takes numbers and pieces off the front of the input.
#pragma once

#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fuzz {

/// The log is silent while fuzzing: writing every line would slow each run a hundredfold.
inline void quietLog()
{
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
}

/// Keeps a value computed from what was read, so the reading cannot be optimised away.
inline void keep(int64_t value)
{
    static volatile uint64_t sink = 0; // unsigned: the sum may wrap
    sink = sink + uint64_t(value);
}

/// A broken promise of the code under test: reported, then the run stops like a crash.
#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                              \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

/// Takes values off the front of the input; past the end everything reads as 0 or empty.
class Input {
public:
    Input(const uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    bool empty() const { return m_pos >= m_size; }
    std::size_t left() const { return m_size - m_pos; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t u16() { return uint16_t(byte() << 8 | byte()); }
    int32_t i32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        int32_t out;
        std::memcpy(&out, &v, 4);
        return out;
    }
    /// Up to `n` bytes (fewer at the end).
    std::string_view bytes(std::size_t n)
    {
        n = n < left() ? n : left();
        std::string_view out(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return out;
    }
    std::string_view rest() { return bytes(left()); }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace fuzz
