// The sprite record: construction, clearing, frame lookup and the textures
// and page entries of frames held as bitmaps.
#include "engine/data/sprite.h"

#include <array>
#include <cmath>

#include "engine/data/vector_data.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"

// Resets sprite records, maps frame numbers to what draws them, and makes the textures and page
// entries of frames held as bitmaps. A frame is drawn through an entry in m_ppTPE, which either
// points into the data image or into m_ownedEntries; m_ownsPageEntries tells the two apart and
// keeps the init methods from replacing borrowed entries. After the bitmaps change, Rebuild renews
// everything derived from them.
CSkeletonSpriteHooks SkeletonSpriteHooks;

void SkeletonSpriteFree::operator()(CSkeletonSprite* sprite) const {
    if (sprite && SkeletonSpriteHooks.free) SkeletonSpriteHooks.free(sprite);
}

CSprite::CSprite() {
    Clear();
}

CSprite::~CSprite() {
    Clear();
}

void CSprite::Clear() {
    // Values of the frames' textures go stale with the entries they name.
    GR_TextureValue_ReleaseOwner(this);
    FreeVectorData();
    m_pSkeletonSprite.reset();
    // The pointers go first, because owned ones point into m_ownedEntries, which is emptied next.
    m_ppTPE.clear();
    m_ownedEntries.clear();
    m_ownsPageEntries = false;
    m_bitmaps.clear();
    for (int32_t& texture : m_textures) {
        if (texture >= 0) GR_Texture_Free(texture);
    }
    m_textures.clear();
    m_numb = 0;
    m_bbox = {0, 0, 0, 0};
    m_transparent = true;
    m_smooth = false;
    m_preload = true;
    m_bboxmode = BBOX_MODE_AUTOMATIC;
    m_precise = true;
    m_width = 1;
    m_height = 1;
    m_xorigin = 0;
    m_yorigin = 0;
    FreeMasks();
    m_pName = nullptr;
    m_index = 0;
    m_kind = SPRITE_KIND_BITMAP;
}

int32_t CSprite::WrapFrame(int32_t frame) const {
    if (m_numb <= 0) return -1;
    // The remainder takes the sign of the frame: with 4 frames, 9 gives 1, while -1 gives -1 and
    // is moved to 3.
    const int32_t f = frame % m_numb;
    return f < 0 ? f + m_numb : f;
}

const ZKTPageEntry* CSprite::GetFramePageEntry(int32_t frame) const {
    if (m_kind == SPRITE_KIND_VECTOR) return nullptr;
    const int32_t f = WrapFrame(frame);
    // The size is tested as well as the sign because the frame count can exceed the list, as with
    // a skeleton sprite's kSkeletonFrameCount.
    if (f < 0 || static_cast<size_t>(f) >= m_ppTPE.size()) return nullptr;
    return m_ppTPE[static_cast<size_t>(f)];
}

int32_t CSprite::GetFrameTexture(int32_t frame) const {
    if (m_kind == SPRITE_KIND_VECTOR) return -1;
    const int32_t f = WrapFrame(frame);
    if (f < 0 || static_cast<size_t>(f) >= m_textures.size()) return -1;
    return m_textures[static_cast<size_t>(f)];
}

tagZKRECT CSprite::GetFrameBounds(int32_t frame) const {
    if (frame < 0 || frame >= m_numb) return {0, 0, 0, 0};
    // A vector sprite's page entries hold its bitmaps, not its frames.
    if (m_kind == SPRITE_KIND_VECTOR) {
        const SwfData* data = m_vectorData.get();
        if (!data || static_cast<size_t>(frame) >= data->timeline.frames.size())
            return {0, 0, 0, 0};
        const std::array<float, 4>& b = data->timeline.frames[static_cast<size_t>(frame)].bounds;
        // The stored order is xmin, xmax, ymin, ymax, hence the swapped middle indices: bounds of
        // 2, 10, 3, 8 are passed on as 2, 3, 10, 8.
        return Sprite_VectorBox(b[0], b[2], b[1], b[3]);
    }
    if (!HasPageEntries()) {
        if (static_cast<size_t>(frame) >= m_bitmaps.size() || !m_bitmaps[frame])
            return {0, 0, 0, 0};
        return m_bitmaps[static_cast<size_t>(frame)]->GetOpaqueBounds();
    }
    const ZKTPageEntry* e = static_cast<size_t>(frame) < m_ppTPE.size() ? m_ppTPE[frame] : nullptr;
    if (!e) return {0, 0, 0, 0};
    return {e->xOffset, e->yOffset, e->xOffset + e->width, e->yOffset + e->height};
}

