// A room's instance lists: depth insertion, instance creation and deletion,
// the destroyed-instance sweep and the reactivation pass.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/data/options.h"
#include "engine/room/collision_index.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"

namespace {

// More destroyed instances than this in one sweep: the collision tree is
// rebuilt from the survivors instead of losing them one by one.
constexpr int32_t kSweepRebuildThreshold = 250;

void Unlink(CInstance*& first, CInstance*& last, int32_t& count, CInstance* instance) {
    (instance->i_roomprev ? instance->i_roomprev->i_roomnext : first) = instance->i_roomnext;
    (instance->i_roomnext ? instance->i_roomnext->i_roomprev : last) = instance->i_roomprev;
    instance->i_roomprev = nullptr;
    instance->i_roomnext = nullptr;
    instance->i_listroom = nullptr;
    --count;
}

// The object whose instance lists hold the instance: the old one while an
// instance_change is pending.
CObject* ListedObject(const CInstance* instance) {
    return instance->i_oldobject ? instance->i_oldobject : instance->i_object;
}

// An instance leaving its room leaves its layer too.
void Unregister(CRoom* room, CInstance* instance) {
    if (instance->i_onlayer) Layer_RemoveInstance(room, instance);
    InstanceIdMap().Delete(instance->i_id, instance);
}

}  // namespace

bool CRoom::HoldsActive(const CInstance* instance) const {
    return instance && instance->i_listroom == this && !instance->i_listinactive;
}

bool CRoom::HoldsInactive(const CInstance* instance) const {
    return instance && instance->i_listroom == this && instance->i_listinactive;
}

namespace {

// The run tail slot of a depth: its bits (0 and -0 alike) mixed.
int32_t RunTailSlot(float depth, int32_t slots) {
    const float d = depth + 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return static_cast<int32_t>((bits * 2654435761u) >> 16) & (slots - 1);
}

}  // namespace

void CRoom::AddToActiveByDepth(CInstance* instance) {
    // After the last entry whose sort depth is at most the instance's depth:
    // the tail of the run of that very depth, when a slot knows it. Else the
    // list is walked from the last entry: an instance as deep as or deeper
    // than all others is filed at once. A NaN depth never compares and goes
    // first.
    CInstance* after = KnownRunTail(instance->i_depth);
    if (!after) {
        after = m_ActiveLast;
        while (after && !(instance->i_depth >= after->i_sortdepth)) after = after->i_roomprev;
    }
    LinkActiveAfter(after, instance);
}

void CRoom::LinkActiveAfter(CInstance* after, CInstance* instance) {
    instance->i_roomprev = after;
    instance->i_roomnext = after ? after->i_roomnext : m_ActiveFirst;
    (instance->i_roomnext ? instance->i_roomnext->i_roomprev : m_ActiveLast) = instance;
    (after ? after->i_roomnext : m_ActiveFirst) = instance;
    instance->i_sortdepth = instance->i_depth;
    instance->i_listroom = this;
    instance->i_listinactive = false;
    ++m_ActiveCount;
    // Filed after the last entry of at most its depth: the new tail of its
    // depth's run.
    if (!std::isnan(instance->i_sortdepth)) {
        m_runTails[RunTailSlot(instance->i_sortdepth, kRunTailSlots)] =
            RunTail{instance->i_sortdepth, instance};
    }
}

void CRoom::UnlinkActive(CInstance* instance) {
    if (!std::isnan(instance->i_sortdepth)) {
        RunTail& slot = m_runTails[RunTailSlot(instance->i_sortdepth, kRunTailSlots)];
        if (slot.tail == instance) {
            // The run goes on with the entry before, or ends.
            CInstance* prev = instance->i_roomprev;
            slot.tail = prev && prev->i_sortdepth == instance->i_sortdepth ? prev : nullptr;
        }
    }
    Unlink(m_ActiveFirst, m_ActiveLast, m_ActiveCount, instance);
}

CInstance* CRoom::KnownRunTail(float depth) const {
    if (std::isnan(depth)) return nullptr;
    const RunTail& slot = m_runTails[RunTailSlot(depth, kRunTailSlots)];
    const CInstance* tail = slot.tail;
    if (!tail || !(slot.depth == depth) || !HoldsActive(tail) || !(tail->i_sortdepth == depth))
        return nullptr;
    return slot.tail;
}

