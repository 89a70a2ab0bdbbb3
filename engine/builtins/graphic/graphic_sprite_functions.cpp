// Sprite and background drawing, the vector-shape calls, and the corner-id
// switch registered beside them. Each built-in resolves its sprite or
// background and its frame, refuses what cannot be drawn with a non-fatal
// report, and hands the rest to the drawers of engine/data (sprite.h,
// background.h), which batch the quads.
//
// A negative sub-image stands for the calling instance's frame, floor of its
// image_index. Backgrounds of a layer-format game are sprites: the same
// index draws frame 0 of that sprite through the matching sprite drawer.
#include <cmath>
#include <cstdio>

#include "engine/builtins/common/typed_forms.h"
#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/builtins/shaders/shader_builtins.h"
#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/data/vector_draw.h"
#include "engine/graphics/draw_colour.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

// Draws and tests sprites, shapes and backgrounds on behalf of scripts. Most sprite calls settle
// the frame with SubImage, then the sprite with SpriteArg, and stop if it is null; background
// calls go through ResolveBackground, whose answer selects the sprite drawer or the legacy one.
// The remaining arguments are read by position and reordered for the drawer. The plain stretched,
// part and tiled forms fill in white and the current draw alpha where their _ext forms read a
// colour and an alpha. Besides the arguments, the calls depend on the current room's size and the
// header's format flag.
constexpr uint32_t kWhite = 0xFFFFFF;

float F(RValue* args, int n) {
    return GetArgFloat(args, n);
}

int32_t I(RValue* args, int n) {
    return GetArgInt32(args, n);
}

// Read as a signed integer and reinterpreted, so the bits are kept: -1 becomes 0xFFFFFFFF.
uint32_t C(RValue* args, int n) {
    return static_cast<uint32_t>(GetArgInt32(args, n));
}

// The sub-image argument; a negative one is the instance's current frame.
int32_t SubImage(CInstance* self, RValue* args, int n) {
    const int32_t frame = I(args, n);
    // Frames of 0 and above pass unchanged; no limit is applied here. Without a calling instance
    // there is no frame to fall back on, so a negative value passes too.
    if (frame >= 0 || !self) return frame;
    // At image_index 2.7 a sub-image of -1 becomes 2. floor matters below zero: -0.5 becomes -1,
    // where the cast alone would give 0.
    return static_cast<int32_t>(std::floor(self->i_imageindex));
}

// The sprite of the argument, or null after the report.
CSprite* SpriteArg(RValue* args, int n) {
    CSprite* sprite = Sprite_Data(I(args, n));
    // The report is non-fatal, so the function does return, and the caller has to stop on the
    // null.
    if (!sprite) RaiseError("Trying to draw non-existing sprite.", false);
    return sprite;
}

// The part and general drawers take bitmap frames only.
bool DrawsBitmapsOnly(const CSprite* sprite, const char* name) {
    // Expects a non-null sprite, which is why callers put their null test in front of this call.
    if (sprite->m_kind == SPRITE_KIND_BITMAP) return true;
    char message[96];
    // Two texts serve every refused kind: anything that is neither bitmap nor vector is reported
    // as skeleton based. The longest name passed, draw_sprite_part_ext, makes 62 characters and
    // fits the buffer; snprintf would cut a longer text short.
    std::snprintf(message, sizeof message,
                  sprite->m_kind == SPRITE_KIND_VECTOR
                      ? "%s: not supported for vector sprites"
                      : "%s: not supported for skeleton based sprites",
                  name);
    RaiseError(message, false);
    return false;
}

// The tiled drawers cover the current room.
void RoomArea(float* width, float* height) {
    // With no current room the area is 0 by 0, and the tiled drawers are still called with it.
    const CRoom* room = RunRooms.current;
    *width = room ? static_cast<float>(room->m_width) : 0.0f;
    *height = room ? static_cast<float>(room->m_height) : 0.0f;
}

// [sprites] ------------------------------------------------------------------------

GRAPHIC_BUILTIN(F_DrawSelf) {
    // Without a calling instance there is nothing to draw, and this is not reported.
    if (!self) return;
    draw_self_direct(self);
}

GRAPHIC_BUILTIN(F_DrawSprite) {
    // The sub-image is read before the sprite is looked up, so it is handled even if the sprite
    // turns out to be missing.
    const int32_t frame = SubImage(self, args, 1);
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    // No colour or alpha is passed on this path, unlike in draw_sprite_ext.
    SpriteDrawSimple(sprite, frame, F(args, 2), F(args, 3));
}

