// The texture built-ins: texture values of sprite frames as checked handles
// (one value per frame while it lives, stale after the sprite goes), the
// uvs arrays, the handle questions, the stage switches, the global scale,
// and vertex_submit taking a sprite's texture value.
#include <gtest/gtest.h>

#include <vector>

#include "engine/builtins/buffers/vertex_builtins.h"
#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/builtins/shaders/shader_builtins.h"
#include "engine/data/background.h"
#include "engine/data/font.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"

namespace {

// Checks the texture built-ins on a null device, calling them by name as a script would and
// reading back arrays, numbers, raised errors or engine state. SpriteOn builds a sprite over one
// texture page, Texture turns one of its frames into a texture value, and that value goes on to
// the uvs, texel-size and vertex_submit built-ins, in some tests both before and after
// Sprite_Delete. The function table, texture scale, interpolation, vertex buffers and formats are
// shared by the whole process, so SetUp builds the table afresh and TearDown puts the rest back.
class TextureBuiltins : public NullDeviceTest {
protected:
    // The table is emptied first, so no function registered by an earlier test remains; tests
    // needing vertex or shader functions add them on top.
    void SetUp() override {
        NullDeviceTest::SetUp();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
    }
    // State a test may have changed goes back to its default before the base fixture closes down.
    // The repeat switch is not among it, so the test that sets it clears it.
    void TearDown() override {
        PngState.globalTextureScale = 1;
        GR_Texture_Set_Interpolation(false);
        VertexBuffer_FreeAll();
        VertexFormat_Free_All();
        FreeBuiltinFunctions();
        NullDeviceTest::TearDown();
    }
    // A sprite whose frames are the entries, on one page of w x h.
    int32_t SpriteOn(int32_t w, int32_t h, std::vector<ZKTPageEntry> frames) {
        page = GR_Texture_Create(w, h, false, 0, 4);
        // The sprite keeps pointers into this vector, so it must not grow or be replaced while the
        // sprite is in use; a second SpriteOn call in one test would break the first sprite.
        entries = std::move(frames);
        const int32_t index = Sprite_AddNew();
        CSprite* s = Sprite_Data(index);
        s->m_numb = static_cast<int32_t>(entries.size());
        s->m_ppTPE.clear();
        for (ZKTPageEntry& e : entries) {
            e.texturePage = static_cast<int16_t>(page);
            s->m_ppTPE.push_back(&e);
        }
        return index;
    }
    // A result that is no array gives an empty list, so the size checks fail instead of a bad
    // pointer being read.
    static std::vector<double> Reals(const RValue& array) {
        std::vector<double> out;
        if (!array.IsArray()) return out;
        for (int32_t i = 0; i < array.pArray->m_Rows[0].m_Length; ++i)
            out.push_back(array.pArray->m_Rows[0].m_Elements[i].val);
        return out;
    }
    static RValue Texture(int32_t sprite, int32_t frame) {
        return CallBuiltin("sprite_get_texture", {N(sprite), N(frame)});
    }

