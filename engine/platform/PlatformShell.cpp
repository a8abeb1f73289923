// The process-wide platform shell pointer.
#include "engine/platform/PlatformShell.h"

namespace eng {

namespace {
// Keeps one process-wide pointer to the shell that receives the game's platform calls, and vets
// links by their text alone. The pointer starts at a static null shell and falls back to it on
// nullptr, so platformShell() can dereference it without a check. Scoped installs nest by
// remembering the pointer they replace.
NullPlatformShell g_nullShell;
PlatformShell* g_shell = &g_nullShell;
} // namespace

bool isOpenableLink(std::string_view link, bool allowStore)
{
    auto startsWith = [&](std::string_view prefix) {
        if (link.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = link[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    std::size_t rest;
    if (startsWith("https://"))
        rest = 8;
    else if (startsWith("http://"))
        rest = 7;
    else if (allowStore && startsWith("market://"))
        rest = 9;
    else
        return false;
    if (link.size() == rest || (rest != 9 && link[rest] == '/'))
        return false; // nothing after the scheme, or a web address without a host
    for (char c : link) {
        // Through a signed char, UTF-8 bytes from 0x80 up would be negative and fail the test
        // below.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

PlatformShell& platformShell()
{
    return *g_shell;
}

void setPlatformShell(PlatformShell* shell)
{
    g_shell = shell ? shell : &g_nullShell;
}

// m_previous must be read before the new shell goes in. Nested scopes have to end in reverse
// order, or an outer shell is put back too early or too late.
ScopedPlatformShell::ScopedPlatformShell(PlatformShell& shell)
    : m_previous(g_shell)
{
    setPlatformShell(&shell);
}

ScopedPlatformShell::~ScopedPlatformShell()
{
    setPlatformShell(m_previous);
}

} // namespace eng
