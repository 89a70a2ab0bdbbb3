// The real video back ends: off-screen Mesa (surfaceless EGL, OSMesa) and an
// SDL window on an X server. Each opens a context, checks that the GL table
// reaches a desktop OpenGL 2.1 or later, and draws a pixel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"
#include "platform/video/video.h"
#include "tests/common/xvfb_display.h"

namespace {

std::string Version() {
    const GLubyte* v = vtgl::GetString(GL_VERSION);
    return v ? reinterpret_cast<const char*>(v) : "";
}

// Clears to a colour and reads the middle pixel back.
void ExpectClearReadsBack(IVideo& video) {
    int32_t w = 0, h = 0;
    video.GetDrawableSize(&w, &h);
    ASSERT_GT(w, 0);
    vtgl::Viewport(0, 0, w, h);
    vtgl::ClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    vtgl::Clear(GL_COLOR_BUFFER_BIT);
    unsigned char rgba[4] = {};
    vtgl::ReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_NEAR(rgba[1], 128, 1);
    EXPECT_EQ(rgba[2], 0);
}

void ExpectDesktopGL21() {
    int major = 0, minor = 0;
    bool es = true;
    ASSERT_TRUE(GL_ParseVersion(Version().c_str(), &major, &minor, &es)) << Version();
    EXPECT_FALSE(es);
    EXPECT_TRUE(major > 2 || (major == 2 && minor >= 1)) << Version();
    EXPECT_TRUE(GL_MissingEntries(GL_Current()).empty());
}

TEST(GLVersion, DesktopAndEsStringsAreRead) {
    struct Row {
        const char* text;
        bool ok;
        int major, minor;
        bool es;
    };
    const Row rows[] = {
        {"2.1 Mesa 22.3.6", true, 2, 1, false},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true, 4, 5, false},
        {"OpenGL ES 3.2 Mesa 22.3.6", true, 3, 2, true},
        {"OpenGL ES-CM 1.1", true, 1, 1, true},
        {"1.4", true, 1, 4, false},
        {"Mesa", false, 0, 0, false},
        {"", false, 0, 0, false},
    };
    for (const Row& r : rows) {
        int major = 0, minor = 0;
        bool es = false;
        EXPECT_EQ(GL_ParseVersion(r.text, &major, &minor, &es), r.ok) << r.text;
        if (!r.ok) continue;
        EXPECT_EQ(major, r.major) << r.text;
        EXPECT_EQ(minor, r.minor) << r.text;
        EXPECT_EQ(es, r.es) << r.text;
    }
    EXPECT_FALSE(GL_ParseVersion(nullptr, nullptr, nullptr, nullptr));
}

TEST(OffscreenVideo, EachMesaInterfaceGivesADesktopContext) {
    for (OffscreenKind kind : {OffscreenKind::Egl, OffscreenKind::OsMesa, OffscreenKind::Auto}) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::unique_ptr<IVideo> video = Video_CreateOffscreen(kind);
        VideoConfig config;
        config.width = 96;
        config.height = 64;
        std::string error;
        ASSERT_TRUE(video->Open(config, &error)) << error;
        EXPECT_NE(Video_OffscreenKind(*video), OffscreenKind::Auto);
        EXPECT_NE(&GL_Current(), nullptr);
        ExpectDesktopGL21();
        ExpectClearReadsBack(*video);
        // The off-screen screen is the window's size as it opened, unless
        // another is asked for.
        std::vector<VideoDisplay> displays = video->Displays();
        ASSERT_EQ(displays.size(), 1u);
        EXPECT_EQ(displays[0].bounds.width, 96);
        EXPECT_EQ(displays[0].bounds.height, 64);
        Video_SetOffscreenScreen(video.get(), 1920, 1080);
        displays = video->Displays();
        EXPECT_EQ(displays[0].bounds.width, 1920);
        EXPECT_EQ(displays[0].bounds.height, 1080);
        EXPECT_EQ(displays[0].dpi, 96.0);
        EXPECT_EQ(video->RefreshRate(), 60.0);
        // A new size is a new surface of that size.
        video->SetWindowSize(40, 30);
        int32_t w = 0, h = 0;
        video->GetDrawableSize(&w, &h);
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 30);
        ExpectClearReadsBack(*video);
        video->Close();
        EXPECT_FALSE(video->IsOpen());
    }
}

