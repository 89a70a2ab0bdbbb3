// The splash image and the shell's own least drawing: before the game's
// graphics layer exists the shell shows the splash in the view, letterboxed
// by a small GLSL 1.20 program, and the in-window message window draws its
// flat rectangles the same way. Every call needs the view's context current.
// (The game's renderer replaces the rectangle drawing once it exists.)
#pragma once

#include <cstddef>
#include <cstdint>

// A plain GL texture: its size and name (0 none).
struct _tTexture {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t tid = 0;
};

// The quad a texture is drawn on, in normalised device coordinates.
struct SplashQuad {
    float left, top, right, bottom;
};
// The texture's aspect kept inside the view: bands above and below when the
// texture is wider than the view, left and right when it is narrower.
SplashQuad Splash_ProportionalQuad(int32_t textureWidth, int32_t textureHeight, int32_t viewWidth,
                                   int32_t viewHeight);

// Uploads pixels (1 luminance, 2 luminance-alpha, 3 RGB, 4 RGBA bytes per
// pixel; any other count is taken as RGB) into a new texture, linear
// filtering. Always true.
bool LoadTextureData(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                     _tTexture* texture);
// A picture in memory: a PNG, else a JPEG or a GIF (its first frame); false
// (and an empty 0 x 0 texture) when it is none of them or does not decode.
bool LoadTextureMemory(const uint8_t* data, size_t size, _tTexture* texture);
// A picture file, as LoadTextureMemory reads it: the path as given, else the
// bundle file of that name.
bool LoadTextureFile(const char* path, _tTexture* texture);
// Deletes the texture (the record becomes empty).
void Splash_FreeTexture(_tTexture* texture);

// The texture over the whole view, stretched or letterboxed. An empty
// texture draws nothing.
void RenderFullScreen(const _tTexture& texture);
void RenderFullScreenProportional(const _tTexture& texture);

// A rectangle in view pixels (top-left origin) filled, or outlined one pixel
// wide, with an opaque colour.
void Shell_FillRect(float x, float y, float width, float height, uint8_t r, uint8_t g, uint8_t b);
void Shell_OutlineRect(float x, float y, float width, float height, uint8_t r, uint8_t g,
                       uint8_t b);

// Forgets the programs (after the context went away); the next draw builds them again.
void Splash_ResetPrograms();
