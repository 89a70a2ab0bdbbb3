// Draws of frozen vertex buffers made unblended where every fragment's alpha
// is 1 under the source-over blend: which programs, vertex colours and
// texels count as opaque, and on Mesa's off-screen context that such a draw
// turns blending off for itself alone while every other one blends, with the
// same pixels either way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/alpha_test_draw.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/opaque_draw.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/graphics/viewport.h"
#include "platform/video/gl_dispatch.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"
#include "tests/common/text_edit.h"
#include "tests/common/vertex_quads.h"

namespace {

// The pair that must be recognised. The leading comment and the MATRICES_MAX macro are there to
// show that neither stands in the way as long as the colour is passed on unchanged.
const char kProductVertex[] = R"(// a comment
#version 120
#define MATRICES_MAX 5
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 vt_Matrices[MATRICES_MAX];
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
void main() {
    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
    v_vColour = in_Colour;
    v_vTexcoord = in_TextureCoord;
}
)";

const char kProductFragment[] = R"(#version 120
uniform sampler2D vt_BaseTexture;
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
void main() {
    gl_FragColor = v_vColour * texture2D(vt_BaseTexture, v_vTexcoord);
}
)";

TEST(OpaqueDrawSourcesTest, OnlyTheProductOfColourAndTexelWithColourPassedOnUnchangedCounts) {
    // The two statements the recognition rests on. The cases replace these exact strings in the
    // sources above, so an edit there has to be made here too.
    const std::string product = "v_vColour * texture2D(vt_BaseTexture, v_vTexcoord)";
    const std::string pass = "v_vColour = in_Colour;";
    const struct {
        const char* name;
        std::string vertex, fragment;
        bool opaque;
    } cases[] = {
        {"the game's own pair", kProductVertex, kProductFragment, true},
        {"the product the other way round, other spacing and comments", kProductVertex,
         ReplacedOnce(
             ReplacedOnce(kProductFragment, product,
                          "texture2D( vt_BaseTexture,v_vTexcoord )/* texel */*\n v_vColour"),
             "uniform sampler2D vt_BaseTexture;\nvarying vec2 v_vTexcoord;",
             "varying vec2 v_vTexcoord; // texture coordinate\nuniform sampler2D "
             "vt_BaseTexture;"),
         true},
        {"a scaled product", kProductVertex,
         ReplacedOnce(kProductFragment, product, product + " * 0.5"), false},
        {"the colour alone", kProductVertex, ReplacedOnce(kProductFragment, product, "v_vColour"),
         false},
        {"a second statement in main", kProductVertex,
         ReplacedOnce(kProductFragment, "}\n", "    gl_FragColor.a = 0.5;\n}\n"), false},
        {"a macro in the fragment program", kProductVertex,
         ReplacedOnce(kProductFragment, "#version 120\n",
                      "#version 120\n#define v_vColour vec4(0.5)\n"),
         false},
        {"a fourth declaration", kProductVertex,
         ReplacedOnce(kProductFragment, "void main", "uniform float u_Fade;\nvoid main"), false},
        {"an unterminated comment", kProductVertex, std::string(kProductFragment) + "/* open",
         false},
        {"a colour written twice",
         ReplacedOnce(kProductVertex, pass, pass + "\n    v_vColour = vec4(0.5);"),
         kProductFragment, false},
        {"a colour with its alpha changed",
         ReplacedOnce(kProductVertex, pass, pass + " v_vColour.a *= 0.5;"), kProductFragment,
         false},
        {"a colour from something else",
         ReplacedOnce(kProductVertex, pass, "v_vColour = vec4(in_Position, 0.5);"),
         kProductFragment, false},
        {"a colour written only under a condition",
         ReplacedOnce(kProductVertex, pass, "if (in_Position.x > 0.0) { v_vColour = in_Colour; }"),
         kProductFragment, false},
        {"a return before the colour", ReplacedOnce(kProductVertex, pass, "return; " + pass),
         kProductFragment, false},
        {"a macro renaming the attribute",
         ReplacedOnce(kProductVertex, "#define MATRICES_MAX 5",
                      "#define MATRICES_MAX 5\n#define in_Colour vec4(0.5)"),
         kProductFragment, false},
        {"the attribute used twice",
         ReplacedOnce(kProductVertex, pass, pass + " gl_PointSize = in_Colour.a;"),
         kProductFragment, false},
    };
    // Each refused case breaks one condition: an alpha other than colour times texel, or a colour
    // that may not reach the fragment program as the attribute gave it. A wrong true would draw
    // translucent pixels without blending. A wrong false only leaves blending on.
    for (const auto& c : cases)
        EXPECT_EQ(Shader_Alpha_Is_Colour_Times_Texel(c.vertex, c.fragment), c.opaque) << c.name;
}

