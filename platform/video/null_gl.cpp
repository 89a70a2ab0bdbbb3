// Null GL back end (see null_gl.h).
//
// [SECTION] State and call log
// [SECTION] Generated entries (log only)
// [SECTION] State, queries and pixel transfer
// [SECTION] Objects: textures, buffers, framebuffers, renderbuffers
// [SECTION] Shaders and programs
// [SECTION] The table
#include "platform/video/null_gl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <tuple>
#include <type_traits>

namespace {

// ----------------------------------------------------------------------------
// [SECTION] State and call log
// ----------------------------------------------------------------------------

constexpr int kTextureUnits = 16;
// Bounds both the indices that BindAttribLocation accepts and the locations handed out to queried
// attributes: 0 to 15.
constexpr GLint kMaxVertexAttribs = 16;
constexpr GLint kMaxDrawBuffers = 8;
constexpr GLfloat kMaxAnisotropy = 16.0f;

// One string with a space between names, the form GL_EXTENSIONS has in OpenGL 2.1. Each literal
// but the last must end in a space, or two names would run together.
constexpr const char kExtensions[] =
    "GL_ARB_framebuffer_object GL_EXT_framebuffer_object GL_EXT_framebuffer_blit "
    "GL_EXT_packed_depth_stencil GL_ARB_texture_non_power_of_two "
    "GL_EXT_texture_filter_anisotropic GL_ARB_vertex_buffer_object GL_ARB_shader_objects "
    "GL_ARB_vertex_shader GL_ARB_fragment_shader GL_ARB_shading_language_100 "
    "GL_ARB_draw_buffers GL_EXT_blend_func_separate GL_SGIS_generate_mipmap";

// What CompileShader leaves behind for GetShaderiv and GetShaderInfoLog. The outcome and log are
// copied in at compile time, so a later NullGL_SetCompileResult does not change shaders that are
// already compiled.
struct ShaderRecord {
    GLenum type = 0;
    bool compiled = false;
    bool ok = false;
    std::string log;
};

// The link outcome of a program and the locations given to its names. A relink does not clear the
// maps, so a queried name keeps its location for the life of the program unless BindAttribLocation
// sets another.
struct ProgramRecord {
    bool linked = false;
    bool ok = false;
    std::string log;
    std::map<std::string, GLint> uniforms;
    std::map<std::string, GLint> attributes;
    GLint nextUniform = 0;
    // The next attribute location to try; LocationOf moves it past the ones that
    // BindAttribLocation has taken.
    GLint nextAttribute = 0;
};

// Everything the null driver remembers between calls. The member initialisers describe a fresh
// context, and NullGL_Reset relies on them to get back to one.
struct NullGLState {
    bool logging = false;
    std::vector<std::string> log;

    GLenum error = GL_NO_ERROR;
    // This and the compile and link results below are outcomes chosen through the NullGL_Set
    // functions; the entries merely report them. By default everything succeeds.
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    bool compileOk = true;
    std::string compileLog;
    bool linkOk = true;
    std::string linkLog;

    // Names are never reused, so a stale name is never mistaken for a new object.
    GLuint nextTexture = 1, nextBuffer = 1, nextFramebuffer = 1, nextRenderbuffer = 1;
    GLuint nextShaderOrProgram = 1;  // shaders and programs share one name space
    // The names now alive. Generating adds a name, as does binding an unknown texture; deleting
    // removes it.
    std::set<GLuint> textures, buffers, framebuffers, renderbuffers;
    std::map<GLuint, ShaderRecord> shaders;
    std::map<GLuint, ProgramRecord> programs;

    // GL starts with dithering and multisampling on and the other capabilities off.
    std::set<GLenum> enabled{GL_DITHER, GL_MULTISAMPLE};
    // Must stay within GL_TEXTURE0 to GL_TEXTURE0 + 15, since its distance from GL_TEXTURE0
    // indexes texture2D without a further check.
    GLenum activeTexture = GL_TEXTURE0;
    GLuint texture2D[kTextureUnits] = {};
    GLuint arrayBuffer = 0, elementBuffer = 0;
    GLuint framebuffer = 0, renderbuffer = 0;
    GLuint program = 0;
    // Both boxes hold x, y, width and height, and are empty until a call or NullGL_SetDrawableSize
    // fills them.
    GLint viewport[4] = {0, 0, 0, 0};
    GLint scissor[4] = {0, 0, 0, 0};
    // 4 is GL's initial value for both. PixelStorei lets in only 1, 2, 4 and 8, so ReadPixels can
    // divide by the pack alignment.
    GLint packAlignment = 4, unpackAlignment = 4;
};

// Never destroyed, as a real driver outlives the program's statics: textures
// the engine's static tables still hold are deleted during static destruction
// after an exit without the game's shutdown.
NullGLState& State() {
    static NullGLState& state = *new NullGLState;
    return state;
}

// The first error stays pending until GetError reads it.
void SetError(GLenum code) {
    if (State().error == GL_NO_ERROR) State().error = code;
}

// Picks the written form from the argument's static type. Only const char* is read as text; a
// GLchar* is an output buffer whose contents may not be set yet, so like the other pointers it
// becomes ptr or null. That also keeps addresses, which differ between runs, out of the log.
template <class T>
void AppendArg(std::string& s, T v) {
    if constexpr (std::is_same_v<T, const char*>) {
        if (v == nullptr) {
            s += "null";
        } else {
            s += '"';
            s += v;
            s += '"';
        }
    } else if constexpr (std::is_pointer_v<T>) {
        s += v ? "ptr" : "null";
    } else if constexpr (std::is_floating_point_v<T>) {
        char text[32];
        // %g drops trailing zeros: 1.0f is logged as 1 and 0.5f as 0.5.
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        s += text;
    } else {
        // An argument type of another kind stops the build here instead of being logged in a wrong
        // form.
        static_assert(std::is_integral_v<T>);
        // Enumerants come out as decimal numbers: binding texture 7 to GL_TEXTURE_2D is logged as
        // BindTexture(3553, 7).
        s += std::to_string(static_cast<long long>(v));
    }
}

// Adds one line per call to the log, with the entry's name as in the list, without "gl":
// Viewport(0, 0, 640, 480).
template <class... Args>
void LogCall(const char* name, const std::tuple<Args...>& args) {
    NullGLState& st = State();
    // Tested before any text is built, so calls cost little while logging is off.
    if (!st.logging) return;
    std::string line = name;
    line += '(';
    bool first = true;
    // The fold over the comma operator runs from left to right, which keeps the arguments in call
    // order; first holds back the separator before the first one. An empty tuple expands to
    // nothing and leaves "GetError()".
    std::apply(
        [&](const auto&... a) {
            ((line += first ? "" : ", ", first = false, AppendArg(line, a)), ...);
        },
        args);
    line += ')';
    st.log.push_back(std::move(line));
}

// args brings its own parentheses, so (x, y) turns into a call of std::make_tuple with two
// arguments and () into one with none.
#define VT_NULL_LOG(name, args) LogCall(#name, std::make_tuple args)

// Lets one macro body serve all return types: a void function may return a void expression, and
// the other types get their zero value or a null pointer.
template <class T>
T NullResult() {
    if constexpr (!std::is_void_v<T>) return T{};
}

// ----------------------------------------------------------------------------
// [SECTION] Generated entries (log only)
// ----------------------------------------------------------------------------

// Every entry logs and returns 0; those below with behaviour of their own
// replace them in the table.
#define VT_NULL_DEFAULT(ret, name, params, args) \
    [[maybe_unused]] ret Default_##name params { \
        VT_NULL_LOG(name, args);                 \
        return NullResult<ret>();                \
    }
