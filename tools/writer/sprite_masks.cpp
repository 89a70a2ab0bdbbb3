// Sprite boxes and masks (see sprite_masks.h).
#include "tools/writer/sprite_masks.h"

#include <algorithm>
#include <cmath>

#include "tools/writer/byte_sink.h"

namespace vtwriter {

namespace {

// Derives one box from all frames of a sprite and fills its collision masks. SetSpriteMasks
// validates the frames, takes the box from FrameBox, checks it, and then calls Fill on a fresh
// mask per frame or on one mask shared by all. Fill only sets bytes and never clears them, which
// is what makes the shared mask a union. Masks stay at one byte per pixel here; PackMask turns
// them into bits when the sprite is written.
PixelBox FrameBox(const std::vector<RgbaImage>& frames, const SpriteMaskOptions& o) {
    const int w = frames[0].width, h = frames[0].height;
    if (o.boxMode == 1) return PixelBox{0, 0, w - 1, h - 1};
    if (o.boxMode == 2) return o.manualBox;
    // Starts inside out, so the first frame with visible pixels replaces all four edges. If there
    // is none, right stays -1, which the test after the loop relies on.
    PixelBox box{w, h, -1, -1};
    for (const RgbaImage& frame : frames) {
        const PixelBox b = OpaqueBox(frame, o.tolerance);
        if (b.Empty()) continue;
        box.left = std::min(box.left, b.left);
        box.top = std::min(box.top, b.top);
        box.right = std::max(box.right, b.right);
        box.bottom = std::max(box.bottom, b.bottom);
    }
    // No pixel above the tolerance anywhere: the runner's box is (0, 0, 0, 0).
    if (box.right < 0) return PixelBox{0, 0, 0, 0};
    return box;
}

// One frame's fill; shapes other than precise cover the box only.
void Fill(const RgbaImage& frame, const PixelBox& box, const SpriteMaskOptions& o,
          std::vector<uint8_t>* mask) {
    const int w = frame.width;
    auto set = [&](int x, int y) { (*mask)[static_cast<size_t>(y) * w + x] = 1; };
    if (o.shape == MaskShape::Precise) {
        // The box plays no part here: pixels outside a manual box are set too.
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < w; ++x)
                if (frame.Alpha(x, y) > o.tolerance) set(x, y);
        return;
    }
    // Integer centre, radii reaching half a pixel past the box's edge pixels.
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // For a box from 0 to 4, the centre is 2 and the radius 2.5, so x = 4 gives dx = 0.8. The
    // added half also keeps a one-pixel box from dividing by zero.
    const double rx = cx - box.left + 0.5, ry = cy - box.top + 0.5;
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            bool inside = true;
            // A rectangle matches neither test and keeps inside true.
            if (o.shape == MaskShape::Ellipse) inside = dx * dx + dy * dy < 1.0;
            if (o.shape == MaskShape::Diamond) inside = std::fabs(dx) + std::fabs(dy) < 1.0;
            if (inside) set(x, y);
        }
    }
}

}  // namespace

void SetSpriteMasks(SpriteDesc* sprite, const std::vector<RgbaImage>& frames,
                    const SpriteMaskOptions& options) {
    if (frames.empty()) WriterAbort("sprite \"" + sprite->name + "\" has no frames");
    const int w = frames[0].width, h = frames[0].height;
    for (const RgbaImage& f : frames)
        if (f.width != w || f.height != h)
            WriterAbort("sprite \"" + sprite->name + "\" has frames of different sizes");
    const PixelBox box = FrameBox(frames, options);
    // Fill writes to the mask without bounds checks, so the box must be inside the frame: at width
    // 16, right may be 15 at most.
    if (box.Empty() || box.left < 0 || box.top < 0 || box.right >= w || box.bottom >= h)
        WriterAbort("sprite \"" + sprite->name + "\" has a box outside its frame");

    sprite->width = w;
    sprite->height = h;
    sprite->boxMode = options.boxMode;
    sprite->boxLeft = box.left;
    sprite->boxTop = box.top;
    sprite->boxRight = box.right;
    sprite->boxBottom = box.bottom;
    // Replaces masks from an earlier call; the sprite's frame indices are left to the caller.
    sprite->masks.clear();
    const size_t size = static_cast<size_t>(w) * h;
    // Every frame uses the common box, so separate masks differ only for the precise shape.
    if (options.separate) {
        for (const RgbaImage& frame : frames) {
            std::vector<uint8_t> mask(size, 0);
            Fill(frame, box, options, &mask);
            sprite->masks.push_back(std::move(mask));
        }
        return;
    }
    std::vector<uint8_t> mask(size, 0);
    for (const RgbaImage& frame : frames) Fill(frame, box, options, &mask);
    sprite->masks.push_back(std::move(mask));
}

}  // namespace vtwriter
