// The runner playing writer-made games in process (Runner_Main with the
// fixture game's link record, null video and audio, virtual clock): the
// order of the events the game's compiled functions log.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/runner_load.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/window_state.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/room_commands.h"
#include "engine/run/run_state.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/random.h"
#include "engine/runtime/timing.h"
#include "engine/script/event_info.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/support/async_requests.h"
#include "platform/http/http_client.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_window_recorder.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"
#include "tests/common/loader_fixture.h"
#include "tests/common/prepared_games.h"

namespace {

using Lines = std::vector<std::string>;

class FrameLoopTest : public GameTest {
protected:
    // Plays the game's data file; returns the runner's exit status.
    int Run(std::vector<std::string> options) {
        const std::string path = temp.File("game.ios");
        std::string error;
        EXPECT_TRUE(game.file.WriteTo(path, &error)) << error;
        std::vector<std::string> args = {"tessrift",     "-game",        path,
                                         "--video=null", "--audio=null", "--clock=virtual",
                                         "--no-splash"};
        args.insert(args.end(), options.begin(), options.end());
        return game.RunMain(args);
    }
};

}  // namespace

TEST_F(FrameLoopTest, RoomIsBuiltInOrderAndTheGameEndsInOrder) {
    ASSERT_TRUE(FixtureGame_Make("build_order", &game));
    // Only the log console's lines are captured: the debug console writes to
    // the "-output" file, and none is named.
    Console_Reset();
    Console_SetSilent(true);
    Console_SetDebugOutputFile(temp.File("console.log").c_str());
    // No step runs: the first room is built, then the step limit ends the
    // game as closing the window does. obj_b is persistent.
    EXPECT_EQ(Run({"--max-steps=0"}), 0);
    EXPECT_EQ(EventLog(),
              (Lines{"precreate 100001", "precreate_code 100001", "create 100001",
                     "creation_code 100001", "precreate 100002", "create 100002",
                     "creation_code 100002", "game_start 100001", "game_start 100002",
                     "room_code 0", "room_start 100001", "room_start 100002", "room_end 100001",
                     "room_end 100002", "cleanup 100002", "game_end 100001", "game_end 100002"}));
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(CountLines("Entering main loop."), 1);
}

TEST_F(FrameLoopTest, RoomGotoInBeginStepEndsTheStep) {
    const int a = game.file.AddObject("obj_a");
    const int b = game.file.AddObject("obj_b");
    game.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "begin", [](CInstance*) { Command_RoomGoto(1); });
    game.On(a, EVENT_ALARM, 0, "alarm");
    game.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "step");
    game.On(a, EVENT_STEP, EVENT_STEP_END, "end_step");
    game.On(a, EVENT_OTHER, EVENT_OTHER_ROOM_START, "a_room_start",
            [](CInstance* self) { self->SetAlarm(0, 1); });
    game.On(a, EVENT_OTHER, EVENT_OTHER_ROOM_END, "a_room_end");
    game.On(b, EVENT_OTHER, EVENT_OTHER_ROOM_START, "b_room_start");
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);
    game.Place(game.file.AddRoom("rm_b"), b, 0, 0);

    EXPECT_EQ(Run({"--max-steps=1"}), 0);
    // The alarm would have fired in this step; nothing after begin step runs.
    EXPECT_EQ(EventLog(), (Lines{"a_room_start 100001", "begin 100001", "a_room_end 100001",
                                 "b_room_start 100002"}));
}

TEST_F(FrameLoopTest, RoomGotoInTheFirstRoomStartSwitchesBeforeAnyStep) {
    const int a = game.file.AddObject("obj_a");
    const int b = game.file.AddObject("obj_b");
    game.On(a, EVENT_OTHER, EVENT_OTHER_ROOM_START, "a_room_start",
            [](CInstance*) { Command_RoomGoto(1); });
    game.On(a, EVENT_OTHER, EVENT_OTHER_ROOM_END, "a_room_end");
    game.On(b, EVENT_OTHER, EVENT_OTHER_GAME_START, "b_game_start");
    game.On(b, EVENT_OTHER, EVENT_OTHER_ROOM_START, "b_room_start");
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);
    game.Place(game.file.AddRoom("rm_b"), b, 0, 0);

    EXPECT_EQ(Run({"--max-steps=0"}), 0);
    // Game start belongs to the first room only.
    EXPECT_EQ(EventLog(),
              (Lines{"a_room_start 100001", "a_room_end 100001", "b_room_start 100002"}));
}

