// The ds handle tables, "DsMutex", destruction of every structure and the
// collector's mark pass.
#include "engine/support/ds_handles.h"

#include <cmath>

#include "engine/runtime/mutex.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_priority.h"
#include "engine/support/ds_stack_queue.h"

CDsState Ds;

namespace {

// call_once lets a lock that comes before DS_Init create the mutex, and keeps two first callers
// from making two.
Mutex& DsMutex() {
    std::call_once(Ds.mutexMade, [] { Ds.mutex = new Mutex("DsMutex"); });
    return *Ds.mutex;
}

template <class T>
void DeleteAll(CDsTable<T>& table) {
    // Take empties the entry before the delete runs, and returns null for a free handle, which
    // delete ignores.
    for (int32_t h = 0; h < table.count; ++h) delete table.Take(h);
}

template <class T>
void MarkTable(const CDsTable<T>& table, DS_ValueMarker mark, uint32_t* bitmap,
               int32_t bitCount) {
    for (int32_t h = 0; h < table.count; ++h)
        if (const T* s = table.entries[h]) s->MarkValues(mark, bitmap, bitCount);
}

}  // namespace

void DS_Init() {
    DsMutex();
}

void DS_Lock() {
    DsMutex().Lock();
}

void DS_Unlock() {
    DsMutex().Unlock();
}

void SetDsPrecision(double x) {
    Ds.precision = std::fabs(x);
}

bool DS_DestroyMap(int32_t handle) {
    DsLock lock;
    CDS_Map* map = Ds.maps.Get(handle);
    if (!map || map->Clearing()) return false;
    delete Ds.maps.Take(handle);
    return true;
}

bool DS_DestroyMapOfStamp(int32_t handle, uint32_t stamp) {
    DsLock lock;
    // DS_DestroyMap locks again under this lock, which works because the mutex is recursive. A
    // handle noted with stamp 0 and emptied once since then reads 1, so nothing is destroyed. An
    // out-of-range handle reads 0 and can match, but DS_DestroyMap then finds no map.
    return Ds.maps.Stamp(handle) == stamp && DS_DestroyMap(handle);
}

bool DS_DestroyList(int32_t handle) {
    DsLock lock;
    CDS_List* list = Ds.lists.Get(handle);
    if (!list || list->Clearing()) return false;
    delete Ds.lists.Take(handle);
    return true;
}

// The entry stays null, so a second call before the map is stored yields the same handle; the
// caller has to hold DsLock over both steps.
int32_t DS_FindFreeMapSlot() {
    DsLock lock;
    return Ds.maps.Reserve();
}

int32_t DS_FindFreeListSlot() {
    return Ds.lists.Reserve();
}

int32_t DS_CreateGrid(int32_t width, int32_t height) {
    // Store deletes the grid itself when it returns -1.
    return Ds.grids.Store(new CDS_Grid(width, height));
}

bool DS_DestroyGrid(int32_t handle) {
    CDS_Grid* grid = Ds.grids.Take(handle);
    delete grid;
    return grid != nullptr;
}

// The array can move when the table grows, so the pointer holds only until the next grid is
// created; free handles are null entries in it.
CDS_Grid** DS_GetGridTable(int32_t* count) {
    *count = Ds.grids.count;
    return Ds.grids.entries;
}

CDS_Priority** DS_GetPriorityTable(int32_t* count) {
    *count = Ds.priorities.count;
    return Ds.priorities.entries;
}

CDS_Stack** DS_GetStackTable(int32_t* count) {
    *count = Ds.stacks.count;
    return Ds.stacks.entries;
}

CDS_Queue** DS_GetQueueTable(int32_t* count) {
    *count = Ds.queues.count;
    return Ds.queues.entries;
}

void DS_FreeAll() {
    DsLock lock;
    // Maps first: clearing one destroys the lists and maps it names.
    for (int32_t h = 0; h < Ds.maps.count; ++h) DS_DestroyMap(h);
    // Lists already destroyed along with a map are empty entries by now, and DS_DestroyList passes
    // over them.
    for (int32_t h = 0; h < Ds.lists.count; ++h) DS_DestroyList(h);
    DeleteAll(Ds.stacks);
    DeleteAll(Ds.queues);
    DeleteAll(Ds.grids);
    DeleteAll(Ds.priorities);
    AsyncRequests.loadMap = -1;
}

void DS_MarkAll(DS_ValueMarker mark, uint32_t* bitmap, int32_t bitCount) {
    MarkTable(Ds.stacks, mark, bitmap, bitCount);
    MarkTable(Ds.queues, mark, bitmap, bitCount);
    MarkTable(Ds.lists, mark, bitmap, bitCount);
    MarkTable(Ds.maps, mark, bitmap, bitCount);
    MarkTable(Ds.priorities, mark, bitmap, bitCount);
    MarkTable(Ds.grids, mark, bitmap, bitCount);
}
