// The player's draw event: flat sprites in horizontal planes over the
// floor (body by weapon, web, muzzle flashes), or, while down, the body
// lying and a "Revive" caption with a health bar, turned by the aim of the
// player whose view is drawn and shown through everything in front.
#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

constexpr double kWhite = 16777215, kRed = 255;
constexpr double kPi = 3.14159265358979;
constexpr int32_t kSprDown = 34, kSprWeb = 75, kSprFlash = 36;
constexpr int32_t kSprShotgunPump = 31;
// Body sprite by pistol[0].
constexpr int32_t kBody[] = {27, 28, 32, 29, 30, 33};
// Steps left on alarm 1 at or below which the shotgun shows its pump sprite.
constexpr double kPumpFrom = 12;

// Forwards 0, 1 or 3 numbers. Any other count falls into the default and makes no call at all, so
// a new use with two or four numbers needs its own case first.
void Call(const CompiledFunctionRef& fn, CInstance* self, CInstance* other,
          std::initializer_list<double> args) {
    RValue r;
    switch (args.size()) {
        case 0:
            CallBuiltin(fn, self, other, r);
            break;
        case 1:
            CallBuiltin(fn, self, other, r, Real(args.begin()[0]));
            break;
        case 3:
            CallBuiltin(fn, self, other, r, Real(args.begin()[0]), Real(args.begin()[1]),
                        Real(args.begin()[2]));
            break;
        default:
            break;
    }
}

// Only the horizontal scale can vary; the vertical scale stays 1, the blend white and the alpha
// full. Position is relative to the transform in force, which is why callers pass 0, 0 for the
// player's own spot.
void Sprite(CInstance* self, CInstance* other, double sprite, double image, double x, double y,
            double xscale, double angle) {
    RValue r;
    CallBuiltin(bf::draw_sprite_ext, self, other, r, Real(sprite), Real(image), Real(x), Real(y),
                Real(xscale), Real(1), Real(angle), Real(kWhite), Real(1));
}

// Cuts the fraction off, so an image_index of 2.9 draws frame 2.
double Image(CInstance* self) {
    return static_cast<double>(static_cast<int64_t>(Num(GetVar(self, bv::image_index))));
}

// The offset (px, py) gives only the muzzle's direction at aim 0; the distance comes from reach.
// For (28, 7) and reach 30 at aim 0 the flash lands near (29.1, 7.3). The minus on the sine is
// there because y grows downward while angles turn counterclockwise.
void Flash(CInstance* self, CInstance* other, double aim, double px, double py, double reach,
           double image) {
    const double p = PointDirection(self, other, 0, 0, px, py);
    const double t = (aim + p) / 180 * kPi;
    RValue c, s;
    CallBuiltin(bf::cos, self, other, c, Real(t));
    CallBuiltin(bf::sin, self, other, s, Real(t));
    Sprite(self, other, kSprFlash, image, Num(c) * reach, Num(s) * -reach, 1, aim);
}

// The caption and its bar are drawn with the depth test off, which writes
// no depth either: whatever draws after them covers them. The players'
// depth (-1, below the world's 0) draws them after the ground, the props
// and the zombies, so a downed player's caption shows over all of these.
void DrawDown(CInstance* self, CInstance* other, double aim) {
    const bool player1 = PlayerIsFirst(self);
    const double hp = player1 ? Num(GetVar(self, bv::health)) : Num(GlobalVar(uv::health2));
    // Drawn first, while the transform set by the draw event still centres on the player; the
    // calls below replace it.
    Sprite(self, other, kSprDown, Image(self), 0, 0, 1, aim);
    double facing = 0;
    // View 1 belongs to player 2, so its aim turns the caption there. In other views player 1's
    // aim does, but only while the camera rotates; otherwise the caption stays unturned.
    // Subtracting 90 makes an aim straight up, 90, mean no turn.
    if (Equal(Num(GetVar(self, bv::view_current)), 1))
        facing = Num(VarOf(self, other, static_cast<int32_t>(Num(GlobalVar(uv::player2))),
                           uv::direction_aim)) -
                 90;
    else if (IsSet(GlobalVar(uv::cam_rotating)))
        facing = Num(VarOf(self, other, static_cast<int32_t>(Num(GlobalVar(uv::player1))),
                           uv::direction_aim)) -
                 90;
    // The order matters: the shift by -32 comes before the turn, so the caption circles the player
    // and stays above the body as seen on screen. Unturned, a player at (200, 300) gets it around
    // (200, 268) at height 16.
    Call(bf::d3d_transform_set_translation, self, other, {0, -32, 0});
    Call(bf::d3d_transform_add_rotation_z, self, other, {facing});
    Call(bf::d3d_transform_add_translation, self, other,
         {Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)), 16});
    Call(bf::d3d_set_hidden, self, other, {0});
    Call(bf::draw_set_valign, self, other, {0});
    Call(bf::draw_set_halign, self, other, {1});
    Call(bf::draw_set_colour, self, other, {kRed});
    // A low alpha threshold goes with the smoothing set next, so the soft edges of the letters are
    // not cut off.
    Call(bf::draw_set_alpha_test_ref_value, self, other, {1});
    Call(bf::texture_set_interpolation, self, other, {1});
    const RValue caption = VarOf(self, other, res::obj_hud, uv::str_revive);
    RValue r;
    // Two black copies, shifted to either side, form a dark edge behind the red caption drawn
    // after them.
    for (double dx : {0.75, -0.75})
        CallBuiltin(bf::draw_text_transformed_colour, self, other, r, Real(dx), Real(-18.75),
                    caption, Real(0.4), Real(0.4), Real(0), Real(0), Real(0), Real(0), Real(0),
                    Real(0.8));
    // Raised by one unit for the red text and lowered again afterwards, so the health bar is drawn
    // at the original height.
    Call(bf::d3d_transform_add_translation, self, other, {0, 0, 1});
    CallBuiltin(bf::draw_text_transformed, self, other, r, Real(0), Real(-19), caption, Real(0.4),
                Real(0.4), Real(0));
    Call(bf::d3d_transform_add_translation, self, other, {0, 0, -1});
    Call(bf::draw_set_alpha_test_ref_value, self, other, {128});
    Call(bf::texture_set_interpolation, self, other, {0});
    Call(bf::draw_set_colour, self, other, {kWhite});
    CallScript(vtl_Script_draw_healthbar_2, self, other, r, Real(-32), Real(-4), Real(32), Real(4),
               Real(hp), Real(8421504), Real(255), Real(32768), Real(0), Real(1), Real(1));
    // Left off, the depth test would also be missing for whatever is drawn next.
    Call(bf::d3d_set_hidden, self, other, {1});
}

