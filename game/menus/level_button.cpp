// The face of a map button: the level's name, its thumbnail and a row of
// seven progress marks (done on each difficulty, time challenge, no damage,
// golden skull) or, for an arena, done and the best score. A locked level
// shows only a centred "?". The face is drawn in its own space with its
// origin 48 left of the button's centre, shrunk by 0.9 while pressed.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

// Paints one map button from the global progress tables, for the level number passed as argument.
// The co-op setting picks the table row and game_mode picks which tables count; Cell reads an
// entry, Set turns it into a yes or no, and Mark draws the answer. The button's own face is drawn
// first in room coordinates, then a transform is set for the rest. That transform is global draw
// state, so it has to be reset before returning.
constexpr double kFaceLeft = 48, kPressedScale = 0.9;
constexpr double kMarkY = 8, kMarkScale = 0.4, kFirstMarkX = 22, kMarkStep = 13.6;
constexpr double kWhite = 16777215, kBlack = 0;
constexpr int32_t kTimeMark = 4;

double Cell(const CompiledVariableRef& table, int32_t row, int32_t level) {
    return Num(Var(g_pGlobal, table, static_cast<int32_t>(At(row, level))));
}
// Flags are stored as reals, so anything above one half counts as set.
bool Set(const CompiledVariableRef& table, int32_t row, int32_t level) {
    return Cell(table, row, level) > 0.5;
}

// The image number also fixes the slot, so a mark's picture and place change together: image 3
// lands at 22 + 13.6 * 3 = 62.8. Black tints an unearned mark into a silhouette.
void Mark(CInstance* self, CInstance* other, int32_t image, bool earned) {
    Call(bf::draw_sprite_ext, self, other, res::spr_mark_done, image,
         kFirstMarkX + kMarkStep * image, kMarkY, kMarkScale, kMarkScale, 0,
         earned ? kWhite : kBlack, 1);
}

// A best time of -1 is no time at all; otherwise its whole seconds against
// the challenge.
bool ChallengeMet(int32_t row, int32_t level) {
    const double best = Cell(uv::best_times, row, level);
    // Without this early return -1 would pass as a time below the limit and earn the mark.
    if (Equal(best, -1)) return false;
    // With a challenge of 90, a best of 90.9 floors to 90 and still passes, while 91 fails.
    return !Above(std::floor(best), Cell(uv::time_challenges, row, level));
}

}  // namespace

RValue* vtl_Script_scr_draw_level_button(CInstance* self, CInstance* other, RValue* result,
                                         int argc, RValue** args) {
    StackTraceScope frame(__func__);
    const int32_t level = static_cast<int32_t>(Num(Arg(argc, args, 0)));
    const int32_t row = static_cast<int32_t>(Whole(GlobalVar(uv::coop)));
    const double mode = Global(uv::game_mode);
    frame.SetLine(1);
    vtl_Object_obj_par_button_Draw_0(self, other);
    const double originX = Get(self, bv::x) - kFaceLeft, originY = Get(self, bv::y);
    if (Below(Get(self, uv::text_scale), 0.47)) {
        Call(bf::d3d_transform_set_scaling, self, other, kPressedScale, kPressedScale,
             kPressedScale);
        // Scaling comes first so that the offset itself is not shrunk. With the button at x 100
        // the origin is 52, and local x 48 lands at 48 * 0.9 + 52 = 95.2.
        Call(bf::d3d_transform_add_translation, self, other, originX, originY, 0);
    } else {
        Call(bf::d3d_transform_set_translation, self, other, originX, originY, 0);
    }
    Call(bf::draw_set_valign, self, other, 1);
    const bool locked = IsSet(GetVar(self, uv::btn_disabled));
    frame.SetLine(2);
    if (locked) {
        Call(bf::draw_set_font, self, other, res::fnt_title);
        Call(bf::draw_set_halign, self, other, 1);
        // Local x 48 is the button's centre, because the origin lies 48 to its left.
        DrawText(self, other, kFaceLeft, 0, RValue::Text("?"), 0.5);
        Call(bf::draw_set_font, self, other, res::fnt_text);
    } else {
        Call(bf::draw_set_halign, self, other, 0);
        DrawText(self, other, 18, -7, GetVar(self, uv::my_text), 0.5);
    }
    Call(bf::draw_set_halign, self, other, 0);
    if (!locked) {
        frame.SetLine(3);
        const double thumbX = Equal(Get(self, bv::image_index), 2) ? 2 : 0;
        // Levels count from 1 and sprite images from 0, so level 9 shows image 8.
        Call(bf::draw_sprite_ext, self, other, Global(uv::levels_sprite), level - 1, thumbX, 0, 0.5,
             0.5, 0, kWhite, 1);
        // The first mark reads a different table in each mode; in missions it stands for
        // mcompleteE alone.
        const bool done = (Equal(mode, 0) && Set(uv::mcompleteE, row, level)) ||
                          (Equal(mode, 1) && Set(uv::ocomplete, row, level)) ||
                          (Equal(mode, 2) && Set(uv::dcomplete, row, level));
        Mark(self, other, 0, done);
        if (Equal(mode, 1) || Equal(mode, 2)) {
            RValue score(Var(g_pGlobal, Equal(mode, 1) ? uv::oscore : uv::dscore,
                             static_cast<int32_t>(At(row, level))));
            RValue r;
            // The score starts at x 31, the space where missions draw their second mark at 35.6.
            CallBuiltin(bf::draw_text_transformed, self, other, r, Real(31), Real(9), score,
                        Real(0.4), Real(0.4), Real(0));
        }
        if (Equal(mode, 0)) {
            Mark(self, other, 1, Set(uv::mcompleteN, row, level));
            Mark(self, other, 2, Set(uv::mcompleteH, row, level));
            Mark(self, other, 3, Set(uv::mcompleteVH, row, level));
            Mark(self, other, kTimeMark, ChallengeMet(row, level));
            Mark(self, other, 5, Set(uv::not_hit_levels, row, level));
            Mark(self, other, 6, Set(uv::gold, row, level));
        }
    }
    Call(bf::draw_set_valign, self, other, 2);
    // Left in place, the transform would shift everything drawn after this button.
    Call(bf::d3d_transform_set_identity, self, other);
    *result = RValue::Real(0);
    return result;
}
