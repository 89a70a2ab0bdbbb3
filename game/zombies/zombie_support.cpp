/*
 * Gives the zombie kinds their common start, targeting, movement, death and drawing, with the
 * state kept in variables on the calling instance. CreateCommon sets up either a calm mission
 * zombie or an attacking arena zombie. The target choosers store an instance id or an object index
 * in `player`, and TargetPosition looks it up again at each use, so a vanished target is found
 * there. `attack` drives both the step length and the animation speed; MissionAlertAndSway raises
 * it in missions, ArenaCharge sets or clears it elsewhere. A death passes through CountKill and
 * then ScoreKill, whose score feeds back into arena health and ArenaCharge.
 */
#include "game/zombies/zombie_support.h"

#include "engine/runtime/console.h"
#include "engine/script/with_iterator.h"

using namespace gamesupport;

namespace zombies {

namespace {

constexpr double kMissionHpBase = 75;
constexpr double kMissionHpPerMap = 2;
constexpr double kArenaHpPerHundredKills = 50;
constexpr double kWiggleLimit = 5;
constexpr double kWiggleStep = 0.05;
constexpr double kCloseRange = 30;

double Flag(const CompiledVariableRef& ref) {
    return Num(GlobalVar(ref));
}

// The player with that id is down (a missing one counts as standing: the
// next choice finds who is there).
bool Down(CInstance* self, CInstance* other, int32_t player) {
    return Exists(self, other, player) && IsSet(VarOf(self, other, player, uv::down));
}

// The box belongs to the zombie, while `holder` is the global that holds a player's id.
// CreateCommon sets the box to the whole room, so unless it is narrowed afterwards a player
// anywhere in the room wakes the zombie.
bool PlayerInBox(CInstance* self, CInstance* other, const CompiledVariableRef& holder) {
    const int32_t player = ToId(GlobalVar(holder));
    if (!Exists(self, other, player)) return false;
    RValue r;
    CallBuiltin(bf::point_in_rectangle, self, other, r, VarOf(self, other, player, bv::x),
                VarOf(self, other, player, bv::y), GetVar(self, uv::range_x_left),
                GetVar(self, uv::range_y_top), GetVar(self, uv::range_x_right),
                GetVar(self, uv::range_y_bottom));
    return IsSet(r);
}

// A zombie waking is logged once, with where it stood: a run's log then
// shows which range boxes a player's route crossed.
void Alert(CInstance* self, CInstance* other) {
    // Tested before the assignment below; the other way round no waking would reach the log.
    if (!IsSet(GetVar(self, uv::attack)))
        ReleaseConsole.Output("Zombie %g woken at (%g, %g)\n", Num(GetVar(self, bv::id)),
                              Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)));
    Var(self, uv::attack) = 1;
    // The walking zombie adds wiggle to its drawing angle, so a leftover sway would keep the body
    // turned away from its direction while it chases.
    Var(self, uv::wiggle) = 0;
    Var(self, bv::image_speed) = AnimationSpeed(self, other, 1);
}

}  // namespace

double ZombieSpeed(CInstance* self, CInstance* other) {
    return Num(VarOf(self, other, res::obj_hud, uv::zombie_speed));
}

// With zombie_speed 4 an attacking zombie gets (4 + 1) * 0.5 / 5 = 0.5 images per step, a calm one
// 0.4.
double AnimationSpeed(CInstance* self, CInstance* other, double attack) {
    return (ZombieSpeed(self, other) + attack) * 0.5 / 5;
}

// With zombie_speed 2 and slow 0 an attacking zombie moves (1 + 1) / 1 = 2 per step and a calm one
// 1; slow 1 halves both. slow must stay above -1, or the divisor reaches zero.
double StepLength(CInstance* self, CInstance* other) {
    return (Num(GetVar(self, uv::attack)) + ZombieSpeed(self, other) / 2) /
           (Num(GetVar(self, uv::slow)) + 1);
}

bool Mission() {
    return Equal(Flag(uv::game_mode), 0);
}
bool Defence() {
    return Equal(Flag(uv::game_mode), 2);
}
bool Paused() {
    return Flag(uv::pause) > 0.5;
}
double Score(CInstance* self) {
    return Num(GetVar(self, bv::score));
}
double MissionHp() {
    return kMissionHpBase + kMissionHpPerMap * Flag(uv::map);
}

