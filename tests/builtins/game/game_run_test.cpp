// A headless run (the runner in process: null video and audio, virtual clock)
// of a fixture game whose compiled events make, destroy and change instances
// and move between rooms through the Game family's built-ins, called by name
// through the table as compiled code calls them. The log shows the instance
// ids each built-in dealt with and the order of the rooms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/event_info.h"
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"

namespace {

// The game's objects, as its compiled code names them.
enum : int {
    kRunSpawner = 0,
    kRunBullet = 1,
    kRunRock = 2,
    kRunKeeper = 3,
};

// Name records of the built-ins the compiled events call; bound at load.
CompiledFunctionRef g_runInstanceCreate;
CompiledFunctionRef g_runInstanceDestroy;
CompiledFunctionRef g_runInstanceChange;
CompiledFunctionRef g_runInstanceCopy;
CompiledFunctionRef g_runRoomGotoNext;
CompiledFunctionRef g_runRoomGoto;
CompiledFunctionRef g_runGameEnd;

int g_keeperSteps = 0;

std::string RunText(const RValue& v) {
    return std::to_string(static_cast<int64_t>(v.val));
}

// obj_spawner, step: two bullets; the first destroyed, the second changed
// into a rock (with events) from inside a with statement; a copy of itself
// without events; then the next room.
void vtl_Object_obj_spawner_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame("vtl_Object_obj_spawner_Step_0");
    RValue first, second, copy, ignored;
    frame.SetLine(1);
    CallBuiltin(g_runInstanceCreate, self, other, first, RValue::Real(16), RValue::Real(16),
                RValue::Real(kRunBullet));
    frame.SetLine(2);
    CallBuiltin(g_runInstanceCreate, self, other, second, RValue::Real(32), RValue::Real(16),
                RValue::Real(kRunBullet));
    frame.SetLine(3);
    CallBuiltin(g_runInstanceDestroy, self, other, ignored, first);
    frame.SetLine(4);
    for (WithStatement with(self, other, static_cast<int32_t>(second.val)); with.More();
         with.Next()) {
        frame.SetLine(5);
        CallBuiltin(g_runInstanceChange, self, other, ignored, RValue::Real(kRunRock),
                    RValue::Real(1));
    }
    frame.SetLine(6);
    CallBuiltin(g_runInstanceCopy, self, other, copy, RValue::Real(0));
    EventLog_Add("spawner made " + RunText(first) + " " + RunText(second) + " copy " +
                 RunText(copy));
    frame.SetLine(7);
    CallBuiltin(g_runRoomGotoNext, self, other, ignored);
}

// obj_keeper, step: a bullet, then the room again (a restart); at the second
// entry's step, the game's end.
void vtl_Object_obj_keeper_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame("vtl_Object_obj_keeper_Step_0");
    RValue made, ignored;
    if (++g_keeperSteps == 1) {
        frame.SetLine(1);
        CallBuiltin(g_runInstanceCreate, self, other, made, RValue::Real(0), RValue::Real(0),
                    RValue::Real(kRunBullet));
        EventLog_Add("keeper made " + RunText(made));
        frame.SetLine(2);
        CallBuiltin(g_runRoomGoto, self, other, ignored, RValue::Real(RunState.room));
    } else {
        frame.SetLine(4);
        CallBuiltin(g_runGameEnd, self, other, ignored);
    }
}

class GameRunTest : public GameTest {};

TEST_F(GameRunTest, CompiledEventsMakeDestroyAndChangeInstancesAndMoveOn) {
    g_runInstanceCreate = {"instance_create", 0};
    g_runInstanceDestroy = {"instance_destroy", 0};
    g_runInstanceChange = {"instance_change", 0};
    g_runInstanceCopy = {"instance_copy", 0};
    g_runRoomGotoNext = {"room_goto_next", 0};
    g_runRoomGoto = {"room_goto", 0};
    g_runGameEnd = {"game_end", 0};
    g_keeperSteps = 0;
    game.functionRefs = {&g_runInstanceCreate, &g_runInstanceDestroy, &g_runInstanceChange,
                         &g_runInstanceCopy,   &g_runRoomGotoNext,    &g_runRoomGoto,
                         &g_runGameEnd};

    ASSERT_EQ(game.AddObject("obj_spawner"), kRunSpawner);
    ASSERT_EQ(game.AddObject("obj_bullet"), kRunBullet);
    ASSERT_EQ(game.AddObject("obj_rock"), kRunRock);
    ASSERT_EQ(game.AddObject("obj_keeper"), kRunKeeper);
    game.On(kRunSpawner, EVENT_CREATE, 0, "spawner create");
    game.AddEvent(kRunSpawner, EVENT_STEP, EVENT_STEP_NORMAL, vtl_Object_obj_spawner_Step_0);
    game.On(kRunSpawner, EVENT_OTHER, EVENT_OTHER_ROOM_END, "spawner room_end");
    game.On(kRunBullet, EVENT_CREATE, 0, "bullet create");
    game.On(kRunBullet, EVENT_DESTROY, 0, "bullet destroy");
    game.On(kRunBullet, EVENT_CLEANUP, 0, "bullet cleanup");
    game.On(kRunBullet, EVENT_OTHER, EVENT_OTHER_ROOM_END, "bullet room_end");
    game.On(kRunRock, EVENT_CREATE, 0, "rock create");
    game.On(kRunRock, EVENT_OTHER, EVENT_OTHER_ROOM_END, "rock room_end");
    game.On(kRunKeeper, EVENT_CREATE, 0, "keeper create");
    game.AddEvent(kRunKeeper, EVENT_STEP, EVENT_STEP_NORMAL, vtl_Object_obj_keeper_Step_0);
    game.On(kRunKeeper, EVENT_OTHER, EVENT_OTHER_GAME_END, "keeper game_end");
    const int first = game.file.AddRoom("rm_first");
    const int second = game.file.AddRoom("rm_second");
    game.Place(first, kRunSpawner, 0, 0);
    game.Place(second, kRunKeeper, 0, 0);
    for (const int room : {first, second}) {
        game.RoomCode(room, "",
                      [](CInstance*) { EventLog_Add("room " + std::to_string(RunState.room)); });
    }

    const std::string path = temp.File("game.ios");
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(path, &error)) << error;
    EXPECT_EQ(game.RunMain({"tessrift", "-game", path, "--video=null", "--audio=null",
                            "--clock=virtual", "--no-splash", "--max-steps=10"}),
              0);
    EXPECT_EQ(
        EventLog(),
        (std::vector<std::string>{
            "spawner create 100001", "room 0",
            // The first step: ids go on from the placed instances'.
            "bullet create 100003", "bullet create 100004", "bullet destroy 100003",
            "bullet cleanup 100003", "bullet destroy 100004", "bullet cleanup 100004",
            "rock create 100004", "spawner made 100003 100004 copy 100005",
            "spawner room_end 100001", "rock room_end 100004", "spawner room_end 100005",
            // The second room, entered, then restarted by room_goto of itself.
            "keeper create 100002", "room 1", "bullet create 100006", "keeper made 100006",
            "bullet room_end 100006", "keeper create 100002", "room 1", "keeper game_end 100002"}));
    EXPECT_EQ(Errors(), "");
}

}  // namespace