TEST_F(FrameLoopTest, PersistentInstanceKeepsItsIdAndStateAcrossRooms) {
    const int p = game.file.AddObject("obj_p");
    game.file.objects[p]->persistent = true;
    const int n = game.file.AddObject("obj_n");
    int begins = 0;
    game.On(p, EVENT_CREATE, 0, "p_create", [](CInstance* self) { self->SetPosition(7, 0); });
    game.On(p, EVENT_STEP, EVENT_STEP_BEGIN, "", [&begins](CInstance* self) {
        ++begins;
        if (begins == 1) Command_RoomGoto(1);
        if (begins == 2) {
            self->SetPosition(self->i_x + 1, 0);
            Command_RoomGoto(0);
        }
        if (begins == 3) {
            int same = 0;
            for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext)
                same += i->i_id == self->i_id;
            EventLog_Add("instances with the id: " + std::to_string(same));
        }
    });
    game.On(p, EVENT_OTHER, EVENT_OTHER_ROOM_START, "", [](CInstance* self) {
        EventLog_Add("p in room " + std::to_string(RunState.room) + " id " +
                     std::to_string(self->i_id) + " x " + std::to_string(int(self->i_x)));
    });
    game.On(n, EVENT_CREATE, 0, "n_create");
    const int roomA = game.file.AddRoom("rm_a");
    game.file.AddRoom("rm_b");
    game.Place(roomA, p, 0, 0);
    game.Place(roomA, n, 0, 0);

    EXPECT_EQ(Run({"--max-steps=3"}), 0);
    // Back in the fresh room A the template's instance with the carried id
    // takes the carried state and gets no creation events of its own.
    EXPECT_EQ(EventLog(), (Lines{"p_create 100001", "n_create 100002", "p in room 0 id 100001 x 7",
                                 "p in room 1 id 100001 x 7", "n_create 100002",
                                 "p in room 0 id 100001 x 8", "instances with the id: 1"}));
}

TEST_F(FrameLoopTest, PersistentRoomEnteredAgainGetsOnlyRoomStart) {
    const int a = game.file.AddObject("obj_a");
    const int c = game.file.AddObject("obj_c");
    game.On(a, EVENT_CREATE, 0, "a_create");
    game.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "", [](CInstance* self) {
        if (self->i_x == 0) {
            self->SetPosition(50, 0);
            Command_RoomGoto(1);
        }
    });
    game.On(a, EVENT_OTHER, EVENT_OTHER_ROOM_START, "", [](CInstance* self) {
        EventLog_Add("a_room_start x " + std::to_string(int(self->i_x)));
    });
    game.On(a, EVENT_OTHER, EVENT_OTHER_ROOM_END, "a_room_end");
    game.On(c, EVENT_CREATE, 0, "c_create");
    game.On(c, EVENT_STEP, EVENT_STEP_BEGIN, "c_begin", [](CInstance*) { Command_RoomGoto(0); });
    const int roomA = game.file.AddRoom("rm_a");
    game.file.rooms[roomA]->persistent = true;
    const int roomB = game.file.AddRoom("rm_b");
    game.Place(roomA, a, 0, 0);
    game.RoomCode(roomA, "a_room_code");
    game.Place(roomB, c, 0, 0);

    EXPECT_EQ(Run({"--max-steps=3"}), 0);
    EXPECT_EQ(EventLog(),
              (Lines{"a_create 100001", "a_room_code 0", "a_room_start x 0", "a_room_end 100001",
                     "c_create 100002", "c_begin 100002", "a_room_start x 50",
                     // The step limit ends the game in room A.
                     "a_room_end 100001"}));
}

