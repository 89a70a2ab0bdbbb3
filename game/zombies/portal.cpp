// The zombie portal and the spawn animation. While a wave runs, the portals
// share one counter that advances once per (portal, player) pair in every
// step; each fifth count is a pass: below the cap of basic zombies, every
// portal between 60 and 600 from the nearest player adds one zombie (15 %
// ranged, 21.25 % crawling, the rest walking), and the first of them an
// exploding zombie while none lives. Each zombie made in an arena is held by
// its spawn animation until the animation has played once.
#include "engine/runtime/console.h"
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/world/model_fill.h"
#include "game/zombies/zombie_support.h"

using namespace gamesupport;
using namespace zombies;

namespace {

constexpr double kPassEvery = 5;
constexpr double kCapAboveSpeed = 2;
constexpr double kNearest = 60;
constexpr double kFarthest = 600;
constexpr double kRangedBelow = 1.5;    // random(10) below this: ranged
constexpr double kCrawlingBelow = 2.5;  // a second random(10): crawling
constexpr double kScatter = 25;
constexpr double kSpawnsUntilScore = 400;
constexpr double kSurvivalSpawnsUntil = 999999;
constexpr double kModelHeight = 2;
constexpr int32_t kTriangleList = 4;
constexpr double kAnimationSpeed = 0.2;
constexpr double kAnimationHeight = 3.5;

bool Truly(const RValue& value) {
    return static_cast<int64_t>(Num(value)) >= 1;
}

// r = value on every portal.
void SetCounter(CInstance* self, CInstance* other, double value) {
    SetVarOf(self, other, res::obj_spawner, uv::r, Real(value));
}

void SpawnAt(CInstance* portal, CInstance* other) {
    const double d = DistanceTo(portal, other, res::obj_player);
    if (!(d < kFarthest - kEpsilon && Above(d, kNearest))) return;
    const double x = Num(GetVar(portal, bv::x)), y = Num(GetVar(portal, bv::y));
    if (!Exists(portal, other, res::obj_zombie_explosive))
        Create(portal, other, x, y, res::obj_zombie_explosive);
    int32_t kind = res::obj_zombie;
    if (Random(portal, other, 10) < kRangedBelow - kEpsilon) {
        kind = res::obj_zombie_ranged;
    } else if (Random(portal, other, 10) < kCrawlingBelow - kEpsilon) {
        kind = res::obj_zombie_crawling;
    }
    const double at = x - kScatter + Random(portal, other, 2 * kScatter);
    Create(portal, other, at, y - kScatter + Random(portal, other, 2 * kScatter), kind);
    ReleaseConsole.Output("Portal at (%g, %g): zombie spawned\n", x, y);
}

void Pass(CInstance* self, CInstance* other) {
    CInstance* it = self;
    CInstance* itOther = other;
    for (WithStatement with(it, itOther, res::obj_spawner); with.More(); with.Next())
        SpawnAt(it, itOther);
}

}  // namespace

// [portal]
void vtl_Object_obj_spawner_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, uv::r) = 0;
    Var(self, bv::image_angle) = Random(self, other, 360);
}

void vtl_Object_obj_spawner_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue matrix;
    CallBuiltin(bf::matrix_build, self, other, matrix, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(kModelHeight), Real(0), Real(0), GetVar(self, bv::image_angle), Real(1),
                Real(1), Real(1));
    Var(self, uv::my_matrix) = matrix;
}

void vtl_Object_obj_spawner_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Paused()) return;
    const double score = Score(self);
    const bool open =
        Truly(GlobalVar(uv::wave_started)) &&
        (score < kSpawnsUntilScore - kEpsilon ||
         (Truly(GlobalVar(uv::survival_mode)) && score < kSurvivalSpawnsUntil - kEpsilon));
    if (!open) return;
    RValue r;
    const int64_t players = static_cast<int64_t>(
        Num(CallBuiltin(bf::instance_number, self, other, r, Real(res::obj_player))));
    for (int64_t p = 0; p < players; ++p) {
        const double count = Num(GetVar(self, uv::r)) + 1;
        SetCounter(self, other, count);
        if (!Equal(count, kPassEvery)) continue;
        const double walkers =
            Num(CallBuiltin(bf::instance_number, self, other, r, Real(res::obj_zombie)));
        if (walkers < ZombieSpeed(self, other) + kCapAboveSpeed - kEpsilon) Pass(self, other);
        SetCounter(self, other, 0);
    }
}

void vtl_Object_obj_spawner_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
}

// The world matrix is left set.
void vtl_Object_obj_spawner_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallBuiltin(bf::matrix_set, self, other, r, Real(2), GetVar(self, uv::my_matrix));
    ModelFill_Draw(self, other, RValue(GlobalVar(uv::mod_zombie_spawner)), kTriangleList,
                   RValue(GlobalVar(uv::txt_zombie_spawner)));
}

// [spawn animation]
void vtl_Object_obj_zombie_spawned_Create_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, uv::color) = kWhite;
}

// The held zombie gets a new random heading every step, so its drawn
// facing jitters until it is released.
void vtl_Object_obj_zombie_spawned_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Paused()) {
        Var(self, bv::image_speed) = 0;
        return;
    }
    Var(self, bv::image_speed) = kAnimationSpeed;
    const int32_t master = ToId(GetVar(self, uv::master));
    if (!Exists(self, other, master)) return;
    if (IsSet(VarOf(self, other, master, uv::finished_spawning))) {
        DestroySelf(self, other);
        return;
    }
    SetVarOf(self, other, master, uv::finished_spawning, Real(0));
    SetVarOf(self, other, master, bv::speed, Real(0));
    SetVarOf(self, other, master, bv::direction, Real(Random(self, other, 360)));
}

void vtl_Object_obj_zombie_spawned_Other_7(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DestroySelf(self, other);
    const int32_t master = ToId(GetVar(self, uv::master));
    if (Exists(self, other, master)) SetVarOf(self, other, master, uv::finished_spawning, Real(1));
}

void vtl_Object_obj_zombie_spawned_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
}

void vtl_Object_obj_zombie_spawned_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(kAnimationHeight));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, GetVar(self, bv::sprite_index),
                GetVar(self, bv::image_index), Real(0), Real(0), GetVar(self, bv::image_xscale),
                GetVar(self, bv::image_yscale), GetVar(self, bv::image_angle),
                Real(Shade(self, other)), Real(1));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}