void CRoom::ForgetRunTails() {
    for (RunTail& slot : m_runTails) slot = RunTail{0.0f, nullptr};
}

void CRoom::RefileByDepth(std::vector<CInstance*>& instances) {
    // The whole list may be made again below without unlinking each entry.
    ForgetRunTails();
    if (static_cast<int32_t>(instances.size()) == m_ActiveCount) {
        // The whole list (every instance of a top-down game each step): it is
        // simply made again, without unlinking each entry from its neighbours.
        m_ActiveFirst = m_ActiveLast = nullptr;
        m_ActiveCount = 0;
    } else {
        for (CInstance* instance : instances) UnlinkActive(instance);
    }
    const auto isNaN = [](float v) { return std::isnan(v); };
    // A NaN depth goes first whenever it is filed, so the order of filing
    // decides where it ends up.
    if (std::any_of(instances.begin(), instances.end(),
                    [&](const CInstance* i) { return isNaN(i->i_depth); })) {
        RefileWithNaN(instances);
        return;
    }
    // The sort depths of the list never decrease (NaN entries aside), so the
    // place AddToActiveByDepth finds is after the last entry whose sort depth
    // is at most the new depth. With the instances in ascending depth
    // (stable: the given order at equal depths), that place only moves on:
    // after is the entry the next one goes after (null: the head).
    // Sorted on copies of the keys (depth, then the given order), so that
    // the sort reads no instance.
    struct Key {
        float depth;
        uint32_t order;
        CInstance* instance;
    };
    static std::vector<Key> keys;  // main thread only; kept to allocate once
    keys.clear();
    for (CInstance* instance : instances)
        keys.push_back(Key{instance->i_depth, static_cast<uint32_t>(keys.size()), instance});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.depth < b.depth || (a.depth == b.depth && a.order < b.order);
    });
    for (size_t k = 0; k < keys.size(); ++k) instances[k] = keys[k].instance;
    CInstance* after = nullptr;
    for (CInstance* instance : instances) {
        for (;;) {
            // NaN entries are passed only together with a later entry that
            // qualifies.
            CInstance* next = after ? after->i_roomnext : m_ActiveFirst;
            while (next && isNaN(next->i_sortdepth)) next = next->i_roomnext;
            if (!next || !(next->i_sortdepth <= instance->i_depth)) break;
            after = next;
        }
        LinkActiveAfter(after, instance);
        after = instance;
    }
}