// With the script object runtime on, a room's creation code runs on the
// global object instead of a temporary instance.
TEST_F(FrameLoopTest, WithScriptObjectsTheRoomCodeRunsOnTheGlobalObject) {
    const int a = game.file.AddObject("obj_a");
    const int room = game.file.AddRoom("rm_a");
    game.Place(room, a, 0, 0);
    game.file.header.infoFlags |= 1u << 15;
    game.RoomCode(room, "", [](CInstance* self) {
        const bool global = self && self == reinterpret_cast<CInstance*>(g_pGlobal);
        EventLog_Add(std::string("room_code on ") + (global ? "global" : "another"));
    });
    EXPECT_EQ(Run({"--max-steps=1"}), 0);
    EXPECT_EQ(EventLog(), (Lines{"room_code on global"}));
}

// fps reads 0 during the first clock second of the loop, then the number of
// ticks counted in the last whole clock second: at room speed 30 on the
// virtual clock (a tick of 1/30 s) 30, or 31 when a second holds one more.
TEST_F(FrameLoopTest, FpsCountsTheTicksOfTheLastWholeClockSecond) {
    const int a = game.file.AddObject("obj_a");
    static std::vector<int32_t> seen;
    seen.clear();
    game.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "", [](CInstance*) { seen.push_back(RunState.fps); });
    const int room = game.file.AddRoom("rm_a");
    game.Place(room, a, 0, 0);
    EXPECT_EQ(Run({"--max-steps=100"}), 0);
    ASSERT_EQ(seen.size(), 100u);
    size_t first = 0;
    while (first < seen.size() && seen[first] == 0) ++first;
    EXPECT_GE(first, 1u);
    EXPECT_LE(first, 31u);
    // The first value counts the ticks of a partial second; every later one a
    // whole second's.
    for (size_t k = first + 1; k < seen.size(); ++k) {
        if (k < 32) continue;
        EXPECT_TRUE(seen[k] == 30 || seen[k] == 31) << k << ": " << seen[k];
    }
}

// With a dump file and no period the profile is written once, at shutdown:
// every frame counted and each phase of the step timed.
TEST_F(FrameLoopTest, AProfileDumpTimesEveryPhaseAndIsWrittenAtShutdown) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "step");
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);
    game.file.header.debugOff = 0;  // profiling is allowed
    const std::string dump = temp.File("profile.txt");
    EXPECT_EQ(Run({"-profiledump", dump, "0", "--max-steps=3"}), 0);
    std::FILE* f = std::fopen(dump.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) text += line;
    std::fclose(f);
    EXPECT_NE(text.find("Frame Count:                   3\n"), std::string::npos) << text;
    for (const char* phase :
         {"[HandleCollision]", "[HandleStep]", "[HandleInstanceMovement]", "[UpdateActiveLists]",
          "[HandleAlarm]", "[HandleMouse]", "[HandleOther]", "[ParticleSystem_UpdateAll]",
          "[DrawRoom]", "[DrawTheRoom]", "[SoundTick]", "[RoomSpeedSync]", "[DoAStep]",
          "[Start_Frame]", "[End_Frame]"})
        EXPECT_NE(text.find(std::string("\n") + phase + " "), std::string::npos) << phase;
}