// An entry that stays at its default raises no error, whatever its arguments, and changes no state
// besides the log.
VT_GL_FUNCTIONS(VT_NULL_DEFAULT)
#undef VT_NULL_DEFAULT

// ----------------------------------------------------------------------------
// [SECTION] State, queries and pixel transfer
// ----------------------------------------------------------------------------

bool IsKnownCapability(GLenum cap) {
    // A closed list with two uses: Enable, Disable and IsEnabled raise GL_INVALID_ENUM for
    // anything outside it, and IntegerAnswer takes the names in it as on/off queries. A capability
    // the renderer starts to use has to be added here.
    switch (cap) {
        case GL_BLEND:
        case GL_DEPTH_TEST:
        case GL_CULL_FACE:
        case GL_STENCIL_TEST:
        case GL_SCISSOR_TEST:
        case GL_DITHER:
        case GL_ALPHA_TEST:
        case GL_FOG:
        case GL_LIGHTING:
        case GL_TEXTURE_2D:
        case GL_TEXTURE_CUBE_MAP:
        case GL_POLYGON_OFFSET_FILL:
        case GL_MULTISAMPLE:
        case GL_LINE_SMOOTH:
        case GL_POINT_SMOOTH:
        case GL_POLYGON_SMOOTH:
        case GL_COLOR_MATERIAL:
        case GL_NORMALIZE:
        case GL_RESCALE_NORMAL:
        case GL_COLOR_LOGIC_OP:
        case GL_SAMPLE_ALPHA_TO_COVERAGE:
        case GL_VERTEX_PROGRAM_POINT_SIZE:
        case GL_POINT_SPRITE:
            return true;
        default:
            // Lights and clip planes are runs of consecutive enumerants, GL_LIGHT3 being GL_LIGHT0
            // + 3, so a range test covers them.
            return (cap >= GL_LIGHT0 && cap <= GL_LIGHT7) ||
                   (cap >= GL_CLIP_PLANE0 && cap <= GL_CLIP_PLANE5);
    }
}

void Null_Enable(GLenum cap) {
    // Here, as in the other entries, logging comes before the checks, so a rejected call still
    // shows up in the log.
    VT_NULL_LOG(Enable, (cap));
    // Returning the void call records the error and leaves the state untouched in one statement;
    // the entries below use the same form.
    if (!IsKnownCapability(cap)) return SetError(GL_INVALID_ENUM);
    State().enabled.insert(cap);
}

void Null_Disable(GLenum cap) {
    VT_NULL_LOG(Disable, (cap));
    if (!IsKnownCapability(cap)) return SetError(GL_INVALID_ENUM);
    State().enabled.erase(cap);
}

GLboolean Null_IsEnabled(GLenum cap) {
    VT_NULL_LOG(IsEnabled, (cap));
    if (!IsKnownCapability(cap)) {
        SetError(GL_INVALID_ENUM);
        return GL_FALSE;
    }
    return State().enabled.count(cap) ? GL_TRUE : GL_FALSE;
}

void Null_PixelStorei(GLenum pname, GLint param) {
    VT_NULL_LOG(PixelStorei, (pname, param));
    // Other parameters are accepted but not stored; ReadPixels lays out its rows by the pack
    // alignment alone.
    if (pname != GL_PACK_ALIGNMENT && pname != GL_UNPACK_ALIGNMENT) return;
    // This also keeps zero away from the division in ReadPixels.
    if (param != 1 && param != 2 && param != 4 && param != 8) return SetError(GL_INVALID_VALUE);
    (pname == GL_PACK_ALIGNMENT ? State().packAlignment : State().unpackAlignment) = param;
}

