#include "platform/video/gl_dispatch.h"

#include "platform/video/null_gl.h"

namespace {

struct DispatchState {
    const GLDispatch* current = nullptr;  // null: the null back end's table
};
DispatchState g_dispatch;

}  // namespace

const GLDispatch& GL_Current() {
    return g_dispatch.current ? *g_dispatch.current : NullGL_Dispatch();
}

void GL_Install(const GLDispatch* table) {
    g_dispatch.current = table;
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
