// Sprites ("SPRT") with their bit-packed collision masks.
//
// Record (words): 0 name (string); 4 width; 8 height; 12 box left; 16 box
// right; 20 box bottom; 24 box top; 28 transparent; 32 smooth; 36 preload;
// 40 box mode; 44 collision kind; 48 x origin; 52 y origin; 56 frame count,
// or -1 for an extended record.
// Plain record: frame data from 60. Extended record: 60 record version; 64
// kind; second-generation files then carry playback speed (f32) and its type;
// kind 0 continues with frame data whose frame count so far is 0; other kinds
// carry a body of their own (taken raw here).
// Frame data: [second generation and frame count so far 0: u32 frame count]
// u32 page-entry offset per frame (0 = none); u32 mask count; masks, each
// height rows of (width + 7) / 8 bytes, leftmost pixel in the most
// significant bit, set = solid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/writer/chunk_list.h"

namespace vtwriter {

struct SpriteDesc {
    std::string name;
    int32_t width = 1;
    int32_t height = 1;
    int32_t boxLeft = 0, boxRight = 0, boxBottom = 0, boxTop = 0;
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    int32_t boxMode = 0;        // 0 automatic, 1 full frame, 2 manual
    int32_t collisionKind = 0;  // 1 precise, 2 rotated rectangle
    int32_t xOrigin = 0, yOrigin = 0;
    std::vector<int> frames;  // "TPAG" entry index per frame, -1 = none
    // Unpacked masks, width x height bytes each, non-zero = solid.
    std::vector<std::vector<uint8_t>> masks;

    bool extended = false;
    int32_t recordVersion = 1;
    int32_t kind = 0;               // 0 bitmap, 1 vector, 2 skeleton
    float playbackSpeed = 30.0f;    // second generation only
    int32_t playbackSpeedType = 0;  // second generation only
    std::vector<uint8_t> kindBody;  // extended kinds other than 0
};

// The body of a skeleton sprite (kind 2): a word not read (1), the JSON,
// atlas and page image lengths, the page's width and height, then the JSON
// and atlas texts, each scrambled (a keyed stream added to every byte), and
// the page image as given.
std::vector<uint8_t> SkeletonSpriteBody(const std::string& json, const std::string& atlas,
                                        const std::vector<uint8_t>& page, int32_t pageWidth,
                                        int32_t pageHeight);

// A skeleton sprite (extended, kind 2) of that body.
SpriteDesc SkeletonSprite(const std::string& name, const std::string& json,
                          const std::string& atlas, const std::vector<uint8_t>& page,
                          int32_t pageWidth, int32_t pageHeight);

// Packs one width x height mask into rows of (width + 7) / 8 bytes.
std::vector<uint8_t> PackMask(int width, int height, const std::vector<uint8_t>& mask);

void WriteSprites(Context& c, const std::vector<std::optional<SpriteDesc>>& sprites);
Chunk SpritesChunk(std::vector<std::optional<SpriteDesc>> sprites);

}  // namespace vtwriter
