// The creation-code primitives (families.h). Index:
//   range boxes       RoomBox_Set, RoomBox_Relative, RoomBox_ShiftZombies,
//                     RoomBox_RelativeEnemies
//   layout variants   RoomLayout_TestValue, RoomLayout_Test, RoomLayout_Remove,
//                     RoomLayout_BlockThenRemove, RoomLayout_RemoveThenBlock
//   facing            RoomFacing_Direction, RoomFacing_Aim, RoomFacing_Turret
//   menu buttons      RoomMenu_*
#include "game/rooms/families.h"

#include <cmath>

#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/with_iterator.h"
#include "game/game_values.h"

namespace {

RValue Real(double value) {
    return RValue::Real(value);
}

// Bottom leaves the switch and shares the final return, so every path yields a variable.
const CompiledVariableRef& EdgeVariable(RoomEdge edge) {
    switch (edge) {
        case RoomEdge::Left:
            return uv::range_x_left;
        case RoomEdge::Right:
            return uv::range_x_right;
        case RoomEdge::Top:
            return uv::range_y_top;
        case RoomEdge::Bottom:
            break;
    }
    return uv::range_y_bottom;
}

// The left and top edges lie below the position, the right and bottom above.
void SetRelative(CInstance* self, RoomEdge edge, double n) {
    const bool horizontal = edge == RoomEdge::Left || edge == RoomEdge::Right;
    // Left and right are measured from x, top and bottom from y. At x = 100 with n = 30, left
    // becomes 70 and right 130.
    const double at = Num(GetVar(self, horizontal ? bv::x : bv::y));
    const bool below = edge == RoomEdge::Left || edge == RoomEdge::Top;
    Var(self, EdgeVariable(edge)) = below ? at - n : at + n;
}

// Numeric equality within the values' epsilon; false for anything that is
// not a number.
bool SameNumber(const RValue& r, double k) {
    // The kind is tested before val is read, since val holds a number only for a real value.
    if (r.Kind() != VALUE_REAL) return false;
    return std::fabs(r.val - k) <= ValueSettings.epsilon;
}

void PlaceBlock(CInstance* self, CInstance* other) {
    // The position goes over as single-precision numbers, as placed.
    const float x = static_cast<float>(Num(GetVar(self, bv::x)));
    const float y = static_cast<float>(Num(GetVar(self, bv::y)));
    RValue created;
    // The single-precision values widen back to double here but keep their rounding: a y of 0.1
    // arrives as about 0.100000001.
    CallBuiltin(bf::instance_create, self, other, created, Real(x), Real(y), Real(res::obj_block));
}

void Destroy(CInstance* self, CInstance* other) {
    RValue r;
    CallBuiltin(bf::instance_destroy, self, other, r);
}

void Select(CInstance* self, CInstance* other) {
    RValue r;
    CallScript(vtl_Script_scr_select_by_default, self, other, r);
}

}  // namespace

void RoomBox_Set(CInstance* self, RoomEdge edge, double value) {
    Var(self, EdgeVariable(edge)) = value;
}

// The position is read once, at the time of the call; the edge does not follow an instance that
// moves later.
void RoomBox_Relative(CInstance* self, RoomEdge edge, double n) {
    SetRelative(self, edge, n);
}

// Adds to the edges already stored, so it must run after the codes that set them, and running it
// twice shifts twice. All four edges take the same amount, so the box keeps its size and moves
// diagonally: left 100 and right 300 with 50 become 150 and 350.
void RoomBox_ShiftZombies(CInstance* self, CInstance* other, double by) {
    for (WithStatement with(self, other, res::obj_par_zombie); with.More(); with.Next()) {
        for (RoomEdge edge : {RoomEdge::Left, RoomEdge::Right, RoomEdge::Top, RoomEdge::Bottom})
            Var(self, EdgeVariable(edge)) = Num(GetVar(self, EdgeVariable(edge))) + by;
    }
}

// Unlike the zombie shift, this overwrites whatever box an enemy had with a square of side 2n
// around its own position. The loop makes each enemy self in turn, so the position read is that
// enemy's.
void RoomBox_RelativeEnemies(CInstance* self, CInstance* other, double n) {
    for (WithStatement with(self, other, res::obj_par_enemy); with.More(); with.Next()) {
        for (RoomEdge edge : {RoomEdge::Left, RoomEdge::Right, RoomEdge::Top, RoomEdge::Bottom})
            SetRelative(self, edge, n);
    }
}

