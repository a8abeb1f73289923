// The desktop window and its renderer.
#include "engine/backend/sdl/SdlWindow.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstddef>

namespace eng {

// Failure shows in isValid(): both early returns leave m_renderer null. If only the renderer
// fails, the window stays open until the destructor closes it.
SdlWindow::SdlWindow(const Options& options)
{
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
    if (options.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Width and height are raised independently, so the proportions asked for may change: 500 x
    // 480 with the default minimum opens as 640 x 480.
    const int width = std::max(options.width, options.minWidth);
    const int height = std::max(options.height, options.minHeight);
    if (width != options.width || height != options.height)
        logInfo("window: " + std::to_string(options.width) + " x " + std::to_string(options.height)
            + " is below the smallest readable size, opening " + std::to_string(width) + " x "
            + std::to_string(height));
    m_window
        = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!m_window) {
        logError(std::string("window: cannot create the window: ") + SDL_GetError());
        return;
    }
    if (options.minWidth > 0 && options.minHeight > 0)
        SDL_SetWindowMinimumSize(m_window, options.minWidth, options.minHeight);
    // The windowed size is seeded even when starting in full screen, because trackWindowedSize()
    // records nothing there and the first setFullscreen(false) needs a size to return to.
    m_fullscreen = options.fullscreen;
    m_windowedWidth = width;
    m_windowedHeight = height;
    if (!options.icon.empty()) {
        if (SDL_Surface* icon = IMG_Load(options.icon.c_str())) {
            SDL_SetWindowIcon(m_window, icon);
            SDL_FreeSurface(icon);
        } else {
            logWarn("window: cannot read the icon " + options.icon.string() + ": " + IMG_GetError());
        }
    }
    if (!options.software) {
        m_sdlRenderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
        if (!m_sdlRenderer)
            logInfo(std::string("window: no hardware renderer (") + SDL_GetError() + "), drawing in software");
    }
    // Reached both when software was asked for and when the hardware attempt left the pointer
    // null.
    if (!m_sdlRenderer) {
        m_sdlRenderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_sdlRenderer) {
            logError(std::string("window: cannot create a renderer: ") + SDL_GetError());
            return;
        }
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(m_sdlRenderer, &info) == 0) {
        m_driver = info.name ? info.name : "";
        // Read back from SDL rather than copied from the options, so the fallback to software is
        // reported too.
        m_software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    logInfo("window: " + std::to_string(width) + " x " + std::to_string(height) + ", renderer " + m_driver);
    m_renderer = std::make_unique<SdlRenderer>(m_sdlRenderer);
    // With presenting on end turned off, the finished frame stays readable for saveScreenshot()
    // until present() is called.
    m_renderer->setPresentOnEnd(false);
}

SdlWindow::~SdlWindow()
{
    // Teardown runs in reverse order of creation. SDL textures belong to their SDL_Renderer, so
    // they must be released while it still exists, and the renderer goes before its window.
    if (m_renderer)
        m_renderer->releaseTextures();
    m_renderer.reset();
    if (m_sdlRenderer)
        SDL_DestroyRenderer(m_sdlRenderer);
    if (m_window)
        SDL_DestroyWindow(m_window);
}

void SdlWindow::size(int& width, int& height) const
{
    // Without a window the caller gets 0 x 0 rather than untouched variables.
    width = height = 0;
    if (m_window)
        SDL_GetWindowSize(m_window, &width, &height);
}

bool SdlWindow::setFullscreen(bool on)
{
    if (!m_window)
        return false;
    // Already in the wanted mode counts as success and makes no SDL call, so the remembered
    // windowed size is not touched.
    if (on == m_fullscreen)
        return true;
    // Must come before the switch: afterwards SDL reports the full-screen size and the windowed
    // one is lost.
    if (on)
        trackWindowedSize();
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        logWarn(std::string("window: cannot switch full screen: ") + SDL_GetError());
        return false;
    }
    // Changed only after SDL accepted the switch, so a refusal leaves the flag matching the real
    // window.
    m_fullscreen = on;
    // Not every window manager (nor a display without one) gives the old size back.
    if (!on && m_windowedWidth > 0 && m_windowedHeight > 0)
        SDL_SetWindowSize(m_window, m_windowedWidth, m_windowedHeight);
    logInfo(on ? "window: full screen" : "window: windowed");
    return true;
}

void SdlWindow::trackWindowedSize()
{
    // A maximised window's size is the screen's, not one to come back to.
    if (m_window && !m_fullscreen && !(SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)))
        SDL_GetWindowSize(m_window, &m_windowedWidth, &m_windowedHeight);
}

void SdlWindow::windowedSize(int& width, int& height) const
{
    width = m_windowedWidth;
    height = m_windowedHeight;
}

// Call it after drawing and before present(), since SDL does not guarantee the back buffer's
// contents once it has been presented.
bool SdlWindow::saveScreenshot(const std::filesystem::path& path) const
{
    if (!m_sdlRenderer)
        return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(m_sdlRenderer, &w, &h) != 0 || w <= 0 || h <= 0)
        return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return false;
    bool ok
        = SDL_RenderReadPixels(m_sdlRenderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) == 0;
    if (ok) {
        // A window is opaque; some drivers leave the read-back alpha undefined.
        for (int y = 0; y < h; ++y) {
            // Rows are stepped by pitch, which is in bytes and may exceed w * 4. RGBA32 means the
            // byte order R, G, B, A on any endianness, so alpha is byte 3 of a pixel: for x = 2
            // that is row[11].
            auto* row = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
            for (int x = 0; x < w; ++x)
                row[x * 4 + 3] = 255;
        }
    }
    if (ok)
        ok = IMG_SavePNG(surface, path.string().c_str()) == 0;
    // SDL_image reports through SDL's own error string, so this one message covers a failed
    // read-back as well as a failed PNG write.
    if (!ok)
        logWarn("window: cannot write the screenshot " + path.string() + ": " + SDL_GetError());
    SDL_FreeSurface(surface);
    return ok;
}

void SdlWindow::present()
{
    if (m_sdlRenderer)
        SDL_RenderPresent(m_sdlRenderer);
}

} // namespace eng
