// The ds module's record: the six handle tables, the ds precision, the
// checks-enabled switch and "DsMutex".
//
// Scripts hold a ds structure only through an integer handle, an index into
// the table of its kind. A handle is valid while 0 <= handle < count and its
// entry is not null. Tables grow by 16 entries and never shrink; count only
// grows, and a freed handle is reused by the next structure of its kind.
//
// "DsMutex" (recursive) guards the map table and every map operation, and the
// clearing and destroying of lists and maps (which may destroy nested ones):
// maps may be built on other threads. Stacks, queues, grids, priority queues
// and list operations other than clearing are main-thread only and unlocked.
#pragma once

#include <cstdint>
#include <mutex>

#include "engine/runtime/memory_manager.h"

class CDS_Map;
class CDS_List;
class CDS_Stack;
class CDS_Queue;
class CDS_Grid;
class CDS_Priority;
class Mutex;
struct RValue;

template <class T>
struct CDsTable {
    int32_t capacity = 0;
    T** entries = nullptr;  // null entry: a free handle
    int32_t count = 0;      // handles ever issued
    // Per handle, how often its entry has been emptied: a holder that kept
    // the stamp with the handle tells its own structure from a later one
    // that took the freed handle.
    uint32_t* stamps = nullptr;

    T* Get(int32_t handle) const {
        return (handle >= 0 && handle < count) ? entries[handle] : nullptr;
    }
    bool InRange(int32_t handle) const { return handle >= 0 && handle < count; }
    uint32_t Stamp(int32_t handle) const { return InRange(handle) ? stamps[handle] : 0; }

    // The lowest free handle below count, else a new one at count (the entry
    // array grows to count + 16 when full). The entry stays null until the
    // caller stores the structure. -1 when the array cannot grow.
    int32_t Reserve() {
        for (int32_t h = 0; h < count; ++h)
            if (!entries[h]) return h;
        if (count >= capacity) {
            const int32_t grown = count + 16;
            // Realloc zero-fills the new entries: they read as free.
            void* block = MemoryManager::Realloc(
                entries, sizeof(T*) * static_cast<size_t>(grown), __FILE__, __LINE__);
            if (!block) return -1;
            entries = static_cast<T**>(block);
            void* marks = MemoryManager::Realloc(
                stamps, sizeof(uint32_t) * static_cast<size_t>(grown), __FILE__, __LINE__);
            if (!marks) return -1;
            stamps = static_cast<uint32_t*>(marks);
            capacity = grown;
        }
        return count++;
    }
    // Stores a new structure in a reserved handle, or a fresh one; -1 (and
    // the structure deleted) when no handle can be had.
    int32_t Store(T* structure) {
        const int32_t h = Reserve();
        if (h < 0) {
            delete structure;
            return -1;
        }
        entries[h] = structure;
        return h;
    }
    // Empties the entry and hands its structure to the caller.
    T* Take(int32_t handle) {
        T* s = Get(handle);
        if (s) {
            entries[handle] = nullptr;
            ++stamps[handle];
        }
        return s;
    }
};

struct CDsState {
    // The tolerance of every comparison inside the ds layer; kept non-negative
    // and never reset by DS_FreeAll.
    double precision = 1e-08;
    CDsTable<CDS_Map> maps;
    CDsTable<CDS_List> lists;
    CDsTable<CDS_Stack> stacks;
    CDsTable<CDS_Queue> queues;
    CDsTable<CDS_Grid> grids;
    CDsTable<CDS_Priority> priorities;
    // "DsMutex": made once (start-up, or the first lock) and never destroyed.
    Mutex* mutex = nullptr;
    std::once_flag mutexMade;
};
extern CDsState Ds;

// Start-up: makes "DsMutex" before any worker thread can need it.
void DS_Init();
void DS_Lock();
void DS_Unlock();
class DsLock {
public:
    DsLock() { DS_Lock(); }
    ~DsLock() { DS_Unlock(); }
    DsLock(const DsLock&) = delete;
    DsLock& operator=(const DsLock&) = delete;
};

// Stores |x| as the ds precision.
void SetDsPrecision(double x);

// Destroys the map of a handle only while it is the one the stamp was taken
// with (Ds.maps.Stamp when it was made or handed over): a map destroyed
// meanwhile leaves whatever took its handle alone.
bool DS_DestroyMapOfStamp(int32_t handle, uint32_t stamp);

// Destroys the map or list of a handle, nested structures included: the
// entry is emptied first, so a structure that reaches itself through marks
// is met as gone. False (nothing done) for a handle holding none, or for a
// structure that is being cleared further up the same clearing.
bool DS_DestroyMap(int32_t handle);
bool DS_DestroyList(int32_t handle);
// Reserve a handle without storing anything (the JSON reader fills it).
int32_t DS_FindFreeMapSlot();
int32_t DS_FindFreeListSlot();

// A new grid of width x height cells (the number 0) in the first free grid
// handle; -1 when no handle can be had.
int32_t DS_CreateGrid(int32_t width, int32_t height);
// Frees one grid and its handle (false for a handle that holds none).
bool DS_DestroyGrid(int32_t handle);
// The entry arrays and counts of the tables.
CDS_Grid** DS_GetGridTable(int32_t* count);
CDS_Priority** DS_GetPriorityTable(int32_t* count);
CDS_Stack** DS_GetStackTable(int32_t* count);
CDS_Queue** DS_GetQueueTable(int32_t* count);

// Destroys every structure (maps and their nested structures first, then
// lists, stacks, queues, grids and priority queues); counts and capacities
// stay, so handles start from 0 again. async_load reads -1 afterwards.
void DS_FreeAll();

// Applies the collector's value marker to every value every ds structure
// holds; the caller holds DS_Lock.
using DS_ValueMarker = void (*)(const RValue* value, uint32_t* bitmap, int32_t bitCount);
void DS_MarkAll(DS_ValueMarker mark, uint32_t* bitmap, int32_t bitCount);
