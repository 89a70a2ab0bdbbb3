// Sections: [targets] [queries] [counting and nearest] [placing]
//
// An instance (de)activated during a step stays in the room list of its old
// state until the list update after the phase; the walks below skip what is
// deactivated and add what was reactivated, so that the lists answer as the
// collision index, which follows the flags at once.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/data/options.h"
#include "engine/room/collision_index.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/object.h"

namespace {

// [targets] -------------------------------------------------------------------------

bool Live(const CInstance* instance) {
    return !instance->i_marked && !instance->i_deactivated;
}

bool IsInstanceId(int32_t target) {
    return target >= INSTANCE_ID_FIRST;
}

bool MatchesObject(const CInstance* instance, int32_t object) {
    return instance->i_objindex == object || Object_InheritsFrom(instance->i_object, object);
}

// Reactivated this step and still filed in the room's inactive list (so in
// no object's list either).
bool FiledInactive(const CInstance* instance) {
    return instance->i_listroom == RunRooms.current && instance->i_listinactive;
}

// Calls f(instance) for every live instance of the target in list order,
// then for those of the target reactivated this step, until f returns false;
// successors are taken before each call. False when f stopped the walk.
template <typename F>
bool ForEachTarget(int32_t target, F&& f) {
    if (target == TARGET_ALL) {
        CRoom* room = RunRooms.current;
        for (CInstance* i = room ? room->m_ActiveFirst : nullptr; i;) {
            CInstance* next = i->i_roomnext;
            if (Live(i) && !f(i)) return false;
            i = next;
        }
    } else if (IsInstanceId(target)) {
        CInstance* i = Instance_FindById(target);
        if (i && Live(i)) return f(i);
        return true;
    } else if (target >= 0) {
        const CObject* object = Object_Data(target);
        if (!object) return true;
        for (ObjectInstanceNode* n = object->m_InstancesAll.head; n;) {
            ObjectInstanceNode* next = n->next;
            if (Live(n->instance) && !f(n->instance)) return false;
            n = next;
        }
    } else {
        return true;
    }
    // Most steps reactivate nothing.
    if (!Instances.activationQueue || Instances.activationQueue->Count() == 0) return true;
    const InstanceQueue& reactivated = *Instances.activationQueue;
    for (int32_t k = 0; k < reactivated.Count(); ++k) {
        CInstance* i = reactivated.At(k);
        if (!Live(i) || !FiledInactive(i)) continue;
        if (target != TARGET_ALL && !MatchesObject(i, target)) continue;
        if (!f(i)) return false;
    }
    return true;
}

int32_t TreeRootLevel() {
    return CollisionIndex.tree ? CollisionIndex.tree->Root()->level : 0;
}

bool UsesTree(int32_t target) {
    if (!Options_CollisionTree() || !CollisionIndex.tree) return false;
    if (target == TARGET_ALL) return true;
    if (target < 0 || IsInstanceId(target)) return false;
    const CObject* object = Object_Data(target);
    return object && object->m_InstancesAll.count >= TreeRootLevel();
}

bool MatchesTarget(const CInstance* instance, int32_t target) {
    if (target == TARGET_ALL) return true;
    if (IsInstanceId(target)) return instance->i_id == target;
    if (target < 0) ReleaseConsole.Output("not sure if this should happen\n");
    return MatchesObject(instance, target);
}

// One query on the tree: the candidates that pass the filter and the test.
template <typename Test>
struct TreeQuery {
    int32_t target;
    const CInstance* skip;  // the caller when it is left out
    InstanceHits* list;
    Test test;
    CInstance* found = nullptr;

    static bool Visit(CInstance* instance, void* context) {
        auto* q = static_cast<TreeQuery*>(context);
        if (!Live(instance) || !instance->i_intree || instance == q->skip ||
            !MatchesTarget(instance, q->target) || !q->test(instance))
            return true;
        if (!q->list) {
            q->found = instance;
            return false;
        }
        q->list->push_back(instance);
        return true;
    }
};

template <typename Test>
CInstance* SearchTree(const tagZKRECT& box, int32_t target, const CInstance* skip,
                      InstanceHits* list, Test test) {
    TreeQuery<Test> q{target, skip, list, test};
    Collision_Query(box, &TreeQuery<Test>::Visit, &q);
    return q.found;
}

template <typename Test>
CInstance* SearchLists(int32_t target, const CInstance* skip, InstanceHits* list, Test test) {
    CInstance* found = nullptr;
    ForEachTarget(target, [&](CInstance* instance) {
        if (instance == skip || !test(instance)) return true;
        if (!list) {
            found = instance;
            return false;
        }
        list->push_back(instance);
        return true;
    });
    return found;
}

// A whole pixel of a query edge, rounded down: a box covers x when left <=
// floor(x) <= right, so the tree is searched with every box the exact test
// can accept. Values beyond 32 bits (and undefined ones) become the nearest
// limit, for which the exact test decides alone.
int32_t QueryEdge(float v) {
    const double d = std::floor(static_cast<double>(v));
    if (!(d > -2147483648.0)) return INT32_MIN;
    if (!(d < 2147483647.0)) return INT32_MAX;
    return DoubleToInt32(d);
}

tagZKRECT QueryBox(float x1, float y1, float x2, float y2) {
    return {QueryEdge(std::min(x1, x2)), QueryEdge(std::min(y1, y2)), QueryEdge(std::max(x1, x2)),
            QueryEdge(std::max(y1, y2))};
}

// The shape queries share everything but the test and whether the tree may
// answer them.
template <typename Test>
CInstance* ShapeQuery(CInstance* self, int32_t target, bool notme, InstanceHits* list,
                      const tagZKRECT* treeBox, Test test) {
    const CInstance* skip = notme ? self : nullptr;
    if (treeBox && UsesTree(target)) {
        Collision_UpdateDirtyBoxes();
        if (notme && self && self->i_id == target) return nullptr;
        return SearchTree(*treeBox, target, skip, list, test);
    }
    return SearchLists(target, skip, list, test);
}

}  // namespace

