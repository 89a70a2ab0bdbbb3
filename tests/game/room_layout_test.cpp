// Every room table's layout summary against the room as its codes build it:
// for each layout number 0 ... 9 the room is entered with that number drawn
// at the previous room's end, and the layout instances that are gone, gone
// with a wall block on their spot, or still there are compared with the
// summary's columns. The summary is independent of the per-code rows, so a
// transcription fault in either shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/runtime/instance.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/room_expectations.h"

namespace {

class RoomLayoutTest : public GameHarness {};

bool Present(int id) {
    const CInstance* i = Instance_FindById(kPlacedIdBase + id);
    return i && !i->i_marked;
}

// A column "of a-b" covers the ids a to b; a column without a range covers
// the ids no such column of the room covers.
std::set<int> InScope(const std::set<int>& ids, const RoomExpectation::Row& row,
                      const RoomExpectation& room) {
    std::set<int> out;
    for (int id : ids) {
        bool inside = row.low < 0;
        for (const auto& other : room.rows) {
            if (row.low < 0 && other.low >= 0 && id >= other.low && id <= other.high)
                inside = false;
        }
        if (row.low >= 0 && id >= row.low && id <= row.high) inside = true;
        if (inside) out.insert(id);
    }
    return out;
}

}  // namespace

TEST_F(RoomLayoutTest, EveryLayoutSummaryMatchesWhatTheCodesDo) {
    for (const RoomExpectation& room : RoomExpectations_Read()) {
        if (room.rows.empty()) continue;
        // The layout instances: those of the layout rows, and the hand-written
        // codes the summary names (a code that moves its instance, say).
        std::set<int> layout = room.layout;
        for (const auto& row : room.rows)
            for (int id : row.ids)
                if (room.handWritten.count(id)) layout.insert(id);
        const int32_t index = Room_Find(room.room.c_str());
        ASSERT_GE(index, 0) << room.room;
        // Where each layout instance is placed.
        std::map<int, std::pair<int, int>> placed;
        std::set<int> placedIds;
        for (const RoomInstanceEntry& e : *Room_Data(index)->m_pInstanceEntries) {
            placedIds.insert(e.id);
            if (layout.count(e.id - kPlacedIdBase)) placed[e.id - kPlacedIdBase] = {e.x, e.y};
        }
        bool hasBlockColumn = false;
        for (const auto& row : room.rows) hasBlockColumn |= row.kind == "blocked";
        for (int r = 0; r <= 9; ++r) {
            SCOPED_TRACE(room.room + " room_randomizer " + std::to_string(r));
            SetGlobal("game_mode", 0);
            HarnessAnswers.forcedIrandom.push_back(r);
            GotoRoom(room.room.c_str());
            ASSERT_EQ(GlobalReal("room_randomizer"), r);
            std::set<std::pair<int, int>> newBlocks;
            for (CInstance* b : Instances("obj_block"))
                if (!placedIds.count(b->i_id))
                    newBlocks.insert({int(Real(b, "x")), int(Real(b, "y"))});
            std::set<int> gone, blocked, present, moved;
            for (int id : layout) {
                if (Present(id)) {
                    present.insert(id);
                    const CInstance* i = Instance_FindById(kPlacedIdBase + id);
                    if (std::pair<int, int>{int(i->i_x), int(i->i_y)} != placed[id])
                        moved.insert(id);
                    continue;
                }
                gone.insert(id);
                if (newBlocks.count(placed[id])) blocked.insert(id);
            }
            std::set<int> removedOnly;
            for (int id : gone)
                if (!blocked.count(id)) removedOnly.insert(id);
            for (const auto& row : room.rows) {
                if (row.r != r) continue;
                SCOPED_TRACE(row.kind);
                std::set<int> actual;
                if (row.kind == "blocked") actual = InScope(blocked, row, room);
                if (row.kind == "removed")
                    actual = InScope(hasBlockColumn ? removedOnly : gone, row, room);
                if (row.kind == "remain") actual = InScope(present, row, room);
                if (row.kind == "moved") actual = InScope(moved, row, room);
                if (row.kind == "count") actual = {int(gone.size())};
                EXPECT_EQ(actual, row.ids);
            }
        }
    }
}

// The missions whose room code moves every zombie's box by 32, pinned: a
// table present that differs (a shift missing, or one too many, as desert_2
// would have) shows here.
TEST_F(RoomLayoutTest, TheRoomsWithTheShiftArePinned) {
    const std::set<std::string> shifted = {
        "rm_mission_snow",     "rm_mission_jungle",   "rm_mission_office", "rm_mission_desert",
        "rm_mission_farm",     "rm_mission_labs",     "rm_mission_beach",  "rm_mission_facility_2",
        "rm_mission_jungle_2", "rm_mission_office_2", "rm_mission_beach_2"};
    for (const RoomExpectation& room : RoomExpectations_Read()) {
        const bool shifts = std::count(room.roomCode.begin(), room.roomCode.end(),
                                       std::string("RoomBox_ShiftZombies")) == 1;
        EXPECT_EQ(shifts, shifted.count(room.room) == 1) << room.room;
    }
}
