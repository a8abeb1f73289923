// The bounded inflate of incoming frames: any bytes, any bound; the output never passes the
// bound, and what inflated compresses and inflates back to itself.
#include "FuzzSupport.h"

#include "network/cCompress.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the bound, from 1 byte to the message limit.
    const std::size_t bound = data[0] >= 20 ? std::size_t(wire::MAX_LENGTH) : std::size_t(1) << data[0];
    const std::vector<uint8_t> input(data + 1, data + size);
    std::vector<uint8_t> out(3, 0xAA); // replaced, whatever it held
    const bool ok = cCompress::inflate(input.data(), input.size(), out, bound);
    FUZZ_CHECK(out.size() <= bound);
    if (!ok) {
        FUZZ_CHECK(out.empty());
        return 0;
    }
    std::vector<uint8_t> packed, again;
    FUZZ_CHECK(cCompress::gzip(out.data(), out.size(), packed));
    FUZZ_CHECK(cCompress::inflate(packed.data(), packed.size(), again, bound));
    FUZZ_CHECK(again == out);
    return 0;
}