void SetBox(GLint* box, GLint x, GLint y, GLsizei width, GLsizei height) {
    // All or nothing: a negative size leaves the former box whole. Zero is a valid size.
    if (width < 0 || height < 0) return SetError(GL_INVALID_VALUE);
    box[0] = x;
    box[1] = y;
    box[2] = width;
    box[3] = height;
}

void Null_Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    VT_NULL_LOG(Viewport, (x, y, width, height));
    SetBox(State().viewport, x, y, width, height);
}

void Null_Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    VT_NULL_LOG(Scissor, (x, y, width, height));
    SetBox(State().scissor, x, y, width, height);
}

GLenum Null_GetError() {
    VT_NULL_LOG(GetError, ());
    const GLenum code = State().error;
    // Reading clears the error, which allows SetError to record the next one; a second call in a
    // row returns GL_NO_ERROR.
    State().error = GL_NO_ERROR;
    return code;
}

const GLubyte* Null_GetString(GLenum name) {
    VT_NULL_LOG(GetString, (name));
    const char* text = nullptr;
    switch (name) {
        case GL_VERSION:
            text = kNullGLVersion;
            break;
        case GL_VENDOR:
            text = kNullGLVendor;
            break;
        case GL_RENDERER:
            text = kNullGLRenderer;
            break;
        case GL_SHADING_LANGUAGE_VERSION:
            text = kNullGLShadingLanguage;
            break;
        case GL_EXTENSIONS:
            text = kExtensions;
            break;
        default:
            SetError(GL_INVALID_ENUM);
            break;
    }
    // For an unknown name the text is still null here, so the caller gets a null pointer as well
    // as the pending error.
    return reinterpret_cast<const GLubyte*>(text);
}

// The integer answer of a query: up to four values; false for a name the null
// driver does not know.
bool IntegerAnswer(GLenum pname, GLint* out, int* count) {
    // Serves the integer, float and boolean queries, so the three agree on the names they know.
    // out needs room for four values; count starts at one and is raised by the cases that answer
    // with more.
    const NullGLState& st = State();
    *count = 1;
    switch (pname) {
        case GL_VIEWPORT:
        case GL_SCISSOR_BOX:
            std::memcpy(out, pname == GL_VIEWPORT ? st.viewport : st.scissor, 4 * sizeof(GLint));
            *count = 4;
            return true;
        case GL_MAX_VIEWPORT_DIMS:
            // The same limit for width and height, hence two values.
            out[0] = out[1] = 16384;
            *count = 2;
            return true;
        case GL_MAX_TEXTURE_SIZE:
            *out = kNullGLMaxTextureSize;
            return true;
        case GL_MAX_RENDERBUFFER_SIZE:
            *out = kNullGLMaxTextureSize;
            return true;
        case GL_MAX_TEXTURE_UNITS:
            *out = 4;
            return true;
        case GL_MAX_TEXTURE_IMAGE_UNITS:
            *out = kTextureUnits;
            return true;
        case GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS:
            *out = kTextureUnits;
            return true;
        case GL_MAX_VERTEX_ATTRIBS:
            *out = kMaxVertexAttribs;
            return true;
        case GL_MAX_DRAW_BUFFERS:
            *out = kMaxDrawBuffers;
            return true;
        // Equal to the draw buffer limit, so each draw buffer can have an attachment of its own.
        case GL_MAX_COLOR_ATTACHMENTS:
            *out = kMaxDrawBuffers;
            return true;
        case GL_ACTIVE_TEXTURE:
            *out = static_cast<GLint>(st.activeTexture);
            return true;
        // Answers for the active unit, so the result depends on the last successful ActiveTexture.
        case GL_TEXTURE_BINDING_2D:
            *out = static_cast<GLint>(st.texture2D[st.activeTexture - GL_TEXTURE0]);
            return true;
        case GL_ARRAY_BUFFER_BINDING:
            *out = static_cast<GLint>(st.arrayBuffer);
            return true;
        case GL_ELEMENT_ARRAY_BUFFER_BINDING:
            *out = static_cast<GLint>(st.elementBuffer);
            return true;
        case GL_FRAMEBUFFER_BINDING:
            *out = static_cast<GLint>(st.framebuffer);
            return true;
        case GL_RENDERBUFFER_BINDING:
            *out = static_cast<GLint>(st.renderbuffer);
            return true;
        case GL_CURRENT_PROGRAM:
            *out = static_cast<GLint>(st.program);
            return true;
        case GL_PACK_ALIGNMENT:
            *out = st.packAlignment;
            return true;
        case GL_UNPACK_ALIGNMENT:
            *out = st.unpackAlignment;
            return true;
        case GL_RED_BITS:
        case GL_GREEN_BITS:
        case GL_BLUE_BITS:
        case GL_ALPHA_BITS:
        case GL_STENCIL_BITS:
            *out = 8;
            return true;
        case GL_DEPTH_BITS:
            *out = 24;
            return true;
        default:
            // GL lets capabilities be queried by value too: after Enable(GL_BLEND), the answer for
            // GL_BLEND is 1.
            if (IsKnownCapability(pname)) {
                *out = st.enabled.count(pname) ? 1 : 0;
                return true;
            }
            return false;
    }
}

void Null_GetIntegerv(GLenum pname, GLint* data) {
    VT_NULL_LOG(GetIntegerv, (pname, data));
    // Answers go to a local array first: an unknown name then leaves data untouched, and the name
    // is checked even when data is null.
    GLint values[4];
    int count = 0;
    if (!IntegerAnswer(pname, values, &count)) return SetError(GL_INVALID_ENUM);
    // Copies only as many values as the query has, so a caller with a single variable for a
    // single-valued name is not overrun.
    if (data) std::memcpy(data, values, static_cast<size_t>(count) * sizeof(GLint));
}

