// The mother zombie of the onslaught arenas: it walks its arena's looping
// path from a point near a player, gives birth to three exploding zombies
// at each moment of its timeline (at most nine times), and on its death
// leaves its own corpse and re-arms player 1's alarm 0 for the next mother.
// In a room without a path of its own it stays where it was created.
#include <iterator>

#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/zombies/zombie_support.h"

using namespace gamesupport;
using namespace zombies;

namespace {

// Drives the mother with two engine mechanisms, a path for movement and a timeline for births.
// Create starts both, Step_1 stops or restores their speeds with the pause and checks for death,
// and Step_2 ends the timeline once enough babies exist. The timeline moments all call GiveBirth,
// which raises babies_spawned, the counter Step_2 reads. Death goes through the Destroy event,
// which leaves the corpse and sets the alarm for the next mother.
constexpr double kBaseHp = 600;
constexpr double kHpPerHundredKills = 300;
constexpr double kPathSpeed = 2;
constexpr double kTimelineSpeed = 0.1;
constexpr double kNearPlayer = 300;
constexpr double kSampleStep = 0.05;
// The test is strictly above 24 and babies come in threes, so 24 still allows another birth and 27
// stops the timeline: nine births.
constexpr double kBabiesBeforeStop = 24;
constexpr int32_t kBabiesPerMoment = 3;
constexpr double kBabyScale = 0.85;
constexpr double kBirthsUntilScore = 400;
constexpr double kSurvivalBirthsUntil = 999999;
constexpr double kNextMotherSteps = 5400;
constexpr int32_t kCorpseSprite = 69;
constexpr double kDrawHeight = 104;

struct RoomPath {
    int32_t room;
    int32_t path;
};
// Pairs each arena with the index of its path. An arena missing from this table gets -1 from
// PathOfRoom, and its mother does not move along a path.
constexpr RoomPath kPaths[] = {
    {res::rm_onslaught_facility, 0}, {res::rm_onslaught_snow, 1},   {res::rm_onslaught_jungle, 2},
    {res::rm_onslaught_office, 3},   {res::rm_onslaught_desert, 4}, {res::rm_onslaught_farm, 5},
    {res::rm_onslaught_labs, 6},     {res::rm_onslaught_beach, 7},  {res::rm_survival_desert, 8},
};

int32_t PathOfRoom(int32_t room) {
    for (const RoomPath& entry : kPaths)
        if (entry.room == room) return entry.path;
    return -1;
}

double PathPoint(CInstance* self, CInstance* other, const CompiledFunctionRef& axis, int32_t path,
                 double at) {
    RValue r;
    return Num(CallBuiltin(axis, self, other, r, Real(path), Real(at)));
}

// The last sample of the path within 300 of any player wins; none: 0.
// Without a path every sample is the point (-1, -1), so a player within 300
// of it still sets the position, which then moves nothing.
void StartNearAPlayer(CInstance* self, CInstance* other, int32_t path) {
    // The id is read before the loop, because inside it the current instance is a player and no
    // longer the mother.
    const RValue mother = GetVar(self, bv::id);
    CInstance* it = self;
    CInstance* itOther = other;
    for (WithStatement with(it, itOther, res::obj_player); with.More(); with.Next()) {
        // Samples run from 0 to 0.95, twenty in all. The epsilon keeps rounding in the repeated
        // addition of 0.05 from letting in a further sample just under 1.
        for (double i = 0; i < 1 - kEpsilon; i += kSampleStep) {
            RValue d;
            CallBuiltin(bf::distance_to_point, it, itOther, d,
                        Real(PathPoint(it, itOther, bf::path_get_x, path, i)),
                        Real(PathPoint(it, itOther, bf::path_get_y, path, i)));
            // The loop goes on after a hit. If 0.10, 0.15 and 0.20 are all in range, 0.20 stays,
            // and a later player with a sample in range replaces it again.
            if (Num(d) < kNearPlayer - kEpsilon)
                SetVarOf(it, itOther, ToId(mother), bv::path_position, Real(i));
        }
    }
}

void GiveBirth(CInstance* self, CInstance* other) {
    const double score = Score(self);
    // Births end at score 400 in a normal game; survival mode lifts the limit to 999999.
    const bool allowed = score < kBirthsUntilScore - kEpsilon ||
                         (static_cast<int64_t>(Num(GlobalVar(uv::survival_mode))) >= 1 &&
                          score < kSurvivalBirthsUntil - kEpsilon);
    if (!allowed) return;
    RValue onSolid;
    CallBuiltin(bf::place_meeting, self, other, onSolid, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(res::obj_par_solid));
    // While the mother overlaps a solid, the babies would be created inside it. A moment skipped
    // here or by the score limit leaves babies_spawned unchanged, so it does not use up one of the
    // nine births.
    if (IsSet(onSolid)) return;
    for (int32_t k = 0; k < kBabiesPerMoment; ++k) {
        const int32_t baby = ToId(Create(self, other, Num(GetVar(self, bv::x)),
                                         Num(GetVar(self, bv::y)), res::obj_zombie_explosive));
        // Written after the baby's Create event, so these values win: it can walk at once and
        // needs no growing. A spawn animation that held it would also destroy itself on seeing
        // finished_spawning set.
        SetVarOf(self, other, baby, uv::finished_spawning, Real(1));
        SetVarOf(self, other, baby, bv::image_xscale, Real(kBabyScale));
        SetVarOf(self, other, baby, bv::image_yscale, Real(kBabyScale));
        Var(self, uv::babies_spawned) = Num(GetVar(self, uv::babies_spawned)) + 1;
    }
}

}  // namespace

