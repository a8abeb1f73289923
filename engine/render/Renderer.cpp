// Helpers of the drawing interface.
#include "engine/render/Renderer.h"

#include <algorithm>

namespace eng {

// Takes the smallest and largest x and y over all four corners, so turned or mirrored quads need
// no special case.
Rect Quad::bounds() const
{
    const float minX = std::min({bl.x, br.x, tr.x, tl.x});
    const float maxX = std::max({bl.x, br.x, tr.x, tl.x});
    const float minY = std::min({bl.y, br.y, tr.y, tl.y});
    const float maxY = std::max({bl.y, br.y, tr.y, tl.y});
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace eng
