// Sections: [places] [moving] [motion] [distances and paths]
//
// The built-ins that move the calling instance and test places for it, thin
// over the instance commands (engine/run/instance_commands.h). Each works on
// self; without one the movers do nothing and the measures give no result.
// A place is free when no solid instance would meet the caller there, empty
// when no instance at all would.
#include <cmath>

#include "engine/builtins/game/game_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

namespace {

double Truth(bool b) {
    return b ? 1.0 : 0.0;
}

// Whether the coordinate lies within 0.001 of a multiple of the snap (the
// nearest, halves to even); a snap of 0 or less is not tested.
bool OnGrid(double v, double snap) {
    if (!(snap > 0.0)) return true;
    const double k = std::nearbyint(v / snap);
    return !(std::fabs(v - k * snap) >= 0.001);
}

}  // namespace

// [places] --------------------------------------------------------------------------------

GAME_BUILTIN(F_PlaceFree) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    result = RValue::Real(Truth(Command_PlaceFree(self, x, y)));
}

GAME_BUILTIN(F_PlaceEmpty) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    result = RValue::Real(Truth(Command_PlaceEmpty(self, x, y)));
}

GAME_BUILTIN(F_PlaceMeeting) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    int32_t target = GetArgInt32(args, 2);
    if (target == -1 && self) target = self->i_id;
    if (target == -2 && other) target = other->i_id;
    if (target == INSTANCE_NONE) {
        result = RValue::Real(0.0);
        return;
    }
    result = RValue::Real(Truth(Command_PlaceMeeting(self, target, x, y)));
}

GAME_BUILTIN(F_PlaceSnapped) {
    const double hsnap = GetArgReal(args, 0);
    const double vsnap = GetArgReal(args, 1);
    if (!self) return;
    result = RValue::Real(Truth(OnGrid(self->i_x, hsnap) && OnGrid(self->i_y, vsnap)));
}

// [moving] --------------------------------------------------------------------------------

GAME_BUILTIN(F_MoveSnap) {
    const float hsnap = GetArgFloat(args, 0);
    const float vsnap = GetArgFloat(args, 1);
    if (self) Command_MoveSnap(self, hsnap, vsnap);
}

GAME_BUILTIN(F_MoveRandom) {
    const int32_t hsnap = GetArgInt32(args, 0);
    const int32_t vsnap = GetArgInt32(args, 1);
    if (self) Command_MoveRandom(self, hsnap, vsnap);
}

GAME_BUILTIN(F_MoveTowardsPoint) {
    const float x = GetArgFloat(args, 0);
    const float y = GetArgFloat(args, 1);
    const float speed = GetArgFloat(args, 2);
    if (self) Command_MoveTowardsPoint(self, x, y, speed);
}

// Out of a solid instance when it stands in one, else up to contact with one;
// at most the commands' default bound either way.
GAME_BUILTIN(F_MoveContact) {
    const float direction = GetArgFloat(args, 0);
    if (!self) return;
    if (Command_PlaceFree(self, self->i_x, self->i_y)) {
        Command_MoveContact(self, false, direction, -1.0f);
    } else {
        Command_MoveOutside(self, false, direction, -1.0f);
    }
}

GAME_BUILTIN(F_MoveContactSolid) {
    const float direction = GetArgFloat(args, 0);
    const float maxdist = GetArgFloat(args, 1);
    if (self) Command_MoveContact(self, false, direction, maxdist);
}

GAME_BUILTIN(F_MoveContactAll) {
    const float direction = GetArgFloat(args, 0);
    const float maxdist = GetArgFloat(args, 1);
    if (self) Command_MoveContact(self, true, direction, maxdist);
}

GAME_BUILTIN(F_MoveOutsideSolid) {
    const float direction = GetArgFloat(args, 0);
    const float maxdist = GetArgFloat(args, 1);
    if (self) Command_MoveOutside(self, false, direction, maxdist);
}

GAME_BUILTIN(F_MoveOutsideAll) {
    const float direction = GetArgFloat(args, 0);
    const float maxdist = GetArgFloat(args, 1);
    if (self) Command_MoveOutside(self, true, direction, maxdist);
}

// move_bounce and move_bounce_solid.
GAME_BUILTIN(F_MoveBounce) {
    const bool advanced = GetArgBool(args, 0);
    if (self) Command_MoveBounce(self, advanced, false);
}

GAME_BUILTIN(F_MoveBounceAll) {
    const bool advanced = GetArgBool(args, 0);
    if (self) Command_MoveBounce(self, advanced, true);
}

GAME_BUILTIN(F_MoveWrap) {
    const bool horizontal = GetArgBool(args, 0);
    const bool vertical = GetArgBool(args, 1);
    const float margin = GetArgFloat(args, 2);
    if (self) Command_MoveWrap(self, horizontal, vertical, margin);
}

// [motion] --------------------------------------------------------------------------------

GAME_BUILTIN(F_MotionSet) {
    const float direction = GetArgFloat(args, 0);
    const float speed = GetArgFloat(args, 1);
    if (!self) return;
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

GAME_BUILTIN(F_MotionAdd) {
    const float direction = GetArgFloat(args, 0);
    const float speed = GetArgFloat(args, 1);
    if (self) self->AddMotion(direction, speed);
}

// [distances and paths] -----------------------------------------------------------------

// From the caller's bounding box: 0 anywhere inside it.
GAME_BUILTIN(F_DistanceToPoint) {
    const double px = GetArgReal(args, 0);
    const double py = GetArgReal(args, 1);
    if (!self) return;
    if (self->i_bboxdirty) self->ComputeBoundingBox(true);
    const tagZKRECT& b = self->i_bbox;
    const double dx = px < b.left ? px - b.left : (px > b.right ? px - b.right : 0.0);
    const double dy = py < b.top ? py - b.top : (py > b.bottom ? py - b.bottom : 0.0);
    result = RValue::Real(std::sqrt(dx * dx + dy * dy));
}

bool distance_to_object_typed(CInstance* self, CInstance*, int32_t target, double* out) {
    if (!self) return false;
    *out = Command_DistanceToObject(self, target);
    return true;
}

GAME_BUILTIN(F_DistanceToObject) {
    const int32_t target = GetArgInt32(args, 0);
    if (self) result = RValue::Real(Command_DistanceToObject(self, target));
}

GAME_BUILTIN(F_PathStart) {
    const int32_t path = GetArgInt32(args, 0);
    const float speed = GetArgFloat(args, 1);
    const int32_t endAction = GetArgInt32(args, 2);
    const bool absolute = GetArgBool(args, 3);
    if (self) self->StartPath(path, speed, !absolute, endAction, 1.0f, 0.0f);
}

GAME_BUILTIN(F_PathEnd) {
    if (self) self->StartPath(-1, 0.0f, false, 0, 1.0f, 0.0f);
}
