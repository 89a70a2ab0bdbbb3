// CSprite: the engine's animated image asset, a sequence of equally sized
// frames with an origin, a bounding box, optional per-pixel collision masks
// and what draws each frame. Kinds: bitmap sprites (frames on texture pages of
// the data file, or bitmaps made at run time), vector sprites and skeleton
// sprites (driven by the skeleton module).
//
// Page entries are borrowed or owned. Borrowed entries are the "TPAG" records
// of the loaded data image: the sprite only points at them and has no frame
// bitmaps. Owned entries are made for frames held as bitmaps, one per frame
// texture, and freed with the sprite.
//
// Masks are one byte per pixel, width x height bytes in rows of width, 1
// solid and 0 empty. A frame's mask is the mask at frame modulo the mask
// count, so one mask may serve every frame. A data-file sprite keeps its
// masks bit-packed in the image (rows of (width + 7) / 8 bytes, leftmost
// pixel in the most significant bit) until the first precise test unpacks
// them.
//
// Sections of the implementation: the record and textures (sprite.cpp), the
// "SPRT" record (sprite_load.cpp), masks and boxes (sprite_masks.cpp), precise
// collisions (sprite_precise.cpp), frames from images (sprite_frames.cpp),
// drawing (sprite_draw.cpp); the table is sprite_table.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/bitmap32.h"
#include "engine/graphics/page_entry.h"
#include "engine/runtime/zk_rect.h"

class CDataView;
class IBitmap;
struct SwfData;
class TBitmap;

// A skeleton sprite's skeleton data and atlas: the skeleton module's
// (engine/effects/skeleton), owned by its sprite.
class CSkeletonSprite;

// What sprite loading and drawing ask of the skeleton module, filled in when
// it is installed; without it a skeleton sprite has no skeleton and draws
// nothing.
struct CSkeletonSpriteHooks {
    // A record's scrambled texts and page image (PNG) with its size, the
    // lengths already checked against the chunk: always a skeleton sprite,
    // valid or not.
    CSkeletonSprite* (*loadFromData)(const uint8_t* json, size_t jsonLength, const uint8_t* atlas,
                                     size_t atlasLength, const uint8_t* texture,
                                     size_t textureLength, int32_t width,
                                     int32_t height) = nullptr;
    // A ".json" file with its ".atlas": a valid skeleton sprite, else null.
    CSkeletonSprite* (*loadFromFile)(const char* path) = nullptr;
    void (*free)(CSkeletonSprite* sprite) = nullptr;
    void (*draw)(CSkeletonSprite* sprite, int32_t frame, uint32_t colour, float x, float y,
                 float xscale, float yscale, float angle, float alpha) = nullptr;
};
extern CSkeletonSpriteHooks SkeletonSpriteHooks;

struct SkeletonSpriteFree {
    void operator()(CSkeletonSprite* sprite) const;
};
using SkeletonSpritePtr = std::unique_ptr<CSkeletonSprite, SkeletonSpriteFree>;

enum : int32_t {
    SPRITE_KIND_BITMAP = 0,
    SPRITE_KIND_VECTOR = 1,
    SPRITE_KIND_SKELETON = 2,
};
enum : int32_t {
    BBOX_MODE_AUTOMATIC = 0,
    BBOX_MODE_FULL = 1,
    BBOX_MODE_MANUAL = 2,
};
// Shapes of sprite_collision_mask.
enum : int32_t {
    MASK_KIND_PRECISE = 0,
    MASK_KIND_RECTANGLE = 1,
    MASK_KIND_ELLIPSE = 2,
    MASK_KIND_DIAMOND = 3,
};
// The frame count of a skeleton sprite: its frames are the animation's.
constexpr int32_t kSkeletonFrameCount = 2147483647;

