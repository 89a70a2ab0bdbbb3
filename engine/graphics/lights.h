// The light set of the built-in lit programs: an ambient colour and eight
// slots, each directional or point, kept in the shader record where the
// program selection reads them. Colours are 0xBBGGRR words.
#pragma once

#include <cstdint>

void GR_Light_Set_Ambient(uint32_t colour);
void GR_Light_Define_Direction(int32_t slot, uint32_t colour, float x, float y, float z);
// A range of 0 or less becomes 0.001, so the light reaches nothing.
void GR_Light_Define_Point(int32_t slot, uint32_t colour, float x, float y, float z, float range);
void GR_Light_Enable(int32_t slot, bool on);
// Enabled directional and point lights, counted from the slots as they are
// now (a slot redefined while enabled counts as its new kind at once).
void GR_Light_Counts(int32_t* directional, int32_t* point);
// Every slot off and black, ambient black.
void GR_Light_Reset();
