/*
 * Keeps the array of live rooms, which owns them, and an intrusive list of destroyed instances
 * awaiting the sweep. The list's links live inside the instances, so adding and removing take
 * constant time, and an instance must be taken off before its memory goes.
 */
#include "engine/room/run_rooms.h"

#include "engine/room/room.h"
#include "engine/runtime/instance.h"

CRunRooms RunRooms;

void RunRooms_SetLength(int32_t length) {
    if (length < 0) length = 0;
    if (length == 0) {
        // Each slot is nulled before its room goes, so nothing that runs
        // while the room is destroyed finds it in the array.
        for (CRoom*& slot : RunRooms.live) {
            CRoom* room = slot;
            slot = nullptr;
            delete room;
        }
        RunRooms.live.clear();
        RunRooms.live.shrink_to_fit();
        return;
    }
    // Resizing would merely drop the pointers, so rooms beyond the new length are deleted first.
    for (size_t k = static_cast<size_t>(length); k < RunRooms.live.size(); ++k) {
        CRoom* room = RunRooms.live[k];
        RunRooms.live[k] = nullptr;
        delete room;
    }
    RunRooms.live.resize(static_cast<size_t>(length), nullptr);
}

int32_t RunRooms_Length() {
    return static_cast<int32_t>(RunRooms.live.size());
}

CRoom* RunRooms_Get(int32_t room) {
    if (room < 0 || room >= RunRooms_Length()) return nullptr;
    return RunRooms.live[static_cast<size_t>(room)];
}

void RunRooms_FreeAll() {
    RunRooms_SetLength(0);
}

void RunRooms_NoteDestroyed(CInstance* instance) {
    ++RunRooms.destroyedInstances;
    InstanceLink& link = instance->i_destroyedlink;
    // The list field doubles as a membership mark: a second call for the same instance raises the
    // count but doesn't link it twice.
    if (link.list == &RunRooms) return;
    link = InstanceLink{RunRooms.destroyedLast, nullptr, &RunRooms};
    (RunRooms.destroyedLast ? RunRooms.destroyedLast->i_destroyedlink.next
                            : RunRooms.destroyedFirst) = instance;
    RunRooms.destroyedLast = instance;
}

void RunRooms_ForgetDestroyed(CInstance* instance) {
    InstanceLink& link = instance->i_destroyedlink;
    if (link.list != &RunRooms) return;
    (link.prev ? link.prev->i_destroyedlink.next : RunRooms.destroyedFirst) = link.next;
    (link.next ? link.next->i_destroyedlink.prev : RunRooms.destroyedLast) = link.prev;
    // Clearing the list field lets the instance be listed again and makes a repeated removal
    // return early.
    link = InstanceLink{instance, instance, nullptr};
}
