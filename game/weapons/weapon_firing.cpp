// Firing the current weapon: scr_player_shoot fires once when the weapon's
// fire-rate flag allows it, user event 1 of the player fires one SMG bullet
// (now and from alarms 6 and 7). The rate comes from alarm 1, whose event
// sets both flags back to 1. Spreads are centred 0.75 degrees
// counter-clockwise of the aim, as the game always had them.
#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

constexpr double kSpreadCentre = 0.75;
constexpr double kPistolSide = 10;
constexpr int kShotgunPellets = 6;
constexpr double kRifleSpread = 4, kShotgunSpread = 12, kSmgSpread = 8;  // full width

constexpr double kPistolRate = 5, kRifleRate = 3, kShotgunRate = 35, kSmgRate = 9;
constexpr double kSmgSecond = 2, kSmgThird = 4;

double Aim(CInstance* self) {
    return Num(GetVar(self, uv::direction_aim));
}

// Turns a created bullet to `direction`, its image the same way.
void Turn(CInstance* self, CInstance* other, const RValue& id, double direction) {
    const int32_t target = static_cast<int32_t>(Num(id));
    SetVarOf(self, other, target, bv::direction, Real(direction));
    SetVarOf(self, other, target, bv::image_angle, Real(direction));
}

// A bullet at (x, y) flying `direction`.
RValue Bullet(CInstance* self, CInstance* other, double x, double y, int32_t object,
              double direction) {
    const RValue id = PlayerCreate(self, other, x, y, object);
    Turn(self, other, id, direction);
    return id;
}

// A bullet at the player's position whose direction is drawn only once it
// exists: a pellet's create event draws its speed first.
RValue SpreadBullet(CInstance* self, CInstance* other, int32_t object, double spread) {
    const RValue id = PlayerCreate(self, other, Num(GetVar(self, bv::x)),
                                   Num(GetVar(self, bv::y)), object);
    Turn(self, other, id,
         Aim(self) - spread / 2 + PlayerRandom(self, other, spread) + kSpreadCentre);
    return id;
}

double Lengthdir(const CompiledFunctionRef& fn, CInstance* self, CInstance* other, double length,
                 double angle) {
    RValue r;
    return Num(CallBuiltin(fn, self, other, r, Real(length), Real(angle)));
}

bool Ready(CInstance* self, const CompiledVariableRef& flag, int32_t weapon) {
    return Equal(Num(GetVar(self, flag)), 1) && Equal(Num(Var(self, uv::pistol, 0).Get()), weapon);
}

void FirePistols(CInstance* self, CInstance* other) {
    Var(self, uv::gun_flash) = 2;
    Var(self, bv::alarm, 1) = kPistolRate;
    Var(self, uv::can_fire) = 0;
    const double x = Num(GetVar(self, bv::x)), y = Num(GetVar(self, bv::y));
    for (int side : {1, -1}) {
        const double a = Aim(self);
        const double across = a + side * 90;
        Bullet(self, other, x + Lengthdir(bf::lengthdir_x, self, other, kPistolSide, across),
               y + Lengthdir(bf::lengthdir_y, self, other, kPistolSide, across),
               res::obj_pistol_bullet, a - side * kSpreadCentre);
    }
    PlayerPlaySound(self, other, res::snd_gun, "snd_gun");
}

void FireRifle(CInstance* self, CInstance* other) {
    Var(self, uv::gun_flash) = 1;
    SpreadBullet(self, other, res::obj_bullet, kRifleSpread);
    PlayerPlaySound(self, other, res::snd_mini_gun, "snd_mini_gun");
    Var(self, uv::shoot) = 0;
    Var(self, bv::alarm, 1) = kRifleRate;
}

void FireShotgun(CInstance* self, CInstance* other) {
    Var(self, uv::gun_flash) = 1;
    Var(self, uv::shoot) = 0;
    Var(self, bv::alarm, 1) = kShotgunRate;
    Var(self, uv::can_fire) = 0;
    for (int k = 0; k < kShotgunPellets; ++k)
        SpreadBullet(self, other, res::obj_shotgut_bullet, kShotgunSpread);
    PlayerPlaySound(self, other, res::snd_shoty, "snd_shoty");
}

void FireSmg(CInstance* self, CInstance* other) {
    if (PlayerRandom(self, other, 2) < 1 - kEpsilon)
        PlayerPlaySound(self, other, res::snd_smg, "snd_smg");
    else
        PlayerPlaySound(self, other, res::snd_smg_2, "snd_smg_2");
    UserEvent(self, other, 1);
    Var(self, bv::alarm, 6) = kSmgSecond;
    Var(self, bv::alarm, 7) = kSmgThird;
    Var(self, uv::shoot) = 0;
    Var(self, bv::alarm, 1) = kSmgRate;
}

}  // namespace

// Each block reads the flags and the weapon afresh; pistol[0] has one value,
// so at most one fires.
RValue* vtl_Script_scr_player_shoot(CInstance* self, CInstance* other, RValue* result, int,
                                    RValue**) {
    StackTraceScope frame(__func__);
    if (Ready(self, uv::can_fire, kWeaponPistols)) FirePistols(self, other);
    if (Ready(self, uv::shoot, kWeaponRifle)) FireRifle(self, other);
    if (Ready(self, uv::can_fire, kWeaponShotgun)) FireShotgun(self, other);
    if (Ready(self, uv::shoot, kWeaponSmg)) FireSmg(self, other);
    *result = Real(0);
    return result;
}

// One SMG bullet from where the player stands and aims now; it tests
// nothing, so a burst finishes after a switch or a fall.
void vtl_Object_obj_player_Other_11(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, uv::gun_flash) = 1;
    const RValue id = SpreadBullet(self, other, res::obj_bullet, kSmgSpread);
    SetVarOf(self, other, static_cast<int32_t>(Num(id)), uv::for_smg, Real(1));
}