void DrawStanding(CInstance* self, CInstance* other, double aim) {
    const double depth = Num(GetVar(self, bv::depth));
    const double x = Num(GetVar(self, bv::x)), y = Num(GetVar(self, bv::y));
    const double weapon = Num(Var(self, uv::pistol, 0).Get());
    // The bound is inclusive, so kBody needs kWeaponCount + 1 entries. A weapon number outside the
    // range draws no body.
    for (int32_t k = 0; k <= kWeaponCount; ++k) {
        if (!Equal(weapon, k)) continue;
        int32_t sprite = kBody[k];
        // After a shot can_fire is 0 until alarm 1 ends; the pump sprite covers only the last 12
        // steps of that wait.
        if (k == kWeaponShotgun && static_cast<int64_t>(Num(GetVar(self, uv::can_fire))) <= 0 &&
            !Above(Num(Var(self, bv::alarm, 1).Get()), kPumpFrom))
            sprite = kSprShotgunPump;
        Sprite(self, other, sprite, Image(self), 0, 0, 1, aim);
    }
    if (Above(Num(GetVar(self, uv::webbed)), 0)) {
        // Body, web and flash lie at 26, 26.8 and 27 less the depth, so the planes never coincide
        // and the later ones lie on top.
        Call(bf::d3d_transform_set_translation, self, other, {x, y, 26.8 - depth});
        Sprite(self, other, kSprWeb, Image(self), 0, 0, 0.7, aim);
    }
    // Comes after the body and web, so the higher threshold affects only the flashes; the draw
    // event restores 128.
    if (Equal(Num(GlobalVar(uv::weather)), 1))
        Call(bf::draw_set_alpha_test_ref_value, self, other, {80});
    const double flash = Num(GetVar(self, uv::gun_flash));
    // A value of 1 draws one flash with image 0. A value of 2 draws two, with images 1 and 2,
    // mirrored at 10 and -10 to the sides.
    if (Equal(flash, 1)) {
        Call(bf::d3d_transform_set_translation, self, other, {x, y, 27 - depth});
        Flash(self, other, aim, 28, 7, 30, flash - 1);
    } else if (Equal(flash, 2)) {
        Call(bf::d3d_transform_set_translation, self, other, {x, y, 27 - depth});
        Flash(self, other, aim, 13, 10, 18, flash - 1);
        Flash(self, other, aim, 13, -10, 18, flash);
    }
}

}  // namespace

void vtl_Object_obj_player_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Call(bf::d3d_set_lighting, self, other, {0});
    Call(bf::draw_set_alpha_test_ref_value, self, other, {1});
    // A lower depth raises the plane: at depth -1 the body lies at height 27.
    Call(bf::d3d_transform_set_translation, self, other,
         {Num(GetVar(self, bv::x)), Num(GetVar(self, bv::y)), 26 - Num(GetVar(self, bv::depth))});
    const double aim = Num(GetVar(self, uv::direction_aim));
    if (IsSet(GetVar(self, uv::down)))
        DrawDown(self, other, aim);
    else
        DrawStanding(self, other, aim);
    // Lighting, alpha threshold and transform are shared by all drawing, so they are put back for
    // whatever draws next.
    Call(bf::d3d_set_lighting, self, other, {1});
    Call(bf::draw_set_alpha_test_ref_value, self, other, {128});
    Call(bf::d3d_transform_set_translation, self, other, {0, 0, 0});
}