// Filed one by one, a NaN instance goes first and any other after the last
// entry of at most its depth (never a NaN entry), so the entries that are not
// NaN end in the order of one stable merge, and only where the NaN entries
// fall depends on the order of filing. Their places are worked out here
// instead of walking the list once per instance:
// - Number the entries by the time they are filed: the staying ones 0, the
//   instances 1, 2, ... in the given order. An entry lands before a NaN
//   instance exactly when every entry up to it in the merged order was filed
//   after that instance: it then went first itself, or right after one that
//   lies before the NaN instance. So a NaN instance falls after the longest
//   run of the merged order, from its start, filed after it.
// - A staying NaN entry stays just before the staying entry that followed
//   it; whatever lands before that entry lands before it too.
// - NaN entries that fall in one place: the instances first, the last filed
//   first (each went first when it was filed), then the staying ones in
//   their order.
void CRoom::RefileWithNaN(std::vector<CInstance*>& instances) {
    struct Filed {
        CInstance* instance;
        float depth;
        uint32_t time;
    };
    struct Place {
        size_t before;  // index in the merged order
        uint32_t time;
        CInstance* instance;
    };
    std::vector<Filed> moved;
    std::vector<Place> nanMoved;
    for (size_t k = 0; k < instances.size(); ++k) {
        CInstance* i = instances[k];
        const auto time = static_cast<uint32_t>(k + 1);
        if (std::isnan(i->i_depth))
            nanMoved.push_back(Place{0, time, i});
        else
            moved.push_back(Filed{i, i->i_depth, time});
    }
    std::stable_sort(moved.begin(), moved.end(),
                     [](const Filed& a, const Filed& b) { return a.depth < b.depth; });

    // The merge: at equal depths the staying entries first.
    std::vector<Filed> merged;
    merged.reserve(moved.size() + static_cast<size_t>(m_ActiveCount));
    std::vector<size_t> stayingAt;  // where each staying non-NaN entry went
    std::vector<CInstance*> nanStaying;
    std::vector<size_t> nanStayingBefore;
    size_t m = 0;
    for (CInstance* s = m_ActiveFirst; s; s = s->i_roomnext) {
        if (std::isnan(s->i_sortdepth)) {
            nanStaying.push_back(s);
            nanStayingBefore.push_back(stayingAt.size());
            continue;
        }
        while (m < moved.size() && moved[m].depth < s->i_sortdepth) merged.push_back(moved[m++]);
        stayingAt.push_back(merged.size());
        merged.push_back(Filed{s, s->i_sortdepth, 0});
    }
    while (m < moved.size()) merged.push_back(moved[m++]);
    for (size_t& n : nanStayingBefore) n = n < stayingAt.size() ? stayingAt[n] : merged.size();

    std::vector<uint32_t> earliest(merged.size());
    uint32_t low = UINT32_MAX;
    for (size_t k = 0; k < merged.size(); ++k) earliest[k] = low = std::min(low, merged[k].time);
    for (Place& p : nanMoved) {
        p.before =
            static_cast<size_t>(std::partition_point(earliest.begin(), earliest.end(),
                                                     [&p](uint32_t t) { return t > p.time; }) -
                                earliest.begin());
    }
    std::sort(nanMoved.begin(), nanMoved.end(), [](const Place& a, const Place& b) {
        return a.before < b.before || (a.before == b.before && a.time > b.time);
    });

    std::vector<CInstance*> order;
    order.reserve(merged.size() + nanMoved.size() + nanStaying.size());
    size_t a = 0, b = 0;
    for (size_t k = 0; k <= merged.size(); ++k) {
        for (; a < nanMoved.size() && nanMoved[a].before == k; ++a)
            order.push_back(nanMoved[a].instance);
        for (; b < nanStaying.size() && nanStayingBefore[b] == k; ++b)
            order.push_back(nanStaying[b]);
        if (k < merged.size()) order.push_back(merged[k].instance);
    }
    for (CInstance* i : instances) i->i_sortdepth = i->i_depth;

    // The list made again in that order; the staying entries keep their
    // sort depths.
    m_ActiveFirst = m_ActiveLast = nullptr;
    for (CInstance* i : order) {
        i->i_roomprev = m_ActiveLast;
        i->i_roomnext = nullptr;
        (m_ActiveLast ? m_ActiveLast->i_roomnext : m_ActiveFirst) = i;
        m_ActiveLast = i;
        i->i_listroom = this;
        i->i_listinactive = false;
    }
    m_ActiveCount = static_cast<int32_t>(order.size());
    // Filled only by later filings.
    ForgetRunTails();
}

void CRoom::AddToInactive(CInstance* instance) {
    instance->i_roomprev = m_InactiveLast;
    instance->i_roomnext = nullptr;
    (m_InactiveLast ? m_InactiveLast->i_roomnext : m_InactiveFirst) = instance;
    m_InactiveLast = instance;
    instance->i_listroom = this;
    instance->i_listinactive = true;
    ++m_InactiveCount;
}

void CRoom::UnlinkInstance(CInstance* instance) {
    if (HoldsInactive(instance)) Unlink(m_InactiveFirst, m_InactiveLast, m_InactiveCount, instance);
    if (HoldsActive(instance)) UnlinkActive(instance);
}

void CRoom::UnlinkAll() {
    while (m_ActiveFirst) UnlinkActive(m_ActiveFirst);
    while (m_InactiveFirst) {
        Unlink(m_InactiveFirst, m_InactiveLast, m_InactiveCount, m_InactiveFirst);
    }
}

