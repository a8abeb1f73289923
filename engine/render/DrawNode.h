// DrawNode: a node that draws simple shapes in its own coordinates (path segments, dots, filled
// rectangles). Shapes accumulate until clear().
#pragma once

#include "engine/core/Node.h"

#include <vector>

namespace eng {

class DrawNode : public Node {
public:
    static RefPtr<DrawNode> create();

    /// A thick line with round ends, `radius` half its width (radius 2 draws 4 units wide).
    void drawSegment(Vec2 from, Vec2 to, float radius, Color4F color);
    /// A filled disc.
    void drawDot(Vec2 centre, float radius, Color4F color);
    /// A filled rectangle between two opposite corners.
    void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);
    void clear();

    struct Shape {
        enum class Kind { Segment, Dot, Rect } kind = Kind::Segment;
        Vec2 a;
        Vec2 b;
        float radius = 0;
        Color4F color;
    };
    const std::vector<Shape>& getShapes() const { return m_shapes; }

    void draw(Renderer& renderer, const Affine& world) override;

private:
    std::vector<Shape> m_shapes;
};

} // namespace eng