GRAPHIC_BUILTIN(F_DrawSpriteExt) {
    const int32_t frame = SubImage(self, args, 1);
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    // The drawer wants the colour straight after the frame, so position 7 moves ahead of x, y, the
    // scales and the angle at 2 to 6; the alpha comes last from 8.
    SpriteDraw(sprite, frame, C(args, 7), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
               F(args, 6), F(args, 8));
}

// The sub-image is used as given: -1 is the last frame, not the instance's.
GRAPHIC_BUILTIN(F_DrawSpritePos) {
    CSprite* sprite = SpriteArg(args, 0);
    // The order of the two tests matters: the kind can be read only from a sprite that exists. A
    // failed test has already made its report.
    if (!sprite || !DrawsBitmapsOnly(sprite, "draw_sprite_pos")) return;
    sprite->DrawPos(I(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                    F(args, 7), F(args, 8), F(args, 9), F(args, 10));
}

GRAPHIC_BUILTIN(F_DrawSpriteStretched) {
    const int32_t frame = SubImage(self, args, 1);
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    // The kind is not tested, so vector and skeleton sprites reach DrawStretched as well.
    sprite->DrawStretched(frame, kWhite, F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                          GR_Draw_Get_Alpha());
}

GRAPHIC_BUILTIN(F_DrawSpriteStretchedExt) {
    const int32_t frame = SubImage(self, args, 1);
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    sprite->DrawStretched(frame, C(args, 6), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                          F(args, 7));
}

GRAPHIC_BUILTIN(F_DrawSpritePart) {
    const int32_t frame = SubImage(self, args, 1);
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite || !DrawsBitmapsOnly(sprite, "draw_sprite_part")) return;
    // The two 1.0f are the scales that draw_sprite_part_ext reads from positions 8 and 9.
    sprite->DrawPart(frame, kWhite, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                     F(args, 7), 1.0f, 1.0f, GR_Draw_Get_Alpha());
}

GRAPHIC_BUILTIN(F_DrawSpritePartExt) {
    const int32_t frame = SubImage(self, args, 1);
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite || !DrawsBitmapsOnly(sprite, "draw_sprite_part_ext")) return;
    // Scales come from 8 and 9, the colour from 10 and the alpha from 11; only the colour changes
    // its place, to follow the frame.
    sprite->DrawPart(frame, C(args, 10), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                     F(args, 7), F(args, 8), F(args, 9), F(args, 11));
}

GRAPHIC_BUILTIN(F_DrawSpriteGeneral) {
    const int32_t frame = SubImage(self, args, 1);
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite || !DrawsBitmapsOnly(sprite, "draw_sprite_general")) return;
    // Positions 2 to 10 keep their order, then come four colours at 11 to 14 and the alpha at 15.
    sprite->DrawGeneral(frame, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                        F(args, 7), F(args, 8), F(args, 9), F(args, 10), C(args, 11), C(args, 12),
                        C(args, 13), C(args, 14), F(args, 15));
}

GRAPHIC_BUILTIN(F_DrawSpriteTiled) {
    const int32_t frame = SubImage(self, args, 1);
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    float w = 0, h = 0;
    RoomArea(&w, &h);
    // The area starts at 0, 0, so a room of 640 by 480 gives 0, 0, 640, 480. The 1.0f pair is the
    // scale.
    sprite->DrawTiled(frame, kWhite, F(args, 2), F(args, 3), 1.0f, 1.0f, true, true, 0, 0, w, h,
                      GR_Draw_Get_Alpha());
}

GRAPHIC_BUILTIN(F_DrawSpriteTiledExt) {
    const int32_t frame = SubImage(self, args, 1);
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    float w = 0, h = 0;
    RoomArea(&w, &h);
    // Same area as the plain form, with the scale from positions 4 and 5, the colour from 6 and
    // the alpha from 7.
    sprite->DrawTiled(frame, C(args, 6), F(args, 2), F(args, 3), F(args, 4), F(args, 5), true, true,
                      0, 0, w, h, F(args, 7));
}

// [vector shapes] -------------------------------------------------------------------

// The sub-image is the shape item's id, used as given.
GRAPHIC_BUILTIN(F_CollisionShape) {
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    // All but the sprite and the item id are floats, passed on in the order of the call. The
    // result is set only after this test has run.
    const bool hit = sprite->ShapeCollision(I(args, 1), F(args, 2), F(args, 3), F(args, 4),
                                            F(args, 5), F(args, 6), F(args, 7), F(args, 8));
    result = RValue::Bool(hit);
}

