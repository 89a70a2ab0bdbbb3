/*
 * Holds the table that every vtgl wrapper calls through and swaps it when a back end installs its
 * own or when draws are to be dropped. Two pointers share the work: one to the installed table and
 * one to the table in use, which differ only while draws are dropped. GL_LoadDispatch fills a
 * table by name and returns what it could not find, a list that GL_CheckContext can then weigh
 * together with the driver's version.
 */
#include "platform/video/gl_dispatch.h"

#include <cstdio>
#include <cstring>

#include "platform/video/null_gl.h"

namespace {

struct DispatchState {
    const GLDispatch* current = nullptr;    // null: the null back end's table
    const GLDispatch* installed = nullptr;  // current unless draws are dropped
    // While draws are dropped, the installed table with its draws, clears
    // and blits replaced; current points at it.
    bool dropping = false;
    // Lives in the static state because current points into it for as long as draws are dropped.
    GLDispatch quiet;
};
DispatchState g_dispatch;

const GLDispatch& Installed() {
    return g_dispatch.installed ? *g_dispatch.installed : NullGL_Dispatch();
}

}  // namespace

const GLDispatch& GL_Current() {
    return g_dispatch.current ? *g_dispatch.current : NullGL_Dispatch();
}

void GL_Install(const GLDispatch* table) {
    g_dispatch.current = g_dispatch.installed = table;
    // Without this, a later GL_DropDraws(true) would return early while the new table went on
    // drawing.
    g_dispatch.dropping = false;
}

bool GL_KeepsNoPixels() {
    // Compares addresses, and asks for the installed table because current is a copy while draws
    // are dropped.
    return &Installed() == &NullGL_Dispatch();
}

void GL_DropDraws(bool drop) {
    if (drop == g_dispatch.dropping) return;
    g_dispatch.dropping = drop;
    if (!drop) {
        // This may be null, which GL_Current resolves to the null back end's table.
        g_dispatch.current = g_dispatch.installed;
        return;
    }
    // A copy taken now: later changes to the installed table do not show until dropping is turned
    // on afresh.
    g_dispatch.quiet = Installed();
    g_dispatch.quiet.DrawArrays = [](GLenum, GLint, GLsizei) {};
    g_dispatch.quiet.DrawElements = [](GLenum, GLsizei, GLenum, const void*) {};
    g_dispatch.quiet.Clear = [](GLbitfield) {};
    g_dispatch.quiet.BlitFramebuffer = [](GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                          GLbitfield, GLenum) {};
    g_dispatch.current = &g_dispatch.quiet;
}

bool GL_DrawsDropped() {
    return g_dispatch.dropping;
}

int GL_EntryCount() {
    int count = 0;
#define VT_GL_COUNT(ret, name, params, args) ++count;
    VT_GL_FUNCTIONS(VT_GL_COUNT)
#undef VT_GL_COUNT
    return count;
}

std::vector<std::string> GL_MissingEntries(const GLDispatch& table) {
    std::vector<std::string> missing;
#define VT_GL_MISSING(ret, name, params, args) \
    if (table.name == nullptr) missing.push_back("gl" #name);
    VT_GL_FUNCTIONS(VT_GL_MISSING)
#undef VT_GL_MISSING
    return missing;
}

std::vector<std::string> GL_LoadDispatch(GLDispatch* table, GLProcLoader loader) {
    if (table == nullptr || loader == nullptr) return {};
// GenFramebuffers, for example, is asked for as glGenFramebuffers and only then as
// glGenFramebuffersEXT; if both fail, the entry becomes null and is reported.
#define VT_GL_LOAD(ret, name, params, args)                             \
    {                                                                   \
        void* address = loader("gl" #name);                             \
        if (address == nullptr) address = loader("gl" #name "EXT");     \
        table->name = reinterpret_cast<decltype(table->name)>(address); \
    }
    VT_GL_FUNCTIONS(VT_GL_LOAD)
#undef VT_GL_LOAD
    return GL_MissingEntries(*table);
}

bool GL_ParseVersion(const char* text, int* major, int* minor, bool* es) {
    if (text == nullptr) return false;
    constexpr const char kEsPrefix[] = "OpenGL ES";
    // sizeof counts the terminator, so one less compares just the nine characters of the prefix.
    const bool isEs = std::strncmp(text, kEsPrefix, sizeof kEsPrefix - 1) == 0;
    if (isEs) {
        // "OpenGL ES 3.2", and "OpenGL ES-CM 1.1" with a profile tag.
        const char* space = std::strchr(text + sizeof kEsPrefix - 1, ' ');
        if (!space) return false;
        text = space + 1;
    }
    int ma = 0, mi = 0;
    // Text after the minor number is ignored: "2.1 Mesa 22.3" gives 2 and 1. The outputs are
    // written only on success.
    if (std::sscanf(text, "%d.%d", &ma, &mi) != 2 || ma < 1 || mi < 0) return false;
    if (major) *major = ma;
    if (minor) *minor = mi;
    if (es) *es = isEs;
    return true;
}

bool GL_CheckContext(const GLDispatch& table, const std::vector<std::string>& missing,
                     std::string* error) {
    std::string why;
    const char* version =
        table.GetString ? reinterpret_cast<const char*>(table.GetString(GL_VERSION)) : nullptr;
    int major = 0, minor = 0;
    bool es = false;
    // The first test that fails gives the reason, so missing entries are reported only for a
    // version that would do.
    if (!GL_ParseVersion(version, &major, &minor, &es)) {
        why = std::string("the OpenGL version is unknown (") + (version ? version : "none") + ")";
    } else if (es || major < 2 || (major == 2 && minor < 1)) {
        why = std::string("OpenGL 2.1 is needed; the driver offers ") + version;
    } else if (!missing.empty()) {
        why = "the OpenGL driver lacks " + std::to_string(missing.size()) + " functions (" +
              missing.front() + (missing.size() > 1 ? ", ..." : "") + ")";
    }
    if (why.empty()) return true;
    if (error) *error = why;
    return false;
}
