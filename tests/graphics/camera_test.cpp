// Cameras: following a target along one axis, the id table and the matrices
// a 2D camera builds.
#include <gtest/gtest.h>

#include "engine/graphics/camera.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/instance.h"
#include "engine/support/buffer.h"
#include "tests/common/graphics_fixture.h"

namespace {

// Checks the one-axis follow rule with a table of numbers, then drives whole cameras through the
// global camera table. A camera is created, has its fields or matrices changed, and is brought up
// to date by Update, Rebuild or a corner query before the results are read. What a camera needs
// from the game, such as the room size or the target's position, comes through CameraHooks, which
// some tests replace and put back by hand. One fixture just frees the cameras; the other also runs
// on the null device, so that the matrices and the view area set by Apply can be read back.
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

// A view at 100 with size 320 and border 32 leaves the target free between 132 and 388: 400 is 12
// past that and gives 112, 120 is 12 short and gives 88. A speed of -1 sets no limit. The room's
// far end has the last word: a view of 400 in a room of 300 ends at 300 - 400 = -100, not at 0.
// The lambda's names must be unique, and gtest takes only letters, digits and underscores in them.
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
        FollowCase{"SpeedZeroHolds", 100, 320, 200, 0, 360, 2000, 100},
        // A target near the room's left edge stops the view at 0.
        FollowCase{"ClampedAtTheRoomStart", 100, 320, 50, -1, 10, 2000, 0}),
    [](const ::testing::TestParamInfo<FollowCase>& info) { return info.param.name; });

class CameraTest : public ::testing::Test {
protected:
    // The camera table is global and outlives a test; leftovers would shift the ids, which tests
    // here expect to start at 0.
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
    // Camera 1 is made active first, to show that destroying the active camera also clears the
    // active one instead of leaving a stale pointer.
    Camera_SetActive(1);
    Camera_Destroy(1);
    EXPECT_EQ(Camera_Get(1), nullptr);
    EXPECT_EQ(Camera_GetActive(), nullptr);
    EXPECT_EQ(Camera_Get(2)->m_id, 2);
    EXPECT_EQ(Camera_Create()->m_id, 3);
    // Removal closes the gap: the table now holds ids 0, 2 and 3, so id 3 is at index 2. An id
    // must not be used as an index.
    EXPECT_EQ(Camera_FindIndex(3), 2);
    // Clear restarts the numbering at 0, which destroying a single camera does not.
    CameraManager_Clear();
    EXPECT_EQ(Camera_Get(0), nullptr);
    EXPECT_EQ(Camera_Create()->m_id, 0);
}

TEST_F(CameraTest, A2DCameraLooksAtItsCentre) {
    CCamera* c = Camera_CreateForView(0, 0, 640, 480, -1, -1, 0, 0, -1);
    EXPECT_TRUE(c->Is2D());
    // The view matrix moves the rectangle's centre to the origin, so its translation is minus 640
    // / 2 and minus 480 / 2.
    EXPECT_FLOAT_EQ(c->m_view[12], -320.0f);
    EXPECT_FLOAT_EQ(c->m_view[13], -240.0f);
    float corners[8];
    ASSERT_TRUE(CameraManager_GetViewCorners(c->m_id, corners));
    // Corners are stored as x, y pairs. The first is the left edge at y = 480, and the second
    // begins with the right edge at x = 640.
    EXPECT_NEAR(corners[0], 0.0f, 1e-3);
    EXPECT_NEAR(corners[1], 480.0f, 1e-3);
    EXPECT_NEAR(corners[2], 640.0f, 1e-3);
    EXPECT_FALSE(CameraManager_GetViewCorners(99, corners));
}

