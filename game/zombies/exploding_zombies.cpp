// The bursting zombies. The exploding zombie walks like the walking zombie
// but is hit only through the hit box it drags along; within 28 of its
// target in clear sight, or killed (health below 1), it bursts into 15
// blood drops in its end step. The bomb zombie stands where the room put
// it, trembles below 60 and bursts below 30.
#include "engine/script/stack_trace.h"
#include "game/zombies/zombie_support.h"

using namespace gamesupport;
using namespace zombies;

namespace {

// Handles two zombies that end in the same Burst. For the exploding one, Step_1 walks and then
// drags the hit box along, while Step_2 measures the distance, decides on the burst and picks the
// target for the next step. The zombie and its box point at each other through my_mask and master,
// and the zombie's Destroy event takes the box with it. The bomb zombie has no box and no walk;
// its end step sets hp and shake, and its draw event reads shake.
constexpr int32_t kSprites[3] = {67, 66, 65};
constexpr double kFullScale = 0.85;
constexpr double kDrawnScale = 0.85;
constexpr double kArenaHp = 50;
constexpr double kBodyHeight = 24;
constexpr double kBlowUpRange = 28;
// The limit is 1, not 0: hp 0.5 bursts and hp 1 lives on. The ranged and mother zombies die only
// below 0.
constexpr double kBurstBelow = 1;
constexpr int32_t kDrops = 15;
constexpr double kBombHp = 75;
constexpr double kShakeRange = 60;
constexpr double kBombRange = 30;
constexpr int32_t kBombSprite = 62;

void Burst(CInstance* self, CInstance* other) {
    const double x = Num(GetVar(self, bv::x)), y = Num(GetVar(self, bv::y));
    // Each drop picks its own heading and speed in its Create event, which is what spreads the 15
    // drops from a single point.
    for (int32_t k = 0; k < kDrops; ++k) Create(self, other, x, y, res::obj_blood);
}

}  // namespace

// [exploding zombie]
void vtl_Object_obj_zombie_explosive_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CreateCommon(self, other, kFullScale, kArenaHp);
    const int32_t box = ToId(Create(self, other, Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)),
                                    res::obj_zombie_explosive_hit_box));
    Var(self, uv::my_mask) = box;
    // The box's own Create event has already run and set master to -1, so the link can only be
    // made after Create returns.
    SetVarOf(self, other, box, uv::master, GetVar(self, bv::id));
    SetVarOf(self, other, box, bv::image_angle, GetVar(self, bv::image_angle));
    Var(self, uv::color) = kWhite;
    RValue onMother;
    // A baby is created at its mother's position and so overlaps her. It then skips the spawn
    // animation and counts as finished at once, as every exploding zombie does in a mission.
    CallBuiltin(bf::place_meeting, self, other, onMother, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(res::obj_mother_zombie));
    if (!Mission() && !IsSet(onMother)) {
        StartSpawnAnimation(self, other);
        Var(self, uv::finished_spawning) = 0;
    } else {
        Var(self, uv::finished_spawning) = 1;
    }
    Var(self, uv::slow) = 0;
    FirstTarget(self, other);
    Var(self, uv::z) = Random(self, other, 1);
    ChooseSprite(self, other, kSprites);
}

void vtl_Object_obj_zombie_explosive_Destroy_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // The check covers a box that is already gone by the time its zombie is destroyed.
    const int32_t box = ToId(GetVar(self, uv::my_mask));
    if (Exists(self, other, box)) Destroy(self, other, box);
}

void vtl_Object_obj_zombie_explosive_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Paused()) {
        Var(self, bv::speed) = 0;
        Var(self, bv::image_speed) = 0;
        return;
    }
    if (!Mission() || IsSet(GetVar(self, uv::attack)))
        Var(self, bv::image_speed) = AnimationSpeed(self, other, Num(GetVar(self, uv::attack)));
    Var(self, uv::color) = kWhite;
    // A zombie still spawning only grows. It returns before the walk and the copy below, so until
    // then the box keeps the place and the 0.85 scale it was created with.
    if (!IsSet(GetVar(self, uv::finished_spawning))) {
        Grow(self, kFullScale);
        return;
    }
    if (Mission() && !IsSet(GetVar(self, uv::attack))) return;
    WalkToTarget(self, other);
    const int32_t box = ToId(GetVar(self, uv::my_mask));
    if (!Exists(self, other, box)) return;
    // Copied after WalkToTarget, so the box gets the position and angle the walk leaves behind.
    // One list of references serves for both reading and writing, because the variables have the
    // same names on both instances.
    for (const CompiledVariableRef* ref :
         {&bv::image_angle, &bv::x, &bv::y, &bv::image_xscale, &bv::image_yscale})
        SetVarOf(self, other, box, *ref, GetVar(self, *ref));
}

