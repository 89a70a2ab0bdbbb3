// Backgrounds ("BGND"), fonts ("FONT"), paths ("PATH") and timelines ("TMLN").
//
// Background record (words): 0 name; 4 transparent; 8 smooth; 12 preload;
//   16 page entry offset (0 = none); 20 record version (2 with a tile set,
//   else 1); with a tile set: 24 tile width; 28 tile height; 32 horizontal
//   border; 36 vertical border; 40 columns; 44 frames per tile; 48 tile count;
//   52 zero; 56 u64 frame time (microseconds); 64 tile table (u32 each,
//   tile count x frames per tile).
// Font record: 0 asset name; 4 face name; 8 size; 12 bold; 16 italic;
//   20 first character (bits 0-15) | charset << 16 | (antialias + 1) << 24;
//   24 last character; 28 page entry offset; 32 x scale f32; 36 y scale f32;
//   40 glyph count; 44 glyph record offsets. Glyph record: u16 character,
//   i16 x, y, width, height, shift, offset, u16 kerning count, then
//   {i16 other character, i16 amount} pairs. The chunk's last 512 bytes are
//   256 u16 character codes.
// Path record: 0 name; 4 kind; 8 closed; 12 precision; 16 point count n;
//   20 n x {x, y, speed} f32.
// Timeline record: 0 name; 4 moment count m; then m x {step, offset of the
//   moment's action list (count, action offsets), 0 = none}.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/writer/chunk_list.h"

namespace vtwriter {

struct TileSetDesc {
    int32_t tileWidth = 16, tileHeight = 16;
    int32_t horizontalBorder = 0, verticalBorder = 0;
    int32_t columns = 1;
    int32_t framesPerTile = 1;
    int32_t tileCount = 0;
    uint64_t frameTime = 0;
    std::vector<uint32_t> tiles;  // tileCount x framesPerTile entries
};

struct BackgroundDesc {
    std::string name;
    bool transparent = false;
    bool smooth = false;
    bool preload = false;
    int pageEntry = -1;  // "TPAG" entry index, -1 = none
    std::optional<TileSetDesc> tileSet;
};

struct GlyphDesc {
    uint16_t character = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t shift = 0, offset = 0;
    std::vector<std::pair<int16_t, int16_t>> kerning;  // other character, amount
};

struct FontDesc {
    std::string name;
    std::string faceName = "Arial";
    int32_t size = 12;
    bool bold = false;
    bool italic = false;
    uint16_t first = 32;
    uint8_t charset = 0;               // 0 = not given
    std::optional<uint8_t> antialias;  // stored as antialias + 1
    int32_t last = 128;
    int pageEntry = -1;
    float xScale = 1.0f, yScale = 1.0f;
    std::vector<GlyphDesc> glyphs;  // written sorted by character
};

struct FontsDesc {
    std::vector<std::optional<FontDesc>> fonts;
    std::array<uint16_t, 256> characterTable = IdentityTable();

    static std::array<uint16_t, 256> IdentityTable() {
        std::array<uint16_t, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = static_cast<uint16_t>(i);
        return t;
    }
};

struct PathPointDesc {
    float x = 0, y = 0, speed = 100;
};

struct PathDesc {
    std::string name;
    int32_t kind = 0;  // 1 smooth
    bool closed = false;
    int32_t precision = 4;
    std::vector<PathPointDesc> points;
};

struct MomentDesc {
    int32_t step = 0;
    int32_t code = -1;  // -1 = no action list
};

struct TimelineDesc {
    std::string name;
    std::vector<MomentDesc> moments;  // in ascending step order
};

void WriteBackgrounds(Context& c, const std::vector<std::optional<BackgroundDesc>>& list);
void WriteFonts(Context& c, const FontsDesc& fonts);
void WritePaths(Context& c, const std::vector<std::optional<PathDesc>>& list);
void WriteTimelines(Context& c, const std::vector<std::optional<TimelineDesc>>& list);

Chunk BackgroundsChunk(std::vector<std::optional<BackgroundDesc>> list);
Chunk FontsChunk(FontsDesc fonts);
Chunk PathsChunk(std::vector<std::optional<PathDesc>> list);
Chunk TimelinesChunk(std::vector<std::optional<TimelineDesc>> list);

}  // namespace vtwriter
