// The Graphic family's typed forms: drawing an instance's sprite or a sprite,
// the text state, and making a colour. Each is the whole logic of the
// built-in of its name, which reads its arguments and calls it.
//
// A negative sub-image stands for the instance's current frame: image_index
// truncated toward zero here (the registered built-ins floor it before they
// call in); without an instance it stays as given, and the drawer takes it
// modulo the frame count like any other.
#include <cmath>
#include <cstdint>

#include "engine/builtins/common/typed_forms.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/data/text_draw.h"
#include "engine/room/room_draw.h"
#include "engine/runtime/instance.h"
#include "engine/script/error_report.h"

namespace {

// The sprite of an index, or null after the report.
CSprite* SpriteToDraw(int32_t sprite) {
    CSprite* s = Sprite_Data(sprite);
    if (!s) RaiseError("Trying to draw non-existing sprite.", false);
    return s;
}

int32_t Frame(const CInstance* instance, int32_t subimg) {
    if (subimg >= 0 || !instance) return subimg;
    return static_cast<int32_t>(std::trunc(instance->i_imageindex));
}

}  // namespace

// The instance's sprite at its frame, position, scales, angle, blend colour
// and alpha; the instance is the one being drawn meanwhile.
void draw_self_direct(CInstance* instance) {
    if (!instance) return;
    CSprite* sprite = SpriteToDraw(instance->i_spriteindex);
    if (!sprite) return;
    CInstance* const previous = RoomDraw.drawnInstance;
    RoomDraw.drawnInstance = instance;
    SpriteDraw(sprite, static_cast<int32_t>(std::floor(instance->i_imageindex)),
               instance->i_imageblend, instance->i_x, instance->i_y, instance->i_imagescalex,
               instance->i_imagescaley, instance->i_imageangle, instance->i_imagealpha);
    RoomDraw.drawnInstance = previous;
}

// Unscaled, unturned, white, at the draw alpha, the origin at (x, y).
void draw_sprite_direct(CInstance* instance, int32_t sprite, int32_t subimg, float x, float y) {
    const int32_t frame = Frame(instance, subimg);
    if (CSprite* s = SpriteToDraw(sprite)) SpriteDrawSimple(s, frame, x, y);
}

void draw_sprite_ext_direct(CInstance* instance, int32_t sprite, int32_t subimg, float x, float y,
                            float xscale, float yscale, float rotation, int32_t colour,
                            float alpha) {
    const int32_t frame = Frame(instance, subimg);
    if (CSprite* s = SpriteToDraw(sprite))
        SpriteDraw(s, frame, static_cast<uint32_t>(colour), x, y, xscale, yscale, rotation, alpha);
}

void draw_set_font_direct(int32_t font) {
    GR_Text_Set_Font(font);
}

void draw_set_halign_direct(int32_t halign) {
    GR_Text_Set_HAlign(halign);
}

void draw_set_valign_direct(int32_t valign) {
    GR_Text_Set_VAlign(valign);
}

// red + green x 256 + blue x 65536, wrapping in 32 bits: parts out of range
// spill into their neighbours.
int32_t make_colour_rgb_direct(int32_t red, int32_t green, int32_t blue) {
    const uint32_t c = static_cast<uint32_t>(red) + static_cast<uint32_t>(green) * 256u +
                       static_cast<uint32_t>(blue) * 65536u;
    return static_cast<int32_t>(c);
}
