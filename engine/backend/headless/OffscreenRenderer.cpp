// Offscreen drawing: SDL's software renderer on an RGBA surface.
#include "engine/backend/headless/OffscreenRenderer.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_image.h>

namespace eng {

// Draws into a memory surface by handing each Renderer call to an SdlRenderer that sits on SDL's
// software renderer. The constructor builds the surface, the SDL renderer and m_sdl in that order
// and stops at the first failure; a null m_sdl then turns the drawing calls into no-ops. savePng
// and pixel read the surface directly, so they depend on m_surface alone.
OffscreenRenderer::OffscreenRenderer(int width, int height)
    : m_width(width)
    , m_height(height)
{
    if (width <= 0 || height <= 0) {
        logError("OffscreenRenderer: size must be positive");
        return;
    }
    // RGBA32 means the bytes lie in memory as R, G, B, A on either endianness, which pixel()
    // relies on.
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!m_surface) {
        logError(std::string("OffscreenRenderer: cannot create surface: ") + SDL_GetError());
        return;
    }
    m_sdlRenderer = SDL_CreateSoftwareRenderer(m_surface);
    if (!m_sdlRenderer) {
        logError(std::string("OffscreenRenderer: cannot create software renderer: ") + SDL_GetError());
        return;
    }
    m_sdl = std::make_unique<SdlRenderer>(m_sdlRenderer);
}

OffscreenRenderer::~OffscreenRenderer()
{
    m_sdl.reset(); // its textures belong to the SDL renderer
    // The SDL renderer draws into the surface, so it has to go before the surface is freed.
    if (m_sdlRenderer) {
        SDL_DestroyRenderer(m_sdlRenderer);
    }
    if (m_surface) {
        SDL_FreeSurface(m_surface);
    }
}

void OffscreenRenderer::beginFrame(Size designSize, Color4B clear)
{
    if (m_sdl) {
        m_sdl->beginFrame(designSize, clear);
    }
}

void OffscreenRenderer::drawTexturedQuad(const TexturedQuad& quad)
{
    if (m_sdl) {
        m_sdl->drawTexturedQuad(quad);
    }
}

void OffscreenRenderer::drawFilledQuad(const Quad& quad, Color4B color)
{
    if (m_sdl) {
        m_sdl->drawFilledQuad(quad, color);
    }
}

void OffscreenRenderer::drawSegment(Vec2 from, Vec2 to, float radius, Color4F color)
{
    if (m_sdl) {
        m_sdl->drawSegment(from, to, radius, color);
    }
}

void OffscreenRenderer::pushClip(const Rect& designRect)
{
    if (m_sdl) {
        m_sdl->pushClip(designRect);
    }
}

void OffscreenRenderer::popClip()
{
    if (m_sdl) {
        m_sdl->popClip();
    }
}

void OffscreenRenderer::endFrame()
{
    if (m_sdl) {
        m_sdl->endFrame();
    }
}

bool OffscreenRenderer::savePng(const std::filesystem::path& path) const
{
    if (!m_surface) {
        logError("OffscreenRenderer: nothing to save");
        return false;
    }
    if (IMG_SavePNG(m_surface, path.c_str()) != 0) {
        logError("OffscreenRenderer: cannot write " + path.string() + ": " + IMG_GetError());
        return false;
    }
    return true;
}

Color4B OffscreenRenderer::pixel(int x, int y) const
{
    if (!m_surface || x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return {0, 0, 0, 0};
    }
    // Rows are pitch bytes apart, which may be more than width * 4. With a pitch of 48, pixel (2,
    // 1) starts at byte 48 + 8 = 56.
    const uint8_t* p = static_cast<const uint8_t*>(m_surface->pixels) + y * m_surface->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace eng