TEST(OpaqueDrawTexelsTest, ABlockIsOpaqueOnlyWhenEveryAlphaIs255) {
    std::vector<uint8_t> block(4 * 3 * 4, 0xFF);
    EXPECT_TRUE(GR_Texels_Opaque(block.data(), 4, 3));
    // Row 2, column 3 of a 4 x 3 block: (2 * 4 + 3) * 4 + 3 = 47, the last of its 48 bytes. A scan
    // that stops early would miss it.
    block[(2 * 4 + 3) * 4 + 3] = 0xFE;  // the last texel
    EXPECT_FALSE(GR_Texels_Opaque(block.data(), 4, 3));
    // Without texels nothing is known about them, so the answer is false and the draw blends.
    EXPECT_FALSE(GR_Texels_Opaque(nullptr, 4, 3));
    EXPECT_FALSE(GR_Texels_Opaque(block.data(), 0, 3));
}

class OpaqueDrawColoursTest : public ::testing::Test {
protected:
    // The cases register their formats in a shared table, which is emptied for the next test.
    void TearDown() override { VertexFormat_Free_All(); }
};

// The same bytes give the least colour alpha the alpha test's rule reads
// (alpha_test_draw.h): 255ths rounded down, 0 where nothing can be known.
TEST_F(OpaqueDrawColoursTest, ColoursAreOpaqueOnlyWhenEveryColourElementOfEveryVertexIs) {
    const float one = 1.0f, almost = 0.999f;
    // The bits of a float as a word, so float and byte colours can share one list. memcpy is the
    // defined way to read them, where a pointer cast would break the aliasing rule.
    const auto word = [](float f) {
        uint32_t w = 0;
        std::memcpy(&w, &f, 4);
        return w;
    };
    // In the rows type 3 takes three words and holds no colour, type 4 takes four floats with the
    // alpha last, and type 5 is one packed word with the alpha in its top byte.
    const struct {
        const char* name;
        std::vector<int32_t> types;
        std::vector<uint32_t> words;  // the vertices, one after another
        int32_t count;
        bool opaque;
        uint8_t floor;
    } cases[] = {
        {"byte colours all opaque",
         {3, 5},
         {0, 0, 0, 0xFF102030u, 0, 0, 0, 0xFFFFFFFFu},
         2,
         true,
         255},
        {"one vertex of alpha 254",
         {3, 5},
         {0, 0, 0, 0xFF102030u, 0, 0, 0, 0xFEFFFFFFu},
         2,
         false,
         254},
        {"one vertex of alpha 12",
         {3, 5},
         {0, 0, 0, 0xFF102030u, 0, 0, 0, 0x0CFFFFFFu},
         2,
         false,
         12},
        {"float colours of alpha 1", {4}, {0, 0, 0, word(one)}, 1, true, 255},
        {"a float colour of alpha 0.999", {4}, {0, 0, 0, word(almost)}, 1, false, 254},
        {"a float colour just under a step", {4}, {0, 0, 0, word(12.9f / 255)}, 1, false, 12},
        {"a negative float alpha", {4}, {0, 0, 0, word(-0.5f)}, 1, false, 0},
        {"the second colour element not opaque", {5, 5}, {0xFFFFFFFFu, 0x3DFFFFFFu}, 1, false, 61},
        {"both colour elements opaque", {5, 5}, {0xFF000000u, 0xFFFFFFFFu}, 1, true, 255},
        {"no colour element", {3}, {0, 0, 0}, 1, false, 0},
        {"more vertices than bytes", {3, 5}, {0, 0, 0, 0xFFFFFFFFu}, 2, false, 0},
        {"no vertices", {3, 5}, {}, 0, false, 0},
    };
    for (const auto& c : cases) {
        // Floors round down: 0.999 * 255 = 254.7 gives 254, and 12.9 gives 12. A negative alpha
        // gives 0. With two colour elements the lower counts, 0x3D = 61.
        const ZKVertexFormat* f = TestVertexFormat(c.types);
        ASSERT_NE(f, nullptr) << c.name;
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.words.data());
        // Size in bytes. The row with too few bytes has 16, while its 2 vertices of 4 words need
        // 32, so the functions must give up and not read past the end.
        const int64_t size = static_cast<int64_t>(c.words.size()) * 4;
        EXPECT_EQ(GR_Vertex_Colours_Opaque(bytes, size, c.count, *f), c.opaque) << c.name;
        EXPECT_EQ(GR_Vertex_Colours_Alpha_Floor(bytes, size, c.count, *f), c.floor) << c.name;
    }
}

