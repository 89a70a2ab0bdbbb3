// Text built-ins: the font and alignment, measuring and drawing. Each
// converts its arguments and calls the text service (engine/data/text_draw.h),
// which splits, measures, places and draws the lines. A separation or width
// the plain forms do not take is passed as -1 (the font's height; no
// wrapping).
//
// The text of the drawing forms is any value, turned into text as string()
// turns it; the measuring forms read theirs as a string argument.
#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/data/text_draw.h"
#include "engine/runtime/string_builder.h"
#include "engine/script/builtin_args.h"

namespace {

// The text of a value for drawing: a string's own text, or the value's text
// form built for the call.
class DrawnText {
public:
    // A string value is borrowed, not copied: m_text points at the characters the value already
    // holds, so the value must stay alive and unchanged while Text() is in use. A string kind with
    // a null pString gives the empty text.
    explicit DrawnText(const RValue& value) {
        if (value.Kind() == VALUE_STRING) {
            m_text = value.pString ? value.pString->m_Text : "";
            return;
        }
        // Other kinds are written into m_built first, and the pointer is taken only after the
        // append, when the text is complete. It comes from this object's own builder, so it must
        // not be used after the object is gone.
        m_built.AppendValue(&value);
        m_text = m_built.Text();
    }
    const char* Text() const { return m_text; }

private:
    StringBuilder m_built;
    const char* m_text = "";
};

// A null from GetArgString becomes the empty text, so the measuring calls get a real pointer.
// Unlike DrawnText, nothing is built here.
const char* MeasuredText(RValue* args) {
    const char* text = GetArgString(args, 0);
    return text ? text : "";
}

float F(RValue* args, int n) {
    return GetArgFloat(args, n);
}

int32_t I(RValue* args, int n) {
    return GetArgInt32(args, n);
}

// The cast keeps all 32 bits of the integer, so an argument of -1 becomes 0xFFFFFFFF.
uint32_t C(RValue* args, int n) {
    return static_cast<uint32_t>(GetArgInt32(args, n));
}

// [font and alignment] -------------------------------------------------------------

GRAPHIC_BUILTIN(F_DrawSetFont) {
    draw_set_font_direct(I(args, 0));
}

// The number is handed on as given, with no range test at this level, and result is left as the
// caller set it.
GRAPHIC_BUILTIN(F_DrawSetHalign) {
    draw_set_halign_direct(I(args, 0));
}

GRAPHIC_BUILTIN(F_DrawSetValign) {
    draw_set_valign_direct(I(args, 0));
}

// [measuring] ---------------------------------------------------------------------

GRAPHIC_BUILTIN(F_StringWidth) {
    result = RValue::Real(GR_Text_String_Width(MeasuredText(args), -1, -1));
}

GRAPHIC_BUILTIN(F_StringHeight) {
    result = RValue::Real(GR_Text_String_Height(MeasuredText(args), -1, -1));
}

// Argument 1 is the separation and argument 2 the width. A script passing -1 for both makes the
// same call as string_width.
GRAPHIC_BUILTIN(F_StringWidthExt) {
    result = RValue::Real(GR_Text_String_Width(MeasuredText(args), I(args, 1), I(args, 2)));
}

GRAPHIC_BUILTIN(F_StringHeightExt) {
    result = RValue::Real(GR_Text_String_Height(MeasuredText(args), I(args, 1), I(args, 2)));
}

// [drawing] -----------------------------------------------------------------------

GRAPHIC_BUILTIN(F_DrawText) {
    // Scripts give the position first and the text third, while the service takes the text first,
    // hence index 2 here and 0 and 1 at the end.
    const DrawnText text(args[2]);
    GR_Text_Draw(text.Text(), -1, -1, F(args, 0), F(args, 1));
}

GRAPHIC_BUILTIN(F_DrawTextExt) {
    const DrawnText text(args[2]);
    GR_Text_Draw(text.Text(), I(args, 3), I(args, 4), F(args, 0), F(args, 1));
}

GRAPHIC_BUILTIN(F_DrawTextTransformed) {
    const DrawnText text(args[2]);
    GR_Text_Draw_Transformed(text.Text(), -1, -1, F(args, 0), F(args, 1), F(args, 3), F(args, 4),
                             F(args, 5));
}

// The separation and width take indexes 3 and 4, which moves the three transform values from 3, 4,
// 5 in the plain form to 5, 6, 7.
GRAPHIC_BUILTIN(F_DrawTextExtTransformed) {
    const DrawnText text(args[2]);
    GR_Text_Draw_Transformed(text.Text(), I(args, 3), I(args, 4), F(args, 0), F(args, 1),
                             F(args, 5), F(args, 6), F(args, 7));
}

// The four colours are arguments 3 to 6, but the service takes only three of them together: the
// fourth goes last, after the float from argument 7.
GRAPHIC_BUILTIN(F_DrawTextColour) {
    const DrawnText text(args[2]);
    GR_Text_Draw_Colour(text.Text(), -1, -1, C(args, 3), C(args, 4), C(args, 5), F(args, 0),
                        F(args, 1), F(args, 7), C(args, 6));
}

GRAPHIC_BUILTIN(F_DrawTextTransformedColour) {
    const DrawnText text(args[2]);
    GR_Text_Draw_Transformed_Colour(text.Text(), -1, -1, C(args, 6), C(args, 7), C(args, 8),
                                    F(args, 0), F(args, 1), F(args, 3), F(args, 4), F(args, 5),
                                    F(args, 10), C(args, 9));
}

GRAPHIC_BUILTIN(F_DrawTextExtColour) {
    const DrawnText text(args[2]);
    GR_Text_Draw_Colour(text.Text(), I(args, 3), I(args, 4), C(args, 5), C(args, 6), C(args, 7),
                        F(args, 0), F(args, 1), F(args, 9), C(args, 8));
}

// Both shifts add up here: two layout values and three transform values put the colours at 8 to 11
// and the closing float at 12. Colour 11 is again passed last.
GRAPHIC_BUILTIN(F_DrawTextExtTransformedColour) {
    const DrawnText text(args[2]);
    GR_Text_Draw_Transformed_Colour(text.Text(), I(args, 3), I(args, 4), C(args, 8), C(args, 9),
                                    C(args, 10), F(args, 0), F(args, 1), F(args, 5), F(args, 6),
                                    F(args, 7), F(args, 12), C(args, 11));
}

// The number is the argument count and must exceed the highest index its handler reads, as the
// handlers do not look at argc: index 12 above needs 13. Both spellings of a colour name share one
// handler, so their counts must match.
constexpr GraphicEntry kTextEntries[] = {
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_set_halign", F_DrawSetHalign, 1},
    {"draw_set_valign", F_DrawSetValign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColour, 8},
    {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_color", F_DrawTextExtColour, 10},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
};

}  // namespace

void RegisterGraphicTextFunctions() {
    RegisterGraphicEntries(kTextEntries);
}
