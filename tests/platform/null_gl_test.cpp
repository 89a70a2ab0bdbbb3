/*
 * Checks the null OpenGL back end, which answers GL calls from its own state without a driver.
 * Calls go through the vtgl functions to the current dispatch table, and the tests read the effect
 * back through GL queries, GetError or the call log. NullGL_Set... functions force failures that a
 * test could not otherwise provoke. The last two tests cover filling a table by name and the null
 * video back end that sits on top. Since GetError clears what it returns, each expected error has
 * to be read before the next one is provoked.
 */
#include "platform/video/null_gl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/video/video.h"

namespace {

// The current table and the null GL state outlive a single test, so both are reset before and
// after each one. Installing nullptr makes the null table current again.
class NullGLTest : public testing::Test {
protected:
    void SetUp() override {
        GL_Install(nullptr);
        NullGL_Reset();
    }
    void TearDown() override {
        GL_Install(nullptr);
        NullGL_Reset();
    }
};

TEST_F(NullGLTest, TheTableIsCompleteAndCurrentByDefault) {
    EXPECT_TRUE(GL_MissingEntries(NullGL_Dispatch()).empty());
    EXPECT_EQ(&GL_Current(), &NullGL_Dispatch());
    EXPECT_GT(GL_EntryCount(), 100);
    // A default table has no entry filled in, so the missing list must be as long as the entry
    // count.
    EXPECT_EQ(GL_MissingEntries(GLDispatch{}).size(), static_cast<size_t>(GL_EntryCount()));
}

TEST_F(NullGLTest, AnswersLikeADesktopDriver) {
    // GetString may return null, which std::string must not be built from, so null becomes a
    // visible marker.
    const auto text = [](GLenum name) {
        const GLubyte* s = vtgl::GetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("<null>");
    };
    EXPECT_EQ(text(GL_VERSION), kNullGLVersion);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text(GL_VERSION).rfind("2.1 ", 0), 0u);  // a desktop string, not "OpenGL ES"
    EXPECT_EQ(text(GL_SHADING_LANGUAGE_VERSION), "1.20");
    EXPECT_NE(text(GL_EXTENSIONS).find("GL_ARB_framebuffer_object"), std::string::npos);
    EXPECT_NE(text(GL_EXTENSIONS).find("GL_EXT_texture_filter_anisotropic"), std::string::npos);
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // An unknown name gives null and raises one error. The first GetError returns it and clears
    // it, so the second finds none.
    EXPECT_EQ(text(0x1234), "<null>");
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_NO_ERROR));  // read once

    GLint v = -1;
    vtgl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    EXPECT_EQ(v, kNullGLMaxTextureSize);
    GLfloat aniso = 0;
    vtgl::TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
    vtgl::GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    EXPECT_GT(aniso, 1.0f);
    // The -1 is a marker: it survives only if the query writes nothing.
    v = -1;
    vtgl::GetIntegerv(0xBEEF, &v);
    EXPECT_EQ(v, -1);  // unknown: untouched, with an error
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

TEST_F(NullGLTest, KeepsStateItIsAskedAbout) {
    vtgl::Viewport(10, 20, 300, 200);
    // The viewport comes back as x, y, width, height, so box[3] is the height of 200.
    GLint box[4] = {};
    vtgl::GetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[3], 200);
    vtgl::Viewport(0, 0, -1, 5);
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_VALUE));

    EXPECT_EQ(vtgl::IsEnabled(GL_BLEND), GL_FALSE);
    vtgl::Enable(GL_BLEND);
    EXPECT_EQ(vtgl::IsEnabled(GL_BLEND), GL_TRUE);
    GLboolean b = GL_FALSE;
    vtgl::GetBooleanv(GL_BLEND, &b);
    EXPECT_EQ(b, GL_TRUE);
    vtgl::Disable(GL_BLEND);
    EXPECT_EQ(vtgl::IsEnabled(GL_BLEND), GL_FALSE);
    vtgl::Enable(0x9999);
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_ENUM));

    // Bindings are kept per texture unit: 7 stays on unit 3 while unit 0 still reports 0. The name
    // 7 never came from GenTextures, and binding it is accepted all the same.
    vtgl::ActiveTexture(GL_TEXTURE3);
    vtgl::BindTexture(GL_TEXTURE_2D, 7);
    GLint bound = 0;
    vtgl::GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 7);
    vtgl::ActiveTexture(GL_TEXTURE0);
    vtgl::GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    vtgl::ActiveTexture(GL_TEXTURE0 + 99);
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