// Counts the GL_BLEND switches of the table underneath.
struct BlendSwitches {
    // Static because the table's entries are plain functions with no object to refer to. So only
    // one BlendSwitches may be alive at a time.
    static inline GLDispatch real, counting;
    static inline int off = 0, on = 0;
    static void Disable(GLenum cap) {
        // The comparison adds 1 for GL_BLEND and 0 for other capabilities. The call is passed on
        // either way, so the drawing itself does not change.
        off += cap == GL_BLEND;
        real.Disable(cap);
    }
    static void Enable(GLenum cap) {
        on += cap == GL_BLEND;
        real.Enable(cap);
    }
    // Copies the current table before installing its own. Only Disable and Enable are replaced in
    // the copy, and the other entries go straight to the real functions.
    BlendSwitches() {
        real = GL_Current();
        counting = real;
        counting.Disable = Disable;
        counting.Enable = Enable;
        off = on = 0;
        GL_Install(&counting);
    }
    // Puts the real functions back also when an ASSERT leaves the scope early. The copy is static,
    // so its address stays good after this object is gone.
    ~BlendSwitches() { GL_Install(&real); }
};

class OpaqueDrawPixelTest : public PixelTest {
protected:
    void TearDown() override {
        // Buffers, formats and textures go first, while the base fixture's context still exists.
        VertexBuffer_FreeAll();
        VertexFormat_Free_All();
        for (GLTexture* t : textures) GLTexture_Free(t);
        PixelTest::TearDown();
    }
    // A frozen quad over the whole window, its first vertex's colour alpha
    // as given.
    int32_t Quad(uint8_t firstAlpha) {
        // The other five entries start as 0 and are filled below. An alpha of 0xFE gives
        // 0xFEFFFFFF, white with that alpha.
        uint32_t colours[6] = {uint32_t{firstAlpha} << 24 | 0xFFFFFFu};
        for (int i = 1; i < 6; ++i) colours[i] = 0xFFFFFFFFu;
        return TestWindowQuad(kSize, colours, true);
    }
    // A 2 x 2 green texture, its last texel of the alpha given.
    GLTexture* Texture(uint8_t lastAlpha) {
        std::vector<uint8_t> rgba(2 * 2 * 4);
        // The bytes start as 0, so setting green and alpha alone leaves red and blue empty.
        for (int i = 0; i < 4; ++i) {
            rgba[i * 4 + 1] = 0xFF;
            rgba[i * 4 + 3] = i == 3 ? lastAlpha : 0xFF;
        }
        GLTexture* t = GLTexture_CreateFromRGBA(rgba.data(), 2, 2, nullptr);
        // Kept in the fixture's list, which TearDown frees, so a test may drop the pointer.
        textures.push_back(t);
        return t;
    }
    std::vector<GLTexture*> textures;
};

TEST_F(OpaqueDrawPixelTest, OnlyADrawOfOpaqueColoursAndTexelsUnderSourceOverGoesUnblended) {
    // Factors 5 and 6 are the source-over pair, 2 and 6 the premultiplied one. With the texel of
    // alpha 128, green over red gives green 128, red 255 - 128 = 127 and alpha 128 * 128 / 255 +
    // 127 = 191, which is 0xBF00807F.
    const struct {
        const char* name;
        uint8_t vertexAlpha, texelAlpha;
        uint32_t srcBlend, destBlend;  // render-state factors
        bool nullTexture;
        bool unblended;
        uint32_t firstTexel, lastTexel;  // the window's pixels under them (0: not read)
    } cases[] = {
        {"opaque colours and texels", 0xFF, 0xFF, 5, 6, false, true, kGreen, kGreen},
        {"opaque under the premultiplied blend", 0xFF, 0xFF, 2, 6, false, true, kGreen, kGreen},
        {"a texel of alpha 128", 0xFF, 0x80, 5, 6, false, false, kGreen, 0xBF00807Fu},
        {"a vertex of alpha 254", 0xFE, 0xFF, 5, 6, false, false, 0, kGreen},
        {"an additive blend", 0xFF, 0xFF, 2, 2, false, false, kYellow, kYellow},
        {"no texture", 0xFF, 0xFF, 5, 6, true, false, kWhite, kWhite},
    };
    CRenderStateManager& rs = RenderStateManager;
    // Nearest texels: each quarter of the window shows one texel alone.
    rs.SetSamplerState(0, kSsMagFilter, 0);
    rs.SetSamplerState(0, kSsMinFilter, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GR_D3D_Set_View_Port(0, 0, kSize, kSize);
        GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
        // Red underneath makes blending visible: an additive green turns yellow, and a half
        // covered pixel keeps some red.
        GR_D3D_Clear(kRed, 0, 7, 1.0f);
        const int32_t quad = Quad(c.vertexAlpha);
        GLTexture* texture = c.nullTexture ? nullptr : Texture(c.texelAlpha);
        rs.SetRenderState(kRsBlendEnable, 1);
        rs.SetRenderState(kRsSrcBlend, c.srcBlend);
        rs.SetRenderState(kRsDestBlend, c.destBlend);
        // Sends the states to GL before the counting starts, so that the switches seen below come
        // from the draw alone.
        rs.Flush();
        int off = 0, on = 0;
        {
            // Lives only for the draw. The real table is back before the state is queried and the
            // screen is read.
            BlendSwitches counts;
            ASSERT_EQ(VertexBuffer_Submit(quad, kPrimTriangleList, texture), VertexStatus::Ok);
            off = BlendSwitches::off;
            on = BlendSwitches::on;
        }
        // Blending is already on, so an unblended draw switches it off once and on once. Any other
        // draw must not touch it at all.
        EXPECT_EQ(off, c.unblended ? 1 : 0);
        EXPECT_EQ(on, c.unblended ? 1 : 0);
        EXPECT_TRUE(vtgl::IsEnabled(GL_BLEND));  // given back
        const std::vector<uint8_t> screen = Screen();
        if (c.firstTexel) {
            // (8, 8) and the opposite corner, each 8 pixels in, lie well inside the quarters of
            // the first and the last texel.
            EXPECT_TRUE(Near(screen, kSize, 8, 8, c.firstTexel));
        }
        if (c.lastTexel) {
            EXPECT_TRUE(Near(screen, kSize, kSize - 8, kSize - 8, c.lastTexel));
        }
        // The factors go back to source-over, so a row's own blend does not outlast it.
        rs.SetRenderState(kRsSrcBlend, 5);
        rs.SetRenderState(kRsDestBlend, 6);
        rs.Flush();
    }
}