// Registered with eleven arguments but takes an alpha as a twelfth: without
// one the draw alpha stands in, so nothing beyond the passed arguments is
// read.
GRAPHIC_BUILTIN(F_DrawShape) {
    CSprite* sprite = SpriteArg(args, 0);
    if (!sprite) return;
    // Position 11 exists only from twelve arguments on, hence the test for more than 11.
    const float alpha = argc > 11 ? F(args, 11) : GR_Draw_Get_Alpha();
    // The colours at 9 and 10 are passed ahead of the floats at 4 to 8, so the reading order
    // differs from the script's argument order.
    sprite->DrawShape(I(args, 1), I(args, 2), I(args, 3), C(args, 9), C(args, 10), F(args, 4),
                      F(args, 5), F(args, 6), F(args, 7), F(args, 8), alpha);
}

GRAPHIC_BUILTIN(F_DrawShapeString) {
    if (!SpriteArg(args, 0)) return;
    DrawShapeString();
}

// [backgrounds] ---------------------------------------------------------------------

// The background argument: a legacy background, or in a layer-format game
// the sprite of that index. Both null after the report.
struct BackgroundArg {
    // At most one of the two pointers is set, so once the object tests true, a null sprite means
    // that background is usable.
    CBackground* background = nullptr;
    CSprite* sprite = nullptr;
    // explicit limits the conversion to tests such as if (!b), so the object cannot slip into a
    // call as a number.
    explicit operator bool() const { return background || sprite; }
};

BackgroundArg ResolveBackground(RValue* args) {
    BackgroundArg b;
    const int32_t index = I(args, 0);
    // The header flag selects one table and the other is not tried, so an index that exists only
    // in the other one counts as missing.
    if (Header_IsSecondGeneration())
        b.sprite = Sprite_Data(index);
    else
        b.background = Background_Data(index);
    if (!b) RaiseError("Trying to draw non-existing background.", false);
    return b;
}

GRAPHIC_BUILTIN(F_DrawBackground) {
    const BackgroundArg b = ResolveBackground(args);
    if (!b) return;
    // After the test above one pointer is set, so falling past this branch proves that background
    // is not null.
    if (b.sprite) {
        SpriteDrawSimple(b.sprite, 0, F(args, 1), F(args, 2));
        return;
    }
    b.background->Draw(F(args, 1), F(args, 2));
}

GRAPHIC_BUILTIN(F_DrawBackgroundExt) {
    const BackgroundArg b = ResolveBackground(args);
    if (!b) return;
    // Read once into locals, so both branches get the same values. The colour sits at 6, between
    // the angle and the alpha.
    const float x = F(args, 1), y = F(args, 2), xs = F(args, 3), ys = F(args, 4);
    const float angle = F(args, 5), alpha = F(args, 7);
    const uint32_t colour = C(args, 6);
    if (b.sprite)
        SpriteDraw(b.sprite, 0, colour, x, y, xs, ys, angle, alpha);
    else
        b.background->DrawExt(colour, x, y, xs, ys, angle, alpha);
}

// Shared by the plain and the _ext form, which differ only in where colour and alpha come from.
// The caller must have ruled out an empty b, since the else branch uses background unchecked.
void DrawBackgroundStretched(const BackgroundArg& b, uint32_t colour, float x, float y, float w,
                             float h, float alpha) {
    if (b.sprite)
        b.sprite->DrawStretched(0, colour, x, y, w, h, alpha);
    else
        b.background->DrawStretched(colour, x, y, w, h, alpha);
}

GRAPHIC_BUILTIN(F_DrawBackgroundStretched) {
    const BackgroundArg b = ResolveBackground(args);
    if (!b) return;
    // White and the draw alpha take the place of positions 5 and 6 of the _ext form.
    DrawBackgroundStretched(b, kWhite, F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                            GR_Draw_Get_Alpha());
}

GRAPHIC_BUILTIN(F_DrawBackgroundStretchedExt) {
    const BackgroundArg b = ResolveBackground(args);
    if (!b) return;
    DrawBackgroundStretched(b, C(args, 5), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                            F(args, 6));
}

// Takes the raw arguments because positions 1 to 6 mean the same in both part forms; what differs
// after them is read by the caller and passed as values.
void DrawBackgroundPart(const BackgroundArg& b, RValue* args, uint32_t colour, float xscale,
                        float yscale, float alpha) {
    const float left = F(args, 1), top = F(args, 2), w = F(args, 3), h = F(args, 4);
    const float x = F(args, 5), y = F(args, 6);
    if (b.sprite)
        b.sprite->DrawPart(0, colour, left, top, w, h, x, y, xscale, yscale, alpha);
    else
        b.background->DrawPart(colour, left, top, w, h, x, y, xscale, yscale, alpha);
}

