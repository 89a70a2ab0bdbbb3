// With-statement iteration and the collection list it gathers an object's
// instances in.
#include "engine/script/with_iterator.h"

#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/object.h"
#include "engine/script/running_room.h"

namespace {

// Gathers and de-duplicates instances without allocating per instance,
// through each instance's with link (null-ended inside the list; an
// instance in no list is linked to itself). Empty outside a collection.
struct WithCollectionList {
    CInstance* head = nullptr;
    CInstance* tail = nullptr;
};
// One list serves every collection, and its address in an instance's link marks membership, so a
// collection must be drained before another starts.
WithCollectionList g_collection;

// Expects an instance that is in the list. At either end there is no neighbour to relink, so head
// or tail is updated instead.
void Detach(CInstance* instance) {
    InstanceLink& link = instance->i_withlink;
    (link.prev ? link.prev->i_withlink.next : g_collection.head) = link.next;
    (link.next ? link.next->i_withlink.prev : g_collection.tail) = link.prev;
    link = InstanceLink{instance, instance, nullptr};
}

// Appends at the tail; an instance already collected moves to the tail.
void Collect(CInstance* instance) {
    // Detaching first keeps each instance in the list once: with A, B, C collected, collecting B
    // again gives A, C, B.
    if (instance->i_withlink.list == &g_collection) Detach(instance);
    instance->i_withlink = InstanceLink{g_collection.tail, nullptr, &g_collection};
    (g_collection.tail ? g_collection.tail->i_withlink.next : g_collection.head) = instance;
    g_collection.tail = instance;
}

bool Visitable(const CInstance* instance) {
    return !instance->i_marked && !instance->i_deactivated;
}

void CollectQueue(const InstanceQueue& queue, int32_t objectIndex) {
    for (int32_t i = 0; i < queue.Count(); ++i) {
        CInstance* instance = queue.At(i);
        // The index must match exactly, so queued instances of descendant objects are not picked
        // up here.
        if (instance->i_objindex == objectIndex && Visitable(instance)) Collect(instance);
    }
}

CInstance** AllocList(int32_t count) {
    // Slot 0 is never filled by the callers, yet WithIteratorNext reads it as the null end mark,
    // so this memory has to arrive zeroed.
    return static_cast<CInstance**>(MemoryManager::Alloc(
        sizeof(CInstance*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
}

// The list of one instance: only the end mark; the instance goes to self.
int32_t Single(WithIterator* it, CInstance** self, CInstance** other, CInstance* instance) {
    it->list = AllocList(1);
    it->cursor = it->list + 1;
    *other = it->savedSelf;
    *self = instance;
    return 1;
}

int32_t AllActive(WithIterator* it, CInstance** self, CInstance** other) {
    int32_t count = 0;
    // This first pass only counts, to size the list. The second must apply the same test, or the
    // last instance would not land in self.
    for (CInstance* i = RunningRoom_FirstActive(); i; i = i->i_roomnext) count += Visitable(i);
    if (count == 0) return 0;
    it->list = AllocList(count);
    int32_t k = 0;
    for (CInstance* i = RunningRoom_FirstActive(); i; i = i->i_roomnext) {
        if (!Visitable(i)) continue;
        // The pre-increment leaves slot 0 free. For A, B, C, A goes to slot 1, B to slot 2 and C
        // to self; the cursor starts at slot 3, so the visits run C, B, A.
        if (++k < count) {
            it->list[k] = i;
        } else {
            *self = i;
        }
    }
    it->cursor = it->list + count;
    *other = it->savedSelf;
    return count;
}

}  // namespace

int32_t WithIteratorBegin(WithIterator* it, CInstance** self, CInstance** other, int32_t target) {
    // Saved before any return, so WithIteratorEnd can restore both even when nothing is visited.
    it->savedSelf = *self;
    it->savedOther = *other;
    it->list = nullptr;
    it->cursor = nullptr;
    switch (target) {
        case -1:
        case -6:
            // Self and other are taken without the Visitable test, so the body runs even for a
            // destroyed or deactivated one; WithIteratorHasLive does apply it.
            return Single(it, self, other, it->savedSelf);
        case -2:
            return Single(it, self, other, it->savedOther);
        case -3:
            return AllActive(it, self, other);
        case -4:
        case -5:
        case -7:
            return -1;
        default:
            break;
    }
    if (target < -7) return 0;
    if (target < INSTANCE_ID_FIRST) return WithIteratorCollectObject(it, self, other, target);
    CInstance* instance = Instance_FindById(target);
    if (!instance || !Visitable(instance)) return 0;
    return Single(it, self, other, instance);
}

bool WithIteratorNext(WithIterator* it, CInstance** self) {
    // Without the cursor test, a call after the end mark was read would step below the list. At
    // the end self keeps the last visited instance until WithIteratorEnd.
    if (!it->list || it->cursor == it->list) return false;
    --it->cursor;
    CInstance* next = *it->cursor;
    if (!next) return false;
    *self = next;
    return true;
}

void WithIteratorEnd(WithIterator* it, CInstance** self, CInstance** other) {
    MemoryManager::Free(it->list);
    it->list = nullptr;
    it->cursor = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}

int32_t WithIteratorCollectObject(WithIterator* it, CInstance** self, CInstance** other,
                                  int32_t objectIndex) {
    CObject* definition = Object_Data(objectIndex);
    if (!definition) return 0;
    while (g_collection.head) Detach(g_collection.head);
    for (ObjectInstanceNode* node = definition->m_InstancesAll.head; node; node = node->next) {
        if (node->instance && Visitable(node->instance)) Collect(node->instance);
    }
    // The queues come after the object's own list, so an instance found in both moves towards the
    // tail and is visited earlier, as visiting runs from tail to head.
    CollectQueue(Instance_PendingList(Instances.objectChangeQueue), objectIndex);
    CollectQueue(Instance_PendingList(Instances.activationQueue), objectIndex);

    int32_t count = 0;
    for (CInstance* i = g_collection.head; i; i = i->i_withlink.next) ++count;
    if (count == 0) return 0;
    it->list = AllocList(count);
    *other = it->savedSelf;
    // Draining the shared list here, before the body runs, lets a nested with statement collect
    // its own set. The last one taken becomes self, and the others fill slots 1 to count - 1.
    for (int32_t k = 1; g_collection.head; ++k) {
        CInstance* taken = g_collection.head;
        Detach(taken);
        if (k < count) {
            it->list[k] = taken;
        } else {
            *self = taken;
        }
    }
    it->cursor = it->list + count;
    return count;
}

namespace {

bool AnyInQueue(const InstanceQueue& queue, int32_t objectIndex) {
    for (int32_t i = 0; i < queue.Count(); ++i) {
        const CInstance* instance = queue.At(i);
        if (instance->i_objindex == objectIndex && Visitable(instance)) return true;
    }
    return false;
}

}  // namespace

// Answers without touching the shared collection list, so it can be asked inside a running with
// statement; each search stops at the first match.
bool WithIteratorHasLive(CInstance* self, CInstance* other, int32_t target) {
    switch (target) {
        case -1:
        case -6:
            return self && Visitable(self);
        case -2:
            return other && Visitable(other);
        case -3:
            for (const CInstance* i = RunningRoom_FirstActive(); i; i = i->i_roomnext) {
                if (Visitable(i)) return true;
            }
            return false;
        default:
            break;
    }
    // Noone, global and local end here along with unknown negative targets, before the value could
    // be used as an object index.
    if (target < 0) return false;
    if (target >= INSTANCE_ID_FIRST) {
        const CInstance* instance = Instance_FindById(target);
        return instance && Visitable(instance);
    }
    const CObject* definition = Object_Data(target);
    if (!definition) return false;
    for (const ObjectInstanceNode* node = definition->m_InstancesAll.head; node;
         node = node->next) {
        if (node->instance && Visitable(node->instance)) return true;
    }
    // Reached only when the object's own list holds no match; queued instances count only with
    // exactly this object index.
    return AnyInQueue(Instance_PendingList(Instances.objectChangeQueue), target) ||
           AnyInQueue(Instance_PendingList(Instances.activationQueue), target);
}