TEST_F(OpaqueDrawPixelTest, TheBuiltInTexturedProgramsAreKnownOpaqueTheUntexturedOnesNot) {
    int32_t textured = 0;
    for (int32_t slot = 0; slot < kBuiltinPrograms; ++slot) {
        const ShaderProgram* p = Shader_Program(Shaders.builtin[slot]);
        ASSERT_NE(p, nullptr) << slot;
        // Slots 0 to 23 are the textured programs. The test relies on their coming first in the
        // table.
        EXPECT_EQ(p->alphaIsColourTimesTexel, slot < 24) << slot;
        textured += p->alphaIsColourTimesTexel;
    }
    EXPECT_EQ(textured, 24);
}

TEST_F(OpaqueDrawPixelTest, ATextureIsOpaqueUntilATranslucentRectOrADrawingReachesIt) {
    GLTexture* t = Texture(0xFF);
    ASSERT_TRUE(GLTexture_EnsureUploaded(t, true, -1));
    EXPECT_TRUE(t->flags & kGLTexOpaque);
    // The alpha of the first texel, inside the 1 x 1 area sent next. One translucent texel is
    // enough to drop the flag for the whole texture.
    t->pixels[3] = 0x10;
    ASSERT_TRUE(GLTexture_UpdateRect(t, 0, 0, 1, 1));
    EXPECT_FALSE(t->flags & kGLTexOpaque);
    t->pixels[3] = 0xFF;
    const uint8_t opaque[16] = {0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
    // All four texels are replaced, so the whole content is known again and the flag may return. A
    // changed part could not prove that, since the texels outside it might be translucent.
    ASSERT_TRUE(GLTexture_SetPixels(t, 2, 2, opaque));
    EXPECT_TRUE(t->flags & kGLTexOpaque);
    const int32_t surface = GR_Surface_Create(8, 8, -1);
    ASSERT_GE(surface, 0);
    const GLTexture* target = GR_Texture_Get(GR_Surface_Get_Texture(surface));
    ASSERT_NE(target, nullptr);
    // Drawing can leave any alpha in a surface, so its texture does not start out as opaque.
    EXPECT_FALSE(target->flags & kGLTexOpaque);
    // The fixture frees the textures in its own list but knows nothing of surfaces.
    GR_Surface_Free(surface, false);
}

TEST_F(OpaqueDrawPixelTest, ABufferObjectMadeOrFilledAgainIsNotTakenAsOpaque) {
    GLVertexBufferObject r;
    const uint8_t bytes[24] = {};
    for (const bool create : {true, false}) {
        ASSERT_TRUE(GR_VBO_Create(&r, 24, 1, 0));
        // Set by hand, as if the old contents had been found opaque. Both ways of replacing them
        // must clear it, or the next draw would go unblended on the strength of vertices that are
        // gone.
        r.opaqueColours = true;
        if (create)
            GR_VBO_Create(&r, 24, 1, 0);
        else
            GR_VBO_Upload(&r, bytes, sizeof bytes);
        EXPECT_FALSE(r.opaqueColours) << (create ? "made again" : "filled again");
    }
    GR_VBO_Release(&r);
}

}  // namespace
