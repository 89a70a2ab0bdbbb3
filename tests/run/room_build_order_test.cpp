// The order in which a room built from its template runs its codes, on a
// small writer-made room: each instance's creation code right after its own
// create event, the room's code after the destroyed instances have left, a
// block created by an instance code getting the room start event, and a
// removed instance getting none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"

namespace {

using Lines = std::vector<std::string>;

class RoomBuildOrderTest : public GameTest {
protected:
    int Run() {
        const std::string path = temp.File("game.ios");
        std::string error;
        EXPECT_TRUE(game.file.WriteTo(path, &error)) << error;
        return game.RunMain({"tessrift", "-game", path, "--video=null", "--audio=null",
                             "--clock=virtual", "--no-splash", "--max-steps=1"});
    }
};

int s_prop = 0, s_block = 0;

}  // namespace

TEST_F(RoomBuildOrderTest, CodesRunAfterCreateAndTheRoomCodeAfterTheRemovals) {
    s_prop = game.file.AddObject("obj_prop");
    s_block = game.file.AddObject("obj_block");
    game.On(s_prop, EVENT_CREATE, 0, "prop_create");
    game.On(s_prop, EVENT_DESTROY, 0, "prop_destroy");
    game.On(s_prop, EVENT_OTHER, EVENT_OTHER_ROOM_START, "prop_room_start");
    game.On(s_block, EVENT_CREATE, 0, "", [](CInstance* self) {
        EventLog_Add("block_create at " + std::to_string(int(self->i_x)) + "," +
                     std::to_string(int(self->i_y)));
    });
    game.On(s_block, EVENT_OTHER, EVENT_OTHER_ROOM_START, "block_room_start");
    const int room = game.file.AddRoom("rm_small");
    // The first prop is walled off by its code (destroyed, then a block in
    // its place); the second only logs.
    game.Place(room, s_prop, 64, 96, "prop_code", [](CInstance* self) {
        Command_InstanceDestroy(self);
        Command_InstanceCreate(s_block, self->i_x, self->i_y);
    });
    game.Place(room, s_prop, 128, 96, "prop_code");
    game.RoomCode(room, "", [](CInstance*) {
        EventLog_Add("room_code sees " + std::to_string(Object_Data(s_prop)->m_Instances.count) +
                     " prop(s)");
    });

    EXPECT_EQ(Run(), 0);
    // The placed props are 100001 and 100002; the block takes the next id.
    EXPECT_EQ(EventLog(), (Lines{"prop_create 100001", "prop_code 100001", "prop_destroy 100001",
                                 "block_create at 64,96", "prop_create 100002", "prop_code 100002",
                                 "room_code sees 1 prop(s)", "prop_room_start 100002",
                                 "block_room_start 100003"}));
}
