// The runner's own embedded images: one constant table holding the particle
// shape textures, the debug overlay's texture and the splash image.
//
// Table (little-endian, 4-byte aligned): i32 count; count x {i32 size, i32
// offset from the table start}; then the entries. An entry is a PNG file or a
// "RAW " block: the characters "RAW ", u32 width, u32 height, u32 0, then
// width x height 4-byte pixels.
//
// Entries of this runner: 0 raw 64x64 (unused); 1..14 raw 64x64 particle
// shapes pt_shape_pixel .. pt_shape_snow; 15 raw 256x128 debug overlay
// texture; 16 PNG 64x64 (unused); 17 PNG 1920x1080 splash image.
#pragma once

#include <cstddef>
#include <cstdint>

class CDataView;
struct ZKTPageEntry;

constexpr int32_t kEmbeddedImageCount = 18;
constexpr int32_t kEmbeddedSplashImage = 17;
constexpr int32_t kEmbeddedDebugTexture = 15;

// Remembers a table and adds up its entry sizes. A table whose header or
// entries do not lie inside size bytes is not used (count 0).
void EmbeddedImages_Init(const uint8_t* table, size_t size);
// The same for the table make returns, made when an entry is first asked for.
void EmbeddedImages_InitWhenWanted(const uint8_t* (*make)(size_t* size));
// Address of entry n, null when n is negative or not below the count.
const uint8_t* EmbeddedImage_GetData(int32_t n);
// Size of entry n, 0 when n is negative or not below the count.
int32_t EmbeddedImage_GetSize(int32_t n);
// A texture made from entry n (no data for an n outside the table).
int32_t EmbeddedImage_CreateTexture(int32_t n);
// True when p lies between the table start and start + the sum of the sizes.
bool EmbeddedImages_Contains(const void* p);

// This runner's table, written at build time.
const uint8_t* EmbeddedImages_RunnerTable(size_t* size);
// Start-up: this runner's table is the one in use.
void EmbeddedImages_InitRunnerTable();

// The data file's named images ("EMBI"): u32 version (1), u32 count, then
// count x {name string offset, page entry offset} (0 = absent). Another
// version is skipped with a log line; offsets outside the image reject the
// chunk.
bool GR_Texture_Load_Embedded_Images(CDataView& view);
struct EmbeddedImage {
    const char* name;           // into the data image, or null
    const ZKTPageEntry* entry;  // into the data image, or null
};
// The first record named exactly name, or with bySubstring the first whose
// name contains it; null for a null name or none.
const EmbeddedImage* GR_Texture_Find_Embedded_Image(const char* name, bool bySubstring);
int32_t GR_Texture_Embedded_Image_Count();
void GR_Texture_Clear_Embedded_Images();
