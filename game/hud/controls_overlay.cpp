// The controls layer of the heads-up display: the touch sticks, the touch
// buttons, the turret pick-up and placement prompts with the glyphs of the
// keys or pad buttons to press, and the mouse pointer. It only draws; the
// input these pictures stand for is handled by the input scripts and the
// turrets.
#include "engine/script/stack_trace.h"
#include "engine/script/with_iterator.h"
#include "game/hud/hud_level.h"
#include "game/hud/hud_support.h"

using namespace hud;

namespace {

constexpr int32_t kSprStick = 16, kSprFrame = 3, kSprButtonIcon = 17, kSprBase = 43, kSprGun = 44,
                  kSprKeys = 19, kSprPointer = 5;
constexpr double kStickScale = 0.5, kKnobReach = 53;
constexpr double kFrameScale = 0.5, kTurretScale = 0.8, kGlyphScale = 0.33;
constexpr double kPointerShare = 0.08;
constexpr double kCentre = 1;

// Sprite at its natural size.
void Plain(CInstance* self, CInstance* other, double sprite, double image, double x, double y) {
    Call(bf::draw_sprite, self, other, sprite, image, x, y);
}

// Base and knob; the knob never leaves a circle of 53 around the base.
void Stick(CInstance* player, CInstance* other, double x, double y, double reach, double direction,
           double knobImage) {
    DrawSpriteScaled(player, other, kSprStick, 0, x, y, kStickScale);
    // Only the length is cut, the direction stays: a reach of 80 draws the knob 53 away from the
    // base, a reach of 20 draws it 20 away.
    const double length = Below(reach, kKnobReach) ? reach : kKnobReach;
    // lengthdir_y already counts downwards as positive, as the screen does, so both offsets are
    // simply added. The knob comes after the base to lie on top of it.
    DrawSpriteScaled(player, other, kSprStick, knobImage,
                     x + Call(bf::lengthdir_x, player, other, length, direction),
                     y + Call(bf::lengthdir_y, player, other, length, direction), kStickScale);
}

// True while the turret number is above the count of turrets in the room: 3 against 2 shows the
// choice, 3 against 3 hides it.
bool TurretWaiting(CInstance* self, CInstance* other) {
    return Above(Num(GetVar(self, uv::turret)), Count(self, other, res::obj_par_turret));
}

// The two turret kinds over their button frames; the prompt stands 6 left
// of and 2 above the touch buttons' places.
void TurretChoice(CInstance* self, CInstance* other, const HudFrame& f, double u, double y,
                  double shift) {
    // A frame is drawn from a point 32 left of its middle, so these two are centred on u - 33 and
    // u + 33. The shift does not move them, only the pictures below.
    DrawSpriteScaled(self, other, kSprFrame, 0, u - 65, f.h - 48 - f.ov, kFrameScale);
    DrawSpriteScaled(self, other, kSprFrame, 0, u + 1, f.h - 48 - f.ov, kFrameScale);
    // Bases come first and guns second, so each gun lies over its base. Image 0 is the left kind
    // and image 1 the right; with u = 320 and a shift of 6 they stand at 281 and 347.
    for (const int32_t sprite : {kSprBase, kSprGun}) {
        DrawSpriteScaled(self, other, sprite, 0, u - 33 - shift, y, kTurretScale);
        DrawSpriteScaled(self, other, sprite, 1, u + 33 - shift, y, kTurretScale);
    }
}

// The array holds one glyph sprite per player, 0 for player 1 and 1 for player 2; the callers pick
// the button by image number.
double PadGlyphs(int32_t player) {
    return Num(Var(g_pGlobal, uv::gp_sprites, player).Get());
}

void TouchButtons(CInstance* self, CInstance* other, const HudFrame& f) {
    SetHalign(self, other, kCentre);
    // The middle of the whole display: with a view 640 wide this is 320 alone and 640, the
    // dividing line, in co-op.
    const double middle = f.w / 2 * (1 + f.c);
    DrawSpriteScaled(self, other, kSprFrame, 0, middle - 32, f.ov, kFrameScale);
    Plain(self, other, kSprButtonIcon, 0, middle, f.ov + 24);
    // Co-op gets only the top button from here. Its turret pictures come from Prompts, which is
    // skipped just for touch in single player, so the two never draw the same thing twice.
    if (f.c != 0) return;
    SetHalign(self, other, kCentre);
    if (Above(Num(GetVar(self, uv::closest_turret)), 0)) {
        DrawSpriteScaled(self, other, kSprFrame, 0, f.w / 2 - 32, f.h - 98 - f.ov, kFrameScale);
        Plain(self, other, kSprButtonIcon, 1, f.w / 2, f.h - 72 - f.ov);
    }
    if (TurretWaiting(self, other)) TurretChoice(self, other, f, f.w / 2, f.h - 24 - f.ov, 0);
}

void PickUpPrompt(CInstance* self, CInstance* other, const HudFrame& f, int32_t i) {
    // The middle of the player's own view: with w = 320, player 1's prompt is centred on 160 and
    // player 2's on 480.
    const double t = i == 0 ? f.w / 2 : 1.5 * f.w;
    const double hi = Num(Var(self, bv::view_hview, i).Get());
    DrawSpriteScaled(self, other, kSprFrame, 0, t - 32, hi - 98 - f.ov, kFrameScale);
    Plain(self, other, kSprButtonIcon, 1, t - 6, hi - 78 - f.ov);
    // Player 2 is always shown a pad button; player 1 gets one only while joy_hud[0] is set, and a
    // key otherwise.
    const bool pad = i == 1 || IsSet(Var(self, uv::joy_hud, i).Get());
    DrawSpriteScaled(self, other, pad ? PadGlyphs(i) : kSprKeys, pad ? 0 : 3, t + 20,
                     hi - 62 - f.ov, kGlyphScale);
}

void PlacementPrompt(CInstance* self, CInstance* other, const HudFrame& f) {
    // One prompt serves both players, so in co-op it is centred on the dividing line instead of in
    // a view.
    const double u = f.c != 0 ? f.w : f.w / 2;
    const double y = f.h - 12 - f.ov;
    TurretChoice(self, other, f, u, f.h - 26 - f.ov, 6);
    // With player 1 on a pad, one pair of glyphs from player 1's set is drawn, in co-op too.
    if (IsSet(Var(self, uv::joy_hud, 0).Get())) {
        DrawSpriteScaled(self, other, PadGlyphs(0), 3, u - 13, y, kGlyphScale);
        DrawSpriteScaled(self, other, PadGlyphs(0), 2, u + 53, y, kGlyphScale);
    } else if (f.c != 0) {
        // Here the players use different devices, so each turret gets two glyphs, the key 37 left
        // of the pad button. With u = 640 the keys stand at 590 and 656, the pad buttons at 627
        // and 693.
        DrawSpriteScaled(self, other, kSprKeys, 1, u - 50, y, kGlyphScale);
        DrawSpriteScaled(self, other, kSprKeys, 2, u + 16, y, kGlyphScale);
        DrawSpriteScaled(self, other, PadGlyphs(1), 3, u - 13, y, kGlyphScale);
        DrawSpriteScaled(self, other, PadGlyphs(1), 2, u + 53, y, kGlyphScale);
    } else {
        DrawSpriteScaled(self, other, kSprKeys, 1, u - 13, y, kGlyphScale);
        DrawSpriteScaled(self, other, kSprKeys, 2, u + 53, y, kGlyphScale);
    }
}

void Prompts(CInstance* self, CInstance* other, const HudFrame& f) {
    const double pickups = Num(GetVar(self, uv::player_pickup));
    for (int32_t i = 0; i <= f.c; ++i) {
        // player_pickup holds 1 for player 1, 2 for player 2 and 3 for both; 0 matches nobody. A 2
        // in single player draws nothing, since the loop ends at i = 0.
        if (Equal(Num(GlobalVar(uv::turret_pickup)), 1) &&
            (Equal(pickups, 3) || Equal(pickups - 1, i)))
            PickUpPrompt(self, other, f, i);
        // The test for i == 0 keeps the shared placement prompt from being drawn a second time in
        // co-op.
        if (i == 0 && TurretWaiting(self, other)) PlacementPrompt(self, other, f);
    }
}

// A square of 8 % of the view height centred on the mouse; in co-op a mouse
// in the right half stays on the dividing line, player 1's side.
void Pointer(CInstance* self, CInstance* other, const HudFrame& f) {
    const double mode = Num(GlobalVar(uv::input_mode));
    // In co-op a negative gp_1 also brings up the pointer, whatever the input mode is.
    const bool mouse = Equal(mode, 0) || Equal(mode, gamesupport::kInputMouse) ||
                       (f.c != 0 && Below(Num(GlobalVar(uv::gp_1)), 0));
    if (!mouse || Below(Num(GlobalVar(uv::mouse_is_hovering)), 1)) return;
    RValue r;
    double x;
    // The halves are compared in window pixels, but x is in view units, hence f.w. In a window
    // 1280 wide, a mouse at 640 or beyond is held on the line; y still follows the mouse.
    if (f.c != 0 && !Below(Call(bf::window_mouse_get_x, self, other),
                           Call(bf::window_get_width, self, other) / 2))
        x = f.w;
    else
        x = Num(CallScript(vtl_Script_device_mouse_x_2, self, other, r, Real(0)));
    const double y = Num(CallScript(vtl_Script_device_mouse_y_2, self, other, r, Real(0)));
    // A view 480 high gives a side of 38.4, so the square starts 19.2 left of and above the mouse.
    const double side = kPointerShare * f.h;
    Call(bf::draw_sprite_stretched, self, other, kSprPointer, -1, x - side / 2, y - side / 2, side,
         side);
}

}  // namespace

