// The built-in program chosen for a lit draw on the null GL table: the number
// of lights in use picks the program variant and how many lights of each kind
// are uploaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/lights.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/vertex_format.h"
#include "platform/video/null_gl.h"
#include "tests/common/graphics_fixture.h"

namespace {

class BuiltinProgramTest : public NullDeviceTest {
protected:
    void TearDown() override {
        GR_D3D_Set_Lighting(false);
        NullDeviceTest::TearDown();
    }
    // The counts of the Uniform4fv calls since the log was cleared.
    static std::vector<int> Uniform4Counts() {
        std::vector<int> counts;
        for (const std::string& line : NullGL_Log())
            if (line.rfind("Uniform4fv(", 0) == 0)
                counts.push_back(std::stoi(line.substr(line.find(", ") + 2)));
        return counts;
    }
};

// n = the larger of the enabled directional and point light counts; family C
// starts at slot 8 and the variant sits in bits 2-3 of the slot.
TEST_F(BuiltinProgramTest, TheLightsInUsePickTheVariantAndTheUploadCount) {
    const int32_t kVariant[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};
    const int kUploaded[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};
    GR_D3D_Set_Lighting(true);
    for (int32_t n = 0; n <= 8; ++n) {
        for (const bool pointsLead : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << (pointsLead ? " point" : " directional"));
            GR_Light_Reset();
            // n lights of the leading kind, n / 2 of the other, in slots 0..7.
            const int32_t others = n / 2;
            for (int32_t i = 0; i < n; ++i) {
                if (pointsLead)
                    GR_Light_Define_Point(i, 0xFFFFFF, 0, 0, 0, 100);
                else
                    GR_Light_Define_Direction(i, 0xFFFFFF, 0, 0, 1);
                GR_Light_Enable(i, true);
            }
            for (int32_t i = n; i < n + others && i < 8; ++i) {
                if (pointsLead)
                    GR_Light_Define_Direction(i, 0xFFFFFF, 0, 0, 1);
                else
                    GR_Light_Define_Point(i, 0xFFFFFF, 0, 0, 0, 100);
                GR_Light_Enable(i, true);
            }
            RenderStateManager.Flush();
            NullGL_ClearLog();
            const ShaderProgram* chosen = GR_GL_Select_Program(0);
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen, Shader_Program(Shaders.builtin[8 + (kVariant[n] << 2)]));
            const int u = kUploaded[n];
            EXPECT_EQ(Uniform4Counts(), (std::vector<int>{1, u, u, u, u}));
        }
    }
}

// The fog and alpha-test uniforms of a built-in draw: a fog range of 0 sends
// a reciprocal of 1, the fog colour goes with alpha 1, and the alpha
// reference is sent over 255.
TEST_F(BuiltinProgramTest, FogAndAlphaTestUniforms) {
    GR_D3D_Set_Fog(true, 0x0000FF, 50, 50);
    GR_Draw_Set_Alpha_Test(true);
    GR_Draw_Set_Alpha_Test_Ref(128);
    RenderStateManager.Flush();
    NullGL_ClearLog();
    const ShaderProgram* p = GR_GL_Select_Program(24);
    GR_D3D_Set_Fog(false, 0, 0, 0);
    GR_Draw_Set_Alpha_Test(false);
    RenderStateManager.Flush();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, Shader_Program(Shaders.builtin[3]));
    const std::vector<std::string>& log = NullGL_Log();
    auto logged = [&log](const std::string& call) {
        return std::find(log.begin(), log.end(), call) != log.end();
    };
    EXPECT_TRUE(logged("Uniform1f(" + std::to_string(p->uRcpFogRange) + ", 1)"));
    EXPECT_TRUE(logged("Uniform1f(" + std::to_string(p->uFogStart) + ", 50)"));
    EXPECT_TRUE(logged("Uniform4f(" + std::to_string(p->uFogColour) + ", 1, 0, 0, 1)"));
    EXPECT_TRUE(logged("Uniform1f(" + std::to_string(p->uAlphaRefValue) + ", 0.501961)"));
}

// A format id picks the family by its usages: position and colour (D), with a
// texture coordinate (A), with a normal too (B); position and texture
// coordinate alone have no built-in program.
TEST_F(BuiltinProgramTest, FormatIdsPickTheFamilyOfTheirUsages) {
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> elements;  // (type, usage)
        int32_t slot;                                       // -1 none
    };
    const Case cases[] = {
        {{{3, kUsagePosition}, {5, kUsageColour}}, 24},
        {{{3, kUsagePosition}, {5, kUsageColour}, {2, kUsageTexcoord}}, 0},
        {{{3, kUsagePosition}, {3, kUsageNormal}, {5, kUsageColour}, {2, kUsageTexcoord}}, 4},
        {{{3, kUsagePosition}, {2, kUsageTexcoord}}, -1},
        {{{3, kUsagePosition}, {5, kUsageColour}, {4, 7}}, 24},
    };
    for (const Case& c : cases) {
        VertexFormats.building = std::make_unique<ZKVertexFormat>();
        for (const auto& [type, usage] : c.elements)
            VertexFormat_Add_Element(VertexFormats.building.get(), type, usage, 0);
        const uint32_t id = VertexFormat_Finish();
        const ShaderProgram* chosen = GR_GL_Select_Program(id);
        GR_GL_Disable_Attributes();
        if (c.slot < 0)
            EXPECT_EQ(chosen, nullptr) << c.elements.size();
        else
            EXPECT_EQ(chosen, Shader_Program(Shaders.builtin[c.slot])) << c.elements.size();
    }
}

}  // namespace