void vtl_Object_obj_mother_zombie_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // A score of 200 gives 600 + 2 * 300 = 1200. It is computed once, so points scored later do
    // not toughen a living mother.
    Var(self, uv::hp) = kBaseHp + Score(self) / 100 * kHpPerHundredKills;
    Var(self, uv::color) = kWhite;
    Var(self, uv::bomb_marked) = 0;
    const int32_t path = PathOfRoom(ToId(GetVar(self, bv::room)));
    if (path >= 0) {
        RValue r;
        // The last two arguments make the path start over at its end and keep it at its absolute
        // room coordinates, not shifted to where the mother was created.
        CallBuiltin(bf::path_start, self, other, r, Real(path), Real(kPathSpeed), Real(1), Real(1));
    }
    // This has to follow path_start, which sets path_index and begins at the start of the path; a
    // position chosen earlier would be lost.
    StartNearAPlayer(self, other, ToId(GetVar(self, bv::path_index)));
    Var(self, bv::timeline_index) = 0;
    Var(self, bv::timeline_running) = 1;
    // At 0.1 the timeline advances one of its steps in ten game steps.
    Var(self, bv::timeline_speed) = kTimelineSpeed;
    Var(self, bv::timeline_loop) = 1;
    Var(self, uv::babies_spawned) = 0;
}

void vtl_Object_obj_mother_zombie_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const bool paused = Paused();
    // The engine advances path, animation and timeline by itself, so all three speeds must be
    // zeroed in a pause; a timeline left running would go on giving birth.
    Var(self, bv::path_speed) = paused ? 0 : kPathSpeed;
    Var(self, bv::image_speed) = paused ? 0 : 1;
    Var(self, bv::timeline_speed) = paused ? 0 : kTimelineSpeed;
    if (paused) return;
    if (Num(GetVar(self, uv::hp)) < -kEpsilon) {
        // The Destroy event runs inside this call, so the corpse and the alarm are set before the
        // kill is counted and scored.
        DestroySelf(self, other);
        CountKill(self, other, false);
        ScoreKill(self, other);
    }
    Var(self, uv::color) = kWhite;
}

void vtl_Object_obj_mother_zombie_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Num(GetVar(self, uv::babies_spawned)) > kBabiesBeforeStop + kEpsilon) {
        // Step_1 keeps writing timeline_speed afterwards, so speed alone could not hold the
        // timeline; clearing running and index does.
        Var(self, bv::timeline_running) = 0;
        Var(self, bv::timeline_loop) = 0;
        Var(self, bv::timeline_index) = -1;
    }
    RValue r;
    CallScript(vtl_Script_scr_visible_if_close, self, other, r);
}

void vtl_Object_obj_mother_zombie_Destroy_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const int32_t player1 = ToId(GlobalVar(uv::player1));
    // If player 1 no longer exists, no alarm is set and only the corpse is left.
    if (Exists(self, other, player1)) {
        CInstance* it = self;
        CInstance* itOther = other;
        for (WithStatement with(it, itOther, player1); with.More(); with.Next())
            Var(it, bv::alarm, 0) = kNextMotherSteps;
    }
    const int32_t corpse = ToId(Create(self, other, Num(GetVar(self, bv::x)),
                                       Num(GetVar(self, bv::y)), res::obj_dead_zombie));
    // The corpse's Create event has already turned it to the nearest player. This replaces that
    // angle with the one Draw_0 uses, direction - 90, so the body lies the way the mother was last
    // drawn.
    SetVarOf(self, other, corpse, bv::sprite_index, Real(kCorpseSprite));
    SetVarOf(self, other, corpse, bv::image_angle, Real(Num(GetVar(self, bv::direction)) - 90));
}

void vtl_Object_obj_mother_zombie_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue r;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(kDrawHeight));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, GetVar(self, bv::sprite_index), Real(-1),
                Real(0), Real(0), Real(1), Real(1), Real(Num(GetVar(self, bv::direction)) - 90),
                Real(Shade(self, other)), Real(1));
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}

void Timeline_tml_babyzombie_spawn_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GiveBirth(self, other);
}
void Timeline_tml_babyzombie_spawn_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GiveBirth(self, other);
}
void Timeline_tml_babyzombie_spawn_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GiveBirth(self, other);
}
void Timeline_tml_babyzombie_spawn_3(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GiveBirth(self, other);
}