TEST_F(CameraTest, BuildsLookFromTheirEyeAndTheTestFor2DReadsBothMatrices) {
    CCamera* c = Camera_CreateForView(0, 0, 640, 480, -1, -1, 0, 0, -1);
    float view[16], proj[16];
    // The flat eye is 16000 away from the plane z = 0, about half the far distance of 32000, which
    // leaves room for depths on both sides of that plane.
    const float flatEye[3] = {320, 240, -16000}, at[3] = {320, 240, 0}, up[3] = {0, 1, 0};
    Matrix_LookAt(view, flatEye, at, up);
    Matrix_Ortho(proj, 640, 480, 1, 32000);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(c->m_view[i], view[i]) << i;
        EXPECT_FLOAT_EQ(c->m_proj[i], proj[i]) << i;
    }
    float position[3], look[3];
    c->GetPosition(position);
    c->GetLookDirection(look);
    EXPECT_NEAR(position[0], 320, 1e-2);
    EXPECT_NEAR(position[1], 240, 1e-2);
    // Floats near 16000 are about 0.001 apart, so z gets a wider tolerance than x and y.
    EXPECT_NEAR(position[2], -16000, 1e-1);
    EXPECT_NEAR(look[0], 0, 1e-6);
    EXPECT_NEAR(look[1], 0, 1e-6);
    EXPECT_NEAR(look[2], 1, 1e-6);

    // The perspective build stands back by the view's width.
    c->BuildView(320, 240);
    const float eye[3] = {320, 240, -640};
    Matrix_LookAt(view, eye, at, up);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(c->m_view[i], view[i]) << i;

    // A view that does not look straight along z is not 2D, whatever the
    // projection.
    float tilted[16];
    // Elements 2 and 6 are what world x and world y add to the view's z. They are set one at a
    // time, so each alone has to rule out 2D.
    Matrix_Identity(tilted);
    tilted[2] = 0.5f;
    // The orthographic matrix goes back in first. BuildView left a perspective projection, which
    // would make Is2D false by itself and hide the effect of the view matrix.
    c->SetProjMat(proj);
    c->SetViewMat(tilted);
    EXPECT_FALSE(c->Is2D());
    tilted[2] = 0;
    tilted[6] = 0.5f;
    c->SetViewMat(tilted);
    EXPECT_FALSE(c->Is2D());
}

TEST_F(CameraTest, CopyAndCloneTakeWhatEachKeeps) {
    CCamera* source = Camera_CreateForView(10, 20, 640, 480, 3, 4, 5, 6, 100001);
    source->m_angle = 30;
    source->m_beginScript = 1;
    source->m_endScript = 2;
    source->m_updateScript = 3;
    // The point is the rectangle's centre: 10 + 640 / 2 and 20 + 480 / 2.
    source->BuildView(330, 260);  // a perspective projection
    CCamera* clone = Camera_Clone(source->m_id);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->m_id, source->m_id);
    EXPECT_EQ(clone->m_beginScript, 1);
    EXPECT_EQ(clone->m_endScript, 2);
    EXPECT_EQ(clone->m_updateScript, 3);
    EXPECT_EQ(clone->m_target, 100001);
    EXPECT_EQ(clone->m_angle, 30.0f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(clone->m_proj[i], source->m_proj[i]) << i;
        EXPECT_EQ(clone->m_view[i], source->m_view[i]) << i;
    }

    // A copy takes the matrices, the rectangle and the angle only.
    CCamera* copy = Camera_Create();
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->m_angle, 30.0f);
    EXPECT_EQ(copy->m_viewX, 10.0f);
    EXPECT_EQ(copy->m_viewHeight, 480.0f);
    EXPECT_EQ(copy->m_invViewProj[5], source->m_invViewProj[5]);
    EXPECT_NE(copy->m_id, source->m_id);
    // The source has speed 3, target 100001 and update script 3. The copy still has the values a
    // new camera starts with.
    EXPECT_EQ(copy->m_speedX, 0.0f);
    EXPECT_EQ(copy->m_target, -1);
    EXPECT_EQ(copy->m_updateScript, -1);
}

