// What the pause controller, its screen and its buttons share: the level's
// cell of the progress tables, the controller's variables read from its
// first instance and written to every instance, and the texts the create
// event prepares.
#pragma once

#include <cstdint>

#include "engine/runtime/ref_array.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/menus/menu_support.h"

namespace pausing {

using namespace menus;

// Element [coop, map] of a progress table. A level entered before any save
// was loaded has no tables yet: a missing table or element reads as the
// fallback (best_times: -1, no time).
inline double LevelTable(const CompiledVariableRef& table, double fallback = 0) {
    const RValue whole = GlobalVar(table);
    if (!whole.IsArray()) return fallback;
    const ArrayRow* row = ArrayRowAt(whole.pArray, static_cast<int32_t>(Num(GlobalVar(uv::coop))));
    const int32_t map = static_cast<int32_t>(Num(GlobalVar(uv::map)));
    if (!row || !row->m_Elements || map < 0 || map >= row->m_Length) return fallback;
    return Num(row->m_Elements[map]);
}

// The controller's variable as the first obj_pause holds it (undefined when
// there is none).
inline RValue PauseVar(CInstance* self, CInstance* other, const CompiledVariableRef& ref) {
    RValue value;
    ForEach(self, other, res::obj_pause, [&](CInstance* pause) {
        value = GetVar(pause, ref);
        return false;
    });
    return value;
}
inline bool PauseFlag(CInstance* self, CInstance* other, const CompiledVariableRef& ref) {
    return IsSet(PauseVar(self, other, ref));
}
// The variable set on every instance of the object (none: nothing happens).
inline void SetAll(CInstance* self, CInstance* other, int32_t object,
                   const CompiledVariableRef& ref, const RValue& value) {
    ForEach(self, other, object, [&](CInstance* it) {
        Var(it, ref) = value;
        return true;
    });
}

// The create event's texts: the level end headings, the help page, and in
// missions the record lines with their widths (font 2 left selected).
void PauseTexts_Level(CInstance* self, CInstance* other);
// levels_sprite and str_mode for the mode, and title_width from font 1 (left
// selected).
void PauseTexts_Title(CInstance* self, CInstance* other);
// str_your_time_player from the time played so far.
void PauseTexts_PlayTime(CInstance* self, CInstance* other);

}  // namespace pausing
