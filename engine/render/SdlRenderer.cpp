// The Renderer over an SDL_Renderer: stretch-to-fill mapping, texture upload, quads through
// RenderCopy (axis-aligned) or RenderGeometry (rotated), segments as a band plus round caps.
#include "engine/render/SdlRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {

namespace {
constexpr uint64_t kEvictAfterFrames = 180;

/// A pixel coordinate as SDL wants it. Far-off or broken values (a layout size near the float
/// limit, a NaN) are clamped instead of overflowing the conversion.
int pixelInt(float v)
{
    if (!(v == v)) {
        return 0;
    }
    constexpr float limit = 1'000'000'000.0f;
    return static_cast<int>(std::clamp(v, -limit, limit));
}

SDL_Color sdlColor(Color4B c)
{
    return {c.r, c.g, c.b, c.a};
}

} // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer)
    : m_renderer(renderer)
{
}

SdlRenderer::~SdlRenderer()
{
    releaseTextures();
}

void SdlRenderer::releaseTextures()
{
    for (auto& [id, u] : m_textures) {
        if (u.texture) {
            SDL_DestroyTexture(u.texture);
        }
    }
    m_textures.clear();
}

void SdlRenderer::toPixels(Vec2 p, float& x, float& y) const
{
    x = p.x * m_sx;
    y = m_outH - p.y * m_sy;
}

