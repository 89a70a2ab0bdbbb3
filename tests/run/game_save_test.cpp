// Saved games played by the runner in process (null video and audio, virtual
// clock): a save and a load in one step restore, at the start of the next
// step, the room, the score and captions, the step counter, the instances
// with their ids and equal-depth order, and the tile ids; through a file and
// through a buffer. Damaged saves are refused, each with its message, and
// leave the running game as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/code_chunks.h"
#include "engine/data/game_header.h"
#include "engine/graphics/camera.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/game_save.h"
#include "engine/run/input_state.h"
#include "engine/run/room_commands.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/declared_globals.h"
#include "engine/script/event_info.h"
#include "engine/script/global_object.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "tests/common/builtin_call.h"
#include "tests/common/file_areas.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"

namespace {

using Lines = std::vector<std::string>;

class GameSaveTest : public GameTest {
protected:
    // Plays the game for that many steps; returns the runner's exit status.
    int Run(int steps) {
        const std::string path = temp.File("game.ios");
        std::string error;
        EXPECT_TRUE(game.file.WriteTo(path, &error)) << error;
        return game.RunMain({"tessrift", "-game", path, "--video=null", "--audio=null",
                             "--clock=virtual", "--no-splash",
                             "--max-steps=" + std::to_string(steps)});
    }

    // Two instances of obj_a and one of obj_b at one depth in room 0, and a
    // second room. The first obj_a instance runs `step` with the step number
    // (1 first) at each begin step.
    void MakeGame(std::function<void(int)> step) {
        a = game.file.AddObject("obj_a");
        const int b = game.file.AddObject("obj_b");
        m_step = std::move(step);
        game.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "", [this](CInstance* self) {
            if (self->i_id == 100001) m_step(++m_begins);
        });
        const int room = game.file.AddRoom("rm_a");
        game.Place(room, a, 0, 0);
        game.Place(room, a, 10, 0);
        game.Place(room, b, 20, 0);
        game.file.AddRoom("rm_b");
    }

    int a = 0;
    ScopedFileAreas areas;

private:
    std::function<void(int)> m_step;
    int m_begins = 0;
};

void SetScoreCaption(const char* text) {
    RValue value;
    MakeStringValue(&value, text);
    if (RunState.captionScore) RunState.captionScore->Release();
    RunState.captionScore = value.pString;
    ++RunState.captionScore->m_RefCount;
}

// What a load must bring back, as one line.
std::string Snapshot() {
    std::string s = "room " + std::to_string(RunState.room) + " score " +
                     std::to_string(RunState.score) + " caption " +
                     (RunState.captionScore ? RunState.captionScore->Text() : "<none>") +
                     " step " + std::to_string(FrameLoop.stepCounter) + " last " +
                     std::to_string(Room_GetLastInstanceId()) + " ids";
    CRoom* room = RunRooms.current;
    if (!room) return s + " <no room>";
    for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext) {
        s.append(" ").append(std::to_string(i->i_id));
        if (InstanceIdMap().Find(i->i_id) != i) s += "(unregistered)";
    }
    s += " tiles";
    for (const RoomTile& t : room->m_Tiles) s += std::string(" ").append(std::to_string(t.id));
    return s;
}

// Changes everything Snapshot shows.
void ChangeTheGame() {
    RunState.score = 7;
    SetScoreCaption("Other: ");
    RunRooms.current->AddInstance(0, 50, 50);
    RunRooms.current->ClearTiles();
}

std::vector<uint8_t> BytesOf(const IBuffer& buffer) {
    return std::vector<uint8_t>(buffer.m_pData, buffer.m_pData + buffer.m_UsedSize);
}

}  // namespace

TEST_F(GameSaveTest, FileSaveAndLoadBringTheSavedGameBackOnTheNextStep) {
    MakeGame([](int step) {
        if (step == 1) {
            RunState.score = 42;
            SetScoreCaption("Points: ");
            RunRooms.current->AddTileRecord(RoomTile{});
            CallBuiltin("game_save", {RValue::Text("slot.sav")});
            EventLog_Add(Snapshot());
            ChangeTheGame();
            Command_RoomGoto(1);
            CallBuiltin("game_load", {RValue::Text("missing.sav")});
            CallBuiltin("game_load", {RValue::Text("slot.sav")});
            CallBuiltin("game_load", {RValue::Text("slot.sav")});
        } else {
            EventLog_Add(Snapshot());
        }
    });
    EXPECT_EQ(Run(2), 0);
    ASSERT_EQ(EventLog().size(), 2u);
    EXPECT_EQ(EventLog()[0],
              "room 0 score 42 caption Points:  step 0 last 100003 ids 100001 100002 100003 "
              "tiles 10000001");
    // The room switch of the saving step happened; the load took it back.
    EXPECT_EQ(EventLog()[1], EventLog()[0]);
    EXPECT_EQ(CountLines("WARNING: Load game being ignored due to load game already queued"), 1);
    EXPECT_NE(Log().find("WARNING: Game load failed, missing.sav not found"), std::string::npos)
        << Log();
    EXPECT_EQ(Errors(), "");
}

