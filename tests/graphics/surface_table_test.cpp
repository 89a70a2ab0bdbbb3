// Surface ids, the target stack, texture handles and the transform stack on
// the null GL table.
#include <gtest/gtest.h>

#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "tests/common/graphics_fixture.h"

namespace {

using SurfaceTableTest = NullDeviceTest;

// Ids are not handed out twice: with 0 freed, the next surface is 2, so a stale 0 goes on naming
// nothing instead of a newer surface. A refused creation returns -1.
TEST_F(SurfaceTableTest, IdsCountOnAfterAFree) {
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 0);
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 1);
    GR_Surface_Free(0, false);
    EXPECT_FALSE(GR_Surface_Exists(0));
    EXPECT_EQ(GR_Surface_Get_Width(0), -1);
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 2);
    EXPECT_EQ(GR_Surface_Create(0, 8, -1), -1);
    EXPECT_EQ(GR_Surface_Create(8, 8, 7), -1);
}

TEST_F(SurfaceTableTest, EachTargetNeedsItsResetAndFreeingATargetPopsIt) {
    const int32_t a = GR_Surface_Create(8, 8, -1), b = GR_Surface_Create(4, 4, -1);
    EXPECT_FALSE(GR_Surface_Reset_Target());
    ASSERT_TRUE(GR_Surface_Set_Target(0, a));
    ASSERT_TRUE(GR_Surface_Set_Target(0, a));
    ASSERT_TRUE(GR_Surface_Set_Target(0, b));
    // Setting the same surface twice takes two levels, so a, a, b makes three.
    EXPECT_EQ(Surfaces.length, 3 * kSurfaceLevelWords);
    EXPECT_EQ(GR_GL_Current_Target().width, 4);
    // Freeing a surface deeper in the stack takes off every level down to it.
    GR_Surface_Free(a, false);
    // Since a sat at the two lowest levels, b's level above them goes too, although b itself still
    // exists.
    EXPECT_EQ(Surfaces.length, 0);
    EXPECT_EQ(Surfaces.slots[0], -1);
    EXPECT_EQ(GLTextures.depth, 0);
    EXPECT_FALSE(GR_Surface_Set_Target(0, 99));
    // b is still alive here, so the refusal comes from the first argument, 4.
    EXPECT_FALSE(GR_Surface_Set_Target(4, b));
}

TEST_F(SurfaceTableTest, AFullFramebufferStackLeavesTheTargetStackBalanced) {
    const int32_t a = GR_Surface_Create(8, 8, -1);
    // The depth is forced to the point where the next set finds no room, without making that many
    // surfaces.
    GLTextures.depth = kRenderTargetStackSize - 1;
    EXPECT_FALSE(GR_Surface_Set_Target(0, a));
    // A level left behind by the failed set would have no framebuffer entry to match it at the
    // next reset.
    EXPECT_EQ(Surfaces.length, 0);
    EXPECT_EQ(CountLines("surface stack is full - ensure surface_reset_target() is called for "
                         "each surface_set_target()."),
              1)
        << Log();
    GLTextures.depth = 0;
}