// As a desktop full-screen window: the screen's size while in full screen,
// a size asked for meanwhile kept for when it ends. The screen is the
// window's size as it opened unless a larger one is asked for, so a run that
// goes to full screen keeps its frame size.
TEST(OffscreenVideo, FullScreenCoversTheScreen) {
    std::unique_ptr<IVideo> video = Video_CreateOffscreen(OffscreenKind::Auto);
    VideoConfig config;
    config.width = 96;
    config.height = 64;
    std::string error;
    ASSERT_TRUE(video->Open(config, &error)) << error;
    const auto sizes = [&]() {
        int32_t w = 0, h = 0, pw = 0, ph = 0;
        video->GetWindowSize(&w, &h);
        video->GetDrawableSize(&pw, &ph);
        return std::vector<int32_t>{w, h, pw, ph};
    };
    video->SetFullScreen(true);
    EXPECT_EQ(sizes(), (std::vector<int32_t>{96, 64, 96, 64}));
    video->SetFullScreen(false);
    Video_SetOffscreenScreen(video.get(), 0, 0);  // refused: the screen stays
    Video_SetOffscreenScreen(video.get(), 1920, 1080);
    video->SetFullScreen(true);
    EXPECT_EQ(sizes(), (std::vector<int32_t>{1920, 1080, 1920, 1080}));
    ExpectClearReadsBack(*video);
    video->SetWindowSize(40, 30);
    EXPECT_EQ(sizes(), (std::vector<int32_t>{1920, 1080, 1920, 1080}));
    video->SetFullScreen(false);
    EXPECT_EQ(sizes(), (std::vector<int32_t>{40, 30, 40, 30}));
    ExpectClearReadsBack(*video);
    video->Close();
    // Opened in full screen, it covers the screen from the start.
    config.fullScreen = true;
    ASSERT_TRUE(video->Open(config, &error)) << error;
    EXPECT_EQ(sizes(), (std::vector<int32_t>{1920, 1080, 1920, 1080}));
    video->Close();
}

// With draws dropped a clear and a draw leave the pixels as they were, while
// every other call still reaches the context: the clear colour set meanwhile
// clears once draws are back, and a texture made meanwhile exists.
// Installing a table (the context closing) ends the dropping.
TEST(OffscreenVideo, DroppedDrawsFillNothingAndKeepEverythingElse) {
    std::unique_ptr<IVideo> video = Video_CreateOffscreen(OffscreenKind::Auto);
    VideoConfig config;
    config.width = 16;
    config.height = 16;
    std::string error;
    ASSERT_TRUE(video->Open(config, &error)) << error;
    const auto middle = [] {
        std::vector<unsigned char> rgba(4);
        vtgl::ReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        rgba.pop_back();
        return rgba;
    };
    // Two triangles over the whole viewport in the current colour (white),
    // drawn from client memory by the fixed pipeline.
    const float square[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    const auto drawSquare = [&square] {
        vtgl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, square);
        vtgl::EnableVertexAttribArray(0);
        vtgl::DrawArrays(GL_TRIANGLES, 0, 6);
        vtgl::DisableVertexAttribArray(0);
    };
    const std::vector<unsigned char> red = {255, 0, 0}, green = {0, 255, 0},
                                     white = {255, 255, 255};
    vtgl::Viewport(0, 0, 16, 16);
    vtgl::ClearColor(1, 0, 0, 1);
    vtgl::Clear(GL_COLOR_BUFFER_BIT);

    GL_DropDraws(true);
    EXPECT_TRUE(GL_DrawsDropped());
    EXPECT_FALSE(GL_KeepsNoPixels());
    vtgl::ClearColor(0, 1, 0, 1);
    vtgl::Clear(GL_COLOR_BUFFER_BIT);
    drawSquare();
    GLuint texture = 0;
    vtgl::GenTextures(1, &texture);
    vtgl::BindTexture(GL_TEXTURE_2D, texture);
    const unsigned char texel[4] = {0, 0, 255, 255};
    vtgl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(middle(), red);

    GL_DropDraws(false);
    EXPECT_FALSE(GL_DrawsDropped());
    EXPECT_TRUE(vtgl::IsTexture(texture));
    vtgl::Clear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(middle(), green);
    drawSquare();
    EXPECT_EQ(middle(), white);
    EXPECT_EQ(vtgl::GetError(), static_cast<GLenum>(GL_NO_ERROR));

    GL_DropDraws(true);
    video->Close();
    EXPECT_FALSE(GL_DrawsDropped());
    EXPECT_TRUE(GL_KeepsNoPixels());
}

TEST(OffscreenVideo, BadSizeIsRefusedWithAReason) {
    std::unique_ptr<IVideo> video = Video_CreateOffscreen(OffscreenKind::Auto);
    VideoConfig config;
    config.width = 0;
    std::string error;
    EXPECT_FALSE(video->Open(config, &error));
    EXPECT_NE(error.find("not positive"), std::string::npos) << error;
}

TEST(SdlVideo, RealWindowHasAnOpenGL21Context) {
    ScopedXDisplay display;
    if (!display.Unavailable().empty()) GTEST_SKIP() << "no X server: " << display.Unavailable();
    std::string error;
    std::unique_ptr<IVideo> video = Video_Create(VideoBackendKind::Sdl, &error);
    VideoConfig config;
    config.width = 320;
    config.height = 200;
    config.title = "Vantor test";
    ASSERT_TRUE(video->Open(config, &error)) << error;
    EXPECT_TRUE(video->HasWindow());
    ExpectDesktopGL21();
    ExpectClearReadsBack(*video);
    video->Present(1);
    video->SetTitle("renamed");
    EXPECT_EQ(video->Window().title, "renamed");
    int32_t w = 0, h = 0;
    video->GetWindowSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    VideoEvent event;
    while (video->PollEvent(&event)) {
    }
    video->Close();
    EXPECT_FALSE(video->IsOpen());
}

}  // namespace
