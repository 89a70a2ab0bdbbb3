// Sprite drawing: the drawer chosen by kind, sprites out of view skipped, and
// bitmap frames handed to the back end as a page entry or, for a sprite
// without page entries, as a texture. Drawing never changes the sprite.
//
// Culling: a drawing is skipped when its bounding circle (centre, radius R)
// lies wholly outside the visible area, that is when top - cy > R,
// cy - bottom > R, left - cx > R or cx - right > R (a circle touching the area
// is drawn). In second-generation games an active camera that is not a plain
// 2D camera draws what would be culled.
#include <cmath>

#include "engine/data/sprite.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/profiler_markers.h"

namespace {

constexpr float kToRadians = 0.017453292f;
// The simple forms draw in white.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Tiles one tiled drawing of a vector sprite lays at most, as many as the
// bitmap tiling of the back end draws.
constexpr double kMaxVectorTiles = 1000000.0;

bool Culled(float cx, float cy, float radius) {
    const tagZKRECT& v = Viewport.cull;
    const bool outside =
        static_cast<float>(v.top) - cy > radius || cy - static_cast<float>(v.bottom) > radius ||
        static_cast<float>(v.left) - cx > radius || cx - static_cast<float>(v.right) > radius;
    return outside && !(Header_IsSecondGeneration() && CameraManager_ActiveCameraNot2D());
}

// Skeleton sprites are drawn by the skeleton module.
void DrawSkeleton(CSprite* sprite, int32_t frame, uint32_t colour, float x, float y, float xscale,
                  float yscale, float angle, float alpha) {
    if (sprite->m_pSkeletonSprite && SkeletonSpriteHooks.draw)
        SkeletonSpriteHooks.draw(sprite->m_pSkeletonSprite.get(), frame, colour, x, y, xscale,
                                 yscale, angle, alpha);
}

void ReportFailure(const CSprite& sprite) {
    ErrorConsole.Output("Error attempting to draw sprite %s\n",
                        sprite.m_pName ? sprite.m_pName : "<undefined>");
}

}  // namespace

void SpriteDraw(CSprite* sprite, int32_t frame, uint32_t colour, float x, float y, float xscale,
                float yscale, float angle, float alpha) {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_SPRITE_DRAW);
    if (!sprite || sprite->m_numb < 1) return;
    GR_D3D_Update_View_Bounds();
    if (!MatrixState.ortho && !MatrixState.mode3D && sprite->m_kind != SPRITE_KIND_SKELETON) {
        const float r = static_cast<float>(sprite->m_boundingRadius);
        if (Culled(x, y, std::max(std::fabs(r * xscale), std::fabs(r * yscale)))) return;
    }
    const float xo = static_cast<float>(sprite->m_xorigin);
    const float yo = static_cast<float>(sprite->m_yorigin);
    if (sprite->m_kind == SPRITE_KIND_VECTOR) {
        sprite->DrawVector(frame, colour, xo, yo, x, y, xscale, yscale, angle, alpha);
        return;
    }
    if (sprite->m_kind == SPRITE_KIND_SKELETON) {
        DrawSkeleton(sprite, frame, colour, x, y, xscale, yscale, angle, alpha);
        return;
    }
    if (sprite->m_kind != SPRITE_KIND_BITMAP) return;
    const float radians = angle * kToRadians;
    const bool ok = sprite->HasPageEntries()
                        ? GR_TPE_Draw_Ext(sprite->GetFramePageEntry(frame), xo, yo, x, y, xscale,
                                          yscale, radians, colour, alpha)
                        : GR_Texture_Draw_Ext(sprite->GetFrameTexture(frame), xo, yo, x, y, xscale,
                                              yscale, radians, colour, alpha);
    if (!ok) ReportFailure(*sprite);
}