TEST_F(CameraTest, AnUpdateScriptTakesThePlaceOfFollowing) {
    // Static, because a lambda without captures can't reach an ordinary local variable.
    static int s_runs = 0;
    // The hooks are global and the fixture does not restore them. The test uses EXPECT throughout,
    // since a failing ASSERT would return before the last line puts them back.
    CCameraHooks saved = CameraHooks;
    CameraHooks.runScript = [](int32_t, int32_t, CInstance*) { ++s_runs; };
    CameraHooks.targetPosition = [](int32_t, float* x, float* y) {
        *x = 1000;
        *y = 1000;
        return true;
    };
    CameraHooks.roomSize = [](int32_t* w, int32_t* h) {
        *w = *h = 4000;
        return true;
    };
    CCamera* c = Camera_CreateForView(0, 0, 640, 480, -1, -1, 0, 0, 100001);
    c->m_updateScript = 7;
    c->Update();
    EXPECT_EQ(s_runs, 1);
    EXPECT_EQ(c->m_viewX, 0.0f);
    c->m_updateScript = -1;
    c->Update();
    EXPECT_EQ(s_runs, 1);
    // With borders of 0 the view moves just far enough for its right edge to meet the target: 1000
    // - 640 = 360. The room of 4000 is too wide to clamp it.
    EXPECT_EQ(c->m_viewX, 1000.0f - 640);
    CameraHooks = saved;
}

TEST_F(CameraTest, ViewCornersAreThoseOfTheCameraBroughtUpToDate) {
    CCamera* c = Camera_CreateForView(0, 0, 640, 480, -1, -1, 0, 0, -1);
    c->m_viewX = 100;
    c->MarkDirty();
    float corners[8];
    // No Update comes before this: the query itself rebuilds a dirty camera and clears the mark,
    // so the x corners are 100 and 100 + 640.
    ASSERT_TRUE(CameraManager_GetViewCorners(c->m_id, corners));
    EXPECT_NEAR(corners[0], 100.0f, 1e-3);
    EXPECT_NEAR(corners[2], 740.0f, 1e-3);
    EXPECT_FALSE(c->IsDirty());
}

TEST_F(CameraTest, MovingMarksDirtyAndUpdateRebuilds) {
    CCamera* c = Camera_CreateForView(0, 0, 640, 480, -1, -1, 0, 0, -1);
    c->m_viewX = 100;
    c->MarkDirty();
    // MarkDirty leaves the matrix alone, so it still holds the old centre of 320. Update then
    // rebuilds it around 100 + 320 = 420.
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
    // Element 11 carries depth into w. It is 0 in an orthographic matrix, so any other value shows
    // that the rebuild kept the perspective.
    EXPECT_NE(c->m_proj[11], 0.0f);
}

TEST_F(CameraTest, ASingularMatrixStaysUninverted) {
    CCamera* c = Camera_Create();
    // A zero matrix has determinant 0. Dividing by it would fill the inverse with infinities or
    // NaN, and neither compares equal to 0.
    float zero[16] = {};
    c->SetViewMat(zero);
    for (float v : c->m_invView) EXPECT_EQ(v, 0.0f);
}

TEST_F(CameraTest, TheSaveBlockRestoresIdsAndKeepsTheNextId) {
    Camera_CreateForView(0, 0, 640, 480, 4, -1, 32, 0, 100005);
    Camera_Create();
    // This leaves a camera whose id, 1, differs from its index, 0, so a load that numbered cameras
    // by position would be caught.
    Camera_Destroy(0);
    IBuffer buffer(16, buffer_grow, 1);
    CameraManager_Serialise(&buffer);
    CameraManager_Clear();
    // Three creations bring the next id to 3. The load replaces these cameras but keeps that
    // count; continuing from the saved id would give 2.
    Camera_Create();
    Camera_Create();
    Camera_Create();
    // Writing leaves the position at the end of the block, so it has to go back to the start
    // before the load.
    buffer.Seek(0, 0);
    ASSERT_TRUE(CameraManager_Deserialise(&buffer));
    ASSERT_EQ(CameraManager.cameras.size(), 1u);
    EXPECT_EQ(CameraManager.cameras[0]->m_id, 1);
    EXPECT_EQ(Camera_Create()->m_id, 3);
}

