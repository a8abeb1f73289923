// Textures: pictures in memory (an RGBA SDL surface), shared through the TextureCache.
// A renderer turns them into its own GPU or software textures on first use.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

struct SDL_Surface;

namespace eng {

class Texture : public Ref {
public:
    /// Loads a PNG (or any format SDL2_image reads) from a trusted path; nullptr and one log line
    /// when it cannot be read.
    static RefPtr<Texture> loadFile(const std::filesystem::path& path);
    /// Adopts `surface` (converted to RGBA if needed; freed with the texture). nullptr on failure.
    static RefPtr<Texture> fromSurface(SDL_Surface* surface, std::string name);
    /// A texture from RGBA bytes (4 per pixel, rows top to bottom).
    static RefPtr<Texture> fromRgba(int width, int height, const uint8_t* rgba, std::string name);

    ~Texture() override;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    Size getSize() const { return Size(static_cast<float>(m_width), static_cast<float>(m_height)); }
    /// Where it came from (the resource path for cached textures).
    const std::string& getName() const { return m_name; }
    /// The pixels, SDL_PIXELFORMAT_RGBA32.
    SDL_Surface* getSurface() const { return m_surface; }
    /// Unique per texture for the process life (renderers key their caches with it).
    uint64_t getId() const { return m_id; }
    /// Colour of one pixel (tests, hit masks); transparent black outside.
    Color4B pixel(int x, int y) const;

    /// Bumped whenever the pixels are replaced, so renderers know to upload again.
    uint32_t getVersion() const { return m_version; }
    /// Replaces the pixels (same rules as fromSurface); false on failure (old pixels kept).
    bool replaceSurface(SDL_Surface* surface);

private:
    Texture() = default;

    SDL_Surface* m_surface = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::string m_name;
    uint64_t m_id = 0;
    uint32_t m_version = 0;
};

/// Textures by resource path (relative to the resources folder of FileUtils), loaded once.
class TextureCache {
public:
    static TextureCache& getInstance();

    /// The texture of a packaged picture; nullptr when the file is missing, unreadable or the
    /// path is refused (one log line per path).
    RefPtr<Texture> get(std::string_view resourcePath);
    /// Registers a texture under a name (generated pictures).
    void add(std::string_view name, RefPtr<Texture> texture);
    bool contains(std::string_view name) const;
    void remove(std::string_view name);
    void clear();
    std::size_t size() const { return m_textures.size(); }

private:
    std::unordered_map<std::string, RefPtr<Texture>> m_textures;
};

} // namespace eng
