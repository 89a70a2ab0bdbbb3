// The OpenGL side of every texture, one record (GLTextures) over three files:
// - gl_texture.cpp: the texture objects: texture pages of the data file,
//   textures of pixel blocks, render targets with a framebuffer, and the
//   white texture a stage shows when nothing is bound. GL objects are made
//   lazily on first use and dropped and rebuilt around a device reset.
// - gl_texture_stages.cpp: the eight texture stages with their bound texture
//   and the sampler values sent to it.
// - gl_target_stack.cpp: render targets nest on a stack of framebuffer
//   bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/runtime/pixel_storage.h"

#include "platform/video/gl_functions.h"

// Flag bits of a GL texture.
constexpr uint32_t kGLTexFullSize = 0x2;    // decode page data at full size
constexpr uint32_t kGLTexNpot = 0x4;        // a side is not a power of two
constexpr uint32_t kGLTexWantsMips = 0x10;  // mips when they are "on request"
constexpr uint32_t kGLTexMipmapped = 0x20;
constexpr uint32_t kGLTexFromData = 0x40;  // uploaded from page data or pixels
// Every texel GL holds has alpha 255: set by an upload of such RGBA texels
// (and the levels made from them), cleared by any other upload.
constexpr uint32_t kGLTexOpaque = 0x80;

// Creation flags of GLTexture_Create.
constexpr uint32_t kGLCreateRenderTarget = 0x2;
constexpr uint32_t kGLCreateDepth = 0x4;

// Formats: 6 RGBA 8888, 11 RGBA 4444.
constexpr int32_t kGLFormatRGBA8888 = 6;
constexpr int32_t kGLFormatRGBA4444 = 11;

// The sampler parameters a GL texture object holds (GL keeps them per
// object, not per stage).
struct GLSamplerParams {
    GLint magFilter = 0;
    GLint minFilter = 0;
    GLint wrapS = 0;
    GLint wrapT = 0;
    // Set only on mipmapped textures (and only where GL has them).
    float lodBias = 0.0f;
    float anisotropy = 0.0f;
    float minLod = 0.0f;
    float maxLod = 0.0f;
    bool operator==(const GLSamplerParams&) const = default;
};

struct GLTexture {
    int32_t format = kGLFormatRGBA8888;
    int32_t width = 0;
    int32_t height = 0;
    int32_t value = 0;
    uint32_t flags = 0;
    // The least alpha of its texels at every level (alpha_test_draw.h), set
    // with kGLTexOpaque; 0 while unknown (drawn into, or never looked at).
    uint8_t alphaFloor = 0;
    bool renderTarget = false;
    bool depth = false;
    // Kept through a display reset (the page's flag).
    bool keep = false;
    GLuint name = 0;  // 0: none
    GLuint framebuffer = 0;
    GLuint depthBuffer = 0;
    GLuint stencilBuffer = 0;
    // RGBA 8888 rows of the texture's width; empty for page data and pure
    // render targets.
    PixelVector<uint8_t> pixels;
    // Encoded page data inside the loaded data file (not owned).
    const uint8_t* pageData = nullptr;
    size_t pageSize = 0;
    // What the stages last set on the GL object `name`, valid while
    // samplerEpoch equals GLTextures.samplerEpoch: a new or deleted name, a
    // parameter set elsewhere and a new context all make it stale, so the
    // next use sets every parameter again.
    GLSamplerParams sampler;
    uint32_t samplerEpoch = 0;
};

// What creation tells the caller about the texture.
struct GLTextureDesc {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 32;
    int32_t format = kGLFormatRGBA8888;
};

// One level of the render-target stack.
struct RenderTargetEntry {
    GLuint framebuffer = 0;
    GLuint attachments[4] = {};  // slots 1..3 used; slot 0 is the owner
    int32_t width = 0;
    int32_t height = 0;
};
constexpr int32_t kRenderTargetStackSize = 100;

struct CGLTextures {
    std::vector<std::unique_ptr<GLTexture>> list;
    GLTexture* white = nullptr;
    GLTexture* bound[8] = {};  // null: the white texture
    int32_t activeStage = -1;
    RenderTargetEntry stack[kRenderTargetStackSize];
    int32_t depth = 0;
    bool stackReady = false;
    int32_t attachmentCount = 1;
    GLenum defaultDrawBuffer = GL_BACK;
    GLuint currentFramebuffer = 0;
    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
    // Surfaces lose their GL objects too (full flush, device release).
    bool releasingSurfaces = false;
    // Real binds since the overlay last cleared it.
    int64_t binds = 0;
    // Moves on at every device initialisation and release: sampler records
    // of an earlier context are stale (never 0, which no record holds valid).
    uint32_t samplerEpoch = 1;
    // Called with a page's texels as GL receives them (any upload of page
    // data that has texels), at the size GL keeps them.
    void (*pageUploaded)(const GLTexture* texture, const uint8_t* rgba, int32_t width,
                         int32_t height) = nullptr;
};
extern CGLTextures& GLTextures;

