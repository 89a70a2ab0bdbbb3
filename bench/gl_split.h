// A GL dispatch table between the engine and the driver that counts what a
// frame asks of GL and can leave parts of it out, so that a drawn frame's
// time can be split into its costs by difference:
//   - kNoFill: a one-pixel scissor on every draw and clear (the vertices are
//     still transformed and set up, next to no fragment is made);
//   - kFrozenState: pipeline state, texture and program binds, sampler
//     parameters and uniforms are dropped (the draws run with whatever is
//     bound);
//   - kNoDraws: the draw calls are dropped.
// Fragments written (samples that passed the depth and stencil tests) are
// counted with an occlusion query round the frame where the context has one.
//
// Only for benchmarks: a frame drawn in any mode but the full one is wrong,
// and the engine's records of what GL holds are stale afterwards until
// GLSplit_Resynchronise.
#pragma once

#include <EGL/egl.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/graphics/gl_texture.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/shader.h"
#include "platform/video/gl_dispatch.h"

enum GLSplitMode : unsigned {
    kGLSplitFull = 0,
    kNoFill = 1,
    kFrozenState = 2,
    kNoDraws = 4,
    // Each draw call alone: waited for before and after, timed and its
    // fragments counted (not for timing whole frames).
    kProfileDraws = 8,
};

// One draw call as profiled: where it drew and with what, its vertices, the
// fragments it wrote and the time it took (real, waited for).
struct GLSplitDraw {
    GLuint framebuffer = 0, program = 0, texture = 0;
    GLenum mode = 0;
    int64_t vertices = 0, fragments = 0;
    double microseconds = 0;
};

// What the frames asked of GL since the counts were last zeroed.
struct GLSplitCounts {
    int64_t draws = 0, vertices = 0;
    int64_t stateCalls = 0;  // pipeline state, enables and disables
    int64_t textureBinds = 0, samplerCalls = 0, programBinds = 0, uniformCalls = 0;
    int64_t clears = 0, uploadBytes = 0, framebufferBinds = 0;
};

namespace gl_split_detail {

enum Entry : int {
#define VT_GL_SPLIT_ENTRY(ret, name, params, args) k##name,
    VT_GL_FUNCTIONS(VT_GL_SPLIT_ENTRY)
#undef VT_GL_SPLIT_ENTRY
        kEntries
};

// What a call of an entry is counted as, and whether frozen state drops it.
enum Kind { kOther, kState, kTextureBind, kSampler, kProgramBind, kUniform };

inline Kind KindOf(const char* name) {
    static const char* const kStates[] = {
        "BlendFunc",   "BlendFuncSeparate", "BlendEquation", "BlendColor",
        "DepthFunc",   "DepthMask",         "DepthRange",    "CullFace",
        "FrontFace",   "ColorMask",         "StencilFunc",   "StencilOp",
        "StencilMask", "PolygonMode",       "LineWidth",     "PointSize"};
    for (const char* s : kStates)
        if (std::strcmp(name, s) == 0) return kState;
    if (std::strcmp(name, "BindTexture") == 0 || std::strcmp(name, "ActiveTexture") == 0)
        return kTextureBind;
    if (std::strncmp(name, "TexParameter", 12) == 0) return kSampler;
    if (std::strcmp(name, "UseProgram") == 0) return kProgramBind;
    if (std::strncmp(name, "Uniform", 7) == 0) return kUniform;
    return kOther;
}

struct State {
    GLDispatch real, wrapped;
    Kind kinds[kEntries] = {};
    unsigned mode = kGLSplitFull;
    GLSplitCounts counts;
    // The occlusion query's entry points, when the context has them.
    void (*genQueries)(GLsizei, GLuint*) = nullptr;
    void (*beginQuery)(GLenum, GLuint) = nullptr;
    void (*endQuery)(GLenum) = nullptr;
    void (*getQueryObjectuiv)(GLuint, GLenum, GLuint*) = nullptr;
    GLuint query = 0, drawQuery = 0;
    bool installed = false;
    // What is bound, for the profile of each draw.
    GLuint framebuffer = 0, program = 0, texture = 0;
    GLenum activeTexture = GL_TEXTURE0;
    bool counting = false;  // the frame's query is running
    std::vector<GLSplitDraw> draws;
};

inline State& S() {
    static State state;
    return state;
}

// Counted by kind; a void entry of a kind that frozen state drops is dropped.
template <Entry kEntry, typename Ret>
inline bool Dropped() {
    State& s = S();
    switch (s.kinds[kEntry]) {
        case kState:
            ++s.counts.stateCalls;
            break;
        case kTextureBind:
            ++s.counts.textureBinds;
            break;
        case kSampler:
            ++s.counts.samplerCalls;
            break;
        case kProgramBind:
            ++s.counts.programBinds;
            break;
        case kUniform:
            ++s.counts.uniformCalls;
            break;
        case kOther:
            return false;
    }
    return std::is_void_v<Ret> && (s.mode & kFrozenState) != 0;
}

template <Entry kEntry, typename Ret, typename Call>
inline Ret Forward(const Call& call) {
    const bool dropped = Dropped<kEntry, Ret>();
    if constexpr (std::is_void_v<Ret>) {
        if (!dropped) call();
    } else {
        return call();
    }
}

#define VT_GL_SPLIT_WRAPPER(ret, name, params, args)                      \
    inline ret Wrap##name params {                                        \
        return Forward<k##name, ret>([&] { return S().real.name args; }); \
    }
