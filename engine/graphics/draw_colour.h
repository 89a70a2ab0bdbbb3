// The draw colour and alpha shapes and text are drawn with: one packed word,
// red in the low byte, then green, blue and the alpha byte on top.
#pragma once

#include <cstdint>

struct CDrawColour {
    uint32_t colour = 0xFF000000u;  // opaque black
};
extern CDrawColour DrawColour;

// The colour (0xBBGGRR) keeping the alpha byte.
void GR_Draw_Set_Colour(uint32_t colour);
// The options' initial draw colour: the same as a plain set.
void GR_Draw_Set_Initial_Colour(uint32_t colour);
// Alpha clamped to 0..1, stored as a byte (integer part of alpha x 255).
void GR_Draw_Set_Alpha(float alpha);
uint32_t GR_Draw_Get_Colour();
float GR_Draw_Get_Alpha();
