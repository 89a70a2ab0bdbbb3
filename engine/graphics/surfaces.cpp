// Sections: [table] [targets] [drawing] [pixels and copies]
#include "engine/graphics/surfaces.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "platform/video/gl_dispatch.h"

// Keeps the surface table, moves GL drawing between the window and surfaces, and draws, reads and
// copies them. A record ties an id to a texture handle and a size; the drawers look it up and hand
// the handle to the texture code. Setting slot 0 pushes the view and the four slots as a level and
// a reset pops it, so callers must pair the two. Quads wait in the batcher, so a change of target,
// a pixel read or a copy flushes it first. Freeing or resizing a surface takes it out of the slots
// and levels before its texture goes.
CSurfaces Surfaces;

// [table] ---------------------------------------------------------------------

namespace {

// A non-fatal error through the error report (the console without one).
void ReportError(const char* message) {
    if (RuntimeErrors.sink.raise)
        RuntimeErrors.sink.raise(message, false);
    else
        ErrorConsole.Output("%s\n", message);
}

// Null for an id without a record. The pointer stays good while other ids are added, since
// unordered_map does not move its elements, but not past the erase of its own id.
SurfaceRecord* Find(int32_t id) {
    const auto it = Surfaces.table.find(id);
    return it == Surfaces.table.end() ? nullptr : &it->second;
}

// In a target slot now or in a level a reset would bring back.
bool Targeted(int32_t id) {
    const CSurfaces& s = Surfaces;
    for (int32_t slot : s.slots)
        if (slot == id) return true;
    // Words 10 to 13 of a level are the slots GR_Surface_Set_Target saved there; the two layouts
    // must change together.
    for (int32_t at = 0; at + kSurfaceLevelWords <= s.length; at += kSurfaceLevelWords)
        for (int i = 10; i < 14; ++i)
            if (static_cast<int32_t>(s.stack[at + i]) == id) return true;
    return false;
}

// Pops target levels until the surface is no longer a target, so freeing a
// surface deep in the stack leaves no level that would bind it again.
void Untarget(int32_t id) {
    // With 5 set and then 7, the top level holds 5 in its saved slots. Untarget(5) pops that
    // level, which makes 5 current again, then pops the next, which brings back -1. A reset that
    // fails ends the loop, and the slots are cleared by hand below.
    while (Targeted(id) && Surfaces.length > 0 && GR_Surface_Reset_Target()) {
    }
    for (int32_t& s : Surfaces.slots)
        if (s == id) s = -1;
}

// A negative id asks for a new record; any other must already have one, which gets a new texture.
// The old handle is overwritten without being freed, so a caller that passes an id releases it
// first, as GR_Surface_Resize does through GR_Surface_Free_Content. Returns the id, or -1.
int32_t CreateWith(int32_t width, int32_t height, int32_t id, int32_t flag, int32_t type) {
    CSurfaces& s = Surfaces;
    if (id < 0) {
        while (s.table.count(s.nextId)) ++s.nextId;
        id = s.nextId++;
        // The record goes in before its texture exists, with handle -1 and no size; the failure
        // path below erases it again.
        s.table[id] = SurfaceRecord{id, -1, 0, 0};
    } else if (!Find(id)) {
        return -1;
    }
    const int32_t handle = GR_Texture_Create(width, height, true, flag, type);
    if (width > 0 && height > 0 && GR_Texture_Get(handle)) {
        SurfaceRecord& r = s.table[id];
        r.texture = handle;
        r.width = width;
        r.height = height;
        // The application surface's size is held a second time, because the size getters answer
        // from that copy. Both must be written together.
        if (id == s.applicationSurface) {
            s.applicationWidth = width;
            s.applicationHeight = height;
        }
        return id;
    }
    // The record goes even when the caller passed its id, so a resize that fails here ends the
    // surface instead of leaving an empty one.
    GR_Texture_Free(handle);
    s.table.erase(id);
    if (id == s.applicationSurface) s.applicationWidth = s.applicationHeight = 1;
    return -1;
}

GLTexture* TextureOf(int32_t id) {
    const SurfaceRecord* r = Find(id);
    return r ? GR_Texture_Get(r->texture) : nullptr;
}

}  // namespace