using CMask = std::vector<uint8_t>;

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    int32_t GetCount() const { return m_numb; }
    bool HasPageEntries() const { return !m_ppTPE.empty(); }
    // Whether frame bitmaps are what the frames are drawn from (no page
    // entries, or entries of its own).
    bool FramesAreBitmaps() const { return !HasPageEntries() || m_ownsPageEntries; }

    // --- The record (sprite.cpp) ---------------------------------------------
    // Releases everything the sprite holds and restores the defaults; the
    // rotated-rectangle flag, separate masks, the bounding radius, the owned
    // page-entry count, stored masks, playback and the vector flag stay.
    void Clear();
    // What draws a frame (frame taken modulo the count, negative wrapped
    // into range): its page entry (null without page entries, or for an
    // entry the data file left out) and its texture (-1 without textures). A
    // vector sprite or one without frames has neither.
    const ZKTPageEntry* GetFramePageEntry(int32_t frame) const;
    int32_t GetFrameTexture(int32_t frame) const;
    // The frame's visible part; all zero for a frame out of range.
    tagZKRECT GetFrameBounds(int32_t frame) const;
    // A new 32-bit image of a frame bitmap; null out of range or without
    // bitmaps.
    std::unique_ptr<TBitmap> GetFrameBitmap32(int32_t frame) const;
    void InitTextures();
    void InitPageEntries();
    void FreeTextures();

    // --- The "SPRT" record (sprite_load.cpp) ---------------------------------
    // Fills the sprite from the record at an image offset of the view's chunk.
    // False, with the view's error naming the field, for a record that does
    // not fit its chunk or holds impossible values.
    bool LoadFromChunk(CDataView& view, uint32_t record, bool secondGeneration);

    // --- Vector sprites (sprite_vector.cpp) ----------------------------------
    // Parses a vector block of at most length bytes into the sprite's
    // dictionary, timeline and masks; false with *error for a malformed block.
    bool LoadVectorData(const uint8_t* block, size_t length, int32_t xorigin, int32_t yorigin,
                        std::string* error);
    // A ".zks" file of the save area or the bundle; false when it is found
    // nowhere or is malformed.
    bool LoadVectorFile(const char* name, int32_t xorigin, int32_t yorigin);
    void FreeVectorData();
    // collision_shape: whether (px, py) lies in a filled triangle of the shape
    // item with that id placed at (x, y).
    bool ShapeCollision(int32_t shapeId, float x, float y, float angle, float xscale, float yscale,
                        float px, float py) const;
    const SwfData* VectorData() const { return m_vectorData.get(); }
    // One frame (vector_draw.cpp); nothing without a dictionary and timeline.
    void DrawVector(int32_t frame, uint32_t colour, float xorigin, float yorigin, float x, float y,
                    float xscale, float yscale, float angle, float alpha) const;
    // draw_shape: shape id -1 begins a group of calls, -2 ends it; at most
    // 256 masks are queued, further ones are refused with a log line.
    void DrawShape(int32_t shapeId, int32_t depth, int32_t clipDepth, uint32_t colour,
                   uint32_t colour2, float x, float y, float xscale, float yscale, float angle,
                   float alpha) const;

    // --- Masks and boxes (sprite_masks.cpp) ----------------------------------
    void UnpackStoredMasks();
    void BuildAlphaMasks();
    void SetPrecise(bool precise);
    void SetBoundingBoxMode(int32_t mode);
    void SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void ComputeBounds();
    void SetCollisionMask(bool separate, int32_t mode, const tagZKRECT& box, int32_t kind,
                          uint32_t tolerance);
    void FillMask(const CMask* previous, CMask* mask, const CBitmap32& frame, int32_t kind,
                  uint32_t tolerance) const;
    void FreeMasks();
    // The mask of a frame (modulo the mask count), null when none is built.
    const CMask* FrameMask(int32_t frame) const;

    // --- Precise collisions (sprite_precise.cpp) -----------------------------
    // box: the instance's box (world pixels, inclusive); x, y its position;
    // angles in degrees.
    bool PointCollision(int32_t frame, const tagZKRECT& box, int32_t x, int32_t y, int32_t px,
                        float xscale, float yscale, float angle, int32_t py);
    bool RectangleCollision(int32_t frame, const tagZKRECT& box, int32_t x, int32_t y,
                            const tagZKRECT& rect, float xscale, float yscale, float angle);
    bool EllipseCollision(int32_t frame, const tagZKRECT& box, int32_t x, int32_t y,
                          const tagZKRECT& rect, float xscale, float yscale, float angle);
    // The caller passes x1 <= x2.
    bool LineCollision(int32_t frame, const tagZKRECT& box, int32_t x, int32_t y, int32_t x1,
                       float xscale, float yscale, float angle, int32_t y1, int32_t x2, int32_t y2);

    // --- Frames from images (sprite_frames.cpp) ------------------------------
    // path: a name looked up in the save area, then the bundle.
    bool LoadFromFile(const char* name, int32_t count, bool precise, bool transparent, bool smooth,
                      bool preload, int32_t xorigin, int32_t yorigin, bool keepAlpha);
    bool LoadFromJPEG(const uint8_t* data, size_t length, int32_t count, bool precise,
                      bool transparent, bool smooth, int32_t xorigin, int32_t yorigin,
                      bool keepAlpha);
    bool LoadFromGIF(const uint8_t* data, size_t length, int32_t count, bool precise,
                     bool transparent, bool smooth, int32_t xorigin, int32_t yorigin,
                     bool keepAlpha);
    bool LoadFromPNG(const uint8_t* data, size_t length, int32_t count, bool precise,
                     bool transparent, bool smooth, int32_t xorigin, int32_t yorigin,
                     bool keepAlpha);
    bool LoadFromPixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t count,
                        bool precise, bool transparent, bool smooth, int32_t xorigin,
                        int32_t yorigin, bool keepAlpha);
    // The strip's frames (the load options of the TBitmap forms applied to
    // the whole strip first) made the sprite's by TakeFrames; none for a
    // missing or invalid picture.
    void LoadFromBitmap32(std::unique_ptr<CBitmap32> whole, int32_t count, bool precise,
                          bool transparent, bool smooth, int32_t xorigin, int32_t yorigin,
                          bool keepAlpha);
    // Clears the sprite and makes it these frames (one size), or leaves it
    // without frames after a console line when there are none; then the
    // rebuild.
    void TakeFrames(std::vector<std::unique_ptr<CBitmap32>> frames, bool precise, bool transparent,
                    bool smooth, int32_t xorigin, int32_t yorigin);
    void CreateFromBitmap(IBitmap* image, bool precise, bool transparent, bool smooth, bool preload,
                          int32_t xorigin, int32_t yorigin, bool keepAlpha);
    void AddFrameFromBitmap(IBitmap* image, bool transparent, bool smooth, bool keepAlpha);
    void Merge(const CSprite& source);
    void SetAlphaFromSprite(const CSprite& source);
    void Assign(const CSprite& source);
    bool ReadBackFrames();
    // Textures, page entries, bounds and alpha masks made again after the
    // frames changed.
    void Rebuild();

    // --- Drawing (sprite_draw.cpp) -------------------------------------------
    // Frames are taken modulo the frame count; colours 0xBBGGRR (-1 white in
    // the simple forms); angles in degrees; alpha 0..1. A drawing the back end
    // refuses prints "Error attempting to draw sprite <name>".
    void DrawStretched(int32_t frame, uint32_t colour, float x, float y, float width, float height,
                       float alpha);
    void DrawPart(int32_t frame, uint32_t colour, float left, float top, float width, float height,
                  float x, float y, float xscale, float yscale, float alpha);
    void DrawGeneral(int32_t frame, float left, float top, float width, float height, float x,
                     float y, float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha);
    void DrawTiled(int32_t frame, uint32_t colour, float x, float y, float xscale, float yscale,
                   bool htiled, bool vtiled, float areaLeft, float areaTop, float areaWidth,
                   float areaHeight, float alpha);
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3,
                 float x4, float y4, float alpha);
    // DrawTiled of a vector sprite: one DrawVector per tile; nothing for a
    // scale of 0.
    void DrawVectorTiled(int32_t frame, uint32_t colour, float x, float y, float xscale,
                         float yscale, bool htiled, bool vtiled, float areaLeft, float areaTop,
                         float areaWidth, float areaHeight, float alpha) const;

    int32_t m_bboxmode = BBOX_MODE_AUTOMATIC;
    tagZKRECT m_bbox = {0, 0, 0, 0};
    int32_t m_numb = 0;  // frame count
    int32_t m_width = 1;
    int32_t m_height = 1;
    int32_t m_xorigin = 0;
    int32_t m_yorigin = 0;
    int32_t m_boundingRadius = 0;
    bool m_precise = true;
    bool m_rotatedRect = false;
    bool m_masksBuilt = false;
    bool m_transparent = true;
    bool m_smooth = false;
    bool m_preload = true;
    bool m_separateMasks = true;
    bool m_ownsPageEntries = false;
    int32_t m_ownedPageEntryCount = 0;
    std::vector<CMask> m_masks;
    std::vector<std::unique_ptr<CBitmap32>> m_bitmaps;
    std::vector<int32_t> m_textures;
    // One per frame; borrowed from the data image, or pointing into
    // m_ownedEntries.
    std::vector<const ZKTPageEntry*> m_ppTPE;
    std::vector<ZKTPageEntry> m_ownedEntries;
    SkeletonSpritePtr m_pSkeletonSprite;
    const char* m_pName = nullptr;  // the table's copy
    int32_t m_index = 0;
    int32_t m_storedMaskCount = 0;
    const uint8_t* m_storedMaskData = nullptr;  // in the data image, checked at load
    float m_playbackSpeed = 30.0f;
    int32_t m_playbackSpeedType = 0;  // 0 frames per second, 1 per game frame
    int32_t m_kind = SPRITE_KIND_BITMAP;
    bool m_vectorFromDataFile = false;
    std::unique_ptr<SwfData> m_vectorData;

    // The frame modulo the frame count, negative remainders moved into range;
    // -1 without frames.
    int32_t WrapFrame(int32_t frame) const;
};

