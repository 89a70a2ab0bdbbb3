// Drawing one tile of a tile set (draw_tile) and where a tile set's tiles
// lie on its texture.
#pragma once

#include <cstdint>

class CBackground;
struct GLTexture;
struct Vertex24;

// A tile set's tiles in texture units: the first tile's top-left corner
// (base), the step from one image tile to the next (stride), one tile's
// size, and the page scale (page pixels per image pixel). Untrimmed: the
// image is a whole rectangle on its page, so tiles can be batched.
struct TilesetTexture {
    GLTexture* texture = nullptr;
    float baseU = 0.0f, baseV = 0.0f;
    float strideU = 0.0f, strideV = 0.0f;
    float sizeU = 0.0f, sizeV = 0.0f;
    float ratioX = 1.0f, ratioY = 1.0f;
    bool untrimmed = false;
};

// False when the set has no texture to draw with.
bool Tileset_TextureGeometry(const CBackground* set, TilesetTexture* out);

// The six vertices (two triangles) of one image tile of a batchable set
// with its top-left corner at (x, y), turned by the word's mirror, flip and
// rotate bits.
void Tile_WriteQuad(Vertex24* out, const TilesetTexture& g, const CBackground& set, uint32_t word,
                    uint32_t entry, float x, float y, float z);
// One image tile of a trimmed set, through the set's general drawer.
void Tile_DrawGeneral(const TilesetTexture& g, const CBackground& set, uint32_t word,
                      uint32_t entry, float x, float y);

// Draws the tile of a data word (the global mask applied) at frame of its
// animation with its top-left corner at (x, y), depth z. An empty index, an
// index outside the set or an empty frame entry draws nothing; a negative
// frame is held at the first.
void Tile_DrawSingle(const CBackground* set, uint32_t data, int32_t frame, float x, float y,
                     float z);
