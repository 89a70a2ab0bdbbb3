// A sprite's bounding box and collision masks, computed from its frames the
// way the runner rebuilds them for sprite_collision_mask: the box follows the
// box mode (automatic: the union of the frames' pixels above the alpha
// tolerance; full frame; manual), and each mask is filled by its shape
// (precise: pixels above the tolerance; rectangle, ellipse or diamond over
// the box). Separate masks keep one mask per frame; otherwise one mask holds
// the union of every frame's fill.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writer/rgba_image.h"
#include "tools/writer/sprite_chunk.h"

namespace vtwriter {

enum class MaskShape { Precise = 0, Rectangle = 1, Ellipse = 2, Diamond = 3 };

struct SpriteMaskOptions {
    int32_t boxMode = 0;  // 0 automatic, 1 full frame, 2 manual
    PixelBox manualBox;   // mode 2: inside the frame
    MaskShape shape = MaskShape::Rectangle;
    bool separate = false;
    uint8_t tolerance = 0;  // alpha at or below it counts as empty
};

// Sets width, height, box mode, box and masks of the sprite from its frames,
// which must all have the same size (at least one frame).
void SetSpriteMasks(SpriteDesc* sprite, const std::vector<RgbaImage>& frames,
                    const SpriteMaskOptions& options);

}  // namespace vtwriter