std::unique_ptr<TBitmap> CSprite::GetFrameBitmap32(int32_t frame) const {
    if (m_kind != SPRITE_KIND_BITMAP || frame < 0 || frame >= m_numb) return nullptr;
    if (static_cast<size_t>(frame) >= m_bitmaps.size() || !m_bitmaps[frame]) return nullptr;
    return m_bitmaps[static_cast<size_t>(frame)]->CreateTBitmap32();
}

void CSprite::FreeTextures() {
    GR_TextureValue_ReleaseOwner(this);
    for (int32_t& texture : m_textures) {
        if (texture >= 0) GR_Texture_Free(texture);
        // Marks the entry as freed, so a later FreeTextures or Clear does not free the same
        // texture twice.
        texture = -1;
    }
}

void CSprite::InitTextures() {
    FreeTextures();
    // Borrowed entries draw the frames from the data file's pages.
    if (HasPageEntries() && !m_ownsPageEntries) return;
    // Every frame starts at -1, and those beyond the bitmap list keep it. The max stops a negative
    // count from becoming a huge size.
    m_textures.assign(static_cast<size_t>(std::max(m_numb, 0)), -1);
    for (size_t i = 0; i < m_textures.size() && i < m_bitmaps.size(); ++i) {
        m_textures[i] = GR_Texture_Create_From_Bitmap32(m_bitmaps[i].get());
        if (m_preload) GR_Texture_Preload(m_textures[i]);
    }
}

void CSprite::InitPageEntries() {
    if (HasPageEntries() && !m_ownsPageEntries) return;
    m_ppTPE.clear();
    m_ownedEntries.assign(m_bitmaps.size(), ZKTPageEntry{});
    for (size_t i = 0; i < m_bitmaps.size(); ++i) {
        ZKTPageEntry& e = m_ownedEntries[i];
        const CBitmap32* b = m_bitmaps[i].get();
        const int16_t w = static_cast<int16_t>(b ? b->GetWidth() : 0);
        const int16_t h = static_cast<int16_t>(b ? b->GetHeight() : 0);
        e.width = e.cropWidth = e.originalWidth = w;
        e.height = e.cropHeight = e.originalHeight = h;
        const int32_t texture = i < m_textures.size() ? m_textures[i] : -1;
        // A missing texture survives the masking: -1 becomes 0xFFFF, which is -1 again as an
        // int16.
        e.texturePage = static_cast<int16_t>(texture & 0xFFFF);
    }
    // Addresses are taken only now that the vector has its final size; growing it afterwards could
    // move the entries and leave these pointers dangling.
    for (ZKTPageEntry& e : m_ownedEntries) m_ppTPE.push_back(&e);
    m_ownsPageEntries = true;
    m_ownedPageEntryCount = static_cast<int32_t>(m_ownedEntries.size());
}

void CSprite::Rebuild() {
    // Must precede InitPageEntries, which copies the texture numbers into the entries; the other
    // way round they would name freed textures.
    InitTextures();
    InitPageEntries();
    ComputeBounds();
    BuildAlphaMasks();
}

float WrapFloat(float value, float period) {
    // Written as a negation so that a NaN period also returns the value unchanged. For -3 and a
    // period of 10 the floor is -1, giving 7.
    if (!(period > 0.0f)) return value;
    return value - std::floor(value / period) * period;
}

// Measures all four corners, since the origin may lie anywhere. A 32 by 32 frame with origin (16,
// 16) gives sqrt(512), about 22.6, so 23; with origin (0, 0) it gives 46. The limit in the return
// is the largest float below 2^31, as converting a greater one to int32 is undefined.
int32_t Sprite_BoundingRadius(int32_t width, int32_t height, int32_t xorigin, int32_t yorigin) {
    float largest = 0.0f;
    const int32_t xs[2] = {0, width}, ys[2] = {0, height};
    for (int32_t cx : xs) {
        for (int32_t cy : ys) {
            const float dx = static_cast<float>(cx) - static_cast<float>(xorigin);
            const float dy = static_cast<float>(cy) - static_cast<float>(yorigin);
            largest = std::max(largest, std::ceil(std::sqrt(dx * dx + dy * dy)));
        }
    }
    // Origins far outside the frame give radii beyond an int32; those clamp.
    return largest >= 2147483520.0f ? 2147483647 : static_cast<int32_t>(largest);
}
