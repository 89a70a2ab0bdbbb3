// The motion actions: the relative flag, directions and speeds, gravity and
// friction, moving to places, wrapping, contact and bounces, paths and the
// planners' single steps. Each works on the caller and does nothing without
// one. Setters keep the dependent variables in step; gravity, friction and
// the path speed are stored alone.
#include <cstring>

#include "engine/builtins/action/action_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/effects/motion_planning.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/random.h"
#include "engine/script/builtin_args.h"
#include "engine/script/code.h"
#include "engine/script/error_report.h"

namespace {

#define F(n) GetArgFloat(args, n)
#define I(n) GetArgInt32(args, n)
#define B(n) GetArgBool(args, n)

// The direction of each cell of the 3 x 3 grid, read from its bottom row up
// (down-left, down, down-right; left, stop, right; up-left, up, up-right);
// -1 is the stop in the middle.
constexpr float kGridDirections[9] = {225, 270, 315, 180, -1, 0, 135, 90, 45};
// The length of the directions string, the size of the table above and the range of the random
// draw; all three must agree, as one index serves both string and table.
constexpr int kGridCells = 9;

ACTION_BUILTIN(F_ActionSetRelative) {
    // Needs no caller, because the flag is not kept in the instance.
    action_set_relative_direct(B(0));
}

ACTION_BUILTIN(F_ActionMove) {
    const char* directions = GetArgString(args, 0);
    const float speed = F(1);
    action_move_direct(self, directions, speed);
}

ACTION_BUILTIN(F_ActionSetMotion) {
    const float direction = F(0);
    const float speed = F(1);
    if (!self) return;
    // A relative motion is handed over as one direction and speed to add to the current motion;
    // the two numbers are not added to the old direction and speed one by one. The return keeps
    // the absolute setters from overwriting the result.
    if (Action_Relative()) {
        self->AddMotion(direction, speed);
        return;
    }
    // Setters are used here because the horizontal and vertical speeds depend on both values;
    // writing the fields alone would leave those behind.
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

ACTION_BUILTIN(F_ActionSetHSpeed) {
    const float h = F(0);
    // The relative form starts from the horizontal speed alone, and the setter brings speed and
    // direction into line.
    if (self) self->SetHSpeed(Action_Rel(h, self->i_hspeed));
}

ACTION_BUILTIN(F_ActionSetVSpeed) {
    const float v = F(0);
    if (self) self->SetVSpeed(Action_Rel(v, self->i_vspeed));
}

// The direction is not wrapped into 0-360.
ACTION_BUILTIN(F_ActionSetGravity) {
    const float direction = F(0);
    action_set_gravity_direct(self, direction, F(1));
}

ACTION_BUILTIN(F_ActionSetFriction) {
    const float amount = F(0);
    // No other variable is derived from the friction, so a plain write is enough.
    if (self) self->i_friction = Action_Rel(amount, self->i_friction);
}

ACTION_BUILTIN(F_ActionMovePoint) {
    const float x = F(0);
    const float y = F(1);
    action_move_point_direct(self, x, y, F(2));
}

ACTION_BUILTIN(F_ActionMoveTo) {
    const float x = F(0);
    const float y = F(1);
    if (self) self->SetPosition(Action_RelX(self, x), Action_RelY(self, y));
}

ACTION_BUILTIN(F_ActionMoveStart) {
    // The start position is absolute, so the relative flag plays no part.
    if (self) self->SetPosition(self->i_xstart, self->i_ystart);
}

ACTION_BUILTIN(F_ActionMoveRandom) {
    const int32_t hsnap = I(0);
    const int32_t vsnap = I(1);
    if (self) Command_MoveRandom(self, hsnap, vsnap);
}

ACTION_BUILTIN(F_ActionSnap) {
    const float hsnap = F(0);
    const float vsnap = F(1);
    if (self) Command_MoveSnap(self, hsnap, vsnap);
}

// Modes 0 horizontal, 1 vertical, 2 both; any other does nothing.
ACTION_BUILTIN(F_ActionWrap) {
    const int32_t mode = I(0);
    // The range check matters because the two tests below would read any other number, such as 3,
    // as both directions.
    if (!self || mode < 0 || mode > 2) return;
    // Mode 0 gives true and false, mode 1 false and true, mode 2 true for both.
    Command_ActionWrap(self, mode != 1, mode != 0);
}

ACTION_BUILTIN(F_ActionReverseXDir) {
    action_reverse_xdir_direct(self);
}

ACTION_BUILTIN(F_ActionReverseYDir) {
    action_reverse_ydir_direct(self);
}

ACTION_BUILTIN(F_ActionMoveContact) {
    const float direction = F(0);
    const float maxdist = F(1);
    const bool all = B(2);
    // The command takes its arguments in another order than the action: the flag comes before the
    // direction and distance.
    if (self) Command_MoveContact(self, all, direction, maxdist);
}

ACTION_BUILTIN(F_ActionBounce) {
    const bool advanced = B(0);
    const bool all = B(1);
    if (self) Command_MoveBounce(self, advanced, all);
}

ACTION_BUILTIN(F_ActionPath) {
    const int32_t path = I(0);
    const float speed = F(1);
    const int32_t endAction = I(2);
    // The action has the speed second, while the direct function takes it last. Both are numbers,
    // so swapping them would still compile.
    action_path_direct(self, path, endAction, B(3), speed);
}

ACTION_BUILTIN(F_ActionPathEnd) {
    // A path is ended by starting path -1, with no speed.
    if (self) self->StartPath(-1, 0.0f, false, 0, 1.0f, 0.0f);
}

ACTION_BUILTIN(F_ActionPathPosition) {
    const float position = F(0);
    // Goes through a setter, unlike the path speed, which is stored directly.
    if (self) self->SetPathPosition(Action_Rel(position, self->i_pathposition));
}

ACTION_BUILTIN(F_ActionPathSpeed) {
    const float speed = F(0);
    if (self) self->i_pathspeed = Action_Rel(speed, self->i_pathspeed);
}

// One planner step toward the goal against every instance; the planner's
// answer is not written.
ACTION_BUILTIN(F_ActionLinearStep) {
    const float x = F(0);
    const float y = F(1);
    const float size = F(2);
    action_linear_step_direct(self, x, y, size, B(3));
}

ACTION_BUILTIN(F_ActionPotentialStep) {
    const float x = F(0);
    const float y = F(1);
    const float size = F(2);
    // Read as a number that must be above 0, so -1 counts as false; the linear step reads the same
    // argument as a flag.
    const bool all = I(3) > 0;
    if (self)
        Motion_PotentialStep(self, TARGET_ALL, all, Action_RelX(self, x), Action_RelY(self, y),
                             size);
}

// The number in each row is the argument count, and it must cover the highest index its handler
// reads, as the handlers check no count themselves.
constexpr ActionName kMotion[] = {
    {"action_set_relative", F_ActionSetRelative, 1, false},
    {"action_move", F_ActionMove, 2, false},
    {"action_set_motion", F_ActionSetMotion, 2, false},
    {"action_set_hspeed", F_ActionSetHSpeed, 1, false},
    {"action_set_vspeed", F_ActionSetVSpeed, 1, false},
    {"action_set_gravity", F_ActionSetGravity, 2, false},
    {"action_set_friction", F_ActionSetFriction, 1, false},
    {"action_move_point", F_ActionMovePoint, 3, false},
    {"action_move_to", F_ActionMoveTo, 2, false},
    {"action_move_start", F_ActionMoveStart, 0, false},
    {"action_move_random", F_ActionMoveRandom, 2, false},
    {"action_snap", F_ActionSnap, 2, false},
    {"action_wrap", F_ActionWrap, 1, false},
    {"action_reverse_xdir", F_ActionReverseXDir, 0, false},
    {"action_reverse_ydir", F_ActionReverseYDir, 0, false},
    {"action_move_contact", F_ActionMoveContact, 3, false},
    {"action_bounce", F_ActionBounce, 2, false},
    {"action_path", F_ActionPath, 4, false},
    {"action_path_end", F_ActionPathEnd, 0, false},
    {"action_path_position", F_ActionPathPosition, 1, false},
    {"action_path_speed", F_ActionPathSpeed, 1, false},
    {"action_linear_step", F_ActionLinearStep, 4, false},
    {"action_potential_step", F_ActionPotentialStep, 4, false},
};

}  // namespace

ActionNames Action_MotionNames() {
    return kMotion;
}

// A random marked cell of the grid: a direction keeps the speed just set,
// the stop sets direction 0 and then speed 0. A grid with no cell marked
// changes nothing, not even the speed.
void action_move_direct(CInstance* self, const char* directions, float speed) {
    // Null is tested first because strlen may not be given it. The string must have exactly nine
    // characters, and a wrong one is reported even without a caller.
    if (!directions || std::strlen(directions) != kGridCells) {
        RaiseError("Wrong argument to action_move().", false);
        return;
    }
    // The search for a marked cell is also what lets the loop below end.
    if (!self || !std::memchr(directions, '1', kGridCells)) return;
    // Only the speed can be relative; the direction always comes from the grid.
    self->SetSpeed(Action_Rel(speed, self->i_speed));
    // Draws until a marked cell comes up, which gives the marked ones equal chances. In 000001000
    // only cell 5 is marked, so the draw ends there and the direction is 0, to the right.
    uint32_t cell = RandomInt(kGridCells);
    while (directions[cell] != '1') cell = RandomInt(kGridCells);
    // The test must include 0, since that is the direction to the right; only the stop is
    // negative.
    if (kGridDirections[cell] >= 0.0f) {
        self->SetDirection(kGridDirections[cell]);
        return;
    }
    self->SetDirection(0.0f);
    self->SetSpeed(0.0f);
}

void action_set_relative_direct(bool relative) {
    SetArgumentRelative(relative ? 1 : 0);
}

void action_set_gravity_direct(CInstance* self, float direction, float amount) {
    if (!self) return;
    // A relative 180 on a direction of 270 is stored as 450.
    self->i_gravitydir = Action_Rel(direction, self->i_gravitydir);
    self->i_gravity = Action_Rel(amount, self->i_gravity);
}

void action_move_point_direct(CInstance* self, float x, float y, float speed) {
    // The target can be relative to the caller, but the speed is used as given.
    if (self) Command_MoveTowardsPoint(self, Action_RelX(self, x), Action_RelY(self, y), speed);
}

void action_reverse_xdir_direct(CInstance* self) {
    // Using the setter keeps speed and direction in step: a horizontal speed of 3 becomes -3 and
    // the direction is mirrored with it.
    if (self) self->SetHSpeed(-self->i_hspeed);
}

void action_reverse_ydir_direct(CInstance* self) {
    if (self) self->SetVSpeed(-self->i_vspeed);
}

void action_path_direct(CInstance* self, int32_t path, int32_t endAction, bool absolute,
                        float speed) {
    // StartPath takes the flag in the opposite sense, hence the negation. The flag set by
    // action_set_relative is not consulted.
    if (self) self->StartPath(path, speed, !absolute, endAction, 1.0f, 0.0f);
}

void action_linear_step_direct(CInstance* self, float x, float y, float stepSize, bool checkAll) {
    // Only the goal can be relative to the caller; the step size is passed on unchanged.
    if (self)
        Motion_LinearStep(self, TARGET_ALL, checkAll, Action_RelX(self, x), Action_RelY(self, y),
                          stepSize);
}
