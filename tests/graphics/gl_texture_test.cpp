// GL textures and the render-target stack on the null GL table: the sizes a
// texture is given, the stack's bounds, and what may not be bound or
// attached.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/gl_caps.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/gl_texture.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/null_gl.h"
#include "tests/common/graphics_fixture.h"

namespace {

class GLTextureTest : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        saved = GLCaps;
    }
    void TearDown() override {
        GLCaps = saved;
        NullDeviceTest::TearDown();
    }
    CGLCaps saved;
};

// Without non-power-of-two textures each side rounds up to a power of two,
// capped at the largest texture.
TEST_F(GLTextureTest, SidesRoundUpToPowersOfTwoUnderTheLimit) {
    struct Case {
        bool npot;
        int32_t maxSize, width, height, glWidth, glHeight;
    };
    for (const Case& c : {Case{false, 2048, 100, 60, 128, 64}, Case{false, 64, 100, 60, 64, 64},
                          Case{false, 2048, 64, 1, 64, 1}, Case{true, 2048, 100, 60, 100, 60}}) {
        GLCaps.npot = c.npot;
        GLCaps.maxTextureSize = c.maxSize;
        const GLTexture* t = GLTexture_Create(c.width, c.height, 0, 0, 6);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, c.glWidth) << c.width << " x " << c.height << " max " << c.maxSize;
        EXPECT_EQ(t->height, c.glHeight) << c.width << " x " << c.height << " max " << c.maxSize;
    }
}

TEST_F(GLTextureTest, TheTargetStackHoldsAHundredEntriesAndStopsAtTheWindow) {
    GR_GL_Pop_Render_Target();
    EXPECT_EQ(GLTextures.depth, 0);
    for (int i = 1; i < kRenderTargetStackSize; ++i) ASSERT_TRUE(GR_GL_Push_Render_Target()) << i;
    EXPECT_EQ(GLTextures.depth, kRenderTargetStackSize - 1);
    EXPECT_FALSE(GR_GL_Push_Render_Target());
    EXPECT_EQ(GLTextures.depth, kRenderTargetStackSize - 1);
    while (GLTextures.depth > 0) GR_GL_Pop_Render_Target();
}

// A surface's own texture is never bound while it is the target, and slots
// past the usable attachments are refused.
TEST_F(GLTextureTest, TheTargetsOwnTextureIsNotBoundAndExtraSlotsAreRefused) {
    GLTexture* surface = GLTexture_Create(16, 16, 0, kGLCreateRenderTarget, 6);
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(GR_GL_Begin_Surface_Target());
    ASSERT_TRUE(GR_GL_Attach_Surface(0, surface));
    EXPECT_FALSE(GR_GL_Attach_Surface(GLTextures.attachmentCount, surface));
    EXPECT_FALSE(GR_GL_Attach_Surface(-1, surface));
    GR_GL_Set_Texture(2, nullptr);
    ClearLog();
    GR_GL_Set_Texture(2, surface);
    EXPECT_EQ(GLTextures.bound[2], nullptr);
    EXPECT_EQ(CountLines("Trying to set texture that is also bound as surface - bailing..."), 1)
        << Log();
    ASSERT_TRUE(GR_GL_End_Surface_Target());
    GR_GL_Set_Texture(2, surface);
    EXPECT_EQ(GLTextures.bound[2], surface);
    EXPECT_FALSE(GR_GL_End_Surface_Target());
}

