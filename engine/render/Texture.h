// Textures: pictures in memory (an RGBA SDL surface), shared through the TextureCache.
// A renderer turns them into its own GPU or software textures on first use.
//
// A texture has a design size besides its pixels: the size it takes on the 800 x 480 design
// area. They are equal, except for a picture drawn at a higher resolution (a "name@2x.png"
// loaded for "name.png" on a large window, text rendered at the window's resolution): that one
// keeps the design size of its plain picture and has more pixels for it. Sizes and source
// rectangles used by nodes are in design units; renderers map them onto the pixels.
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

    /// Size in pixels.
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    /// Size on the design area: what a node showing the whole picture measures.
    Size getSize() const { return m_designSize; }
    /// Pixels per design unit (1, or 2 for a double-size picture), along x and y.
    float getScaleX() const { return m_designSize.width > 0 ? m_width / m_designSize.width : 1; }
    float getScaleY() const { return m_designSize.height > 0 ? m_height / m_designSize.height : 1; }
    /// Gives the pixels a design size other than their own (a picture at a higher resolution).
    void setDesignSize(Size size);
    /// Where it came from (the resource path for cached textures: the plain name, even when its
    /// double-size picture is loaded).
    const std::string& getName() const { return m_name; }
    /// The file the pixels were read from, relative to the resources folder for cached textures
    /// ("11/a1@2x.png"); the name for others.
    const std::string& getFile() const { return m_file.empty() ? m_name : m_file; }
    /// The pixels, SDL_PIXELFORMAT_RGBA32.
    SDL_Surface* getSurface() const { return m_surface; }
    /// Unique per texture for the process life (renderers key their caches with it).
    uint64_t getId() const { return m_id; }
    /// Colour of one pixel (tests, hit masks); transparent black outside.
    Color4B pixel(int x, int y) const;

    /// Bumped whenever the pixels are replaced, so renderers know to upload again.
    uint32_t getVersion() const { return m_version; }
    /// Replaces the pixels (same rules as fromSurface); false on failure (old pixels kept). The
    /// design size becomes the new pixel size.
    bool replaceSurface(SDL_Surface* surface);

private:
    friend class TextureCache;
    Texture() = default;

    SDL_Surface* m_surface = nullptr;
    int m_width = 0;
    int m_height = 0;
    Size m_designSize;
    std::string m_name;
    std::string m_file;
    uint64_t m_id = 0;
    uint32_t m_version = 0;
};

/// Textures by resource path (relative to the resources folder of FileUtils), loaded once.
///
/// At a content scale of 2 (a window at least 1.5 times the design size, see Director) a picture
/// "dir/name.png" is read from "dir/name@2x.png" when that file exists, with the design size of
/// the plain picture. Changing the scale reloads the pictures already handed out in place, so
/// every sprite and widget holding one gets the new pixels at once and keeps its size.
class TextureCache {
public:
    static TextureCache& getInstance();

    /// The texture of a packaged picture; nullptr when the file is missing, unreadable or the
    /// path is refused (one log line per path).
    RefPtr<Texture> get(std::string_view resourcePath);
    /// 1 (plain pictures) or 2 (double-size pictures where they exist); other values are taken
    /// as the nearer of the two. Reloads the pictures whose file changes.
    void setContentScale(float scale);
    float getContentScale() const { return m_scale; }
    /// "dir/name@2x.png" for "dir/name.png" (the suffix goes before the last extension).
    static std::string doubleSizeName(std::string_view resourcePath);
    /// Registers a texture under a name (generated pictures).
    void add(std::string_view name, RefPtr<Texture> texture);
    bool contains(std::string_view name) const;
    void remove(std::string_view name);
    void clear();
    std::size_t size() const { return m_textures.size(); }

private:
    /// Reads the picture for `key` at the current scale: its surface, the file read and the
    /// design size; false (and one log line) when it cannot be read.
    bool load(const std::string& key, SDL_Surface*& surface, std::string& file, Size& design);

    std::unordered_map<std::string, RefPtr<Texture>> m_textures;
    /// The packaged pictures among them (the others were added and are never reloaded).
    std::unordered_map<std::string, std::string> m_files;
    float m_scale = 1;
};

} // namespace eng
