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
// Starts at 1, so the default m_id of 0 never equals an id that was handed out.
std::atomic<uint64_t> g_nextId{1};

/// Converts to RGBA32 (freeing the input); nullptr on failure.
SDL_Surface* toRgba(SDL_Surface* s)
{
    if (!s) {
        return nullptr;
    }
    // The same pointer comes back here and a new one after a conversion, so callers must go on
    // with the returned pointer only.
    if (s->format->format == SDL_PIXELFORMAT_RGBA32) {
        return s;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    // Freed even when the conversion failed, so after a nullptr result the caller has nothing left
    // to release.
    SDL_FreeSurface(s);
    return converted;
}

/// The decoder allocates the whole picture from the sizes in its header before reading a pixel,
/// so a damaged or hostile header could ask for terabytes. Our largest art is 1024 x 1024.
constexpr uint32_t kMaxSide = 16384;
// Tighter than the two side limits together: 16384 x 4096 is exactly 67108864 pixels and passes,
// while 16384 x 16384 does not.
constexpr uint64_t kMaxPixels = uint64_t{8192} * 8192;

/// False when `path` is a PNG whose header declares a picture larger than we ever load.
bool pngSizeAcceptable(const std::filesystem::path& path, uint32_t& width, uint32_t& height)
{
    // Both stay 0 unless a PNG header is actually read; load() takes 0 as "size unknown".
    width = height = 0;
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw)
        return true; // IMG_Load reports the missing file
    // Enough for the 8-byte signature, the length and type of the first chunk (4 bytes each), then
    // the width at offset 16 and the height at offset 20.
    unsigned char head[24];
    const size_t got = SDL_RWread(rw, head, 1, sizeof head);
    SDL_RWclose(rw);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Files that are too short or not PNG pass with sizes of 0, which leaves the verdict on them
    // to IMG_Load.
    if (got < sizeof head || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return true;
    // PNG stores numbers with the highest byte first: 00 00 04 00 gives 1024. Each byte is widened
    // before the shift, so a high first byte cannot run into the sign bit of an int.
    auto be32 = [](const unsigned char* p) {
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
    };
    width = be32(head + 16);
    height = be32(head + 20);
    return width <= kMaxSide && height <= kMaxSide && uint64_t{width} * height <= kMaxPixels;
}
} // namespace

RefPtr<Texture> Texture::loadFile(const std::filesystem::path& path)
{
    uint32_t width = 0, height = 0;
    if (!pngSizeAcceptable(path, width, height)) {
        logWarn("Texture: cannot load " + path.string() + ": the picture declares " + std::to_string(width) + " x "
            + std::to_string(height) + " pixels");
        return nullptr;
    }
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        logWarn("Texture: cannot load " + path.string() + ": " + IMG_GetError());
        return nullptr;
    }
    return fromSurface(s, path.string());
}

// Takes over the surface on failure too: toRgba has then already freed it. A null surface ends in
// the same warning and nullptr.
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
    // One design unit per pixel to begin with; TextureCache::get and setDesignSize put another
    // size over it for higher-resolution pictures.
    t->m_designSize = Size(static_cast<float>(rgba->w), static_cast<float>(rgba->h));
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
    // Copied row by row because SDL may pad the rows of a surface (pitch), while the input is
    // packed tightly: at width 3, row 2 starts at input byte 24.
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
    // The new pixels are converted before the old ones are freed, so a failure leaves the texture
    // as it was. The id stays the same on success, and only the version tells a renderer that its
    // copy is out of date.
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
    m_designSize = Size(static_cast<float>(rgba->w), static_cast<float>(rgba->h));
    ++m_version;
    return true;
}

void Texture::setDesignSize(Size size)
{
    // A size with a zero or negative side is ignored and the previous design size stays.
    if (size.width > 0 && size.height > 0)
        m_designSize = size;
}