// Flag 0 and type 4 also apply when a resize remakes the texture, whatever the surface was first
// made with.
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id) {
    return CreateWith(width, height, id, 0, 4);
}

int32_t GR_Surface_Create_Special(int32_t width, int32_t height, int32_t id, int32_t type) {
    return CreateWith(width, height, id, 1, type);
}

bool GR_Surface_Exists(int32_t id) {
    return Find(id) != nullptr;
}

// The application surface answers from its own copy of the size, without a table lookup. Any other
// id without a record gives -1.
int32_t GR_Surface_Get_Width(int32_t id) {
    if (id == Surfaces.applicationSurface) return Surfaces.applicationWidth;
    const SurfaceRecord* r = Find(id);
    return r ? r->width : -1;
}

int32_t GR_Surface_Get_Height(int32_t id) {
    if (id == Surfaces.applicationSurface) return Surfaces.applicationHeight;
    const SurfaceRecord* r = Find(id);
    return r ? r->height : -1;
}

int32_t GR_Surface_Get_Texture(int32_t id) {
    const SurfaceRecord* r = Find(id);
    return r ? r->texture : -1;
}

// The application surface stays unless force is set. Order matters: queued quads may still sample
// the texture, so they are flushed first; the surface then leaves the target stack, so that no
// reset binds it again; the texture and the record go last.
void GR_Surface_Free(int32_t id, bool force) {
    if (id == Surfaces.applicationSurface && !force) return;
    SurfaceRecord* r = Find(id);
    if (!r) return;
    GR_Batch_Flush();
    Untarget(id);
    GR_Texture_Free(r->texture);
    Surfaces.table.erase(id);
}

// Empties the surface but keeps its record, so the id still exists, with handle -1 and size 0 by
// 0, ready for CreateWith to fill again. The application surface reports 1 by 1 meanwhile.
bool GR_Surface_Free_Content(int32_t id) {
    SurfaceRecord* r = Find(id);
    if (!r) return false;
    GR_Batch_Flush();
    Untarget(id);
    GR_Texture_Free(r->texture);
    r->texture = -1;
    r->width = r->height = 0;
    if (id == Surfaces.applicationSurface)
        Surfaces.applicationWidth = Surfaces.applicationHeight = 1;
    return true;
}

bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height) {
    // To the size it has, a surface whose texture is what a new one would
    // be is cleared as a new one starts instead: the same picture, without
    // new GL objects (a game may ask for the size it has at every step).
    if (SurfaceRecord* r = Find(id); r && r->width == width && r->height == height) {
        // Matching size is not enough to keep the texture: a special format, another depth setting
        // or mipmaps would differ from what GR_Surface_Create makes, so those are remade below.
        GLTexture* t = GR_Texture_Get(r->texture);
        if (t && t->renderTarget && t->format == kGLFormatRGBA8888 &&
            t->depth == TextureTable.surfaceDepth && !(t->flags & kGLTexMipmapped)) {
            GR_Batch_Flush();
            // Remaking the surface would end its use as a target, so the short way does the same.
            // If the clear fails, control falls through to the full remake.
            Untarget(id);
            if (GLTexture_ClearTarget(t)) return true;
        }
    }
    // False here means the id has no record. After it the record is empty, which is what lets the
    // create below overwrite its handle without losing a texture.
    if (!GR_Surface_Free_Content(id)) return false;
    return GR_Surface_Create(width, height, id) >= 0;
}

