// SdlWindow: a resizable desktop window with an SDL renderer (hardware first, software when
// that fails or is asked for) and the engine's SdlRenderer over it, never smaller than its
// minimum size (every text stays readable). How the design area maps onto it is the
// Director's resolution policy. Frames are presented by present(), so that a screenshot can
// read the finished frame first. Full screen uses the desktop's own mode (no mode switch); the
// window size before it is kept so that it can be remembered.
#pragma once

#include "engine/render/SdlRenderer.h"

#include <filesystem>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace eng {

class SdlWindow {
public:
    struct Options {
        std::string title = "Kovalo";
        int width = 800;
        int height = 480;
        /// The smallest size the window takes (a smaller width or height asked for is raised to
        /// it, and the player cannot drag the window below it): 0.8 of the 800 x 480 design.
        int minWidth = 640;
        int minHeight = 384;
        /// Skip the hardware renderer.
        bool software = false;
        bool fullscreen = false;
        /// PNG set as the window's icon; empty or unreadable: the system's default icon.
        std::filesystem::path icon;
    };

    /// Creates the window (SDL video must be initialised); check isValid().
    explicit SdlWindow(const Options& options);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool isValid() const { return m_renderer != nullptr; }
    /// The engine renderer drawing into this window.
    SdlRenderer* renderer() const { return m_renderer.get(); }
    SDL_Window* sdlWindow() const { return m_window; }
    /// Name of the SDL render driver in use ("opengl", "software", ...).
    const std::string& driverName() const { return m_driver; }
    bool isSoftware() const { return m_software; }

    /// Window size in window coordinates (what mouse events use).
    void size(int& width, int& height) const;

    bool isFullscreen() const { return m_fullscreen; }
    /// Switches between full screen and the window; false (and a log line) when refused.
    bool setFullscreen(bool on);
    /// The size of the window when not full screen or maximised: the last one seen by
    /// trackWindowedSize (called after every resize).
    void windowedSize(int& width, int& height) const;
    void trackWindowedSize();

    /// Writes the frame drawn last (before present) as PNG; false and a log line on failure.
    bool saveScreenshot(const std::filesystem::path& path) const;
    void present();

private:
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    std::unique_ptr<SdlRenderer> m_renderer;
    std::string m_driver;
    bool m_software = false;
    bool m_fullscreen = false;
    int m_windowedWidth = 0;
    int m_windowedHeight = 0;
};

} // namespace eng
