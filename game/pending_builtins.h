// SEAM: built-ins the game code calls whose families the runner does not
// register yet. Such a name stays unbound when the game loads; calling it
// would raise "built-in ... is not available". Until its family lands, the
// game calls it through CallPending, which answers the fallback value instead
// (and does nothing else). kPendingBuiltins lists every name called so; the
// packed-game test fails for a name that has become bound, so the seam is
// taken out (CallPending -> CallBuiltin) as each family arrives.
#pragma once

#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_link.h"

inline constexpr const char* kPendingBuiltins[] = {
    // window and cursor
    "window_get_fullscreen", "window_set_cursor", "window_get_width", "window_mouse_get_x",
    "window_get_height", "window_set_fullscreen",
    // drawing and legacy 3D
    "draw_background_stretched", "draw_sprite_ext", "draw_self"};

template <typename... Args>
inline RValue& CallPending(const CompiledFunctionRef& ref, const RValue& fallback, CInstance* self,
                           CInstance* other, RValue& result, const Args&... args) {
    if (Builtin_IndexValid(ref.index)) return CallBuiltin(ref, self, other, result, args...);
    result = fallback;
    return result;
}