int32_t ToId(const RValue& value) {
    return static_cast<int32_t>(Num(value));
}

// instance_exists takes an object index as well as an instance id, which is why `player` may hold
// obj_supples. The noone value is answered here without a call.
bool Exists(CInstance* self, CInstance* other, int32_t target) {
    if (target == kNoone) return false;
    RValue r;
    return IsSet(CallBuiltin(bf::instance_exists, self, other, r, Real(target)));
}

bool TargetPosition(CInstance* self, CInstance* other, double* x, double* y) {
    const int32_t target = ToId(GetVar(self, uv::player));
    if (!Exists(self, other, target)) return false;
    *x = Num(VarOf(self, other, target, bv::x));
    *y = Num(VarOf(self, other, target, bv::y));
    return true;
}

double DistanceTo(CInstance* self, CInstance* other, int32_t target) {
    RValue r;
    return Num(CallBuiltin(bf::distance_to_object, self, other, r, Real(target)));
}

bool ClearLine(CInstance* self, CInstance* other, double x, double y, bool precise) {
    RValue r;
    CallBuiltin(bf::collision_line, self, other, r, GetVar(self, bv::x), GetVar(self, bv::y),
                Real(x), Real(y), Real(res::obj_par_solid), Real(precise ? 1 : 0), Real(1));
    // collision_line returns the id of an instance it hits and noone (-4) when it hits nothing, so
    // a negative result means a clear line. The last argument above leaves the caller out of the
    // test.
    return Num(r) < -kEpsilon;
}

RValue Create(CInstance* self, CInstance* other, double x, double y, int32_t object) {
    return PlayerCreate(self, other, x, y, object);
}

void DestroySelf(CInstance* self, CInstance* other) {
    RValue r;
    CallBuiltin(bf::instance_destroy, self, other, r);
}

void Destroy(CInstance* self, CInstance* other, int32_t target) {
    RValue r;
    CallBuiltin(bf::instance_destroy, self, other, r, Real(target));
}

double Random(CInstance* self, CInstance* other, double range) {
    return PlayerRandom(self, other, range);
}

void Squish(CInstance* self, CInstance* other) {
    PlayerPlaySound(self, other, res::snd_squish, "snd_squish");
}

void StartSpawnAnimation(CInstance* self, CInstance* other) {
    const int32_t animation = ToId(Create(self, other, Num(GetVar(self, bv::x)),
                                          Num(GetVar(self, bv::y)), res::obj_zombie_spawned));
    // The link is written after Create has returned, so the animation's own create event cannot
    // rely on master.
    SetVarOf(self, other, animation, uv::master, GetVar(self, bv::id));
}

// missionScale is used only in the mission branch and arenaHp only in the arena one.
// finished_spawning differs too: a mission zombie can act at once, while an arena zombie starts
// small and waits for something outside this function to set it.
void CreateCommon(CInstance* self, CInstance* other, double missionScale, double arenaHp) {
    Var(self, bv::direction) = Random(self, other, 360);
    Var(self, uv::bomb_marked) = 0;
    if (Mission()) {
        Var(self, uv::wiggle_dir) = 1;
        Var(self, uv::wiggle) = 0;
        Var(self, uv::hp) = MissionHp();
        Var(self, uv::attack) = 0;
        Var(self, uv::range_x_left) = 0;
        Var(self, uv::range_x_right) = GetVar(self, bv::room_width);
        Var(self, uv::range_y_top) = 0;
        Var(self, uv::range_y_bottom) = GetVar(self, bv::room_height);
        Var(self, bv::image_speed) = 0;
        Var(self, uv::finished_spawning) = 1;
        Var(self, bv::image_xscale) = missionScale;
        Var(self, bv::image_yscale) = missionScale;
        return;
    }
    Var(self, uv::wiggle) = 0;
    // A negative arenaHp asks for health by score, while 0 or more is taken as given. At score 200
    // the formula gives 50 + 2 * 50 = 150, and at score 50 it gives 75.
    Var(self, uv::hp) = arenaHp >= 0 ? arenaHp : 50 + Score(self) / 100 * kArenaHpPerHundredKills;
    Var(self, uv::attack) = 1;
    Var(self, bv::image_speed) = AnimationSpeed(self, other, 1);
    StartSpawnAnimation(self, other);
    Var(self, uv::finished_spawning) = 0;
    Var(self, bv::image_xscale) = kSpawnScale;
    Var(self, bv::image_yscale) = kSpawnScale;
}

