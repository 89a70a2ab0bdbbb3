// The least a drawn tick's fragments can cost on the same context: a bare GL
// program with no engine in between fills a surface of the window's size and
// of the application surface's formats (eight bits a channel, 24-bit depth
// with stencil) as the tick fills it, and presents it as the runner does:
//   - the surface cleared (colour, depth and stencil);
//   - quads over the window, `cover` of them a pixel (a whole one, then a
//     band of the rest), each fragment the vertex colour times a texel of a
//     64 x 64 tile sampled nearest with repeat, depth tested and written,
//     blending off;
//   - the surface copied upside down into the window by a framebuffer blit.
// The fragments are as many as the tick writes, and of its costliest kind.
// Whatever the tick costs beyond this is the engine's draws, state and
// vertices and the shapes of its triangles.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video/gl_dispatch.h"

class BareFill {
public:
    bool Make(int32_t width, int32_t height) {
        m_width = width;
        m_height = height;
        vtgl::GenTextures(1, &m_surface);
        vtgl::BindTexture(GL_TEXTURE_2D, m_surface);
        vtgl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         nullptr);
        vtgl::GenRenderbuffers(1, &m_depth);
        vtgl::BindRenderbuffer(GL_RENDERBUFFER, m_depth);
        vtgl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        vtgl::GenFramebuffers(1, &m_framebuffer);
        vtgl::BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        vtgl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_surface,
                                   0);
        vtgl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      m_depth);
        const bool complete =
            vtgl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        vtgl::BindFramebuffer(GL_FRAMEBUFFER, 0);

        // An opaque tile of mixed texels, so that the samples are not all one.
        std::vector<uint32_t> texels(64 * 64);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        vtgl::GenTextures(1, &m_tile);
        vtgl::BindTexture(GL_TEXTURE_2D, m_tile);
        vtgl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         texels.data());
        vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

        m_program = Program();
        vtgl::GenBuffers(1, &m_vertices);
        return complete && m_program != 0;
    }

    // One frame of `cover` fragments a pixel, not waited for (as a tick is
    // not); the engine's records of GL state are stale afterwards
    // (GLSplit_Resynchronise).
    void Frame(double cover) {
        vtgl::BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        vtgl::Viewport(0, 0, m_width, m_height);
        vtgl::Disable(GL_SCISSOR_TEST);
        vtgl::Disable(GL_BLEND);
        vtgl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        vtgl::DepthMask(GL_TRUE);
        vtgl::StencilMask(0xFFFFFFFFu);
        vtgl::ClearColor(0, 0, 0, 1);
        vtgl::ClearDepth(1.0);
        vtgl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        vtgl::Enable(GL_DEPTH_TEST);
        vtgl::DepthFunc(GL_LEQUAL);
        vtgl::UseProgram(m_program);
        vtgl::ActiveTexture(GL_TEXTURE0);
        vtgl::BindTexture(GL_TEXTURE_2D, m_tile);
        const int32_t count = Quads(cover);
        vtgl::DrawArrays(GL_TRIANGLES, 0, count);
        vtgl::Disable(GL_DEPTH_TEST);
        vtgl::BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
        vtgl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        vtgl::BlitFramebuffer(0, 0, m_width, m_height, 0, m_height, m_width, 0,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        vtgl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        vtgl::Flush();
        // The engine's draws enable the arrays they use and find the others
        // off; its scissor test is always on.
        for (GLuint a = 0; a < 3; ++a) vtgl::DisableVertexAttribArray(a);
        vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
        vtgl::Enable(GL_SCISSOR_TEST);
    }

    void Free() {
        vtgl::DeleteBuffers(1, &m_vertices);
        vtgl::DeleteProgram(m_program);
        vtgl::DeleteTextures(1, &m_tile);
        vtgl::DeleteFramebuffers(1, &m_framebuffer);
        vtgl::DeleteRenderbuffers(1, &m_depth);
        vtgl::DeleteTextures(1, &m_surface);
        *this = BareFill{};
    }

private:
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };

    static GLuint Shader(GLenum kind, const char* source) {
        const GLuint s = vtgl::CreateShader(kind);
        vtgl::ShaderSource(s, 1, &source, nullptr);
        vtgl::CompileShader(s);
        return s;
    }

    static GLuint Program() {
        const GLuint vs = Shader(GL_VERTEX_SHADER,
                                 "#version 120\n"
                                 "attribute vec3 in_Position;\n"
                                 "attribute vec4 in_Colour;\n"
                                 "attribute vec2 in_TextureCoord;\n"
                                 "varying vec2 v_vTexcoord;\n"
                                 "varying vec4 v_vColour;\n"
                                 "void main() {\n"
                                 "    gl_Position = vec4(in_Position, 1.0);\n"
                                 "    v_vColour = in_Colour;\n"
                                 "    v_vTexcoord = in_TextureCoord;\n"
                                 "}\n");
        const GLuint fs = Shader(GL_FRAGMENT_SHADER,
                                 "#version 120\n"
                                 "uniform sampler2D tile;\n"
                                 "varying vec2 v_vTexcoord;\n"
                                 "varying vec4 v_vColour;\n"
                                 "void main() {\n"
                                 "    gl_FragColor = v_vColour * texture2D(tile, v_vTexcoord);\n"
                                 "}\n");
        const GLuint p = vtgl::CreateProgram();
        vtgl::AttachShader(p, vs);
        vtgl::AttachShader(p, fs);
        vtgl::BindAttribLocation(p, 0, "in_Position");
        vtgl::BindAttribLocation(p, 1, "in_Colour");
        vtgl::BindAttribLocation(p, 2, "in_TextureCoord");
        vtgl::LinkProgram(p);
        vtgl::DeleteShader(vs);
        vtgl::DeleteShader(fs);
        GLint linked = 0;
        vtgl::GetProgramiv(p, GL_LINK_STATUS, &linked);
        if (!linked) {
            vtgl::DeleteProgram(p);
            return 0;
        }
        vtgl::UseProgram(p);
        vtgl::Uniform1i(vtgl::GetUniformLocation(p, "tile"), 0);
        return p;
    }

    // The quads of `cover` a pixel in the vertex buffer, set up for the
    // draw; returns their vertex count. The tile repeats every 64 pixels.
    int32_t Quads(double cover) {
        std::vector<Vertex> v;
        const auto quad = [&](float top, float z) {
            const float tu = static_cast<float>(m_width) / 64;
            const float tv = static_cast<float>(m_height) / 64 * (1 - top) / 2;
            const Vertex a{-1, top, z, 0xFFFFFFFFu, 0, 0}, b{1, top, z, 0xFFFFFFFFu, tu, 0};
            const Vertex c{1, 1, z, 0xFFFFFFFFu, tu, tv}, d{-1, 1, z, 0xFFFFFFFFu, 0, tv};
            v.insert(v.end(), {a, b, c, a, c, d});
        };
        quad(-1, 0.5f);
        const double rest = cover - 1;
        if (rest > 0) quad(static_cast<float>(1 - 2 * (rest < 1 ? rest : 1)), 0.25f);
        vtgl::BindBuffer(GL_ARRAY_BUFFER, m_vertices);
        vtgl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)),
                         v.data(), GL_STREAM_DRAW);
        const GLsizei stride = sizeof(Vertex);
        vtgl::EnableVertexAttribArray(0);
        vtgl::EnableVertexAttribArray(1);
        vtgl::EnableVertexAttribArray(2);
        vtgl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        vtgl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<const void*>(12));
        vtgl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(16));
        return static_cast<int32_t>(v.size());
    }

    int32_t m_width = 0, m_height = 0;
    GLuint m_surface = 0, m_depth = 0, m_framebuffer = 0, m_tile = 0, m_program = 0,
           m_vertices = 0;
};