// Do two instances' solid pixels meet: each sprite with its frame, its
// instance's box (world pixels, inclusive), position, scales and angle
// (degrees). False when either sprite is null or has no frames; a sprite
// without built masks counts every pixel of its frame as solid.
bool PreciseCollision(CSprite* sprite1, int32_t frame1, const tagZKRECT& box1, int32_t x1,
                      int32_t y1, CSprite* sprite2, float xscale1, float yscale1, float angle1,
                      float xscale2, float yscale2, float angle2, int32_t frame2,
                      const tagZKRECT& box2, int32_t x2, int32_t y2);

// draw_self, draw_sprite_ext and instances' default drawing: culled by the
// bounding radius times the larger scale (not in 3D mode, not skeletons).
void SpriteDraw(CSprite* sprite, int32_t frame, uint32_t colour, float x, float y, float xscale,
                float yscale, float angle, float alpha);
// draw_sprite: unscaled at (x, y) less the origin, culled by the radius.
void SpriteDrawSimple(CSprite* sprite, int32_t frame, float x, float y);

// A box from vector bounds in pixels, each side truncated toward zero (a
// side beyond an int32, or NaN, gives the most negative one).
tagZKRECT Sprite_VectorBox(float xmin, float ymin, float xmax, float ymax);

// value - floor(value / period) x period when the period is above 0, else
// the value (single precision).
float WrapFloat(float value, float period);
// The sprite's bounding radius for its size and origin: the distance to the
// farthest frame corner, rounded up.
int32_t Sprite_BoundingRadius(int32_t width, int32_t height, int32_t xorigin, int32_t yorigin);
