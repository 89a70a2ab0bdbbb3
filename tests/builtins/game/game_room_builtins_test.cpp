// The Game family's room and game requests through the table: the pending
// room code and transition kind they leave, the fatal errors at the ends of
// the room order, the neighbours of a room, the fixed transition answers, the
// load warnings, and sleep on the engine's virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/builtins/game/game_builtins.h"
#include "engine/room/room_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/game_save.h"
#include "engine/run/run_state.h"
#include "engine/runtime/timing.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "platform/clock.h"
#include "tests/common/builtin_call.h"
#include "tests/common/engine_clock.h"
#include "tests/common/error_recording.h"
#include "tests/common/file_areas.h"
#include "tests/common/fixture_game.h"

namespace {

// Each test starts with a newly registered Game table and four added rooms, calls built-ins by
// name, then reads what they left in engine globals such as FrameLoop.pendingRoom, RunState and
// GameLoadQueue. No frame loop runs here, so a request stays pending and can be inspected. The
// globals outlive a test, so TearDown has to put them back.
class GameRoomBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        game.Reset();
        // The table is emptied before the Game functions are registered, so no entry from an
        // earlier test remains in it.
        FreeBuiltinFunctions();
        InitGameFunctions();
        // Rooms 0, 1 and 2 in the order 2, 0, 1; room 3 outside it.
        for (int k = 0; k < 4; ++k) Room_Add();
        // The order differs from the numeric one on purpose: room 0 comes after room 2, so an
        // implementation that merely added or subtracted one from the room number would fail.
        const int32_t order[] = {2, 0, 1};
        Room_SetRoomOrder(order, 3);
    }
    void TearDown() override {
        FrameLoop.pendingRoom = PENDING_ROOM_NONE;
        FrameLoop.running = false;
        RunState_Reset();
        // A test may end with a load still queued; dropping it here keeps it from blocking the
        // next test's load.
        GameLoad_ClearQueue();
        game.Reset();
        RecordErrorsTest::TearDown();
    }

    FixtureGame game;
};

TEST_F(GameRoomBuiltins, RequestsLeaveThePendingCodeAndStopAtTheEnds) {
    struct Case {
        int32_t current;
        const char* name;
        std::vector<double> args;
        // Either a room number or one of the PENDING_ROOM codes.
        int32_t pending;
        // 0 where the request resets the kind, 7 where it leaves the value set before the call.
        int32_t transitionKind;
        const char* error;
    };
    const Case cases[] = {
        {0, "room_goto", {1}, 1, 0, ""},
        // The current room again: it restarts.
        {0, "room_goto", {0}, 0, 0, ""},
        {0, "room_goto", {3}, 3, 0, ""},
        {0, "room_goto", {4}, PENDING_ROOM_STOP_RUNNER, 0, "Unexisting room number: 4"},
        {0, "room_goto", {-1}, PENDING_ROOM_STOP_RUNNER, 0, "Unexisting room number: -1"},
        {0, "room_goto_previous", {}, 2, 0, ""},
        {0, "room_goto_next", {}, 1, 0, ""},
        {2,
         "room_goto_previous",
         {},
         PENDING_ROOM_STOP_RUNNER,
         0,
         "Moving to previous room before the first room."},
        {1,
         "room_goto_next",
         {},
         PENDING_ROOM_STOP_RUNNER,
         0,
         "Moving to next room after the last room."},
        {1, "room_restart", {}, 1, 0, ""},
        // The game requests leave the transition kind alone.
        {1, "game_end", {}, PENDING_ROOM_END_GAME, 7, ""},
        {1, "game_restart", {}, PENDING_ROOM_RESTART, 7, ""},
    };
    for (const Case& c : cases) {
        // Errors are compared as a whole for each case, so the text of the previous case must go
        // first.
        RuntimeError_ClearRecorded();
        RunState.room = c.current;
        // A non-zero start value tells a request that resets the kind to 0 from one that never
        // touches it.
        RunState.transitionKind = 7;
        // Without this reset, a request that did nothing could pass on the code left by the case
        // before.
        FrameLoop.pendingRoom = PENDING_ROOM_NONE;
        std::vector<RValue> args;
        for (const double a : c.args) args.push_back(N(a));
        const RValue result = CallBuiltinAs(nullptr, nullptr, c.name, args);
        EXPECT_EQ(ResultText(result), "undefined") << c.name;
        EXPECT_EQ(FrameLoop.pendingRoom, c.pending) << c.name << " in room " << c.current;
        EXPECT_EQ(RunState.transitionKind, c.transitionKind) << c.name;
        EXPECT_EQ(Errors(), c.error) << c.name << " in room " << c.current;
    }
}

