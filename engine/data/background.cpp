// The background object: data-file records, run-time images, copies, and the
// drawing calls it forwards to the renderer.
#include "engine/data/background.h"

#include <algorithm>
#include <cstring>

#include "engine/data/resource_files.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/image_jpeg_gif.h"
#include "engine/graphics/image_limits.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"

namespace {

// Pi / 180. The draw calls take degrees and hand the renderer radians, so 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;
// Size of the fixed part of a record that carries a tile set; the tile table starts directly
// behind it.
constexpr size_t kTileRecordSize = 64;
// The colour an image too large for a texture is replaced by.
constexpr uint32_t kOversizeColour = 0xff0000ff;

}  // namespace

CBackground::CBackground() = default;
// The texture and the texture values registered for this object are not held by smart pointers, so
// they have to be released here by hand.
CBackground::~CBackground() {
    Delete();
}

// m_tiles points into the data image and is not owned, so it is dropped, not freed.
void CBackground::ClearTileSet() {
    m_tileWidth = m_tileHeight = 0;
    m_horizontalBorder = m_verticalBorder = 0;
    m_columns = m_framesPerTile = m_tileCount = 0;
    m_frameTime = 0;
    m_tiles = nullptr;
}

// Fills the object from a record without copying the page entry or the tile table: both stay
// pointers into the view's image, which must therefore outlive the background. On false the object
// may be half filled, and the table loader drops it.
bool CBackground::LoadFromChunk(CDataView& v, uint32_t rec, bool secondGeneration) {
    Delete();
    m_transparent = v.I32(rec + 4, "background transparent") != 0;
    m_smooth = v.I32(rec + 8, "background smooth") != 0;
    m_preload = v.I32(rec + 12, "background preload") != 0;
    const uint32_t entry = v.RecordAt(v.U32(rec + 16, "background page entry"),
                                      sizeof(ZKTPageEntry), "background page entry");
    const int32_t version = v.I32(rec + 20, "background version");
    // One check covers all the reads above, because the view remembers a failure. It has to come
    // before entry is used as an offset.
    if (v.Failed()) return false;
    // An entry of 0 means no page entry, and the size stays 0. Otherwise m_ownPageEntry is left
    // empty on purpose: a set m_pageEntry without an own one is how the other methods recognise a
    // data-file entry.
    if (entry) {
        m_pageEntry = reinterpret_cast<const ZKTPageEntry*>(v.Image() + entry);
        m_width = m_pageEntry->originalWidth;
        m_height = m_pageEntry->originalHeight;
    }
    // Shorter records end here, with the tile set still cleared by Delete.
    if (!secondGeneration || version < 2) return true;
    // The tile fields lie beyond the 24 bytes that the table loader names as the record size, so
    // the longer record is checked before they are read.
    if (!v.CheckInChunk(rec, kTileRecordSize, "background tile set")) return false;
    m_tileWidth = v.I32(rec + 24, "background tile width");
    m_tileHeight = v.I32(rec + 28, "background tile height");
    m_horizontalBorder = v.I32(rec + 32, "background border");
    m_verticalBorder = v.I32(rec + 36, "background border");
    m_columns = v.I32(rec + 40, "background columns");
    m_framesPerTile = v.I32(rec + 44, "background frames per tile");
    m_tileCount = v.I32(rec + 48, "background tile count");
    m_frameTime = static_cast<int64_t>(v.U64(rec + 56, "background frame time"));
    // Signs are tested one by one because the product below would hide a pair of them: -2 tiles of
    // -3 frames would give 6 entries.
    if (m_tileCount < 0 || m_framesPerTile < 0 || m_columns < 0)
        return v.Fail("background tile count", "%d tiles of %d frames in %d columns", m_tileCount,
                      m_framesPerTile, m_columns);
    // Multiplied in 64 bits: 70000 tiles of 70000 frames are 4.9 billion entries, which an int32_t
    // cannot hold.
    const int64_t entries = int64_t{m_tileCount} * m_framesPerTile;
    if (!v.CheckList(rec + kTileRecordSize, entries, 4, "background tile table")) return false;
    m_tiles = reinterpret_cast<const uint32_t*>(v.Image() + rec + kTileRecordSize);
    return true;
}

