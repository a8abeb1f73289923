// Session texts from getrandom(2) and their stored hashes.
#include "server/core/Secret.h"

#include "server/core/Sha256.h"

#include <cerrno>
#include <sys/random.h>

namespace srv {

std::optional<std::string> newSessionText()
{
    unsigned char bytes[20];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // May deliver fewer bytes than asked for, so the loop goes on behind those already there.
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            // A signal interrupted the call before it delivered anything; other errors give no
            // text at all.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        got += std::size_t(n);
    }
    static const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(2 * sizeof bytes);
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string sessionHash(std::string_view sessionText)
{
    return Sha256::hex(Sha256::of(sessionText));
}

bool sameSecret(std::string_view a, std::string_view b)
{
    // Lengths may differ openly: the stored hashes are 64 characters each.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // One differing bit anywhere leaves diff non-zero.
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace srv
