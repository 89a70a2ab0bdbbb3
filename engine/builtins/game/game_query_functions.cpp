// Sections: [single queries] [list queries] [finding and counting] [points]
//
// The built-ins that ask where instances are, thin over the instance commands
// (engine/run/instance_commands.h), which choose between the room's lists and
// the collision index. Coordinates are read as single-precision numbers,
// targets and list handles as 32-bit integers, flags as booleans. A query
// that finds nothing yields -4 (noone).
//
// The point and shape queries pass the target on as it is, so -1 and -2 find
// nothing there; only position_meeting resolves them.
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/builtins/ds/ds_builtins.h"
#include "engine/builtins/game/game_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_results.h"
#include "engine/script/with_iterator.h"
#include "engine/support/ds_list.h"

namespace {

// The arguments every collision query ends with, from position n on.
struct QueryFlags {
    int32_t target;
    bool precise;
    bool notme;
};

QueryFlags ReadFlags(RValue* args, int n) {
    return {GetArgInt32(args, n), GetArgBool(args, n + 1), GetArgBool(args, n + 2)};
}

struct Corners {
    float x1, y1, x2, y2;
};

Corners ReadCorners(RValue* args) {
    return {GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3)};
}

// collision_circle's square around its centre.
Corners ReadCircle(RValue* args, float* cx, float* cy) {
    *cx = GetArgFloat(args, 0);
    *cy = GetArgFloat(args, 1);
    const float r = GetArgFloat(args, 2);
    return {*cx - r, *cy - r, *cx + r, *cy + r};
}

}  // namespace

// [single queries] ----------------------------------------------------------------------

GAME_BUILTIN(F_CollisionPoint) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const QueryFlags f = ReadFlags(args, 2);
    Builtin_SetInstanceResult(
        result, Command_CollisionPoint(self, f.target, f.precise, f.notme, nullptr, x, y));
}

GAME_BUILTIN(F_CollisionRectangle) {
    const Corners c = ReadCorners(args);
    const QueryFlags f = ReadFlags(args, 4);
    Builtin_SetInstanceResult(result, Command_CollisionRectangle(self, f.target, f.precise, f.notme,
                                                                 nullptr, c.x1, c.y1, c.x2, c.y2));
}

GAME_BUILTIN(F_CollisionCircle) {
    float cx = 0.0f, cy = 0.0f;
    const Corners c = ReadCircle(args, &cx, &cy);
    const QueryFlags f = ReadFlags(args, 3);
    Builtin_SetInstanceResult(result, Command_CollisionEllipse(self, f.target, f.precise, f.notme,
                                                               nullptr, c.x1, c.y1, c.x2, c.y2));
}

GAME_BUILTIN(F_CollisionEllipse) {
    const Corners c = ReadCorners(args);
    const QueryFlags f = ReadFlags(args, 4);
    Builtin_SetInstanceResult(result, Command_CollisionEllipse(self, f.target, f.precise, f.notme,
                                                               nullptr, c.x1, c.y1, c.x2, c.y2));
}

GAME_BUILTIN(F_CollisionLine) {
    const Corners c = ReadCorners(args);
    const QueryFlags f = ReadFlags(args, 4);
    Builtin_SetInstanceResult(result, Command_CollisionLine(self, f.target, f.precise, f.notme,
                                                            nullptr, c.x1, c.y1, c.x2, c.y2));
}

// [list queries] ------------------------------------------------------------------------

namespace {

// The _list forms: the list and the order flag follow the query's own
// arguments at position n. A handle that names no list is reported and the
// result stays undefined. The ids found are appended to what the list holds,
// in search order, or, ordered, nearest first to (ox, oy) by the squared
// distance to each instance's position (ties in search order); the result is
// the number found.
template <typename Query>
void ListQuery(RValue& result, RValue* args, int n, float ox, float oy, Query query) {
    CDS_List* list = DS_GetList(GetArgInt32(args, n));
    if (!list) return;
    const bool ordered = GetArgBool(args, n + 1);
    InstanceHits hits;
    query(&hits);
    if (ordered) {
        std::vector<std::pair<float, CInstance*>> byDistance;
        byDistance.reserve(hits.size());
        for (CInstance* i : hits) {
            const float dx = i->i_x - ox;
            const float dy = i->i_y - oy;
            byDistance.emplace_back(dx * dx + dy * dy, i);
        }
        std::stable_sort(byDistance.begin(), byDistance.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t k = 0; k < hits.size(); ++k) hits[k] = byDistance[k].second;
    }
    for (const CInstance* i : hits) {
        const RValue id = RValue::Real(i->i_id);
        list->Add(&id);
    }
    result = RValue::Real(static_cast<double>(hits.size()));
}

}  // namespace

GAME_BUILTIN(F_CollisionPointList) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const QueryFlags f = ReadFlags(args, 2);
    ListQuery(result, args, 5, x, y, [&](InstanceHits* hits) {
        Command_CollisionPoint(self, f.target, f.precise, f.notme, hits, x, y);
    });
}