// [queries] -------------------------------------------------------------------------

CInstance* Command_CollisionPoint(CInstance* self, int32_t target, bool precise, bool notme,
                                  InstanceHits* list, float x, float y) {
    const tagZKRECT box = QueryBox(x, y, x, y);
    return ShapeQuery(self, target, notme, list, &box,
                      [&](CInstance* i) { return i->CollisionPoint(precise, x, y); });
}

CInstance* Command_CollisionRectangle(CInstance* self, int32_t target, bool precise, bool notme,
                                      InstanceHits* list, float x1, float y1, float x2, float y2) {
    const tagZKRECT box = QueryBox(x1, y1, x2, y2);
    return ShapeQuery(self, target, notme, list, &box,
                      [&](CInstance* i) { return i->CollisionRectangle(precise, x1, y1, x2, y2); });
}

CInstance* Command_CollisionEllipse(CInstance* self, int32_t target, bool precise, bool notme,
                                    InstanceHits* list, float x1, float y1, float x2, float y2) {
    // The ellipse lies inside the rectangle of its corners.
    const tagZKRECT box = QueryBox(x1, y1, x2, y2);
    return ShapeQuery(self, target, notme, list, &box,
                      [&](CInstance* i) { return i->CollisionEllipse(precise, x1, y1, x2, y2); });
}

CInstance* Command_CollisionLine(CInstance* self, int32_t target, bool precise, bool notme,
                                 InstanceHits* list, float x1, float y1, float x2, float y2) {
    // The segment's box holds every node the segment crosses; the line test
    // then keeps only what it meets.
    const tagZKRECT box = QueryBox(x1, y1, x2, y2);
    return ShapeQuery(self, target, notme, list, &box,
                      [&](CInstance* i) { return i->CollisionLine(precise, x1, y1, x2, y2); });
}

int32_t Command_CollisionStrategy(int32_t target) {
    if (IsInstanceId(target) || !Options_CollisionTree()) return 2;
    if (target == TARGET_ALL) return 1;
    const CObject* object = Object_Data(target);
    if (!object) return -1;
    return object->m_InstancesAll.count < TreeRootLevel() ? 2 : 1;
}

// [counting and nearest] ----------------------------------------------------------

int32_t Command_InstanceNumber(int32_t target) {
    int32_t count = 0;
    ForEachTarget(target, [&count](CInstance*) {
        ++count;
        return true;
    });
    if (target >= 0 && !IsInstanceId(target) && Object_Data(target)) {
        // Changed into exactly this object this step, not yet in its lists.
        // (One reactivated this step was counted with the reactivated ones.)
        const InstanceQueue& changed = Instance_PendingList(Instances.objectChangeQueue);
        for (int32_t k = 0; k < changed.Count(); ++k) {
            const CInstance* i = changed.At(k);
            if (Live(i) && i->i_objindex == target && !FiledInactive(i)) ++count;
        }
    }
    return count;
}

CInstance* Command_InstancePosition(int32_t target, InstanceHits* list, float x, float y) {
    return Command_CollisionPoint(nullptr, target, true, false, list, x, y);
}

bool Command_PositionMeeting(int32_t target, float x, float y) {
    const int32_t road = Command_CollisionStrategy(target);
    if (road == 2 || (road == 1 && !Collision_HasTree()))
        return Command_InstancePosition(target, nullptr, x, y) != nullptr;
    switch (road) {
        case 1: {
            Collision_UpdateDirtyBoxes();
            // The tree road tests the whole pixel the point lies in.
            const int32_t px = DoubleToInt32(std::trunc(static_cast<double>(x)));
            const int32_t py = DoubleToInt32(std::trunc(static_cast<double>(y)));
            const float fx = static_cast<float>(px);
            const float fy = static_cast<float>(py);
            return SearchTree(tagZKRECT{px, py, px, py}, target, nullptr, nullptr,
                              [&](CInstance* i) { return i->CollisionPoint(true, fx, fy); }) !=
                   nullptr;
        }
        default:
            return false;
    }
}

