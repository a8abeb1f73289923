// gzip out, zlib-or-gzip in with an output bound, through zlib. Each thread keeps its deflate
// and inflate streams and resets them per frame: setting a deflate stream up costs more than
// compressing a battle turn. Small frames of the server are stored without zlib's deflate.
#include "network/cCompress.h"

#include <zlib.h>

#include <algorithm>
#include <iterator>

namespace cCompress {

namespace {

struct Deflater {
    z_stream zs{};
    bool ready = false;
    Deflater(int level, int windowBits, int memLevel)
    {
        // Window bits + 16 asks zlib for the gzip wrapper.
        ready = deflateInit2(&zs, level, Z_DEFLATED, windowBits + 16, memLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&zs);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

struct Inflater {
    z_stream zs{};
    bool ready = false;
    Inflater()
    {
        // Window bits 15 + 32: zlib detects the zlib or the gzip wrapper itself.
        ready = inflateInit2(&zs, 15 + 32) == Z_OK;
    }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&zs);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

bool deflateWith(Deflater& deflater, const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& out)
{
    out.clear();
    if (!deflater.ready)
        return false;
    z_stream& zs = deflater.zs;
    if (deflateReset(&zs) != Z_OK)
        return false;
    out.resize(deflateBound(&zs, uLong(length)) + 32);
    zs.next_in = const_cast<Bytef*>(bytes);
    zs.avail_in = uInt(length);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    out.resize(zs.total_out);
    return true;
}

} // namespace

bool gzip(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& out)
{
    // The devices' setting: default level, window 15, memory level 8.
    thread_local Deflater deflater(Z_DEFAULT_COMPRESSION, 15, 8);
    return deflateWith(deflater, bytes, length, out);
}

bool gzipFrame(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& out)
{
    static_assert(SMALL_FRAME <= 0xFFFF, "a small frame fits one stored block");
    if (length > SMALL_FRAME)
        return gzip(bytes, length, out);
    // One gzip member around one final stored block, as zlib writes it at level 0, without
    // setting a deflate stream up: the header (no name, no time, "fastest", Unix), the block
    // header with the length and its complement, the bytes, then CRC-32 and length.
    static constexpr uint8_t HEADER[] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 4, 3, 1};
    const auto put16 = [](uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    };
    out.resize(sizeof HEADER + 4 + length + 8);
    uint8_t* p = std::copy(std::begin(HEADER), std::end(HEADER), out.data());
    put16(p, uint32_t(length));
    put16(p + 2, ~uint32_t(length));
    p = std::copy(bytes, bytes + length, p + 4);
    const uint32_t crc = uint32_t(crc32(0, bytes, uInt(length)));
    put16(p, crc);
    put16(p + 2, crc >> 16);
    put16(p + 4, uint32_t(length));
    put16(p + 6, 0);
    return true;
}

bool inflate(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>& out, std::size_t maxOutput)
{
    out.clear();
    if (!bytes || length == 0)
        return false;
    thread_local Inflater inflater;
    if (!inflater.ready)
        return false;
    z_stream& zs = inflater.zs;
    if (inflateReset(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(bytes);
    zs.avail_in = uInt(length);

    // Grow in steps, never past the bound plus one byte (that byte tells an over-long stream).
    const std::size_t limit = maxOutput + 1;
    std::size_t size = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (size == out.size()) {
            if (out.size() >= limit)
                break;
            const std::size_t next = out.empty() ? std::max<std::size_t>(length * 4, 1024) : out.size() * 2;
            out.resize(std::min(next, limit));
        }
        zs.next_out = out.data() + size;
        zs.avail_out = uInt(out.size() - size);
        // Z_FINISH: a stream that ends within the output leaves zlib's window untouched (a frame
        // inflates in one call); one that needs more room goes on as with Z_NO_FLUSH.
        rc = ::inflate(&zs, Z_FINISH);
        size = zs.total_out;
        if (rc == Z_BUF_ERROR && zs.avail_out > 0)
            break; // the input ended before the stream did
        if (rc == Z_BUF_ERROR)
            rc = Z_OK;
    }
    if (rc != Z_STREAM_END || size > maxOutput) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

} // namespace cCompress
