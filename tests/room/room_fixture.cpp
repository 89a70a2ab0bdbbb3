#include "tests/room/room_fixture.h"

#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"

void RoomTest::SetUp() {
    LoaderTest::SetUp();
    // The loader's reset left no room current; the game's makes its room current again.
    game.Reset();
}

void RoomTest::TearDown() {
    RunRooms.current = &game.room;
    for (CRoom* room : live) delete room;
    live.clear();
    // The game's room lets go of its instances before the loader's reset deletes them.
    game.Reset();
    LoaderTest::TearDown();
}

bool RoomTest::LoadRooms(std::string* error) {
    std::string why;
    if (!game.file.Build(&bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    return game.LoadBytes(bytes, error) && game.LoadChunks(bytes, {"GEN8", "TMLN", "ROOM"}, error);
}

CRoom* RoomTest::Enter(int room) {
    auto* r = new CRoom();
    live.push_back(r);
    RunRooms.current = r;
    RunState.room = room;
    r->CopyFromTemplate(Room_Data(room), false, true);
    return r;
}

std::vector<CInstance*> RoomTest::Active(const CRoom& room) {
    std::vector<CInstance*> list;
    for (CInstance* i = room.m_ActiveFirst; i; i = i->i_roomnext) list.push_back(i);
    return list;
}

std::vector<int32_t> RoomTest::ActiveIds(const CRoom& room) {
    std::vector<int32_t> ids;
    for (CInstance* i : Active(room)) ids.push_back(i->i_id);
    return ids;
}
