// What the GL device can do, as the capability probe finds it at device
// start. The initial values are those before the probe.
#pragma once

#include <cstdint>
#include <string>

class CDS_Map;

struct CGLCaps {
    int32_t major = 1;
    int32_t minor = 0;
    bool vbo = true;
    bool npot = true;
    bool depth24 = true;
    bool packedDepthStencil = true;
    bool stencil8 = false;
    bool lodClamp = true;
    bool lodBias = true;
    bool anisotropy = false;
    int32_t maxAnisotropy = 1;
    int32_t maxTextureSize = 2048;
    std::string glslVersion = "0";
};
extern CGLCaps GLCaps;

// Fills GLCaps from the current context and logs what it found. Desktop
// version strings ("2.1 Mesa ...") are read as well as ES ones.
void GR_GL_Probe_Capabilities();
bool GR_GL_Version_At_Least(int32_t major, int32_t minor);
// Substring test; false when either is null.
bool GR_GL_Has_Extension(const char* text, const char* name);
// Logs "OpenGL Error: <label>  -  0x...." when GL reports an error.
void GR_GL_Check_Error(const char* label);
// Adds the GL version, vendor, renderer, extension and shading-language
// strings and the maximum texture size to a ds map; null does nothing.
void GR_GL_Get_Info_Strings(CDS_Map* map);