void Null_GetFloatv(GLenum pname, GLfloat* data) {
    VT_NULL_LOG(GetFloatv, (pname, data));
    // Handled ahead of IntegerAnswer, which does not know this name; the integer and boolean
    // queries therefore reject it.
    if (pname == GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) {
        if (data) *data = kMaxAnisotropy;
        return;
    }
    GLint values[4];
    int count = 0;
    if (!IntegerAnswer(pname, values, &count)) return SetError(GL_INVALID_ENUM);
    // The null test is part of the loop condition, so a null data writes nothing and raises no
    // error.
    for (int i = 0; data && i < count; ++i) data[i] = static_cast<GLfloat>(values[i]);
}

void Null_GetBooleanv(GLenum pname, GLboolean* data) {
    VT_NULL_LOG(GetBooleanv, (pname, data));
    GLint values[4];
    int count = 0;
    if (!IntegerAnswer(pname, values, &count)) return SetError(GL_INVALID_ENUM);
    // Any non-zero value counts as true, so a limit such as 16 reads as GL_TRUE.
    for (int i = 0; data && i < count; ++i) data[i] = values[i] != 0 ? GL_TRUE : GL_FALSE;
}

// Bytes per pixel of a read format and type; 0 when not a pixel format.
size_t PixelBytes(GLenum format, GLenum type) {
    // Multiplies the components of the format by the bytes of the type: GL_RGB with GL_FLOAT is 3
    // * 4 = 12. Packed types such as GL_UNSIGNED_SHORT_5_6_5 are not in the list and give 0, which
    // ReadPixels turns into GL_INVALID_ENUM.
    size_t components = 0;
    switch (format) {
        case GL_RGBA:
        case GL_BGRA:
            components = 4;
            break;
        case GL_RGB:
        case GL_BGR:
            components = 3;
            break;
        case GL_LUMINANCE_ALPHA:
            components = 2;
            break;
        case GL_RED:
        case GL_GREEN:
        case GL_BLUE:
        case GL_ALPHA:
        case GL_LUMINANCE:
        case GL_DEPTH_COMPONENT:
        case GL_STENCIL_INDEX:
            components = 1;
            break;
        default:
            return 0;
    }
    switch (type) {
        case GL_UNSIGNED_BYTE:
        case GL_BYTE:
            return components;
        case GL_UNSIGNED_SHORT:
        case GL_SHORT:
            return components * 2;
        case GL_UNSIGNED_INT:
        case GL_INT:
        case GL_FLOAT:
            return components * 4;
        default:
            return 0;
    }
}

// Reads zeros: what a cleared black, transparent framebuffer holds.
void Null_ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                     void* pixels) {
    VT_NULL_LOG(ReadPixels, (x, y, width, height, format, type, pixels));
    if (width < 0 || height < 0) return SetError(GL_INVALID_VALUE);
    const size_t bpp = PixelBytes(format, type);
    if (bpp == 0) return SetError(GL_INVALID_ENUM);
    // Zero height has to stop here: height - 1 below would become a huge size_t.
    if (pixels == nullptr || width == 0 || height == 0) return;
    const size_t align = static_cast<size_t>(State().packAlignment);
    const size_t row = static_cast<size_t>(width) * bpp;
    // Rounds the row up to a multiple of the pack alignment. Five GL_RGB pixels of bytes are 15
    // bytes; with alignment 4 that is (15 + 3) / 4 * 4 = 16.
    const size_t stride = (row + align - 1) / align * align;
    // The last row carries no padding, so two rows of that example are 16 + 15 = 31 bytes. Filling
    // full strides could write past a buffer of the exact size.
    std::memset(pixels, 0, stride * static_cast<size_t>(height - 1) + row);
}

void Null_DrawArrays(GLenum mode, GLint first, GLsizei count) {
    VT_NULL_LOG(DrawArrays, (mode, first, count));
    // Only the signs are checked; a count of zero is valid, and the mode and the bound objects are
    // not looked at.
    if (first < 0 || count < 0) SetError(GL_INVALID_VALUE);
}

void Null_DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    VT_NULL_LOG(DrawElements, (mode, count, type, indices));
    if (count < 0) SetError(GL_INVALID_VALUE);
}

// ----------------------------------------------------------------------------
// [SECTION] Objects: textures, buffers, framebuffers, renderbuffers
// ----------------------------------------------------------------------------

void GenNames(GLsizei n, GLuint* names, GLuint& next, std::set<GLuint>& live) {
    // Shared by the four kinds of objects, each with its own counter and set. A negative count
    // changes nothing, and a null names array uses up no names.
    if (n < 0) return SetError(GL_INVALID_VALUE);
    for (GLsizei i = 0; names && i < n; ++i) {
        // Counters start at one because GL keeps zero for "no object".
        names[i] = next++;
        live.insert(names[i]);
    }
}

// Deleting drops the name and every binding to it; 0 and unknown names are
// ignored, as GL does.
void DeleteNames(GLsizei n, const GLuint* names, std::set<GLuint>& live,
                 std::initializer_list<GLuint*> bindings) {
    if (n < 0) return SetError(GL_INVALID_VALUE);
    for (GLsizei i = 0; names && i < n; ++i) {
        // erase returns how many names it removed, so a name listed twice is skipped the second
        // time.
        if (names[i] == 0 || live.erase(names[i]) == 0) continue;
        // The pointers lead to the binding fields of the state; clearing them makes a later
        // binding query answer 0 instead of a dead name.
        for (GLuint* binding : bindings)
            if (*binding == names[i]) *binding = 0;
    }
}

