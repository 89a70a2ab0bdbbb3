// The heads-up display, drawn once a frame over both views by obj_hud's GUI
// draw: night overlay on old systems, the line between the co-op views,
// mini-map (single player), turret bars and weapon icons, health bars and
// labels, captions, centre messages, the touch sticks, the damage and
// low-health overlays, then the controls layer. Layouts are in view units:
// player 1's view is w x h, the HUD w * (1 + coop) wide, inset by the
// safe-area margins oh and ov. The event writes no game state but map_y.
#include <cmath>
#include <string>

#include "engine/script/stack_trace.h"
#include "engine/script/variable_access.h"
#include "game/hud/hud_level.h"
#include "game/hud/hud_support.h"

using namespace hud;

namespace {

constexpr int32_t kBackNight = 59, kBackDamage = 30, kBackLowHealth = 31;
constexpr int32_t kSprRadar = 6, kSprMarker = 7;
constexpr double kSnowLeopardLast = 167796744;  // 10.6.8: 10 * 2^24 + 6 * 2^12 + 8
constexpr double kNight = 2;
// The aspect range drawn without compensation (the literal 1.333, not 4/3).
constexpr double kNarrowest = 1.333, kWidest = 1.9;
constexpr double kLowHealth = 20, kLowHealthAlpha = 0.45;
constexpr double kHealthBack = 4473924, kHealthEmpty = 242, kHealthFull = 1751043;
constexpr double kMessageRow = 280, kStepsPerSecond = 30;
constexpr double kLeft = 0, kCentre = 1, kRight = 2;
constexpr double kSeamColour = 1315860, kSeamHalfWidth = 0.5;  // 0x141414, one unit wide

struct MiniIcon {
    int32_t object;
    double sprite, scale;
};
const MiniIcon kMiniIcons[] = {
    {res::obj_par_enemy, 9, 1},
    {res::obj_pistols, 47, 0.2},
    {res::obj_ak, 48, 0.2},
    {res::obj_shot_gun, 45, 0.2},
    {res::obj_saw, 46, 0.2},
    {res::obj_smg, 49, 0.2},
    {res::obj_powerup_one_shot_kills, 10, 1},
    {res::obj_powerup_penetration, 10, 1},
    {res::obj_powerup_bomb, 10, 1},
    {res::obj_health, 41, 0.4},
};
constexpr MiniIcon kMiniSupplies = {res::obj_supples, 8, 1};

struct WeaponIcon {
    double sprite, dy, scale;
};
// Weapons 1-5: dual pistols, saw, rifle, shotgun, sub-machine gun.
const WeaponIcon kWeaponIcons[] = {
    {47, 40, 0.5}, {46, 70, 0.5}, {48, 100, 0.5}, {45, 130, 0.5}, {49, 160, 0.4}};
// Bar offsets 30 apart; each icon sits on the middle of its bar's left end.
const struct {
    const CompiledVariableRef* fill;
    double offset;
} kBars[] = {
    {&uv::pistol, 45}, {&uv::saw, 75}, {&uv::ak, 105}, {&uv::shotgun, 135}, {&uv::smg, 165}};

void RenderState(CInstance* self, CInstance* other, const HudFrame& f) {
    Call(bf::d3d_transform_set_identity, self, other);
    Call(bf::texture_set_interpolation, self, other, 1);
    Call(bf::draw_set_alpha_test_ref_value, self, other, 1);
    Call(bf::d3d_set_lighting, self, other, 0);
    Call(bf::d3d_set_projection_ortho, self, other, 0, 0, f.w * (1 + f.c), f.h,
         Num(GetVar(self, bv::direction)));
}

void NightOverlay(CInstance* self, CInstance* other, const HudFrame& f) {
    if (!Equal(Num(GetVar(self, bv::os_type)), gamesupport::kOsMac) ||
        !AtMost(Num(GetVar(self, bv::os_version)), kSnowLeopardLast) ||
        !Equal(Num(GlobalVar(uv::weather)), kNight))
        return;
    for (int32_t k = 0; k <= f.c; ++k)
        Call(bf::draw_background_stretched, self, other, kBackNight, f.w * k - 1, -1, f.w + 2,
             f.h + 2);
}

// A window narrower than 4:3 squeezes the HUD vertically about y = h/2, one
// wider than 1.9 horizontally about x = W/2. A drawing area or view without
// height (or width) has no aspect: the HUD is then drawn uncompensated
// rather than through a transform of infinities.
void AspectCompensation(CInstance* self, CInstance* other, const HudFrame& f) {
    const double bw = Num(GetVar(self, bv::browser_width));
    const double bh = Num(GetVar(self, bv::browser_height));
    const double W = f.w * (1 + f.c);
    if (!(bw > 0) || !(bh > 0) || !(W > 0) || !(f.h > 0)) return;
    const double a = bw / bh, g = W / f.h;
    if (Below(a, kNarrowest)) {
        Call(bf::d3d_transform_add_translation, self, other, 0, (f.h * g / a) / 2 - f.h / 2, 0);
        Call(bf::d3d_transform_add_scaling, self, other, 1, a / g, 1);
    } else if (Above(a, kWidest)) {
        Call(bf::d3d_transform_add_translation, self, other, (W * a / g) / 2 - W / 2, 0, 0);
        Call(bf::d3d_transform_add_scaling, self, other, g / a, 1, 1);
    }
}

// In co-op the two views meet edge to edge at x = w; a thin dark line marks
// where one player's picture ends. Drawn before the texts and buttons, so
// what the HUD centres on the split stays whole over it.
void SplitSeam(CInstance* self, CInstance* other, const HudFrame& f) {
    if (f.c == 0) return;
    Call(bf::draw_set_colour, self, other, kSeamColour);
    Call(bf::draw_rectangle, self, other, f.w - kSeamHalfWidth, -1, f.w + kSeamHalfWidth, f.h + 1,
         0);
}

void MiniMap(CInstance* self, CInstance* other, const HudFrame& f) {
    const double turn = IsSet(GlobalVar(uv::cam_rotating)) ? -Player1(uv::direction_aim) : 0;
    const bool touch = Equal(Num(GlobalVar(uv::input_mode)), gamesupport::kInputTouch);
    const double y = touch ? f.ov + 115 : f.h - f.ov - 52;
    SetVar(self, uv::map_y, Real(y));
    const double x = f.oh + 52;
    DrawSpriteExt(self, other, kSprRadar, 0, x, y, 0.4, 0.4, turn, kWhite, 1);
    RValue r;
    auto icons = [&](const MiniIcon& icon) {
        CallScript(vtl_Script_scr_draw_object_mini, self, other, r, Real(icon.object),
                   Real(icon.sprite), Real(icon.scale));
    };
    for (const MiniIcon& icon : kMiniIcons) icons(icon);
    if (Equal(Num(GlobalVar(uv::game_mode)), 2)) icons(kMiniSupplies);
    DrawSpriteExt(self, other, kSprMarker, 0, x, y, 1, 1, Num(GetVar(self, bv::direction)), kWhite,
                  1);
}

struct Panel {
    double V, U, S, E;
};

Panel PanelOf(const HudFrame& f) {
    if (f.c != 0) return {f.w - 50, f.w + 50, f.ov + 73, f.w};
    const double W = f.w;
    return {W - 110 - f.oh, W - 10 - f.oh, f.ov, W - 10 - f.oh};
}

// The bars are shared and drawn once; each player's icons show its weapon
// (player 2's at the bars' right end), opaque where player 1 owns it.
void WeaponPanel(CInstance* self, CInstance* other, const HudFrame& f, const Panel& p) {
    RValue r;
    for (int32_t k = 0; k < 5; ++k)
        CallScript(vtl_Script_scr_draw_turret_bar, self, other, r, Real(k + 1),
                   Real(kBars[k].offset), GetVar(self, *kBars[k].fill), Real(p.V), Real(p.S),
                   Real(p.U));
    for (int32_t i = 0; i <= f.c; ++i) {
        const int32_t player =
            static_cast<int32_t>(Num(GlobalVar(i == 0 ? uv::player1 : uv::player2)));
        RValue held;
        GetVariableOfTarget(player, uv::pistol.id, 0, &held);
        for (int32_t k = 1; k <= 5; ++k) {
            const WeaponIcon& icon = kWeaponIcons[k - 1];
            DrawSpriteExt(self, other, icon.sprite, Equal(Num(held), k) ? 1 : 0, p.V + 100 * i,
                          p.S + icon.dy, icon.scale, icon.scale, 45, kWhite,
                          0.5 + 0.5 * Player1(uv::pistol, k));
        }
    }
}

void HealthBar(CInstance* self, CInstance* other, double x1, double y1, double amount) {
    RValue r;
    CallScript(vtl_Script_draw_healthbar_2, self, other, r, Real(x1), Real(y1), Real(x1 + 100),
               Real(y1 + 10), Real(amount), Real(kHealthBack), Real(kHealthEmpty),
               Real(kHealthFull), Real(0), Real(1), Real(1));
}

void HealthAndCaptions(CInstance* self, CInstance* other, const HudFrame& f, const Panel& p) {
    const double half = Num(GetVar(self, uv::w_str_health));
    const double health[] = {Num(GetVar(self, bv::health)), Num(GlobalVar(uv::health2))};
    for (int32_t i = 0; i <= f.c; ++i) {
        double v;
        if (f.c != 0) {
            v = f.w / 2 + i * f.w + half + 2 - 50;
            HealthBar(self, other, v + 3, f.ov + 10, health[i]);
        } else {
            v = f.oh;
            HealthBar(self, other, v + half + 3, f.ov + 10, health[0]);
        }
        if (i == 0) {
            const double tx = f.c != 0 ? f.w : f.oh;
            if (f.c == 0)
                DrawText(self, other, tx, f.ov + 39, GetVar(self, uv::str_health_packs_left));
            DrawText(self, other, tx, f.ov + 22, GetVar(self, uv::str_score));
            if (f.c == 0) {
                DrawText(self, other, tx, f.ov + 5, GetVar(self, uv::str_health));
                SetHalign(self, other, kRight);
            } else {
                SetHalign(self, other, kCentre);
            }
            const bool all = Equal(Num(GetVar(self, uv::turret)), 4);
            DrawText(self, other, p.E, p.S,
                     GetVar(self, all ? uv::str_all_turrets : uv::str_turret_bars));
            if (f.c != 0) SetHalign(self, other, kRight);
        }
        if (f.c != 0) DrawText(self, other, v - 1, f.ov + 5, GetVar(self, uv::str_health));
    }
}

// One message, centred in the column.
void Message(CInstance* self, CInstance* other, double x, double y, const RValue& text,
             double scale = 0.5) {
    SetHalign(self, other, kCentre);
    DrawText(self, other, x, y, text, scale);
    SetHalign(self, other, kLeft);
}

RValue Joined(CInstance* self, CInstance* other, const RValue& label, double number) {
    RValue text;
    CallBuiltin(bf::string, self, other, text, Real(number));
    const std::string joined = gamesupport::TextOf(label) + gamesupport::TextOf(text);
    return RValue::Text(joined.c_str());
}

// The supply alarm keeps row 280, the intermission line goes 28 below it and
// the power-up lines stack 20 below each other.
void CentreMessages(CInstance* self, CInstance* other, const HudFrame& f) {
    double d = f.w;
    if (f.c == 0) {
        SetHalign(self, other, kLeft);
        d = f.w / 2;
    }
    const double alarm = Num(Var(self, bv::alarm, 0).Get());
    const double F = !IsSet(GlobalVar(uv::wave_started)) && Above(alarm, 0) ? 1 : 0;
    const double attack = IsSet(GlobalVar(uv::supplies_under_attack)) ? 1 : 0;
    const bool oneShot = Equal(Num(GlobalVar(uv::one_shot)), 1);
    const bool penetration = Equal(Num(GlobalVar(uv::penetration)), 1);
    const double pen = IsSet(GlobalVar(uv::penetration)) ? 1 : 0;
    if (oneShot)
        Message(self, other, d, kMessageRow + 28 * attack + 20 * pen + 20 * F,
                GetVar(self, uv::str_one_shot_kills));
    if (penetration)
        Message(self, other, d, kMessageRow + 28 * attack + 20 * F,
                GetVar(self, uv::str_extreme_penetration));
    if (F > 0)
        Message(self, other, d, kMessageRow + 28 * attack,
                Joined(self, other, GetVar(self, uv::str_intermission),
                       std::ceil(alarm / kStepsPerSecond)));
    const double room = Num(GetVar(self, bv::room));
    const double h1 = Num(GetVar(self, bv::health)), h2 = Num(GlobalVar(uv::health2));
    if (Equal(room, res::rm_mission_jungle) && AtMost(h1, kLowHealth) && AtMost(h2, kLowHealth) &&
        Exists(self, other, res::obj_health))
        Message(self, other, d, kMessageRow, GetVar(self, uv::str_find_health));
    else if ((Equal(room, res::rm_mission_labs) || Equal(room, res::rm_mission_desert_2)) &&
             Below(Player1(uv::pistol, 0), 1))
        Message(self, other, d, kMessageRow, GetVar(self, uv::str_find_weapon));
    if (attack > 0)
        Message(self, other, d, kMessageRow, GetVar(self, uv::str_supplies_under_attack),
                0.5 * Num(GetVar(self, uv::message_scale)));
    SetHalign(self, other, kLeft);
}

void Overlays(CInstance* self, CInstance* other, const HudFrame& f) {
    const double health[] = {Num(GetVar(self, bv::health)), Num(GlobalVar(uv::health2))};
    for (int32_t i = 0; i <= f.c; ++i) {
        const double x = f.w * i - 1;
        const double wi = Num(Var(self, bv::view_wview, i).Get()) + 2;
        const double hi = Num(Var(self, bv::view_hview, i).Get()) + 2;
        if (IsSet(Var(self, uv::red_tint, i).Get()))
            Call(bf::draw_background_stretched, self, other, kBackDamage, x, -1, wi, hi);
        if (AtMost(health[i], kLowHealth))
            Call(bf::draw_background_stretched_ext, self, other, kBackLowHealth, x, -1, wi, hi,
                 kWhite, kLowHealthAlpha);
    }
}

}  // namespace