TEST_F(GameSaveTest, BufferSaveAndLoadRoundTrip) {
    MakeGame([](int step) {
        static int32_t buffer = -1;
        if (step == 1) {
            buffer = static_cast<int32_t>(
                CallBuiltin("buffer_create", {RValue::Real(16), RValue::Real(1), RValue::Real(1)})
                    .val);
            RunState.score = 5;
            SetScoreCaption("Score: ");
            CallBuiltin("game_save_buffer", {RValue::Real(buffer)});
            EventLog_Add(Snapshot());
            ChangeTheGame();
            CallBuiltin("buffer_seek", {RValue::Real(buffer), RValue::Real(0), RValue::Real(0)});
            CallBuiltin("game_load_buffer", {RValue::Real(buffer)});
            // An index naming no buffer is refused and leaves the queue as it was.
            CallBuiltin("game_load_buffer", {RValue::Real(9999)});
        } else if (step == 2) {
            EventLog_Add(Snapshot());
            // The queued buffer is still the caller's after the load.
            EventLog_Add(GetBuffer(buffer) ? "buffer kept" : "buffer freed");
        }
    });
    EXPECT_EQ(Run(2), 0);
    ASSERT_EQ(EventLog().size(), 3u);
    EXPECT_EQ(EventLog()[1], EventLog()[0]);
    EXPECT_EQ(EventLog()[2], "buffer kept");
    EXPECT_EQ(CountLines("WARNING: No buffer available for 9999"), 1);
}

TEST_F(GameSaveTest, ASaveFoundOnlyInTheBundleIsLoaded) {
    MakeGame([this](int step) {
        if (step == 1) {
            RunState.score = 9;
            SetScoreCaption("Points: ");
            CallBuiltin("game_save", {RValue::Text("slot.sav")});
            // The bundle is the folder of the game file.
            temp.Write("shipped.sav", areas.save.Read("slot.sav"));
            std::remove(areas.save.File("slot.sav").c_str());
            EventLog_Add(Snapshot());
            ChangeTheGame();
            CallBuiltin("game_load", {RValue::Text("shipped.sav")});
        } else {
            EventLog_Add(Snapshot());
        }
    });
    EXPECT_EQ(Run(2), 0);
    ASSERT_EQ(EventLog().size(), 2u);
    EXPECT_EQ(EventLog()[1], EventLog()[0]);
}

// The loaded room's deactivated instances are found by id and stand on their
// layers as its active ones do, so activating them again brings them back whole.
TEST_F(GameSaveTest, ALoadedRoomRegistersItsDeactivatedInstances) {
    game.file.header.projectGeneration = 2;
    MakeGame([](int step) {
        CRoom* room = RunRooms.current;
        if (step == 1) {
            CInstance* b = InstanceIdMap().Find(100002);
            b->SetDeactivated(true);
            Instance_Queue(Instances.activationQueue, b);
        } else if (step == 2) {
            CallBuiltin("game_save", {RValue::Text("slot.sav")});
            CallBuiltin("game_load", {RValue::Text("slot.sav")});
        } else if (step == 3) {
            std::string listed = "inactive";
            for (CInstance* i = room->m_InactiveFirst; i; i = i->i_roomnext) {
                listed.append(" ").append(std::to_string(i->i_id));
                if (InstanceIdMap().Find(i->i_id) != i) listed += "(unregistered)";
                if (!i->i_onlayer) listed += "(off its layer)";
            }
            EventLog_Add(listed);
            if (CInstance* b = InstanceIdMap().Find(100002)) {
                b->SetDeactivated(false);
                Instance_Queue(Instances.activationQueue, b);
            }
        } else if (step == 4) {
            EventLog_Add(Snapshot());
        }
    });
    EXPECT_EQ(Run(4), 0);
    ASSERT_EQ(EventLog().size(), 2u);
    EXPECT_EQ(EventLog()[0], "inactive 100002");
    // Activated again, it is filed after the others of its depth.
    EXPECT_NE(EventLog()[1].find("ids 100001 100003 100002 tiles"), std::string::npos)
        << EventLog()[1];
}