void CBackground::CreateFromBitmap(IBitmap* image, bool transparent, bool smooth, bool preload,
                                   bool keepAlpha) {
    Delete();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    // Without an image the background stays empty, with only the flags stored: no bitmap, texture
    // or page entry.
    if (!image) return;
    // When the image is too large, TakeOversize has already set m_bitmap to the placeholder, and
    // the picture itself is never converted.
    if (!TakeOversize(image->GetWidth(), image->GetHeight()))
        m_bitmap = CBitmap32::CBitmap32FromTBitmapFrame(image, transparent, smooth, keepAlpha);
    // The texture comes first, because InitPageEntry writes its id into the entry.
    CreateTexture();
    InitPageEntry();
}

// The picture must not be null, as it is used without a test. If it is too large it is not kept,
// and it is destroyed with the parameter.
void CBackground::CreateFromDecoded(std::unique_ptr<CBitmap32> picture, bool transparent,
                                    bool smooth, bool preload, bool keepAlpha) {
    Delete();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    if (!TakeOversize(picture->GetWidth(), picture->GetHeight())) {
        picture->ApplyLoadOptions(transparent, smooth, keepAlpha);
        m_bitmap = std::move(picture);
    }
    CreateTexture();
    InitPageEntry();
}

// Stores the size in either case and tells the caller whether m_bitmap is already filled. With a
// limit of 4096, an image of 8192 x 100 is replaced by a placeholder of 4096 x 100, since each
// side is clamped separately; a side equal to the limit still passes.
bool CBackground::TakeOversize(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
    // The device's own limit; the placeholder never exceeds the image limit
    // either, whatever the device claims.
    const int32_t most = std::min(GR_GL_Get_Max_Texture_Size(), kMaxImageSide);
    if (m_width <= most && m_height <= most) return false;
    ReleaseConsole.Output(
        "Error creating background: image width or height exceeds maximum texture size of %d\n",
        most);
    m_width = std::min(m_width, most);
    m_height = std::min(m_height, most);
    m_bitmap = CBitmap32::CBitmap32Filled(m_width, m_height, kOversizeColour);
    return true;
}

// Decodes into a local picture first. The old image is deleted only in CreateFromDecoded, so data
// that does not decode leaves it in place. The format is found from the bytes alone; path serves
// only the message.
bool CBackground::LoadFromData(const char* path, const uint8_t* data, size_t length,
                               bool removeBack, bool smooth, bool preload, bool keepAlpha) {
    int32_t w = 0, h = 0;
    std::unique_ptr<CBitmap32> picture;
    if (IsJpegData(data, length)) {
        const ResourceBlock pixels(JPEG_Decode(data, length, &w, &h));
        if (pixels) picture = CBitmap32::FromRGBA(pixels.get(), w, h);
    } else if (IsGifData(data, length)) {
        const ResourceBlock pixels(GIF_Decode(data, length, &w, &h));
        if (pixels) picture = CBitmap32::FromRGBA(pixels.get(), w, h);
    } else if (IsPngData(data, length)) {
        // Straight into the bitmap; a held decode slot answers its image and
        // is given back, as after any decode.
        picture = PNG_DecodeBitmap32(data, length);
        if (picture) PNG_Free_Decoded();
    }
    // Also reached with a null picture when the data matches none of the three formats.
    if (!picture || !picture->IsValid()) {
        ReleaseConsole.Output("Failed to decode background data in %s\n", path ? path : "");
        return false;
    }
    CreateFromDecoded(std::move(picture), removeBack, smooth, preload, keepAlpha);
    return true;
}

bool CBackground::LoadFromFile(const char* path, bool removeBack, bool smooth, bool preload,
                               bool keepAlpha) {
    size_t length = 0;
    // Holds the file's bytes until the decode below has finished.
    const ResourceBlock data = ReadResourceFile(path, &length);
    FreeTexture();
    if (!data) return false;
    return LoadFromData(path, data.get(), length, removeBack, smooth, preload, keepAlpha);
}

// Delete leaves the flags alone and only preload is set here, so transparent and smooth keep their
// earlier values. The same holds for CreateGradient.
void CBackground::CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload) {
    Delete();
    m_preload = preload;
    TakeBitmap(CBitmap32::CBitmap32Filled(width, height, colour));
}

void CBackground::CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2,
                                 int32_t kind, bool preload) {
    Delete();
    m_preload = preload;
    TakeBitmap(CBitmap32::CBitmap32Gradient(width, height, colour1, colour2, kind));
}

