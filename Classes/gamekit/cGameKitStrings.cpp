// String and random-number helpers of cGameKit.
#include "gamekit/cGameKit.h"

#include "engine/core/Clock.h"

#include <cstdlib>

namespace gamekit {

std::vector<std::string> cGameKit::split(std::string_view text, char delimiter)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos)
            end = text.size();
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string cGameKit::replace(std::string_view text, std::string_view search, std::string_view replacement)
{
    std::string out(text);
    if (search.empty())
        return out;
    std::size_t pos = 0;
    while ((pos = out.find(search, pos)) != std::string::npos) {
        out.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
    return out;
}

namespace {
bool g_seeded = false;

long draw()
{
    // One first-call flag for both forms, so they share one seeded stream.
    if (!g_seeded) {
        srand48(static_cast<long>(eng::clock().wallSeconds()));
        g_seeded = true;
    }
    return lrand48();
}
} // namespace

int cGameKit::getRandom(int n)
{
    return n < 0 ? 0 : static_cast<int>(draw() % (static_cast<long>(n) + 1));
}

int cGameKit::getRandom(int a, int b)
{
    // An empty range gives its lower end without a draw instead of a division by zero.
    if (b < a) {
        return a;
    }
    return a + static_cast<int>(draw() % (static_cast<long>(b) - a + 1));
}

void cGameKit::reseedOnNextCall()
{
    g_seeded = false;
}

} // namespace gamekit
