// Deterministic damage for parser inputs: a fixed-seed generator picks bit flips, inserted and
// deleted bytes, truncations, duplicated and swapped chunks, huge and negative numbers, deep
// nesting, long strings and invalid UTF-8. The same seed always gives the same inputs, so a
// failure names a mutation that can be replayed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace robust {

class Mutator {
public:
    explicit Mutator(uint32_t seed)
        : m_rng(seed)
    {
    }

    /// One mutation of `input`; `kind` (when not null) receives its name.
    std::string mutate(std::string_view input, const char** kind = nullptr);

    /// `json` with the value after one of its keys (or one array element) replaced by a value of
    /// another type or range: wrong types are where typed readers slip.
    std::string mutateJsonValue(std::string_view json);

    /// `open` repeated `depth` times, then `close` as often (an unclosed tail when `closed` is
    /// false), placed at a random spot of `input`.
    std::string nest(std::string_view input, std::string_view open, std::string_view close, int depth, bool closed);

    uint32_t next(uint32_t bound) { return bound ? static_cast<uint32_t>(m_rng() % bound) : 0; }

private:
    std::mt19937 m_rng;
};

} // namespace robust
