// The drawing interface. The scene graph draws through it in design coordinates (origin
// bottom-left, y up); an implementation maps the design area onto its output (stretch-to-fill).
// Implementations: RecordingRenderer (headless, remembers the calls), SdlRenderer (any
// SDL_Renderer: a window or the OffscreenRenderer's software surface).
#pragma once

#include "engine/core/Types.h"

namespace eng {

class Texture;

/// Four corners in design coordinates, in the order lower-left, lower-right, upper-right,
/// upper-left of the source picture (so a flipped picture has its corners swapped).
struct Quad {
    Vec2 bl, br, tr, tl;

    /// Axis-aligned bounds of the four corners.
    Rect bounds() const;
    static Quad fromRect(const Rect& r)
    {
        return {r.origin, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
    }
};

/// A picture (or part of one) drawn onto a quad, modulated by a colour and opacity.
struct TexturedQuad {
    const Texture* texture = nullptr;
    /// Part of the texture in its design units (pixels of its plain picture), origin at the
    /// picture's top-left (as stored).
    Rect source;
    Quad dest;
    /// Multiplies the picture's colour; a = opacity (255 opaque).
    Color4B color{255, 255, 255, 255};
};

class Renderer {
public:
    virtual ~Renderer() = default;

    /// Starts a frame over a design area of `designSize`, cleared to `clear`.
    virtual void beginFrame(Size designSize, Color4B clear) = 0;
    virtual void drawTexturedQuad(const TexturedQuad& quad) = 0;
    /// A filled quad (rectangles, panel backgrounds).
    virtual void drawFilledQuad(const Quad& quad, Color4B color) = 0;
    /// A thick line with round ends: every point within `radius` of the segment is covered.
    virtual void drawSegment(Vec2 from, Vec2 to, float radius, Color4F color) = 0;
    /// Restricts drawing to a design rectangle until the matching popClip (nested clips
    /// intersect).
    virtual void pushClip(const Rect& designRect) = 0;
    virtual void popClip() = 0;
    virtual void endFrame() = 0;
};

} // namespace eng