// In the layer format a loaded room's instances are put back on their layers:
// each is on its layer's element list once, and no layer keeps an element of
// an instance that is gone.
TEST_F(GameSaveTest, ALoadedLayerRoomPutsItsInstancesOnTheirLayers) {
    game.file.header.projectGeneration = 2;
    MakeGame([](int step) {
        if (step == 1) {
            CallBuiltin("game_save", {RValue::Text("slot.sav")});
            CallBuiltin("game_load", {RValue::Text("slot.sav")});
            return;
        }
        CRoom* room = RunRooms.current;
        std::string listed = "step " + std::to_string(step) + ":";
        for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext) {
            listed.append(" ").append(std::to_string(i->i_id));
            if (!i->i_onlayer) listed += "(off its layer)";
        }
        // The view's camera comes back with the saved cameras.
        listed += Camera_Get(room->m_Views[0].cameraId) ? " | camera" : " | no camera";
        listed += " | elements";
        for (CLayer* l = room->m_Layers.first; l; l = l->m_next)
            for (CLayerElementBase* e = l->m_first; e; e = e->m_next) {
                if (e->m_type != LAYER_ELEMENT_INSTANCE) continue;
                const CInstance* i = static_cast<CLayerInstanceElement*>(e)->m_instance;
                listed.append(" ").append(i && InstanceIdMap().Find(i->i_id) == i &&
                                                  i->i_layer == l->m_id
                                              ? std::to_string(i->i_id)
                                              : std::string("stale"));
            }
        EventLog_Add(listed);
    });
    vtwriter::RoomViewDesc view;
    view.visible = true;
    game.file.rooms[0]->views = {view};
    EXPECT_EQ(Run(2), 0);
    ASSERT_EQ(EventLog().size(), 1u);
    EXPECT_EQ(EventLog()[0],
              "step 2: 100001 100002 100003 | camera | elements 100001 100002 100003");
    EXPECT_EQ(Errors(), "");
}

// Every value of the state and the globals, as one line.
std::string StateLine() {
    const auto caption = [](const RefString* c) { return std::string(c ? c->Text() : "<none>"); };
    const CRunState& r = RunState;
    char text[512];
    std::snprintf(text, sizeof text,
                  "id %u room %d pending %d transition %d score %d/%d lives %d/%d health %g/%d "
                  "changed %d captions %s|%s|%s cursor %d step %d draw %d global %g",
                  Header_Info().gameId, r.room, FrameLoop.pendingRoom, r.transitionKind, r.score,
                  r.showScore, r.lives, r.showLives, r.health, r.showHealth,
                  r.scoreDisplayChanged, caption(r.captionScore).c_str(),
                  caption(r.captionLives).c_str(), caption(r.captionHealth).c_str(),
                  r.cursorSprite, FrameLoop.stepCounter, FrameLoop.drawEventSwitch,
                  g_pGlobal->LocateSlot(0)->val);
    return text;
}

void SetCaptionText(RefString*& stored, const char* text) {
    RValue value;
    MakeStringValue(&value, text);
    if (stored) stored->Release();
    stored = value.pString;
    ++stored->m_RefCount;
}

// Sets every value StateLine shows from a seed.
void SetState(int seed) {
    CRunState& r = RunState;
    Header_SetGameId(static_cast<uint32_t>(4000 + seed));
    FrameLoop.pendingRoom = seed % 2 == 0 ? 1 : PENDING_ROOM_NONE;
    r.transitionKind = seed;
    r.score = 10 * seed;
    r.showScore = seed % 2 == 0;
    r.lives = seed + 1;
    r.showLives = seed % 2 == 1;
    r.health = seed + 0.5;
    r.showHealth = seed % 2 == 1;
    r.scoreDisplayChanged = seed % 2 == 1;
    SetCaptionText(r.captionScore, ("S" + std::to_string(seed)).c_str());
    SetCaptionText(r.captionLives, ("L" + std::to_string(seed)).c_str());
    SetCaptionText(r.captionHealth, ("H" + std::to_string(seed)).c_str());
    r.cursorSprite = seed + 2;
    FrameLoop.stepCounter = 100 + seed;
    FrameLoop.drawEventSwitch = seed % 2 == 0;
    *g_pGlobal->LocateSlot(0) = RValue::Real(seed + 0.25);
}

