// Textures over RGBA SDL surfaces, and the cache of packaged pictures.
#include "engine/render/Texture.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstring>

namespace eng {

namespace {
std::atomic<uint64_t> g_nextId{1};

/// Converts to RGBA32 (freeing the input); nullptr on failure.
SDL_Surface* toRgba(SDL_Surface* s)
{
    if (!s) {
        return nullptr;
    }
    if (s->format->format == SDL_PIXELFORMAT_RGBA32) {
        return s;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return converted;
}
} // namespace

RefPtr<Texture> Texture::loadFile(const std::filesystem::path& path)
{
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        logWarn("Texture: cannot load " + path.string() + ": " + IMG_GetError());
        return nullptr;
    }
    return fromSurface(s, path.string());
}

RefPtr<Texture> Texture::fromSurface(SDL_Surface* surface, std::string name)
{
    SDL_Surface* rgba = toRgba(surface);
    if (!rgba) {
        logWarn("Texture: cannot convert picture " + name);
        return nullptr;
    }
    RefPtr<Texture> t(new Texture());
    t->m_surface = rgba;
    t->m_width = rgba->w;
    t->m_height = rgba->h;
    t->m_name = std::move(name);
    t->m_id = g_nextId++;
    return t;
}

RefPtr<Texture> Texture::fromRgba(int width, int height, const uint8_t* rgba, std::string name)
{
    if (width <= 0 || height <= 0 || !rgba) {
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(
            static_cast<uint8_t*>(s->pixels) + y * s->pitch, rgba + std::size_t(y) * width * 4, std::size_t(width) * 4);
    }
    return fromSurface(s, std::move(name));
}

Texture::~Texture()
{
    if (m_surface) {
        SDL_FreeSurface(m_surface);
    }
}

bool Texture::replaceSurface(SDL_Surface* surface)
{
    SDL_Surface* rgba = toRgba(surface);
    if (!rgba) {
        return false;
    }
    if (m_surface) {
        SDL_FreeSurface(m_surface);
    }
    m_surface = rgba;
    m_width = rgba->w;
    m_height = rgba->h;
    ++m_version;
    return true;
}

Color4B Texture::pixel(int x, int y) const
{
    if (!m_surface || x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return {0, 0, 0, 0};
    }
    const uint8_t* p = static_cast<const uint8_t*>(m_surface->pixels) + y * m_surface->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// --- Cache -----------------------------------------------------------------------------------

TextureCache& TextureCache::getInstance()
{
    static TextureCache* cache = new TextureCache();
    return *cache;
}

RefPtr<Texture> TextureCache::get(std::string_view resourcePath)
{
    const std::string key(resourcePath);
    if (auto it = m_textures.find(key); it != m_textures.end()) {
        return it->second;
    }
    const auto full = FileUtils::getInstance().fullPath(resourcePath);
    if (!full) {
        return nullptr; // refused; FileUtils logged it
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*full, ec)) {
        logOnce("texture-missing:" + key, LogLevel::Warn, "Texture: missing picture " + key);
        return nullptr;
    }
    SDL_Surface* s = IMG_Load(full->c_str());
    if (!s) {
        logOnce("texture-bad:" + key, LogLevel::Warn, "Texture: cannot read picture " + key + ": " + IMG_GetError());
        return nullptr;
    }
    RefPtr<Texture> t = Texture::fromSurface(s, key);
    if (t) {
        m_textures.emplace(key, t);
    }
    return t;
}

void TextureCache::add(std::string_view name, RefPtr<Texture> texture)
{
    if (texture) {
        m_textures[std::string(name)] = std::move(texture);
    }
}

bool TextureCache::contains(std::string_view name) const
{
    return m_textures.count(std::string(name)) != 0;
}

void TextureCache::remove(std::string_view name)
{
    m_textures.erase(std::string(name));
}

void TextureCache::clear()
{
    m_textures.clear();
}

} // namespace eng