Color4B Texture::pixel(int x, int y) const
{
    if (!m_surface || x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return {0, 0, 0, 0};
    }
    // Coordinates are pixels, not design units, with row 0 at the top. RGBA32 means the bytes lie
    // in memory as R, G, B, A on any byte order.
    const uint8_t* p = static_cast<const uint8_t*>(m_surface->pixels) + y * m_surface->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// --- Cache -----------------------------------------------------------------------------------

TextureCache& TextureCache::getInstance()
{
    // Never deleted, so the cache can still be used by destructors that run while the process
    // exits.
    static TextureCache* cache = new TextureCache();
    return *cache;
}

std::string TextureCache::doubleSizeName(std::string_view resourcePath)
{
    std::string name(resourcePath);
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + "@2x";
    return name.substr(0, dot) + "@2x" + name.substr(dot);
}

// Starts from the plain file and switches to the double-size one when the scale asks for it, it
// exists and its header is acceptable. On success the caller owns the surface and must free it or
// pass it on.
bool TextureCache::load(const std::string& key, SDL_Surface*& surface, std::string& file, Size& design)
{
    surface = nullptr;
    const auto full = FileUtils::getInstance().fullPath(key);
    if (!full) {
        return false; // refused; FileUtils logged it
    }
    std::error_code ec;
    const bool plainExists = std::filesystem::is_regular_file(*full, ec);
    uint32_t width = 0, height = 0;
    // Checked even when the double-size file will be used, because the plain header supplies the
    // design size. A plain picture that is too large refuses the key altogether.
    if (plainExists && !pngSizeAcceptable(*full, width, height)) {
        logOnce("texture-bad:" + key, LogLevel::Warn,
            "Texture: cannot read picture " + key + ": it declares " + std::to_string(width) + " x "
                + std::to_string(height) + " pixels");
        return false;
    }
    file = key;
    std::filesystem::path path = *full;
    if (m_scale >= 2) {
        const std::string twice = doubleSizeName(key);
        const auto fullTwice = FileUtils::getInstance().fullPath(twice);
        uint32_t w2 = 0, h2 = 0;
        if (fullTwice && std::filesystem::is_regular_file(*fullTwice, ec)) {
            if (pngSizeAcceptable(*fullTwice, w2, h2)) {
                file = twice;
                path = *fullTwice;
            } else {
                logOnce("texture-bad:" + twice, LogLevel::Warn,
                    "Texture: cannot read picture " + twice + ": it declares " + std::to_string(w2) + " x "
                        + std::to_string(h2) + " pixels");
            }
        }
    }
    // A double-size file is enough by itself; the picture counts as missing only when neither file
    // can be used and the plain one is absent.
    if (file == key && !plainExists) {
        logOnce("texture-missing:" + key, LogLevel::Warn, "Texture: missing picture " + key);
        return false;
    }
    surface = IMG_Load(path.c_str());
    if (!surface) {
        logOnce("texture-bad:" + file, LogLevel::Warn, "Texture: cannot read picture " + file + ": " + IMG_GetError());
        return false;
    }
    // With a plain PNG of 100 x 60 and a double-size file of 200 x 120, the design size is 100 x
    // 60, so layouts do not change with the scale.
    if (file == key) {
        design = Size(static_cast<float>(surface->w), static_cast<float>(surface->h));
    } else if (width > 0 && height > 0) {
        design = Size(static_cast<float>(width), static_cast<float>(height)); // the plain picture's place
    } else {
        // The plain size is unknown here (no such file, or not a PNG), so half the pixels stand in
        // for it: 201 x 120 gives 100.5 x 60.
        design = Size(surface->w / 2.f, surface->h / 2.f);
    }
    return true;
}

RefPtr<Texture> TextureCache::get(std::string_view resourcePath)
{
    const std::string key(resourcePath);
    // Only successes are stored, so a picture that failed to load is looked up on disk again at
    // the next call.
    if (auto it = m_textures.find(key); it != m_textures.end()) {
        return it->second;
    }
    SDL_Surface* s = nullptr;
    std::string file;
    Size design;
    if (!load(key, s, file, design)) {
        return nullptr;
    }
    RefPtr<Texture> t = Texture::fromSurface(s, key);
    if (t) {
        // A filled m_file marks the texture as a packaged picture, which setContentScale relies on
        // to tell it from added ones. The name stays the plain key whichever file was read.
        t->m_file = file;
        t->m_designSize = design;
        m_textures.emplace(key, t);
    }
    return t;
}

void TextureCache::setContentScale(float scale)
{
    const float wanted = scale >= 1.5f ? 2.f : 1.f;
    if (wanted == m_scale) {
        return;
    }
    m_scale = wanted;
    for (auto& [key, texture] : m_textures) {
        if (texture->m_file.empty()) {
            continue; // added by the program, not a packaged picture
        }
        const bool twiceWanted = m_scale >= 2 && FileUtils::getInstance().exists(doubleSizeName(key));
        // A file name different from the key means the double-size picture is loaded. Loaded and
        // wanted, or neither, needs no work; a mismatch in either direction reloads.
        if ((texture->m_file != key) == twiceWanted) {
            continue; // the same file either way
        }
        SDL_Surface* s = nullptr;
        std::string file;
        Size design;
        if (!load(key, s, file, design)) {
            continue; // keeps the pixels it has
        }
        SDL_Surface* rgba = toRgba(s);
        if (!rgba) {
            continue;
        }
        // The old surface goes only once its replacement is ready. The fields are set here rather
        // than through replaceSurface, which would make the design size equal the pixel size and
        // double the sprites.
        SDL_FreeSurface(texture->m_surface);
        texture->m_surface = rgba;
        texture->m_width = rgba->w;
        texture->m_height = rgba->h;
        texture->m_designSize = design;
        texture->m_file = file;
        ++texture->m_version;
    }
}

void TextureCache::add(std::string_view name, RefPtr<Texture> texture)
{
    if (texture) {
        // Takes the place of a texture already under this name; sprites holding the earlier one
        // keep it. A null texture changes nothing.
        m_textures[std::string(name)] = std::move(texture);
    }
}

bool TextureCache::contains(std::string_view name) const
{
    return m_textures.count(std::string(name)) != 0;
}

void TextureCache::remove(std::string_view name)
{
    // Only the cache's reference goes. A sprite still holding the texture keeps drawing it, but
    // scale changes no longer reach it, and the next get() of the path loads a separate texture.
    m_textures.erase(std::string(name));
}

void TextureCache::clear()
{
    m_textures.clear();
}

} // namespace eng