void GR_Surface_Free_All() {
    std::vector<int32_t> ids;
    for (const auto& [id, r] : Surfaces.table) ids.push_back(id);
    // Works from a copy of the ids, so no table iterator is held across the calls. nextId is left
    // alone: surfaces made later do not take over the ids handed out before.
    for (int32_t id : ids) {
        Untarget(id);
        GR_Texture_Free(Surfaces.table[id].texture);
    }
    Surfaces.table.clear();
    Surfaces.applicationSurface = kApplicationSurfaceNone;
}

// Unlike GR_Surface_Free_All, this also starts nextId at 0 again, so old ids can come back, and it
// drops the target stack without popping it.
void GR_Surface_Reset() {
    Surfaces = CSurfaces{};
}

GLuint GR_Application_Surface_Framebuffer() {
    // kApplicationSurfaceNone is negative as an int32_t and records have ids from 0 up, so without
    // an application surface the lookup finds nothing. The 0 returned is also GL's name for the
    // window's framebuffer.
    const GLTexture* t = TextureOf(Surfaces.applicationSurface);
    return t ? t->framebuffer : 0;
}

// [targets] -------------------------------------------------------------------

CSurfaceHooks SurfaceHooks;

namespace {

// A target's view: in the layer format through the room drawing camera.
void SetTargetView(float x, float y, float w, float h, float angle) {
    // The hook is called only in the new mode and may decline by returning false; in each other
    // case the view area is set directly.
    if (GraphicsDevice.newMode && SurfaceHooks.viewCamera &&
        SurfaceHooks.viewCamera(x, y, w, h, angle))
        return;
    GR_D3D_Set_View_Area(x, y, w, h, angle);
}

}  // namespace

// Slot 0 is the main target: setting it saves the present view and slots as a level and fits the
// view to the surface. Slots 1 to 3 are attached beside it without a level of their own; they are
// saved with the next push of slot 0 and put back by the matching reset.
bool GR_Surface_Set_Target(int32_t slot, int32_t id) {
    CSurfaces& s = Surfaces;
    if (slot < 0 || slot > 3) return false;
    // Quads already queued belong to the old target and must reach it before the binding changes.
    if (id != s.slots[slot]) {
        if (!GraphicsDevice.initialised) return false;
        GR_Batch_Flush();
    }
    const SurfaceRecord* r = Find(id);
    GLTexture* texture = r ? GR_Texture_Get(r->texture) : nullptr;
    // The bound works out as 512 - 28 + 12 = 496. Pushes at lengths 0, 14 and so on to 490 are
    // taken, 36 in all, which leaves 504; one more would need words 504 to 517 of a 512-word
    // stack. The test holds for slots 1 to 3 as well, although they push nothing.
    if (!texture || s.length > kSurfaceStackWords - 2 * kSurfaceLevelWords + 12) return false;
    if (slot > 0) {
        if (s.slots[slot] == id) return true;
        s.slots[slot] = id;
        return GR_GL_Attach_Surface(slot, texture);
    }
    const CViewport& v = Viewport;
    // Saved before anything below changes the view. GR_Surface_Reset_Target reads the same word
    // positions back.
    uint32_t* level = s.stack + s.length;
    const int32_t words[4] = {v.x, v.y, v.width, v.height};
    for (int i = 0; i < 4; ++i) level[i] = static_cast<uint32_t>(words[i]);
    const float area[5] = {v.areaX, v.areaY, v.areaWidth, v.areaHeight, v.areaAngle};
    // The floats are stored as their bits, so fractions and the angle come back exactly.
    for (int i = 0; i < 5; ++i) level[4 + i] = RenderStateBits(area[i]);
    level[9] = MatrixState.ortho ? 1 : 0;
    for (int i = 0; i < 4; ++i) level[10 + i] = static_cast<uint32_t>(s.slots[i]);
    s.length += kSurfaceLevelWords;
    // Setting the target already in place still leaves its level, because the caller will make a
    // reset for it; GL and the view stay as they are.
    if (s.slots[0] == id) return true;
    // A refused push or attach leaves no level behind, so the stack stays
    // balanced with the caller's resets.
    if (!GR_GL_Begin_Surface_Target()) {
        s.length -= kSurfaceLevelWords;
        ReportError(
            "surface stack is full - ensure surface_reset_target() is called for each "
            "surface_set_target().");
        return false;
    }
    // The begin has already succeeded here, so its GL level has to be popped along with the words.
    if (!GR_GL_Attach_Surface(0, texture)) {
        GR_GL_Pop_Render_Target();
        s.length -= kSurfaceLevelWords;
        return false;
    }
    // Viewport and view area both take the surface's size, so one unit of drawing is one pixel,
    // with (0, 0) at a corner and no turn.
    GR_D3D_Set_View_Port(0, 0, r->width, r->height);
    SetTargetView(0, 0, static_cast<float>(r->width), static_cast<float>(r->height), 0);
    s.slots[0] = id;
    GR_D3D_Invalidate_View_Bounds();
    return true;
}