// The load runs at the start of the next step (no event may run while the
// instances are replaced): the begin step of that step sees what it loaded.
TEST_F(GameSaveTest, EveryValueOfTheStateAndTheGlobalsComesBack) {
    game.globalVariableCount = 1;
    MakeGame([](int step) {
        static int32_t buffer = -1;
        if (step == 1) {
            SetState(1);
            buffer = CreateBuffer(16, buffer_grow, 1);
            ASSERT_TRUE(GameSave_ToBuffer(buffer));
            EventLog_Add(StateLine());
            // Seed 2 also asks for room 1: the load takes that back too.
            SetState(2);
            GetBuffer(buffer)->Seek(buffer_seek_start, 0);
            ASSERT_TRUE(GameLoad_QueueBuffer(buffer));
        } else if (step == 2) {
            EventLog_Add(StateLine());
        }
    });
    EXPECT_EQ(Run(2), 0);
    ASSERT_EQ(EventLog().size(), 2u);
    EXPECT_EQ(EventLog()[0],
              "id 4001 room 0 pending -1 transition 1 score 10/0 lives 2/1 health 1.5/1 changed 1 "
              "captions S1|L1|H1 cursor 3 step 101 draw 0 global 1.25");
    EXPECT_EQ(EventLog()[1], EventLog()[0]);
}

// A save made while a room change was asked for asks for it again once
// loaded: room 1 is entered at the end of the saving step and again at the
// end of the loading one, whose events the pending change holds back.
TEST_F(GameSaveTest, APendingRoomChangeComesBackWithTheLoad) {
    MakeGame([](int step) {
        if (step != 1) return;
        Command_RoomGoto(1);
        const int32_t buffer = CreateBuffer(16, buffer_grow, 1);
        ASSERT_TRUE(GameSave_ToBuffer(buffer));
        GetBuffer(buffer)->Seek(buffer_seek_start, 0);
        ASSERT_TRUE(GameLoad_QueueBuffer(buffer));
        EventLog_Add("saved");
    });
    const int b = a + 1;
    game.On(b, EVENT_CREATE, 0, "", [](CInstance*) {
        if (RunRooms.current == RunRooms.live[1]) EventLog_Add("entered room 1");
    });
    game.Place(1, b, 0, 0);
    EXPECT_EQ(Run(2), 0);
    EXPECT_EQ(EventLog(), (Lines{"saved", "entered room 1", "entered room 1"}));
}

