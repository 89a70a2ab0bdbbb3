// Collision masks and bounding boxes of sprites: masks unpacked from the data
// file, made from the alpha of run-time frames, or rebuilt with a shape and an
// alpha tolerance; the box and bounding radius by the box mode.
#include <algorithm>

#include "engine/data/sprite.h"
#include "engine/data/vector_data.h"
#include "engine/graphics/bitmap32.h"

namespace {

// Alpha stays in the top byte and is compared there without a shift, so a tolerance has to be on
// the scale of the whole pixel word: 0x7F000000 lets alpha 0x80 and above pass.
constexpr uint32_t kAlphaBits = 0xFF000000u;

// Each side of the box within the frame (a fill never leaves the mask).
tagZKRECT ClampToFrame(const tagZKRECT& b, int32_t w, int32_t h) {
    // std::clamp is undefined when its upper limit is below its lower one, so a size of 0 is given
    // the range 0..0 instead of 0..-1.
    auto clamp = [](int32_t v, int32_t size) { return std::clamp(v, 0, std::max(size - 1, 0)); };
    return {clamp(b.left, w), clamp(b.top, h), clamp(b.right, w), clamp(b.bottom, h)};
}

}  // namespace

// Clearing the flag also lets UnpackStoredMasks run again if the sprite has stored mask data.
// Until masks exist, FrameMask returns null.
void CSprite::FreeMasks() {
    m_masks.clear();
    m_masksBuilt = false;
}

// The frame number wraps around the number of masks, so a single stored mask serves all frames.
// The pointer leads into m_masks and is lost as soon as the masks are freed or rebuilt.
const CMask* CSprite::FrameMask(int32_t frame) const {
    if (!m_masksBuilt || m_masks.empty()) return nullptr;
    const int32_t count = static_cast<int32_t>(m_masks.size());
    int32_t f = frame % count;
    // The remainder of a negative number is negative in C++: with 4 masks, frame -1 gives -1 and
    // is moved to 3.
    if (f < 0) f += count;
    return &m_masks[static_cast<size_t>(f)];
}

void CSprite::UnpackStoredMasks() {
    // The collision tests call this first each time; the flag makes the repeated calls cheap and
    // keeps masks that were built another way.
    if (m_masksBuilt || m_storedMaskCount <= 0 || !m_storedMaskData) return;
    m_separateMasks = m_storedMaskCount == m_numb;
    const int32_t w = m_width, h = m_height;
    // Each stored row is padded to whole bytes: a width of 10 takes 2 bytes.
    const size_t rowBytes = static_cast<size_t>((w + 7) / 8);
    const uint8_t* p = m_storedMaskData;
    m_masks.assign(static_cast<size_t>(m_storedMaskCount), CMask{});
    for (CMask& mask : m_masks) {
        mask.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        // p is not reset between masks, since the stored masks follow one another without a gap.
        for (int32_t y = 0; y < h; ++y, p += rowBytes) {
            for (int32_t x = 0; x < w; ++x) {
                // The leftmost pixel is in the highest bit of its byte: x = 10 tests bit 0x20 of
                // the row's second byte.
                if (p[x / 8] & (0x80 >> (x % 8))) mask[static_cast<size_t>(y) * w + x] = 1;
            }
        }
    }
    m_masksBuilt = true;
}

// The old masks go first, so a sprite that fails the conditions below ends up with none, not with
// outdated ones. Any alpha above 0 counts as solid here; SetCollisionMask is the way to apply a
// tolerance.
void CSprite::BuildAlphaMasks() {
    FreeMasks();
    if (!m_precise || !m_transparent || m_kind != SPRITE_KIND_BITMAP || m_numb < 1) return;
    if (!FramesAreBitmaps() || m_bitmaps.empty()) return;
    for (const auto& frame : m_bitmaps) {
        CMask mask(static_cast<size_t>(m_width) * static_cast<size_t>(std::max(m_height, 0)), 0);
        // A frame that is missing or of another size keeps an empty mask, which is still added so
        // that mask and frame numbers agree. The size check also keeps the pixel loop within the
        // frame's data.
        if (frame && frame->IsValid() && frame->GetWidth() == m_width &&
            frame->GetHeight() == m_height) {
            const uint32_t* px = frame->GetData();
            for (size_t i = 0; i < mask.size(); ++i) mask[i] = (px[i] & kAlphaBits) != 0 ? 1 : 0;
        }
        m_masks.push_back(std::move(mask));
    }
    m_masksBuilt = true;
}

void CSprite::SetPrecise(bool precise) {
    // Without this return, setting the same value again would replace masks made by
    // SetCollisionMask with plain alpha masks.
    if (precise == m_precise) return;
    m_precise = precise;
    // This serves both directions: with m_precise now false, BuildAlphaMasks frees the masks and
    // stops.
    if (m_kind == SPRITE_KIND_BITMAP) BuildAlphaMasks();
}

