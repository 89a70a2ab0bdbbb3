// The raw GL baseline of the drawing benchmarks: a minimal program of its own
// and one vertex buffer, into which a frame's quads are uploaded and drawn
// with one call, then glFinish so the rasteriser's work is counted.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"
#include "platform/video/gl_dispatch.h"

struct RawQuads {
    GLuint program = 0, buffer = 0, texture = 0;
    GLint position = -1, colour = -1, uv = -1, matrix = -1;
    std::vector<Vertex24> vertices;

    // An axis-aligned quad as two triangles, white.
    void Add(float x, float y, float w, float h, float u0, float v0, float u1, float v1) {
        const Vertex24 tl{x, y, 0, 0xFFFFFFFF, u0, v0}, tr{x + w, y, 0, 0xFFFFFFFF, u1, v0};
        const Vertex24 br{x + w, y + h, 0, 0xFFFFFFFF, u1, v1}, bl{x, y + h, 0, 0xFFFFFFFF, u0, v1};
        for (const Vertex24& v : {tl, tr, br, br, bl, tl}) vertices.push_back(v);
    }

    // The program and buffer, drawing with the GL texture name.
    void Setup(GLuint textureName) {
        const char* vs =
            "#version 120\nuniform mat4 m;\nattribute vec3 p;\nattribute vec4 c;\n"
            "attribute vec2 t;\nvarying vec4 vc;\nvarying vec2 vt;\n"
            "void main() { gl_Position = m * vec4(p, 1.0); vc = c; vt = t; }\n";
        const char* fs =
            "#version 120\nuniform sampler2D s;\nvarying vec4 vc;\nvarying vec2 vt;\n"
            "void main() { gl_FragColor = vc * texture2D(s, vt); }\n";
        program = vtgl::CreateProgram();
        vtgl::AttachShader(program, Compile(GL_VERTEX_SHADER, vs));
        vtgl::AttachShader(program, Compile(GL_FRAGMENT_SHADER, fs));
        vtgl::LinkProgram(program);
        position = vtgl::GetAttribLocation(program, "p");
        colour = vtgl::GetAttribLocation(program, "c");
        uv = vtgl::GetAttribLocation(program, "t");
        matrix = vtgl::GetUniformLocation(program, "m");
        vtgl::GenBuffers(1, &buffer);
        texture = textureName;
    }

    // Binds the program, the current world-view-projection and the texture.
    void Begin() const {
        vtgl::UseProgram(program);
        vtgl::UniformMatrix4fv(matrix, 1, GL_FALSE, MatrixState.slots[kMatrixWorldViewProjection]);
        vtgl::ActiveTexture(GL_TEXTURE0);
        vtgl::BindTexture(GL_TEXTURE_2D, texture);
    }

    void Frame() const {
        vtgl::BindBuffer(GL_ARRAY_BUFFER, buffer);
        vtgl::BufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex24)),
                         vertices.data(), GL_STREAM_DRAW);
        const auto* base = static_cast<const uint8_t*>(nullptr);
        vtgl::EnableVertexAttribArray(static_cast<GLuint>(position));
        vtgl::EnableVertexAttribArray(static_cast<GLuint>(colour));
        vtgl::EnableVertexAttribArray(static_cast<GLuint>(uv));
        vtgl::VertexAttribPointer(static_cast<GLuint>(position), 3, GL_FLOAT, GL_FALSE, 24, base);
        vtgl::VertexAttribPointer(static_cast<GLuint>(colour), 4, GL_UNSIGNED_BYTE, GL_TRUE, 24,
                                  base + 12);
        vtgl::VertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, 24, base + 16);
        vtgl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        vtgl::BindBuffer(GL_ARRAY_BUFFER, 0);
        vtgl::Finish();
    }

private:
    static GLuint Compile(GLenum type, const char* text) {
        const GLuint s = vtgl::CreateShader(type);
        vtgl::ShaderSource(s, 1, &text, nullptr);
        vtgl::CompileShader(s);
        return s;
    }
};
