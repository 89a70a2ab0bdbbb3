// Surfaces: creating, resizing and freeing them, drawing into them (the
// target stack) and drawing them, reading pixels, saving PNG files and
// copying rectangles between them. The renderer keeps the table and the
// stack (engine/graphics/surfaces.h); every built-in tolerates an id that no
// longer exists through the existence test.
//
// The application surface is one of them, with two differences: a resize
// waits for the next room drawing (the frame drawn keeps one size) and
// surface_free leaves it alone.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/game_header.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/gl_caps.h"
#include "engine/graphics/png_writer.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kMaxResize = 8192;

float F(RValue* args, int n) {
    return GetArgFloat(args, n);
}

int32_t I(RValue* args, int n) {
    return GetArgInt32(args, n);
}

uint32_t C(RValue* args, int n) {
    return static_cast<uint32_t>(GetArgInt32(args, n));
}

void ReportMissing() {
    RaiseError("Trying to use non-existing surface.", false);
}

// The surface argument exists; reported when not.
bool SurfaceArg(RValue* args, int n, int32_t* id) {
    *id = I(args, n);
    if (GR_Surface_Exists(*id)) return true;
    ReportMissing();
    return false;
}

// A debug tag for the debugger's timeline (layer-format games with
// debugging on).
void Tag(const char* text) {
    if (Header_IsSecondGeneration() && Header_Info().debugOff == 0 && FrameLoopHooks.debuggerTag)
        FrameLoopHooks.debuggerTag(4, text);
}

// [creating and freeing] ---------------------------------------------------------------

// A size of exactly 0 is the script's fatal error; any other size the
// texture cannot have (negative, or above the largest texture side) makes
// no surface.
int32_t Create(int32_t width, int32_t height, int32_t format, bool special) {
    if (width == 0 || height == 0)
        RaiseError("Can't create a surface with either a width or height of 0", true);
    const int32_t largest = GLCaps.maxTextureSize;
    if (width <= 0 || height <= 0 || width > largest || height > largest) return -1;
    const int32_t id = special ? GR_Surface_Create_Special(width, height, -1, format)
                               : GR_Surface_Create(width, height, -1);
    if (id >= 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Create %ix%i surface (id %i)", width, height, id);
        Tag(text);
    }
    return id;
}

GRAPHIC_BUILTIN(F_SurfaceCreate) {
    const int32_t width = I(args, 0);
    result = RValue::Real(Create(width, I(args, 1), 0, false));
}

GRAPHIC_BUILTIN(F_SurfaceCreateExt) {
    RaiseError("surface_create_ext() not supported", false);
    result = RValue::Real(-1);
}

GRAPHIC_BUILTIN(F_SurfaceCreateSpecial) {
    const int32_t width = I(args, 0);
    const int32_t height = I(args, 1);
    result = RValue::Real(Create(width, height, I(args, 2), true));
}

