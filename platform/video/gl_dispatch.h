// The GL dispatch table: one function pointer per entry point of
// gl_functions.h. Every GL call of the engine goes through the current table
// (vtgl::Viewport(...) and kin), which the video back end installs when it
// opens; before that, and after it closes, the null back end's table is
// current, so a stray call never reaches a missing context.
//
// Main thread only, like every GL call.
#pragma once

#include <string>
#include <vector>

#include "platform/video/gl_functions.h"

struct GLDispatch {
#define VT_GL_DISPATCH_MEMBER(ret, name, params, args) ret(*name) params = nullptr;
    VT_GL_FUNCTIONS(VT_GL_DISPATCH_MEMBER)
#undef VT_GL_DISPATCH_MEMBER
};

// The current table.
const GLDispatch& GL_Current();
// Makes table current; null goes back to the null back end's table. The caller
// keeps the table alive while it is current.
void GL_Install(const GLDispatch* table);
// True while the null back end's table is current: it keeps no texels, so
// pixel data handed to it is never read and need not be made.
bool GL_KeepsNoPixels();
// While on, the current table's draws, clears and blits between framebuffers
// do nothing: every other call (textures, buffers, framebuffers, state,
// reads) still reaches the back end, so whatever a later frame uses is made
// as ever, but no pixel is filled. For frames whose pixels nobody reads. It
// ends when turned off or when a table is installed.
void GL_DropDraws(bool drop);
bool GL_DrawsDropped();

// Number of entry points in the list.
int GL_EntryCount();
// Names of the entries the table lacks ("glViewport" form), in list order.
std::vector<std::string> GL_MissingEntries(const GLDispatch& table);

// Fills the table from a loader that maps "glViewport"-style names to
// addresses (SDL_GL_GetProcAddress, eglGetProcAddress); when an entry is
// missing, the loader is asked again with the "EXT" suffix (framebuffer objects
// of drivers that offer only the extension). Returns the names still missing.
using GLProcLoader = void* (*)(const char* name);
std::vector<std::string> GL_LoadDispatch(GLDispatch* table, GLProcLoader loader);

// Reads the version out of a GL_VERSION string: desktop ("2.1 Mesa 22.3",
// "4.5 (Compatibility Profile) Mesa") or ES ("OpenGL ES 3.2 Mesa", es set).
// False when no "major.minor" leads the text.
bool GL_ParseVersion(const char* text, int* major, int* minor, bool* es);
// A context the renderer can use: a desktop OpenGL of version 2.1 or later
// (asked through the table, which must be current) and every entry point of
// the list present. False with the reason otherwise.
bool GL_CheckContext(const GLDispatch& table, const std::vector<std::string>& missing,
                     std::string* error);

// The engine's GL calls: vtgl::Name(arguments) calls the current table's entry.
namespace vtgl {
#define VT_GL_WRAPPER(ret, name, params, args) \
    inline ret name params {                   \
        return GL_Current().name args;         \
    }
VT_GL_FUNCTIONS(VT_GL_WRAPPER)
#undef VT_GL_WRAPPER
}  // namespace vtgl
