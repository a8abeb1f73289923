// The game's millisecond clock, read through the engine clock so tests can drive it.
#include "gamekit/System.h"

#include "engine/core/Clock.h"

namespace gamekit {

int64_t System::currentTimeMillis()
{
    return eng::clock().nowMillis();
}

} // namespace gamekit