void CSprite::SetBoundingBoxMode(int32_t mode) {
    if (mode < BBOX_MODE_AUTOMATIC || mode > BBOX_MODE_MANUAL || mode == m_bboxmode) return;
    m_bboxmode = mode;
    // On a change to manual mode this leaves m_bbox alone, so the sprite keeps its last computed
    // box until SetBoundingBox is called.
    ComputeBounds();
}

void CSprite::SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (m_bboxmode != BBOX_MODE_MANUAL) return;
    // The sides are stored as given, even outside the frame, and the masks are not rebuilt;
    // FillMask clamps the box when it next uses it.
    m_bbox = {left, top, right, bottom};
}

void CSprite::ComputeBounds() {
    const int32_t w = m_width, h = m_height;
    // The radius depends on size and origin, not on the box mode, so it is computed before the
    // manual mode returns.
    m_boundingRadius = Sprite_BoundingRadius(w, h, m_xorigin, m_yorigin);
    if (m_bboxmode == BBOX_MODE_MANUAL) return;
    if (m_bboxmode == BBOX_MODE_FULL || !m_transparent) {
        m_bbox = {0, 0, w - 1, h - 1};
        return;
    }
    if (m_numb < 1) {
        m_bbox = {0, 0, 0, 0};
        return;
    }
    // Vector sprites take their timeline's bounds; without vector data
    // they keep their box.
    if (m_kind == SPRITE_KIND_VECTOR) {
        if (const SwfData* data = m_vectorData.get()) {
            const SwfTimeline& t = data->timeline;
            m_bbox = Sprite_VectorBox(t.xmin, t.ymin, t.xmax, t.ymax);
        }
        return;
    }
    // The box starts with its sides swapped, so the minimum and maximum below let the frames' own
    // bounds decide. The result covers the opaque areas of all frames present.
    tagZKRECT box{w - 1, h - 1, 0, 0};
    for (const auto& frame : m_bitmaps) {
        if (!frame) continue;
        const tagZKRECT b = frame->GetOpaqueBounds();
        box.left = std::min(box.left, b.left);
        box.top = std::min(box.top, b.top);
        box.right = std::max(box.right, b.right);
        box.bottom = std::max(box.bottom, b.bottom);
    }
    m_bbox = box;
}

// The mask is cleared, filled from the frame's alpha or from a shape inside m_bbox, and then
// joined with the solid pixels of previous, if given. The caller must have sized the mask to width
// x height. An unknown kind adds no pixels of its own.
void CSprite::FillMask(const CMask* previous, CMask* mask, const CBitmap32& frame, int32_t kind,
                       uint32_t tolerance) const {
    const int32_t w = m_width, h = m_height;
    std::fill(mask->begin(), mask->end(), uint8_t{0});
    if (kind == MASK_KIND_PRECISE) {
        const uint32_t* px = frame.GetData();
        // The smaller of the mask size and the frame's pixel count (4 bytes per pixel) bounds the
        // loop, so neither buffer is overrun.
        const size_t n = std::min(mask->size(), static_cast<size_t>(frame.ByteLength() / 4));
        for (size_t i = 0; i < n; ++i) (*mask)[i] = (px[i] & kAlphaBits) > tolerance ? 1 : 0;
    } else if (w > 0 && h > 0) {
        const tagZKRECT b = ClampToFrame(m_bbox, w, h);
        const int32_t cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        // The extra half pixel keeps the divisor above 0 for a box one pixel wide and takes in the
        // edge pixels: for sides 0 and 10, cx is 5 and rx 5.5, so x = 10 gives dx = 0.91, still
        // under 1.
        const float rx = static_cast<float>(cx - b.left) + 0.5f;
        const float ry = static_cast<float>(cy - b.top) + 0.5f;
        for (int32_t y = b.top; y <= b.bottom; ++y) {
            for (int32_t x = b.left; x <= b.right; ++x) {
                bool solid = false;
                const float dx = static_cast<float>(x - cx) / rx;
                const float dy = static_cast<float>(y - cy) / ry;
                if (kind == MASK_KIND_RECTANGLE)
                    solid = true;
                else if (kind == MASK_KIND_ELLIPSE)
                    solid = rx > 0 && ry > 0 && dx * dx + dy * dy < 1.0f;
                else if (kind == MASK_KIND_DIAMOND)
                    solid = std::abs(dx) + std::abs(dy) < 1.0f;
                if (solid) (*mask)[static_cast<size_t>(y) * w + x] = 1;
            }
        }
    }
    if (previous) {
        for (size_t i = 0; i < mask->size() && i < previous->size(); ++i)
            if ((*previous)[i]) (*mask)[i] = 1;
    }
}