TEST_F(FrameLoopTest, InstanceDeactivatedAtAKeptRoomsEndIsListedOnceOnReturn) {
    const int a = game.file.AddObject("obj_a");
    const int b = game.file.AddObject("obj_b");
    const int c = game.file.AddObject("obj_c");
    static int32_t aId = 0;
    static int objectA = 0;
    objectA = a;
    int begins = 0;
    game.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "a_step");
    game.On(b, EVENT_STEP, EVENT_STEP_BEGIN, "", [&begins](CInstance*) {
        if (++begins == 1) Command_RoomGoto(1);
    });
    // The room's end deactivates a (as instance_deactivate_object does); on
    // return a is reported, then activated again.
    auto toggle = [](bool deactivated) {
        CInstance* instance = Instance_FindById(aId);
        Instance_Queue(Instances.activationQueue, instance);
        instance->SetDeactivated(deactivated);
    };
    game.On(b, EVENT_OTHER, EVENT_OTHER_ROOM_END, "", [toggle](CInstance*) { toggle(true); });
    game.On(b, EVENT_OTHER, EVENT_OTHER_ROOM_START, "", [toggle](CInstance*) {
        if (!Instance_FindById(aId)->i_deactivated) return;
        int ids = 0;
        InstanceIdMap().ForEach([&ids](int32_t id, CInstance*) { ids += id == aId; });
        EventLog_Add("a listed " + std::to_string(Object_Data(objectA)->m_Instances.count) +
                     " times, id entries " + std::to_string(ids));
        toggle(false);
    });
    game.On(c, EVENT_STEP, EVENT_STEP_BEGIN, "", [](CInstance*) { Command_RoomGoto(0); });
    const int roomA = game.file.AddRoom("rm_a");
    game.file.rooms[roomA]->persistent = true;
    aId = game.Place(roomA, a, 0, 0);
    game.Place(roomA, b, 0, 0);
    game.Place(game.file.AddRoom("rm_b"), c, 0, 0);

    // Steps: A (leaves), B (leaves), then A twice; the game then ends in A
    // and every room and instance is freed.
    EXPECT_EQ(Run({"--max-steps=4"}), 0);
    EXPECT_EQ(EventLog(),
              (Lines{"a listed 0 times, id entries 1", "a_step 100001", "a_step 100001"}));
}

// The engine's generator is not reseeded by a start: without --seed a run
// draws what the generator's state gives (the state of seed 0 in a fresh
// process), so runs repeat; --seed sets the state.
TEST_F(FrameLoopTest, RandomNumbersRepeatWithoutASeedAndFollowTheSeedGiven) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_CREATE, 0, "", [](CInstance*) { EventLog_Add(std::to_string(NextRandom())); });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);
    auto firstDraw = [](int32_t seed) {
        SeedRandom(seed);
        return std::to_string(NextRandom());
    };

    for (int run = 0; run < 2; ++run) {
        SeedRandom(0);  // the state of a fresh process
        EventLog().clear();
        EXPECT_EQ(Run({"--max-steps=0"}), 0);
        EXPECT_EQ(EventLog(), Lines{firstDraw(0)}) << "run " << run;
    }
    EventLog().clear();
    EXPECT_EQ(Run({"--max-steps=0", "--seed=12345"}), 0);
    EXPECT_EQ(EventLog(), Lines{firstDraw(12345)});
}

// The game seeds from the clock itself (randomize): on the real clock two
// runs then differ, unless --seed asked for a repeatable run.
TEST_F(FrameLoopTest, ASeededRunStaysRepeatableThroughTheGamesOwnRandomize) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_CREATE, 0, "", [](CInstance*) {
        CallBuiltin("randomize");
        EventLog_Add(std::to_string(NextRandom()));
    });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);
    auto draws = [this](std::vector<std::string> options) {
        EventLog().clear();
        options.insert(options.end(), {"--max-steps=0", "--clock=real"});
        EXPECT_EQ(Run(options), 0);
        return EventLog();
    };
    const Lines seeded = draws({"--seed=77"});
    ASSERT_EQ(seeded.size(), 1u);
    EXPECT_EQ(draws({"--seed=77"}), seeded);
    EXPECT_NE(draws({}), draws({}));
}

