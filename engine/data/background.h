// Backgrounds: single images, either a region of a texture page of the data
// file or a bitmap the game made at run time (an image file, a colour, a
// copy); in second-generation games also the tile sets of tile maps.
//
// "BGND": a count and that many record offsets (0 = empty slot). Record:
// 0 name; 4 transparent; 8 smooth; 12 preload; 16 page entry offset (0 =
// none); 20 record version. In second-generation files with version >= 2:
// 24 tile width; 28 tile height; 32 horizontal border; 36 vertical border;
// 40 columns; 44 frames per tile; 48 tile count; 52 not read; 56 u64 frame
// time (microseconds); 64 tile table, u32 x tile count x frames per tile,
// used in place.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/graphics/page_entry.h"

class CBitmap32;
class CDataView;
class IBitmap;

class CBackground {
public:
    CBackground();
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Reads the record at an image offset; false with the view's error when
    // a field, the page entry or the tile table lies outside the image.
    bool LoadFromChunk(CDataView& view, uint32_t record, bool secondGeneration);
    // Reads a file from the save area, else the bundle, and decodes it by its
    // first bytes (PNG, JPEG, GIF). False when it is found nowhere or does
    // not decode.
    bool LoadFromFile(const char* path, bool removeBack, bool smooth, bool preload, bool keepAlpha);
    // pathForMessages names the data in the decode failure message.
    bool LoadFromData(const char* pathForMessages, const uint8_t* data, size_t length,
                      bool removeBack, bool smooth, bool preload, bool keepAlpha);
    // Rebuilds the background from a decoded image: bitmap, texture, own page
    // entry. An image over the largest texture side becomes a filled
    // placeholder of the clamped size.
    void CreateFromBitmap(IBitmap* image, bool transparent, bool smooth, bool preload,
                          bool keepAlpha);
    // The same from a picture already decoded into a valid bitmap, which the
    // background takes as its own (the load options applied to it in place).
    void CreateFromDecoded(std::unique_ptr<CBitmap32> picture, bool transparent, bool smooth,
                           bool preload, bool keepAlpha);
    void CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload);
    // Kinds 0 .. 5 of the gradient bitmap.
    void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2,
                        int32_t kind, bool preload);
    // Alpha = min(alpha, brightness of other's pixel); both need bitmaps.
    void SetAlphaFromBackground(const CBackground& other);
    void Assign(const CBackground& source);
    // Gives a data-file background a bitmap of its own read back from its
    // page; false when it has a bitmap already or the page cannot be read.
    bool CreateBitmapFromPage();
    void CreateTexture();
    void InitPageEntry();
    void FreeTexture();
    void Delete();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool GetSmooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }
    int32_t GetTextureId() const { return m_texture; }
    const ZKTPageEntry* GetPageEntry() const { return m_pageEntry; }
    const CBitmap32* GetBitmap() const { return m_bitmap.get(); }

    // Drawing: through the page entry when there is one, else the texture.
    // Angles in degrees; colours 0xBBGGRR; alpha 0..1.
    bool Draw(float x, float y) const;
    bool DrawExt(uint32_t colour, float x, float y, float xscale, float yscale, float angle,
                 float alpha) const;
    // Nothing unless both sizes and the background's are above 0.
    bool DrawStretched(uint32_t colour, float x, float y, float width, float height,
                       float alpha) const;
    bool DrawPart(uint32_t colour, float left, float top, float width, float height, float x,
                  float y, float xscale, float yscale, float alpha) const;
    // A part with four corner colours (top-left, top-right, bottom-right,
    // bottom-left), scaled and turned about (x, y).
    bool DrawGeneral(float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                     uint32_t c4, float alpha) const;
    bool DrawTiled(bool htiled, bool vtiled, uint32_t colour, float x, float y, float xscale,
                   float yscale, float alpha, float areaLeft, float areaTop, float areaWidth,
                   float areaHeight) const;

    // The image size (a data-file background's page entry original size).
    int32_t m_width = 0;
    int32_t m_height = 0;
    // Tile-set data (second-generation records of version 2 and above).
    int32_t m_tileWidth = 0, m_tileHeight = 0;
    int32_t m_horizontalBorder = 0, m_verticalBorder = 0;
    int32_t m_columns = 0;
    int32_t m_framesPerTile = 0;
    int32_t m_tileCount = 0;
    int64_t m_frameTime = 0;
    const uint32_t* m_tiles = nullptr;  // into the data image

private:
    void ClearTileSet();
    // A made bitmap becomes the image: size, texture, own page entry.
    void TakeBitmap(std::unique_ptr<CBitmap32> bitmap);
    // Sets the size; a picture over the largest texture side gets the filled
    // placeholder of the clamped size instead (true, after a console line).
    bool TakeOversize(int32_t width, int32_t height);

    bool m_transparent = false;
    bool m_smooth = false;
    bool m_preload = false;
    int32_t m_texture = -1;
    std::unique_ptr<CBitmap32> m_bitmap;
    const ZKTPageEntry* m_pageEntry = nullptr;
    std::unique_ptr<ZKTPageEntry> m_ownPageEntry;
};

// The background table. Indices are stable; deleted slots stay empty.
bool Background_Load(CDataView& view);
void Background_DeleteAll();
void Background_FreeAll();
// Textures and page entries of every background (after the graphics start).
void Background_InitTextures();
int32_t Background_Count();
bool Background_Exists(int32_t index);
CBackground* Background_Data(int32_t index);
const char* Background_GetName(int32_t index);
int32_t Background_Find(const char* name);
// Appends an empty background named "__newbackground<index>".
int32_t Background_AddNew();
// From an image file (save area, else bundle); -1 when it is missing or does
// not decode. An address (http://, https://) is downloaded: add returns the
// new, still empty background at once, replace returns false at once (an
// empty slot gets an empty background), and the image arrives with an
// asynchronous event of sub-type 60 whose map holds "filename" (the
// address), "id" (the index), "http_status" and "status" (0 when bytes
// arrived, else -1). The alpha forms never download.
int32_t Background_Add(const char* name, bool removeBack, bool smooth, bool preload);
int32_t Background_AddAlpha(const char* name, bool preload);
bool Background_Replace(int32_t index, const char* name, bool removeBack, bool smooth,
                        bool preload);
bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload);
bool Background_Delete(int32_t index);
// A copy with its own bitmap and texture; -1 for a missing source.
int32_t Background_Duplicate(int32_t index);
bool Background_Assign(int32_t destination, int32_t source);