void vtl_Object_obj_zombie_explosive_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
    if (Paused()) return;
    // This uses the target stored by ChooseTarget at the end of an earlier step, or by FirstTarget
    // in a new zombie.
    const double distance = DistanceTo(self, other, ToId(GetVar(self, uv::player)));
    if (Mission()) {
        MissionAlertAndSway(self, other);
    } else {
        ArenaCharge(self, other, distance);
    }
    double x = 0, y = 0;
    // TargetPosition fills x and y for ClearLine, so the order of the conditions matters. Setting
    // hp to 0 sends the range trigger through the same branch as a kill, and the burst, count and
    // score stand in one place.
    if (distance < kBlowUpRange - kEpsilon && TargetPosition(self, other, &x, &y) &&
        ClearLine(self, other, x, y, true))
        Var(self, uv::hp) = 0;
    if (Num(GetVar(self, uv::hp)) - kBurstBelow < -kEpsilon) {
        Burst(self, other);
        CountKill(self, other, true);
        // Destroying the instance does not end the running event: its Destroy event removes the
        // hit box, then scoring and target choice below still run.
        DestroySelf(self, other);
        ScoreKill(self, other);
    }
    ChooseTarget(self, other, true);
}

void vtl_Object_obj_zombie_explosive_Collision_29(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Separate(self, other);
}

void vtl_Object_obj_zombie_explosive_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawBody(self, other, Num(GetVar(self, uv::zombie_sprite)),
             kBodyHeight + Num(GetVar(self, uv::z)), kDrawnScale,
             Num(GetVar(self, bv::direction)) + Num(GetVar(self, uv::wiggle)));
}

// The box follows its master, which sets `master` right after creating it.
void vtl_Object_obj_zombie_explosive_hit_box_Create_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, bv::image_xscale) = kFullScale;
    Var(self, bv::image_yscale) = kFullScale;
    Var(self, uv::master) = -1;
}

// [bomb zombie]
void vtl_Object_obj_zombie_bomb_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, uv::hp) = kBombHp;
    Var(self, uv::color) = kWhite;
    // The heading is chosen once and used only as the drawn rotation; no event here gives the bomb
    // zombie any speed.
    Var(self, bv::direction) = Random(self, other, 360);
    Var(self, uv::shake) = 0;
    Var(self, uv::bomb_marked) = 0;
}

void vtl_Object_obj_zombie_bomb_Step_1(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    if (!Paused()) Var(self, uv::color) = kWhite;
}

void vtl_Object_obj_zombie_bomb_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
    if (Paused()) return;
    // The nearest player is looked up anew in each unpaused step, so the bomb zombie keeps no
    // fixed target.
    CallBuiltin(bf::instance_nearest, self, other, r, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(res::obj_player));
    Var(self, uv::player) = r;
    const double distance = DistanceTo(self, other, ToId(r));
    // At distance 45 it trembles without bursting; below 30 the test that follows can set it off
    // as well.
    Var(self, uv::shake) = distance < kShakeRange - kEpsilon ? 1 : 0;
    double x = 0, y = 0;
    if (distance < kBombRange - kEpsilon && TargetPosition(self, other, &x, &y) &&
        ClearLine(self, other, x, y, true))
        Var(self, uv::hp) = 0;
    if (Num(GetVar(self, uv::hp)) - kBurstBelow < -kEpsilon) {
        Burst(self, other);
        CountKill(self, other, true);
        ScoreKill(self, other);
        DestroySelf(self, other);
    }
}

void vtl_Object_obj_zombie_bomb_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(kBodyHeight));
    double dx = 0, dy = 0;
    // Step_2 leaves shake untouched during a pause, so the pause is tested here too; otherwise a
    // trembling zombie would go on shaking in a paused game. The offset is -1 to 1 on each axis
    // and moves only the picture, not x and y.
    if (IsSet(GetVar(self, uv::shake)) && static_cast<int64_t>(Num(GlobalVar(uv::pause))) < 1) {
        dx = Random(self, other, 2) - 1;
        dy = Random(self, other, 2) - 1;
    }
    CallBuiltin(bf::draw_sprite_ext, self, other, r, Real(kBombSprite), Real(-1), Real(dx),
                Real(dy), Real(1), Real(1), GetVar(self, bv::direction), Real(Shade(self, other)),
                Real(1));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}