// The second bound matters only to the two clamp forms; the others ignore it.
bool RoomLayout_TestValue(const RValue& r, RoomTest form, double a, double b) {
    const double e = ValueSettings.epsilon;
    const bool isNumber = r.Kind() == VALUE_REAL;
    switch (form) {
        case RoomTest::Equal:
            return SameNumber(r, a);
        case RoomTest::NotEqual:
            return !SameNumber(r, a);
        case RoomTest::Clamp:
        case RoomTest::NotClamp: {
            bool inside = false;
            if (isNumber) {
                RValue clamped;
                // A number lies in the range when clamping leaves it unchanged. With bounds 3 and
                // 6, 4 stays 4 and is inside, while 8 becomes 6 and is not.
                CallBuiltin(bf::clamp, nullptr, nullptr, clamped, r, Real(a), Real(b));
                inside = SameNumber(clamped, r.val);
            }
            return form == RoomTest::Clamp ? inside : !inside;
        }
        case RoomTest::Below:
            // The epsilon makes a value within rounding of the threshold count as equal to it.
            // With a threshold of 5, a number just under 5 by less than epsilon fails Below and
            // passes AtLeast, so for ordinary numbers exactly one of the two holds.
            return isNumber && r.val - a < -e;
        case RoomTest::AtMost:
            return isNumber && r.val - a <= e;
        case RoomTest::Above:
            return isNumber && r.val - a > e;
        case RoomTest::AtLeast:
            return isNumber && r.val - a >= -e;
    }
    // Reached only by a form outside the enum; the test then fails.
    return false;
}

bool RoomLayout_Test(RoomTest form, double a, double b) {
    return RoomLayout_TestValue(GlobalVar(uv::room_randomizer).Get(), form, a, b);
}

// An instance an earlier test of the same code removed gets neither a
// second destroy nor a second block on its spot.
void RoomLayout_Remove(CInstance* self, CInstance* other) {
    // One creation code may run several tests in a row, and more than one can hold for the same
    // layout; the mark left by the first removal stops the rest.
    if (self->i_marked) return;
    Destroy(self, other);
}

void RoomLayout_BlockThenRemove(CInstance* self, CInstance* other) {
    if (self->i_marked) return;
    PlaceBlock(self, other);
    Destroy(self, other);
}

void RoomLayout_RemoveThenBlock(CInstance* self, CInstance* other) {
    if (self->i_marked) return;
    // PlaceBlock reads x and y after the destroy, which works only because the instance keeps its
    // variables until it is cleared away.
    Destroy(self, other);
    PlaceBlock(self, other);
}

void RoomFacing_Direction(CInstance* self, double degrees) {
    Var(self, bv::direction) = degrees;
}

void RoomFacing_Aim(CInstance* self, double degrees) {
    Var(self, uv::direction_aim) = degrees;
}

void RoomFacing_Turret(CInstance* self, double count) {
    Var(self, uv::turret) = count;
}

void RoomMenu_SelectByDefault(CInstance* self, CInstance* other) {
    Select(self, other);
}

void RoomMenu_SelectWithoutTouch(CInstance* self, CInstance* other) {
    // A flag of exactly 0.5 counts as no touch screen. The comparison in the next function is the
    // exact opposite, so change both together or a screen could end up with two defaults or none.
    if (Num(GlobalVar(uv::has_touch)) - 0.5 <= ValueSettings.epsilon) Select(self, other);
}

void RoomMenu_SelectWithTouch(CInstance* self, CInstance* other) {
    if (Num(GlobalVar(uv::has_touch)) - 0.5 > ValueSettings.epsilon) Select(self, other);
}

void RoomMenu_SelectUnlessMissionFailed(CInstance* self, CInstance* other) {
    // Truncation makes 0.9 count as 0, a failure, while 1 counts as completed. In any other game
    // mode the mission flag is not consulted and the button is selected.
    if (std::fabs(Num(GlobalVar(uv::game_mode))) <= ValueSettings.epsilon &&
        std::trunc(Num(GlobalVar(uv::mission_complete))) <= 0)
        return;
    Select(self, other);
}

void RoomMenu_SlotNumber(CInstance* self, double slot) {
    Var(self, uv::number) = slot;
}

void RoomMenu_Letter(CInstance* self, const char* text) {
    Var(self, uv::my_letter) = text;
}

// Stores the target as a number without checking it. Up and down are separate variables, so
// overriding one direction leaves the other as it was.
void RoomMenu_NavUp(CInstance* self, double object) {
    Var(self, uv::override_nav_up) = object;
}

void RoomMenu_NavDown(CInstance* self, double object) {
    Var(self, uv::override_nav_down) = object;
}

// The flag is stored as given, and the backspace flag is a variable of its own: setting one does
// not clear the other.
void RoomMenu_IsSpace(CInstance* self, double flag) {
    Var(self, uv::is_space) = flag;
}

void RoomMenu_IsBackspace(CInstance* self, double flag) {
    Var(self, uv::is_backspace) = flag;
}
