// The crawling zombie: a smaller walking zombie that throws a web at a
// target within 110 every 91 steps at most, stops and faces a target within
// 30 in clear sight, stands with its animation stopped while it waits, and
// in defence goes for the nearest standing player from its first end step.
#include <cmath>

#include "engine/script/stack_trace.h"
#include "game/zombies/zombie_support.h"

using namespace gamesupport;
using namespace zombies;

namespace {

// Each step runs in two halves over shared instance variables: Step_1 throws, reloads, then walks,
// stands or grows, and Step_2 measures the target, handles mission alert or arena charge and close
// range, then chooses the target again. The attack and too_close values that Step_1 tests are read
// as they stand at its start, so whatever the end step settles takes effect one step later. Draw
// reads the same reload counter to show a web about to be thrown.
constexpr int32_t kSprites[3] = {72, 73, 74};
constexpr double kFullScale = 0.85;
constexpr double kArenaStartScale = 0.5;
constexpr double kDrawnScale = 0.888;
constexpr double kBodyHeight = 23;
constexpr double kReload = 90;
constexpr double kWebRange = 110;
constexpr double kWebSpeed = 6.5;
constexpr double kWebReadyBelow = 15;
constexpr int32_t kWebSprite = 76;
constexpr double kWebAhead = 22;

}  // namespace

void vtl_Object_obj_zombie_crawling_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateCommon(self, other, kFullScale, -1);
    // Outside missions it starts at 0.5, and Step_1 calls Grow towards 0.85 instead of walking
    // until finished_spawning is set.
    if (!Mission()) {
        Var(self, bv::image_xscale) = kArenaStartScale;
        Var(self, bv::image_yscale) = kArenaStartScale;
    }
    Var(self, uv::too_close) = 0;
    Var(self, uv::color) = kWhite;
    Var(self, uv::slow) = 0;
    FirstTarget(self, other);
    ChooseSprite(self, other, kSprites);
    Var(self, uv::z) = Random(self, other, 1);
    Var(self, uv::shoot_alarm) = kReload;
    Var(self, uv::can_shoot) = 0;
}

void vtl_Object_obj_zombie_crawling_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Returning here also freezes the reload count and the growth, so both resume where they
    // stopped.
    if (Paused()) {
        Var(self, bv::speed) = 0;
        Var(self, bv::image_speed) = 0;
        return;
    }
    const bool attacking = static_cast<int64_t>(Num(GetVar(self, uv::attack))) >= 1;
    const bool idle = Mission() && !attacking;
    // This must come before the standing test further down, which sets the speed back to 0 when
    // too_close is at least 1.
    if (!idle)
        Var(self, bv::image_speed) = AnimationSpeed(self, other, Num(GetVar(self, uv::attack)));
    // The range is strict: a target at exactly 110 draws no throw. A ready web with no target in
    // range is kept, since can_shoot stays set and the counter rests.
    if (static_cast<int64_t>(Num(GetVar(self, uv::attack))) > 0 &&
        static_cast<int64_t>(Num(GetVar(self, uv::can_shoot))) > 0 &&
        DistanceTo(self, other, ToId(GetVar(self, uv::player))) < kWebRange - kEpsilon) {
        PlayerPlaySound(self, other, res::snd_spider_web, "snd_spider_web");
        const int32_t web = ToId(
            Create(self, other, Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)), res::obj_web));
        SetVarOf(self, other, web, bv::direction, GetVar(self, bv::direction));
        SetVarOf(self, other, web, bv::speed, Real(kWebSpeed));
        Var(self, uv::can_shoot) = 0;
        Var(self, uv::shoot_alarm) = kReload;
    } else if (!IsSet(GetVar(self, uv::can_shoot))) {
        // The throwing step does not count down. From 90, the 90th later step reaches 0 and sets
        // can_shoot, and the step after it is the first that can throw.
        const double left = Num(GetVar(self, uv::shoot_alarm)) - 1;
        Var(self, uv::shoot_alarm) = left;
        if (left <= kEpsilon) Var(self, uv::can_shoot) = 1;
    }
    // Death needs hp below zero; exactly 0 does not trigger it.
    if (Num(GetVar(self, uv::hp)) < -kEpsilon) DieLeavingCorpse(self, other);
    Var(self, uv::color) = kWhite;
    if (IsSet(GetVar(self, uv::finished_spawning))) {
        if ((Mission() && !IsSet(GetVar(self, uv::attack))) ||
            static_cast<int64_t>(Num(GetVar(self, uv::too_close))) >= 1) {
            Var(self, bv::image_speed) = 0;
        } else {
            WalkToTarget(self, other);
        }
    } else {
        Grow(self, kFullScale);
    }
}

// The supply crate is the target only for this event's tests in the first
// end step: the choice at its end takes the nearest player in every mode.
void vtl_Object_obj_zombie_crawling_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    // Runs before the pause test, so visibility is still updated while paused.
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
    if (Paused()) return;
    // Taken once, before the target is chosen again, so the charge and close-range handling both
    // judge the old target.
    const double distance = DistanceTo(self, other, ToId(GetVar(self, uv::player)));
    if (Mission()) {
        MissionAlertAndSway(self, other, true);
    } else {
        ArenaCharge(self, other, distance);
    }
    CloseRange(self, other, distance);
    ChooseTarget(self, other, false);
}

void vtl_Object_obj_zombie_crawling_Collision_27(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Separate(self, other);
}

void vtl_Object_obj_zombie_crawling_Collision_26(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Separate(self, other);
}

void vtl_Object_obj_zombie_crawling_Collision_25(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Separate(self, other);
}

void vtl_Object_obj_zombie_crawling_Collision_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    // Unlike the other collisions, this one only stops movement and does not call Separate.
    if (!Paused()) Var(self, bv::speed) = 0;
}

void vtl_Object_obj_zombie_crawling_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double facing = Num(GetVar(self, bv::direction)) + Num(GetVar(self, uv::wiggle));
    const double z = Num(GetVar(self, uv::z));
    DrawBody(self, other, Num(GetVar(self, uv::zombie_sprite)), kBodyHeight + z, kDrawnScale,
             facing, true);
    RValue r;
    // True from 14 down to 0, and for as long as a ready web waits at 0.
    if (Num(GetVar(self, uv::shoot_alarm)) < kWebReadyBelow - kEpsilon) {
        const double radians = facing / 180 * 3.14159265358979;
        CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                    GetVar(self, bv::y), Real(kBodyHeight - 1 + z));
        // Offsets are relative to the translation just set. The sine is negated because y grows
        // downwards: facing 90 gives about (0, -22). Facing includes wiggle, while the thrown web
        // takes the plain direction.
        CallBuiltin(bf::draw_sprite_ext, self, other, r, Real(kWebSprite), Real(0),
                    Real(kWebAhead * std::cos(radians)), Real(-kWebAhead * std::sin(radians)),
                    Real(1), Real(1), Real(facing), Real(kWhite), Real(1));
    }
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}
