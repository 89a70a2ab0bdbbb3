// Frame-loop state.
#include "engine/run/run_state.h"

#include <initializer_list>

#include "engine/room/room.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"

CRoom* Run_Room = nullptr;
int32_t DestroyedInstanceCount = 0;
int64_t EventPassCounter = 0;
CRunState RunState;
TimingSource GameTimingSource;
CFrameLoopState FrameLoop;

void FrameLoop_Reset() {
    FrameLoop = CFrameLoopState{};
}

void RunState_Reset() {
    for (RefString* caption :
         {RunState.captionScore, RunState.captionLives, RunState.captionHealth}) {
        if (caption) caption->Release();
    }
    RunState = CRunState{};
}

InstanceQueue ObjectChangeQueue;
InstanceQueue DepthChangeQueue;
InstanceQueue ActivationQueue;

namespace {
constexpr int32_t kInitialQueueCapacity = 32;
}

InstanceQueue::~InstanceQueue() {
    MemoryManager::Free(m_items);
}

bool InstanceQueue::Contains(const CInstance* instance) const {
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_items[i] == instance) return true;
    }
    return false;
}

void InstanceQueue::AppendOnce(CInstance* instance) {
    if (Contains(instance)) return;
    if (m_count == m_capacity) {
        const int32_t capacity = m_capacity == 0 ? kInitialQueueCapacity : m_capacity * 2;
        m_items = static_cast<CInstance**>(MemoryManager::Realloc(
            m_items, sizeof(CInstance*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        m_capacity = capacity;
    }
    m_items[m_count++] = instance;
}

void InstanceQueue::Remove(const CInstance* instance) {
    int32_t kept = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_items[i] != instance) m_items[kept++] = m_items[i];
    }
    m_count = kept;
}

void Instance_RemoveFromPendingLists(CInstance* instance) {
    ActivationQueue.Remove(instance);
    DepthChangeQueue.Remove(instance);
    ObjectChangeQueue.Remove(instance);
    // An instance deleted while still filed in the room must not stay linked.
    if (Run_Room) Run_Room->UnlinkInstance(instance);
}
