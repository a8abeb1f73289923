// Frame compression: gzip out, zlib or gzip in, and the bound on what a frame may inflate to.
#include "network/cCompress.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

std::vector<uint8_t> zlibStream(const std::vector<uint8_t>& data)
{
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, data.data(), uLong(data.size()), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

} // namespace

TEST(Compress, GzipRoundTripAndZlibInput)
{
    std::vector<uint8_t> data(5000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 % 251);
    std::vector<uint8_t> gz, back;
    ASSERT_TRUE(cCompress::gzip(data.data(), data.size(), gz));
    ASSERT_GE(gz.size(), 18u);
    EXPECT_EQ(gz[0], 0x1F); // gzip magic
    EXPECT_EQ(gz[1], 0x8B);
    EXPECT_EQ(gz[2], 8); // deflate
    ASSERT_TRUE(cCompress::inflate(gz.data(), gz.size(), back));
    EXPECT_EQ(back, data);

    const std::vector<uint8_t> z = zlibStream(data);
    EXPECT_EQ(z[0], 0x78);
    ASSERT_TRUE(cCompress::inflate(z.data(), z.size(), back));
    EXPECT_EQ(back, data);

    // An empty message compresses and inflates to nothing.
    ASSERT_TRUE(cCompress::gzip(nullptr, 0, gz));
    ASSERT_TRUE(cCompress::inflate(gz.data(), gz.size(), back));
    EXPECT_TRUE(back.empty());
}

TEST(Compress, RefusesDamagedTruncatedAndOversizedStreams)
{
    std::vector<uint8_t> data(3000, 'k');
    std::vector<uint8_t> gz, out;
    ASSERT_TRUE(cCompress::gzip(data.data(), data.size(), gz));

    std::vector<uint8_t> truncated(gz.begin(), gz.begin() + long(gz.size() / 2));
    EXPECT_FALSE(cCompress::inflate(truncated.data(), truncated.size(), out));
    EXPECT_TRUE(out.empty());

    std::vector<uint8_t> damaged = gz;
    damaged[gz.size() - 6] ^= 0xFF; // the CRC no longer matches
    EXPECT_FALSE(cCompress::inflate(damaged.data(), damaged.size(), out));

    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
    EXPECT_FALSE(cCompress::inflate(junk.data(), junk.size(), out));
    EXPECT_FALSE(cCompress::inflate(nullptr, 0, out));

    // Exactly the bound inflates; one byte more is refused: a bomb of a few kilobytes that
    // would expand to 100 MB costs at most the bound.
    std::vector<uint8_t> atLimit(wire::MAX_LENGTH, 0);
    ASSERT_TRUE(cCompress::gzip(atLimit.data(), atLimit.size(), gz));
    EXPECT_TRUE(cCompress::inflate(gz.data(), gz.size(), out));
    EXPECT_EQ(out.size(), atLimit.size());
    atLimit.push_back(0);
    ASSERT_TRUE(cCompress::gzip(atLimit.data(), atLimit.size(), gz));
    EXPECT_FALSE(cCompress::inflate(gz.data(), gz.size(), out));

    std::vector<uint8_t> bomb(100'000'000 / 1000, 0);
    std::vector<uint8_t> bombStream;
    {
        // Build a 100 MB-of-zeros stream without holding 100 MB: deflate the same block often.
        z_stream zs{};
        deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
        std::vector<uint8_t> chunk(1 << 16);
        for (int i = 0; i < 1000; ++i) {
            zs.next_in = bomb.data();
            zs.avail_in = uInt(bomb.size());
            do {
                zs.next_out = chunk.data();
                zs.avail_out = uInt(chunk.size());
                deflate(&zs, i == 999 ? Z_FINISH : Z_NO_FLUSH);
                bombStream.insert(bombStream.end(), chunk.data(), chunk.data() + (chunk.size() - zs.avail_out));
            } while (zs.avail_out == 0);
        }
        deflateEnd(&zs);
    }
    EXPECT_LT(bombStream.size(), 200'000u);
    EXPECT_FALSE(cCompress::inflate(bombStream.data(), bombStream.size(), out));
    EXPECT_TRUE(out.empty());
}

TEST(Compress, ServerFramesAreGzipThatEveryInflateReadsStoredWhenSmall)
{
    // A board-like frame just below, at and above the bound, and an empty one: each is one gzip
    // stream that inflates with this inflate and with a strict gzip-only inflate; the small ones
    // are stored (not smaller than their input), the large one compressed as gzip does.
    for (const std::size_t size : {std::size_t(0), std::size_t(60), std::size_t(530), cCompress::SMALL_FRAME,
             cCompress::SMALL_FRAME + 1, std::size_t(20'000)}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data(size);
        for (std::size_t i = 0; i < size; ++i)
            data[i] = uint8_t(i % 4 == 0 ? i / 4 % 36 : i % 4 == 3 ? 2 : i % 14);
        std::vector<uint8_t> gz, back, reference;
        ASSERT_TRUE(cCompress::gzipFrame(data.data(), data.size(), gz));
        ASSERT_GE(gz.size(), 18u);
        EXPECT_EQ(gz[0], 0x1F);
        EXPECT_EQ(gz[1], 0x8B);
        EXPECT_EQ(gz[2], 8);
        ASSERT_TRUE(cCompress::inflate(gz.data(), gz.size(), back));
        EXPECT_EQ(back, data);

        z_stream zs{};
        ASSERT_EQ(inflateInit2(&zs, 15 + 16), Z_OK); // gzip only
        back.assign(size + 1, 0);
        zs.next_in = gz.data();
        zs.avail_in = uInt(gz.size());
        zs.next_out = back.data();
        zs.avail_out = uInt(back.size());
        EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
        EXPECT_EQ(zs.total_out, size);
        EXPECT_EQ(zs.avail_in, 0u) << "nothing after the stream";
        inflateEnd(&zs);
        back.resize(size);
        EXPECT_EQ(back, data);

        if (size <= cCompress::SMALL_FRAME) {
            // The same bytes as zlib's own gzip at level 0, which the server sent before.
            z_stream ds{};
            ASSERT_EQ(deflateInit2(&ds, Z_NO_COMPRESSION, Z_DEFLATED, 9 + 16, 1, Z_DEFAULT_STRATEGY), Z_OK);
            reference.assign(deflateBound(&ds, uLong(size)) + 32, 0);
            ds.next_in = data.data();
            ds.avail_in = uInt(size);
            ds.next_out = reference.data();
            ds.avail_out = uInt(reference.size());
            ASSERT_EQ(deflate(&ds, Z_FINISH), Z_STREAM_END);
            reference.resize(ds.total_out);
            deflateEnd(&ds);
            EXPECT_EQ(gz, reference) << "stored as zlib stores it";
        } else {
            ASSERT_TRUE(cCompress::gzip(data.data(), data.size(), reference));
            EXPECT_EQ(gz, reference) << "compressed as gzip does";
        }
    }
}
