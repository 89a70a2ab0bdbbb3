// User event 2 of obj_par_button: keyboard and pad navigation. Only the
// selected button acts. It finds its neighbour by probing single points
// (collision_point with the button parent, bounding boxes, itself excluded)
// 30 pixels at a time in the pressed direction, at most 50 probes, wrapping
// at the screen's edge; left and right make one probe beside the button. A
// successful move clears its flag, so one press moves the selection once
// whichever button steps first. Confirm held shows the pressed look; its
// release presses the button and the look returns two steps later.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

constexpr double kRowStep = 30;
constexpr double kColumnOffset = 32;
constexpr int32_t kMaxProbes = 50;
constexpr double kSideGap = 32;

// The enabled button covering (px, py), other than self; null for none.
CInstance* Probe(CInstance* self, CInstance* other, double px, double py) {
    const double found = Call(bf::collision_point, self, other, px, py, res::obj_par_button, 0, 1);
    if (!Above(found, 0)) return nullptr;
    CInstance* button = Instance_FindById(static_cast<int32_t>(found));
    if (!button || IsSet(GetVar(button, uv::btn_disabled))) return nullptr;
    return button;
}

void MoveTo(CInstance* self, CInstance* target, const CompiledVariableRef& flag) {
    Var(self, bv::image_index) = 0;
    Var(target, bv::image_index) = 1;
    GlobalVar(flag) = 0;
}

// The vertical search; dir is +1 down, -1 up.
void Search(CInstance* self, CInstance* other, int dir, const CompiledVariableRef& flag) {
    const double x = Get(self, bv::x), y = Get(self, bv::y);
    double ystep = kRowStep * dir;
    double sx = x - kColumnOffset;
    double w = Get(self, bv::room_width), h = Get(self, bv::room_height);
    if (!IsSet(GlobalVar(uv::is_menu))) {
        w = Num(Var(self, bv::view_wview, 0).Get());
        h = Num(Var(self, bv::view_hview, 0).Get());
    }
    const bool deleteScreen = InRoom(self, res::rm_delete_save_files);
    const bool settings = InRoom(self, res::rm_settings);
    int side = 0;
    for (int32_t tries = 1; tries <= kMaxProbes; ++tries) {
        CInstance* found = Probe(self, other, sx, y + ystep);
        if (found) {
            MoveTo(self, found, flag);
            return;
        }
        // The delete screen's two columns: a side button tries its own column
        // and the mirrored one on every row, a centre button 32 either side.
        const double offCentre = std::abs(x - w / 2) - 2;
        if (deleteScreen && !Equal(sx, w / 2) && offCentre > kEpsilon) {
            if (side == 0)
                sx = x;
            else if (side == 1)
                sx = x + (w / 2 - x) * 2;
            else {
                ystep += kRowStep * dir;
                side = -1;
            }
            ++side;
        } else if (deleteScreen && offCentre < -kEpsilon) {
            if (side == 0)
                sx = x - kColumnOffset;
            else if (side == 1)
                sx = x + kColumnOffset;
            else {
                ystep += kRowStep * dir;
                side = -1;
            }
            ++side;
        } else {
            ystep += kRowStep * dir;
        }
        if (dir > 0 && y + ystep - h >= -kEpsilon) {
            // Below the screen: the centre column from just below the button,
            // else on from the top edge.
            if (Below(y, h - 60) && !Equal(sx, w / 2)) {
                sx = w / 2;
                ystep = kRowStep;
            } else {
                ystep = -y;
            }
        } else if (dir < 0 && y + ystep <= kEpsilon) {
            if (!Equal(sx, w / 2) && !settings) {
                sx = w / 2;
                ystep = -kRowStep;
            } else {
                ystep = h - y;
            }
        }
    }
}

void Sideways(CInstance* self, CInstance* other, int dir, const CompiledVariableRef& flag) {
    const double reach = Get(self, bv::sprite_width) / 2 + kSideGap;
    CInstance* found = Probe(self, other, Get(self, bv::x) + dir * reach, Get(self, bv::y));
    if (found) MoveTo(self, found, flag);
}

}  // namespace

void vtl_Object_obj_par_button_Other_12(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    const bool disabled = IsSet(GetVar(self, uv::btn_disabled));
    if (Whole(GlobalVar(uv::gp_nav_pressed_down)) > 0 && Equal(Get(self, bv::image_index), 1) &&
        !disabled) {
        Var(self, bv::image_index) = 2;
        Var(self, uv::i) = 1;
    } else if (!IsSet(GlobalVar(uv::gp_nav_pressed_down)) && Equal(Get(self, bv::image_index), 2) &&
               Equal(Get(self, uv::i), 1) && !disabled) {
        Var(self, bv::alarm, 0) = 2;
        Var(self, uv::i) = 0;
    }
    if (Equal(Get(self, bv::image_index), 0)) return;
    frame.SetLine(2);
    if (IsSet(GlobalVar(uv::gp_nav_down)))
        Search(self, other, 1, uv::gp_nav_down);
    else if (IsSet(GlobalVar(uv::gp_nav_up)))
        Search(self, other, -1, uv::gp_nav_up);
    else if (IsSet(GlobalVar(uv::gp_nav_left)))
        Sideways(self, other, -1, uv::gp_nav_left);
    else if (IsSet(GlobalVar(uv::gp_nav_right)))
        Sideways(self, other, 1, uv::gp_nav_right);
    else if (Whole(GlobalVar(uv::gp_nav_press)) > 0 && !disabled)
        UserEvent(self, other, 0);
}
