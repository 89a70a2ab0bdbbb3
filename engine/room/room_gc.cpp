/*
 * Marks the instances that rooms hold so the collector counts them as reachable, walking the
 * active and inactive lists of each room it is given.
 */
#include "engine/room/room_gc.h"

#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/script/gc_collector.h"

namespace {

void MarkRoom(const CRoom* room, uint32_t* bitmap, int32_t bitCount) {
    if (!room) return;
    for (CInstance* i = room->m_ActiveFirst; i; i = i->i_roomnext) {
        GC_MarkObject(i, bitmap, bitCount);
    }
    for (CInstance* i = room->m_InactiveFirst; i; i = i->i_roomnext) {
        GC_MarkObject(i, bitmap, bitCount);
    }
}

}  // namespace

void Room_MarkInstances(uint32_t* bitmap, int32_t bitCount) {
    // The current room is marked on its own, so it is covered even when the kept list lacks it;
    // the loop below then skips it.
    MarkRoom(RunRooms.current, bitmap, bitCount);
    // Kept persistent rooms that are not current.
    for (int32_t r = 0; r < RunRooms_Length(); ++r) {
        if (RunRooms_Get(r) != RunRooms.current) MarkRoom(RunRooms_Get(r), bitmap, bitCount);
    }
    for (int32_t r = 0; r < Room_Count(); ++r) MarkRoom(Room_Data(r), bitmap, bitCount);
    // The layer script instance is marked separately, as the room lists need not hold it.
    if (CInstance* layerScripts = Layer_ScriptInstance())
        GC_MarkObject(layerScripts, bitmap, bitCount);
}