void SpriteDrawSimple(CSprite* sprite, int32_t frame, float x, float y) {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_SPRITE_DRAW_SIMPLE);
    if (!sprite || sprite->m_numb < 1) return;
    GR_D3D_Update_View_Bounds();
    if (!MatrixState.ortho && sprite->m_kind != SPRITE_KIND_SKELETON &&
        Culled(x, y, static_cast<float>(sprite->m_boundingRadius)))
        return;
    const float xo = static_cast<float>(sprite->m_xorigin);
    const float yo = static_cast<float>(sprite->m_yorigin);
    if (sprite->m_kind == SPRITE_KIND_VECTOR) {
        sprite->DrawVector(frame, kWhite, xo, yo, x, y, 1, 1, 0, 1);
        return;
    }
    if (sprite->m_kind == SPRITE_KIND_SKELETON) {
        DrawSkeleton(sprite, frame, kWhite, x, y, 1, 1, 0, 1);
        return;
    }
    if (sprite->m_kind != SPRITE_KIND_BITMAP) return;
    const float dx = x - xo;
    const float dy = y - yo;
    const bool ok = sprite->HasPageEntries()
                        ? GR_TPE_Draw(sprite->GetFramePageEntry(frame), dx, dy)
                        : GR_Texture_Draw(sprite->GetFrameTexture(frame), dx, dy);
    if (!ok) ReportFailure(*sprite);
}

void CSprite::DrawStretched(int32_t frame, uint32_t colour, float x, float y, float width,
                            float height, float alpha) {
    if (!(width > 0.0f) || !(height > 0.0f) || m_numb < 1 || m_width < 1 || m_height < 1) return;
    const float xs = width / static_cast<float>(m_width);
    const float ys = height / static_cast<float>(m_height);
    if (m_kind == SPRITE_KIND_VECTOR) {
        DrawVector(frame, colour, 0, 0, x, y, xs, ys, 0, alpha);
        return;
    }
    if (m_kind != SPRITE_KIND_BITMAP) return;
    const bool ok =
        HasPageEntries()
            ? GR_TPE_Draw_Ext(GetFramePageEntry(frame), 0, 0, x, y, xs, ys, 0, colour, alpha)
            : GR_Texture_Draw_Ext(GetFrameTexture(frame), 0, 0, x, y, xs, ys, 0, colour, alpha);
    if (!ok) ReportFailure(*this);
}

void CSprite::DrawPart(int32_t frame, uint32_t colour, float left, float top, float width,
                       float height, float x, float y, float xscale, float yscale, float alpha) {
    if (m_numb < 1 || m_kind != SPRITE_KIND_BITMAP) return;
    const bool ok = HasPageEntries()
                        ? GR_TPE_Draw_Part(GetFramePageEntry(frame), left, top, width, height, x, y,
                                           xscale, yscale, colour, alpha)
                        : GR_Texture_Draw_Part(GetFrameTexture(frame), left, top, width, height, x,
                                               y, xscale, yscale, colour, alpha);
    if (!ok) ReportFailure(*this);
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float width, float height, float x,
                          float y, float xscale, float yscale, float angle, uint32_t c1,
                          uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
    if (m_numb < 1 || m_kind != SPRITE_KIND_BITMAP) return;
    GR_D3D_Update_View_Bounds();
    const float a = angle * kToRadians;
    if (!MatrixState.ortho) {
        const float c = std::max(xscale, yscale) * 0.5f;
        const float cx = x + c * (std::sin(a) * height + std::cos(a) * width);
        const float cy = y + c * (std::cos(a) * height - std::sin(a) * width);
        if (Culled(cx, cy, std::sqrt(width * width + height * height) * std::fabs(c))) return;
    }
    const bool ok = HasPageEntries()
                        ? GR_TPE_Draw_General(GetFramePageEntry(frame), left, top, width, height, x,
                                              y, xscale, yscale, a, c1, c2, c3, c4, alpha)
                        : GR_Texture_Draw_General(GetFrameTexture(frame), left, top, width, height,
                                                  x, y, xscale, yscale, a, c1, c2, c3, c4, alpha);
    if (!ok) ReportFailure(*this);
}

