// The game's millisecond clock.
#pragma once

#include <cstdint>

namespace gamekit {

class System {
public:
    /// Milliseconds on the engine's monotonic clock (eng::clock()), so a change of the wall
    /// clock never stops or races a timer. Only differences between readings are meaningful;
    /// the board engine's stamps are taken on the same scale and compare with these.
    static int64_t currentTimeMillis();
};

} // namespace gamekit
