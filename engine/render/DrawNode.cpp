// DrawNode: shapes in node space, transformed to design space when drawn.
#include "engine/render/DrawNode.h"

#include "engine/render/Renderer.h"

#include <cmath>

namespace eng {

// Records shapes in the node's own coordinates and replays the list on each draw in the order
// added. Transform, tint and opacity are applied only then, so moving or fading the node leaves
// the stored shapes untouched.
RefPtr<DrawNode> DrawNode::create()
{
    return makeRef<DrawNode>();
}

void DrawNode::drawSegment(Vec2 from, Vec2 to, float radius, Color4F color)
{
    m_shapes.push_back({Shape::Kind::Segment, from, to, radius, color});
}

void DrawNode::drawDot(Vec2 centre, float radius, Color4F color)
{
    // Both ends are the same point, so draw() sends a dot as a segment of zero length.
    m_shapes.push_back({Shape::Kind::Dot, centre, centre, radius, color});
}

void DrawNode::drawSolidRect(Vec2 origin, Vec2 destination, Color4F color)
{
    m_shapes.push_back({Shape::Kind::Rect, origin, destination, 0, color});
}

void DrawNode::clear()
{
    m_shapes.clear();
}

void DrawNode::draw(Renderer& renderer, const Affine& world)
{
    if (m_shapes.empty() || m_displayedOpacity == 0) {
        return;
    }
    // Radii scale with the node (the mean of the two axis scales).
    const float sx = std::hypot(world.a, world.b);
    const float sy = std::hypot(world.c, world.d);
    // A single radius cannot follow uneven scaling: axis scales 2 and 4 give 3, so radius 2
    // becomes 6.
    const float radiusScale = (sx + sy) / 2;
    const float opacity = m_displayedOpacity / 255.f;
    const Color3B tint = m_displayedColor;
    for (const Shape& s : m_shapes) {
        Color4F c{
            s.color.r * tint.r / 255.f, s.color.g * tint.g / 255.f, s.color.b * tint.b / 255.f, s.color.a * opacity};
        switch (s.kind) {
        case Shape::Kind::Segment:
        case Shape::Kind::Dot:
            renderer.drawSegment(world.apply(s.a), world.apply(s.b), s.radius * radiusScale, c);
            break;
        case Shape::Kind::Rect: {
            // Each corner is transformed on its own, so the rectangle turns and shears with the
            // node.
            const Quad q{world.apply(s.a), world.apply({s.b.x, s.a.y}), world.apply(s.b), world.apply({s.a.x, s.b.y})};
            renderer.drawFilledQuad(q, c.toBytes());
            break;
        }
        }
    }
}

} // namespace eng