// A PVR page: height in word 1, width in word 2, and the bits-per-pixel word
// chooses 2 or 4 bits per pixel, which decides how much data it must hold.
TEST_F(GLTextureTest, APvrPageTakesItsSizeAndItsBitsPerPixelFromTheHeader) {
    auto page = [](uint32_t bitsPerPixel, size_t dataBytes) {
        std::vector<uint8_t> bytes(52 + dataBytes, 0);
        // Header length, height, width; data length, bits per pixel; the tag.
        uint32_t words[13] = {52, 8, 16};
        words[5] = static_cast<uint32_t>(dataBytes);
        words[6] = bitsPerPixel;
        words[11] = 0x21525650;
        words[12] = 1;
        std::memcpy(bytes.data(), words, sizeof words);
        return bytes;
    };
    // 16 x 8: 2 x 2 blocks at 2 bits per pixel (32 bytes), 4 x 2 at 4 (64).
    const std::vector<uint8_t> two = page(2, 32), four = page(4, 32), fourWhole = page(4, 64);
    GLTextureDesc desc{};
    const GLTexture* t = GLTexture_CreateFromData(two.data(), two.size(), &desc, 6, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(desc.width, 16);
    EXPECT_EQ(desc.height, 8);
    EXPECT_EQ(GLTexture_CreateFromData(four.data(), four.size(), &desc, 6, true), nullptr);
    EXPECT_NE(GLTexture_CreateFromData(fourWhole.data(), fourWhole.size(), &desc, 6, true),
              nullptr);
}

// The minifying filter a stage's mip and min filters give a texture with
// mips (the table's rows: mip filter 0, 1, 2), and without mips; then the
// magnifying filter and the wrap modes.
TEST_F(GLTextureTest, SamplerValuesChooseTheFiltersAndWraps) {
    const uint8_t rgba[16] = {};
    GLTexture* mipped = GLTexture_CreateFromRGBA(rgba, 2, 2, nullptr);
    GLTexture* plain = GLTexture_CreateFromRGBA(rgba, 2, 2, nullptr);
    ASSERT_TRUE(mipped && plain);
    ASSERT_TRUE(GLTexture_EnsureUploaded(mipped, false, 1));
    struct Case {
        GLTexture* texture;
        uint32_t mip, min;
        GLint expected;
    };
    const Case cases[] = {
        {mipped, 0, 0, GL_NEAREST_MIPMAP_NEAREST},
        {mipped, 0, 1, GL_LINEAR_MIPMAP_NEAREST},
        {mipped, 0, 2, GL_LINEAR_MIPMAP_NEAREST},
        {mipped, 1, 0, GL_NEAREST_MIPMAP_LINEAR},
        {mipped, 1, 1, GL_LINEAR_MIPMAP_LINEAR},
        {mipped, 1, 2, GL_LINEAR_MIPMAP_LINEAR},
        {mipped, 2, 0, GL_NEAREST_MIPMAP_LINEAR},
        {mipped, 2, 2, GL_LINEAR_MIPMAP_LINEAR},
        {plain, 1, 1, GL_LINEAR},
        {plain, 1, 2, GL_NEAREST},
        {plain, 1, 0, GL_NEAREST},
    };
    CGLRenderState::Sampler& stage = GLRenderState.stage[0];
    const CGLRenderState::Sampler saved = stage;
    auto sent = [](GLenum name) {
        std::string value;
        const std::string prefix =
            "TexParameteri(" + std::to_string(GL_TEXTURE_2D) + ", " + std::to_string(name) + ", ";
        for (const std::string& line : NullGL_Log())
            if (line.rfind(prefix, 0) == 0) value = line.substr(prefix.size());
        return value;
    };
    for (const Case& c : cases) {
        stage.mipFilter = c.mip;
        stage.minFilter = c.min;
        GLTextures.bound[0] = c.texture;
        GR_GL_Forget_Sampler_State();
        ClearCalls();
        GR_GL_Apply_Sampler_State(0);
        EXPECT_EQ(sent(GL_TEXTURE_MIN_FILTER), std::to_string(c.expected) + ")")
            << (c.texture == mipped ? "mipped" : "plain") << " mip " << c.mip << " min " << c.min;
    }
    for (const uint32_t v : {0u, 1u, 2u}) {
        stage.magFilter = v;
        stage.addressU = v;
        stage.addressV = 2 - v;
        GR_GL_Forget_Sampler_State();
        ClearCalls();
        GR_GL_Apply_Sampler_State(0);
        EXPECT_EQ(sent(GL_TEXTURE_MAG_FILTER),
                  std::to_string(v == 1 ? GL_LINEAR : GL_NEAREST) + ")")
            << v;
        EXPECT_EQ(sent(GL_TEXTURE_WRAP_S),
                  std::to_string(v == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT) + ")")
            << v;
        EXPECT_EQ(sent(GL_TEXTURE_WRAP_T),
                  std::to_string(2 - v == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT) + ")")
            << v;
    }
    stage = saved;
    GLTextures.bound[0] = nullptr;
}

// A rectangle of the pixel block goes up clipped to the texture; one that
// misses it, or a texture with no GL object yet, sends nothing.
TEST_F(GLTextureTest, UpdatedRectanglesAreClippedToTheTexture) {
    const uint8_t rgba[64] = {};
    GLTexture* t = GLTexture_CreateFromRGBA(rgba, 4, 4, nullptr);
    ASSERT_NE(t, nullptr);
    struct Case {
        int32_t x, y, w, h;
        std::string sent;  // "" nothing
    };
    const std::string sub = "TexSubImage2D(" + std::to_string(GL_TEXTURE_2D) + ", 0, ";
    const std::string tail =
        ", " + std::to_string(GL_RGBA) + ", " + std::to_string(GL_UNSIGNED_BYTE) + ", ptr)";
    const Case cases[] = {
        {1, 1, 2, 2, sub + "1, 1, 2, 2" + tail},
        {-1, -2, 3, 10, sub + "0, 0, 2, 4" + tail},
        {3, 3, 100, 100, sub + "3, 3, 1, 1" + tail},
        {4, 0, 2, 2, ""},
        {0, 0, 0, 4, ""},
    };
    for (const Case& c : cases) {
        ClearCalls();
        EXPECT_TRUE(GLTexture_UpdateRect(t, c.x, c.y, c.w, c.h));
        std::string sent;
        for (const std::string& line : NullGL_Log())
            if (line.rfind("TexSubImage2D", 0) == 0) sent += line;
        EXPECT_EQ(sent, c.sent) << c.x << ", " << c.y << ", " << c.w << ", " << c.h;
    }
}

// A raw page whose format word is 1 holds 16-bit RGBA 4444 texels: format 11,
// uploaded as such and never with mips, whatever the mip mode asks.
TEST_F(GLTextureTest, ARawPageOfFormatOneIsFourFourFourFourWithoutMips) {
    std::vector<uint8_t> page(16 + 2 * 2 * 2, 0);
    const uint32_t header[4] = {0x20574152, 2, 2, 1};
    std::memcpy(page.data(), header, sizeof header);
    GLTextureDesc desc{};
    GLTexture* t = GLTexture_CreateFromData(page.data(), page.size(), &desc, 0, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(desc.format, 11);
    EXPECT_EQ(desc.bits, 16);
    ClearCalls();
    ASSERT_TRUE(GLTexture_EnsureUploaded(t, false, 1));
    EXPECT_FALSE(t->flags & kGLTexMipmapped);
    EXPECT_EQ(Calls("TexImage2D(" + std::to_string(GL_TEXTURE_2D) + ", 0, "), 1);
    EXPECT_EQ(Calls("TexImage2D(" + std::to_string(GL_TEXTURE_2D) + ", 1, "), 0);
    std::string type;
    for (const std::string& line : NullGL_Log())
        if (line.rfind("TexImage2D", 0) == 0) type = line;
    EXPECT_NE(type.find(std::to_string(GL_UNSIGNED_SHORT_4_4_4_4)), std::string::npos) << type;
}

}  // namespace

namespace {

// The levels a texture upload sends: level, width, height and the red bytes.
struct SentLevel {
    int level, width, height;
    std::vector<uint8_t> red;
    bool operator==(const SentLevel&) const = default;
};
std::vector<SentLevel> sentLevels;

void CaptureTexImage2D(GLenum, GLint level, GLint, GLsizei width, GLsizei height, GLint, GLenum,
                       GLenum, const void* pixels) {
    SentLevel l{level, width, height, {}};
    const auto* p = static_cast<const uint8_t*>(pixels);
    for (GLsizei i = 0; p && i < width * height; ++i) l.red.push_back(p[4 * i]);
    sentLevels.push_back(l);
}

}  // namespace

// Each mip level averages the pairs (or 2 x 2 blocks) below it, rounded down,
// down to 1 x 1; asking for no mips takes them away again.
TEST_F(GLTextureTest, MipLevelsAverageDownToOneTexelAndModeZeroDropsThem) {
    static GLDispatch table;
    table = NullGL_Dispatch();
    table.TexImage2D = CaptureTexImage2D;
    GL_Install(&table);
    const uint8_t rgba[16] = {10, 0, 0, 255, 21, 0, 0, 255, 100, 0, 0, 255, 201, 0, 0, 255};
    GLTexture* t = GLTexture_CreateFromRGBA(rgba, 4, 1, nullptr);
    ASSERT_NE(t, nullptr);
    sentLevels.clear();
    ASSERT_TRUE(GLTexture_EnsureUploaded(t, false, 1));
    EXPECT_EQ(sentLevels,
              (std::vector<SentLevel>{
                  {0, 4, 1, {10, 21, 100, 201}}, {1, 2, 1, {15, 150}}, {2, 1, 1, {82}}}));
    EXPECT_TRUE(t->flags & kGLTexMipmapped);
    sentLevels.clear();
    ASSERT_TRUE(GLTexture_EnsureUploaded(t, false, 0));
    EXPECT_EQ(sentLevels.size(), 1u);
    EXPECT_FALSE(t->flags & kGLTexMipmapped);
    GL_Install(nullptr);
}