// A path the command line cannot carry is refused, never changed into
// another: a double quote (dropped by the tokens), a path longer than a token
// (cut), and a -game at the end (it would take what the start-up appends).
TEST_F(FrameLoopTest, GamePathsTheCommandLineCannotCarryAreRefused) {
    game.Place(game.file.AddRoom("rm_a"), game.file.AddObject("obj_a"), 0, 0);
    ASSERT_TRUE(game.file.WriteTo(temp.File("ab.ios")));
    std::string longPath = temp.Path();
    while (longPath.size() <= kMaxTokenBytes) longPath += "/.";
    longPath += "/ab.ios";
    const std::vector<std::string> headless = {"--video=null", "--audio=null", "--clock=virtual",
                                               "--no-splash", "--max-steps=0"};
    struct Case {
        std::vector<std::string> game;
        std::string message;
    } cases[] = {
        {{"-game", temp.File("a\"b.ios")}, "holds a double quote"},
        {{"-game", longPath}, "bytes long (at most 4095)"},
        {{"-game"}, "-game needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ClearLog();
        std::vector<std::string> args = {"tessrift"};
        args.insert(args.end(), headless.begin(), headless.end());
        args.insert(args.end(), c.game.begin(), c.game.end());
        EXPECT_EQ(game.RunMain(args), 2);
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
        EXPECT_EQ(CountLines("Entering main loop."), 0);
    }
}

TEST_F(FrameLoopTest, AlarmSetToThreeFiresOnTheThirdStep) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "",
            [](CInstance*) { EventLog_Add("begin " + StepNumber()); });
    game.On(a, EVENT_ALARM, 0, "", [](CInstance*) { EventLog_Add("alarm " + StepNumber()); });
    game.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "", [](CInstance* self) {
        EventLog_Add("step " + StepNumber());
        if (FrameLoop.stepCounter == 0) self->SetAlarm(0, 3);
    });
    game.On(a, EVENT_STEP, EVENT_STEP_END, "",
            [](CInstance*) { EventLog_Add("end " + StepNumber()); });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);

    EXPECT_EQ(Run({"--max-steps=5"}), 0);
    EXPECT_EQ(EventLog(), (Lines{"begin 0", "step 0", "end 0", "begin 1", "step 1", "end 1",
                                 "begin 2", "step 2", "end 2", "begin 3", "alarm 3", "step 3",
                                 "end 3", "begin 4", "step 4", "end 4"}));
}

TEST_F(FrameLoopTest, InstanceOnAPathReachesItsEndOnTheExpectedStep) {
    // 100 pixels at path speed 25: a quarter of the path per step, so the
    // end is reached in the motion phase of step 3, at the path's last point.
    game.file.paths = {
        vtwriter::PathDesc{"pth_line", 0, false, 4, {{10, 20, 100}, {110, 20, 100}}}};
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_CREATE, 0, "",
            [](CInstance* self) { self->StartPath(0, 25, false, 0, 1, 0); });
    game.On(a, EVENT_STEP, EVENT_STEP_END, "", [](CInstance* self) {
        EventLog_Add("end_step " + StepNumber() + " x " + std::to_string(int(self->i_x)));
    });
    game.On(a, EVENT_OTHER, EVENT_OTHER_END_OF_PATH, "", [](CInstance* self) {
        EventLog_Add("path_end " + StepNumber() + " index " + std::to_string(self->i_pathindex));
    });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);

    EXPECT_EQ(Run({"--max-steps=5"}), 0);
    EXPECT_EQ(EventLog(), (Lines{"end_step 0 x 35", "end_step 1 x 60", "end_step 2 x 85",
                                 "path_end 3 index -1", "end_step 3 x 110", "end_step 4 x 110"}));
}

TEST_F(FrameLoopTest, TimelineWithNegativeSpeedRunsItsMomentsBackwardsAndLoops) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_CREATE, 0, "", [](CInstance* self) {
        self->i_timelineindex = 0;
        self->i_timelineposition = 25;
        self->i_timelinespeed = -1;
        self->i_timelinerunning = true;
        self->i_timelineloop = true;
    });
    const int timeline = game.file.AddTimeline("tl_count", {0, 10, 20});
    for (const vtwriter::MomentDesc& m : game.file.timelines[timeline]->moments) {
        const int32_t moment = m.step;
        game.SetCode(m.code, "", [moment](CInstance*) {
            EventLog_Add("moment " + std::to_string(moment) + " in step " + StepNumber());
        });
    }
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);

    EXPECT_EQ(Run({"--max-steps=27"}), 0);
    EXPECT_EQ(EventLog(), (Lines{"moment 20 in step 5", "moment 10 in step 15",
                                 "moment 0 in step 25", "moment 20 in step 26"}));
}