    int32_t page = -1;
    std::vector<ZKTPageEntry> entries;
};

TEST_F(TextureBuiltins, UVsOfACroppedFrameAndOfItsTextureValueAgree) {
    // A 30 x 20 frame cropped to 28 x 18 at (2, 1), placed at (64, 32).
    const int32_t s = SpriteOn(256, 256, {ZKTPageEntry{64, 32, 28, 18, 2, 1, 28, 18, 30, 20, 0}});
    // On the 256 page: 64/256 = 0.25, 32/256 = 0.125, (64 + 28)/256 = 0.359375 and (32 + 18)/256 =
    // 0.1953125. Then come the crop offset (2, 1) and the kept share of the full frame, 28/30 and
    // 18/20.
    const std::vector<double> want = {0.25, 0.125, 0.359375, 0.1953125, 2, 1, 28.0 / 30, 0.9};
    const std::vector<double> uvs = Reals(CallBuiltin("sprite_get_uvs", {N(s), N(0)}));
    ASSERT_EQ(uvs.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(uvs[i], want[i], 1e-9) << i;
    EXPECT_EQ(Reals(CallBuiltin("texture_get_uvs", {Texture(s, 0)})), uvs);
    // A region is no handle.
    EXPECT_EQ(CallBuiltin("texture_exists", {Texture(s, 0)}).val, 0);
}

TEST_F(TextureBuiltins, TextureUVsOfAnEntryOnAWidePage) {
    const int32_t s = SpriteOn(256, 128, {ZKTPageEntry{64, 32, 32, 16, 0, 0, 32, 16, 32, 16, 0}});
    const std::vector<double> uvs = Reals(CallBuiltin("texture_get_uvs", {Texture(s, 0)}));
    ASSERT_EQ(uvs.size(), 8u);
    // Each axis is divided by its own page size: 64/256 and 32/128 both give 0.25, 96/256 and
    // 48/128 both 0.375. Dividing y by the width would give 0.125.
    EXPECT_EQ(std::vector<double>(uvs.begin(), uvs.begin() + 4),
              (std::vector<double>{0.25, 0.25, 0.375, 0.375}));
}

// -1, made-up numbers and values gone stale give the whole-texture array.
TEST_F(TextureBuiltins, WhatNamesNoEntryGivesTheDefaultUVs) {
    const std::vector<double> whole = {0, 0, 1, 1, 0, 0, 1, 1};
    const int32_t s = SpriteOn(64, 64, {ZKTPageEntry{8, 8, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
    const RValue stale = Texture(s, 0);
    ASSERT_TRUE(Sprite_Delete(s));
    // The page number is a texture handle rather than a frame's value, so it too gets the default
    // array.
    for (const RValue& v : {N(-1), N(987654321), stale, N(page)})
        EXPECT_EQ(Reals(CallBuiltin("texture_get_uvs", {v})), whole);
    EXPECT_FALSE(Error_Occurred());
}

TEST_F(TextureBuiltins, FramesWrapAndANegativeFrameIsTheCallersImage) {
    std::vector<ZKTPageEntry> frames;
    for (int16_t k = 0; k < 3; ++k)
        frames.push_back({int16_t(8 * k), 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
    const int32_t s = SpriteOn(32, 8, frames);
    // Frame 7 of three wraps to 7 mod 3 = 1.
    EXPECT_EQ(Texture(s, 7).v64, Texture(s, 1).v64);
    EXPECT_NE(Texture(s, 0).v64, Texture(s, 1).v64);
    CInstance self{0, 0, 100001, -1, false};
    // The fraction is cut off: 2.7 means frame 2. Rounding to 3 would wrap to frame 0 and fail.
    self.i_imageindex = 2.7f;
    EXPECT_EQ(CallBuiltinAs(&self, &self, "sprite_get_texture", {N(s), N(-1)}).v64,
              Texture(s, 2).v64);
    CallBuiltin("sprite_get_texture", {N(99), N(0)});
    EXPECT_TRUE(Raised("Trying to get texture from non-existing sprite."));
}

TEST_F(TextureBuiltins, HandleQuestions) {
    const int32_t h = GR_Texture_Create(100, 50, false, 0, 4);
    EXPECT_EQ(CallBuiltin("texture_exists", {N(h)}).val, 1);
    // The width is answered as the share of the texture that the image fills, so 100 on a texture
    // 128 wide would give 0.78125.
    EXPECT_FLOAT_EQ(static_cast<float>(CallBuiltin("texture_get_width", {N(h)}).val),
                    100.0f / static_cast<float>(GR_Texture_Get(h)->width));
    EXPECT_EQ(CallBuiltin("texture_get_width", {N(-1)}).val, 1);
    // This test creates nothing under h + 40; like -1 it gets 1, the answer for a whole texture.
    EXPECT_EQ(CallBuiltin("texture_get_height", {N(h + 40)}).val, 1);
    GR_Texture_Free(h);
    EXPECT_EQ(CallBuiltin("texture_exists", {N(h)}).val, 0);
}

TEST_F(TextureBuiltins, StageSwitchesIgnoreStagesPastSeven) {
    CallBuiltin("texture_set_interpolation_ext", {N(1), N(1)});
    EXPECT_EQ(RenderStateManager.GetSamplerState(1, kSsMagFilter), 1u);
    EXPECT_EQ(RenderStateManager.GetSamplerState(0, kSsMagFilter), 0u);
    CallBuiltin("texture_set_interpolation_ext", {N(8), N(1)});
    CallBuiltin("texture_set_repeat", {N(1)});
    // For the address states 0 means repeat and 1 means repeat is off, so switching it on is seen
    // as a 0 here.
    EXPECT_EQ(RenderStateManager.GetSamplerState(7, kSsAddressU), 0u);
    CallBuiltin("texture_set_repeat_ext", {N(7), N(0)});
    EXPECT_EQ(RenderStateManager.GetSamplerState(7, kSsAddressV), 1u);
    // TearDown leaves the repeat switch alone, so it is put back here for later tests.
    GR_Texture_Set_Repeat(false);
}

TEST_F(TextureBuiltins, GlobalScaleWantsAPositivePowerOfTwo) {
    // One value for each way to fail: 3 is no power of two, 0 and -2 are not positive.
    for (const double bad : {3.0, 0.0, -2.0}) {
        CallBuiltin("texture_global_scale", {N(bad)});
        EXPECT_TRUE(Raised("texture global scale needs to be a positive power of 2")) << bad;
    }
    for (const double good : {1.0, 8.0}) {
        CallBuiltin("texture_global_scale", {N(good)});
        EXPECT_FALSE(Error_Occurred()) << good;
        EXPECT_EQ(PngState.globalTextureScale, static_cast<int32_t>(good));
    }
}

// A vertex buffer takes a sprite's texture value; once the sprite is gone
// the value is refused rather than read.
TEST_F(TextureBuiltins, VertexSubmitTakesASpritesTextureValue) {
    RegisterVertexFunctions();
    GR_VertexFormat_Register_Builtins();
    const int32_t s = SpriteOn(64, 64, {ZKTPageEntry{8, 8, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
    CallBuiltin("vertex_format_begin");
    CallBuiltin("vertex_format_add_position");
    const RValue format = CallBuiltin("vertex_format_end");
    const RValue buffer = CallBuiltin("vertex_create_buffer");
    CallBuiltin("vertex_begin", {buffer, format});
    for (int i = 0; i < 3; ++i) CallBuiltin("vertex_position", {buffer, N(i), N(i * 2)});
    CallBuiltin("vertex_end", {buffer});
    // Taken while the sprite lives and used again after its deletion, so both submits get the very
    // same bits.
    const RValue texture = Texture(s, 0);
    CallBuiltin("vertex_submit", {buffer, N(4), texture});
    EXPECT_FALSE(Error_Occurred());
    ASSERT_TRUE(Sprite_Delete(s));
    // Only the sprite has gone since the accepted call; buffer, format and primitive are
    // unchanged, so the error can come from the texture alone.
    CallBuiltin("vertex_submit", {buffer, N(4), texture});
    EXPECT_TRUE(Raised("vertex_submit: Illegal texture supplied."));
}

// The shader texture takers take a sprite's texture value as its page.
TEST_F(TextureBuiltins, ShaderTexelSizesTakeATextureValue) {
    GR_Shader_Register_Builtins();
    const int32_t s = SpriteOn(64, 32, {ZKTPageEntry{8, 8, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
    const RValue texture = Texture(s, 0);
    // The texel width is one over the width of the page, not of the 8-wide frame: 1/64 = 0.015625
    // if the texture is 64 wide.
    EXPECT_EQ(CallBuiltin("texture_get_texel_width", {texture}).val,
              1.0 / GR_Texture_Get(page)->width);
    EXPECT_FALSE(Error_Occurred());
    ASSERT_TRUE(Sprite_Delete(s));
    EXPECT_EQ(CallBuiltin("texture_get_texel_height", {texture}).val, 1.0);
}

// Missing resources and sprites without bitmaps are reported and leave the
// result as it was, except sprite_get_texture's -1; a font's uvs are four,
// a background's eight.
TEST_F(TextureBuiltins, MissingAndUnsupportedResourcesAreReported) {
    const int32_t vector = SpriteOn(64, 64, {ZKTPageEntry{8, 8, 8, 8, 0, 0, 8, 8, 8, 8, 0}});
    // Only the kind changes and the page entry stays, so the refusal must rest on the kind and not
    // on absent frames.
    Sprite_Data(vector)->m_kind = SPRITE_KIND_VECTOR;
    const int32_t skeleton = Sprite_AddNew();
    Sprite_Data(skeleton)->m_kind = SPRITE_KIND_SKELETON;
    struct Case {
        const char* name;
        int32_t index;
        const char* error;
        // Held as text so that undefined and -1 fit in one table.
        const char* result;
    };
    const Case cases[] = {
        {"background_get_texture", 99, "Trying to get texture from non-existing background.",
         "undefined"},
        {"background_get_uvs", 99, "Trying to get texture from non-existing background.",
         "undefined"},
        {"font_get_texture", 99, "trying to get texture from non-existing font", "undefined"},
        {"font_get_uvs", 99, "trying to get texture from non-existing font", "undefined"},
        {"sprite_get_uvs", 99, "Trying to get texture from non-existing sprite.", "undefined"},
        {"sprite_get_texture", vector, "sprite_get_texture: not supported for vector sprites",
         "-1"},
        {"sprite_get_texture", skeleton,
         "sprite_get_texture: not supported for skeleton based sprites", "-1"},
        {"sprite_get_uvs", vector, "sprite_get_uvs: not supported for vector sprites", "undefined"},
        {"sprite_get_uvs", skeleton, "sprite_get_uvs: not supported for vector sprites",
         "undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.index);
        const RValue r = CallBuiltin(c.name, {N(c.index), N(0)});
        EXPECT_TRUE(Raised(c.error));
        // sprite_get_texture answers with a pointer-kind value, so its -1 is read from v64 as an
        // integer; other results go through ResultText.
        const std::string text = r.Kind() == VALUE_PTR ? std::to_string(r.v64) : ResultText(r);
        EXPECT_EQ(text, c.result);
    }
    const int32_t background = Background_AddNew();
    Background_Data(background)->CreateColour(8, 8, 0xFFFFFF, false);
    EXPECT_EQ(Reals(CallBuiltin("background_get_uvs", {N(background)})),
              (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    const int32_t font = Font_AddSprite(vector, 32, false, 0);
    EXPECT_EQ(Reals(CallBuiltin("font_get_uvs", {N(font)})).size(), 4u);
    EXPECT_FALSE(Error_Occurred());
}

// Interpolation switches every stage's filters; blending only flushes what
// was batched.
TEST_F(TextureBuiltins, InterpolationSwitchesEveryStageAndBlendingFlushes) {
    CallBuiltin("texture_set_interpolation", {N(1)});
    // The first and last of the eight stages stand for the range.
    for (int32_t stage : {0, 7}) {
        EXPECT_EQ(RenderStateManager.GetSamplerState(stage, kSsMagFilter), 1u) << stage;
        EXPECT_EQ(RenderStateManager.GetSamplerState(stage, kSsMinFilter), 1u) << stage;
    }
    CallBuiltin("texture_set_interpolation", {N(0)});
    EXPECT_EQ(RenderStateManager.GetSamplerState(3, kSsMinFilter), 0u);
    GR_Batch_Alloc(kPrimPointList, nullptr, 16, 1);
    // Without something waiting in the batch, the zero count after the flush would prove nothing.
    ASSERT_GT(Batch.count, 0);
    CallBuiltin("texture_set_blending", {N(0)});
    EXPECT_EQ(Batch.count, 0);
}

}  // namespace