GRAPHIC_BUILTIN(F_SurfaceResize) {
    const int32_t id = I(args, 0);
    const int32_t width = I(args, 1);
    const int32_t height = I(args, 2);
    if (width < 1 || width > kMaxResize || height < 1 || height > kMaxResize) {
        RaiseError("Invalid surface dimensions", false);
        return;
    }
    CSurfaces& s = Surfaces;
    if (id == s.applicationSurface) {
        s.applicationResizePending = true;
        s.applicationPendingWidth = width;
        s.applicationPendingHeight = height;
        result = RValue::Real(1);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        RaiseError("Surface does not exist", false);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Resize surface to %ix%i (id %i)", width, height, id);
    Tag(text);
    result = RValue::Real(GR_Surface_Resize(id, width, height) ? 1 : 0);
}

GRAPHIC_BUILTIN(F_SurfaceFree) {
    const int32_t id = I(args, 0);
    if (id == Surfaces.applicationSurface || !GR_Surface_Exists(id)) return;
    char text[48];
    std::snprintf(text, sizeof text, "Free surface (id %i)", id);
    Tag(text);
    GR_Surface_Free(id, false);
}

GRAPHIC_BUILTIN(F_SurfaceExists) {
    result = RValue::Real(GR_Surface_Exists(I(args, 0)) ? 1 : 0);
}

GRAPHIC_BUILTIN(F_SurfaceGetWidth) {
    result = RValue::Real(GR_Surface_Get_Width(I(args, 0)));
}

GRAPHIC_BUILTIN(F_SurfaceGetHeight) {
    result = RValue::Real(GR_Surface_Get_Height(I(args, 0)));
}

// A texture value of the surface's texture (-1 for no surface): checked on
// every use, so once the surface or its texture is freed the value draws
// nothing, never a texture that took the handle over.
GRAPHIC_BUILTIN(F_SurfaceGetTexture) {
    const int32_t id = I(args, 0);
    const auto it = Surfaces.table.find(id);
    if (it == Surfaces.table.end()) {
        result = RValue::Real(-1);
        return;
    }
    result.Free();
    result.kind = VALUE_PTR;
    result.flags = 0;
    result.v64 = GR_TextureValue_Make(&it->second, nullptr, it->second.texture);
}

// [targets] ------------------------------------------------------------------------------

GRAPHIC_BUILTIN(F_SurfaceSetTarget) {
    result = RValue::Real(GR_Surface_Set_Target(0, I(args, 0)) ? 1 : 0);
}

GRAPHIC_BUILTIN(F_SurfaceSetTargetExt) {
    const int32_t slot = I(args, 0);
    result = RValue::Real(GR_Surface_Set_Target(slot, I(args, 1)) ? 1 : 0);
}

GRAPHIC_BUILTIN(F_SurfaceResetTarget) {
    result = RValue::Real(GR_Surface_Reset_Target() ? 1 : 0);
}

GRAPHIC_BUILTIN(F_SurfaceDepthDisable) {
    TextureTable.surfaceDepth = !GetArgBool(args, 0);
}

GRAPHIC_BUILTIN(F_SurfaceGetDepthDisable) {
    result = RValue::Real(TextureTable.surfaceDepth ? 0 : 1);
}

// [drawing] ------------------------------------------------------------------------------

GRAPHIC_BUILTIN(F_DrawSurface) {
    int32_t id = 0;
    if (!SurfaceArg(args, 0, &id)) return;
    GR_Surface_Draw_Ext(id, kWhite, F(args, 1), F(args, 2), 1.0f, 1.0f, 0.0f, GR_Draw_Get_Alpha());
}

GRAPHIC_BUILTIN(F_DrawSurfaceExt) {
    int32_t id = 0;
    if (!SurfaceArg(args, 0, &id)) return;
    GR_Surface_Draw_Ext(id, C(args, 6), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                        F(args, 7));
}

GRAPHIC_BUILTIN(F_DrawSurfaceStretched) {
    int32_t id = 0;
    if (!SurfaceArg(args, 0, &id)) return;
    GR_Surface_Draw_Stretched(id, kWhite, F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                              GR_Draw_Get_Alpha());
}

GRAPHIC_BUILTIN(F_DrawSurfaceStretchedExt) {
    int32_t id = 0;
    if (!SurfaceArg(args, 0, &id)) return;
    GR_Surface_Draw_Stretched(id, C(args, 5), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                              F(args, 6));
}

// The part drawers read every argument first; the drawer reports a missing
// surface.
GRAPHIC_BUILTIN(F_DrawSurfacePart) {
    const int32_t id = I(args, 0);
    const float left = F(args, 1), top = F(args, 2), w = F(args, 3), h = F(args, 4);
    const float x = F(args, 5), y = F(args, 6);
    GR_Surface_Draw_Part(id, kWhite, left, top, w, h, x, y, 1.0f, 1.0f, GR_Draw_Get_Alpha());
}

GRAPHIC_BUILTIN(F_DrawSurfacePartExt) {
    const int32_t id = I(args, 0);
    const float left = F(args, 1), top = F(args, 2), w = F(args, 3), h = F(args, 4);
    const float x = F(args, 5), y = F(args, 6), xs = F(args, 7), ys = F(args, 8);
    const uint32_t colour = C(args, 9);
    const float alpha = F(args, 10);
    GR_Surface_Draw_Part(id, colour, left, top, w, h, x, y, xs, ys, alpha);
}

GRAPHIC_BUILTIN(F_DrawSurfaceGeneral) {
    int32_t id = 0;
    if (!SurfaceArg(args, 0, &id)) return;
    GR_Surface_Draw_General(id, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                            F(args, 6), F(args, 7), F(args, 8), F(args, 9), C(args, 10),
                            C(args, 11), C(args, 12), C(args, 13), F(args, 14));
}

void DrawTiled(int32_t id, uint32_t colour, float x, float y, float xs, float ys, float alpha) {
    const CRoom* room = RunRooms.current;
    const float w = room ? static_cast<float>(room->m_width) : 0.0f;
    const float h = room ? static_cast<float>(room->m_height) : 0.0f;
    GR_Surface_Draw_Tiled(id, colour, x, y, xs, ys, w, h, alpha);
}

GRAPHIC_BUILTIN(F_DrawSurfaceTiled) {
    int32_t id = 0;
    if (!SurfaceArg(args, 0, &id)) return;
    DrawTiled(id, kWhite, F(args, 1), F(args, 2), 1.0f, 1.0f, GR_Draw_Get_Alpha());
}

GRAPHIC_BUILTIN(F_DrawSurfaceTiledExt) {
    int32_t id = 0;
    if (!SurfaceArg(args, 0, &id)) return;
    DrawTiled(id, C(args, 5), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 6));
}

// [saving and pixels] ------------------------------------------------------------------------

