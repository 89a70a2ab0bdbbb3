// Draws of frozen vertex buffers whose alpha test can discard nothing are
// made with the built-in program that has none: the least alphas of vertex
// colours and texels that allow it, and on Mesa's off-screen context that
// such a draw takes the program without the test and leaves the same pixels
// as the same quad drawn through the batch, which keeps the test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/alpha_test_draw.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/graphics/viewport.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/vertex_quads.h"

namespace {

// Checks from three sides when a draw may go without the alpha test. The rule and the texel scan
// are called as plain functions; the pixel fixture then draws one quad twice, batched and frozen,
// and compares both the bound program and the screen. The last tests follow the stored floors of
// textures and buffer objects, which must fall, rise or go back to 0 as the data behind them
// changes: a floor left too high would drop a test that still discards pixels.
TEST(AlphaTestDrawTest, TheTestIsLeftOutOnlyWhenTheLeastAlphaClearsTheReferenceByAStep) {
    const struct {
        const char* name;
        int32_t reference;
        uint8_t colour, texel;
        // The rows fit colour x texel / 255 > reference + 1, strictly. Texel 3 over reference 1
        // gives 3 > 2 and passes, texel 2 gives 2 > 2 and fails, and colour 40 with texel 12 gives
        // about 1.9 and fails although both alphas are well above 1.
        bool keepsAll;
    } cases[] = {
        {"the fog's texels over reference 1", 1, 255, 12, true},
        {"a texel two steps over the reference", 1, 255, 3, true},
        {"a texel one step over the reference", 1, 255, 2, false},
        {"a texel at the reference", 1, 255, 1, false},
        {"the colour lowers the product below", 1, 40, 12, false},
        {"play's reference 128, texels opaque", 128, 255, 255, true},
        {"play's reference 128, texels of 129", 128, 255, 129, false},
        {"reference 0, texels of 2", 0, 255, 2, true},
        {"reference 0, texels of 1", 0, 255, 1, false},
        {"a negative reference, a colour and texel of 1", -1, 1, 1, true},
        {"a negative reference, texels of 0", -1, 255, 0, false},
        {"unknown colours", 1, 0, 255, false},
        {"a reference past every alpha", 255, 255, 255, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GR_Alpha_Test_Keeps_Every_Fragment(c.reference, c.colour, c.texel), c.keepsAll)
            << c.name;
}

TEST(AlphaTestDrawTest, TheTexelFloorIsTheLeastAlphaOfTheBlock) {
    std::vector<uint8_t> block(4 * 3 * 4, 0xFF);
    EXPECT_EQ(GR_Texels_Alpha_Floor(block.data(), 4, 3), 255);
    // Alpha is the fourth byte of a texel, so column 2 of row 1 is byte 27. The 61 set next lies
    // later in the block, in its last texel, so a scan that kept the latest value below 255 would
    // fail.
    block[(1 * 4 + 2) * 4 + 3] = 12;
    block[(2 * 4 + 3) * 4 + 3] = 61;
    EXPECT_EQ(GR_Texels_Alpha_Floor(block.data(), 4, 3), 12);
    // No texels at all give 0, not 255: with a floor of 0 the rule keeps the test, the cautious
    // answer when nothing is known.
    EXPECT_EQ(GR_Texels_Alpha_Floor(nullptr, 4, 3), 0);
    EXPECT_EQ(GR_Texels_Alpha_Floor(block.data(), 0, 3), 0);
}

class AlphaTestDrawPixelTest : public PixelTest {
protected:
    // Runs even after a fatal assertion has left the test body, so what a test made is freed here.
    // The base fixture goes last, the reverse of the order in which things were set up.
    void TearDown() override {
        VertexBuffer_FreeAll();
        VertexFormat_Free_All();
        for (GLTexture* t : textures) GLTexture_Free(t);
        PixelTest::TearDown();
    }
    // A quad over the whole window, every vertex white with the alpha
    // given; frozen into a buffer object or left to the batch.
    int32_t Quad(uint8_t alpha, bool frozen) {
        uint32_t colours[6];
        // Alpha sits in the top byte: 40 gives 0x28FFFFFF.
        for (uint32_t& c : colours) c = uint32_t{alpha} << 24 | 0xFFFFFFu;
        return TestWindowQuad(kSize, colours, frozen);
    }
    // A 2 x 2 texture of four colours, its texels of the alphas given.
    GLTexture* Texture(const uint8_t (&alphas)[4]) {
        const uint32_t colours[4] = {0x0000FFu, 0x00FF00u, 0xFF0000u, 0xFFFFFFu};
        std::vector<uint8_t> rgba(2 * 2 * 4);
        for (int i = 0; i < 4; ++i) {
            // Copies the low three bytes only, which on a little-endian machine are R, G, B:
            // 0x0000FF becomes a red texel. The alpha byte is set apart on the next line.
            std::memcpy(&rgba[i * 4], &colours[i], 3);
            rgba[i * 4 + 3] = alphas[i];
        }
        GLTexture* t = GLTexture_CreateFromRGBA(rgba.data(), 2, 2, nullptr);
        // The fixture keeps the pointer and frees it in TearDown, so callers must not free the
        // texture themselves.
        textures.push_back(t);
        return t;
    }
    std::vector<GLTexture*> textures;
};

TEST_F(AlphaTestDrawPixelTest, AFrozenDrawWhoseTestDiscardsNothingLeavesItOutWithTheSamePixels) {
    const struct {
        const char* name;
        bool alphaTest;
        int32_t reference;
        uint8_t vertexAlpha;
        // Not read when surfaceTexture is set; that row leaves it empty and draws with the
        // surface's texture.
        uint8_t texelAlphas[4];
        // With blending off, a kept fragment writes its colour in full, so a texel of alpha 0 or 1
        // wrongly kept or dropped stands out from the clear colour. Blended at 1/255 it would
        // hardly show.
        bool blend, surfaceTexture;
        bool testLeftOut;  // the frozen draw's program has no alpha test
    } cases[] = {
        {"fog-like texels over reference 1", true, 1, 255, {12, 61, 30, 40}, true, false, true},
        {"opaque texels over reference 128",
         true,
         128,
         255,
         {255, 255, 255, 255},
         true,
         false,
         true},
        {"a texel one step over the reference", true, 1, 255, {12, 2, 30, 40}, true, false, false},
        {"a texel at the reference, unblended", true, 1, 255, {12, 1, 30, 40}, false, false, false},
        {"texels of 0 under reference 0, unblended",
         true,
         0,
         255,
         {255, 0, 0, 255},
         false,
         false,
         false},
        {"a vertex alpha that lowers the product",
         true,
         1,
         40,
         {12, 61, 30, 40},
         true,
         false,
         false},
        {"a texture drawn into (unknown texels)", true, 1, 255, {}, true, true, false},
    };
    CRenderStateManager& rs = RenderStateManager;
    // Nearest texels: each quarter of the window shows one texel alone.
    rs.SetSamplerState(0, kSsMagFilter, 0);
    rs.SetSamplerState(0, kSsMinFilter, 0);
    const int32_t surface = GR_Surface_Create(2, 2, -1);
    ASSERT_GE(surface, 0);
    GLTexture* target = GR_Texture_Get(GR_Surface_Get_Texture(surface));
    ASSERT_NE(target, nullptr);
    const ShaderProgram* tested = Shader_Program(Shaders.builtin[2]);
    const ShaderProgram* untested = Shader_Program(Shaders.builtin[0]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GLTexture* texture = c.surfaceTexture ? target : Texture(c.texelAlphas);
        std::vector<uint8_t> screens[2];
        // The flag is also the index into screens: 0 holds the batched picture, 1 the frozen one.
        for (const bool frozen : {false, true}) {
            GR_D3D_Set_View_Port(0, 0, kSize, kSize);
            GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
            // Both passes must start from the same background, since blended and discarded
            // fragments let it show through.
            GR_D3D_Clear(0xFF804020u, 0, 7, 1.0f);
            const int32_t quad = Quad(c.vertexAlpha, frozen);
            rs.SetRenderState(kRsBlendEnable, c.blend ? 1 : 0);
            rs.SetRenderState(kRsAlphaTestEnable, c.alphaTest ? 1 : 0);
            rs.SetRenderState(kRsAlphaTestRef, static_cast<uint32_t>(c.reference));
            rs.Flush();
            ASSERT_EQ(VertexBuffer_Submit(quad, kPrimTriangleList, texture), VertexStatus::Ok);
            screens[frozen] = Screen();
            // The batch keeps the test; the frozen draw leaves it out only
            // where the rule allows.
            EXPECT_EQ(Shaders.boundRecord, frozen && c.testLeftOut ? untested : tested)
                << (frozen ? "frozen" : "batched");
            ASSERT_TRUE(VertexBuffer_Delete(quad));
        }
        EXPECT_EQ(screens[0], screens[1]);
    }
    // RenderStateManager is global, so the states changed by the rows are not left as the last row
    // had them.
    rs.SetRenderState(kRsBlendEnable, 1);
    rs.SetRenderState(kRsAlphaTestEnable, 0);
    rs.Flush();
    GR_Surface_Free(surface, false);
}

TEST_F(AlphaTestDrawPixelTest, ATexturesFloorFollowsItsTexelsAndIsUnknownOnceDrawnInto) {
    GLTexture* t = Texture({12, 61, 30, 40});
    ASSERT_TRUE(GLTexture_EnsureUploaded(t, true, -1));
    EXPECT_EQ(t->alphaFloor, 12);
    // Byte 3 is the first texel's alpha. 5 is below the old floor of 12, so updating that single
    // texel has to lower the floor of the whole texture.
    t->pixels[3] = 5;
    ASSERT_TRUE(GLTexture_UpdateRect(t, 0, 0, 1, 1));
    EXPECT_EQ(t->alphaFloor, 5);
    const uint8_t opaque[16] = {0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
    ASSERT_TRUE(GLTexture_SetPixels(t, 2, 2, opaque));
    // Replacing every texel lets the floor rise again, from 5 to 255; a floor that could only fall
    // would stay at 5.
    EXPECT_EQ(t->alphaFloor, 255);
    const int32_t surface = GR_Surface_Create(8, 8, -1);
    ASSERT_GE(surface, 0);
    const GLTexture* target = GR_Texture_Get(GR_Surface_Get_Texture(surface));
    ASSERT_NE(target, nullptr);
    // A surface's texture has floor 0 from the start, before anything is drawn into it.
    EXPECT_EQ(target->alphaFloor, 0);
    GR_Surface_Free(surface, false);
}

TEST_F(AlphaTestDrawPixelTest, ABufferObjectMadeOrFilledAgainHasNoColourFloor) {
    GLVertexBufferObject r;
    const uint8_t bytes[24] = {};
    for (const bool create : {true, false}) {
        ASSERT_TRUE(GR_VBO_Create(&r, 24, 1, 0));
        // Set by hand so that a value surviving the second create or the upload would be seen.
        r.colourAlphaFloor = 255;
        if (create)
            GR_VBO_Create(&r, 24, 1, 0);
        else
            GR_VBO_Upload(&r, bytes, sizeof bytes);
        EXPECT_EQ(r.colourAlphaFloor, 0) << (create ? "made again" : "filled again");
    }
    GR_VBO_Release(&r);
}

}  // namespace