GRAPHIC_BUILTIN(F_DrawBackgroundPart) {
    const BackgroundArg b = ResolveBackground(args);
    if (!b) return;
    // Passes scale 1, so nothing beyond position 6 is read, which matches the 7 arguments in the
    // table.
    DrawBackgroundPart(b, args, kWhite, 1.0f, 1.0f, GR_Draw_Get_Alpha());
}

GRAPHIC_BUILTIN(F_DrawBackgroundPartExt) {
    const BackgroundArg b = ResolveBackground(args);
    if (!b) return;
    // Positions after the common six: 7 and 8 the scales, 9 the colour, 10 the alpha.
    DrawBackgroundPart(b, args, C(args, 9), F(args, 7), F(args, 8), F(args, 10));
}

GRAPHIC_BUILTIN(F_DrawBackgroundGeneral) {
    const BackgroundArg b = ResolveBackground(args);
    if (!b) return;
    // There is no sub-image argument, so positions are one lower than in draw_sprite_general: the
    // colours are at 10 to 13, not 11 to 14, and the alpha is at 14, not 15.
    const float left = F(args, 1), top = F(args, 2), w = F(args, 3), h = F(args, 4);
    const float x = F(args, 5), y = F(args, 6), xs = F(args, 7), ys = F(args, 8);
    const float angle = F(args, 9), alpha = F(args, 14);
    const uint32_t c1 = C(args, 10), c2 = C(args, 11), c3 = C(args, 12), c4 = C(args, 13);
    if (b.sprite)
        b.sprite->DrawGeneral(0, left, top, w, h, x, y, xs, ys, angle, c1, c2, c3, c4, alpha);
    else
        b.background->DrawGeneral(left, top, w, h, x, y, xs, ys, angle, c1, c2, c3, c4, alpha);
}

void DrawBackgroundTiled(const BackgroundArg& b, uint32_t colour, float x, float y, float xscale,
                         float yscale, float alpha) {
    float w = 0, h = 0;
    RoomArea(&w, &h);
    // The two DrawTiled calls order their arguments differently: the sprite's has the alpha at the
    // very end, the background's takes the flags first and the alpha ahead of the area. Mixing up
    // the floats would still compile.
    if (b.sprite)
        b.sprite->DrawTiled(0, colour, x, y, xscale, yscale, true, true, 0, 0, w, h, alpha);
    else
        b.background->DrawTiled(true, true, colour, x, y, xscale, yscale, alpha, 0, 0, w, h);
}

GRAPHIC_BUILTIN(F_DrawBackgroundTiled) {
    const BackgroundArg b = ResolveBackground(args);
    if (!b) return;
    DrawBackgroundTiled(b, kWhite, F(args, 1), F(args, 2), 1.0f, 1.0f, GR_Draw_Get_Alpha());
}

GRAPHIC_BUILTIN(F_DrawBackgroundTiledExt) {
    const BackgroundArg b = ResolveBackground(args);
    if (!b) return;
    // Scales are at 3 and 4, the colour at 5 and the alpha at 6; the helper wants the colour
    // first.
    DrawBackgroundTiled(b, C(args, 5), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 6));
}

// A body here may read positions below its entry's number only, so draw_sprite with 4 reads up to
// 3. draw_shape goes further, to position 11, after checking argc.
constexpr GraphicEntry kSpriteEntries[] = {
    {"collision_shape", F_CollisionShape, 9},
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_shape", F_DrawShape, 11},
    {"draw_shape_string", F_DrawShapeString, 10},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    {"draw_background", F_DrawBackground, 3},
    {"draw_background_ext", F_DrawBackgroundExt, 8},
    {"draw_background_stretched", F_DrawBackgroundStretched, 5},
    {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7},
    {"draw_background_part", F_DrawBackgroundPart, 7},
    {"draw_background_part_ext", F_DrawBackgroundPartExt, 11},
    {"draw_background_general", F_DrawBackgroundGeneral, 15},
    {"draw_background_tiled", F_DrawBackgroundTiled, 3},
    {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7},
};

// A table of its own, because InitGraphicFunctions registers it as a separate step after the
// sprite table.
constexpr GraphicEntry kCornerIdEntries[] = {
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1},
};

}  // namespace

void RegisterGraphicSpriteFunctions() {
    RegisterGraphicEntries(kSpriteEntries);
}

void RegisterGraphicCornerIdFunctions() {
    RegisterGraphicEntries(kCornerIdEntries);
}