TEST_F(CameraTest, ASavedIdOfMinusOneTakesTheNextIdAndLookupsStillFindEveryCamera) {
    Camera_Create();                        // 0
    CCamera* unnamed = Camera_Create();     // 1, saved as -1
    Camera_Create();                        // 2
    unnamed->m_id = -1;
    IBuffer buffer(16, buffer_grow, 1);
    CameraManager_Serialise(&buffer);
    CameraManager_Clear();
    for (int k = 0; k < 5; ++k) Camera_Create();  // next id 5
    buffer.Seek(0, 0);
    ASSERT_TRUE(CameraManager_Deserialise(&buffer));
    // In saved order the ids would now be 0, 5, 2. They no longer rise, yet each of them must be
    // found.
    for (int32_t id : {0, 2, 5}) {
        ASSERT_NE(Camera_Get(id), nullptr) << id;
        EXPECT_EQ(Camera_Get(id)->m_id, id);
    }
    EXPECT_EQ(Camera_Create()->m_id, 6);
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
    // Both loads failed, and the camera made at the start is still there with its speed of 4: a
    // bad block must be refused before the table is touched.
    ASSERT_EQ(CameraManager.cameras.size(), 1u);
    EXPECT_FLOAT_EQ(CameraManager.cameras[0]->m_speedX, 4.0f);
}

// Applying a camera loads its view as it is and its projection with y
// negated when drawing to the window; into a surface (orientation -1) the
// projection is loaded unchanged.
class CameraApplyTest : public NullDeviceTest {
protected:
    void TearDown() override {
        // The test's loop ends with orientation -1, which is global and would carry over into
        // later tests.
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
            // Elements 1, 5, 9 and 13 produce the projected y; negating those four mirrors the
            // picture vertically and leaves x, depth and w alone.
            const bool flipped = orientation != -1 && i % 4 == 1;
            EXPECT_EQ(projection[i], flipped ? -c->m_proj[i] : c->m_proj[i]) << i;
        }
        // Guards the comparison above: -0 equals 0, so a y column of zeros would pass whether it
        // was flipped or not.
        EXPECT_NE(c->m_proj[5], 0.0f);
    }
}

// The view area a camera records: its rectangle and angle from the inverse
// matrices (angles on both sides of 180 told apart), or the whole room for a
// perspective camera.
TEST_F(CameraApplyTest, TheViewAreaComesFromTheMatricesOrTheRoom) {
    CCameraHooks saved = CameraHooks;
    CameraHooks.roomSize = [](int32_t* w, int32_t* h) {
        *w = 300;
        *h = 200;
        return true;
    };
    // 30 and 300 give area angles of 330 and 60, one on each side of 180. A cosine alone could not
    // tell 330 from 30. Angle 0 must come back as 0, not 360.
    for (const float angle : {0.0f, 30.0f, 300.0f}) {
        SCOPED_TRACE(angle);
        CCamera* c = Camera_CreateForView(10, 20, 640, 480, -1, -1, 0, 0, -1);
        c->m_angle = angle;
        // Setting the angle does not change the matrices, and the area is read from them, so the
        // camera is rebuilt before Apply.
        c->Rebuild();
        c->Apply();
        EXPECT_NEAR(Viewport.areaX, 10, 1e-2);
        EXPECT_NEAR(Viewport.areaY, 20, 1e-2);
        EXPECT_NEAR(Viewport.areaWidth, 640, 1e-2);
        EXPECT_NEAR(Viewport.areaHeight, 480, 1e-2);
        // The up row of the inverse turns the other way: a camera turned
        // by a shows the area turned by 360 - a.
        EXPECT_NEAR(Viewport.areaAngle, angle == 0 ? 0 : 360 - angle, 1e-2);
    }
    CCamera* c = Camera_CreateForView(10, 20, 640, 480, -1, -1, 0, 0, -1);
    c->BuildView(330, 260);
    c->Apply();
    EXPECT_EQ(Viewport.areaX, 0.0f);
    EXPECT_EQ(Viewport.areaWidth, 300.0f);
    EXPECT_EQ(Viewport.areaHeight, 200.0f);
    EXPECT_EQ(Viewport.areaAngle, 0.0f);
    CameraHooks = saved;
}

}  // namespace
