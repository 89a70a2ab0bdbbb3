// A standalone framebuffer: a colour texture with a packed depth-stencil
// renderbuffer, outside the surface table and the render-target stack, that
// can be drawn from as a texture and saved as a PNG. Only tests use it: the
// shell draws the game view and its splash straight into the window's
// framebuffer, so it keeps no primary render target of this kind.
#pragma once

#include <cstdint>

#include "platform/video/gl_functions.h"

class GLRenderTarget {
public:
    GLRenderTarget(int32_t width, int32_t height);
    ~GLRenderTarget();
    GLRenderTarget(const GLRenderTarget&) = delete;
    GLRenderTarget& operator=(const GLRenderTarget&) = delete;

    // Builds the GL objects; false (with a console line) when the
    // framebuffer is incomplete.
    bool Create();
    bool IsOk() const { return m_ok; }
    // Drawing goes back to the window's framebuffer.
    void UnbindRenderTarget();
    void BindTexture();
    void UnbindTexture();
    float Width() const { return static_cast<float>(m_width); }
    float Height() const { return static_cast<float>(m_height); }
    float AspectWbyH() const { return Height() != 0 ? Width() / Height() : 0.0f; }
    // Writes the framebuffer as a PNG in the save area (rows turned the
    // right way up); false when nothing was written.
    bool SaveToPng(const char* name);
    GLuint TextureName() const { return m_texture; }
    GLuint DepthTextureName() const { return m_depth; }
    GLuint RenderBuffer() const { return m_framebuffer; }

private:
    void Release();

    int32_t m_width;
    int32_t m_height;
    GLuint m_texture = 0;
    GLuint m_depth = 0;
    GLuint m_framebuffer = 0;
    bool m_ok = false;
};