void ChooseSprite(CInstance* self, CInstance* other, const int32_t (&sprites)[3]) {
    RValue r;
    // A roll of 2.4 rounds up to 3 and takes the first sprite. A roll of exactly 0 stays 0 and
    // shares the last sprite with 1.
    const double c = Num(CallBuiltin(bf::ceil, self, other, r, Real(Random(self, other, 3))));
    Var(self, uv::zombie_sprite) = Equal(c, 3) ? sprites[0] : Equal(c, 2) ? sprites[1] : sprites[2];
}

void FirstTarget(CInstance* self, CInstance* other) {
    if (Defence()) {
        Var(self, uv::player) = res::obj_supples;
        return;
    }
    RValue r;
    Var(self, uv::player) = CallBuiltin(bf::instance_nearest, self, other, r, GetVar(self, bv::x),
                                        GetVar(self, bv::y), Real(res::obj_player));
}

void CountKill(CInstance* self, CInstance* other, bool squish) {
    RValue r;
    if (!IsSet(GetVar(self, uv::bomb_marked))) {
        if (squish) Squish(self, other);
        CallScript(vtl_Script_scr_record_kill, self, other, r, Real(1));
    }
}

void DieLeavingCorpse(CInstance* self, CInstance* other) {
    // In GameMaker a destroyed instance keeps its variables until the running event ends, so the
    // position and score can still be used below.
    DestroySelf(self, other);
    CountKill(self, other, false);
    Create(self, other, Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)), res::obj_dead_zombie);
    // Not tied to bomb_marked: a marked zombie skips the kill record in CountKill but still raises
    // the score here.
    ScoreKill(self, other);
}

void ScoreKill(CInstance* self, CInstance* other) {
    Var(self, bv::score) = Score(self) + 1;
    ReleaseConsole.Output("Zombie killed: kills %g\n", Score(self));
    RValue r;
    CallScript(vtl_Script_scr_trigger_wave_end, self, other, r);
}

void WalkToTarget(CInstance* self, CInstance* other) {
    double x = 0, y = 0;
    if (!TargetPosition(self, other, &x, &y)) return;
    RValue r;
    // The final 0 makes the step avoid solid instances only. Zombies may therefore walk into each
    // other, and Separate deals with the overlap.
    CallBuiltin(bf::action_potential_step, self, other, r, Real(x), Real(y),
                Real(StepLength(self, other)), Real(0));
}

void Grow(CInstance* self, double limit) {
    const double scale = Num(GetVar(self, bv::image_xscale)) + 0.05;
    const double yscale = Num(GetVar(self, bv::image_yscale)) + 0.05;
    // The x scale alone decides when both axes snap to the limit. From 0.6 with limit 1, eight
    // calls reach about 1 and later ones are held there.
    const bool full = Above(scale, limit);
    Var(self, bv::image_xscale) = full ? limit : scale;
    Var(self, bv::image_yscale) = full ? limit : yscale;
}

void MissionAlertAndSway(CInstance* self, CInstance* other, bool coopWhole) {
    // Neighbours woken by the ring below have attack set, so they leave here on their own turn and
    // do not wake a further ring. This keeps an alert from spreading through the whole room.
    if (IsSet(GetVar(self, uv::attack))) return;
    // Compares with full health for the current map, 81 on map 3, so it relies on hp having
    // started at MissionHp. A kind given less would wake at its first test.
    const bool hurt = Num(GetVar(self, uv::hp)) - MissionHp() < -kEpsilon;
    // The two tests differ for fractions: 0.7 counts as co-op in the plain test, but its whole
    // part is 0 and fails the other.
    const bool coop = coopWhole ? static_cast<int64_t>(Flag(uv::coop)) >= 1
                                : IsSet(GlobalVar(uv::coop));
    if (hurt || PlayerInBox(self, other, uv::player1) ||
        (coop && PlayerInBox(self, other, uv::player2))) {
        Alert(self, other);
        const RValue me = GetVar(self, bv::id);
        CInstance* it = self;
        CInstance* itOther = other;
        for (WithStatement with(it, itOther, res::obj_par_zombie); with.More(); with.Next()) {
            if (DistanceTo(it, itOther, ToId(me)) < kAlertRing - kEpsilon) Alert(it, itOther);
        }
    }
    if (IsSet(GetVar(self, uv::attack))) return;
    double wiggle = Num(GetVar(self, uv::wiggle));
    // The direction turns only once the limit has been passed, so the sway overshoots 5 or -5 by
    // about one step of 0.05. A swing from 0 to the limit takes about 100 calls.
    if (Above(wiggle, kWiggleLimit)) {
        Var(self, uv::wiggle_dir) = -1;
    } else if (wiggle + kWiggleLimit < -kEpsilon) {
        Var(self, uv::wiggle_dir) = 1;
    }
    wiggle += Num(GetVar(self, uv::wiggle_dir)) * kWiggleStep;
    Var(self, uv::wiggle) = wiggle;
}

