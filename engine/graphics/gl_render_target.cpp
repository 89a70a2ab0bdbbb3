/*
 * Builds an offscreen framebuffer with a colour texture and one renderbuffer for depth and
 * stencil, and reads its pixels back for a PNG. The constructor creates the GL objects at once,
 * and m_ok records whether GL found the framebuffer complete; without it, binding, unbinding and
 * saving do nothing. Creation binds its own framebuffer only while building, then rebinds the one
 * the target stack has in force.
 */
#include "engine/graphics/gl_render_target.h"

#include <cstring>
#include <vector>

#include "engine/graphics/gl_texture.h"
#include "engine/graphics/png_writer.h"
#include "engine/runtime/console.h"
#include "platform/video/gl_dispatch.h"

// A negative size becomes 0: 640 x -5 is kept as 640 x 0. Failure shows only through IsOk.
GLRenderTarget::GLRenderTarget(int32_t width, int32_t height)
    : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0) {
    Create();
}

GLRenderTarget::~GLRenderTarget() {
    Release();
}

// Zeroing the names makes a repeated call harmless, which lets Create start with it every time.
void GLRenderTarget::Release() {
    if (m_framebuffer) vtgl::DeleteFramebuffers(1, &m_framebuffer);
    if (m_depth) vtgl::DeleteRenderbuffers(1, &m_depth);
    if (m_texture) vtgl::DeleteTextures(1, &m_texture);
    m_framebuffer = m_depth = m_texture = 0;
    m_ok = false;
}

bool GLRenderTarget::Create() {
    Release();
    vtgl::GenTextures(1, &m_texture);
    vtgl::BindTexture(GL_TEXTURE_2D, m_texture);
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL's default minifying filter reads mipmaps; this texture has level 0 only and could not be
    // sampled with it.
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    vtgl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    vtgl::GenRenderbuffers(1, &m_depth);
    vtgl::BindRenderbuffer(GL_RENDERBUFFER, m_depth);
    vtgl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_width, m_height);
    vtgl::GenFramebuffers(1, &m_framebuffer);
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    vtgl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    GLenum status = vtgl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    m_ok = status == GL_FRAMEBUFFER_COMPLETE;
    if (!m_ok)
        ReleaseConsole.Output("Frame buffer error prior to depth generation 0x%04x (%d)\n", status,
                              status);
    vtgl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  m_depth);
    // This second check, made with depth and stencil attached, decides the result and overwrites
    // the first.
    status = vtgl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    m_ok = status == GL_FRAMEBUFFER_COMPLETE;
    if (!m_ok) ReleaseConsole.Output("Ooops frame buffer Kaput 0x%04x (%d)\n", status, status);
    // The target in force stays the one drawn to.
    GR_GL_Bind_Framebuffer(GLTextures.currentFramebuffer);
    GR_GL_Restore_Stage_Texture();
    return m_ok;
}

void GLRenderTarget::UnbindRenderTarget() {
    // This rewrites the top entry of the target stack as framebuffer 0 with size -1 x -1; nothing
    // is popped.
    if (m_ok) GR_GL_Set_Render_Target(0, -1, -1);
}

void GLRenderTarget::BindTexture() {
    if (m_ok) vtgl::BindTexture(GL_TEXTURE_2D, m_texture);
}

void GLRenderTarget::UnbindTexture() {
    if (m_ok) vtgl::BindTexture(GL_TEXTURE_2D, 0);
}

// GL reads rows from the bottom; the image's first row is its top.
bool GLRenderTarget::SaveToPng(const char* name) {
    if (!m_ok || m_width <= 0 || m_height <= 0) return false;
    const size_t row = static_cast<size_t>(m_width) * 4;
    std::vector<uint8_t> block(row * static_cast<size_t>(m_height));
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    vtgl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    vtgl::ReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    std::vector<uint8_t> flipped(block.size());
    // With m_height 3, rows 0, 1 and 2 of the image come from rows 2, 1 and 0 of the block.
    for (int32_t y = 0; y < m_height; ++y)
        std::memcpy(flipped.data() + static_cast<size_t>(y) * row,
                    block.data() + static_cast<size_t>(m_height - 1 - y) * row, row);
    const bool written = write_png_file_Support(name, flipped.data(), m_width, m_height);
    UnbindRenderTarget();
    return written;
}