HudFrame HudLevel_Frame(CInstance* self) {
    HudFrame f;
    f.w = Num(Var(self, bv::view_wview, 0).Get());
    f.h = Num(Var(self, bv::view_hview, 0).Get());
    f.c = IsSet(GlobalVar(uv::coop)) ? 1 : 0;
    f.oh = Num(GlobalVar(uv::overscan_h));
    f.ov = Num(GlobalVar(uv::overscan_v));
    return f;
}

void vtl_Object_obj_hud_Draw_64(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const HudFrame f = HudLevel_Frame(self);
    RenderState(self, other, f);
    NightOverlay(self, other, f);
    AspectCompensation(self, other, f);
    const double colour = Call(bf::draw_get_colour, self, other);
    SplitSeam(self, other, f);
    Call(bf::draw_set_colour, self, other, kRed);
    if (f.c == 0) MiniMap(self, other, f);
    const Panel panel = PanelOf(f);
    WeaponPanel(self, other, f, panel);
    SetHalign(self, other, f.c != 0 ? kCentre : kLeft);
    Call(bf::draw_set_valign, self, other, 0);
    HealthAndCaptions(self, other, f, panel);
    CentreMessages(self, other, f);
    if (f.c == 0) HudControls_DrawSticks(self, other);
    Overlays(self, other, f);
    Call(bf::draw_set_colour, self, other, colour);
    Call(bf::draw_set_alpha_test_ref_value, self, other, 128);
    Call(bf::texture_set_interpolation, self, other, 0);
    HudControls_DrawButtonsAndPrompts(self, other);
    Call(bf::d3d_set_lighting, self, other, 1);
}