// Pops one level. With none left it clears slot 0 and returns false, which is also how the loop in
// Untarget ends. A false from the device or from GL further down leaves the level on the stack.
bool GR_Surface_Reset_Target() {
    CSurfaces& s = Surfaces;
    if (s.length < kSurfaceLevelWords) {
        s.slots[0] = -1;
        return false;
    }
    const uint32_t* level = s.stack + s.length - kSurfaceLevelWords;
    // A push of the target already set made no GL begin, so when the slots match there is no GL
    // end to make and the batch can go on filling.
    bool changed = false;
    for (int i = 0; i < 4; ++i)
        changed = changed || s.slots[i] != static_cast<int32_t>(level[10 + i]);
    if (changed) {
        if (!GraphicsDevice.initialised) return false;
        GR_Batch_Flush();
        if (!GR_GL_End_Surface_Target()) return false;
    }
    for (int i = 0; i < 4; ++i) s.slots[i] = static_cast<int32_t>(level[10 + i]);
    MatrixState.ortho = level[9] != 0;
    const int32_t vp[4] = {static_cast<int32_t>(level[0]), static_cast<int32_t>(level[1]),
                           static_cast<int32_t>(level[2]), static_cast<int32_t>(level[3])};
    // Copied out before the length drops, since from then on the level's words are free for the
    // next push.
    float area[5];
    for (int i = 0; i < 5; ++i) area[i] = RenderStateFloat(level[4 + i]);
    s.length -= kSurfaceLevelWords;
    // Back on the window during the GUI events: the GUI's own transform, not
    // the view saved with the level.
    if (s.length == 0 && SurfaceHooks.guiDrawing && SurfaceHooks.guiDrawing()) {
        if (SurfaceHooks.guiProjection) SurfaceHooks.guiProjection();
        if (changed) GR_D3D_Invalidate_View_Bounds();
        return true;
    }
    // With the slots unchanged the push had not touched the viewport or the view, so there is
    // nothing to put back.
    if (changed) {
        GR_D3D_Set_View_Port(vp[0], vp[1], vp[2], vp[3]);
        SetTargetView(area[0], area[1], area[2], area[3], area[4]);
        GR_D3D_Invalidate_View_Bounds();
    }
    return true;
}

// [drawing] -------------------------------------------------------------------

bool GR_Surface_Draw(int32_t id, float x, float y) {
    const SurfaceRecord* r = Find(id);
    return r && GR_Texture_Draw(r->texture, x, y);
}

bool GR_Surface_Draw_Ext(int32_t id, uint32_t colour, float x, float y, float xscale, float yscale,
                         float angle, float alpha) {
    // The origin is (0, 0), so scaling and turning happen about the surface's top-left corner at
    // (x, y). The texture code wants radians: 90 degrees becomes about 1.5708.
    const SurfaceRecord* r = Find(id);
    return r && GR_Texture_Draw_Ext(r->texture, 0, 0, x, y, xscale, yscale,
                                    angle * 3.14159265358979f / 180.0f, colour, alpha);
}

