// One "SPRT" record, read in place through the bounds-checked view.
//
// Record (little-endian words): 0 name (string offset); 4 width; 8 height;
// 12 box left; 16 box right; 20 box bottom; 24 box top; 28 transparent; 32
// smooth; 36 preload (non-zero = true); 40 box mode; 44 collision kind (1
// precise, 2 rotated rectangle); 48 x origin; 52 y origin; 56 frame count,
// or -1 for an extended record.
// Plain record: frame data from 60. Extended record: 60 record version (not
// read); 64 kind; from 68, in second-generation files, the playback speed
// (f32) and its type; then the kind's body: 0 frame data with a frame count
// of 0 so far; 1 vector data; 2 skeleton data; any other kind nothing.
// Frame data: [second generation and no frames so far: u32 frame count]; one
// u32 page-entry offset per frame (0 = none); u32 stored mask count; the
// masks, each height rows of (width + 7) / 8 bytes.
//
// Checked before use: sizes within what a texture page can hold, every list
// and the mask data inside the chunk, page entries inside the image. A
// sprite whose masks are shorter than its frames is refused.
#include <algorithm>

#include "engine/data/sprite.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"

namespace {

// Page-entry fields are int16, so no bitmap frame is larger.
constexpr int32_t kMaxFrameSide = 32767;
constexpr size_t kFixedFields = 60;
constexpr size_t kPageEntrySize = sizeof(ZKTPageEntry);
// A skeleton body: one word not read, the JSON, atlas and page image
// lengths, the page's width and height, then the two texts and the image.
constexpr size_t kSkeletonHeader = 24;

}  // namespace

