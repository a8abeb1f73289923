// RecordingRenderer: a Renderer that draws nothing and remembers every call of the last frame in
// order, so tests can ask what was drawn (which picture at which rectangle, which segments in
// which colours).
#pragma once

#include "engine/render/Renderer.h"

#include <string>
#include <vector>

namespace eng {

class RecordingRenderer : public Renderer {
public:
    struct Call {
        enum class Kind { Quad, Filled, Segment, PushClip, PopClip } kind = Kind::Quad;
        /// Texture name (resource path) for Quad calls.
        std::string texture;
        /// The file its pixels came from ("11/a1@2x.png" for "11/a1.png" on a large window),
        /// and how many pixels it has.
        std::string textureFile;
        Size texturePixels;
        const Texture* texturePtr = nullptr;
        Rect source;
        Quad dest;
        /// Bounds of dest (quads), or the clip rectangle.
        Rect rect;
        Color4B color;
        Vec2 from;
        Vec2 to;
        float radius = 0;
        Color4F segmentColor;
    };

    void beginFrame(Size designSize, Color4B clear) override;
    void drawTexturedQuad(const TexturedQuad& quad) override;
    void drawFilledQuad(const Quad& quad, Color4B color) override;
    void drawSegment(Vec2 from, Vec2 to, float radius, Color4F color) override;
    void pushClip(const Rect& designRect) override;
    void popClip() override;
    void endFrame() override;

    /// Calls of the last complete frame (or of the frame in progress, before endFrame).
    const std::vector<Call>& calls() const { return m_frameDone ? m_last : m_current; }
    /// Quads of textures whose name is `texture`, in drawing order.
    std::vector<Call> quadsOf(std::string_view texture) const;
    /// Texture names in drawing order.
    std::vector<std::string> textureOrder() const;
    std::vector<Call> segments() const;
    int framesDrawn() const { return m_frames; }
    Size designSize() const { return m_designSize; }

private:
    std::vector<Call> m_current;
    std::vector<Call> m_last;
    bool m_frameDone = false;
    int m_frames = 0;
    Size m_designSize;
};

} // namespace eng
