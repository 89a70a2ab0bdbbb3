// What the Game family's golden lists cannot show: with a data file whose
// rooms are built from layers, instance_create is not in the table, but its
// typed form still makes instances (on a layer of the room).
#include <gtest/gtest.h>

#include "engine/builtins/common/typed_forms.h"
#include "engine/builtins/game/game_builtins.h"
#include "engine/room/room_table.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

class GameRegistration : public RecordErrorsTest {
protected:
    void TearDown() override {
        Header_SetSecondGeneration(false);
        game.Reset();
        RecordErrorsTest::TearDown();
    }

    FixtureGame game;
};

TEST_F(GameRegistration, TheLayerFormatLeavesOutInstanceCreateButNotItsTypedForm) {
    const int object = game.AddObject("obj_a");
    ASSERT_TRUE(game.Load());
    Header_SetSecondGeneration(true);
    FreeBuiltinFunctions();
    InitGameFunctions();
    int32_t index = -1;
    EXPECT_FALSE(FindBuiltinFunction("instance_create", &index));
    EXPECT_TRUE(FindBuiltinFunction("instance_create_depth", &index));

    Room_SetLastInstanceId(INSTANCE_ID_FIRST);
    const CInstance* made = Instance_FindById(instance_create_direct(object, 3, 4));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->i_x, 3.0f);
    EXPECT_TRUE(made->i_onlayer);
    EXPECT_EQ(Errors(), "");
}

}  // namespace