void SdlRenderer::beginFrame(Size designSize, Color4B clear)
{
    if (!m_renderer) {
        return;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    m_outW = static_cast<float>(w);
    m_outH = static_cast<float>(h);
    m_sx = designSize.width > 0 ? m_outW / designSize.width : 1;
    m_sy = designSize.height > 0 ? m_outH / designSize.height : 1;
    m_clips.clear();
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(m_renderer, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(m_renderer);
    ++m_frame;
}

SDL_Texture* SdlRenderer::upload(const Texture& texture)
{
    auto it = m_textures.find(texture.getId());
    if (it != m_textures.end() && it->second.version == texture.getVersion()) {
        it->second.lastUsed = m_frame;
        return it->second.texture;
    }
    if (it != m_textures.end()) {
        SDL_DestroyTexture(it->second.texture);
        m_textures.erase(it);
    }
    if (!texture.getSurface()) {
        return nullptr;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(m_renderer, texture.getSurface());
    if (!t) {
        logOnce("sdl-upload:" + texture.getName(), LogLevel::Warn,
            "Renderer: cannot upload " + texture.getName() + ": " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    if (texture.getScaleX() != 1 || texture.getScaleY() != 1) {
        // Drawn smaller than its pixels unless the window is exactly twice the design size:
        // filtered, a shrunk picture stays smooth instead of losing every other pixel.
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
    m_textures[texture.getId()] = {t, texture.getVersion(), m_frame};
    return t;
}

void SdlRenderer::drawTexturedQuad(const TexturedQuad& quad)
{
    if (!m_renderer || !quad.texture || quad.color.a == 0) {
        return;
    }
    SDL_Texture* t = upload(*quad.texture);
    if (!t) {
        return;
    }
    SDL_SetTextureColorMod(t, quad.color.r, quad.color.g, quad.color.b);
    SDL_SetTextureAlphaMod(t, quad.color.a);
    const Quad& d = quad.dest;
    float blx, bly, brx, bry, tlx, tly;
    toPixels(d.bl, blx, bly);
    toPixels(d.br, brx, bry);
    toPixels(d.tl, tlx, tly);
    // The picture's axes on screen (pixels, y down): ex along its width, ey from its bottom to
    // its top.
    const float exx = brx - blx, exy = bry - bly, eyx = tlx - blx, eyy = tly - bly;
    const float w = std::hypot(exx, exy), h = std::hypot(eyx, eyy);
    if (w < 1e-4f || h < 1e-4f) {
        return;
    }
    // The source is in the texture's design units; a double-size picture has more pixels.
    const float kx = quad.texture->getScaleX(), ky = quad.texture->getScaleY();
    const SDL_Rect src{pixelInt(std::round(quad.source.origin.x * kx)), pixelInt(std::round(quad.source.origin.y * ky)),
        pixelInt(std::round(quad.source.size.width * kx)), pixelInt(std::round(quad.source.size.height * ky))};
    if (std::fabs((exx * eyx + exy * eyy) / (w * h)) < 1e-3f) {
        // A rectangle, maybe turned or mirrored: RenderCopyEx draws it exactly on every SDL
        // renderer (the software renderer's geometry path mis-maps turned textured quads).
        double angle = std::atan2(exy, exx) * 180.0 / std::numbers::pi;
        const double snapped = std::round(angle / 90.0) * 90.0;
        if (std::fabs(angle - snapped) < 1e-3) {
            angle = snapped;
        }
        // The picture's "down" should be the rotated y axis; otherwise it is mirrored.
        const double rad = angle * std::numbers::pi / 180.0;
        const bool mirrored = (-eyx / h) * -std::sin(rad) + (-eyy / h) * std::cos(rad) < 0;
        int flip = mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
        if (angle == 180.0 || angle == -180.0) {
            angle = 0; // a half turn is both flips: keeps the exact, unrotated copy
            flip ^= SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL;
        }
        const float cx = blx + (exx + eyx) / 2, cy = bly + (exy + eyy) / 2;
        const SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
        SDL_RenderCopyExF(m_renderer, t, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    // Sheared (a turned child of a node scaled unevenly): triangles. Each goes on its own so that
    // the software renderer does not take the pair for a rectangle.
    const float tw = quad.texture->getSize().width;
    const float th = quad.texture->getSize().height;
    const float u0 = quad.source.minX() / tw, u1 = quad.source.maxX() / tw;
    const float v0 = quad.source.minY() / th, v1 = quad.source.maxY() / th;
    const SDL_Color white{255, 255, 255, 255};
    SDL_Vertex v[4];
    const Vec2 corners[4] = {d.bl, d.br, d.tr, d.tl};
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v1, v1, v0, v0};
    for (int i = 0; i < 4; ++i) {
        toPixels(corners[i], v[i].position.x, v[i].position.y);
        v[i].color = white;
        v[i].tex_coord = {us[i], vs[i]};
    }
    const int first[3] = {0, 1, 2};
    const int second[3] = {0, 2, 3};
    SDL_RenderGeometry(m_renderer, t, v, 4, first, 3);
    SDL_RenderGeometry(m_renderer, t, v, 4, second, 3);
}

void SdlRenderer::drawFilledQuad(const Quad& q, Color4B color)
{
    if (!m_renderer || color.a == 0) {
        return;
    }
    SDL_Vertex v[4];
    const Vec2 corners[4] = {q.bl, q.br, q.tr, q.tl};
    for (int i = 0; i < 4; ++i) {
        toPixels(corners[i], v[i].position.x, v[i].position.y);
        v[i].color = sdlColor(color);
        v[i].tex_coord = {0, 0};
    }
    const bool axisAligned = v[0].position.y == v[1].position.y && v[2].position.y == v[3].position.y
        && v[0].position.x == v[3].position.x && v[1].position.x == v[2].position.x;
    if (axisAligned) {
        const float x0 = std::min(v[0].position.x, v[1].position.x), x1 = std::max(v[0].position.x, v[1].position.x);
        const float y0 = std::min(v[0].position.y, v[3].position.y), y1 = std::max(v[0].position.y, v[3].position.y);
        const SDL_FRect r{x0, y0, x1 - x0, y1 - y0};
        SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(m_renderer, &r);
        return;
    }
    const int first[3] = {0, 1, 2};
    const int second[3] = {0, 2, 3};
    SDL_RenderGeometry(m_renderer, nullptr, v, 4, first, 3);
    SDL_RenderGeometry(m_renderer, nullptr, v, 4, second, 3);
}

void SdlRenderer::drawSegment(Vec2 from, Vec2 to, float radius, Color4F color)
{
    if (!m_renderer || radius <= 0 || color.a <= 0) {
        return;
    }
    const SDL_Color c = sdlColor(color.toBytes());
    // Work in pixels so that a stretched screen keeps round caps round enough.
    float ax, ay, bx, by;
    toPixels(from, ax, ay);
    toPixels(to, bx, by);
    const float r = radius * (m_sx + m_sy) / 2;
    std::vector<SDL_Vertex> verts;
    std::vector<int> idx;
    const float dx = bx - ax, dy = by - ay;
    const float len = std::hypot(dx, dy);
    if (len > 0) {
        const float nx = -dy / len * r, ny = dx / len * r;
        const SDL_FPoint p[4] = {{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}};
        for (const auto& pt : p) {
            verts.push_back({pt, c, {0, 0}});
        }
        idx.insert(idx.end(), {0, 1, 2, 0, 2, 3});
    }
    // Round ends: half discs on the outer side of each end (a full disc for a dot), so that no
    // pixel is covered twice and translucent segments blend evenly.
    const int steps = std::clamp(static_cast<int>(r * 2), 8, 32);
    auto fan = [&](SDL_FPoint centre, float startAngle, float sweep, int count) {
        const int base = static_cast<int>(verts.size());
        verts.push_back({centre, c, {0, 0}});
        for (int i = 0; i <= count; ++i) {
            const float a = startAngle + sweep * static_cast<float>(i) / static_cast<float>(count);
            verts.push_back({{centre.x + r * std::cos(a), centre.y + r * std::sin(a)}, c, {0, 0}});
        }
        for (int i = 0; i < count; ++i) {
            idx.insert(idx.end(), {base, base + 1 + i, base + 2 + i});
        }
    };
    constexpr float pi = std::numbers::pi_v<float>;
    if (len == 0) {
        fan({ax, ay}, 0, 2 * pi, steps * 2);
    } else {
        const float normalAngle = std::atan2(dx, -dy); // direction of (-dy, dx)
        fan({ax, ay}, normalAngle, pi, steps); // from +n round the back of A to -n
        fan({bx, by}, normalAngle + pi, pi, steps); // from -n round the front of B to +n
    }
    SDL_RenderGeometry(
        m_renderer, nullptr, verts.data(), static_cast<int>(verts.size()), idx.data(), static_cast<int>(idx.size()));
}

void SdlRenderer::applyClip()
{
    if (m_clips.empty()) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        return;
    }
    const Rect& r = m_clips.back();
    float x0, y0, x1, y1;
    toPixels({r.minX(), r.maxY()}, x0, y0);
    toPixels({r.maxX(), r.minY()}, x1, y1);
    const SDL_Rect clip{pixelInt(std::floor(x0)), pixelInt(std::floor(y0)), std::max(0, pixelInt(std::ceil(x1 - x0))),
        std::max(0, pixelInt(std::ceil(y1 - y0)))};
    SDL_RenderSetClipRect(m_renderer, &clip);
}

void SdlRenderer::pushClip(const Rect& designRect)
{
    Rect r = designRect;
    if (!m_clips.empty()) {
        const Rect& o = m_clips.back();
        const float x0 = std::max(r.minX(), o.minX()), y0 = std::max(r.minY(), o.minY());
        const float x1 = std::min(r.maxX(), o.maxX()), y1 = std::min(r.maxY(), o.maxY());
        r = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    }
    m_clips.push_back(r);
    if (m_renderer) {
        applyClip();
    }
}

void SdlRenderer::popClip()
{
    if (!m_clips.empty()) {
        m_clips.pop_back();
    }
    if (m_renderer) {
        applyClip();
    }
}

void SdlRenderer::endFrame()
{
    if (!m_renderer) {
        return;
    }
    SDL_RenderSetClipRect(m_renderer, nullptr);
    m_clips.clear();
    if (m_present) {
        SDL_RenderPresent(m_renderer);
    } else {
        SDL_RenderFlush(m_renderer);
    }
    // Textures that were not drawn for a while are likely gone (generated text): free them.
    if (m_frame % kEvictAfterFrames == 0) {
        std::erase_if(m_textures, [&](auto& entry) {
            if (m_frame - entry.second.lastUsed >= kEvictAfterFrames) {
                SDL_DestroyTexture(entry.second.texture);
                return true;
            }
            return false;
        });
    }
}

} // namespace eng
