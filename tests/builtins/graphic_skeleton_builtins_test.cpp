// Skeleton built-ins without a skeleton runtime: each takes the road of an
// instance without a skeleton or a sprite that is not a skeleton sprite,
// and answers that road's result. Also the corner-id switch registered
// beside the sprite names: the corners of a quad told apart in the low bits
// of red and blue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/graphic_builtins.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/device.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "tests/common/batch_capture.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"

namespace {

// Registers the graphic built-ins on a null device for each test and calls them by name through
// the table. The base sets up the device first and tears it down last, and the table is emptied
// before it is filled.
class SkeletonBuiltins : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
    }
    void TearDown() override {
        // The switch lives on the shared device and the corner test only turns it on, so it is put
        // back here, even when an ASSERT ended that test early.
        GraphicsDevice.cornerIds = false;
        FreeBuiltinFunctions();
        NullDeviceTest::TearDown();
    }
    // Text passes one instance in both instance positions and compares results as text, so that an
    // empty string and a 0 stay apart.
    std::string Text(CInstance* self, const char* name, std::vector<RValue> args = {}) {
        return ResultText(CallBuiltinAs(self, self, name, std::move(args)));
    }
};

TEST_F(SkeletonBuiltins, WithoutASkeletonEachGivesItsFailureResult) {
    CInstance self{0, 0, 100001, -1, false};
    // Any value but 0 would do: a restarted animation would show as a changed index at the end.
    self.i_imageindex = 3;
    struct Row {
        const char* name;
        std::vector<RValue> args;
        const char* result;
    };
    // The failure result differs from row to row: skeleton_animation_set answers 0, its _ext form
    // -1, and the getters of names an empty string.
    const Row rows[] = {
        {"skeleton_animation_set", {S("walk")}, "0"},
        {"skeleton_animation_get", {}, ""},
        {"skeleton_animation_get_ext", {N(1)}, ""},
        {"skeleton_animation_mix", {S("a"), S("b"), N(0.5)}, "-1"},
        {"skeleton_animation_set_ext", {S("walk"), N(0)}, "-1"},
        {"skeleton_animation_get_duration", {S("walk")}, "0"},
        {"skeleton_animation_get_frame", {N(0)}, "-1"},
        {"skeleton_skin_get", {}, ""},
        {"skeleton_attachment_set", {S("slot"), N(3)}, "-1"},
        {"skeleton_attachment_get", {S("slot")}, ""},
        {"skeleton_attachment_create", {S("a")}, "-1"},
        {"skeleton_bone_data_get", {S("root"), N(0)}, "-1"},
        {"draw_skeleton", {N(-1)}, "-1"},
        {"draw_skeleton_instance", {N(100001)}, "-1"},
        {"skeleton_get_num_bounds", {}, "0"},
    };
    for (const Row& r : rows) EXPECT_EQ(Text(&self, r.name, r.args), r.result) << r.name;
    // Nothing restarted the instance's animation.
    EXPECT_EQ(self.i_imageindex, 3);
    const RValue minmax = CallBuiltinAs(&self, &self, "skeleton_get_minmax");
    // An ASSERT, because the next line goes through pArray.
    ASSERT_TRUE(minmax.IsArray());
    EXPECT_EQ(minmax.pArray->m_Rows[0].m_Length, 4);
    const RValue bounds = CallBuiltinAs(&self, &self, "skeleton_get_bounds", {N(0)});
    ASSERT_TRUE(bounds.IsArray());
    ASSERT_EQ(bounds.pArray->m_Rows[0].m_Length, 2);
    EXPECT_EQ(bounds.pArray->m_Rows[0].m_Elements[0].val, 0);
    EXPECT_EQ(ResultText(bounds.pArray->m_Rows[0].m_Elements[1]), "");
    // These built-ins fail through their result alone; the list functions in the next test also
    // raise an error.
    EXPECT_FALSE(Error_Occurred());
}

TEST_F(SkeletonBuiltins, ListsReportASpriteThatIsNoSkeleton) {
    const int32_t sprite = Sprite_AddNew();
    // The message is spelled out in each row because it can't be built from the name:
    // skeleton_slot_data reports as skeleton_slot_map.
    const struct {
        const char* name;
        const char* message;
    } rows[] = {
        {"skeleton_animation_list", "skeleton_animation_list: Sprite is not a Skeleton"},
        {"skeleton_skin_list", "skeleton_skin_list: Sprite is not a Skeleton"},
        {"skeleton_slot_data", "skeleton_slot_map: Sprite is not a Skeleton"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(CallBuiltin(r.name, {N(sprite), N(0)}).val, -1) << r.name;
        EXPECT_TRUE(Raised(r.message)) << r.name;
    }
}

TEST_F(SkeletonBuiltins, CornerIdsMarkEachCornerInRedAndBlue) {
    const int32_t page = GR_Texture_Create(8, 8, false, 0, 4);
    ZKTPageEntry entry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(page)};
    const int32_t index = Sprite_AddNew();
    CSprite* s = Sprite_Data(index);
    s->m_numb = 1;
    s->m_width = s->m_height = 8;
    s->m_boundingRadius = 12;
    // The sprite holds the address of a local, so it may be drawn only while this test runs.
    s->m_ppTPE = {&entry};
    // The 8 by 8 sprite drawn at 10, 10 ends at 18, well inside this area.
    Viewport.cull = {0, 0, 100, 100};
    BatchCapture capture;
    CallBuiltin("shader_enable_corner_id", {N(1)});
    CallBuiltin("draw_sprite", {N(index), N(0), N(10), N(10)});
    const auto draws = capture.Take();
    ASSERT_EQ(draws.size(), 1u);
    // Two triangles make six vertices for four corners, so two vertices repeat a corner and are
    // not checked.
    ASSERT_EQ(draws[0].vertices.size(), 6u);
    // Top-left, top-right, bottom-right, -, bottom-left: red bit 0, blue bit 16.
    EXPECT_EQ(draws[0].vertices[0].colour & 0x10001u, 0x00000u);
    // The mask drops the rest of the colour. With blue as the high bit the corners count 0, 1, 2,
    // 3 clockwise from the top left.
    EXPECT_EQ(draws[0].vertices[1].colour & 0x10001u, 0x00001u);
    EXPECT_EQ(draws[0].vertices[2].colour & 0x10001u, 0x10000u);
    EXPECT_EQ(draws[0].vertices[4].colour & 0x10001u, 0x10001u);
    Viewport = CViewport{};
}

}  // namespace