void Null_GenTextures(GLsizei n, GLuint* textures) {
    VT_NULL_LOG(GenTextures, (n, textures));
    GenNames(n, textures, State().nextTexture, State().textures);
}

void Null_DeleteTextures(GLsizei n, const GLuint* textures) {
    VT_NULL_LOG(DeleteTextures, (n, textures));
    NullGLState& st = State();
    if (n < 0) return SetError(GL_INVALID_VALUE);
    for (GLsizei i = 0; textures && i < n; ++i) {
        if (textures[i] == 0 || st.textures.erase(textures[i]) == 0) continue;
        // The same steps as DeleteNames, but the name has to go from all 16 units, not just the
        // active one.
        for (GLuint& bound : st.texture2D)
            if (bound == textures[i]) bound = 0;
    }
}

GLboolean Null_IsTexture(GLuint texture) {
    VT_NULL_LOG(IsTexture, (texture));
    // A name counts as a texture from the moment it is generated or first bound until it is
    // deleted.
    return State().textures.count(texture) ? GL_TRUE : GL_FALSE;
}

void Null_BindTexture(GLenum target, GLuint texture) {
    VT_NULL_LOG(BindTexture, (target, texture));
    NullGLState& st = State();
    if (texture != 0 && !st.textures.count(texture)) {
        // Names made without glGenTextures are accepted by compatibility
        // contexts; the null driver does the same.
        st.textures.insert(texture);
        // Keeps the counter ahead of names the caller chose: binding 50 while the counter is at 3
        // moves it to 51, so GenTextures cannot hand out 50 again.
        if (texture >= st.nextTexture) st.nextTexture = texture + 1;
    }
    // Only 2D bindings are recorded, each for its unit. Other targets, such as cube maps, raise no
    // error but leave no trace in the state.
    if (target == GL_TEXTURE_2D) st.texture2D[st.activeTexture - GL_TEXTURE0] = texture;
}

void Null_ActiveTexture(GLenum texture) {
    VT_NULL_LOG(ActiveTexture, (texture));
    if (texture < GL_TEXTURE0 || texture >= GL_TEXTURE0 + kTextureUnits)
        return SetError(GL_INVALID_ENUM);
    // Reached only for units 0 to 15, which keeps every index into texture2D within bounds; after
    // an error the former unit stays active.
    State().activeTexture = texture;
}

void Null_TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                     GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) {
    VT_NULL_LOG(TexImage2D,
                (target, level, internalformat, width, height, border, format, type, pixels));
    // A size equal to the maximum passes. The pixels are never read, and the log shows only
    // whether the pointer was null.
    if (width < 0 || height < 0 || level < 0 || width > kNullGLMaxTextureSize ||
        height > kNullGLMaxTextureSize || border != 0)
        SetError(GL_INVALID_VALUE);
}

void Null_TexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                        GLsizei height, GLenum format, GLenum type, const void* pixels) {
    VT_NULL_LOG(TexSubImage2D,
                (target, level, xoffset, yoffset, width, height, format, type, pixels));
    // Texture sizes are not kept, so the offsets cannot be checked against them.
    if (width < 0 || height < 0 || level < 0) SetError(GL_INVALID_VALUE);
}

void Null_GenBuffers(GLsizei n, GLuint* buffers) {
    VT_NULL_LOG(GenBuffers, (n, buffers));
    GenNames(n, buffers, State().nextBuffer, State().buffers);
}

void Null_DeleteBuffers(GLsizei n, const GLuint* buffers) {
    VT_NULL_LOG(DeleteBuffers, (n, buffers));
    NullGLState& st = State();
    // A buffer bound to both targets is cleared from both.
    DeleteNames(n, buffers, st.buffers, {&st.arrayBuffer, &st.elementBuffer});
}

void Null_BindBuffer(GLenum target, GLuint buffer) {
    VT_NULL_LOG(BindBuffer, (target, buffer));
    NullGLState& st = State();
    // The name is stored without a look at the live set, so an unknown one raises no error. These
    // two targets are the only ones known.
    if (target == GL_ARRAY_BUFFER)
        st.arrayBuffer = buffer;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        st.elementBuffer = buffer;
    else
        SetError(GL_INVALID_ENUM);
}

void Null_BufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    VT_NULL_LOG(BufferData, (target, size, data, usage));
    // Neither the size nor the contents are kept.
    if (size < 0) SetError(GL_INVALID_VALUE);
}

void Null_GenFramebuffers(GLsizei n, GLuint* framebuffers) {
    VT_NULL_LOG(GenFramebuffers, (n, framebuffers));
    GenNames(n, framebuffers, State().nextFramebuffer, State().framebuffers);
}

void Null_DeleteFramebuffers(GLsizei n, const GLuint* framebuffers) {
    VT_NULL_LOG(DeleteFramebuffers, (n, framebuffers));
    NullGLState& st = State();
    DeleteNames(n, framebuffers, st.framebuffers, {&st.framebuffer});
}

void Null_BindFramebuffer(GLenum target, GLuint framebuffer) {
    VT_NULL_LOG(BindFramebuffer, (target, framebuffer));
    NullGLState& st = State();
    // Zero stands for the window's own framebuffer and needs no live name. Any other name must be
    // alive, which catches a bind after a delete; on an error the former binding stays.
    if (framebuffer != 0 && !st.framebuffers.count(framebuffer))
        return SetError(GL_INVALID_OPERATION);
    // The target is not looked at: draw and read framebuffers share this one field, and the last
    // bind counts for both.
    st.framebuffer = framebuffer;
}