void CSprite::DrawTiled(int32_t frame, uint32_t colour, float x, float y, float xscale,
                        float yscale, bool htiled, bool vtiled, float areaLeft, float areaTop,
                        float areaWidth, float areaHeight, float alpha) {
    if (m_numb < 1) return;
    if (m_kind == SPRITE_KIND_VECTOR) {
        DrawVectorTiled(frame, colour, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop,
                        areaWidth, areaHeight, alpha);
        return;
    }
    if (m_kind != SPRITE_KIND_BITMAP) return;
    const float xo = static_cast<float>(m_xorigin), yo = static_cast<float>(m_yorigin);
    const bool ok =
        HasPageEntries()
            ? GR_TPE_Draw_Tiled(GetFramePageEntry(frame), xo, yo, x, y, xscale, yscale, htiled,
                                vtiled, areaLeft, areaTop, areaWidth, areaHeight, colour, alpha)
            : GR_Texture_Draw_Tiled(GetFrameTexture(frame), xo, yo, x, y, xscale, yscale, htiled,
                                    vtiled, areaLeft, areaTop, areaWidth, areaHeight, colour,
                                    alpha);
    if (!ok) ReportFailure(*this);
}

// Vector tiles are laid on a grid through the point where the sprite's
// left (top) edge would be drawn at (x, y), from the tile reaching the area's
// edge across the area; an axis that is not tiled keeps the one tile at its
// own position.
void CSprite::DrawVectorTiled(int32_t frame, uint32_t colour, float x, float y, float xscale,
                              float yscale, bool htiled, bool vtiled, float areaLeft, float areaTop,
                              float areaWidth, float areaHeight, float alpha) const {
    if (xscale == 0.0f || yscale == 0.0f) return;
    const float xo = static_cast<float>(m_xorigin), yo = static_cast<float>(m_yorigin);
    const float tw = std::fabs(xscale) * static_cast<float>(m_width);
    const float th = std::fabs(yscale) * static_cast<float>(m_height);
    // The edge's distance from the drawing position; a mirrored sprite
    // reaches its edge from the other side.
    const float ox = xo * xscale < 0.0f ? xo * xscale + tw : xo * xscale;
    const float oy = yo * yscale < 0.0f ? yo * yscale + th : yo * yscale;
    const auto first = [](float at, float edge, float offset, float pitch) {
        float f = at - edge - offset;
        if (pitch > 0.0f) f -= std::floor(f / pitch) * pitch;
        return offset + edge + (f > 0.0f ? f - pitch : f);
    };
    const float x0 = htiled ? first(x, areaLeft, ox, tw) : x;
    const float y0 = vtiled ? first(y, areaTop, oy, th) : y;
    const double columns = htiled ? std::ceil(areaWidth / tw) + 1.0 : 1.0;
    const double rows = vtiled ? std::ceil(areaHeight / th) + 1.0 : 1.0;
    // A pitch far below a pixel (or an area of no size) asks for no tiles
    // that could be drawn.
    if (!(columns >= 1.0 && rows >= 1.0 && columns * rows <= kMaxVectorTiles)) return;
    for (int32_t i = 0; i < static_cast<int32_t>(rows); ++i) {
        for (int32_t j = 0; j < static_cast<int32_t>(columns); ++j) {
            DrawVector(frame, colour, xo, yo, x0 + static_cast<float>(j) * tw,
                       y0 + static_cast<float>(i) * th, xscale, yscale, 0, alpha);
        }
    }
}

void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3,
                      float x4, float y4, float alpha) {
    if (m_numb < 1 || !HasPageEntries()) return;
    if (!GR_Texture_Draw_Pos(GetFramePageEntry(frame), x1, y1, x2, y2, x3, y3, x4, y4, alpha))
        ReportFailure(*this);
}
