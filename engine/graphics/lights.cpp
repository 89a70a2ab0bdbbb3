/*
 * Fills the ambient colour and the light slots of the shared shader record, and counts what is
 * enabled there. Defining a light leaves its enabled flag alone, so a slot can be defined and
 * switched on in either order until a reset wipes both.
 */
#include "engine/graphics/lights.h"

#include "engine/graphics/shader.h"

namespace {

constexpr float kByteToUnit = 0.003921569f;

// Takes red from the low byte and ignores the top one, alpha being fixed at 1: 0x0000FF gives 1,
// 0, 0, 1.
void ColourOf(uint32_t colour, float out[4]) {
    out[0] = static_cast<float>(colour & 0xFF) * kByteToUnit;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) * kByteToUnit;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) * kByteToUnit;
    out[3] = 1.0f;
}

}  // namespace

void GR_Light_Set_Ambient(uint32_t colour) {
    ColourOf(colour, Shaders.ambient);
}

// The programs read a directional light's vector as its direction (w 0) and
// a point light's as its position with the range in w.
void GR_Light_Define_Direction(int32_t slot, uint32_t colour, float x, float y, float z) {
    // The mask wraps the slot into 0..7, so 9 means slot 1 and -1 means slot 7.
    ShaderLight& l = Shaders.lights[slot & 7];
    ColourOf(colour, l.colour);
    l.vector[0] = x;
    l.vector[1] = y;
    l.vector[2] = z;
    l.vector[3] = 0.0f;
    l.type = 0;
}

void GR_Light_Define_Point(int32_t slot, uint32_t colour, float x, float y, float z, float range) {
    ShaderLight& l = Shaders.lights[slot & 7];
    ColourOf(colour, l.colour);
    l.vector[0] = x;
    l.vector[1] = y;
    l.vector[2] = z;
    l.vector[3] = range > 0.0f ? range : 0.001f;
    l.type = 1;
}

void GR_Light_Enable(int32_t slot, bool on) {
    Shaders.lights[slot & 7].enabled = on;
}

void GR_Light_Counts(int32_t* directional, int32_t* point) {
    *directional = *point = 0;
    for (const ShaderLight& l : Shaders.lights) {
        if (!l.enabled) continue;
        ++(l.type == 0 ? *directional : *point);
    }
}

void GR_Light_Reset() {
    for (ShaderLight& l : Shaders.lights) l = ShaderLight{};
    for (float& c : Shaders.ambient) c = 0.0f;
}