// Writes the rectangle of the surface, clipped to it before anything is
// read, as a PNG file of the save area (written through a temporary file;
// names leaving the save area are refused there).
void SaveRectangle(int32_t id, const char* name, int64_t x, int64_t y, int64_t w, int64_t h) {
    if (!name) return;
    const int64_t right = std::min<int64_t>(x + w, GR_Surface_Get_Width(id));
    const int64_t bottom = std::min<int64_t>(y + h, GR_Surface_Get_Height(id));
    x = std::max<int64_t>(x, 0);
    y = std::max<int64_t>(y, 0);
    if (right <= x || bottom <= y) return;
    const auto cw = static_cast<int32_t>(right - x), ch = static_cast<int32_t>(bottom - y);
    const std::vector<uint8_t> pixels =
        GR_Surface_Grab_Pixels(id, static_cast<int32_t>(x), static_cast<int32_t>(y), cw, ch);
    if (pixels.empty()) return;
    write_png_file_Support(name, pixels.data(), cw, ch);
}

GRAPHIC_BUILTIN(F_SurfaceSave) {
    int32_t id = 0;
    if (!SurfaceArg(args, 0, &id)) return;
    const char* name = GetArgString(args, 1);
    SaveRectangle(id, name, 0, 0, GR_Surface_Get_Width(id), GR_Surface_Get_Height(id));
}

GRAPHIC_BUILTIN(F_SurfaceSavePart) {
    const int32_t id = I(args, 0);
    const char* name = GetArgString(args, 1);
    const int32_t x = I(args, 2), y = I(args, 3), w = I(args, 4), h = I(args, 5);
    if (!GR_Surface_Exists(id)) {
        ReportMissing();
        return;
    }
    SaveRectangle(id, name, x, y, w, h);
}

// The pixel word (red in the low byte, alpha in the top); 0 when it cannot
// be read, outside the surface included.
GRAPHIC_BUILTIN(F_SurfaceGetPixelExt) {
    int32_t id = 0;
    if (!SurfaceArg(args, 0, &id)) return;
    result = RValue::Real(0);
    GLTexture* texture = GR_Texture_Get(GR_Surface_Get_Texture(id));
    uint8_t* p = GR_GL_Read_Surface_Pixels(texture, I(args, 1), I(args, 2), 1, 1);
    if (!p) return;
    const uint32_t word =
        uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    VT_FREE(p);
    result = RValue::Real(word);
}

// The colour without alpha; 0 (after the report) for a missing surface.
GRAPHIC_BUILTIN(F_SurfaceGetPixel) {
    RValue word = RValue::Real(0);
    F_SurfaceGetPixelExt(word, self, other, argc, args);
    const auto value = static_cast<uint32_t>(static_cast<int64_t>(word.val));
    result = RValue::Real(value & 0xFFFFFFu);
}

// The destination's pixels at (x, y) become the source rectangle's, alpha
// included: blending and the depth test are off for the copy.
void Copy(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t sx, int32_t sy,
          int32_t w, int32_t h) {
    if (!GR_Surface_Set_Target(0, destination)) return;
    RenderStateManager.PushStates();
    RenderStateManager.SetRenderState(kRsBlendEnable, 0);
    RenderStateManager.SetRenderState(kRsZTestEnable, 0);
    GR_GL_Copy_Surface(GR_Texture_Get(GR_Surface_Get_Texture(destination)), x, y,
                       GR_Texture_Get(GR_Surface_Get_Texture(source)), sx, sy, w, h);
    RenderStateManager.PopStates();
    GR_Surface_Reset_Target();
}

GRAPHIC_BUILTIN(F_SurfaceCopy) {
    int32_t destination = 0, source = 0;
    if (!SurfaceArg(args, 0, &destination)) return;
    const int32_t x = I(args, 1), y = I(args, 2);
    if (!SurfaceArg(args, 3, &source)) return;
    Copy(destination, x, y, source, 0, 0, GR_Surface_Get_Width(source),
         GR_Surface_Get_Height(source));
}

GRAPHIC_BUILTIN(F_SurfaceCopyPart) {
    int32_t destination = 0, source = 0;
    if (!SurfaceArg(args, 0, &destination)) return;
    const int32_t x = I(args, 1), y = I(args, 2);
    if (!SurfaceArg(args, 3, &source)) return;
    Copy(destination, x, y, source, I(args, 4), I(args, 5), I(args, 6), I(args, 7));
}

constexpr GraphicEntry kSurfaceEntries[] = {
    {"surface_create", F_SurfaceCreate, 2},
    {"surface_create_ext", F_SurfaceCreateExt, 3},
    {"surface_create_special", F_SurfaceCreateSpecial, 3},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"surface_depth_disable", F_SurfaceDepthDisable, 1},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
};

}  // namespace

void RegisterGraphicSurfaceFunctions() {
    RegisterGraphicEntries(kSurfaceEntries);
}