CInstance* CRoom::AddInstance(int32_t objectIndex, float x, float y) {
    auto* instance = new CInstance(x, y, Room_NewInstanceId(), objectIndex, true);
    instance->CreatePhysicsFixture(this);
    AddToActiveByDepth(instance);
    InstanceIdMap().Insert(instance->i_id, instance);
    Collision_AddInstance(instance);
    return instance;
}

CInstance* CRoom::AddInstanceAtDepth(int32_t depth, int32_t objectIndex, float x, float y) {
    auto* instance = new CInstance(x, y, Room_NewInstanceId(), objectIndex, true);
    instance->i_depth = static_cast<float>(depth);
    instance->CreatePhysicsFixture(this);
    AddToActiveByDepth(instance);
    InstanceIdMap().Insert(instance->i_id, instance);
    Collision_AddInstance(instance);
    return instance;
}

void CRoom::DeleteInstance(CInstance* instance) {
    if (!instance) return;
    Unregister(this, instance);
    // The flag may have changed since the last reactivation pass, so the
    // list is found by the links, not by i_deactivated.
    UnlinkInstance(instance);
    delete instance;
}

void CRoom::DeleteDeadInstance(CInstance* instance) {
    if (Instances.depthChangeQueue) Instances.depthChangeQueue->Remove(instance);
    Unregister(this, instance);
    UnlinkActive(instance);
    // The destructor takes it off the destroyed list.
    delete instance;
}

void CRoom::RemoveDeadInstances() {
    const bool rebuild =
        RunRooms.destroyedInstances > kSweepRebuildThreshold && Options_CollisionTree();
    if (rebuild) Collision_DeleteTree();
    // The destroyed list names the instances the destroys marked, so the
    // live ones need not be walked. Those that lie elsewhere (deactivated, in
    // another room) stay on it for a later sweep. When it accounts for fewer
    // instances than were counted destroyed, or destroyed instances arrived
    // otherwise, the whole list is walked as well.
    int32_t deleted = 0;
    for (CInstance* i = RunRooms.destroyedFirst; i;) {
        CInstance* next = i->i_destroyedlink.next;
        if (!i->i_marked) {
            RunRooms_ForgetDestroyed(i);
        } else if (HoldsActive(i)) {
            DeleteDeadInstance(i);
            ++deleted;
        }
        i = next;
    }
    if (RunRooms.sweepWholeList || deleted < RunRooms.destroyedInstances) {
        for (CInstance* i = m_ActiveFirst; i;) {
            CInstance* next = i->i_roomnext;
            if (i->i_marked) DeleteDeadInstance(i);
            i = next;
        }
        RunRooms.sweepWholeList = false;
    }
    if (rebuild) Collision_BuildTree();
    RunRooms.destroyedInstances = 0;
}

void CRoom::ReactivateInstances() {
    for (CInstance* i = m_InactiveFirst; i;) {
        CInstance* next = i->i_roomnext;
        if (!i->i_deactivated) {
            Unlink(m_InactiveFirst, m_InactiveLast, m_InactiveCount, i);
            AddToActiveByDepth(i);
            Object_AddInstance(ListedObject(i), i);
        }
        i = next;
    }
    for (CInstance* i = m_ActiveFirst; i;) {
        CInstance* next = i->i_roomnext;
        if (i->i_deactivated) {
            UnlinkActive(i);
            AddToInactive(i);
            Object_RemoveInstance(ListedObject(i), i);
        }
        i = next;
    }
}

void CRoom::DeleteActiveInstances() {
    while (CInstance* i = m_ActiveFirst) {
        Unregister(this, i);
        UnlinkActive(i);
        // The destructor also takes the instance out of the frame loop's queues.
        delete i;
    }
}

void CRoom::DeleteInactiveInstances() {
    while (CInstance* i = m_InactiveFirst) {
        Unregister(this, i);
        Unlink(m_InactiveFirst, m_InactiveLast, m_InactiveCount, i);
        delete i;
    }
}

void CRoom::CleanUpPersistentInstances() {
    for (CInstance* i = m_ActiveFirst; i;) {
        CInstance* next = i->i_roomnext;
        if (i->i_persistent) PerformInstanceEvent(i, i, EVENT_CLEANUP, 0);
        i = next;
    }
}
