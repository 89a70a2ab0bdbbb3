// Colours, alpha, blend modes, the colour-write mask, the alpha test and
// clearing. The built-ins hold no state: the draw colour and every render
// state live in the renderer, which sends changed states before the next
// batch; colour arithmetic is engine/support/colour.h. Colour arguments are
// never clamped or masked on the way in.
#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/script/builtin_args.h"
#include "engine/support/colour.h"

namespace {

uint32_t ColourArg(RValue* args, int n) {
    return static_cast<uint32_t>(GetArgInt32(args, n));
}

// [draw colour and alpha] ------------------------------------------------------

GRAPHIC_BUILTIN(F_DrawSetColour) {
    GR_Draw_Set_Colour(ColourArg(args, 0));
}

GRAPHIC_BUILTIN(F_DrawSetAlpha) {
    GR_Draw_Set_Alpha(GetArgFloat(args, 0));
}

GRAPHIC_BUILTIN(F_DrawGetColour) {
    result = RValue::Real(GR_Draw_Get_Colour() & 0xFFFFFFu);
}

GRAPHIC_BUILTIN(F_DrawGetAlpha) {
    result = RValue::Real(GR_Draw_Get_Alpha());
}

// [making and splitting colours] -----------------------------------------------

GRAPHIC_BUILTIN(F_MakeColour) {
    result = RValue::Real(
        make_colour_rgb_direct(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2)));
}

// Each part keeps its low 8 bits: 300 acts as 44, -1 as 255.
GRAPHIC_BUILTIN(F_MakeColourHsv) {
    const auto part = [&](int n) { return static_cast<uint8_t>(GetArgInt32(args, n)); };
    result = RValue::Real(HSVToColour(part(0), part(1), part(2)));
}

// Quotients and remainders truncate toward zero on the whole 32-bit
// argument, so a negative colour gives zero or negative parts.
GRAPHIC_BUILTIN(F_ColourGetRed) {
    result = RValue::Real(GetArgInt32(args, 0) % 256);
}

GRAPHIC_BUILTIN(F_ColourGetGreen) {
    result = RValue::Real((GetArgInt32(args, 0) / 256) % 256);
}

GRAPHIC_BUILTIN(F_ColourGetBlue) {
    result = RValue::Real((GetArgInt32(args, 0) / 65536) % 256);
}

// Byte 0 hue, 1 saturation, 2 value of the colour's low 24 bits.
double HsvPart(RValue* args, int byte) {
    return static_cast<double>((ColourToHSV(ColourArg(args, 0) & 0xFFFFFFu) >> (8 * byte)) & 255);
}

GRAPHIC_BUILTIN(F_ColourGetHue) {
    result = RValue::Real(HsvPart(args, 0));
}

GRAPHIC_BUILTIN(F_ColourGetSaturation) {
    result = RValue::Real(HsvPart(args, 1));
}

GRAPHIC_BUILTIN(F_ColourGetValue) {
    result = RValue::Real(HsvPart(args, 2));
}

GRAPHIC_BUILTIN(F_MergeColour) {
    result = RValue::Real(
        MergeColour(ColourArg(args, 0), ColourArg(args, 1), GetArgFloat(args, 2)) & 0xFFFFFFu);
}

// [blending, colour-write mask, alpha test] ------------------------------------

GRAPHIC_BUILTIN(F_DrawSetBlendMode) {
    GR_Draw_Set_BlendMode(GetArgInt32(args, 0));
}

// The factor codes are passed on without a range test.
GRAPHIC_BUILTIN(F_DrawSetBlendModeExt) {
    GR_Draw_Set_BlendMode_Ext(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

GRAPHIC_BUILTIN(F_DrawSetColourWriteEnable) {
    GR_Draw_Set_Colour_Write_Enable(GetArgBool(args, 0), GetArgBool(args, 1), GetArgBool(args, 2),
                                    GetArgBool(args, 3));
}

GRAPHIC_BUILTIN(F_DrawSetAlphaTest) {
    GR_Draw_Set_Alpha_Test(GetArgBool(args, 0));
}

GRAPHIC_BUILTIN(F_DrawSetAlphaTestRefValue) {
    GR_Draw_Set_Alpha_Test_Ref(GetArgInt32(args, 0));
}

GRAPHIC_BUILTIN(F_DrawGetAlphaTest) {
    result = RValue::Real(GR_Draw_Get_Alpha_Test() ? 1.0 : 0.0);
}

GRAPHIC_BUILTIN(F_DrawGetAlphaTestRefValue) {
    result = RValue::Real(GR_Draw_Get_Alpha_Test_Ref());
}

// [clearing] -------------------------------------------------------------------

GRAPHIC_BUILTIN(F_DrawClear) {
    GR_Draw_Clear(ColourArg(args, 0) | 0xFF000000u);
}

GRAPHIC_BUILTIN(F_DrawClearAlpha) {
    GR_Draw_Clear_Alpha(ColourArg(args, 0), GetArgFloat(args, 1));
}

constexpr GraphicEntry kColourEntries[] = {
    {"draw_set_color", F_DrawSetColour, 1},
    {"draw_set_colour", F_DrawSetColour, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_color", F_DrawGetColour, 0},
    {"draw_get_colour", F_DrawGetColour, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color", F_MakeColour, 3},
    {"make_colour", F_MakeColour, 3},
    {"make_color_rgb", F_MakeColour, 3},
    {"make_colour_rgb", F_MakeColour, 3},
    {"make_color_hsv", F_MakeColourHsv, 3},
    {"make_colour_hsv", F_MakeColourHsv, 3},
    {"color_get_red", F_ColourGetRed, 1},
    {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_green", F_ColourGetGreen, 1},
    {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_blue", F_ColourGetBlue, 1},
    {"colour_get_blue", F_ColourGetBlue, 1},
    {"color_get_hue", F_ColourGetHue, 1},
    {"colour_get_hue", F_ColourGetHue, 1},
    {"color_get_saturation", F_ColourGetSaturation, 1},
    {"colour_get_saturation", F_ColourGetSaturation, 1},
    {"color_get_value", F_ColourGetValue, 1},
    {"colour_get_value", F_ColourGetValue, 1},
    {"merge_color", F_MergeColour, 3},
    {"merge_colour", F_MergeColour, 3},
    {"draw_set_blend_mode", F_DrawSetBlendMode, 1},
    {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2},
    {"draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4},
    {"draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4},
    {"draw_set_alpha_test", F_DrawSetAlphaTest, 1},
    {"draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRefValue, 1},
    {"draw_get_alpha_test", F_DrawGetAlphaTest, 0},
    {"draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRefValue, 0},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
};

}  // namespace

void RegisterGraphicColourFunctions() {
    RegisterGraphicEntries(kColourEntries);
}
