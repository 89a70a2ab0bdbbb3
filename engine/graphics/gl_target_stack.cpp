// The render-target stack: nested framebuffer bindings, the window's
// framebuffer at the bottom, a surface's framebuffer (with up to three more
// colour attachments) on each level pushed above it.
#include "engine/graphics/gl_texture.h"

#include <algorithm>

#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/surfaces.h"
#include "platform/video/gl_dispatch.h"

// Runs its body once, on first use, so the other functions call it freely. GR_GL_Textures_Reset
// clears stackReady, and the next call then reads the window size and GL limits again.
void GR_GL_Setup_Target_Stack() {
    CGLTextures& g = GLTextures;
    if (g.stackReady) return;
    g.stackReady = true;
    g.depth = 0;
    g.stack[0] = RenderTargetEntry{};
    g.stack[0].width = GraphicsDevice.windowWidth;
    g.stack[0].height = GraphicsDevice.windowHeight;
    GLint count = 1;
    vtgl::GetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &count);
    // The count stays within the four slots of an entry: 8 reported gives 4, 0 gives 1.
    g.attachmentCount = std::clamp<GLint>(count, 1, 4);
    GLint buffer = GL_BACK;
    // GL keeps this value per framebuffer, so the window's must be bound here for the answer to be
    // its own.
    vtgl::GetIntegerv(GL_DRAW_BUFFER, &buffer);
    if (vtgl::GetError() != GL_NO_ERROR || buffer == GL_NONE) buffer = GL_BACK;
    g.defaultDrawBuffer = static_cast<GLenum>(buffer);
    g.currentFramebuffer = 0;
    g.currentWidth = g.stack[0].width;
    g.currentHeight = g.stack[0].height;
}

namespace {

// Expects e's framebuffer to be bound already, as GL applies draw buffers to the bound one. The
// list is packed: with slots 1 and 3 filled and four attachments allowed, n is 3 and it names
// attachments 0, 1 and 3.
void SetDrawBuffers(const RenderTargetEntry& e) {
    if (e.framebuffer == 0) {
        vtgl::DrawBuffer(GLTextures.defaultDrawBuffer);
        return;
    }
    GLenum buffers[4] = {GL_COLOR_ATTACHMENT0};
    GLsizei n = 1;
    for (int i = 1; i < 4 && i < GLTextures.attachmentCount; ++i)
        if (e.attachments[i]) buffers[n++] = GL_COLOR_ATTACHMENT0 + i;
    vtgl::DrawBuffers(n, buffers);
}

// Detaches from whatever framebuffer is bound, so it has to run before the binding moves away from
// e's.
void DetachExtras(RenderTargetEntry& e) {
    if (e.framebuffer == 0) return;
    for (int i = 1; i < 4; ++i) {
        if (!e.attachments[i]) continue;
        vtgl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        e.attachments[i] = 0;
    }
}

}  // namespace

const RenderTargetEntry& GR_GL_Current_Target() {
    GR_GL_Setup_Target_Stack();
    return GLTextures.stack[GLTextures.depth];
}

bool GR_GL_Push_Render_Target() {
    GR_GL_Setup_Target_Stack();
    CGLTextures& g = GLTextures;
    if (g.depth >= kRenderTargetStackSize - 1) return false;
    // The new level starts as a copy of the one below, so the binding and the current size still
    // hold until a new target is set.
    g.stack[g.depth + 1] = g.stack[g.depth];
    ++g.depth;
    return true;
}

// Moves the depth only; the GL binding and the current values stay as they are.
// GR_GL_End_Surface_Target is the one that also rebinds the level below.
void GR_GL_Pop_Render_Target() {
    GR_GL_Setup_Target_Stack();
    if (GLTextures.depth > 0) --GLTextures.depth;
}

void GR_GL_Set_Render_Target(GLuint framebuffer, int32_t width, int32_t height) {
    GR_GL_Setup_Target_Stack();
    RenderTargetEntry& top = GLTextures.stack[GLTextures.depth];
    // Must come before the bind and before top.framebuffer changes, since both tell DetachExtras
    // what to work on.
    DetachExtras(top);
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    top.framebuffer = framebuffer;
    top.width = width;
    top.height = height;
    GLTextures.currentFramebuffer = framebuffer;
    GLTextures.currentWidth = width;
    GLTextures.currentHeight = height;
    SetDrawBuffers(top);
}

void GR_GL_Bind_Framebuffer(GLuint framebuffer) {
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

bool GR_GL_Begin_Surface_Target() {
    return GR_GL_Push_Render_Target();
}

bool GR_GL_Attach_Surface(int32_t slot, GLTexture* texture) {
    // Pending draws belong to the target in force before the change.
    GR_Batch_Flush();
    GR_GL_Setup_Target_Stack();
    if (slot < 0 || slot >= GLTextures.attachmentCount || !texture) return false;
    // The upload may be what creates the framebuffer read below. Mode -1 asks for no change of
    // mipmaps.
    GLTexture_EnsureUploaded(texture, false, -1);
    // Slot 0 replaces the whole target and drops the extra attachments, so it goes first and slots
    // 1 to 3 after it.
    if (slot == 0) {
        if (texture->framebuffer) {
            GR_GL_Set_Render_Target(texture->framebuffer, texture->width, texture->height);
            GLRenderState.orientation = -1;
        }
        return true;
    }
    RenderTargetEntry& top = GLTextures.stack[GLTextures.depth];
    // The window and the application surface take no extra attachments; the call still returns
    // true.
    if (top.framebuffer != 0 && top.framebuffer != GR_Application_Surface_Framebuffer()) {
        vtgl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + slot, GL_TEXTURE_2D,
                                   texture->name, 0);
        top.attachments[slot] = texture->name;
        SetDrawBuffers(top);
    }
    return true;
}

bool GR_GL_End_Surface_Target() {
    GR_Batch_Flush();
    GR_GL_Setup_Target_Stack();
    CGLTextures& g = GLTextures;
    // The bottom level is never ended, so stack[depth - 1] below exists.
    if (g.depth == 0) return false;
    if (g.attachmentCount > 1) DetachExtras(g.stack[g.depth]);
    const RenderTargetEntry below = g.stack[g.depth - 1];
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, below.framebuffer);
    g.currentFramebuffer = below.framebuffer;
    g.currentWidth = below.width;
    g.currentHeight = below.height;
    SetDrawBuffers(below);
    --g.depth;
    // Surfaces other than the application surface hold their first row at
    // the top; the window and the application surface the other way up.
    GLRenderState.orientation =
        below.framebuffer == 0 || below.framebuffer == GR_Application_Surface_Framebuffer() ? 1
                                                                                            : -1;
    return true;
}
