// Cameras: following a target along one axis, the id table and the matrices
// a 2D camera builds.
#include <gtest/gtest.h>

#include "engine/graphics/camera.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/matrices.h"
#include "engine/runtime/instance.h"
#include "engine/support/buffer.h"
#include "tests/common/graphics_fixture.h"

namespace {

struct FollowCase {
    const char* name;
    float pos, size, border, speed, target, room, expected;
};

class FollowTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowTest, MovesTheViewAlongOneAxis) {
    const FollowCase& c = GetParam();
    EXPECT_FLOAT_EQ(View_FollowAxis(c.pos, c.size, c.border, c.speed, c.target, c.room),
                    c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowTest,
    ::testing::Values(
        // 2 x 200 >= 320: the target stays centred.
        FollowCase{"WideBorderCentres", 0, 320, 200, -1, 500, 2000, 340},
        FollowCase{"InsideBordersStays", 100, 320, 32, -1, 200, 2000, 100},
        FollowCase{"PastTheRightBorder", 100, 320, 32, -1, 400, 2000, 112},
        FollowCase{"PastTheLeftBorder", 100, 320, 32, -1, 120, 2000, 88},
        // A room narrower than its view leaves the view at a negative x.
        FollowCase{"RoomSmallerThanView", 0, 400, 32, -1, 150, 300, -100},
        FollowCase{"ClampedAtTheRoomEnd", 0, 320, 200, -1, 1990, 2000, 1680},
        // A target 100 px right of the view moves it 4 px per step.
        FollowCase{"SpeedLimitsRight", 100, 320, 200, 4, 360, 2000, 104},
        FollowCase{"SpeedLimitsLeft", 100, 320, 200, 4, 160, 2000, 96},
        FollowCase{"SpeedZeroHolds", 100, 320, 200, 0, 360, 2000, 100}),
    [](const ::testing::TestParamInfo<FollowCase>& info) { return info.param.name; });

class CameraTest : public ::testing::Test {
protected:
    void TearDown() override { CameraManager_FreeAll(); }
};

TEST_F(CameraTest, ScriptsRunAsAnInstanceOfNoObjectFromRoomStartToRoomEnd) {
    EXPECT_EQ(CameraManager_ScriptInstance(), nullptr);
    CameraManager_OnRoomStart();
    const CInstance* self = CameraManager_ScriptInstance();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->i_id, 0);
    EXPECT_EQ(self->i_object, nullptr);
    EXPECT_EQ(self->i_x, 0.0f);
    EXPECT_EQ(self->i_y, 0.0f);
    CameraManager_OnRoomStart();  // one instance for the whole room
    EXPECT_EQ(CameraManager_ScriptInstance(), self);
    CameraManager_OnRoomEnd();
    EXPECT_EQ(CameraManager_ScriptInstance(), nullptr);
}

TEST_F(CameraTest, IdsIncreaseAndAreNeverReused) {
    EXPECT_EQ(Camera_Create()->m_id, 0);
    EXPECT_EQ(Camera_Create()->m_id, 1);
    EXPECT_EQ(Camera_Create()->m_id, 2);
    Camera_SetActive(1);
    Camera_Destroy(1);
    EXPECT_EQ(Camera_Get(1), nullptr);
    EXPECT_EQ(Camera_GetActive(), nullptr);
    EXPECT_EQ(Camera_Get(2)->m_id, 2);
    EXPECT_EQ(Camera_Create()->m_id, 3);
    EXPECT_EQ(Camera_FindIndex(3), 2);
    CameraManager_Clear();
    EXPECT_EQ(Camera_Get(0), nullptr);
    EXPECT_EQ(Camera_Create()->m_id, 0);
}

TEST_F(CameraTest, A2DCameraLooksAtItsCentre) {
    CCamera* c = Camera_CreateForView(0, 0, 640, 480, -1, -1, 0, 0, -1);
    EXPECT_TRUE(c->Is2D());
    EXPECT_FLOAT_EQ(c->m_view[12], -320.0f);
    EXPECT_FLOAT_EQ(c->m_view[13], -240.0f);
    float corners[8];
    ASSERT_TRUE(CameraManager_GetViewCorners(c->m_id, corners));
    EXPECT_NEAR(corners[0], 0.0f, 1e-3);
    EXPECT_NEAR(corners[1], 480.0f, 1e-3);
    EXPECT_NEAR(corners[2], 640.0f, 1e-3);
    EXPECT_FALSE(CameraManager_GetViewCorners(99, corners));
}

