// The event phases run one at a time on instances of the fixture game's room:
// animation, alarms, timelines, motion, the "other" phase and the delivery of
// asynchronous results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/data/timeline.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/event_phases.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "tests/common/game_test.h"

namespace {

using Lines = std::vector<std::string>;

class EventPhasesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RunRooms.current = &game.room;  // the loader's reset left no room current
    }
    void TearDown() override {
        // The generation flag is global and the animation test switches it row by row, so it is
        // cleared for whichever test comes next.
        Header_SetSecondGeneration(false);
        GameTest::TearDown();
    }
    // A sprite of n frames whose box is (0, 0) to (9, 9) at its origin.
    static int32_t BoxSprite(int32_t frames) {
        const int32_t index = Sprite_AddNew();
        CSprite* s = Sprite_Data(index);
        s->m_numb = frames;
        s->m_width = s->m_height = 10;
        // The box edges are inclusive: 0 to 9 covers the full 10 pixels of width and height.
        s->m_bbox = tagZKRECT{0, 0, 9, 9};
        return index;
    }
    // An instance made after the next pass begins: the pass skips it.
    static void MakeNewerThanThePass(CInstance* instance) {
        // One past the counter is the stamp of an instance born once the next pass has begun. With
        // the counter at 5 the stamp is 6, and that pass handles only older ones.
        instance->i_createcounter = Instances.eventPassCounter + 1;
    }
};

