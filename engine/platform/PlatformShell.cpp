// The process-wide platform shell pointer.
#include "engine/platform/PlatformShell.h"

namespace eng {

namespace {
NullPlatformShell g_nullShell;
PlatformShell* g_shell = &g_nullShell;
} // namespace

PlatformShell& platformShell()
{
    return *g_shell;
}

void setPlatformShell(PlatformShell* shell)
{
    g_shell = shell ? shell : &g_nullShell;
}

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
