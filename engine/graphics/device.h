// The graphics device: OpenGL brought into the engine's base state once the
// window's context exists, the frame brackets, the display answers of the
// display built-ins, and the release of the device's objects at the end.
// Drawing entry points do nothing until the device is initialised.
#pragma once

#include <cstdint>

struct CGraphicsDevice {
    bool initialised = false;
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    int32_t displayWidth = 1024;
    int32_t displayHeight = 768;
    // Device option flags: interpolation (bit 3), keep aspect (bit 4).
    bool interpolate = false;
    bool keepAspect = false;
    // Rooms use the layer format (the drawing depth applies without 3D).
    bool newMode = false;
    bool waitForVBlank = true;
    // The 1 x 1 white texture handle, -1 when none.
    int32_t whiteTexture = -1;
    bool inFrame = false;
    // Frames begun so far; glyph caches stamp their cells with it.
    int64_t frameNumber = 0;
    bool presentRequest = false;
    int64_t presentMicros = 0;
    // Textured quads tag their corners in the colour's low bits.
    bool cornerIds = false;
};
extern CGraphicsDevice GraphicsDevice;

// Full initialisation for a window of the size (clamped to the display);
// false when the device cannot be set up.
bool GR_D3D_Init(uint32_t width, uint32_t height, uint32_t flags);
bool GR_D3D_Device_Init(int32_t width, int32_t height, uint32_t flags);
void GR_D3D_Set_Display_Mode();
bool Start_Frame();
bool End_Frame(bool present);
inline int64_t GR_Frame_Number() {
    return GraphicsDevice.frameNumber;
}
// Whether a frame was ended with presentation since the flag was cleared (the
// shell presents it).
bool GR_Frame_Presented();
void GR_Frame_SetPresented(bool presented);
bool GR_D3D_Present_Frame();
void GR_D3D_Prepare_Reset();
bool GR_D3D_Reset_Display();
inline void GR_D3D_Prepare_For_Dialog() {}
void GR_D3D_Shutdown();
// Game end: programs, the white texture and every texture's GL objects.
// Device reset, release side (the GL context is about to go): the batch is
// drawn, then every program, texture, render target and the vertex stream
// lose their GL objects; the records that rebuild them stay.
void GR_D3D_Release_Device();
// Device reset, in the new context: the device is initialised again (the
// programs relinked, the white texture made), and render states, viewport
// and matrices are sent again. Textures upload again on first use.
bool GR_D3D_Restore_Device(int32_t width, int32_t height, uint32_t flags);
// Shutdown: the release above, then the program records go.
void GR_D3D_FreeDeviceObjects();
void GR_D3D_Create_White_Texture();
void GR_D3D_Free_White_Texture();
inline bool GR_GL_Shaders_Supported() {
    return true;
}
int32_t GR_D3D_Get_Display_Width();
int32_t GR_D3D_Get_Display_Height();
// Forgets the device and every GL-side record (tests start from scratch).
void GR_Device_Reset();