GLenum Null_CheckFramebufferStatus(GLenum target) {
    VT_NULL_LOG(CheckFramebufferStatus, (target));
    // Attachments are not tracked, so the answer is the chosen status whatever has been attached.
    return State().framebufferStatus;
}

void Null_GenRenderbuffers(GLsizei n, GLuint* renderbuffers) {
    VT_NULL_LOG(GenRenderbuffers, (n, renderbuffers));
    GenNames(n, renderbuffers, State().nextRenderbuffer, State().renderbuffers);
}

void Null_DeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers) {
    VT_NULL_LOG(DeleteRenderbuffers, (n, renderbuffers));
    NullGLState& st = State();
    DeleteNames(n, renderbuffers, st.renderbuffers, {&st.renderbuffer});
}

void Null_BindRenderbuffer(GLenum target, GLuint renderbuffer) {
    VT_NULL_LOG(BindRenderbuffer, (target, renderbuffer));
    NullGLState& st = State();
    // The same rule as in BindFramebuffer: zero unbinds, and an unknown name leaves the former
    // binding.
    if (renderbuffer != 0 && !st.renderbuffers.count(renderbuffer))
        return SetError(GL_INVALID_OPERATION);
    st.renderbuffer = renderbuffer;
}

// ----------------------------------------------------------------------------
// [SECTION] Shaders and programs
// ----------------------------------------------------------------------------

ShaderRecord* FindShader(GLuint shader) {
    auto it = State().shaders.find(shader);
    // Map nodes do not move, so the pointer holds while other shaders come and go, until this one
    // is deleted or the state is reset.
    if (it != State().shaders.end()) return &it->second;
    // Raises the error itself, so callers just stop on null. A name that belongs to a program is
    // the wrong kind of object, GL_INVALID_OPERATION; one that belongs to nothing is
    // GL_INVALID_VALUE.
    SetError(State().programs.count(shader) ? GL_INVALID_OPERATION : GL_INVALID_VALUE);
    return nullptr;
}

ProgramRecord* FindProgram(GLuint program) {
    auto it = State().programs.find(program);
    if (it != State().programs.end()) return &it->second;
    // The mirror image of FindShader: here a shader's name is the wrong kind of object.
    SetError(State().shaders.count(program) ? GL_INVALID_OPERATION : GL_INVALID_VALUE);
    return nullptr;
}

// Copies a log into the caller's buffer the way GL does: at most bufSize - 1
// characters and a terminator; length gets the characters written.
void CopyInfoLog(const std::string& log, GLsizei bufSize, GLsizei* length, GLchar* out) {
    if (bufSize < 0) return SetError(GL_INVALID_VALUE);
    GLsizei n = 0;
    if (out != nullptr && bufSize > 0) {
        // bufSize is positive here, so taking one off cannot wrap. A log of ten characters and a
        // bufSize of 4 give three characters, a terminator and a length of 3.
        n = static_cast<GLsizei>(std::min<size_t>(log.size(), static_cast<size_t>(bufSize - 1)));
        std::memcpy(out, log.data(), static_cast<size_t>(n));
        out[n] = 0;
    }
    // Also written when nothing was copied, then as 0.
    if (length) *length = n;
}

GLint InfoLogLength(const std::string& log) {
    // Counts the terminator, so a buffer of this size takes the whole log in CopyInfoLog. An empty
    // log is 0, not 1.
    return log.empty() ? 0 : static_cast<GLint>(log.size() + 1);
}

GLuint Null_CreateShader(GLenum type) {
    VT_NULL_LOG(CreateShader, (type));
    if (type != GL_VERTEX_SHADER && type != GL_FRAGMENT_SHADER) {
        // A refused type uses up no name, and 0 tells the caller there is no shader.
        SetError(GL_INVALID_ENUM);
        return 0;
    }
    const GLuint name = State().nextShaderOrProgram++;
    State().shaders[name].type = type;
    return name;
}

void Null_DeleteShader(GLuint shader) {
    VT_NULL_LOG(DeleteShader, (shader));
    // Zero is tested first because FindShader would raise an error for it, while GL ignores it.
    // The record goes at once, since attachments to programs are not recorded.
    if (shader != 0 && FindShader(shader)) State().shaders.erase(shader);
}

void Null_CompileShader(GLuint shader) {
    VT_NULL_LOG(CompileShader, (shader));
    if (ShaderRecord* s = FindShader(shader)) {
        // The source plays no part: ShaderSource is only logged, and the result is the one chosen
        // beforehand. Compiling again replaces both outcome and log.
        s->compiled = true;
        s->ok = State().compileOk;
        s->log = State().compileLog;
    }
}

void Null_GetShaderiv(GLuint shader, GLenum pname, GLint* params) {
    VT_NULL_LOG(GetShaderiv, (shader, pname, params));
    const ShaderRecord* s = FindShader(shader);
    // The lookup comes first, so a bad name raises its error even when params is null.
    if (s == nullptr || params == nullptr) return;
    switch (pname) {
        case GL_SHADER_TYPE:
            *params = static_cast<GLint>(s->type);
            break;
        case GL_COMPILE_STATUS:
            *params = s->compiled && s->ok ? GL_TRUE : GL_FALSE;
            break;
        // Deleting removes the record at once, so a shader that can still be found is never marked
        // for deletion.
        case GL_DELETE_STATUS:
            *params = GL_FALSE;
            break;
        case GL_INFO_LOG_LENGTH:
            *params = InfoLogLength(s->log);
            break;
        // Sources are not kept, so there is no length to report.
        case GL_SHADER_SOURCE_LENGTH:
            *params = 0;
            break;
        default:
            SetError(GL_INVALID_ENUM);
            break;
    }
}