// Fixed sticks always show in touch mode; floating ones only while touched.
void HudControls_DrawSticks(CInstance* self, CInstance* other) {
    const bool fixed = Equal(Num(GlobalVar(uv::input_mode)), gamesupport::kInputTouch) &&
                       !IsSet(GlobalVar(uv::option_floating_joys));
    CInstance* it_self = self;
    CInstance* it_other = other;
    // The loop puts each player instance in it_self in turn, so the stick values are read from
    // that player and not from the HUD object. The copies leave self and other as they were.
    for (WithStatement with(it_self, it_other, res::obj_player); with.More(); with.Next()) {
        // The two sticks are tested apart, so a floating one can show without the other.
        if (fixed || IsSet(Var(it_self, uv::draw_touch_joy, 0).Get()))
            Stick(it_self, it_other, Num(GetVar(it_self, uv::mx)), Num(GetVar(it_self, uv::my)),
                  Num(GetVar(it_self, uv::_ms)), Num(GetVar(it_self, uv::_md)), 1);
        if (fixed || IsSet(Var(it_self, uv::draw_touch_joy, 1).Get()))
            Stick(it_self, it_other, Num(GetVar(it_self, uv::sx)), Num(GetVar(it_self, uv::sy)),
                  Num(GetVar(it_self, uv::ss)), Num(GetVar(it_self, uv::sd)), 2);
    }
}

// Runs after the damage and low-health overlays, so the buttons, prompts and pointer are not
// tinted by them.
void HudControls_DrawButtonsAndPrompts(CInstance* self, CInstance* other) {
    const HudFrame f = HudLevel_Frame(self);
    const bool touch = Equal(Num(GlobalVar(uv::input_mode)), gamesupport::kInputTouch);
    if (touch) TouchButtons(self, other, f);
    // Touch in single player draws only buttons, touch in co-op both buttons and prompts, and the
    // other modes only prompts.
    if (!(touch && f.c == 0)) Prompts(self, other, f);
    // Drawn last so that the pointer lies over the buttons and prompts.
    Pointer(self, other, f);
}
