// Colour words and their hue, saturation and value.
//
// A colour word holds red in bits 0-7, green in 8-15 and blue in 16-23 (the
// top byte is ignored here). A packed HSV word holds hue, saturation and
// value in bytes 0, 1 and 2, each 0-255 (hue 255 stands for 360 degrees).
// All arithmetic is single precision; a channel becomes a byte by adding
// 0.5, truncating and clamping to 0-255.
#pragma once

#include <cstdint>

// (a & 255) | ((b * 256) & 65535) | (c * 65536); c is not masked.
uint32_t PackColour(int32_t a, int32_t b, int32_t c);
// (a * 65536) | ((b * 256) & 65535) | (c & 255).
uint32_t PackColourReversed(int32_t a, int32_t b, int32_t c);
// bytes[0] * 65536 | bytes[1] * 256 | bytes[2].
uint32_t PackColourFromBytes(const uint8_t bytes[3]);
uint32_t ColourToHSV(uint32_t colour);
uint32_t HSVToColour(uint8_t hue, uint8_t saturation, uint8_t value);
// Per channel b * t + a * (1 - t), rounded to the nearest integer (ties to
// even), keeping the low 8 bits: t outside 0 ... 1 wraps instead of clamping.
uint32_t MergeColour(uint32_t a, uint32_t b, float t);
