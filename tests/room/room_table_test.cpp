// The room table: the room order of each header format, names and lookups,
// rooms added, duplicated and assigned at run time, records added to
// templates, the room commands' pending codes, and the reset at data load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/runner_load.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/room_commands.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/code.h"
#include "engine/script/object.h"
#include "tests/room/room_fixture.h"

namespace {

void Noop(CInstance*, CInstance*) {}

using RoomTableTest = RoomTest;

TEST_F(RoomTableTest, RoomOrderIsReadWhereEachFormatKeepsIt) {
    for (int format : {7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        vtwriter::DataFile f;
        f.header.formatVersion = static_cast<uint8_t>(format);
        for (const char* name : {"rm_menu", "rm_play", "rm_end", "rm_extra"}) f.AddRoom(name);
        f.autoRoomOrder = false;
        f.header.roomOrder = {2, 0, 1};
        f.header.lastInstanceId = 100040;
        f.header.lastTileId = 10000020;
        ASSERT_TRUE(Load(f.Build())) << format << ": " << LoadGame_Error();
        EXPECT_EQ(Room_Count(), 4) << format;
        EXPECT_EQ(Room_OrderCount(), 3) << format;
        EXPECT_EQ(Room_First(), 2) << format;
        EXPECT_EQ(Room_Last(), 1) << format;
        EXPECT_EQ(Room_Next(2), 0) << format;
        EXPECT_EQ(Room_Next(0), 1) << format;
        EXPECT_EQ(Room_Previous(1), 0) << format;
        EXPECT_EQ(Room_Previous(0), 2) << format;
        // Not in the order: the second (second-last) room of the order.
        EXPECT_EQ(Room_Next(3), 0) << format;
        EXPECT_EQ(Room_Previous(3), 0) << format;
        EXPECT_EQ(Room_GetLastInstanceId(), 100040) << format;
        EXPECT_EQ(Room_GetLastTileId(), 10000020) << format;
    }
}

TEST_F(RoomTableTest, ShortAndEmptyOrders) {
    Room_SetRoomOrder(nullptr, 0);
    EXPECT_EQ(Room_First(), -1);  // nothing to start the game with
    EXPECT_EQ(Room_Last(), -1);
    const int32_t one[] = {4};
    Room_SetRoomOrder(one, 1);
    EXPECT_EQ(Room_First(), 4);
    EXPECT_EQ(Room_Last(), 4);
    EXPECT_EQ(Room_Next(4), -1);
    EXPECT_EQ(Room_Previous(4), -1);
}

TEST_F(RoomTableTest, NamesAndLookups) {
    game.file.AddRoom("rm_title");
    game.file.rooms.push_back(std::nullopt);  // a removed room
    game.file.AddRoom("rm_play");
    game.file.AddRoom("rm_play");  // a second room of that name
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;
    EXPECT_EQ(Room_Count(), 4);
    EXPECT_TRUE(Room_Exists(2));
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_EQ(Room_Data(1), nullptr);
    EXPECT_EQ(Room_Data(4), nullptr);
    EXPECT_STREQ(Room_GetName(0), "rm_title");
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    EXPECT_STREQ(Room_GetName(-1), "<undefined>");
    EXPECT_STREQ(Room_GetName(4), "<undefined>");
    EXPECT_EQ(Room_Find("rm_play"), 2);  // the lowest index of that name
    EXPECT_EQ(Room_Find("RM_PLAY"), -1);
    EXPECT_EQ(Room_Find("rm"), -1);
    EXPECT_EQ(Room_Find(nullptr), -1);
}

TEST_F(RoomTableTest, AddedAndDuplicatedRoomsAreAppendedWithTheirOwnNames) {
    for (int i = 0; i < 48; ++i) game.file.AddRoom("rm_" + std::to_string(i));
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;
    EXPECT_EQ(Room_Add(), 48);
    EXPECT_STREQ(Room_GetName(48), "__newroom48");
    EXPECT_EQ(Room_Data(48)->m_speed, 30);
    EXPECT_EQ(Room_Duplicate(3), 49);
    EXPECT_STREQ(Room_GetName(49), "__newroom49");
    EXPECT_EQ(Room_Duplicate(60), -1);
    EXPECT_EQ(Room_Count(), 50);
    EXPECT_EQ(Room_OrderCount(), 48);  // the order does not change
    EXPECT_EQ(Room_Find("__newroom49"), 49);
}

TEST_F(RoomTableTest, AddedRecordsAreMadeAfterThePlacedOnesWithoutCode) {
    const int obj = game.AddObject("obj_a");
    const int r = game.file.AddRoom("rm_a");
    const int32_t placed = game.file.Place(r, obj, 1, 2, true);
    game.SetFunction(0, &Noop);
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;
    ASSERT_NE(GetCode(0), nullptr);  // code table position 0 holds a real code

    CRoom* t = Room_Data(r);
    const int32_t first = t->AddInstanceEntry(obj, 10.9f, -3.5f);
    const int32_t second = t->AddInstanceEntry(obj, 20, 30);
    EXPECT_EQ(first, placed + 1);  // after the header's last id
    EXPECT_EQ(second, first + 1);
    t->ClearInstanceEntries();  // room_instance_clear does nothing

    const CRoom* room = Enter(r);
    EXPECT_EQ(room->m_CreationIds, (std::vector<int32_t>{placed, first, second}));
    const CInstance* added = Instance_FindById(first);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->i_x, 10.0f);
    EXPECT_EQ(added->i_y, -3.0f);
    EXPECT_EQ(added->i_imagealpha, 1.0f);
    EXPECT_EQ(added->i_creationcode, nullptr);
    EXPECT_EQ(added->i_precreatecode, nullptr);
    EXPECT_NE(Instance_FindById(placed)->i_creationcode, nullptr);

    // Tiles added to a template get new ids; clearing empties its records.
    const int32_t lastTile = Room_GetLastTileId();
    EXPECT_EQ(t->AddTile(0, 1, 2, 3, 4, 5, 6, 7, 1.0f, 1.0f, 0xFFFFFFFF), lastTile + 1);
    EXPECT_EQ(t->m_pTileEntries->size(), 1u);
    t->ClearTileEntries();
    EXPECT_EQ(t->m_pTileEntries->size(), 0u);

    // A room made by room_add has records of its own: those added to it are
    // made when it is entered, and it runs at 30 steps a second.
    const int32_t made = Room_Add();
    const int32_t inMade = Room_Data(made)->AddInstanceEntry(obj, 4, 4);
    const CRoom* fresh = Enter(made);
    EXPECT_EQ(fresh->m_CreationIds, (std::vector<int32_t>{inMade}));
    EXPECT_EQ(fresh->m_speed, 30);
}

TEST_F(RoomTableTest, DuplicateKeepsItsOwnRecordsAndAssignReplacesTheTemplate) {
    const int obj = game.AddObject("obj_a");
    const int src = game.file.AddRoom("rm_src");
    const int other = game.file.AddRoom("rm_other");
    const int32_t placed = game.file.Place(src, obj, 1, 2);
    vtwriter::RoomTileDesc tile;
    tile.id = 10000001;
    game.file.rooms[src]->tiles = {tile};
    game.file.rooms[src]->speed = 45;
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;

    const int dup = Room_Duplicate(src);
    const int32_t added = Room_Data(src)->AddInstanceEntry(obj, 0, 0);
    EXPECT_EQ(Room_Data(src)->m_pInstanceEntries->size(), 2u);
    EXPECT_EQ(Room_Data(dup)->m_pInstanceEntries->size(), 1u);
    EXPECT_EQ(Room_Data(dup)->m_speed, 45);

    // room_assign: the template at other becomes a copy of src that holds
    // live instances made from src's records; its name stays.
    ASSERT_TRUE(Room_Assign(other, src));
    EXPECT_FALSE(Room_Assign(other, 9));
    EXPECT_FALSE(Room_Assign(-1, src));
    const CRoom* assigned = Room_Data(other);
    EXPECT_STREQ(Room_GetName(other), "rm_other");
    EXPECT_EQ(assigned->m_speed, 45);
    EXPECT_EQ(assigned->m_ActiveCount, 2);
    ASSERT_EQ(assigned->m_Tiles.size(), 1u);

    // Entering the assigned room copies the instances it holds, ids kept:
    // the active ones into the active list and onto their object's list, the
    // deactivated ones into the inactive list only.
    Instance_FindById(added)->SetDeactivated(true);
    Room_Data(other)->ReactivateInstances();
    ASSERT_EQ(assigned->m_InactiveCount, 1);
    {
        const int32_t listed = Object_Data(obj)->m_Instances.count;
        CRoom* room = Enter(other);
        EXPECT_EQ(ActiveIds(*room), ActiveIds(*assigned));
        ASSERT_EQ(room->m_InactiveCount, 1);
        EXPECT_EQ(room->m_InactiveFirst->i_id, added);
        EXPECT_EQ(Object_Data(obj)->m_Instances.count, listed + 1);
        EXPECT_EQ(room->m_Tiles.size(), 1u);
        EXPECT_TRUE(room->m_CreationIds.empty());
        live.pop_back();
        delete room;
    }
    // Two instances shared the id; deleting the copy leaves the template's.
    EXPECT_EQ(Instance_FindById(placed), assigned->m_ActiveFirst);

    // The duplicate still builds from its own records after the template it
    // was copied from has been replaced.
    ASSERT_TRUE(Room_Assign(src, dup));
    const CRoom* fromDup = Enter(dup);
    EXPECT_EQ(ActiveIds(*fromDup), (std::vector<int32_t>{placed}));
    EXPECT_EQ(fromDup->m_Tiles.size(), 1u);
}

TEST_F(RoomTableTest, RoomCommandsOnlySetThePendingCode) {
    for (const char* name : {"rm_a", "rm_b", "rm_c"}) game.file.AddRoom(name);
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;
    RunState.room = 1;
    RunState.transitionKind = 3;
    struct Case {
        const char* name;
        void (*command)();
        int32_t pending;
    };
    const Case cases[] = {
        {"room_goto", [] { Command_RoomGoto(2); }, 2},
        {"room_goto_next", [] { Command_RoomGotoNext(); }, 2},
        {"room_goto_previous", [] { Command_RoomGotoPrevious(); }, 0},
        {"room_restart", [] { Command_RoomRestart(); }, 1},
        {"game_end", [] { Command_GameEnd(); }, PENDING_ROOM_END_GAME},
        {"game_restart", [] { Command_GameRestart(); }, PENDING_ROOM_RESTART},
    };
    for (const Case& c : cases) {
        FrameLoop.pendingRoom = PENDING_ROOM_NONE;
        c.command();
        EXPECT_EQ(FrameLoop.pendingRoom, c.pending) << c.name;
        EXPECT_EQ(RunRooms.current, &game.room) << c.name;  // nothing switches yet
    }
    EXPECT_EQ(RunState.transitionKind, 0);
    EXPECT_TRUE(RuntimeError_RecordedMessages().empty());

    // Rooms that do not exist, and moving past either end of the order, stop
    // the runner with a fatal error.
    const struct {
        int32_t room;
        void (*command)();
        const char* message;
    } refused[] = {
        {1, [] { Command_RoomGoto(7); }, "Unexisting room number: 7"},
        {1, [] { Command_RoomGoto(-3); }, "Unexisting room number: -3"},
        {2, [] { Command_RoomGotoNext(); }, "Moving to next room after the last room."},
        {0, [] { Command_RoomGotoPrevious(); }, "Moving to previous room before the first room."},
    };
    for (const auto& c : refused) {
        RuntimeError_ClearRecorded();
        RunState.room = c.room;
        FrameLoop.pendingRoom = PENDING_ROOM_NONE;
        c.command();
        EXPECT_EQ(FrameLoop.pendingRoom, PENDING_ROOM_STOP_RUNNER) << c.message;
        ASSERT_EQ(RuntimeError_RecordedMessages().size(), 1u) << c.message;
        EXPECT_EQ(RuntimeError_RecordedMessages()[0], c.message);
    }
}

TEST_F(RoomTableTest, DataLoadStartsFromAnEmptyTableAndDefaultDisplayState) {
    game.file.AddRoom("rm_a");
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;
    RoomDisplayState& before = Room_DisplayState();
    before.portScaleX = before.portScaleY = 2.0f;
    before.guiWidth = before.guiHeight = 300;
    before.guiMaximise = before.guiDrawing = true;
    before.guiMaximiseOffsetX = before.guiMaximiseOffsetY = 5.0;
    before.guiMaximiseScaleX = before.guiMaximiseScaleY = 3.0f;
    Room_Init();
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(Room_OrderCount(), 0);
    EXPECT_FALSE(Room_Exists(0));
    EXPECT_EQ(Room_Find("rm_a"), -1);
    EXPECT_STREQ(Room_GetName(0), "<undefined>");
    const RoomDisplayState& s = Room_DisplayState();
    EXPECT_EQ(s.portScaleX, 1.0f);
    EXPECT_EQ(s.portScaleY, 1.0f);
    EXPECT_EQ(s.guiWidth, -1);
    EXPECT_EQ(s.guiHeight, -1);
    EXPECT_FALSE(s.guiMaximise);
    EXPECT_EQ(s.guiMaximiseOffsetX, 2147483648.0);
    EXPECT_EQ(s.guiMaximiseOffsetY, 2147483648.0);
    EXPECT_EQ(s.guiMaximiseScaleX, 1.0f);
    EXPECT_EQ(s.guiMaximiseScaleY, 1.0f);
    EXPECT_FALSE(s.guiDrawing);

    // The game's end puts the display state back too, the cursor's image
    // index with it, and leaves no room current.
    ASSERT_TRUE(LoadRooms(&error)) << error;
    Room_DisplayState().cursorImageIndex = 3;
    Room_DisplayState().guiWidth = 300;
    Room_Shutdown();
    EXPECT_EQ(Room_DisplayState().cursorImageIndex, 0);
    EXPECT_EQ(Room_DisplayState().guiWidth, -1);
    EXPECT_EQ(Room_Count(), 0);
    EXPECT_EQ(RunRooms.current, nullptr);
    RunRooms.current = &game.room;
}

}  // namespace