TEST_F(GameRoomBuiltins, NeighboursInTheRoomOrderRequestNothing) {
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
    const auto previous = [](double room) {
        return CallBuiltinAs(nullptr, nullptr, "room_previous", {N(room)}).val;
    };
    const auto next = [](double room) {
        return CallBuiltinAs(nullptr, nullptr, "room_next", {N(room)}).val;
    };
    EXPECT_EQ(previous(2), -1);  // the first
    EXPECT_EQ(previous(0), 2);
    EXPECT_EQ(previous(1), 0);
    EXPECT_EQ(next(2), 0);
    EXPECT_EQ(next(0), 1);
    EXPECT_EQ(next(1), -1);  // the last
    // Room 4 was never added and -1 is no room; both get the same -1 as the ends of the order.
    EXPECT_EQ(previous(4), -1);
    EXPECT_EQ(next(-1), -1);
    // Unlike room_goto_previous and room_goto_next, these queries neither stop the runner nor
    // raise an error at the ends.
    EXPECT_EQ(FrameLoop.pendingRoom, PENDING_ROOM_NONE);
    EXPECT_EQ(Errors(), "");
}

TEST_F(GameRoomBuiltins, TransitionsAnswerMinusOne) {
    EXPECT_EQ(CallBuiltinAs(nullptr, nullptr, "transition_define", {N(1), N(0)}).val, -1);
    EXPECT_EQ(CallBuiltinAs(nullptr, nullptr, "transition_exists", {N(1)}).val, -1);
}

TEST_F(GameRoomBuiltins, LoadWarnings) {
    ScopedFileAreas areas;
    const std::string log = Logged([] {
        CallBuiltinAs(nullptr, nullptr, "game_load", {RValue::Text(nullptr)});
        CallBuiltinAs(nullptr, nullptr, "game_load", {S("nowhere.sav")});
        CallBuiltinAs(nullptr, nullptr, "game_load_buffer", {N(77)});
    });
    EXPECT_EQ(log,
              "WARNING: Game load failed, null filename passed\n"
              "WARNING: Game load failed, nowhere.sav not found\n"
              "WARNING: No buffer available for 77\n");
    EXPECT_FALSE(GameLoadQueue.file);
    EXPECT_EQ(GameLoadQueue.buffer, -1);
    // The buffer forms answer whether they wrote or queued.
    const auto answer = [](const char* name, int32_t buffer) {
        // Any result that is not a boolean becomes -1, so expecting 0 or 1 also checks the
        // result's kind.
        const RValue r = CallBuiltinAs(nullptr, nullptr, name, {N(buffer)});
        return r.Kind() == VALUE_BOOL ? r.val : -1.0;
    };
    // Starting at -1 keeps a call that never ran from looking like a refusal, which is 0.
    double refused[2] = {-1, -1};
    // Two calls but one warning: the load reports the missing buffer, as above, while the save
    // refuses silently.
    EXPECT_EQ(Logged([&answer, &refused] {
                  refused[0] = answer("game_save_buffer", 77);
                  refused[1] = answer("game_load_buffer", 77);
              }),
              "WARNING: No buffer available for 77\n");
    EXPECT_EQ(refused[0], 0);
    EXPECT_EQ(refused[1], 0);

    // One load at a time, whichever form queued it: a queued buffer keeps
    // out a file and a second buffer, a queued file keeps out a buffer and a
    // second file.
    const int32_t buffer = CreateBuffer(1024, buffer_grow, 1);
    const int32_t other = CreateBuffer(1024, buffer_grow, 1);
    // Both buffers are given a save, and slot.sav is written too, so the later refusals come from
    // the occupied queue and not from missing data.
    EXPECT_EQ(answer("game_save_buffer", buffer), 1);
    EXPECT_EQ(answer("game_save_buffer", other), 1);
    CallBuiltinAs(nullptr, nullptr, "game_save", {S("slot.sav")});
    const std::string ignoredLine =
        "WARNING: Load game being ignored due to load game already queued\n";
    EXPECT_EQ(answer("game_load_buffer", buffer), 1);
    double ignored[2] = {-1, -1};
    std::string queued = Logged([other, &answer, &ignored] {
        CallBuiltinAs(nullptr, nullptr, "game_load", {S("slot.sav")});
        ignored[0] = answer("game_load_buffer", other);
    });
    // One line for each refused call, the file's and the second buffer's.
    EXPECT_EQ(queued, ignoredLine + ignoredLine);
    EXPECT_EQ(ignored[0], 0);
    EXPECT_FALSE(GameLoadQueue.file);
    EXPECT_EQ(GameLoadQueue.buffer, buffer);

    GameLoad_ClearQueue();
    CallBuiltinAs(nullptr, nullptr, "game_load", {S("slot.sav")});
    ASSERT_TRUE(GameLoadQueue.file);
    // The address is kept to show below that loading the same name again did not replace the
    // queued buffer; the queue still owns it.
    const IBuffer* file = GameLoadQueue.file.get();
    queued = Logged([buffer, &answer, &ignored] {
        ignored[1] = answer("game_load_buffer", buffer);
        CallBuiltinAs(nullptr, nullptr, "game_load", {S("slot.sav")});
    });
    EXPECT_EQ(queued, ignoredLine + ignoredLine);
    EXPECT_EQ(ignored[1], 0);
    EXPECT_EQ(GameLoadQueue.file.get(), file);
    EXPECT_EQ(GameLoadQueue.buffer, -1);
    FreeAllBuffers();
}