TEST_F(FrameLoopTest, PendingRoomCodeThatNamesNoRoomEndsTheGameWithAMessage) {
    struct Case {
        int32_t code;
        const char* message;
    };
    for (const Case& c : {Case{7, "Room index 7 does not exist - the game ends"},
                          Case{-7, "Unknown pending room code -7 - the game ends"}}) {
        SCOPED_TRACE(c.code);
        game.file = vtwriter::DataFile{};
        EventLog().clear();
        ErrorWindow_ClearShown();
        const int a = game.file.AddObject("obj_a");
        const int32_t code = c.code;
        game.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "begin",
                [code](CInstance*) { FrameLoop.pendingRoom = code; });
        game.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "step");
        game.On(a, EVENT_OTHER, EVENT_OTHER_GAME_END, "game_end");
        game.Place(game.file.AddRoom("rm_a"), a, 0, 0);

        EXPECT_EQ(Run({"--max-steps=10"}), 1);
        EXPECT_EQ(EventLog(), (Lines{"begin 100001", "game_end 100001"}));
        ASSERT_EQ(ErrorWindow_Shown().size(), 1u);
        EXPECT_EQ(ErrorWindow_Shown()[0], c.message);
    }
}

TEST_F(FrameLoopTest, GameRestartEndsTheGameAndStartsItAgain) {
    const int a = game.file.AddObject("obj_a");
    int restarts = 0;
    game.On(a, EVENT_CREATE, 0, "create");
    // The text state and the draw colour set before the restart are back at
    // the built-in font, left and top, opaque black when the game starts
    // again.
    game.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "", [&restarts](CInstance*) {
        RunState.score = 5;
        TextState.font = 3;
        GR_Text_Set_HAlign(2);
        GR_Text_Set_VAlign(1);
        GR_Draw_Set_Colour(0x0000FF);
        GR_Draw_Set_Alpha(0.5f);
        if (restarts++ == 0) Command_GameRestart();
    });
    game.On(a, EVENT_OTHER, EVENT_OTHER_GAME_START, "", [](CInstance*) {
        char text[64];
        std::snprintf(text, sizeof text, " text %d,%d,%d colour %08X", TextState.font,
                      TextState.halign, TextState.valign, GR_Draw_Get_Colour());
        EventLog_Add("game_start score " + std::to_string(RunState.score) + text);
    });
    game.On(a, EVENT_OTHER, EVENT_OTHER_GAME_END, "game_end");
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);

    EXPECT_EQ(Run({"--max-steps=2"}), 0);
    const std::string started = "game_start score 0 text -1,0,0 colour FF000000";
    EXPECT_EQ(EventLog(), (Lines{"create 100001", started, "game_end 100001", "create 100001",
                                 started, "game_end 100001"}));
}

TEST_F(FrameLoopTest, OutsideRoomOncePerLeavingAndBoundaryWhileOutside) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "", [](CInstance* self) {
        static const float kX[] = {-5, -6, 10, -5};
        self->SetPosition(kX[FrameLoop.stepCounter % 4], 10);
    });
    game.On(a, EVENT_OTHER, EVENT_OTHER_OUTSIDE, "",
            [](CInstance*) { EventLog_Add("outside " + StepNumber()); });
    game.On(a, EVENT_OTHER, EVENT_OTHER_BOUNDARY, "",
            [](CInstance*) { EventLog_Add("boundary " + StepNumber()); });
    game.Place(game.file.AddRoom("rm_a"), a, 100, 100);

    EXPECT_EQ(Run({"--max-steps=4"}), 0);
    EXPECT_EQ(EventLog(),
              (Lines{"outside 0", "boundary 0", "boundary 1", "outside 3", "boundary 3"}));
}

TEST_F(FrameLoopTest, DepthChangesAreFiledAfterThePhase) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "", [](CInstance* self) {
        if (self->i_id != 100002) return;
        self->i_depth = -5;
        RunQueues.depthChange.AppendOnce(self);
        // Not yet: the list changes between phases.
        EventLog_Add("during step first " + std::to_string(RunRooms.current->m_ActiveFirst->i_id));
    });
    game.On(a, EVENT_STEP, EVENT_STEP_END, "", [](CInstance* self) {
        if (self->i_id != 100001) return;
        std::string order = "after step";
        for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext)
            order.append(" ").append(std::to_string(i->i_id));
        EventLog_Add(order);
    });
    const int room = game.file.AddRoom("rm_a");
    for (int k = 0; k < 3; ++k) game.Place(room, a, 0, 0);

    EXPECT_EQ(Run({"--max-steps=1"}), 0);
    EXPECT_EQ(EventLog(), (Lines{"during step first 100001", "after step 100002 100001 100003"}));
}