GAME_BUILTIN(F_CollisionRectangleList) {
    const Corners c = ReadCorners(args);
    const QueryFlags f = ReadFlags(args, 4);
    ListQuery(result, args, 7, (c.x1 + c.x2) / 2.0f, (c.y1 + c.y2) / 2.0f, [&](InstanceHits* hits) {
        Command_CollisionRectangle(self, f.target, f.precise, f.notme, hits, c.x1, c.y1, c.x2,
                                   c.y2);
    });
}

GAME_BUILTIN(F_CollisionCircleList) {
    float cx = 0.0f, cy = 0.0f;
    const Corners c = ReadCircle(args, &cx, &cy);
    const QueryFlags f = ReadFlags(args, 3);
    ListQuery(result, args, 6, cx, cy, [&](InstanceHits* hits) {
        Command_CollisionEllipse(self, f.target, f.precise, f.notme, hits, c.x1, c.y1, c.x2, c.y2);
    });
}

GAME_BUILTIN(F_CollisionEllipseList) {
    const Corners c = ReadCorners(args);
    const QueryFlags f = ReadFlags(args, 4);
    ListQuery(result, args, 7, (c.x1 + c.x2) / 2.0f, (c.y1 + c.y2) / 2.0f, [&](InstanceHits* hits) {
        Command_CollisionEllipse(self, f.target, f.precise, f.notme, hits, c.x1, c.y1, c.x2, c.y2);
    });
}

GAME_BUILTIN(F_CollisionLineList) {
    const Corners c = ReadCorners(args);
    const QueryFlags f = ReadFlags(args, 4);
    ListQuery(result, args, 7, c.x1, c.y1, [&](InstanceHits* hits) {
        Command_CollisionLine(self, f.target, f.precise, f.notme, hits, c.x1, c.y1, c.x2, c.y2);
    });
}

GAME_BUILTIN(F_InstancePosition) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    Builtin_SetInstanceResult(result,
                              Command_InstancePosition(GetArgInt32(args, 2), nullptr, x, y));
}

GAME_BUILTIN(F_InstancePositionList) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const int32_t target = GetArgInt32(args, 2);
    ListQuery(result, args, 3, x, y,
              [&](InstanceHits* hits) { Command_InstancePosition(target, hits, x, y); });
}

GAME_BUILTIN(F_InstancePlace) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    Builtin_SetInstanceResult(result,
                              Command_InstancePlace(self, GetArgInt32(args, 2), nullptr, x, y));
}

GAME_BUILTIN(F_InstancePlaceList) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const int32_t target = GetArgInt32(args, 2);
    ListQuery(result, args, 3, x, y,
              [&](InstanceHits* hits) { Command_InstancePlace(self, target, hits, x, y); });
}

// [finding and counting] -----------------------------------------------------------------

GAME_BUILTIN(F_InstanceNearest) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    Builtin_SetInstanceResult(result, Command_InstanceNearest(GetArgInt32(args, 2), x, y));
}

GAME_BUILTIN(F_InstanceFurthest) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    Builtin_SetInstanceResult(result, Command_InstanceFurthest(GetArgInt32(args, 2), x, y));
}

// The n-th (from 0) live instance in the order the with statement visits the
// target.
GAME_BUILTIN(F_InstanceFind) {
    const int32_t target = GetArgInt32(args, 0);
    const int32_t n = GetArgInt32(args, 1);
    CInstance* found = nullptr;
    CInstance* visited = self;
    CInstance* previous = other;
    // Empty, so that its end frees nothing when a negative n skips the walk.
    WithIterator it{self, other, nullptr, nullptr};
    if (n >= 0 && WithIteratorBegin(&it, &visited, &previous, target) > 0) {
        int32_t count = -1;
        do {
            if (visited && !visited->i_marked && !visited->i_deactivated && ++count == n) {
                found = visited;
                break;
            }
        } while (WithIteratorNext(&it, &visited));
    }
    WithIteratorEnd(&it, &visited, &previous);
    Builtin_SetInstanceObjectResult(result, found, INSTANCE_NONE);
}

GAME_BUILTIN(F_InstanceExists) {
    result = RValue::Real(instance_exists_direct(self, other, GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

GAME_BUILTIN(F_InstanceNumber) {
    result = RValue::Real(instance_number_direct(self, other, GetArgInt32(args, 0)));
}

// [points] --------------------------------------------------------------------------------

GAME_BUILTIN(F_PositionEmpty) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    result = RValue::Real(Command_PositionEmpty(TARGET_ALL, x, y) ? 1.0 : 0.0);
}

// A boolean value, unlike the other answers of the family.
GAME_BUILTIN(F_PositionMeeting) {
    result = RValue::Bool(false);
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    int32_t target = GetArgInt32(args, 2);
    if (target == -1 && self) target = self->i_id;
    if (target == -2 && other) target = other->i_id;
    result = RValue::Bool(Command_PositionMeeting(target, x, y));
}
