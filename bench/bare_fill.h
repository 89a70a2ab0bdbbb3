// The least a drawn tick's fragments can cost on the same context: bare GL
// calls with no engine in between fill a surface of the window's size, made
// as the application surface is made (GR_Surface_Create), through a program
// of the engine's program maker, as the tick fills it, and present it as
// the runner does:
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
#include <string>
#include <vector>

#include "engine/graphics/gl_texture.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "platform/video/gl_dispatch.h"

class BareFill {
public:
    bool Make(int32_t width, int32_t height) {
        m_width = width;
        m_height = height;
        m_surface = GR_Surface_Create(width, height, -1);
        const GLTexture* target = GR_Texture_Get(GR_Surface_Get_Texture(m_surface));
        m_framebuffer = target ? target->framebuffer : 0;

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

        const ShaderProgram* p = Program();
        if (p)
            for (int a = 0; a < 3; ++a) m_attributes[a] = p->attributes[a].location;
        vtgl::GenBuffers(1, &m_vertices);
        return m_framebuffer != 0 && p && m_attributes[0] >= 0;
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
        vtgl::BlitFramebuffer(0, 0, m_width, m_height, 0, m_height, m_width, 0, GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
        vtgl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        vtgl::Flush();
        // The engine's draws enable the arrays they use and find the others
        // off; its scissor test is always on.
        for (const GLint a : m_attributes)
            if (a >= 0) vtgl::DisableVertexAttribArray(static_cast<GLuint>(a));
        vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
        vtgl::Enable(GL_SCISSOR_TEST);
    }

    void Free() {
        vtgl::DeleteBuffers(1, &m_vertices);
        vtgl::DeleteTextures(1, &m_tile);
        if (m_surface >= 0) GR_Surface_Free(m_surface, false);
        *this = BareFill{};
    }

private:
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };

    // The tick's own kind of program, made by the engine's program maker
    // with the attribute names a game shader has.
    const ShaderProgram* Program() {
        const char* vertex =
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
            "}\n";
        const char* fragment =
            "#version 120\n"
            "uniform sampler2D tile;\n"
            "varying vec2 v_vTexcoord;\n"
            "varying vec4 v_vColour;\n"
            "void main() {\n"
            "    gl_FragColor = v_vColour * texture2D(tile, v_vTexcoord);\n"
            "}\n";
        const std::vector<std::string> names = {"in_Position", "in_Colour", "in_TextureCoord"};
        std::string error;
        const ShaderProgram* p =
            Shader_Program(Shader_Create_Program(vertex, fragment, &error, &names));
        if (!p) return nullptr;
        m_program = p->program;
        vtgl::UseProgram(m_program);
        vtgl::Uniform1i(vtgl::GetUniformLocation(m_program, "tile"), 0);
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
        const GLint sizes[3] = {3, 4, 2}, offsets[3] = {0, 12, 16};
        const GLenum types[3] = {GL_FLOAT, GL_UNSIGNED_BYTE, GL_FLOAT};
        for (int a = 0; a < 3; ++a) {
            if (m_attributes[a] < 0) continue;
            const GLuint at = static_cast<GLuint>(m_attributes[a]);
            vtgl::EnableVertexAttribArray(at);
            vtgl::VertexAttribPointer(
                at, sizes[a], types[a], a == 1 ? GL_TRUE : GL_FALSE, stride,
                reinterpret_cast<const void*>(static_cast<uintptr_t>(offsets[a])));
        }
        return static_cast<int32_t>(v.size());
    }

    int32_t m_width = 0, m_height = 0, m_surface = -1;
    GLuint m_framebuffer = 0, m_tile = 0, m_program = 0, m_vertices = 0;
    GLint m_attributes[3] = {-1, -1, -1};
};
