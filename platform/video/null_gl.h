// The null GL back end: a dispatch table that needs no GL library and no
// context. It hands out object names (textures, buffers, framebuffers,
// renderbuffers, shaders and programs), keeps the bindings and settings it is
// asked about, answers queries like a desktop OpenGL 2.1 driver with GLSL 1.20
// and framebuffer objects, raises the GL error codes for misuse it can see
// (negative counts, unknown query names) and, when asked, logs every call as
// text: "Viewport(0, 0, 640, 480)", pointers as "ptr" or "null", names passed
// as text in double quotes.
//
// One process-wide state; main thread only, like every GL call.
#pragma once

#include <string>
#include <vector>

#include "platform/video/gl_dispatch.h"

// The table (every entry filled).
const GLDispatch& NullGL_Dispatch();

// Forgets every object, binding, setting, injected answer and the log; logging
// is switched off.
void NullGL_Reset();

void NullGL_SetLogging(bool on);
const std::vector<std::string>& NullGL_Log();
void NullGL_ClearLog();

// Answers to steer error paths in tests: the next GetError returns code (the
// null back end keeps one pending error, as drivers keep the first one);
// CheckFramebufferStatus answers status; compiling and linking succeed or fail
// with the given info log.
void NullGL_InjectError(GLenum code);
void NullGL_SetFramebufferStatus(GLenum status);
void NullGL_SetCompileResult(bool ok, const std::string& infoLog);
void NullGL_SetLinkResult(bool ok, const std::string& infoLog);
// What a new context starts with: viewport and scissor box cover the drawable.
void NullGL_SetDrawableSize(GLsizei width, GLsizei height);

// The answers the null driver gives (for tests and logs).
constexpr const char kNullGLVersion[] = "2.1 Vantor null";
constexpr const char kNullGLVendor[] = "Valmorth";
constexpr const char kNullGLRenderer[] = "Vantor null renderer";
constexpr const char kNullGLShadingLanguage[] = "1.20";
constexpr GLint kNullGLMaxTextureSize = 8192;
