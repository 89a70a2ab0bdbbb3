// The collision phase in a running game (Runner_Main with null video and
// audio and the virtual clock): a moving instance runs into a solid one, in
// tree mode and in pairwise mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/frame_loop.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"
#include "tests/common/loader_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class CollisionPhaseTest : public GameTest, public ::testing::WithParamInterface<bool> {
protected:
    int Run(int steps) {
        const std::string path = temp.File("game.ios");
        std::string error;
        EXPECT_TRUE(game.file.WriteTo(path, &error)) << error;
        return game.RunMain({"tessrift", "-game", path, "--video=null", "--audio=null",
                             "--clock=virtual", "--no-splash",
                             "--max-steps=" + std::to_string(steps)});
    }
};

// Two 16 x 16 sprites: the mover starts at x 0 with hspeed 4, the solid wall
// stands at x 30. After the motion of step k (0-based) the mover is at
// 4 (k + 1); its box (x .. x + 15) first reaches the wall's (30 .. 45) at
// x 16, in step 3, and the solid rule puts it back to 12 before the events.
TEST_P(CollisionPhaseTest, AMoverHittingASolidInstanceIsHeldAtItsPreviousPosition) {
    if (GetParam()) game.file.options.flags |= vtwriter::option_bit::kCollisionTree;
    const int sprite = game.file.AddSolidSprite("spr_block", 16, 16, 255, 255, 255);
    const int wall = game.file.AddObject("obj_wall", -1, sprite);
    game.file.objects[wall]->solid = true;
    const int mover = game.file.AddObject("obj_mover", -1, sprite);
    game.On(mover, EVENT_CREATE, 0, "", [](CInstance* self) { self->SetHSpeed(4); });
    game.On(mover, EVENT_COLLISION, wall, "", [](CInstance* self) {
        EventLog_Add("hit at step " + StepNumber() + " x " + std::to_string(self->i_x));
    });
    game.On(mover, EVENT_STEP, EVENT_STEP_END, "", [](CInstance* self) {
        EventLog_Add("end of step " + StepNumber() + " x " + std::to_string(self->i_x));
    });
    const int room = game.file.AddRoom("rm_a", 200, 100);
    game.Place(room, mover, 0, 40);
    game.Place(room, wall, 30, 40);

    EXPECT_EQ(Run(6), 0);
    EXPECT_EQ(EventLog(), (Lines{"end of step 0 x 4.000000", "end of step 1 x 8.000000",
                                 "end of step 2 x 12.000000", "hit at step 3 x 12.000000",
                                 "end of step 3 x 12.000000", "hit at step 4 x 12.000000",
                                 "end of step 4 x 12.000000", "hit at step 5 x 12.000000",
                                 "end of step 5 x 12.000000"}));
    EXPECT_EQ(Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, CollisionPhaseTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Tree") : std::string("Pairwise");
                         });

}  // namespace
