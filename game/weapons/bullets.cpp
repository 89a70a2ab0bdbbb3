// The three bullets of the players' guns: one behaviour, differing in
// speed, damage and the turret-unlock bar each hit feeds (the bars count
// hits, not kills). The parent (player_attacks.cpp) stops them at walls,
// closed doors and crates and marks the hit.
#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/player/player_support.h"
#include "game/weapons/bullet_support.h"

using namespace gamesupport;

namespace {

// Each Create event runs the parent's and then sets speed and stretch. On contact, a collision
// event calls a shared hit function, which stores the struck enemy in my_other, runs the parent's
// collision event and calls back the bullet's own Other_10. That event hands its constants and its
// bar to Damage, which finds the enemy through my_other, so the hit function must have written it
// first. Taking the damage as a callback lets the turret bullet use the same hit functions with
// its own rules.
constexpr double kBarsUntil = 4;  // turrets unlocked: the bars stop growing
// Replaces the bar value of whichever bullet hits while one_shot is nonzero; the multiplier still
// applies.
constexpr double kOneShotBar = 2.75;
constexpr double kDrawnAlphaRef = 1, kPlayAlphaRef = 128;
constexpr double kWhite = 16777215;

struct BulletKind {
    double damage;
    double bar;  // per hit, times global.turret_bar_multiplier
};
constexpr BulletKind kPistol = {5, 0.334};
constexpr BulletKind kRifle = {6, 0.4};
constexpr BulletKind kShotgun = {12, 0.8};

void Create(CInstance* self, CInstance* other, double speed) {
    // Runs first, so the speed and stretch below stand whatever the parent assigns.
    vtl_Object_obj_par_player_attacks_Create_0(self, other);
    Var(self, bv::speed) = speed;
    Var(self, bv::image_xscale) = 2;
}

// Damage, the bar and the end; it does not test the pause, so a bullet
// standing in an enemy while paused goes on hurting it.
void Damage(CInstance* self, CInstance* other, const BulletKind& kind,
            const CompiledVariableRef& bar) {
    // Read from my_other and not from other, which is the hit box, not the zombie, when a box was
    // struck.
    const int32_t enemy = static_cast<int32_t>(Num(GetVar(self, uv::my_other)));
    // Nothing clamps the result: a pistol hit on 3 hp leaves -2.
    SetVarOf(self, other, enemy, uv::hp,
             Real(Num(VarOf(self, other, enemy, uv::hp)) - kind.damage));
    // The margin makes a count that rounding left just under 4 pass as 4.
    if (Num(VarOf(self, other, res::obj_hud, uv::turret)) < kBarsUntil - kEpsilon) {
        const double per = Equal(Num(GlobalVar(uv::one_shot)), 0) ? kind.bar : kOneShotBar;
        // With a multiplier of 2, a rifle hit adds 0.8 to its bar, or 5.5 while one_shot is
        // nonzero.
        const double grown = Num(VarOf(self, other, res::obj_hud, bar)) +
                             per * Num(GlobalVar(uv::turret_bar_multiplier));
        SetVarOf(self, other, res::obj_hud, bar, Real(grown));
    }
    // With penetration nonzero the bullet survives, and a later contact runs the damage again.
    if (Equal(Num(GlobalVar(uv::penetration)), 0)) {
        RValue r;
        CallBuiltin(bf::instance_destroy, self, other, r);
    }
}

}  // namespace

void Bullet_HitEnemy(CInstance* self, CInstance* other, void (*damage)(CInstance*, CInstance*)) {
    // Leaves before my_other is written, so touching the body changes neither bullet nor zombie,
    // and the bullet can still reach the hit box.
    if (static_cast<int32_t>(Num(GetVar(other, bv::object_index))) == res::obj_zombie_explosive)
        return;
    Var(self, uv::my_other) = GetVar(other, bv::id);
    vtl_Object_obj_par_player_attacks_Collision_168(self, other);
    damage(self, other);
}

void Bullet_HitBox(CInstance* self, CInstance* other, void (*damage)(CInstance*, CInstance*)) {
    // Storing the master's id makes the damage come off the zombie's hp, not the box's.
    Var(self, uv::my_other) = GetVar(other, uv::master);
    vtl_Object_obj_par_player_attacks_Collision_30(self, other);
    damage(self, other);
}

void Bullet_Draw(CInstance* self, CInstance* other) {
    RValue r;
    // The lower threshold lets faint pixels through. It is a global drawing state, hence the
    // return to 128 at the end.
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(kDrawnAlphaRef));
    // The translation carries the position, so the sprite itself is drawn at 0, 0; adding x and y
    // there would count them twice. A depth of 4 puts it at height 12.
    CallBuiltin(bf::d3d_transform_set_translation, self, other, r, GetVar(self, bv::x),
                GetVar(self, bv::y), Real(16 - Num(GetVar(self, bv::depth))));
    CallBuiltin(bf::draw_sprite_ext, self, other, r, GetVar(self, bv::sprite_index), Real(0),
                Real(0), Real(0), GetVar(self, bv::image_xscale), GetVar(self, bv::image_yscale),
                GetVar(self, bv::image_angle), Real(kWhite), Real(1));
    CallBuiltin(bf::draw_set_alpha_test_ref_value, self, other, r, Real(kPlayAlphaRef));
}

// [pistol bullet]
void vtl_Object_obj_pistol_bullet_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Create(self, other, 20);
}
void vtl_Object_obj_pistol_bullet_Collision_168(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_HitEnemy(self, other, vtl_Object_obj_pistol_bullet_Other_10);
}
void vtl_Object_obj_pistol_bullet_Collision_30(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_HitBox(self, other, vtl_Object_obj_pistol_bullet_Other_10);
}
void vtl_Object_obj_pistol_bullet_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Damage(self, other, kPistol, uv::pistol);
}
void vtl_Object_obj_pistol_bullet_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_Draw(self, other);
}

// [rifle and SMG bullet]
void vtl_Object_obj_bullet_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Create(self, other, 20);
    // Hits feed the ak bar unless this is changed after creation.
    Var(self, uv::for_smg) = 0;
}
void vtl_Object_obj_bullet_Collision_168(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_HitEnemy(self, other, vtl_Object_obj_bullet_Other_10);
}
void vtl_Object_obj_bullet_Collision_30(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_HitBox(self, other, vtl_Object_obj_bullet_Other_10);
}
void vtl_Object_obj_bullet_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Chosen at each hit, so a flag set once the bullet exists still counts.
    Damage(self, other, kRifle, IsSet(GetVar(self, uv::for_smg)) ? uv::smg : uv::ak);
}
void vtl_Object_obj_bullet_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_Draw(self, other);
}

// [shotgun pellet]
void vtl_Object_obj_shotgut_bullet_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Drawn separately for each pellet, from 18 up to 22, so pellets fired together drift apart
    // along their path.
    Create(self, other, 18 + PlayerRandom(self, other, 4));
}
void vtl_Object_obj_shotgut_bullet_Collision_168(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_HitEnemy(self, other, vtl_Object_obj_shotgut_bullet_Other_10);
}
void vtl_Object_obj_shotgut_bullet_Collision_30(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_HitBox(self, other, vtl_Object_obj_shotgut_bullet_Other_10);
}
void vtl_Object_obj_shotgut_bullet_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Applies per pellet: three striking one enemy take 36 hp and feed the bar three times.
    Damage(self, other, kShotgun, uv::shotgun);
}
void vtl_Object_obj_shotgut_bullet_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Bullet_Draw(self, other);
}