TEST_F(EventPhasesTest, AnimationWrapsByTheFrameCountAndEndsTheAnimation) {
    const int a = game.AddObject("obj_a");
    game.On(a, EVENT_OTHER, EVENT_OTHER_ANIMATION_END, "end");
    ASSERT_TRUE(game.Load());
    // The per-second row depends on this rate: a playback speed of 15 frames per second over 30
    // steps advances 15 / 30 = 0.5 frames a step.
    FrameLoop.timing.SetFrameRate(30);
    struct Case {
        const char* what;
        bool layers;
        int32_t frames;  // -1: no sprite
        int32_t speedType;
        float playback;
        float speed, from, to;
        bool ends;
    };
    // The new index is from plus speed, wrapped by the frame count: 3.5 + 1 = 4.5 becomes 0.5, and
    // 0 - 1 becomes 3 of 4 frames. Playback speed scales the advance only with layers set, so the
    // same speed type 1 and playback 2 give 2 in one row and 1 in the last.
    const Case cases[] = {
        {"no sprite: 0 frames, ended every step", false, -1, 0, 0, 0, 0, 0, true},
        {"within the frames", false, 4, 0, 0, 1, 2, 3, false},
        {"past the last frame", false, 4, 0, 0, 1, 3.5f, 0.5f, true},
        {"backwards below 0", false, 4, 0, 0, -1, 0, 3, true},
        {"per game frame", true, 4, 1, 2, 1, 0, 2, false},
        {"per second at 30 steps", true, 4, 0, 15, 1, 0, 0.5f, false},
        {"older games ignore the playback speed", false, 4, 1, 2, 1, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog().clear();
        Header_SetSecondGeneration(c.layers);
        // Instances of earlier rows may stay alive here, since the update below takes a single
        // instance and runs no pass over the room.
        CInstance* inst = game.Spawn(a);
        if (c.frames >= 0) {
            const int32_t sprite = BoxSprite(c.frames);
            Sprite_Data(sprite)->m_playbackSpeedType = c.speedType;
            Sprite_Data(sprite)->m_playbackSpeed = c.playback;
            inst->i_spriteindex = sprite;
        }
        inst->i_imagespeed = c.speed;
        inst->i_imageindex = c.from;
        UpdateInstanceAnimation(inst);
        EXPECT_FLOAT_EQ(inst->i_imageindex, c.to);
        EXPECT_EQ(EventLog(), c.ends ? Lines{"end " + std::to_string(inst->i_id)} : Lines{});
    }
}

TEST_F(EventPhasesTest, AlarmsSkipDeactivatedInstancesAndThoseNewerThanThePass) {
    const int a = game.AddObject("obj_a");
    game.On(a, EVENT_ALARM, 4, "alarm");
    ASSERT_TRUE(game.Load());
    CInstance* ringing = game.Spawn(a);
    CInstance* asleep = game.Spawn(a);
    CInstance* newer = game.Spawn(a);
    CInstance* zero = game.Spawn(a);
    // An alarm at 1 is due in the next pass: it drops to 0 and rings. A pass that finds it at 0
    // moves it on to -1 silently, as the fourth instance shows.
    for (CInstance* i : {ringing, asleep, newer}) i->SetAlarm(4, 1);
    zero->SetAlarm(4, 0);
    asleep->i_deactivated = true;
    MakeNewerThanThePass(newer);
    HandleAlarm();
    EXPECT_EQ(EventLog(), Lines{"alarm " + std::to_string(ringing->i_id)});
    EXPECT_EQ(ringing->GetAlarm(4), 0);
    EXPECT_EQ(asleep->GetAlarm(4), 1);  // not counted down either
    EXPECT_EQ(newer->GetAlarm(4), 1);
    EXPECT_EQ(zero->GetAlarm(4), -1);  // set to 0: off without an event
}

TEST_F(EventPhasesTest, TimelinesRunTheMomentsTheirPositionPasses) {
    // The flag is static so that handlers registered once, before loading, read the value of the
    // row being run.
    static bool s_moveInMoment = false;
    game.AddObject("obj_a");
    const int timeline = game.file.AddTimeline("tl_steps", {0, 10, 20});
    for (const vtwriter::MomentDesc& m : game.file.timelines[timeline]->moments) {
        const int32_t step = m.step;
        game.SetCode(m.code, "", [step](CInstance* self) {
            EventLog_Add("moment " + std::to_string(step));
            if (s_moveInMoment) self->i_timelineposition = 3;
        });
    }
    std::string error;
    const std::vector<uint8_t> bytes = game.file.Build();
    ASSERT_TRUE(game.LoadBytes(bytes, &error)) << error;
    // The timelines are read from the same bytes in a separate step after the game itself; the
    // asserts below stop the test if that left no timeline with three moments.
    ASSERT_TRUE(game.LoadChunks(bytes, {"TMLN"}, &error)) << error;
    ASSERT_NE(TimeLine_Data(0), nullptr);
    ASSERT_EQ(TimeLine_Data(0)->GetCount(), 3);
    struct Case {
        const char* what;
        float position, speed, previous;
        bool loop, running, moves;
        Lines moments;
        float after;
    };
    // The span run includes its start and leaves out its end. From 9 to 10 nothing runs, from 10
    // back to 9 moment 10 does, and 9.5 + 11 = 20.5 covers both 10 and 20. At speed 0 the span
    // goes from previous to position, so 5 to 15 runs moment 10. A loop wraps only beyond the last
    // step: 19 + 1 stays at 20, 20 + 1 = 21 restarts at 0, and 0 - 1 goes to 20.
    const Case cases[] = {
        {"forward from 0", 0, 1, 0, false, true, false, {"moment 0"}, 1},
        {"forward, the end of the span left out", 9, 1, 0, false, true, false, {}, 10},
        {"forward over two", 9.5f, 11, 0, false, true, false, {"moment 10", "moment 20"}, 20.5f},
        {"stopped: from the previous position", 15, 0, 5, false, true, false, {"moment 10"}, 15},
        {"backwards", 10, -1, 0, false, true, false, {"moment 10"}, 9},
        {"looping at the last moment's step stays", 19, 1, 0, true, true, false, {}, 20},
        {"looping past the last moment restarts", 20, 1, 0, true, true, false, {"moment 20"}, 0},
        {"looping backwards below 0", 0, -1, 0, true, true, false, {"moment 0"}, 20},
        {"without the loop it runs on", 20, 1, 0, false, true, false, {"moment 20"}, 21},
        {"a moment that moves the position keeps it", 10, 1, 0, false, true, true,
         {"moment 10"}, 3},
        {"not running", 10, 1, 0, false, false, false, {}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog().clear();
        CInstance* inst = game.Spawn(0);
        inst->i_timelineindex = 0;
        inst->i_timelineposition = c.position;
        inst->i_timelinespeed = c.speed;
        inst->i_timelinepositionprevious = c.previous;
        inst->i_timelineloop = c.loop;
        inst->i_timelinerunning = c.running;
        s_moveInMoment = c.moves;
        HandleTimelines();
        s_moveInMoment = false;
        EXPECT_EQ(EventLog(), c.moments);
        EXPECT_FLOAT_EQ(inst->i_timelineposition, c.after);
        // A running timeline remembers where the step began, even when the moment moved the
        // position: the row that jumps to 3 still has 10 as previous. One that is not running
        // keeps its old value.
        EXPECT_FLOAT_EQ(inst->i_timelinepositionprevious, c.running ? c.position : c.previous);
        inst->i_marked = true;  // out of the later rows' passes
    }
}

TEST_F(EventPhasesTest, MotionMovesEveryInstanceAndEndsPathsOnlyForThoseOfThePass) {
    const int a = game.AddObject("obj_a");
    game.On(a, EVENT_OTHER, EVENT_OTHER_END_OF_PATH, "path_end");
    // The path spans only x 0 to 4, short enough for a single movement pass to reach its end.
    game.file.paths = {vtwriter::PathDesc{"pth_short", 0, false, 4, {{0, 0, 100}, {4, 0, 100}}}};
    std::string error;
    const std::vector<uint8_t> bytes = game.file.Build();
    ASSERT_TRUE(game.LoadBytes(bytes, &error)) << error;
    ASSERT_TRUE(game.LoadChunks(bytes, {"PATH"}, &error)) << error;
    CInstance* older = game.Spawn(a);
    CInstance* newer = game.Spawn(a);
    CInstance* destroyed = game.Spawn(a, 10, 10);
    for (CInstance* i : {older, newer}) i->StartPath(0, 100, false, 0, 1, 0);
    MakeNewerThanThePass(newer);
    // Marked as destroyed but still in the room, it goes from x 10 to 12 with its hspeed of 2.
    destroyed->i_marked = true;
    destroyed->i_hspeed = 2;
    EXPECT_FALSE(HandleInstanceMovement(true));
    EXPECT_EQ(EventLog(), Lines{"path_end " + std::to_string(older->i_id)});
    EXPECT_EQ(newer->i_pathindex, -1);  // its path ended all the same
    // Destroyed instances still move until they are removed.
    EXPECT_EQ(destroyed->i_x, 12.0f);
}

TEST_F(EventPhasesTest, OtherEventsOfTheRoomAndTheViews) {
    const int a = game.AddObject("obj_a");
    game.On(a, EVENT_OTHER, EVENT_OTHER_OUTSIDE, "outside");
    game.On(a, EVENT_OTHER, EVENT_OTHER_BOUNDARY, "boundary");
    // Subtypes 40 and 50 are the ones raised for view 0, the only view the rows set up.
    game.On(a, EVENT_OTHER, 40, "outside_view");
    game.On(a, EVENT_OTHER, 50, "view_boundary");
    ASSERT_TRUE(game.Load());
    const int32_t sprite = BoxSprite(1);
    // The room is twice the size of the view, so the rows that test the view stay inside the room
    // and raise no room events.
    game.room.m_width = 200;
    game.room.m_height = 200;
    struct Case {
        const char* what;
        bool views;
        float viewX, angle;
        bool box;  // a 10 x 10 box from the position, else no sprite
        float x, y;
        Lines events;
    };
    // The view shows (viewX, 0) to (viewX + 100, 100).
    const Case cases[] = {
        {"no sprite just left of the room", false, 0, 0, false, -0.5f, 50, {"outside", "boundary"}},
        {"no sprite on the room's edge", false, 0, 0, false, 0, 50, {}},
        {"box sticking out of the room", false, 0, 0, true, -5, 50, {"boundary"}},
        {"views off", false, 0, 0, false, 150, 50, {}},
        {"left of a view rounded up", true, 10.6f, 0, false, 10.8f, 50, {"outside_view"}},
        {"no sprite on the view's edge", true, 0, 0, false, 0, 50, {}},
        {"box touching the view's right edge", true, 0, 0, true, 91, 50, {"view_boundary"}},
        {"box inside the view", true, 0, 0, true, 80, 50, {}},
        {"a negative angle is not turned", true, 0, -30, false, 2, 2, {}},
        {"point beyond a turned view's edge", true, 0, 45, false, 2, 2, {"outside_view"}},
        {"box beyond a turned view's edge", true, 0, 45, true, 0, 0,
         {"outside_view", "view_boundary"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog().clear();
        game.room.m_enableViews = c.views;
        RoomView& view = game.room.m_Views[0];
        view.visible = true;
        view.viewX = c.viewX;
        view.viewY = 0;
        view.viewWidth = view.viewHeight = 100;
        view.angle = c.angle;
        CInstance* inst = game.Spawn(a, c.x, c.y);
        // Without a sprite the instance has no box, and its position alone is tested.
        if (c.box) inst->SetSpriteIndex(sprite);
        HandleOther();
        Lines expected;
        for (const std::string& e : c.events) expected.push_back(e + " " + std::to_string(inst->i_id));
        EXPECT_EQ(EventLog(), expected);
        inst->i_marked = true;  // out of the later rows' passes
    }
}

TEST_F(EventPhasesTest, AsynchronousResultsGoOnlyToTheirSubtypesAndTheirMapsGo) {
    const int a = game.AddObject("obj_a");
    // Every subtype tried below gets a handler, so one absent from the log was held back by the
    // dispatch and not merely unhandled.
    for (int32_t subtype : {59, 62, 65, 66, 68, 75, 76}) {
        game.On(a, EVENT_OTHER, subtype, "other " + std::to_string(subtype));
    }
    ASSERT_TRUE(game.Load());
    CInstance* inst = game.Spawn(a);
    for (int32_t subtype : {59, 62, 65, 66, 68, 75, 76}) PerformAsyncEventAll(subtype);
    const std::string id = std::to_string(inst->i_id);
    EXPECT_EQ(EventLog(), (Lines{"other 62 " + id, "other 75 " + id}));

    // The map a result offers as async_load is destroyed after its event.
    static int32_t s_map = -1;
    auto* done = new HTTP_REQ_CONTEXT(
        nullptr, 0,
        [](HTTP_REQ_CONTEXT*, void*, int32_t* map) {
            // The callback hands its map over through the out parameter and returns the subtype to
            // raise, 62, one of the two that got through above.
            const DsMapPair pair{"status", 1.0, nullptr};
            *map = s_map = CreateDsMapFromPairs(&pair, 1);
            return int32_t{62};
        },
        nullptr, nullptr, true);
    // HandleAsyncEvents is given no request, so it finds this one by itself; the status set here
    // marks it as ready for delivery.
    done->status = ASYNC_STATUS_COMPLETE;
    HandleAsyncEvents();
    ASSERT_GE(s_map, 0);
    // Destroying the map a second time must fail, which shows that the phase has already done it.
    EXPECT_FALSE(DS_DestroyMap(s_map));
    EXPECT_EQ(AsyncRequests.loadMap, -1);
}

}  // namespace
