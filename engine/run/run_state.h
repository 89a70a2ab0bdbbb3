// Frame-loop state that instances, event dispatch and instance iteration use
// (stand-in until the frame loop is built in this folder): the current room,
// the event-pass counter and the three instance queues that are applied
// after each event phase. The pending room code is in run_hooks.h.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// The room being played and its index (the variable room); null and -1
// outside a room.
extern CRoom* Run_Room;
extern int32_t Run_RoomIndex;
// Instances destroyed since the room last swept them out; a sweep that
// follows many destructions rebuilds the collision tree instead.
extern int32_t DestroyedInstanceCount;
// The variable transition_kind; a room change resets it to 0.
extern int32_t TransitionKind;
// Raised by each event pass; a new instance records the value it finds, and a
// pass skips instances made after it started.
extern int64_t EventPassCounter;

// A growable array of instances, each held at most once (capacity 32 at
// first, doubling).
class InstanceQueue {
public:
    InstanceQueue() = default;
    ~InstanceQueue();
    InstanceQueue(const InstanceQueue&) = delete;
    InstanceQueue& operator=(const InstanceQueue&) = delete;

    bool Contains(const CInstance* instance) const;
    // Appends unless the instance is already held.
    void AppendOnce(CInstance* instance);
    // Removes the instance, keeping the order of the others.
    void Remove(const CInstance* instance);
    void Clear() { m_count = 0; }

    int32_t Count() const { return m_count; }
    CInstance* At(int32_t i) const { return m_items[i]; }

private:
    CInstance** m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// Instances whose object instance_change set this step.
extern InstanceQueue ObjectChangeQueue;
// Instances whose depth changed and must be filed again.
extern InstanceQueue DepthChangeQueue;
// Instances the activation built-ins activated this step.
extern InstanceQueue ActivationQueue;

// Drops the instance from the three queues and unlinks it from the current
// room's lists (the destructor's first step).
void Instance_RemoveFromPendingLists(CInstance* instance);