// The old masks are dropped, m_bbox is set by the mode, and then one mask per frame is built. The
// box has to come first because FillMask draws its shapes inside m_bbox. A mode that matches no
// branch leaves the box as it was.
void CSprite::SetCollisionMask(bool separate, int32_t mode, const tagZKRECT& box, int32_t kind,
                               uint32_t tolerance) {
    if (m_kind == SPRITE_KIND_VECTOR) return;
    FreeMasks();
    // A data-file sprite unpacks its stored masks again on its next test.
    if (HasPageEntries() && !m_ownsPageEntries) return;
    // The loops below index m_bitmaps up to m_numb, so there must be at least that many.
    if (m_numb < 1 || m_bitmaps.size() < static_cast<size_t>(m_numb)) return;
    const int32_t w = m_width, h = m_height;
    if (mode == BBOX_MODE_AUTOMATIC) {
        // The starting sides are the extremes of int32_t, so the first pixel that passes sets all
        // four. If none passes, right stays below left, which is tested after the loop.
        tagZKRECT b{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1};
        for (int32_t f = 0; f < m_numb; ++f) {
            const CBitmap32& frame = *m_bitmaps[static_cast<size_t>(f)];
            const uint32_t* px = frame.GetData();
            tagZKRECT opaque{2147483647, 2147483647, -1, -1};
            for (int32_t y = 0; y < frame.GetHeight(); ++y) {
                for (int32_t x = 0; x < frame.GetWidth(); ++x) {
                    const uint32_t p = px[static_cast<size_t>(y) * frame.GetWidth() + x];
                    // Two limits are at work: the collision box takes pixels above the tolerance,
                    // while the opaque area takes any visible pixel, so a faint edge can be left
                    // out of the box without being cut from the drawn image.
                    if ((p & kAlphaBits) > tolerance) {
                        b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x),
                             std::max(b.bottom, y)};
                    }
                    if (p & kAlphaBits) {
                        opaque = {std::min(opaque.left, x), std::min(opaque.top, y),
                                  std::max(opaque.right, x), std::max(opaque.bottom, y)};
                    }
                }
            }
            // Owned page entries are trimmed to the frame's opaque area.
            if (m_ownsPageEntries && static_cast<size_t>(f) < m_ownedEntries.size()) {
                ZKTPageEntry& e = m_ownedEntries[static_cast<size_t>(f)];
                if (opaque.right < 0) {
                    e.xOffset = e.yOffset = 0;
                    e.cropWidth = e.cropHeight = 1;
                } else {
                    e.xOffset = static_cast<int16_t>(opaque.left);
                    e.yOffset = static_cast<int16_t>(opaque.top);
                    e.x = static_cast<int16_t>(e.x + opaque.left);
                    e.y = static_cast<int16_t>(e.y + opaque.top);
                    // Both sides are inclusive, hence the + 1: columns 3 to 10 make a width of 8.
                    e.width = e.cropWidth = static_cast<int16_t>(opaque.right - opaque.left + 1);
                    e.height = e.cropHeight = static_cast<int16_t>(opaque.bottom - opaque.top + 1);
                }
            }
        }
        m_bbox = b.right < b.left ? tagZKRECT{0, 0, 0, 0} : b;
    } else if (mode == BBOX_MODE_FULL) {
        m_bbox = {0, 0, w - 1, h - 1};
    } else if (mode == BBOX_MODE_MANUAL) {
        // Each side is limited on its own: at width 32, -5 becomes 0 and 40 becomes 31. Swapped
        // sides are not put in order, and a shape drawn in such a box has no pixels.
        auto side = [](int32_t v, int32_t size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); };
        m_bbox = {side(box.left, w), side(box.top, h), side(box.right, w), side(box.bottom, h)};
    }

    // All masks are allocated before the first is filled, so the pointer to m_masks[0] taken in
    // the loop stays valid.
    m_masks.assign(static_cast<size_t>(m_numb),
                   CMask(static_cast<size_t>(w) * static_cast<size_t>(h), 0));
    for (int32_t f = 0; f < m_numb; ++f) {
        // Without separate masks, each later frame also takes the solid pixels of frame 0. Frame 0
        // must therefore be filled first.
        const CMask* previous = separate || f == 0 ? nullptr : &m_masks[0];
        FillMask(previous, &m_masks[static_cast<size_t>(f)], *m_bitmaps[static_cast<size_t>(f)],
                 kind, tolerance);
    }
    // This also stops UnpackStoredMasks from replacing the new masks at the next test.
    m_masksBuilt = true;
}