TEST_F(CameraTest, MovingMarksDirtyAndUpdateRebuilds) {
    CCamera* c = Camera_CreateForView(0, 0, 640, 480, -1, -1, 0, 0, -1);
    c->m_viewX = 100;
    c->MarkDirty();
    EXPECT_FLOAT_EQ(c->m_view[12], -320.0f);
    c->Update();
    EXPECT_FALSE(c->IsDirty());
    EXPECT_FLOAT_EQ(c->m_view[12], -420.0f);
}

TEST_F(CameraTest, APerspectiveCameraStaysPerspectiveWhenRebuilt) {
    CCamera* c = Camera_CreateForView(0, 0, 640, 480, -1, -1, 0, 0, -1);
    c->BuildView(320, 240);
    EXPECT_FALSE(c->Is2D());
    c->MarkDirty();
    c->Update();
    EXPECT_NE(c->m_proj[11], 0.0f);
}

TEST_F(CameraTest, ASingularMatrixStaysUninverted) {
    CCamera* c = Camera_Create();
    float zero[16] = {};
    c->SetViewMat(zero);
    for (float v : c->m_invView) EXPECT_EQ(v, 0.0f);
}

TEST_F(CameraTest, TheSaveBlockRestoresIdsAndKeepsTheNextId) {
    Camera_CreateForView(0, 0, 640, 480, 4, -1, 32, 0, 100005);
    Camera_Create();
    Camera_Destroy(0);
    IBuffer buffer(16, buffer_grow, 1);
    CameraManager_Serialise(&buffer);
    CameraManager_Clear();
    Camera_Create();
    Camera_Create();
    Camera_Create();
    buffer.Seek(0, 0);
    ASSERT_TRUE(CameraManager_Deserialise(&buffer));
    ASSERT_EQ(CameraManager.cameras.size(), 1u);
    EXPECT_EQ(CameraManager.cameras[0]->m_id, 1);
    EXPECT_EQ(Camera_Create()->m_id, 3);
}

TEST_F(CameraTest, ABadSaveBlockChangesNothing) {
    Camera_CreateForView(0, 0, 640, 480, 4, -1, 32, 0, 100005);
    IBuffer buffer(16, buffer_grow, 1);
    CameraManager_Serialise(&buffer);
    // Cut the block inside its record, then claim more entries than bytes.
    buffer.Resize(100);
    buffer.Seek(0, 0);
    EXPECT_FALSE(CameraManager_Deserialise(&buffer));
    IBuffer huge(16, buffer_grow, 1);
    const RValue count = RValue::Real(1 << 30);
    huge.Write(6, &count);
    huge.Seek(0, 0);
    EXPECT_FALSE(CameraManager_Deserialise(&huge));
    ASSERT_EQ(CameraManager.cameras.size(), 1u);
    EXPECT_FLOAT_EQ(CameraManager.cameras[0]->m_speedX, 4.0f);
}

// Applying a camera loads its view as it is and its projection with y
// negated when drawing to the window; into a surface (orientation -1) the
// projection is loaded unchanged.
class CameraApplyTest : public NullDeviceTest {
protected:
    void TearDown() override {
        GLRenderState.orientation = 1;
        CameraManager_FreeAll();
        NullDeviceTest::TearDown();
    }
};

TEST_F(CameraApplyTest, TheProjectionIsFlippedInYOnlyForTheWindow) {
    CCamera* c = Camera_CreateForView(10, 20, 640, 480, -1, -1, 0, 0, -1);
    for (const int32_t orientation : {1, -1}) {
        SCOPED_TRACE(orientation);
        GLRenderState.orientation = orientation;
        c->Apply();
        const float* view = MatrixState.slots[kMatrixView];
        const float* projection = MatrixState.slots[kMatrixProjection];
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(view[i], c->m_view[i]) << i;
            const bool flipped = orientation != -1 && i % 4 == 1;
            EXPECT_EQ(projection[i], flipped ? -c->m_proj[i] : c->m_proj[i]) << i;
        }
        EXPECT_NE(c->m_proj[5], 0.0f);
    }
}

}  // namespace
