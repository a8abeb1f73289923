// SdlRenderer: the Renderer over any SDL_Renderer (a window's, or the software renderer of an
// offscreen surface). The design area is stretched over the whole output, each axis on its own.
// Textures are uploaded on first use and kept while the texture lives.
#pragma once

#include "engine/render/Renderer.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class SdlRenderer : public Renderer {
public:
    /// Draws with `renderer` (not owned; it must outlive this object).
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame(Size designSize, Color4B clear) override;
    void drawTexturedQuad(const TexturedQuad& quad) override;
    void drawFilledQuad(const Quad& quad, Color4B color) override;
    void drawSegment(Vec2 from, Vec2 to, float radius, Color4F color) override;
    void pushClip(const Rect& designRect) override;
    void popClip() override;
    /// Ends the frame; presents it when present-on-end is set (windows).
    void endFrame() override;

    void setPresentOnEnd(bool on) { m_present = on; }
    SDL_Renderer* getSdlRenderer() const { return m_renderer; }
    /// Drops every uploaded texture (before the SDL renderer is destroyed or reset).
    void releaseTextures();

private:
    struct Uploaded {
        SDL_Texture* texture = nullptr;
        uint32_t version = 0;
        uint64_t lastUsed = 0; ///< frame of last use; unused uploads are freed after a while
    };
    SDL_Texture* upload(const Texture& texture);
    /// Design point to output pixel (float).
    void toPixels(Vec2 p, float& x, float& y) const;
    void applyClip();

    SDL_Renderer* m_renderer;
    bool m_present = false;
    float m_sx = 1, m_sy = 1;
    float m_outW = 0, m_outH = 0;
    uint64_t m_frame = 0;
    std::unordered_map<uint64_t, Uploaded> m_textures;
    std::vector<Rect> m_clips; ///< design rectangles, already intersected
};

} // namespace eng