TEST_F(NullGLTest, HandsOutNamesAndForgetsDeletedOnes) {
    GLuint t[3] = {};
    vtgl::GenTextures(3, t);
    EXPECT_NE(t[0], 0u);
    EXPECT_NE(t[0], t[1]);
    EXPECT_NE(t[1], t[2]);
    EXPECT_EQ(vtgl::IsTexture(t[1]), GL_TRUE);
    // Bound before it is deleted, so that the deletion has a binding to clear.
    vtgl::BindTexture(GL_TEXTURE_2D, t[1]);
    vtgl::DeleteTextures(1, &t[1]);
    EXPECT_EQ(vtgl::IsTexture(t[1]), GL_FALSE);
    GLint bound = -1;
    vtgl::GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);  // deleting unbinds
    GLuint again = 0;
    vtgl::GenTextures(1, &again);
    EXPECT_NE(again, t[1]);  // names are not reused
    vtgl::GenTextures(-1, &again);
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_VALUE));

    GLuint fbo = 0, rbo = 0;
    vtgl::GenFramebuffers(1, &fbo);
    vtgl::GenRenderbuffers(1, &rbo);
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLint current = 0;
    vtgl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &current);
    EXPECT_EQ(static_cast<GLuint>(current), fbo);
    EXPECT_EQ(vtgl::CheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Nothing about the framebuffer changes between the two checks; only the forced answer does.
    NullGL_SetFramebufferStatus(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT);
    EXPECT_EQ(vtgl::CheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT));
    vtgl::DeleteFramebuffers(1, &fbo);
    vtgl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &current);
    EXPECT_EQ(current, 0);
    // Unlike textures, a framebuffer name has to be a live generated one to be bound.
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, fbo);  // a deleted name
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
}

TEST_F(NullGLTest, ShadersCompileLinkAndGiveStableLocations) {
    const GLuint vs = vtgl::CreateShader(GL_VERTEX_SHADER);
    const GLuint fs = vtgl::CreateShader(GL_FRAGMENT_SHADER);
    const GLuint prog = vtgl::CreateProgram();
    EXPECT_TRUE(vs != 0 && fs != 0 && prog != 0 && vs != fs && fs != prog);
    const char* src = "void main() {}";
    // With null for the lengths, GL reads each source string up to its terminator.
    vtgl::ShaderSource(vs, 1, &src, nullptr);
    vtgl::CompileShader(vs);
    GLint ok = 0;
    vtgl::GetShaderiv(vs, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    vtgl::AttachShader(prog, vs);
    vtgl::AttachShader(prog, fs);
    // GL applies attribute bindings at link time, so this has to come before LinkProgram.
    vtgl::BindAttribLocation(prog, 0, "in_Position");
    vtgl::LinkProgram(prog);
    vtgl::GetProgramiv(prog, GL_LINK_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    vtgl::UseProgram(prog);

    EXPECT_EQ(vtgl::GetAttribLocation(prog, "in_Position"), 0);
    // No source given here declares in_Colour; the null back end assigns a location to the name
    // when asked and must repeat it on later queries.
    const GLint colour = vtgl::GetAttribLocation(prog, "in_Colour");
    EXPECT_GT(colour, 0);  // location 0 was bound to another attribute
    EXPECT_EQ(vtgl::GetAttribLocation(prog, "in_Colour"), colour);
    const GLint u1 = vtgl::GetUniformLocation(prog, "gm_Matrices");
    const GLint u2 = vtgl::GetUniformLocation(prog, "gm_AlphaTestEnabled");
    EXPECT_GE(u1, 0);
    EXPECT_NE(u1, u2);
    EXPECT_EQ(vtgl::GetUniformLocation(prog, "gm_Matrices"), u1);
    // Names starting with gl_ are built in and have no location. An unknown program also gives -1,
    // and raises the error read below.
    EXPECT_EQ(vtgl::GetUniformLocation(prog, "gl_ModelViewMatrix"), -1);
    EXPECT_EQ(vtgl::GetUniformLocation(12345, "x"), -1);
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_VALUE));

    // Failures with their logs, copied within the caller's buffer.
    NullGL_SetCompileResult(false, "0:1(1): error: syntax error");
    vtgl::CompileShader(fs);
    vtgl::GetShaderiv(fs, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_FALSE);
    GLint length = 0;
    vtgl::GetShaderiv(fs, GL_INFO_LOG_LENGTH, &length);
    // The log has 27 characters, and GL counts the terminator as well: 28.
    EXPECT_EQ(length, 28);
    char small[8];
    std::memset(small, 'Z', sizeof small);
    GLsizei written = -1;
    // A size of 6 leaves room for 5 characters and the terminator at index 5. The written count
    // leaves the terminator out, and the 'Z' at index 6 shows that nothing went past the limit.
    vtgl::GetShaderInfoLog(fs, 6, &written, small);
    EXPECT_EQ(written, 5);
    EXPECT_STREQ(small, "0:1(1");
    EXPECT_EQ(small[6], 'Z');

    NullGL_SetLinkResult(false, "link failed");
    const GLuint bad = vtgl::CreateProgram();
    vtgl::LinkProgram(bad);
    // A program that failed to link cannot be used, so the one made current earlier in the test
    // stays current.
    vtgl::UseProgram(bad);
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    GLint current = 0;
    vtgl::GetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), prog);
}

