// The recording renderer: a list of draw calls per frame.
#include "engine/backend/headless/RecordingRenderer.h"

#include "engine/render/Texture.h"

namespace eng {

// Turns each drawing call between beginFrame and endFrame into a Call appended to m_current.
// endFrame hands the list to m_last, and calls() reads m_last once the frame is done or m_current
// while it is being built. The queries quadsOf, textureOrder and segments filter that list, so
// their answers start afresh as soon as the next beginFrame runs.
void RecordingRenderer::beginFrame(Size designSize, Color4B)
{
    m_current.clear();
    m_frameDone = false;
    m_designSize = designSize;
}

void RecordingRenderer::drawTexturedQuad(const TexturedQuad& quad)
{
    Call c;
    c.kind = Call::Kind::Quad;
    c.texturePtr = quad.texture;
    // Name, file and size are copied, so they stay readable after the texture is gone; texturePtr
    // is not owned and does not keep it alive.
    c.texture = quad.texture ? quad.texture->getName() : std::string();
    if (quad.texture) {
        c.textureFile = quad.texture->getFile();
        c.texturePixels
            = Size(static_cast<float>(quad.texture->getWidth()), static_cast<float>(quad.texture->getHeight()));
    }
    c.source = quad.source;
    c.dest = quad.dest;
    c.rect = quad.dest.bounds();
    c.color = quad.color;
    m_current.push_back(std::move(c));
}

void RecordingRenderer::drawFilledQuad(const Quad& quad, Color4B color)
{
    Call c;
    c.kind = Call::Kind::Filled;
    c.dest = quad;
    c.rect = quad.bounds();
    c.color = color;
    m_current.push_back(std::move(c));
}

void RecordingRenderer::drawSegment(Vec2 from, Vec2 to, float radius, Color4F color)
{
    Call c;
    c.kind = Call::Kind::Segment;
    c.from = from;
    c.to = to;
    c.radius = radius;
    c.segmentColor = color;
    // The byte form sits in color like that of the quads; segmentColor keeps the unrounded floats.
    c.color = color.toBytes();
    m_current.push_back(std::move(c));
}

void RecordingRenderer::pushClip(const Rect& designRect)
{
    Call c;
    c.kind = Call::Kind::PushClip;
    c.rect = designRect;
    m_current.push_back(std::move(c));
}

void RecordingRenderer::popClip()
{
    Call c;
    c.kind = Call::Kind::PopClip;
    m_current.push_back(std::move(c));
}

void RecordingRenderer::endFrame()
{
    // Swapping passes the old list's storage back to m_current, and clear() keeps its capacity, so
    // later frames can record without allocating again.
    m_last.swap(m_current);
    m_current.clear();
    m_frameDone = true;
    ++m_frames;
}

std::vector<RecordingRenderer::Call> RecordingRenderer::quadsOf(std::string_view texture) const
{
    std::vector<Call> out;
    for (const auto& c : calls()) {
        // Compares names, not pointers; an empty name selects the quads drawn without a texture.
        if (c.kind == Call::Kind::Quad && c.texture == texture) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::string> RecordingRenderer::textureOrder() const
{
    std::vector<std::string> out;
    for (const auto& c : calls()) {
        // Repeats are kept: drawing a, b, a gives three entries.
        if (c.kind == Call::Kind::Quad) {
            out.push_back(c.texture);
        }
    }
    return out;
}

std::vector<RecordingRenderer::Call> RecordingRenderer::segments() const
{
    std::vector<Call> out;
    for (const auto& c : calls()) {
        if (c.kind == Call::Kind::Segment) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace eng