void Null_GetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog) {
    VT_NULL_LOG(GetShaderInfoLog, (shader, bufSize, length, infoLog));
    if (const ShaderRecord* s = FindShader(shader)) CopyInfoLog(s->log, bufSize, length, infoLog);
}

GLuint Null_CreateProgram() {
    VT_NULL_LOG(CreateProgram, ());
    const GLuint name = State().nextShaderOrProgram++;
    // The index expression alone creates the empty, unlinked record.
    State().programs[name];
    return name;
}

void Null_DeleteProgram(GLuint program) {
    VT_NULL_LOG(DeleteProgram, (program));
    if (program == 0 || !FindProgram(program)) return;
    State().programs.erase(program);
    // The program goes even while it is in use, so the current one falls back to 0 and a dead name
    // is never reported as current.
    if (State().program == program) State().program = 0;
}

void Null_LinkProgram(GLuint program) {
    VT_NULL_LOG(LinkProgram, (program));
    if (ProgramRecord* p = FindProgram(program)) {
        // Attached shaders are not consulted. linked records that a link was tried, ok how it came
        // out.
        p->linked = true;
        p->ok = State().linkOk;
        p->log = State().linkLog;
    }
}

void Null_GetProgramiv(GLuint program, GLenum pname, GLint* params) {
    VT_NULL_LOG(GetProgramiv, (program, pname, params));
    const ProgramRecord* p = FindProgram(program);
    if (p == nullptr || params == nullptr) return;
    switch (pname) {
        case GL_LINK_STATUS:
            *params = p->linked && p->ok ? GL_TRUE : GL_FALSE;
            break;
        // Validation gives the link outcome again; ValidateProgram itself is only logged.
        case GL_VALIDATE_STATUS:
            *params = p->linked && p->ok ? GL_TRUE : GL_FALSE;
            break;
        case GL_DELETE_STATUS:
            *params = GL_FALSE;
            break;
        case GL_INFO_LOG_LENGTH:
            *params = InfoLogLength(p->log);
            break;
        // Attachments and active variables are not listed, in step with GetActiveUniform. A caller
        // that walks the active uniforms finds none; locations are had by asking for a name.
        case GL_ATTACHED_SHADERS:
        case GL_ACTIVE_UNIFORMS:
        case GL_ACTIVE_ATTRIBUTES:
        case GL_ACTIVE_UNIFORM_MAX_LENGTH:
        case GL_ACTIVE_ATTRIBUTE_MAX_LENGTH:
            *params = 0;
            break;
        default:
            SetError(GL_INVALID_ENUM);
            break;
    }
}

void Null_GetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog) {
    VT_NULL_LOG(GetProgramInfoLog, (program, bufSize, length, infoLog));
    if (const ProgramRecord* p = FindProgram(program))
        CopyInfoLog(p->log, bufSize, length, infoLog);
}

void Null_UseProgram(GLuint program) {
    VT_NULL_LOG(UseProgram, (program));
    // Zero unbinds the current program and needs no record.
    if (program != 0) {
        const ProgramRecord* p = FindProgram(program);
        if (p == nullptr) return;
        // A program that was never linked, or whose link failed, cannot become current; the former
        // one stays.
        if (!p->linked || !p->ok) return SetError(GL_INVALID_OPERATION);
    }
    State().program = program;
}

void Null_BindAttribLocation(GLuint program, GLuint index, const GLchar* name) {
    VT_NULL_LOG(BindAttribLocation, (program, index, name));
    // The index is unsigned, so one comparison confines it to 0 to 15.
    if (index >= static_cast<GLuint>(kMaxVertexAttribs)) return SetError(GL_INVALID_VALUE);
    // Goes straight into the map that LocationOf reads, so the next query of this name on a linked
    // program returns this index. Binding a name again overwrites its location.
    if (ProgramRecord* p = FindProgram(program); p && name)
        p->attributes[name] = static_cast<GLint>(index);
}

// Every name a linked program is asked about is taken to be active: it gets the
// next free location, the same one on every later query. "gl_" names are
// reserved and have none.
GLint LocationOf(GLuint program, const GLchar* name, bool uniform) {
    ProgramRecord* p = FindProgram(program);
    if (p == nullptr || name == nullptr) return -1;
    if (!p->linked) {
        SetError(GL_INVALID_OPERATION);
        return -1;
    }
    if (std::strncmp(name, "gl_", 3) == 0) return -1;
    // Uniforms and attributes are numbered separately, both from 0.
    auto& map = uniform ? p->uniforms : p->attributes;
    auto it = map.find(name);
    if (it != map.end()) return it->second;
    // A reference, so the steps below move the counter in the program's record.
    GLint& next = uniform ? p->nextUniform : p->nextAttribute;
    if (!uniform) {
        // Skip locations that BindAttribLocation gave away.
        for (bool taken = true; taken;) {
            // The map is ordered by name, not location, so each step of next needs a new scan of
            // the whole map. With two names bound to 0 and 1, next goes from 0 to 1 to 2 and the
            // third scan finds it free.
            taken = false;
            for (const auto& [other, location] : map)
                if (location == next) taken = true;
            if (taken) ++next;
        }
        // All 16 locations are used up: the name gets none and is not recorded.
        if (next >= kMaxVertexAttribs) return -1;
    }
    // Stores the current value and then moves on: the first uniform asked about gets 0, the second
    // 1.
    return map[name] = next++;
}

GLint Null_GetUniformLocation(GLuint program, const GLchar* name) {
    VT_NULL_LOG(GetUniformLocation, (program, name));
    return LocationOf(program, name, true);
}

GLint Null_GetAttribLocation(GLuint program, const GLchar* name) {
    VT_NULL_LOG(GetAttribLocation, (program, name));
    return LocationOf(program, name, false);
}

