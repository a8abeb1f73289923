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

/// Frames up to this many bytes are stored, not compressed, by gzipFrame.
constexpr std::size_t SMALL_FRAME = 1024;

/// One gzip stream like gzip, for the server's frames: a frame of at most SMALL_FRAME bytes is
/// written as one stored deflate block (the bytes zlib writes at level 0, without zlib's
/// deflate), which is still a valid gzip stream that every inflate reads, at a few percent of
/// the cost of compressing it; a battle frame with its 448-byte board would only shrink from
/// about 530 to 390 bytes. Larger frames (boards of names, the login reply's sheets) are
/// compressed as gzip does.
bool gzipFrame(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& out);

/// Inflates one zlib or gzip stream into `out` (replaced). False, with `out` emptied, when the
/// stream is damaged or truncated, or when its output would pass `maxOutput` bytes.
bool inflate(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& out,
    std::size_t maxOutput = std::size_t(wire::MAX_LENGTH));

} // namespace cCompress