TEST_F(NullGLTest, ReadPixelsWritesExactlyTheRowsAsked) {
    // The 0xCC fill marks bytes that were not written. Two rows of 3 RGBA pixels take 2 * 12 = 24
    // bytes, and 12 is already a multiple of 4, so index 24 is the first untouched byte.
    std::vector<uint8_t> pixels(64, 0xCC);
    vtgl::ReadPixels(0, 0, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(pixels[i], 0) << i;
    EXPECT_EQ(pixels[24], 0xCC);

    // Rows padded to the pack alignment: 3 RGB pixels are 9 bytes, stride 12.
    pixels.assign(64, 0xCC);
    vtgl::ReadPixels(0, 0, 3, 2, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // The last row gets no padding: 12 + 9 = 21 bytes, so index 20 is the last one written.
    EXPECT_EQ(pixels[20], 0);
    EXPECT_EQ(pixels[21], 0xCC);
    // GL accepts only 1, 2, 4 and 8 as a pack alignment.
    vtgl::PixelStorei(GL_PACK_ALIGNMENT, 3);
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_VALUE));

    pixels.assign(64, 0xCC);
    vtgl::ReadPixels(0, 0, -1, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    vtgl::ReadPixels(0, 0, 2, 2, 0x1234, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    // Neither refused read touched the buffer, which was refilled before both.
    EXPECT_EQ(pixels[0], 0xCC);
}

TEST_F(NullGLTest, LogsCallsWhenAsked) {
    vtgl::Clear(GL_COLOR_BUFFER_BIT);  // not logged: logging is off
    NullGL_SetLogging(true);
    vtgl::Viewport(0, 0, 640, 480);
    vtgl::ClearColor(0.5f, 0.25f, 0.0f, 1.0f);
    vtgl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    vtgl::DepthMask(GL_FALSE);
    vtgl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    vtgl::GetUniformLocation(0, "u_name");
    vtgl::GetError();
    vtgl::Finish();
    // Enums are logged as decimal numbers (GL_TEXTURE_2D is 3553), strings in quotes and a null
    // pointer as null. GetError is logged like any other call.
    const std::vector<std::string> expected = {
        "Viewport(0, 0, 640, 480)",
        "ClearColor(0.5, 0.25, 0, 1)",
        "BlendFunc(770, 771)",
        "DepthMask(0)",
        "TexImage2D(3553, 0, 6408, 2, 2, 0, 6408, 5121, null)",
        "GetUniformLocation(0, \"u_name\")",
        "GetError()",
        "Finish()",
    };
    EXPECT_EQ(NullGL_Log(), expected);
    NullGL_ClearLog();
    EXPECT_TRUE(NullGL_Log().empty());
}

TEST_F(NullGLTest, LoaderFillsATableByName) {
    // A loader that knows the null back end's entries by their library names,
    // except the framebuffer ones, which it has only with the EXT suffix.
    std::map<std::string, void*> exported;
    const GLDispatch& null = NullGL_Dispatch();
// VT_GL_FUNCTIONS expands this once per entry; only the name is used. Viewport is filed as
// "glViewport" and BindFramebuffer as "glBindFramebufferEXT". The search is case-sensitive, so a
// name with only "Renderbuffer" in it keeps its plain form.
#define VT_TEST_EXPORT(ret, name, params, args)                                            \
    exported[std::string("gl" #name) +                                                     \
             (std::string(#name).find("Framebuffer") != std::string::npos ? "EXT" : "")] = \
        reinterpret_cast<void*>(null.name);
    VT_GL_FUNCTIONS(VT_TEST_EXPORT)
#undef VT_TEST_EXPORT
    exported.erase("glBlendColor");
    // The loader lambda captures nothing, so it reaches the map through a static pointer, which
    // has to be set before the load.
    static std::map<std::string, void*>* table = nullptr;
    table = &exported;
    GLDispatch loaded;
    const std::vector<std::string> missing = GL_LoadDispatch(&loaded, [](const char* n) -> void* {
        auto it = table->find(n);
        return it == table->end() ? nullptr : it->second;
    });
    // Only the erased entry is reported, so the framebuffer entries were found by retrying with
    // the suffix.
    EXPECT_EQ(missing, std::vector<std::string>{"glBlendColor"});
    EXPECT_EQ(loaded.BindFramebuffer, null.BindFramebuffer);
    EXPECT_EQ(loaded.Viewport, null.Viewport);
}

TEST_F(NullGLTest, NullVideoInstallsTheTableAndCountsPresents) {
    std::string error;
    std::unique_ptr<IVideo> video = Video_Create(VideoBackendKind::Null, &error);
    ASSERT_NE(video, nullptr);
    VideoConfig config;
    config.width = 320;
    config.height = 200;
    ASSERT_TRUE(video->Open(config, &error)) << error;
    GLint box[4] = {};
    // Opening the video also sets the GL viewport to the window's size.
    vtgl::GetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 320);
    EXPECT_EQ(box[3], 200);
    int32_t w = 0, h = 0;
    video->GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 320);
    video->Present(2);
    video->Present(1);
    // The counters belong to TNullVideo, not to IVideo. The cast is valid because the Null kind
    // was requested above.
    auto* null = static_cast<TNullVideo*>(video.get());
    EXPECT_EQ(null->PresentCount(), 2);
    EXPECT_EQ(null->LastSwapInterval(), 1);
    EXPECT_DOUBLE_EQ(video->RefreshRate(), 60.0);
    video->Close();
    // Once closed, the drawable size is reported as zero instead of the last one.
    video->GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 0);

    config.width = 0;
    EXPECT_FALSE(video->Open(config, &error));
    EXPECT_NE(error.find("not positive"), std::string::npos);

    // Creating a real back end opens nothing, so this part needs no display.
    for (VideoBackendKind kind : {VideoBackendKind::Sdl, VideoBackendKind::Egl}) {
        std::unique_ptr<IVideo> other = Video_Create(kind, &error);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->Kind(), kind);
        EXPECT_FALSE(other->IsOpen());
    }
    // Starts as another kind, so that the lookup has to write the result. Names match by exact
    // case.
    VideoBackendKind kind = VideoBackendKind::Sdl;
    EXPECT_TRUE(VideoBackend_FromName("null", &kind));
    EXPECT_EQ(kind, VideoBackendKind::Null);
    EXPECT_FALSE(VideoBackend_FromName("NULL", &kind));
}

}  // namespace
