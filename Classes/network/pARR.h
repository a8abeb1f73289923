// An owned byte array handed between a message and the socket client.
#pragma once

#include <cstdint>
#include <memory>

struct pARR {
    int32_t length = 0; ///< number of bytes in data
    std::unique_ptr<uint8_t[]> data; ///< the bytes; null when length is 0
};