TEST_F(SurfaceTableTest, TextureHandlesAreReusedLowestFirst) {
    int32_t h[5];
    for (int32_t& x : h) x = GR_Texture_Create(100, 60, false, 0, 4);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(h[i], h[0] + i);
    GR_Texture_Free(h[3]);
    EXPECT_FALSE(GR_Texture_Exists(h[3]));
    // h[3] is the only gap, so it is filled first; with no gap left, the next handle follows h[4].
    EXPECT_EQ(GR_Texture_Create(4, 4, false, 0, 4), h[3]);
    EXPECT_EQ(GR_Texture_Create(4, 4, false, 0, 4), h[4] + 1);
    EXPECT_EQ(GR_Texture_Get_Width(99), 1.0f);
    // Texture pages whose size does not match their data give no texture.
    const uint8_t raw[16] = {'R', 'A', 'W', ' ', 4, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    // Both sizes read as 4, but the 16 bytes are nearly all header, too few for sixteen texels.
    const int32_t bad = GR_Texture_Create_From_Page(raw, sizeof raw, false, 0);
    EXPECT_EQ(GR_Texture_Get(bad), nullptr);
    EXPECT_EQ(CountLines("Texture page of 4 x 4 does not match its 16 bytes"), 1) << Log();
    EXPECT_FALSE(GR_Texture_Draw(bad, 0, 0));
}

TEST_F(SurfaceTableTest, TheTransformStackHoldsFiftyOneMatrices) {
    for (int i = 0; i < 51; ++i) {
        GR_D3D_Transform_Set_Translation(static_cast<float>(i), 0, 0);
        ASSERT_TRUE(GR_D3D_Transform_Stack_Push()) << i;
    }
    EXPECT_FALSE(GR_D3D_Transform_Stack_Push());
    // The current matrix is wiped so that the 50 below can only come from the stack.
    GR_D3D_Transform_Set_Identity();
    ASSERT_TRUE(GR_D3D_Transform_Stack_Top());
    EXPECT_EQ(MatrixState.slots[kMatrixWorld][12], 50.0f);
    ASSERT_TRUE(GR_D3D_Transform_Stack_Pop());
    // A pop loads the top matrix and then removes it: the first gives 50 again, the second 49.
    ASSERT_TRUE(GR_D3D_Transform_Stack_Pop());
    EXPECT_EQ(MatrixState.slots[kMatrixWorld][12], 49.0f);
    GR_D3D_Transform_Stack_Clear();
    EXPECT_FALSE(GR_D3D_Transform_Stack_Pop());
    // Translation after a rotation: the origin ends at (10, 0, 0).
    GR_D3D_Transform_Set_Rotation_Z(90);
    // The move is applied after the turn, along unturned axes; the other order would swing the
    // origin onto the y axis.
    GR_D3D_Transform_Add_Translation(10, 0, 0);
    float x = 0, y = 0, z = 0;
    GR_D3D_Transform_Vertex(&x, &y, &z);
    EXPECT_NEAR(x, 10, 1e-5);
    EXPECT_NEAR(y, 0, 1e-5);
}

TEST_F(SurfaceTableTest, ProjectionsFollowTheTargetsOrientation) {
    const int32_t id = GR_Surface_Create(16, 16, -1);
    GR_D3D_Set_Projection_Ortho(0, 0, 640, 480, 0);
    // Element 5 scales y by 2 / height, negative for the window and positive while a surface is
    // the target.
    EXPECT_NEAR(MatrixState.slots[kMatrixProjection][5], -2.0f / 480, 1e-7);
    ASSERT_TRUE(GR_Surface_Set_Target(0, id));
    GR_D3D_Set_Projection_Ortho(0, 0, 640, 480, 0);
    EXPECT_NEAR(MatrixState.slots[kMatrixProjection][5], 2.0f / 480, 1e-7);
    ASSERT_TRUE(GR_Surface_Reset_Target());
    float m[16];
    Matrix_Perspective(m, 2, 2, 1, 100);
    EXPECT_EQ(m[0], 1.0f);
    // Depth scale is far / (far - near) = 100 / 99, and element 14 is that times -near.
    EXPECT_NEAR(m[10], 1.0101f, 1e-4);
    EXPECT_NEAR(m[14], -1.0101f, 1e-4);
    // A width of 0 must give a finite 1, not the result of 2 / 0.
    Matrix_Ortho(m, 0, 2, 1, 100);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[1], 0.0f);
    const float eye[3] = {0, 0, -10}, at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    Matrix_LookAt(m, eye, at, up);
    EXPECT_NEAR(m[0], 1, 1e-6);
    // The eye is 10 behind the origin looking along +z, so the origin lands at depth +10.
    EXPECT_NEAR(m[14], 10, 1e-5);
}

}  // namespace
