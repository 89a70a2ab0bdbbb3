// Sections: [changing one] [deactivation] [activation]
#include "engine/run/instance_activation.h"

#include <cmath>

#include "engine/data/sprite_table.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/object.h"
#include "engine/script/with_iterator.h"

CActivationState Activation;

namespace {

// The first size of the lists of instances a command collects; they double
// when full.
constexpr size_t kFirstCapacity = 32;

// [changing one] -----------------------------------------------------------------------

void Change(CInstance* instance, bool deactivated) {
    Instance_Queue(Instances.activationQueue, instance);
    instance->SetDeactivated(deactivated);
}

bool Live(const CInstance* instance) {
    return !instance->i_marked && !instance->i_deactivated;
}

bool Dormant(const CInstance* instance) {
    return !instance->i_marked && instance->i_deactivated;
}

// Every instance of both room lists that passes the filter, into the scratch
// list, so that the changes made afterwards cannot disturb the walk.
template <typename Filter>
const std::vector<CInstance*>& Gather(Filter filter) {
    std::vector<CInstance*>& scratch = Activation.scratch;
    scratch.clear();
    // Kept between calls: after the first few no call allocates.
    if (scratch.capacity() < kFirstCapacity) scratch.reserve(kFirstCapacity);
    const CRoom* room = RunRooms.current;
    if (!room) return scratch;
    for (CInstance* first : {room->m_ActiveFirst, room->m_InactiveFirst})
        for (CInstance* i = first; i; i = i->i_roomnext)
            if (filter(i)) scratch.push_back(i);
    return scratch;
}

bool OfObject(const CInstance* instance, int32_t object) {
    return instance->i_objindex == object || Object_InheritsFrom(instance->i_object, object);
}

bool Outside(CInstance* instance, const ActivationRegion& r, bool byPositionWithoutSprite) {
    const float right = r.left + r.width;
    const float bottom = r.top + r.height;
    if (byPositionWithoutSprite && !Sprite_Exists(instance->i_spriteindex) &&
        !Sprite_Exists(instance->i_maskindex)) {
        const float x = instance->i_x, y = instance->i_y;
        return x < r.left || x > right || y < r.top || y > bottom;
    }
    if (instance->i_bboxdirty) instance->ComputeBoundingBox(true);
    const tagZKRECT& b = instance->i_bbox;
    return static_cast<float>(b.right) < r.left || static_cast<float>(b.left) > right ||
           static_cast<float>(b.bottom) < r.top || static_cast<float>(b.top) > bottom;
}

// Whether a value of a keep or force list names the instance: its object,
// its id, or an ancestor of its object.
bool Names(const ActivationList& list, const CInstance* instance) {
    for (const double v : list) {
        if (v == static_cast<double>(instance->i_objindex) ||
            v == static_cast<double>(instance->i_id))
            return true;
        const int32_t index = DoubleToInt32(v);
        if (Object_Exists(index) && Object_InheritsFrom(instance->i_object, index)) return true;
    }
    return false;
}

// The caller stays active when it asked to be left out.
void SpareCaller(CInstance* self, bool notme) {
    if (self && notme && !self->i_marked && self->i_deactivated) Change(self, false);
}

}  // namespace

// [deactivation] -------------------------------------------------------------------------

void Command_DeactivateAll(CInstance* self, bool notme) {
    for (CInstance* i : Gather(Live))
        if (Live(i)) Change(i, true);
    // Queued a second time, which the queue keeps as once.
    if (self && notme && !self->i_marked) Change(self, false);
}

void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target) {
    // The instances are queued only after the iteration, which must not meet
    // them again.
    std::vector<CInstance*> changed;
    changed.reserve(kFirstCapacity);
    CInstance* visited = self;
    CInstance* previous = other;
    WithIterator it;
    if (WithIteratorBegin(&it, &visited, &previous, target) > 0) {
        do {
            if (visited && Live(visited)) {
                visited->SetDeactivated(true);
                changed.push_back(visited);
            }
        } while (WithIteratorNext(&it, &visited));
    }
    WithIteratorEnd(&it, &visited, &previous);
    for (CInstance* i : changed) Instance_Queue(Instances.activationQueue, i);
}

void Command_DeactivateRegion(CInstance* self, const ActivationRegion& region, bool notme,
                              const ActivationList* keep, const ActivationList* force) {
    for (CInstance* i : Gather(Live)) {
        if (!Live(i)) continue;
        if (force && Names(*force, i)) {
            Change(i, true);
        } else if (keep && Names(*keep, i)) {
            continue;
        } else if (Outside(i, region, false) != region.inside) {
            Change(i, true);
        }
    }
    SpareCaller(self, notme);
}

// [activation] ---------------------------------------------------------------------------

void Command_ActivateAll() {
    for (CInstance* i : Gather(Dormant))
        if (Dormant(i)) Change(i, false);
}

void Command_ActivateObject(CInstance* self, CInstance* other, int32_t target) {
    if (target == -1 || target == -2) {
        CInstance* instance = target == -1 ? self : other;
        if (instance && !instance->i_marked) Change(instance, false);
        return;
    }
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* instance = Instance_FindById(target);
        if (instance && Dormant(instance)) Change(instance, false);
        return;
    }
    if (target != TARGET_ALL && target < 0) return;
    const auto matches = [target](const CInstance* i) {
        return Dormant(i) && (target == TARGET_ALL || OfObject(i, target));
    };
    for (CInstance* i : Gather(matches))
        if (Dormant(i)) Change(i, false);
}

void Command_ActivateRegion(const ActivationRegion& region) {
    for (CInstance* i : Gather(Dormant))
        if (Dormant(i) && Outside(i, region, true) != region.inside) Change(i, false);
}