TEST_F(FrameLoopTest, AsyncResultsArriveAsOtherEvents) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "", [](CInstance*) {
        if (FrameLoop.stepCounter != 0) return;
        auto* loading = new HTTP_REQ_CONTEXT(
            "http://example.invalid/", 0,
            [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return int32_t{62}; }, nullptr, nullptr, true);
        loading->status = ASYNC_STATUS_RECEIVING;
        auto* done = new HTTP_REQ_CONTEXT(
            nullptr, 0, [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return int32_t{63}; }, nullptr,
            nullptr, true);
        done->status = ASYNC_STATUS_COMPLETE;
    });
    game.On(a, EVENT_OTHER, 62, "", [](CInstance*) { EventLog_Add("progress " + StepNumber()); });
    game.On(a, EVENT_OTHER, 63, "", [](CInstance*) {
        EventLog_Add("result " + StepNumber() + " async_load " +
                     std::to_string(AsyncRequests.loadMap));
    });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);

    EXPECT_EQ(Run({"--max-steps=2"}), 0);
    // The finished record is delivered once; the walk then starts again and
    // the one still loading reports progress in every step.
    EXPECT_EQ(EventLog(),
              (Lines{"progress 0", "result 0 async_load -1", "progress 0", "progress 1"}));
}

TEST_F(FrameLoopTest, RunnerOptionsThatCannotBeMetAreRefused) {
    game.file.AddRoom("rm_a");
    for (const char* option : {"--video=vulkan", "--audio=pulse", "--screenshot=3:shot.jpg",
                               "--clock=sideways", "--max-steps=-1"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(Run({option}), 2);
    }
    EXPECT_TRUE(EventLog().empty());
}

TEST_F(FrameLoopTest, SplashHoldsTheStartUnlessSkipped) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_CREATE, 0, "", [](CInstance*) {
        // Tenths of a second of the (virtual) clock when the first room starts.
        EventLog_Add(std::to_string(Timing_Time() / 100000));
    });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);
    const std::string path = temp.File("game.ios");
    ASSERT_TRUE(game.file.WriteTo(path));
    for (const char* skip : {"", "--no-splash", "-headless"}) {
        SCOPED_TRACE(skip);
        EventLog().clear();
        std::vector<std::string> args = {"tessrift",     "-game",        path,
                                         "--video=null", "--audio=null", "--clock=virtual",
                                         "--max-steps=0"};
        if (*skip) args.push_back(skip);
        ASSERT_EQ(game.RunMain(args), 0);
        ASSERT_EQ(EventLog().size(), 1u);
        // 0.2 s before the splash shows, 0.2 s shown, then held to 3.0 s.
        const int tenths = std::stoi(EventLog()[0]);
        if (*skip) {
            EXPECT_EQ(tenths, 0);
        } else {
            EXPECT_GE(tenths, 34);
            EXPECT_LE(tenths, 35);
        }
    }
}

TEST_F(FrameLoopTest, EndingAGameStartedWithExitReturnsToThatGameOnce) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_OTHER, EVENT_OTHER_ROOM_START, "", [](CInstance*) {
        const std::string& file = LoadGame_FileName();
        EventLog_Add("playing " + file.substr(file.find_last_of('/') + 1));
    });
    game.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "", [](CInstance*) { Command_GameEnd(); });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);
    ASSERT_TRUE(game.file.WriteTo(temp.File("other.ios")));

    // The way back is taken once: the game returned to quits when it ends.
    EXPECT_EQ(Run({"-exit", temp.File("other.ios"), "--max-steps=10"}), 0);
    EXPECT_EQ(EventLog(), (Lines{"playing game.ios", "playing other.ios"}));
    EXPECT_EQ(FrameLoop.stepsRun, 0);  // reset when the program returns
}

