// OffscreenRenderer: draws frames into an RGBA surface of a chosen size with SDL2's software
// renderer (no display needed) and writes them as PNG.
#pragma once

#include "engine/render/SdlRenderer.h"

#include <filesystem>
#include <memory>

struct SDL_Surface;

namespace eng {

class OffscreenRenderer : public Renderer {
public:
    /// A surface of width x height pixels. isValid() is false when SDL cannot create it.
    OffscreenRenderer(int width, int height);
    ~OffscreenRenderer() override;
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool isValid() const { return m_sdl != nullptr; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

    void beginFrame(Size designSize, Color4B clear) override;
    void drawTexturedQuad(const TexturedQuad& quad) override;
    void drawFilledQuad(const Quad& quad, Color4B color) override;
    void drawSegment(Vec2 from, Vec2 to, float radius, Color4F color) override;
    void pushClip(const Rect& designRect) override;
    void popClip() override;
    void endFrame() override;

    /// Writes the last frame as PNG (IMG_SavePNG); false and a log line on failure.
    bool savePng(const std::filesystem::path& path) const;
    /// Pixel of the surface (x right, y down from the top-left, as in the PNG).
    Color4B pixel(int x, int y) const;
    SDL_Surface* getSurface() const { return m_surface; }

private:
    int m_width;
    int m_height;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    std::unique_ptr<SdlRenderer> m_sdl;
};

} // namespace eng