// game_load reads a name from the save area when it is there, else from the
// game's bundle.
TEST_F(GameRoomBuiltins, LoadLooksInTheSaveAreaBeforeTheBundle) {
    ScopedFileAreas areas;
    // The same name holds different text in each area, so the queued bytes tell which one was
    // read.
    areas.save.Write("both.sav", "saved");
    areas.bundle.Write("both.sav", "shipped");
    areas.bundle.Write("shipped.sav", "shipped only");
    const auto queued = [] {
        const IBuffer* b = GameLoadQueue.file.get();
        // The length comes from m_Size, so the text needs no terminator.
        return b ? std::string(reinterpret_cast<const char*>(b->m_pData),
                               static_cast<size_t>(b->m_Size))
                 : std::string("none");
    };
    CallBuiltinAs(nullptr, nullptr, "game_load", {S("both.sav")});
    EXPECT_EQ(queued(), "saved");
    // Needed between the loads: with the first still queued, the second would be ignored and
    // "saved" would be read again.
    GameLoad_ClearQueue();
    CallBuiltinAs(nullptr, nullptr, "game_load", {S("shipped.sav")});
    EXPECT_EQ(queued(), "shipped only");
}

TEST_F(GameRoomBuiltins, SleepWaitsOnTheEngineClockAtMostThreeSeconds) {
    VirtualClock& clock = UseClock();
    struct Case {
        double ms;
        // In microseconds, while sleep takes milliseconds: 20 gives 20000, and 5000 is cut to 3000
        // ms, which is 3000000. A negative time waits not at all, and the largest int32_t must
        // reach the same cap without overflowing.
        int64_t waitedUs;
    };
    const Case cases[] = {{0, 0},
                          {-5, 0},
                          {20, 20000},
                          {5000, 3000000},
                          {std::numeric_limits<int32_t>::max(), 3000000}};
    for (const Case& c : cases) {
        // Time keeps accumulating on the clock from case to case, so only the difference is
        // compared; the virtual clock makes an exact match possible.
        const int64_t before = Timing_Time();
        CallBuiltinAs(nullptr, nullptr, "sleep", {N(c.ms)});
        EXPECT_EQ(Timing_Time() - before, c.waitedUs) << c.ms;
    }
    // Shows that the waiting went through the clock's own sleep.
    EXPECT_GT(clock.GetRecord().sleeps, 0);
    // The engine's clock is shared, so the system one is put back for the tests that follow.
    UseSystemClock();
}

}  // namespace
