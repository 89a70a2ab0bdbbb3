#include "engine/room/room_gc.h"

#include "engine/room/room.h"
#include "engine/run/run_state.h"
#include "engine/runtime/gc_collector.h"
#include "engine/runtime/instance.h"

void Room_MarkInstances(uint32_t* bitmap, int32_t bitCount) {
    if (!Run_Room) return;
    for (CInstance* i = Run_Room->m_ActiveFirst; i; i = i->i_roomnext) {
        GC_MarkObject(i, bitmap, bitCount);
    }
    for (CInstance* i = Run_Room->m_InactiveFirst; i; i = i->i_roomnext) {
        GC_MarkObject(i, bitmap, bitCount);
    }
}
