#include "engine/graphics/draw_colour.h"

#include <algorithm>

CDrawColour DrawColour;

void GR_Draw_Set_Colour(uint32_t colour) {
    DrawColour.colour = (colour & 0xFFFFFFu) | (DrawColour.colour & 0xFF000000u);
}

void GR_Draw_Set_Initial_Colour(uint32_t colour) {
    GR_Draw_Set_Colour(colour);
}

void GR_Draw_Set_Alpha(float alpha) {
    // NaN counts as transparent rather than reaching the conversion.
    const float a = alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;
    const uint32_t byte = static_cast<uint32_t>(a * 255.0f);
    DrawColour.colour = (DrawColour.colour & 0xFFFFFFu) | (byte << 24);
}

uint32_t GR_Draw_Get_Colour() {
    return DrawColour.colour;
}

// Times the single-precision 1/255, so the byte 127 reads back as
// 0.49803924560546875 (not the nearest float to 127/255).
float GR_Draw_Get_Alpha() {
    return static_cast<float>(DrawColour.colour >> 24) * (1.0f / 255.0f);
}