bool GR_Surface_Draw_Stretched(int32_t id, uint32_t colour, float x, float y, float w, float h,
                               float alpha) {
    const SurfaceRecord* r = Find(id);
    // The size test also guards the divisions below, since a surface whose content was freed has
    // width and height 0. A 640-wide surface drawn 320 wide gets a scale of 0.5.
    if (!r || w <= 0 || h <= 0 || r->width <= 0 || r->height <= 0) return false;
    return GR_Texture_Draw_Ext(r->texture, 0, 0, x, y, w / static_cast<float>(r->width),
                               h / static_cast<float>(r->height), 0, colour, alpha);
}

bool GR_Surface_Draw_Part(int32_t id, uint32_t colour, float left, float top, float w, float h,
                          float x, float y, float xscale, float yscale, float alpha) {
    // A missing surface is reported here, where the other drawers in this section just return
    // false.
    const SurfaceRecord* r = Find(id);
    if (!r) {
        ReportError("Trying to use non-existing surface.");
        return false;
    }
    return GR_Texture_Draw_Part(r->texture, left, top, w, h, x, y, xscale, yscale, colour, alpha);
}

// A part with a colour per corner, scaled and turned about (x, y); the
// angle in degrees.
bool GR_Surface_Draw_General(int32_t id, float left, float top, float w, float h, float x, float y,
                             float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                             uint32_t c3, uint32_t c4, float alpha) {
    const SurfaceRecord* r = Find(id);
    return r && GR_Texture_Draw_General(r->texture, left, top, w, h, x, y, xscale, yscale,
                                        angle * 3.14159265358979f / 180.0f, c1, c2, c3, c4, alpha);
}

bool GR_Surface_Draw_Tiled(int32_t id, uint32_t colour, float x, float y, float xscale,
                           float yscale, float areaWidth, float areaHeight, float alpha) {
    // The zeros before the area size are its left and top edge, so tiles also fill the area to the
    // left of and above (x, y).
    const SurfaceRecord* r = Find(id);
    return r && GR_Texture_Draw_Tiled(r->texture, 0, 0, x, y, xscale, yscale, true, true, 0, 0,
                                      areaWidth, areaHeight, colour, alpha);
}

// [pixels and copies] ---------------------------------------------------------

uint8_t* GR_GL_Read_Surface_Pixels(GLTexture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The rectangle must lie wholly inside the texture; callers with a looser one clip it first,
    // as GR_Surface_Grab_Pixels does. The sums are 64-bit because x + w could overflow 32 bits.
    if (!t || !t->framebuffer || w < 1 || h < 1 || x < 0 || y < 0 || int64_t{x} + w > t->width ||
        int64_t{y} + h > t->height)
        return nullptr;
    GR_Batch_Flush();
    auto* out = static_cast<uint8_t*>(VT_ALLOC(static_cast<size_t>(w) * h * 4));
    if (!out) return nullptr;
    // A row is w * 4 bytes and so a multiple of 4 already: GL adds no padding and the block is
    // exactly w * h * 4 bytes.
    vtgl::PixelStorei(GL_PACK_ALIGNMENT, 4);
    vtgl::Flush();
    GR_GL_Bind_Framebuffer(t->framebuffer);
    vtgl::Flush();
    vtgl::ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // Drawing goes on into the framebuffer that was current before the read.
    GR_GL_Bind_Framebuffer(GLTextures.currentFramebuffer);
    return out;
}

