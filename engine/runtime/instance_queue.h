// InstanceQueue: a growable array of instances, each held at most once
// (capacity 32 at first, doubling). The frame loop keeps its lists of
// instances with pending changes in these.
//
// Membership is answered in constant time by a stamp the queue leaves on the
// instance: each queue owns one of the instance's stamp slots and writes its
// current stamp there on append (0 on removal). Emptying the queue takes a
// new stamp, so the instances it held need not be visited, and a stamp is
// never reused by another queue.
#pragma once

#include <cstdint>

class CInstance;

// Stamp slots on each instance: queues that may hold the same instance at the
// same time use different slots.
constexpr int32_t INSTANCE_QUEUE_SLOTS = 3;

class InstanceQueue {
public:
    explicit InstanceQueue(int32_t slot);
    ~InstanceQueue();
    InstanceQueue(const InstanceQueue&) = delete;
    InstanceQueue& operator=(const InstanceQueue&) = delete;

    bool Contains(const CInstance* instance) const;
    // Appends unless the instance is already held.
    void AppendOnce(CInstance* instance);
    // Removes the instance, keeping the order of the others.
    void Remove(CInstance* instance);
    void Clear();

    int32_t Count() const { return m_count; }
    CInstance* At(int32_t i) const { return m_items[i]; }

private:
    CInstance** m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_slot;
    uint32_t m_stamp;
};