VT_GL_FUNCTIONS(VT_GL_SPLIT_WRAPPER)
#undef VT_GL_SPLIT_WRAPPER

inline void Toggle(GLenum cap, bool on) {
    State& s = S();
    ++s.counts.stateCalls;
    if (cap == GL_SCISSOR_TEST && (s.mode & kNoFill)) {
        s.real.Enable(GL_SCISSOR_TEST);
        return;
    }
    if (s.mode & kFrozenState) return;
    if (on)
        s.real.Enable(cap);
    else
        s.real.Disable(cap);
}
inline void SplitEnable(GLenum cap) {
    Toggle(cap, true);
}
inline void SplitDisable(GLenum cap) {
    Toggle(cap, false);
}
inline void SplitScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    if (S().mode & kNoFill)
        S().real.Scissor(0, 0, 1, 1);
    else
        S().real.Scissor(x, y, w, h);
}
// A clear as profiled: mode kProfiledClear, its mask in the vertex count.
constexpr GLenum kProfiledClear = 0xFFFF;

inline void SplitClear(GLbitfield mask) {
    State& s = S();
    ++s.counts.clears;
    if (s.mode & kProfileDraws) {
        s.real.Finish();
        const auto start = std::chrono::steady_clock::now();
        s.real.Clear(mask);
        s.real.Finish();
        const auto end = std::chrono::steady_clock::now();
        s.draws.push_back({s.framebuffer, 0, 0, kProfiledClear, static_cast<int64_t>(mask), 0,
                           std::chrono::duration<double, std::micro>(end - start).count()});
        return;
    }
    s.real.Clear(mask);
}
// A draw alone, with its own fragment count unless the frame's count is
// running (queries of one kind do not nest).
template <typename Call>
inline void Profile(GLenum mode, GLsizei count, const Call& call) {
    State& s = S();
    const bool query = s.drawQuery && !s.counting;
    s.real.Finish();
    const auto start = std::chrono::steady_clock::now();
    if (query) s.beginQuery(GL_SAMPLES_PASSED, s.drawQuery);
    call();
    if (query) s.endQuery(GL_SAMPLES_PASSED);
    s.real.Finish();
    const auto end = std::chrono::steady_clock::now();
    GLuint fragments = 0;
    if (query) s.getQueryObjectuiv(s.drawQuery, GL_QUERY_RESULT, &fragments);
    s.draws.push_back({s.framebuffer, s.program, s.texture, mode, count, fragments,
                       std::chrono::duration<double, std::micro>(end - start).count()});
}

template <typename Call>
inline void Draw(GLenum mode, GLsizei count, const Call& call) {
    State& s = S();
    ++s.counts.draws;
    s.counts.vertices += count;
    if (s.mode & kNoDraws) return;
    if (s.mode & kProfileDraws)
        Profile(mode, count, call);
    else
        call();
}
inline void SplitDrawArrays(GLenum mode, GLint first, GLsizei count) {
    Draw(mode, count, [&] { S().real.DrawArrays(mode, first, count); });
}
inline void SplitDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    Draw(mode, count, [&] { S().real.DrawElements(mode, count, type, indices); });
}
inline void SplitBindTexture(GLenum target, GLuint texture) {
    State& s = S();
    if (s.activeTexture == GL_TEXTURE0 && !(s.mode & kFrozenState)) s.texture = texture;
    WrapBindTexture(target, texture);
}
inline void SplitActiveTexture(GLenum unit) {
    State& s = S();
    if (!(s.mode & kFrozenState)) s.activeTexture = unit;
    WrapActiveTexture(unit);
}
inline void SplitUseProgram(GLuint program) {
    State& s = S();
    if (!(s.mode & kFrozenState)) s.program = program;
    WrapUseProgram(program);
}
inline void SplitBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    S().counts.uploadBytes += size;
    S().real.BufferData(target, size, data, usage);
}
inline void SplitBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    S().counts.uploadBytes += size;
    S().real.BufferSubData(target, offset, size, data);
}
inline void SplitBindFramebuffer(GLenum target, GLuint framebuffer) {
    State& s = S();
    ++s.counts.framebufferBinds;
    if (target != GL_READ_FRAMEBUFFER) s.framebuffer = framebuffer;
    s.real.BindFramebuffer(target, framebuffer);
}

}  // namespace gl_split_detail

