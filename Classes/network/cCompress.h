// Frame compression: gzip out, zlib or gzip in (detected from the stream), with a hard bound
// on what an incoming frame may inflate to, so a small hostile frame cannot exhaust memory.
#pragma once

#include "network/cWire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cCompress {

/// Compresses `length` bytes as one gzip stream (deflate, default level, window 15, memory
/// level 8, default strategy) into `out` (replaced). False when zlib fails.
bool gzip(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& out);

/// Inflates one zlib or gzip stream into `out` (replaced). False, with `out` emptied, when the
/// stream is damaged or truncated, or when its output would pass `maxOutput` bytes.
bool inflate(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& out,
             std::size_t maxOutput = std::size_t(wire::MAX_LENGTH));

} // namespace cCompress