// The null driver lists no active uniforms, so every index is out of range.
void Null_GetActiveUniform(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length,
                           GLint* size, GLenum* type, GLchar* name) {
    VT_NULL_LOG(GetActiveUniform, (program, index, bufSize, length, size, type, name));
    // An unknown program already raises its own error in FindProgram. The output parameters are
    // left untouched either way.
    if (FindProgram(program)) SetError(GL_INVALID_VALUE);
}

// ----------------------------------------------------------------------------
// [SECTION] The table
// ----------------------------------------------------------------------------

GLDispatch MakeTable() {
    GLDispatch t;
#define VT_NULL_FILL(ret, name, params, args) t.name = &Default_##name;
    // Fills every slot first, so an entry added to the list is never null, even with no behaviour
    // of its own. The assignments below must come after this, as they overwrite the defaults; a
    // new Null_ function has no effect until it is named there.
    VT_GL_FUNCTIONS(VT_NULL_FILL)
#undef VT_NULL_FILL
#define VT_NULL_OWN(name) t.name = &Null_##name;
    VT_NULL_OWN(Enable)
    VT_NULL_OWN(Disable)
    VT_NULL_OWN(IsEnabled)
    VT_NULL_OWN(PixelStorei)
    VT_NULL_OWN(Viewport)
    VT_NULL_OWN(Scissor)
    VT_NULL_OWN(GetError)
    VT_NULL_OWN(GetString)
    VT_NULL_OWN(GetIntegerv)
    VT_NULL_OWN(GetFloatv)
    VT_NULL_OWN(GetBooleanv)
    VT_NULL_OWN(ReadPixels)
    VT_NULL_OWN(DrawArrays)
    VT_NULL_OWN(DrawElements)
    VT_NULL_OWN(GenTextures)
    VT_NULL_OWN(DeleteTextures)
    VT_NULL_OWN(IsTexture)
    VT_NULL_OWN(BindTexture)
    VT_NULL_OWN(ActiveTexture)
    VT_NULL_OWN(TexImage2D)
    VT_NULL_OWN(TexSubImage2D)
    VT_NULL_OWN(GenBuffers)
    VT_NULL_OWN(DeleteBuffers)
    VT_NULL_OWN(BindBuffer)
    VT_NULL_OWN(BufferData)
    VT_NULL_OWN(GenFramebuffers)
    VT_NULL_OWN(DeleteFramebuffers)
    VT_NULL_OWN(BindFramebuffer)
    VT_NULL_OWN(CheckFramebufferStatus)
    VT_NULL_OWN(GenRenderbuffers)
    VT_NULL_OWN(DeleteRenderbuffers)
    VT_NULL_OWN(BindRenderbuffer)
    VT_NULL_OWN(CreateShader)
    VT_NULL_OWN(DeleteShader)
    VT_NULL_OWN(CompileShader)
    VT_NULL_OWN(GetShaderiv)
    VT_NULL_OWN(GetShaderInfoLog)
    VT_NULL_OWN(CreateProgram)
    VT_NULL_OWN(DeleteProgram)
    VT_NULL_OWN(LinkProgram)
    VT_NULL_OWN(GetProgramiv)
    VT_NULL_OWN(GetProgramInfoLog)
    VT_NULL_OWN(UseProgram)
    VT_NULL_OWN(BindAttribLocation)
    VT_NULL_OWN(GetUniformLocation)
    VT_NULL_OWN(GetAttribLocation)
    VT_NULL_OWN(GetActiveUniform)
#undef VT_NULL_OWN
    return t;
}

}  // namespace

const GLDispatch& NullGL_Dispatch() {
    // Built on first use and kept at one address, which GL_KeepsNoPixels relies on to recognise
    // the table.
    static const GLDispatch table = MakeTable();
    return table;
}

void NullGL_Reset() {
    // Assigns into the same object, so references from State() stay valid. Logging, the log and
    // the chosen outcomes go back to their defaults too, and names start again at 1, so names from
    // before the reset must not be used after it.
    State() = NullGLState{};
}

void NullGL_SetLogging(bool on) {
    // Turning logging off keeps the lines gathered so far.
    State().logging = on;
}

const std::vector<std::string>& NullGL_Log() {
    // Refers to the live log, which grows with each logged call and empties on NullGL_ClearLog or
    // NullGL_Reset; copy it to keep a moment's contents.
    return State().log;
}

void NullGL_ClearLog() {
    State().log.clear();
}

void NullGL_InjectError(GLenum code) {
    // Follows the rule of the first error: one that is already pending wins over the injected one.
    SetError(code);
}

void NullGL_SetFramebufferStatus(GLenum status) {
    State().framebufferStatus = status;
}

void NullGL_SetCompileResult(bool ok, const std::string& infoLog) {
    // Applies to compiles from now on, until it is set again or the state is reset.
    State().compileOk = ok;
    State().compileLog = infoLog;
}

void NullGL_SetLinkResult(bool ok, const std::string& infoLog) {
    // Read at each LinkProgram, so programs linked earlier keep the outcome they had.
    State().linkOk = ok;
    State().linkLog = infoLog;
}

void NullGL_SetDrawableSize(GLsizei width, GLsizei height) {
    // Stands in for the moment a context first gets its window, when GL sets the viewport and
    // scissor box to the window's size. The fields are written directly, so no call appears in the
    // log.
    NullGLState& st = State();
    st.viewport[0] = st.viewport[1] = st.scissor[0] = st.scissor[1] = 0;
    st.viewport[2] = st.scissor[2] = width;
    st.viewport[3] = st.scissor[3] = height;
}