// Puts the counting table in front of the current one (the video back end's,
// which must stay alive and current underneath).
inline void GLSplit_Install() {
    using namespace gl_split_detail;
    State& s = S();
    if (s.installed) return;
    s.real = GL_Current();
    static const char* const kNames[] = {
#define VT_GL_SPLIT_NAME(ret, name, params, args) #name,
        VT_GL_FUNCTIONS(VT_GL_SPLIT_NAME)
#undef VT_GL_SPLIT_NAME
    };
    for (int i = 0; i < kEntries; ++i) s.kinds[i] = KindOf(kNames[i]);
#define VT_GL_SPLIT_FILL(ret, name, params, args) s.wrapped.name = Wrap##name;
    VT_GL_FUNCTIONS(VT_GL_SPLIT_FILL)
#undef VT_GL_SPLIT_FILL
    s.wrapped.Enable = SplitEnable;
    s.wrapped.Disable = SplitDisable;
    s.wrapped.Scissor = SplitScissor;
    s.wrapped.Clear = SplitClear;
    s.wrapped.DrawArrays = SplitDrawArrays;
    s.wrapped.DrawElements = SplitDrawElements;
    s.wrapped.BufferData = SplitBufferData;
    s.wrapped.BufferSubData = SplitBufferSubData;
    s.wrapped.BindFramebuffer = SplitBindFramebuffer;
    s.wrapped.BindTexture = SplitBindTexture;
    s.wrapped.ActiveTexture = SplitActiveTexture;
    s.wrapped.UseProgram = SplitUseProgram;
    s.genQueries = reinterpret_cast<decltype(s.genQueries)>(eglGetProcAddress("glGenQueries"));
    s.beginQuery = reinterpret_cast<decltype(s.beginQuery)>(eglGetProcAddress("glBeginQuery"));
    s.endQuery = reinterpret_cast<decltype(s.endQuery)>(eglGetProcAddress("glEndQuery"));
    s.getQueryObjectuiv =
        reinterpret_cast<decltype(s.getQueryObjectuiv)>(eglGetProcAddress("glGetQueryObjectuiv"));
    if (s.genQueries && s.beginQuery && s.endQuery && s.getQueryObjectuiv) {
        s.genQueries(1, &s.query);
        s.genQueries(1, &s.drawQuery);
    }
    GL_Install(&s.wrapped);
    s.installed = true;
}

inline void GLSplit_SetMode(unsigned mode) {
    gl_split_detail::S().mode = mode;
    if (mode & kNoFill) {
        gl_split_detail::S().real.Enable(GL_SCISSOR_TEST);
        gl_split_detail::S().real.Scissor(0, 0, 1, 1);
    }
}

inline GLSplitCounts& GLSplit_Counts() {
    return gl_split_detail::S().counts;
}

// Starts and ends the count of fragments written; -1 when the context has no
// occlusion query.
inline void GLSplit_BeginFragments() {
    auto& s = gl_split_detail::S();
    if (!s.query) return;
    s.beginQuery(GL_SAMPLES_PASSED, s.query);
    s.counting = true;
}
inline int64_t GLSplit_EndFragments() {
    auto& s = gl_split_detail::S();
    if (!s.query) return -1;
    s.endQuery(GL_SAMPLES_PASSED);
    s.counting = false;
    GLuint samples = 0;
    s.getQueryObjectuiv(s.query, GL_QUERY_RESULT, &samples);
    return samples;
}

// The draws profiled since the list was last emptied.
inline std::vector<GLSplitDraw>& GLSplit_Draws() {
    return gl_split_detail::S().draws;
}

// After frames with frozen state: every render and sampler state, texture
// and program is sent to GL again at its next use.
inline void GLSplit_Resynchronise() {
    GR_GL_Forget_Sampler_State();
    for (GLTexture*& b : GLTextures.bound) b = nullptr;
    GLTextures.activeStage = -1;
    Shaders.bound = 0;
    Shaders.boundRecord = nullptr;
    RenderStateManager.ForceFlush();
}
