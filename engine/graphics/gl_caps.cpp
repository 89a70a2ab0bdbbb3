/*
 * Asks the current GL context what it can do, keeps the answers in the shared GLCaps and logs
 * them. The probe stores the version numbers first, because the version test compares against
 * those stored numbers, and the extension string then adds to what the version granted. Its
 * switches are only raised, so a capability that is not found keeps the value it had before. The
 * ds map query reads GL afresh and leaves GLCaps alone. A GL context must be current for both.
 */
#include "engine/graphics/gl_caps.h"

#include <cstring>

#include "engine/runtime/console.h"
#include "engine/support/ds_map.h"
#include "platform/video/gl_dispatch.h"

CGLCaps GLCaps;

namespace {

const char* GLText(GLenum name) {
    return reinterpret_cast<const char*>(vtgl::GetString(name));
}

}  // namespace

bool GR_GL_Version_At_Least(int32_t major, int32_t minor) {
    // The minor number counts only when the majors are equal: 3.0 passes a test for 2.1, while 2.0
    // fails it.
    return GLCaps.major > major || (GLCaps.major == major && GLCaps.minor >= minor);
}

bool GR_GL_Has_Extension(const char* text, const char* name) {
    // The null test lets the probe pass an extension string that GL did not return, as it does for
    // the anisotropic and npot checks.
    return text && name && std::strstr(text, name) != nullptr;
}

void GR_GL_Get_Info_Strings(CDS_Map* map) {
    if (!map) return;
    static const struct {
        const char* key;
        GLenum name;
    } kStrings[] = {{"GL_VERSION", GL_VERSION},
                    {"GL_VENDOR", GL_VENDOR},
                    {"GL_RENDERER", GL_RENDERER},
                    {"GL_EXTENSIONS", GL_EXTENSIONS},
                    {"GL_SHADING_LANGUAGE_VERSION", GL_SHADING_LANGUAGE_VERSION}};
    for (const auto& s : kStrings) {
        const char* text = GLText(s.name);
        // A string GL does not return goes in as empty text, so its key is added either way.
        DsMapAddKeyValue(map, s.key, text ? text : "", 0);
    }
    // A driver that leaves the query unanswered keeps the value given here.
    GLint maxSize = 1024;
    vtgl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    DsMapAddKeyValue(map, "GL_MAX_TEXTURE_SIZE", nullptr, maxSize);
}

void GR_GL_Check_Error(const char* label) {
    // GetError returns one recorded error and clears it, so a call logs at most one and a later
    // check does not report it again.
    const GLenum error = vtgl::GetError();
    if (error != GL_NO_ERROR) DebugConsole.Output("OpenGL Error: %s  -  0x%04X\n", label, error);
}

void GR_GL_Probe_Capabilities() {
    CGLCaps& caps = GLCaps;
    const char* version = GLText(GL_VERSION);
    DebugConsole.Output("OpenGL: version string %s\n", version ? version : "");
    const char* vendor = GLText(GL_VENDOR);
    DebugConsole.Output("OpenGL: vendor string %s\n", vendor ? vendor : "");
    GLint maxSize = 0;
    vtgl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Zero marks an unanswered query, in which case the earlier limit stays (2048 before the first
    // probe).
    if (maxSize > 0) caps.maxTextureSize = maxSize;

    if (const char* glsl = GLText(GL_SHADING_LANGUAGE_VERSION)) {
        caps.glslVersion = glsl;
        DebugConsole.Output("OpenGL GLSL: version string %s\n", glsl);
    } else {
        // One character, not a literal assigned: GCC 12 takes the literal's
        // copy into the string for one that may overlap it (-Wrestrict).
        caps.glslVersion.assign(1, '0');
        DebugConsole.Output("Error finding GLSL version, using 0\n");
    }

    int major = 0, minor = 0;
    bool es = false;
    // When the version cannot be parsed the stored numbers stay as they were; before the first
    // probe that is 1.0, which fails both version tests below.
    if (GL_ParseVersion(version, &major, &minor, &es)) {
        caps.major = major;
        caps.minor = minor;
    }
    if (GR_GL_Version_At_Least(1, 1)) {
        caps.vbo = true;
        DebugConsole.Output("OpenGL: VBOs supported\n");
        if (GR_GL_Version_At_Least(2, 0)) {
            caps.npot = true;
            DebugConsole.Output("OpenGL: Non-power-of-two textures supported\n");
        }
    }

    const char* ext = GLText(GL_EXTENSIONS);
    DebugConsole.Output("Extensions:\n%s\n", ext ? ext : "");
    if (ext) {
        if (GR_GL_Has_Extension(ext, "GL_OES_depth24")) {
            caps.depth24 = true;
            DebugConsole.Output("OpenGL: 24bit depth supported\n");
        }
        if (GR_GL_Has_Extension(ext, "GL_OES_packed_depth_stencil")) {
            caps.packedDepthStencil = true;
            DebugConsole.Output("OpenGL: packed 24bit depth/8bit stencil supported\n");
        }
        if (GR_GL_Has_Extension(ext, "GL_OES_stencil8")) {
            caps.stencil8 = true;
            DebugConsole.Output("OpenGL: seperate 8bit stencil supported\n");
        }
    }
    if (GR_GL_Has_Extension(ext, "GL_EXT_texture_filter_anisotropic")) {
        // Empties the errors earlier calls left behind, so that the check after the trial call
        // speaks for that call alone. The limit of 16 ends the loop even if GetError never comes
        // back clear.
        for (int i = 0; i < 16 && vtgl::GetError() != GL_NO_ERROR; ++i) {
        }
        // A trial call: 1.0 is the lowest level and asks for no extra filtering. It acts on the
        // texture bound to the active unit, and an error means the parameter is not accepted.
        vtgl::TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
        if (vtgl::GetError() == GL_NO_ERROR) {
            caps.anisotropy = true;
            // Starts at 1 so that a query that writes nothing still leaves a usable level.
            GLfloat maxAniso = 1.0f;
            vtgl::GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
            caps.maxAnisotropy = static_cast<int32_t>(maxAniso);
            DebugConsole.Output("Anisotropic filtering supported, max aniso %d\n",
                                caps.maxAnisotropy);
        }
    }
    if (GR_GL_Has_Extension(ext, "GL_OES_texture_npot")) {
        caps.npot = true;
        DebugConsole.Output("OpenGL: Non-power-of-two textures supported (through extension)\n");
    }
}