namespace {

// An HTTP client that answers each transfer at the first poll after it
// started, and logs every poll with the step it came in.
class AnsweringClient final : public IHttpClient {
public:
    const char* Name() const override { return "answering"; }
    void Start(HttpTransfer transfer) override { m_pending.push_back(transfer.id); }
    void Poll(IHttpEvents& events) override {
        EventLog_Add("poll " + StepNumber());
        for (int32_t id : m_pending) {
            HttpResponse r;
            r.id = id;
            r.status = 200;
            r.body = {'o', 'k'};
            events.Completed(r);
        }
        m_pending.clear();
    }
    int32_t ActiveTransfers() const override { return static_cast<int32_t>(m_pending.size()); }

private:
    std::vector<int32_t> m_pending;
};

}  // namespace

TEST_F(FrameLoopTest, HttpIsPolledOncePerStepBeforeTheAsynchronousPhase) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "", [](CInstance*) {
        if (FrameLoop.stepCounter != 0) return;
        Engine.http = std::make_unique<AnsweringClient>();
        const RValue url = RValue::Text("http://example.invalid/");
        EventLog_Add("request " + ResultText(CallBuiltin("http_get", {url})));
    });
    game.On(a, EVENT_OTHER, 62, "", [](CInstance*) {
        EventLog_Add("answer " + StepNumber() + " " + DsMapText(AsyncRequests.loadMap));
    });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);

    EXPECT_EQ(Run({"--max-steps=3"}), 0);
    const Lines log = EventLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].rfind("request ", 0), 0u);
    EXPECT_EQ(log[1], "poll 1");
    EXPECT_EQ(log[2].rfind("answer 1 http_status=200 id=" + log[0].substr(8), 0), 0u) << log[2];
    EXPECT_NE(log[2].find("result=ok status=0"), std::string::npos) << log[2];
    EXPECT_EQ(log[3], "poll 2");
}

TEST_F(FrameLoopTest, FullScreenAskedForTakesEffectAtTheNextTick) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "", [](CInstance*) {
        const bool shown = Engine.video->Window().fullScreen;
        EventLog_Add("step " + StepNumber() + (shown ? " full screen" : " windowed"));
        if (FrameLoop.stepCounter == 0) GR_Window_Set_Fullscreen(true);
        if (FrameLoop.stepCounter == 2) GR_Window_Set_Fullscreen(false);
    });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);
    const Lines switched = {"step 0 windowed", "step 1 full screen", "step 2 full screen",
                            "step 3 windowed"};
    const Lines kept = {"step 0 windowed", "step 1 windowed", "step 2 windowed", "step 3 windowed"};
    // The game allows switching; without that the window stays as it is.
    for (const bool allowed : {true, false}) {
        game.file.header.infoFlags = allowed ? 0x82 : 0x02;
        EventLog().clear();
        EXPECT_EQ(Run({"--max-steps=4"}), 0);
        EXPECT_EQ(EventLog(), allowed ? switched : kept);
    }
}

TEST_F(FrameLoopTest, ADisplayResetKeepsAGameStartedInFullScreen) {
    const int a = game.file.AddObject("obj_a");
    game.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "", [](CInstance*) {
        const bool shown = Engine.video->Window().fullScreen;
        EventLog_Add("step " + StepNumber() + (shown ? " full screen" : " windowed"));
        // As display_reset asks for one.
        if (FrameLoop.stepCounter == 0) WindowState.resetCountdown = 1;
    });
    // The window record as the game ends (the runner program's end resets it).
    game.On(a, EVENT_OTHER, EVENT_OTHER_GAME_END, "", [](CInstance*) {
        EventLog_Add(GR_Window_Get_Fullscreen() ? "end full screen" : "end windowed");
    });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);
    game.file.header.infoFlags = 0x83;
    EXPECT_EQ(Run({"--max-steps=2"}), 0);
    EXPECT_EQ(EventLog(), (Lines{"step 0 full screen", "step 1 full screen", "end full screen"}));
}