bool CSprite::LoadFromChunk(CDataView& v, uint32_t rec, bool secondGeneration) {
    Clear();
    m_width = v.I32(rec + 4, "sprite width");
    m_height = v.I32(rec + 8, "sprite height");
    m_bbox.left = v.I32(rec + 12, "sprite box");
    m_bbox.right = v.I32(rec + 16, "sprite box");
    m_bbox.bottom = v.I32(rec + 20, "sprite box");
    m_bbox.top = v.I32(rec + 24, "sprite box");
    m_transparent = v.U32(rec + 28, "sprite flags") != 0;
    m_smooth = v.U32(rec + 32, "sprite flags") != 0;
    m_preload = v.U32(rec + 36, "sprite flags") != 0;
    m_bboxmode = v.I32(rec + 40, "sprite box mode");
    const int32_t collisionKind = v.I32(rec + 44, "sprite collision kind");
    m_precise = collisionKind == 1;
    m_rotatedRect = collisionKind == 2;
    m_xorigin = v.I32(rec + 48, "sprite origin");
    m_yorigin = v.I32(rec + 52, "sprite origin");
    m_numb = v.I32(rec + 56, "sprite frame count");
    if (v.Failed()) return false;
    if (m_width < 0 || m_height < 0 || m_width > kMaxFrameSide || m_height > kMaxFrameSide)
        return v.Fail("sprite size", "%d x %d is not a frame size", m_width, m_height);
    if (m_numb < -1) return v.Fail("sprite frame count", "%d frames", m_numb);

    size_t at = rec + kFixedFields;
    bool frameData = true;
    if (m_numb == -1) {
        m_numb = 0;
        v.U32(at, "sprite record version");
        m_kind = v.I32(at + 4, "sprite kind");
        at += 8;
        if (secondGeneration) {
            m_playbackSpeed = v.F32(at, "sprite playback speed");
            m_playbackSpeedType = v.I32(at + 4, "sprite playback speed type");
            at += 8;
        }
        if (v.Failed()) return false;
        frameData = m_kind == SPRITE_KIND_BITMAP;
        if (m_kind == SPRITE_KIND_VECTOR) {
            // The page entries of the vector sprite's bitmaps, then its block,
            // which runs at most to the end of the chunk.
            const uint32_t format = v.U32(at, "vector format");
            size_t block = at + 4;
            if (format >= 8) {
                const uint32_t n = v.ListCount(at + 4, 4, "vector page entries");
                for (uint32_t i = 0; i < n && !v.Failed(); ++i) {
                    const uint32_t e =
                        v.RecordAt(v.U32(at + 8 + 4 * size_t{i}, "vector page entry"),
                                   kPageEntrySize, "vector page entry");
                    m_ppTPE.push_back(e ? reinterpret_cast<const ZKTPageEntry*>(v.Image() + e)
                                        : nullptr);
                }
                block = at + 8 + 4 * size_t{n};
            }
            if (v.Failed()) return false;
            if (block > v.ChunkEnd() || block < v.ChunkBegin())
                return v.Fail("vector data", "the block starts outside the chunk");
            m_vectorFromDataFile = true;
            std::string why;
            if (!LoadVectorData(v.Image() + block, v.ChunkEnd() - block, m_xorigin, m_yorigin,
                                &why))
                return v.Fail("vector data", "%s", why.c_str());
        } else if (m_kind == SPRITE_KIND_SKELETON) {
            const uint32_t json = v.U32(at + 4, "skeleton json length");
            const uint32_t atlas = v.U32(at + 8, "skeleton atlas length");
            const uint32_t texture = v.U32(at + 12, "skeleton texture length");
            const int32_t width = v.I32(at + 16, "skeleton texture width");
            const int32_t height = v.I32(at + 20, "skeleton texture height");
            if (v.Failed() ||
                !v.CheckInChunk(at, kSkeletonHeader + uint64_t{json} + atlas + texture,
                                "skeleton texts"))
                return false;
            if (SkeletonSpriteHooks.loadFromData) {
                const uint8_t* texts = v.Image() + at + kSkeletonHeader;
                m_pSkeletonSprite.reset(SkeletonSpriteHooks.loadFromData(
                    texts, json, texts + json, atlas, texts + json + atlas, texture, width,
                    height));
            }
            m_numb = kSkeletonFrameCount;
        }
    } else {
        m_kind = SPRITE_KIND_BITMAP;
    }

    if (frameData) {
        if (secondGeneration && m_numb == 0) {
            m_numb = v.I32(at, "sprite frame count");
            at += 4;
            if (!v.Failed() && m_numb < 0) return v.Fail("sprite frame count", "%d frames", m_numb);
        }
        if (!v.CheckList(at, m_numb, 4, "sprite page entries")) return false;
        m_ppTPE.assign(static_cast<size_t>(m_numb), nullptr);
        for (int32_t i = 0; i < m_numb; ++i) {
            const uint32_t e =
                v.RecordAt(v.U32(at + 4 * static_cast<size_t>(i), "sprite page entry"),
                           kPageEntrySize, "sprite page entry");
            if (e)
                m_ppTPE[static_cast<size_t>(i)] =
                    reinterpret_cast<const ZKTPageEntry*>(v.Image() + e);
        }
        at += 4 * static_cast<size_t>(m_numb);
        const uint32_t masks = v.U32(at, "sprite mask count");
        at += 4;
        if (v.Failed()) return false;
        // Frames without pixels have nothing to mask.
        if (masks > 0 && m_width > 0 && m_height > 0) {
            const uint64_t bytes = uint64_t{masks} * static_cast<uint64_t>(m_height) *
                                   static_cast<uint64_t>((m_width + 7) / 8);
            if (bytes > v.ChunkEnd() - std::min(at, v.ChunkEnd()) || at < v.ChunkBegin())
                return v.Fail("sprite masks", "%u masks of %d x %d are shorter than the frames",
                              masks, m_width, m_height);
            m_storedMaskCount = static_cast<int32_t>(masks);
            m_storedMaskData = v.Image() + at;
            m_separateMasks = m_storedMaskCount == m_numb;
        }
        if (m_numb == 0) m_ppTPE.clear();
    }
    if (m_kind == SPRITE_KIND_BITMAP)
        m_boundingRadius = Sprite_BoundingRadius(m_width, m_height, m_xorigin, m_yorigin);
    return !v.Failed();
}