// The size is taken from the bitmap itself, not from the caller's arguments. The bitmap must not
// be null.
void CBackground::TakeBitmap(std::unique_ptr<CBitmap32> bitmap) {
    m_bitmap = std::move(bitmap);
    m_width = m_bitmap->GetWidth();
    m_height = m_bitmap->GetHeight();
    CreateTexture();
    InitPageEntry();
}

void CBackground::SetAlphaFromBackground(const CBackground& other) {
    // A data-file background has no bitmap until CreateBitmapFromPage has given it one, hence the
    // wording of the message.
    if (!m_bitmap || !other.m_bitmap) {
        ReleaseConsole.Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    m_bitmap->SetAlphaFromBitmap(other.m_bitmap.get());
    CreateTexture();
}

void CBackground::Assign(const CBackground& source) {
    // Delete would otherwise wipe the source before it is copied.
    if (&source == this) return;
    Delete();
    m_width = source.m_width;
    m_height = source.m_height;
    m_transparent = source.m_transparent;
    m_smooth = source.m_smooth;
    m_preload = source.m_preload;
    // An entry in the data image can be shared by pointer. One the source owns dies with the
    // source, so the copy needs its own.
    const bool shared = source.m_pageEntry && !source.m_ownPageEntry;
    if (shared) m_pageEntry = source.m_pageEntry;
    if (source.m_bitmap) m_bitmap = CBitmap32::CBitmap32Copy(*source.m_bitmap);
    // Gives -1 when the source had no bitmap; such a copy draws through the shared entry.
    CreateTexture();
    if (!shared) InitPageEntry();
}

// Reads the page area back, places it at its offset inside the full image and switches the
// background from the shared entry to one of its own. On any false return the background is
// unchanged.
bool CBackground::CreateBitmapFromPage() {
    if (m_bitmap || !m_pageEntry) return false;
    const ZKTPageEntry e = *m_pageEntry;
    if (e.width <= 0 || e.height <= 0) return false;
    std::unique_ptr<uint32_t, ResourceBlockFree> pixels(
        GR_GL_Read_Texture_Pixels(e.texturePage, e.x, e.y, e.width, e.height));
    if (!pixels) return false;
    // A crop narrower than the page area would give a scale of 0: read it at 1.
    const int32_t scale = std::max(1, e.cropWidth / e.width);
    const int32_t w = std::max(1, e.originalWidth / scale);
    const int32_t h = std::max(1, e.originalHeight / scale);
    if (!Image_SizeAllowed(w, h)) return false;
    // Starts at zero, so whatever the page area does not cover has zero in every channel, alpha
    // included.
    std::vector<uint32_t> words(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    const int32_t ox = e.xOffset / scale, oy = e.yOffset / scale;
    for (int32_t row = 0; row < e.height; ++row) {
        const int32_t y = oy + row;
        // Rows, and below columns, that the offset pushes outside the image are skipped; writing
        // them would run past words or into a neighbouring row.
        if (y < 0 || y >= h) continue;
        for (int32_t col = 0; col < e.width; ++col) {
            const int32_t x = ox + col;
            if (x < 0 || x >= w) continue;
            words[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                pixels.get()[static_cast<size_t>(row) * static_cast<size_t>(e.width) +
                             static_cast<size_t>(col)];
        }
    }
    m_bitmap = CBitmap32::FromWords(w, h, words.data());
    // The shared entry must be let go first: InitPageEntry returns at once while an entry is set
    // that the background does not own.
    m_pageEntry = nullptr;
    CreateTexture();
    InitPageEntry();
    // Restores the ratio between page area and image. In the example with scale 2, the new entry
    // has an area of 200 x 150, and its crop and original size go from that back to 400 x 300.
    if (m_ownPageEntry) {
        m_ownPageEntry->cropWidth = static_cast<int16_t>(m_ownPageEntry->cropWidth * scale);
        m_ownPageEntry->cropHeight = static_cast<int16_t>(m_ownPageEntry->cropHeight * scale);
        m_ownPageEntry->originalWidth = m_ownPageEntry->cropWidth;
        m_ownPageEntry->originalHeight = m_ownPageEntry->cropHeight;
    }
    return true;
}

// Replaces the texture by one made from the bitmap. Without a bitmap the id is -1, which is normal
// for a data-file background.
void CBackground::CreateTexture() {
    FreeTexture();
    m_texture = m_bitmap ? GR_Texture_Create_From_Bitmap32(m_bitmap.get()) : -1;
    if (m_texture >= 0 && m_preload) GR_Texture_Preload(m_texture);
}

// Leaves a data-file entry as it is; an own entry is built anew on each call. It copies the
// current texture id, so it belongs after CreateTexture.
void CBackground::InitPageEntry() {
    if (m_pageEntry && !m_ownPageEntry) return;
    auto e = std::make_unique<ZKTPageEntry>();
    // The whole texture is the image: a bitmap of 640 x 480 gives area, crop and original size of
    // 640 x 480 at offset 0. Without a bitmap the stored size is used.
    const auto w = static_cast<int16_t>(m_bitmap ? m_bitmap->GetWidth() : m_width);
    const auto h = static_cast<int16_t>(m_bitmap ? m_bitmap->GetHeight() : m_height);
    *e = ZKTPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(m_texture)};
    // This frees the previous own entry, so m_pageEntry must be pointed at the new one straight
    // after.
    m_ownPageEntry = std::move(e);
    m_pageEntry = m_ownPageEntry.get();
}

// Can be called repeatedly: the id is set to -1 after the texture is freed, and a negative id is
// not freed.
void CBackground::FreeTexture() {
    GR_TextureValue_ReleaseOwner(this);
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    m_texture = -1;
}

// Makes the background empty but keeps the three flags. A data-file entry is only forgotten, since
// its memory belongs to the data image.
void CBackground::Delete() {
    // Values of its texture go stale with the entry they name.
    GR_TextureValue_ReleaseOwner(this);
    FreeTexture();
    m_bitmap.reset();
    m_ownPageEntry.reset();
    m_pageEntry = nullptr;
    m_width = m_height = 0;
    ClearTileSet();
}

bool CBackground::Draw(float x, float y) const {
    return m_pageEntry ? GR_TPE_Draw(m_pageEntry, x, y) : GR_Texture_Draw(m_texture, x, y);
}

bool CBackground::DrawExt(uint32_t colour, float x, float y, float xscale, float yscale,
                          float angle, float alpha) const {
    const float a = angle * kDegreesToRadians;
    return m_pageEntry
               ? GR_TPE_Draw_Ext(m_pageEntry, 0, 0, x, y, xscale, yscale, a, colour, alpha)
               : GR_Texture_Draw_Ext(m_texture, 0, 0, x, y, xscale, yscale, a, colour, alpha);
}

bool CBackground::DrawStretched(uint32_t colour, float x, float y, float width, float height,
                                float alpha) const {
    // Written as a negated test so that a NaN size is refused as well. The test of the
    // background's own size prevents a division by zero below.
    if (!(width > 0 && height > 0) || m_width <= 0 || m_height <= 0) return false;
    // Turns the wanted size into scales: a background 64 wide drawn 160 wide gets an xscale of
    // 2.5.
    return DrawExt(colour, x, y, width / static_cast<float>(m_width),
                   height / static_cast<float>(m_height), 0, alpha);
}

bool CBackground::DrawPart(uint32_t colour, float left, float top, float width, float height,
                           float x, float y, float xscale, float yscale, float alpha) const {
    return m_pageEntry ? GR_TPE_Draw_Part(m_pageEntry, left, top, width, height, x, y, xscale,
                                          yscale, colour, alpha)
                       : GR_Texture_Draw_Part(m_texture, left, top, width, height, x, y, xscale,
                                              yscale, colour, alpha);
}

bool CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                              uint32_t c3, uint32_t c4, float alpha) const {
    // The conversion happens once here, so both branches pass the same angle in radians.
    const float a = angle * kDegreesToRadians;
    return m_pageEntry ? GR_TPE_Draw_General(m_pageEntry, left, top, width, height, x, y, xscale,
                                             yscale, a, c1, c2, c3, c4, alpha)
                       : GR_Texture_Draw_General(m_texture, left, top, width, height, x, y, xscale,
                                                 yscale, a, c1, c2, c3, c4, alpha);
}

bool CBackground::DrawTiled(bool htiled, bool vtiled, uint32_t colour, float x, float y,
                            float xscale, float yscale, float alpha, float areaLeft, float areaTop,
                            float areaWidth, float areaHeight) const {
    return m_pageEntry
               ? GR_TPE_Draw_Tiled(m_pageEntry, 0, 0, x, y, xscale, yscale, htiled, vtiled,
                                   areaLeft, areaTop, areaWidth, areaHeight, colour, alpha)
               : GR_Texture_Draw_Tiled(m_texture, 0, 0, x, y, xscale, yscale, htiled, vtiled,
                                       areaLeft, areaTop, areaWidth, areaHeight, colour, alpha);
}