// An empty texture; kGLCreateRenderTarget makes a render target with a
// framebuffer (kGLCreateDepth adds a depth buffer). Null when GL refuses.
GLTexture* GLTexture_Create(int32_t width, int32_t height, int32_t value, uint32_t flags,
                            int32_t format);
// Gives a render target what a new one starts with (transparent black, depth
// 1, stencil 0) in its own GL objects. False for anything else.
bool GLTexture_ClearTarget(GLTexture* texture);
// A texture of encoded page data (PNG, "RAW ", PVR), uploaded on first use.
// Null, after a console line, for data whose header is unreadable or whose
// size does not match the data.
GLTexture* GLTexture_CreateFromData(const uint8_t* data, size_t size, GLTextureDesc* desc,
                                    int32_t format, bool scalable);
// A texture over an RGBA block, uploaded at once.
GLTexture* GLTexture_CreateFromRGBA(const uint8_t* pixels, int32_t width, int32_t height,
                                    GLTextureDesc* desc);
// Writes picture row y (width RGBA pixels) at row.
using GLTextureRowWriter = std::function<void(int32_t y, uint8_t* row)>;
// The same with the rows written by the caller straight into the texture's
// block, for pixels that are not RGBA bytes yet (no block in between).
GLTexture* GLTexture_CreateFromRows(int32_t width, int32_t height, GLTextureDesc* desc,
                                    const GLTextureRowWriter& write);
bool GLTexture_SetPixels(GLTexture* texture, int32_t width, int32_t height, const uint8_t* pixels);
bool GLTexture_UpdateRect(GLTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
void GLTexture_Free(GLTexture* texture);
void GLTexture_ReleaseGL(GLTexture* texture);
// Mip mode: -1 as it is, 0 no mips, 1 mips, 2 mips when flagged 0x10.
bool GLTexture_EnsureUploaded(GLTexture* texture, bool unbindFirst, int32_t mipMode);
// The RGBA 8888 pixels for reading back (rows of the texture's width), or
// null. *decoded: the PNG decoder's slot holds them (release with
// PNG_Free_Decoded).
const uint8_t* GLTexture_DecodePixels(const GLTexture* texture, bool* decoded, int32_t* width,
                                      int32_t* height);
// True while the texture is a texture the GL layer made and has not freed.
bool GLTexture_IsLive(const GLTexture* texture);

void GR_GL_Recreate_White_Texture();
void GR_GL_Free_White_Texture();
int32_t GR_GL_Get_Max_Texture_Size();
// Forgets every texture record and binding (tests and the device's end).
void GR_GL_Textures_Reset();

// --- Stages (gl_texture_stages.cpp) -------------------------------------------
// Binds the white texture on the active stage.
void GR_GL_Bind_White_Texture();
// Binds the texture (null: the white texture) on a stage 0..7.
void GR_GL_Set_Texture(int32_t stage, GLTexture* texture);
void GR_GL_Set_Active_Stage(int32_t stage);
// Sends the stage's sampler values to the texture bound there (the white
// texture for none), only the parameters that texture does not hold yet.
void GR_GL_Apply_Sampler_State(int32_t stage);
// Every texture's sampler record becomes stale (a new or lost context).
void GR_GL_Forget_Sampler_State();
// Binds the active stage's own texture again after work on another one.
void GR_GL_Restore_Stage_Texture();

// --- Render-target stack (gl_target_stack.cpp) --------------------------------
// Reads the window's size and draw buffer into the bottom level, once until
// the reset; every function below does it first.
void GR_GL_Setup_Target_Stack();
bool GR_GL_Push_Render_Target();
void GR_GL_Pop_Render_Target();
bool GR_GL_Begin_Surface_Target();
bool GR_GL_Attach_Surface(int32_t slot, GLTexture* texture);
bool GR_GL_End_Surface_Target();
void GR_GL_Set_Render_Target(GLuint framebuffer, int32_t width, int32_t height);
void GR_GL_Bind_Framebuffer(GLuint framebuffer);
// The current target's size and framebuffer.
const RenderTargetEntry& GR_GL_Current_Target();