TEST_F(GameSaveTest, DamagedSavesAreRefusedAndTheGameGoesOnUnchanged) {
    MakeGame([this](int step) {
        if (step == 2) EventLog_Add(Snapshot());
        if (step != 1) return;
        SetScoreCaption("Points: ");
        IBuffer save(16, buffer_grow, 1);
        save.m_UsedSize = 0;
        ASSERT_TRUE(GameSave_Write(&save));
        const std::vector<uint8_t> good = BytesOf(save);
        EventLog_Add(Snapshot());
        ChangeTheGame();
        const std::string before = Snapshot();

        // Offsets: the state's fixed words and texts, then the globals and the
        // camera block, then the live-room count; the virtual buttons close
        // the save and are never read back.
        const size_t state =
            14 * 4 + 8 + std::strlen("Points: ") + 1 + 1 + std::strlen("Health: ") + 1;
        IBuffer pieces(16, buffer_grow, 1);
        pieces.m_UsedSize = 0;
        SaveGlobalVariables(&pieces, Vari_GlobalCount());
        CameraManager_Serialise(&pieces);
        const size_t slotsAt = state + static_cast<size_t>(pieces.m_UsedSize);
        std::vector<uint8_t> buttons;
        IO_SaveVirtualButtons(&buttons);
        const size_t roomsEnd = good.size() - buttons.size();
        int32_t slots = 0;
        std::memcpy(&slots, good.data() + slotsAt, 4);
        ASSERT_EQ(slots, 2);

        struct Case {
            std::string what;
            std::vector<uint8_t> bytes;
            const char* message;
        };
        const char* damaged = "WARNING: Game load failed, the save is damaged";
        std::vector<Case> cases;
        for (size_t cut : {size_t{2}, state - 3, slotsAt + 2, slotsAt + 20, roomsEnd / 2,
                           roomsEnd - 1}) {
            cases.push_back({"cut at " + std::to_string(cut),
                             std::vector<uint8_t>(good.begin(), good.begin() + cut),
                             cut < 4 ? "WARNING: Game load failed, not a saved game" : damaged});
        }
        cases.push_back({"live-room count", good, damaged});
        cases.back().bytes[slotsAt] ^= 0x80;
        // Room 0's record starts after the three counts and its slot flag.
        const size_t tilesAt = slotsAt + 16 + 1 + 6 * 4 + 1 + 13 * 4 * 8 + 4 + 17 * 4 * 8;
        int32_t tiles = -1;
        std::memcpy(&tiles, good.data() + tilesAt, 4);
        ASSERT_EQ(tiles, 0);
        cases.push_back({"room's tile count", good, damaged});
        cases.back().bytes[tilesAt + 3] = 0x40;
        cases.push_back({"format", good, "WARNING: Game load failed, not a saved game"});
        cases.back().bytes[0] = 0x54;
        cases.push_back({"current room", good, damaged});
        cases.back().bytes[8] = 5;
        for (const Case& c : cases) {
            ClearLog();
            IBuffer bad(static_cast<int32_t>(c.bytes.size()), buffer_fixed, 1);
            if (!c.bytes.empty()) std::memcpy(bad.m_pData, c.bytes.data(), c.bytes.size());
            EXPECT_FALSE(GameLoad_FromBuffer(&bad)) << c.what;
            EXPECT_EQ(bad.m_Position, 0) << c.what;
            EXPECT_NE(Log().find(c.message), std::string::npos) << c.what << "\n" << Log();
            EXPECT_EQ(Snapshot(), before) << c.what;
        }

        // A save of a room that has become a physics room in this game.
        ClearLog();
        Room_Data(0)->m_physics = true;
        IBuffer physics(static_cast<int32_t>(good.size()), buffer_fixed, 1);
        std::memcpy(physics.m_pData, good.data(), good.size());
        EXPECT_FALSE(GameLoad_FromBuffer(&physics));
        Room_Data(0)->m_physics = false;
        EXPECT_NE(Log().find("game_load unavailable for rooms using physics"), std::string::npos);
        EXPECT_EQ(Snapshot(), before);

        // The untouched save still loads, at the start of the next step (a
        // load never runs inside an event).
        const auto index = static_cast<int32_t>(
            CallBuiltin("buffer_create", {RValue::Real(16), RValue::Real(1), RValue::Real(1)}).val);
        IBuffer* queued = GetBuffer(index);
        queued->WriteBytes(good.data(), 1, static_cast<int32_t>(good.size()));
        queued->Seek(buffer_seek_start, 0);
        ASSERT_TRUE(GameLoad_QueueBuffer(index));
        EventLog_Add("checked");
    });
    EXPECT_EQ(Run(2), 0);
    ASSERT_EQ(EventLog().size(), 3u);
    EXPECT_EQ(EventLog()[1], "checked");
    EXPECT_EQ(EventLog()[2], EventLog()[0]);
}

// A save on a full disk answers 0 and leaves the old save whole; one that
// fits answers 1. The unfinished copy a save killed midway left beside its
// file is gone once the runner has started.
TEST_F(GameSaveTest, AFailedSaveAnswersZeroAndLeftoverCopiesGoAtStartUp) {
    areas.save.Write("slot.sav", "old save");
    areas.save.Write("slot.sav.vt-partial-Ab12Cd", "killed midway");
    MakeGame([](int step) {
        if (step != 1) return;
        double full = -1;
        {
            ScopedFileSizeLimit disk(64);
            full = CallBuiltin("game_save", {RValue::Text("slot.sav")}).val;
        }
        const double written = CallBuiltin("game_save", {RValue::Text("other.sav")}).val;
        EventLog_Add(std::to_string(full) + " " + std::to_string(written));
    });
    EXPECT_EQ(Run(1), 0);
    ASSERT_EQ(EventLog().size(), 1u);
    EXPECT_EQ(EventLog()[0], "0.000000 1.000000");
    EXPECT_EQ(areas.save.Read("slot.sav"), "old save");
    EXPECT_EQ(areas.save.Read("slot.sav.vt-partial-Ab12Cd"), "<missing>");
    EXPECT_NE(areas.save.Read("other.sav"), "<missing>");
}
