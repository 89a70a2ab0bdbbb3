// camera_* and view_*: their registration order, defaults, the matrices they
// hand out and the handling of wrong counts, unknown ids and view numbers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/builtins/graphic/camera_builtins.h"
#include "engine/graphics/camera.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/error_recording.h"

namespace {

// Runs the camera and view built-ins through their table entries and checks ids, defaults,
// matrices and refusals. Arguments go straight to the function with null instances, so a wrong
// count is judged by the built-in itself. Cameras and the current room are global state: SetUp
// empties the camera list, which makes the first id 0, and TearDown clears both again.
class CameraBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        GR_Camera_Register_Builtins();
        CameraManager_FreeAll();
    }
    void TearDown() override {
        // The view test points this at a room on its own stack, which is gone by now, so it is
        // cleared before the rest of the teardown.
        RunRooms.current = nullptr;
        CameraManager_FreeAll();
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
    static RValue CallValue(const char* name, std::vector<RValue> args = {}) {
        int32_t index = -1;
        EXPECT_TRUE(FindBuiltinFunction(name, &index)) << name;
        const BuiltinFunctionEntry* entry = GetBuiltinFunctionEntry(index);
        RValue result;
        if (entry)
            entry->function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result;
    }
    static double Call(const char* name, std::vector<RValue> args = {}) {
        RValue r = CallValue(name, std::move(args));
        // The number is copied out before Free releases whatever the result holds.
        const double v = r.val;
        r.Free();
        return v;
    }
    static RValue R(double v) { return RValue::Real(v); }
};

TEST_F(CameraBuiltins, FortySevenInTheirOrder) {
    const char* name = nullptr;
    ASSERT_TRUE(GetBuiltinFunctionInfo(0, &name, nullptr, nullptr, nullptr));
    EXPECT_STREQ(name, "camera_create");
    // Finding view_get_camera at 33 fixes how many names precede it; success at 46 and failure at
    // 47 fix the total.
    ASSERT_TRUE(GetBuiltinFunctionInfo(33, &name, nullptr, nullptr, nullptr));
    EXPECT_STREQ(name, "view_get_camera");
    ASSERT_TRUE(GetBuiltinFunctionInfo(46, &name, nullptr, nullptr, nullptr));
    EXPECT_STREQ(name, "view_set_surface_id");
    EXPECT_FALSE(GetBuiltinFunctionInfo(47, &name, nullptr, nullptr, nullptr));
}

TEST_F(CameraBuiltins, AWrongCountCreatesNothing) {
    EXPECT_EQ(Call("camera_create", {R(1)}), -1);
    EXPECT_EQ(Call("camera_create_view", {R(0), R(0), R(640)}), -1);
    // Id 0 shows that the two refused calls above used up no id.
    EXPECT_EQ(Call("camera_create"), 0);
    EXPECT_EQ(Call("camera_get_view_x", {R(0), R(1)}), -1);
    // An id that was never created answers -1, the same as a wrong count.
    EXPECT_EQ(Call("camera_get_view_x", {R(7)}), -1);
}

TEST_F(CameraBuiltins, CreateViewTakesItsDefaults) {
    const double id = Call("camera_create_view", {R(0), R(0), R(640), R(480)});
    EXPECT_EQ(Call("camera_get_view_speed_x", {R(id)}), -1);
    EXPECT_EQ(Call("camera_get_view_speed_y", {R(id)}), -1);
    EXPECT_EQ(Call("camera_get_view_border_x", {R(id)}), 0);
    EXPECT_EQ(Call("camera_get_view_target", {R(id)}), -1);
    EXPECT_EQ(Call("camera_get_view_angle", {R(id)}), 0);
    // camera_create's speed is 0: it does not move when following.
    EXPECT_EQ(Call("camera_get_view_speed_x", {R(Call("camera_create"))}), 0);
}

TEST_F(CameraBuiltins, TheViewMatrixWaitsForARebuild) {
    const double id = Call("camera_create_view", {R(0), R(0), R(640), R(480)});
    // Fetches the matrix anew on each call, so it shows the camera's present state. A result
    // without 16 elements reads as 0, which fails the checks below.
    auto entry = [&](int i) {
        RValue m = CallValue("camera_get_view_mat", {R(id)});
        EXPECT_TRUE(m.IsArray());
        const ArrayRow* row = ArrayRowAt(m.pArray, 0);
        const double v = row && row->m_Length == 16 ? row->m_Elements[i].val : 0.0;
        m.Free();
        return v;
    };
    // Elements 12 and 13 hold the negated centre of the view: -(0 + 640 / 2) and -(0 + 480 / 2).
    EXPECT_NEAR(entry(12), -320, 1e-3);
    EXPECT_NEAR(entry(13), -240, 1e-3);
    Call("camera_set_view_pos", {R(id), R(100), R(0)});
    // Moving the view leaves the matrix as it was; camera_apply rebuilds it, and the centre is
    // then 100 + 320 = 420.
    EXPECT_NEAR(entry(12), -320, 1e-3);
    Call("camera_apply", {R(id)});
    EXPECT_NEAR(entry(12), -420, 1e-3);
}

TEST_F(CameraBuiltins, SetMatRejectsABadArray) {
    const double id = Call("camera_create");
    Call("camera_set_view_mat", {R(id), R(3)});
    EXPECT_TRUE(Raised("camera_set_view_mat() - array invalid"));
}

TEST_F(CameraBuiltins, SetDefaultNeedsAnExistingCamera) {
    Camera_CreateDefault();
    const double first = Call("camera_get_default");
    // No camera has id 55, so the default must stay as it was.
    Call("camera_set_default", {R(55)});
    EXPECT_EQ(Call("camera_get_default"), first);
    const double other = Call("camera_create");
    Call("camera_set_default", {R(other)});
    EXPECT_EQ(Call("camera_get_default"), other);
}

TEST_F(CameraBuiltins, ViewNumbersOutsideTheSlotsAddressViewZero) {
    CRoom room;
    RunRooms.current = &room;
    // The value is rounded, not cut: 12.6 reads back as 13. It is written to view 0 and read
    // through view 9, which falls back to view 0.
    Call("view_set_xport", {R(0), R(12.6)});
    EXPECT_EQ(Call("view_get_xport", {R(9)}), 13);
    Call("view_set_visible", {R(-3), R(1)});
    EXPECT_EQ(Call("view_get_visible", {R(0)}), 1);
    // View 2 is a valid slot and keeps its own value. Camera 4 was never created, so the id is
    // stored without a check that it exists.
    Call("view_set_camera", {R(2), R(4)});
    EXPECT_EQ(Call("view_get_camera", {R(2)}), 4);
}

}  // namespace