std::vector<uint8_t> GR_Surface_Grab_Pixels(int32_t id, int32_t x, int32_t y, int32_t w,
                                            int32_t h) {
    std::vector<uint8_t> out;
    // At 4 bytes a pixel, 2^26 pixels is a 256 MiB block. The product is taken in 64 bits so that
    // it cannot wrap below the limit.
    if (!GraphicsDevice.initialised || w < 1 || h < 1 || int64_t{w} * h > (int64_t{1} << 26))
        return out;
    GR_Batch_Flush();
    GLTexture* t = TextureOf(id);
    if (!t) return out;
    // Zeroed at full size up front, so whatever the read does not cover, all of it if the read
    // fails, stays transparent black.
    out.assign(static_cast<size_t>(w) * h * 4, 0);
    if (x < 0 || y < 0 || int64_t{x} + w > t->width || int64_t{y} + h > t->height)
        DebugConsole.Output(
            "Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x,
            y, w, h);
    // The part of the rectangle inside the texture.
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The sum is 64-bit; after the minimum with the texture's width it fits 32 bits again.
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{x} + w, t->width));
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{y} + h, t->height));
    if (x1 <= x0 || y1 <= y0) return out;
    uint8_t* block = GR_GL_Read_Surface_Pixels(t, x0, y0, x1 - x0, y1 - y0);
    if (!block) return out;
    const size_t row = static_cast<size_t>(x1 - x0) * 4;
    // Rows keep the order they were read in. For x = -2, y = 0, w = 4, h = 1 on a wide surface, x0
    // is 0 and x1 is 2, so 8 bytes land at byte (0 * 4 + 2) * 4 = 8, after two transparent pixels.
    for (int32_t r = y0; r < y1; ++r)
        std::memcpy(out.data() + (static_cast<size_t>(r - y) * w + (x0 - x)) * 4,
                    block + static_cast<size_t>(r - y0) * row, row);
    VT_FREE(block);
    return out;
}

void GR_GL_Copy_Surface(GLTexture* dst, int32_t dx, int32_t dy, GLTexture* src, int32_t sx,
                        int32_t sy, int32_t w, int32_t h) {
    // Sampling a texture while drawing into it is undefined in GL, so a copy within one surface is
    // refused. The source size is a divisor below.
    if (!dst || !src || !dst->framebuffer || src == dst || src->width <= 0 || src->height <= 0)
        return;
    GR_Batch_Flush();
    // The copy is a quad drawn under its own projection, so the matrices, the orthographic flag
    // and the orientation are saved here and put back at the end.
    float world[16], view[16], projection[16];
    std::memcpy(world, MatrixState.slots[kMatrixWorld], sizeof world);
    std::memcpy(view, MatrixState.slots[kMatrixView], sizeof view);
    std::memcpy(projection, MatrixState.slots[kMatrixProjection], sizeof projection);
    const bool ortho = MatrixState.ortho;
    // Bound past GLTextures.currentFramebuffer, which keeps naming the caller's target for the
    // rebind on the last line.
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, dst->framebuffer);
    const int32_t orientation = GLRenderState.orientation;
    GLRenderState.orientation = -1;
    GR_D3D_Set_Projection_Ortho(0, 0, static_cast<float>(dst->width),
                                static_cast<float>(dst->height), 0);
    vtgl::Viewport(0, 0, dst->width, dst->height);
    vtgl::Scissor(0, 0, dst->width, dst->height);
    const float corners[8] = {static_cast<float>(dx),     static_cast<float>(dy),
                              static_cast<float>(dx + w), static_cast<float>(dy),
                              static_cast<float>(dx + w), static_cast<float>(dy + h),
                              static_cast<float>(dx),     static_cast<float>(dy + h)};
    // Source pixels become texture coordinates: sx = 64 and w = 128 of a 256-wide source give 0.25
    // to 0.75.
    const float sw = static_cast<float>(src->width), sh = static_cast<float>(src->height);
    GR_Texture_Draw_Rect_UV(src, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, corners,
                            sx / sw, sy / sh, (sx + w) / sw, (sy + h) / sh);
    // The quad is still only queued; it must be drawn while the destination, its viewport and the
    // temporary projection are in force.
    GR_Batch_Flush();
    GLRenderState.orientation = orientation;
    GR_D3D_Set_Matrices(world, view, projection);
    MatrixState.ortho = ortho;
    GR_GL_Restore_Viewport();
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, GLTextures.currentFramebuffer);
}