namespace {

template <typename Better>
CInstance* Extreme(int32_t target, float x, float y, float start, Better better) {
    if (IsInstanceId(target)) return nullptr;
    CInstance* best = nullptr;
    float bestDistance = start;
    ForEachTarget(target, [&](CInstance* i) {
        const float dx = i->i_x - x;
        const float dy = i->i_y - y;
        const float d = dx * dx + dy * dy;
        if (better(d, bestDistance)) {
            best = i;
            bestDistance = d;
        }
        return true;
    });
    return best;
}

}  // namespace

CInstance* Command_InstanceNearest(int32_t target, float x, float y) {
    return Extreme(target, x, y, 3.4028235e38f, [](float d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(int32_t target, float x, float y) {
    return Extreme(target, x, y, -1.0f, [](float d, float best) { return d > best; });
}

namespace {

// The gap between two box edges along one axis: 0 when they overlap.
int64_t Gap(int32_t nearMin, int32_t nearMax, int32_t farMin, int32_t farMax) {
    if (int64_t{farMax} - nearMin < 0) return int64_t{farMax} - nearMin;
    if (int64_t{farMin} - nearMax > 0) return int64_t{farMin} - nearMax;
    return 0;
}

tagZKRECT& CurrentBox(CInstance* instance) {
    if (instance->i_bboxdirty) instance->ComputeBoundingBox(true);
    return instance->i_bbox;
}

}  // namespace

float Command_DistanceToObject(CInstance* self, int32_t target) {
    float best = DISTANCE_NONE;
    if (!self) return best;
    ForEachTarget(target, [&](CInstance* i) {
        if (i == self) return true;
        const tagZKRECT a = CurrentBox(i);
        const tagZKRECT& b = CurrentBox(self);
        const double dx = static_cast<double>(Gap(b.left, b.right, a.left, a.right));
        const double dy = static_cast<double>(Gap(b.top, b.bottom, a.top, a.bottom));
        // The squares are whole numbers, exact in a double far beyond any room.
        const double sum = dx * dx + dy * dy;
        const float d = sum == 0.0 ? 0.0f : std::sqrt(static_cast<float>(sum));
        if (d < best) best = d;
        return true;
    });
    return best;
}

// [placing] ---------------------------------------------------------------------------

namespace {

// Moves an instance for a test and back when the scope ends.
class TrialPosition {
public:
    TrialPosition(CInstance* instance, float x, float y)
        : m_instance(instance), m_x(instance->i_x), m_y(instance->i_y) {
        instance->SetPosition(x, y);
    }
    ~TrialPosition() { m_instance->SetPosition(m_x, m_y); }
    TrialPosition(const TrialPosition&) = delete;
    TrialPosition& operator=(const TrialPosition&) = delete;

private:
    CInstance* m_instance;
    float m_x, m_y;
};

// The caller's box, brought up to date, for a tree search.
const tagZKRECT& CallerBox(CInstance* self) {
    Collision_UpdateDirtyBoxes();
    if (self->i_bboxdirty) self->ComputeBoundingBox(false);
    return self->i_bbox;
}

bool PlaceClear(CInstance* self, float x, float y, bool solidOnly) {
    TrialPosition trial(self, x, y);
    auto meets = [&](CInstance* i) {
        if (i == self || (solidOnly && !i->i_solid)) return false;
        return i->CollisionInstance(self, true);
    };
    if (Options_CollisionTree() && CollisionIndex.tree)
        return SearchTree(CallerBox(self), TARGET_ALL, self, nullptr, meets) == nullptr;
    return SearchLists(TARGET_ALL, self, nullptr, meets) == nullptr;
}

}  // namespace

CInstance* Command_InstancePlace(CInstance* self, int32_t target, InstanceHits* list, float x,
                                 float y) {
    if (!self) return nullptr;
    TrialPosition trial(self, x, y);
    auto meets = [self](CInstance* i) { return i->CollisionInstance(self, true); };
    if (UsesTree(target)) return SearchTree(CallerBox(self), target, self, list, meets);
    return SearchLists(target, self, list, meets);
}

bool Command_PlaceEmpty(CInstance* self, float x, float y) {
    return !self || PlaceClear(self, x, y, false);
}

bool Command_PlaceFree(CInstance* self, float x, float y) {
    return !self || PlaceClear(self, x, y, true);
}

bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y) {
    return Command_InstancePlace(self, target, nullptr, x, y) != nullptr;
}

bool Command_PositionEmpty(int32_t target, float x, float y) {
    return Command_InstancePosition(target, nullptr, x, y) == nullptr;
}
