// The game's millisecond clock, read through the engine clock so tests can drive it.
#include "kdx/System.h"

#include "engine/core/Clock.h"

namespace kdx {

int64_t System::currentTimeMillis()
{
    return eng::clock().nowMillis();
}

} // namespace kdx
