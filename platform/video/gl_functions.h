// Every OpenGL entry point the renderer calls: OpenGL 2.1 (compatibility
// profile) with framebuffer objects and GLSL 1.20. One X-macro list, so the
// dispatch table, the loaders of the back ends and the null back end are all
// generated from it and cannot drift apart.
//
// VT_GL_FUNCTIONS(X) calls X(return type, name without "gl", (parameters),
// (arguments)) once per entry point. The name with "gl" in front is the name a
// GL library exports (glViewport).
#pragma once

// The GL types and enumerants (gl.h pulls in glext.h). No entry point of the
// system library is called directly: everything goes through the dispatch
// table (gl_dispatch.h).
#include <GL/gl.h>

// clang-format off
#define VT_GL_FUNCTIONS(X) \
    /* Pipeline state */ \
    X(void, Enable, (GLenum cap), (cap)) \
    X(void, Disable, (GLenum cap), (cap)) \
    X(GLboolean, IsEnabled, (GLenum cap), (cap)) \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor)) \
    X(void, BlendFuncSeparate, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha), \
      (srcRGB, dstRGB, srcAlpha, dstAlpha)) \
    X(void, BlendEquation, (GLenum mode), (mode)) \
    X(void, BlendColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), \
      (red, green, blue, alpha)) \
    X(void, DepthFunc, (GLenum func), (func)) \
    X(void, DepthMask, (GLboolean flag), (flag)) \
    X(void, DepthRange, (GLdouble nearVal, GLdouble farVal), (nearVal, farVal)) \
    X(void, CullFace, (GLenum mode), (mode)) \
    X(void, FrontFace, (GLenum mode), (mode)) \
    X(void, ColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), \
      (red, green, blue, alpha)) \
    X(void, StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask)) \
    X(void, StencilOp, (GLenum sfail, GLenum dpfail, GLenum dppass), (sfail, dpfail, dppass)) \
    X(void, StencilMask, (GLuint mask), (mask)) \
    X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode)) \
    X(void, LineWidth, (GLfloat width), (width)) \
    X(void, PointSize, (GLfloat size), (size)) \
    X(void, Hint, (GLenum target, GLenum mode), (target, mode)) \
    X(void, PixelStorei, (GLenum pname, GLint param), (pname, param)) \
    /* Clearing, viewport and scissor */ \
    X(void, Clear, (GLbitfield mask), (mask)) \
    X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), \
      (red, green, blue, alpha)) \
    X(void, ClearDepth, (GLdouble depth), (depth)) \
    X(void, ClearStencil, (GLint s), (s)) \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height)) \
    /* Queries and synchronisation */ \
    X(GLenum, GetError, (void), ()) \
    X(const GLubyte*, GetString, (GLenum name), (name)) \
    X(void, GetIntegerv, (GLenum pname, GLint* data), (pname, data)) \
    X(void, GetFloatv, (GLenum pname, GLfloat* data), (pname, data)) \
    X(void, GetBooleanv, (GLenum pname, GLboolean* data), (pname, data)) \
    X(void, Flush, (void), ()) \
    X(void, Finish, (void), ()) \
    /* Textures and pixel transfer */ \
    X(void, GenTextures, (GLsizei n, GLuint* textures), (n, textures)) \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures)) \
    X(GLboolean, IsTexture, (GLuint texture), (texture)) \
    X(void, BindTexture, (GLenum target, GLuint texture), (target, texture)) \
    X(void, ActiveTexture, (GLenum texture), (texture)) \
    X(void, TexImage2D, (GLenum target, GLint level, GLint internalformat, GLsizei width, \
                         GLsizei height, GLint border, GLenum format, GLenum type, \
                         const void* pixels), \
      (target, level, internalformat, width, height, border, format, type, pixels)) \
    X(void, TexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, \
                            GLsizei width, GLsizei height, GLenum format, GLenum type, \
                            const void* pixels), \
      (target, level, xoffset, yoffset, width, height, format, type, pixels)) \
    X(void, CopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, \
                                GLint x, GLint y, GLsizei width, GLsizei height), \
      (target, level, xoffset, yoffset, x, y, width, height)) \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param)) \
    X(void, TexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param)) \
    X(void, GenerateMipmap, (GLenum target), (target)) \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, \
                         GLenum type, void* pixels), \
      (x, y, width, height, format, type, pixels)) \
    /* Vertex buffers and drawing */ \
    X(void, GenBuffers, (GLsizei n, GLuint* buffers), (n, buffers)) \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers)) \
    X(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer)) \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage), \
      (target, size, data, usage)) \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data), \
      (target, offset, size, data)) \
    X(void, EnableVertexAttribArray, (GLuint index), (index)) \
    X(void, DisableVertexAttribArray, (GLuint index), (index)) \
    X(void, VertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean normalized, \
                                  GLsizei stride, const void* pointer), \
      (index, size, type, normalized, stride, pointer)) \
    X(void, VertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), \
      (index, x, y, z, w)) \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), \
      (mode, count, type, indices)) \
    /* GLSL 1.20 shaders and programs */ \
    X(GLuint, CreateShader, (GLenum type), (type)) \
    X(void, DeleteShader, (GLuint shader), (shader)) \
    X(void, ShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, \
                           const GLint* length), \
      (shader, count, string, length)) \
    X(void, CompileShader, (GLuint shader), (shader)) \
    X(void, GetShaderiv, (GLuint shader, GLenum pname, GLint* params), (shader, pname, params)) \
    X(void, GetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog), \
      (shader, bufSize, length, infoLog)) \
    X(GLuint, CreateProgram, (void), ()) \
    X(void, DeleteProgram, (GLuint program), (program)) \
    X(void, AttachShader, (GLuint program, GLuint shader), (program, shader)) \
    X(void, DetachShader, (GLuint program, GLuint shader), (program, shader)) \
    X(void, BindAttribLocation, (GLuint program, GLuint index, const GLchar* name), \
      (program, index, name)) \
    X(void, LinkProgram, (GLuint program), (program)) \
    X(void, ValidateProgram, (GLuint program), (program)) \
    X(void, GetProgramiv, (GLuint program, GLenum pname, GLint* params), \
      (program, pname, params)) \
    X(void, GetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei* length, \
                                GLchar* infoLog), \
      (program, bufSize, length, infoLog)) \
    X(void, UseProgram, (GLuint program), (program)) \
    X(GLint, GetUniformLocation, (GLuint program, const GLchar* name), (program, name)) \
    X(GLint, GetAttribLocation, (GLuint program, const GLchar* name), (program, name)) \
    X(void, GetActiveUniform, (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, \
                               GLint* size, GLenum* type, GLchar* name), \
      (program, index, bufSize, length, size, type, name)) \
    X(void, Uniform1i, (GLint location, GLint v0), (location, v0)) \
    X(void, Uniform1f, (GLint location, GLfloat v0), (location, v0)) \
    X(void, Uniform2f, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1)) \
    X(void, Uniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2), \
      (location, v0, v1, v2)) \
    X(void, Uniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3), \
      (location, v0, v1, v2, v3)) \
    X(void, Uniform1iv, (GLint location, GLsizei count, const GLint* value), \
      (location, count, value)) \
    X(void, Uniform2iv, (GLint location, GLsizei count, const GLint* value), \
      (location, count, value)) \
    X(void, Uniform3iv, (GLint location, GLsizei count, const GLint* value), \
      (location, count, value)) \
    X(void, Uniform4iv, (GLint location, GLsizei count, const GLint* value), \
      (location, count, value)) \
    X(void, Uniform1fv, (GLint location, GLsizei count, const GLfloat* value), \
      (location, count, value)) \
    X(void, Uniform2fv, (GLint location, GLsizei count, const GLfloat* value), \
      (location, count, value)) \
    X(void, Uniform3fv, (GLint location, GLsizei count, const GLfloat* value), \
      (location, count, value)) \
    X(void, Uniform4fv, (GLint location, GLsizei count, const GLfloat* value), \
      (location, count, value)) \
    X(void, UniformMatrix2fv, (GLint location, GLsizei count, GLboolean transpose, \
                               const GLfloat* value), \
      (location, count, transpose, value)) \
    X(void, UniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, \
                               const GLfloat* value), \
      (location, count, transpose, value)) \
    X(void, UniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, \
                               const GLfloat* value), \
      (location, count, transpose, value)) \
    /* Framebuffer objects (render targets) */ \
    X(void, GenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers)) \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers)) \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer)) \
    X(GLenum, CheckFramebufferStatus, (GLenum target), (target)) \
    X(void, FramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, \
                                   GLuint texture, GLint level), \
      (target, attachment, textarget, texture, level)) \
    X(void, GenRenderbuffers, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers)) \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer)) \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalformat, GLsizei width, \
                                  GLsizei height), \
      (target, internalformat, width, height)) \
    X(void, FramebufferRenderbuffer, (GLenum target, GLenum attachment, \
                                      GLenum renderbuffertarget, GLuint renderbuffer), \
      (target, attachment, renderbuffertarget, renderbuffer)) \
    X(void, BlitFramebuffer, (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, \
                              GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, \
                              GLenum filter), \
      (srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter)) \
    X(void, DrawBuffer, (GLenum buf), (buf)) \
    X(void, DrawBuffers, (GLsizei n, const GLenum* bufs), (n, bufs)) \
    X(void, ReadBuffer, (GLenum src), (src))
// clang-format on
