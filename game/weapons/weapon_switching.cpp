// scr_next_weapon and scr_previous_weapon: a cyclic search over the owned
// weapons 1-5 starting next to the current one; with no current weapon both
// take the lowest owned. The saw becoming current creates its blade when the
// player holds none.
#include <initializer_list>

#include "engine/script/stack_trace.h"
#include "game/game_support.h"
#include "game/player/player_support.h"

using namespace gamesupport;

namespace {

bool Owned(CInstance* self, int32_t weapon) {
    return IsSet(Var(self, uv::pistol, weapon).Get());
}

// The first owned weapon of `order`, or `keep` when none is owned.
double FirstOwned(CInstance* self, std::initializer_list<int32_t> order, double keep) {
    for (int32_t weapon : order)
        if (Owned(self, weapon)) return weapon;
    return keep;
}

// `step` +1 searches upwards from c, -1 downwards; past the end of the range
// the search wraps to `wrap` (ascending for next, descending for previous).
double Search(CInstance* self, double c, int step, std::initializer_list<int32_t> wrap) {
    const int32_t current = static_cast<int32_t>(c);
    for (int32_t k = current + step; k >= 1 && k <= kWeaponCount; k += step)
        if (Owned(self, k)) return k;
    return FirstOwned(self, wrap, c);
}

void EnsureBlade(CInstance* self, CInstance* other) {
    if (Equal(Num(Var(self, uv::pistol, 0).Get()), kWeaponSaw) &&
        Equal(Num(GetVar(self, uv::got_saw)), 0))
        Var(self, uv::got_saw) = PlayerCreate(self, other, 0, 0, res::obj_blade);
}

RValue* Switch(CInstance* self, CInstance* other, RValue* result, bool next) {
    const double c = Num(Var(self, uv::pistol, 0).Get());
    double chosen;
    if (c < 1 - kEpsilon)
        chosen = FirstOwned(self, {1, 2, 3, 4, 5}, c);
    else if (next && Equal(c, kWeaponCount))
        chosen = FirstOwned(self, {1, 2, 3, 4}, c);
    else if (!next && Equal(c, 1))
        chosen = FirstOwned(self, {5, 4, 3, 2}, c);
    else if (next)
        chosen = Search(self, c, 1, {1, 2, 3, 4, 5});
    else
        chosen = Search(self, c, -1, {5, 4, 3, 2, 1});
    Var(self, uv::pistol, 0) = chosen;
    EnsureBlade(self, other);
    *result = Real(0);
    return result;
}

}  // namespace

RValue* vtl_Script_scr_next_weapon(CInstance* self, CInstance* other, RValue* result, int,
                                   RValue**) {
    StackTraceScope frame(__func__);
    return Switch(self, other, result, true);
}

RValue* vtl_Script_scr_previous_weapon(CInstance* self, CInstance* other, RValue* result, int,
                                       RValue**) {
    StackTraceScope frame(__func__);
    return Switch(self, other, result, false);
}