void ArenaCharge(CInstance* self, CInstance*, double distance) {
    // From score 150 on, attack is no longer touched and keeps its last value.
    if (Mission() || Score(self) - kArenaChargeUntilScore >= -kEpsilon) return;
    Var(self, uv::attack) = distance < kArenaChargeRange - kEpsilon ? 1 : 0;
}

void ChooseTarget(CInstance* self, CInstance* other, bool crateInDefence) {
    if (crateInDefence && Defence()) {
        Var(self, uv::player) = res::obj_supples;
        return;
    }
    RValue r;
    // Without any player this yields noone, which passes both tests below as not down and is
    // stored; TargetPosition then reports no target.
    int32_t target = ToId(CallBuiltin(bf::instance_nearest, self, other, r, GetVar(self, bv::x),
                                      GetVar(self, bv::y), Real(res::obj_player)));
    if (Down(self, other, target)) target = ToId(GlobalVar(uv::player1));
    if (Down(self, other, target)) target = ToId(GlobalVar(uv::player2));
    Var(self, uv::player) = target;
}

void Separate(CInstance* self, CInstance* other) {
    if (Paused()) return;
    // Both instances of a colliding pair get the event, so the id order picks a single one to give
    // way.
    if (!Above(Num(GetVar(self, bv::id)), Num(GetVar(other, bv::id)))) return;
    const bool movedX = !Equal(Num(GetVar(other, bv::x)), Num(GetVar(other, bv::xprevious)));
    const bool movedY = !Equal(Num(GetVar(other, bv::y)), Num(GetVar(other, bv::yprevious)));
    if (!movedX || !movedY) return;
    // Going back to the previous position undoes this step's own move.
    Var(self, bv::x) = GetVar(self, bv::xprevious);
    Var(self, bv::y) = GetVar(self, bv::yprevious);
}

void CloseRange(CInstance* self, CInstance* other, double distance) {
    double x = 0, y = 0;
    // The cheap distance test comes first, so the line test runs only for a target that is near
    // and exists.
    if (distance < kCloseRange - kEpsilon && TargetPosition(self, other, &x, &y) &&
        ClearLine(self, other, x, y, false)) {
        Var(self, bv::direction) =
            PointDirection(self, other, Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)), x, y);
        Var(self, uv::too_close) = 1;
        return;
    }
    Var(self, uv::too_close) = 0;
}

double Shade(CInstance* self, CInstance* other) {
    RValue colour;
    CallScript(vtl_Script_scr_get_shade, self, other, colour);
    return Num(colour);
}

void DrawBody(CInstance* self, CInstance* other, double sprite, double height, double scale,
              double angle, bool lightingStaysOff) {
    RValue r;
    CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(0));
    // The translation carries the position, so the sprite is drawn at 0, 0. It remains set on
    // return, and anything the caller draws next is placed relative to this body unless it sets
    // its own.
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(height));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, Real(sprite), Real(-1), Real(0), Real(0),
                Real(Num(GetVar(self, bv::image_xscale)) * scale),
                Real(Num(GetVar(self, bv::image_yscale)) * scale), Real(angle),
                Real(Shade(self, other)), Real(1));
    if (!lightingStaysOff) CallBuiltin(bf::d3d_set_lighting, self, other, r, Real(1));
}

}  // namespace zombies
