// The raw GL baseline of the drawing benchmarks: a minimal program of its own
// and one vertex buffer. Every frame builds its vertices from the quads it
// was given (or copies the captured triangles), as the batcher builds a
// frame's vertices from its draw calls, uploads them, draws them with one
// call, then glFinish so the rasteriser's work is counted.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"
#include "platform/video/gl_dispatch.h"

struct RawQuads {
    GLuint program = 0, buffer = 0, texture = 0;
    GLint position = -1, colour = -1, uv = -1, matrix = -1;
    // A quad's corners: top-left, top-right, bottom-right, bottom-left.
    struct Corner {
        float x, y, u, v;
        uint32_t colour;
    };
    struct Quad {
        Corner corners[4];
        float z;
    };
    std::vector<Quad> quads;
    // Captured vertices that are not all quads, copied as they are.
    std::vector<Vertex24> triangles;
    // A frame's vertices, built by Build.
    std::vector<Vertex24> vertices;

    // An axis-aligned quad, white.
    void Add(float x, float y, float w, float h, float u0, float v0, float u1, float v1) {
        quads.push_back(Quad{{{x, y, u0, v0, 0xFFFFFFFF},
                              {x + w, y, u1, v0, 0xFFFFFFFF},
                              {x + w, y + h, u1, v1, 0xFFFFFFFF},
                              {x, y + h, u0, v1, 0xFFFFFFFF}},
                             0});
    }

    // The vertices of a frame drawn through the engine: as quads when every
    // six are two triangles of one quad (0 1 2, 2 3 0), else as triangles.
    void Take(const std::vector<Vertex24>& captured) {
        quads.clear();
        triangles.clear();
        bool allQuads = captured.size() % 6 == 0;
        for (size_t i = 0; allQuads && i < captured.size(); i += 6)
            allQuads = Same(captured[i + 2], captured[i + 3]) &&
                       Same(captured[i], captured[i + 5]) && captured[i].z == captured[i + 1].z &&
                       captured[i].z == captured[i + 2].z && captured[i].z == captured[i + 4].z;
        if (!allQuads) {
            triangles = captured;
            return;
        }
        for (size_t i = 0; i < captured.size(); i += 6) {
            Quad q{};
            const size_t at[4] = {i, i + 1, i + 2, i + 4};
            for (int k = 0; k < 4; ++k) {
                const Vertex24& v = captured[at[k]];
                q.corners[k] = Corner{v.x, v.y, v.u, v.v, v.colour};
            }
            q.z = captured[i].z;
            quads.push_back(q);
        }
    }

    // This frame's vertices from the quads and triangles.
    void Build() {
        vertices.resize(quads.size() * 6 + triangles.size());
        Vertex24* out = vertices.data();
        for (const Quad& q : quads) {
            Vertex24 c[4];
            for (int k = 0; k < 4; ++k) {
                const Corner& from = q.corners[k];
                c[k] = Vertex24{from.x, from.y, q.z, from.colour, from.u, from.v};
            }
            out[0] = c[0];
            out[1] = c[1];
            out[2] = c[2];
            out[3] = c[2];
            out[4] = c[3];
            out[5] = c[0];
            out += 6;
        }
        if (!triangles.empty())
            std::memcpy(out, triangles.data(), triangles.size() * sizeof(Vertex24));
    }

    size_t VertexCount() const { return quads.size() * 6 + triangles.size(); }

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

    void Frame() {
        Build();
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
    static bool Same(const Vertex24& a, const Vertex24& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    static GLuint Compile(GLenum type, const char* text) {
        const GLuint s = vtgl::CreateShader(type);
        vtgl::ShaderSource(s, 1, &text, nullptr);
        vtgl::CompileShader(s);
        return s;
    }
};
