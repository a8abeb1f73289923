// Arithmetic of the engine's value types.
#include "engine/core/Types.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
uint8_t toByte(float v)
{
    // Clamping first keeps the product within 0..255, so the cast cannot wrap; 0.5 becomes 127.5
    // and rounds to 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}
} // namespace

Color4B Color4F::toBytes() const
{
    return {toByte(r), toByte(g), toByte(b), toByte(a)};
}

Affine Affine::inverted() const
{
    const float det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) {
        return identity();
    }
    const float inv = 1.f / det;
    Affine r;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    // The offset is undone through the inverted linear part: a uniform scale of 2 with tx 6
    // inverts to a = 0.5, tx = -3.
    r.tx = (c * ty - d * tx) * inv;
    r.ty = (b * tx - a * ty) * inv;
    return r;
}

Rect Affine::applyToRect(const Rect& rect) const
{
    // Rotation can make any corner the extreme one, so all four are mapped; a quarter turn takes
    // (0, 0, 4, 2) to (-2, 0, 2, 4).
    const Vec2 p[4] = {apply(rect.origin), apply({rect.maxX(), rect.minY()}), apply({rect.maxX(), rect.maxY()}),
        apply({rect.minX(), rect.maxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace eng
