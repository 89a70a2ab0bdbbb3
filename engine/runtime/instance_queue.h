// InstanceQueue: a growable array of instances, each held at most once
// (capacity 32 at first, doubling). The frame loop keeps its lists of
// instances with pending changes in these.
#pragma once

#include <cstdint>

class CInstance;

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
