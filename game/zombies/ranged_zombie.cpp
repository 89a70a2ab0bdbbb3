// The ranged zombie: the walking zombie that reloads a spit for 90 steps,
// spits blood along its facing at a target within 110, and halts facing its
// target within 30 when no solid is in between. Two blobs at its mouth show
// a spit about to be ready.
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/zombies/zombie_support.h"

using namespace gamesupport;
using namespace zombies;

namespace {

// Adds a reload cycle to the shared walking code. Step_1 measures the distance to the target,
// spits or counts the reload down, checks for death and then walks or grows; Step_2 reuses that
// distance for charging and close range and picks the next target. shoot_alarm and can_shoot hold
// the reload state, and the draw event reads shoot_alarm to show the blobs.
constexpr int32_t kSprites[3] = {60, 59, 58};
constexpr double kFullScale = 0.95;
constexpr double kBodyHeight = 23;
constexpr double kReload = 90;
constexpr double kSpitRange = 110;
constexpr double kSpitSpeed = 6.5;
constexpr double kSpitDamage = 2;
constexpr double kBlobsBelow = 15;  // shoot_alarm below this: blobs drawn
constexpr int32_t kBlobSprite = 55;
constexpr double kBlobDistance = 17;
constexpr double kBlobScale = 0.3;

}  // namespace

void vtl_Object_obj_zombie_ranged_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateCommon(self, other, kFullScale, -1);
    // A zombie created during the step phase reaches Step_2 before its first Step_1. It then reads
    // this value, which is far outside both the spit range and the close range.
    Var(self, uv::dis_to_player) = 1024;
    Var(self, uv::too_close) = 0;
    Var(self, uv::color) = kWhite;
    Var(self, uv::slow) = 0;
    FirstTarget(self, other);
    ChooseSprite(self, other, kSprites);
    Var(self, uv::z) = Random(self, other, 1);
    Var(self, uv::shoot_alarm) = kReload;
    Var(self, uv::can_shoot) = 0;
}

void vtl_Object_obj_zombie_ranged_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Paused()) {
        Var(self, bv::speed) = 0;
        Var(self, bv::image_speed) = 0;
        return;
    }
    // An idle mission zombie does not walk or animate, but its reload and death checks below still
    // run.
    const bool idle = Mission() && !IsSet(GetVar(self, uv::attack));
    if (!idle)
        Var(self, bv::image_speed) = AnimationSpeed(self, other, Num(GetVar(self, uv::attack)));
    const double distance = DistanceTo(self, other, ToId(GetVar(self, uv::player)));
    Var(self, uv::dis_to_player) = distance;
    // After a spit the counter needs 90 steps to reach 0, and the ready flag is seen one step
    // later, so spits are at least 91 unpaused steps apart. A ready zombie without a target in
    // range enters neither branch and stays ready.
    if (IsSet(GetVar(self, uv::attack)) && IsSet(GetVar(self, uv::can_shoot)) &&
        distance < kSpitRange - kEpsilon) {
        Squish(self, other);
        const int32_t blood = ToId(Create(self, other, Num(GetVar(self, bv::x)),
                                          Num(GetVar(self, bv::y)), res::obj_blood));
        // The blood's Create event has already given it damage 0.8 and a random heading and speed.
        // These three writes must follow it to turn the drop into an aimed spit.
        SetVarOf(self, other, blood, uv::my_damage, Real(kSpitDamage));
        SetVarOf(self, other, blood, bv::direction, GetVar(self, bv::direction));
        SetVarOf(self, other, blood, bv::speed, Real(kSpitSpeed));
        Var(self, uv::can_shoot) = 0;
        Var(self, uv::shoot_alarm) = kReload;
    } else if (!IsSet(GetVar(self, uv::can_shoot))) {
        const double left = Num(GetVar(self, uv::shoot_alarm)) - 1;
        Var(self, uv::shoot_alarm) = left;
        if (left <= kEpsilon) Var(self, uv::can_shoot) = 1;
    }
    if (Num(GetVar(self, uv::hp)) < -kEpsilon) DieLeavingCorpse(self, other);
    Var(self, uv::color) = kWhite;
    if (IsSet(GetVar(self, uv::finished_spawning))) {
        if (idle || IsSet(GetVar(self, uv::too_close))) {
            // Overrides the animation speed set earlier in this event, so a zombie that has halted
            // does not walk on the spot.
            Var(self, bv::image_speed) = 0;
        } else {
            WalkToTarget(self, other);
        }
    } else {
        Grow(self, kFullScale);
    }
}

void vtl_Object_obj_zombie_ranged_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
    if (Paused()) return;
    // Taken from Step_1 and not measured again, so spitting and closing in judge by the same
    // distance within a step.
    const double distance = Num(GetVar(self, uv::dis_to_player));
    if (Mission()) {
        MissionAlertAndSway(self, other);
    } else {
        ArenaCharge(self, other, distance);
    }
    CloseRange(self, other, distance);
    // The choice comes last, so a new target first counts in the next Step_1, where its distance
    // is measured.
    ChooseTarget(self, other, true);
}

void vtl_Object_obj_zombie_ranged_Collision_25(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Separate(self, other);
}

void vtl_Object_obj_zombie_ranged_Collision_26(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Separate(self, other);
}

void vtl_Object_obj_zombie_ranged_Collision_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    // Contact stops the zombie only until WalkToTarget runs again in a later begin step.
    if (!Paused()) Var(self, bv::speed) = 0;
}

namespace {

// One blob, kBlobDistance from the centre at `offset` degrees off the
// drawn facing, one unit below the body.
void DrawBlob(CInstance* self, CInstance* other, double facing, double offset, double rotation) {
    // The angle is in degrees with y growing downwards, hence the conversion and the negated sine.
    // With facing 0 and an offset of about 37.6, the blob sits near (+13.5, -10.4) from the
    // centre.
    const double radians = (facing + offset) * M_PI / 180;
    const double z = Num(GetVar(self, uv::z));
    RValue r;
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r,
                Real(Num(GetVar(self, bv::x)) + std::cos(radians) * kBlobDistance),
                Real(Num(GetVar(self, bv::y)) + std::sin(radians) * -kBlobDistance),
                Real(kBodyHeight - 1 + z));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, Real(kBlobSprite), Real(0), Real(0), Real(0),
                Real(kBlobScale), Real(kBlobScale), Real(rotation), Real(kWhite), Real(1));
}

}  // namespace

// The first blob turns by direction alone, the second by the drawn facing
// (they differ only while a mission zombie sways).
void vtl_Object_obj_zombie_ranged_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double direction = Num(GetVar(self, bv::direction));
    const double facing = direction + Num(GetVar(self, uv::wiggle));
    DrawBody(self, other, Num(GetVar(self, uv::zombie_sprite)),
             kBodyHeight + Num(GetVar(self, uv::z)), 1, facing, true);
    // The blobs appear once the counter is at 14 or less. It rests at 0 while a ready zombie waits
    // for a target, so they stay visible until the spit resets it to 90.
    if (Num(GetVar(self, uv::shoot_alarm)) < kBlobsBelow - kEpsilon) {
        // The points (13, 10) and (13, -10) serve only as angles, one to each side of the facing;
        // DrawBlob sets the distance to 17 itself.
        DrawBlob(self, other, facing, PointDirection(self, other, 0, 0, 13, 10), direction);
        DrawBlob(self, other, facing, PointDirection(self, other, 0, 0, 13, -10), facing);
    }
    RValue r;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}
