// What the menu buttons and screens share: the flag and comparison rules of
// the game, built-in calls on numbers, a loop over the instances of an
// object, the one-selection rule of the buttons, the label drawing of the
// plain buttons and the texts of the current language.
#pragma once

#include <cstdint>

#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/with_iterator.h"
#include "game/game_support.h"

namespace menus {

using gamesupport::Above;
using gamesupport::Equal;
using gamesupport::IsSet;
using gamesupport::kEpsilon;
using gamesupport::Real;
using gamesupport::TextOf;
using gamesupport::UserEvent;

inline bool Below(double a, double b) {
    return a - b < -kEpsilon;
}
// A value used as a count or an index: truncated towards zero.
inline int64_t Whole(const RValue& value) {
    return static_cast<int64_t>(Num(value));
}

// Instance variable and global as numbers.
inline double Get(CInstance* self, const CompiledVariableRef& ref) {
    return Num(GetVar(self, ref));
}
inline double Global(const CompiledVariableRef& ref) {
    return Num(GlobalVar(ref));
}

// A built-in called with numbers; its answer as a number.
template <typename... Numbers>
inline double Call(const CompiledFunctionRef& fn, CInstance* self, CInstance* other,
                   Numbers... args) {
    RValue result;
    return Num(CallBuiltin(fn, self, other, result, Real(static_cast<double>(args))...));
}

// fn(instance) for every instance of the object and its descendants, in
// instance order, while fn answers true.
template <typename Fn>
void ForEach(CInstance* self, CInstance* other, int32_t object, Fn fn) {
    CInstance* it_self = self;
    CInstance* it_other = other;
    WithIterator it;
    if (WithIteratorBegin(&it, &it_self, &it_other, object) > 0) {
        do {
            if (!fn(it_self)) break;
        } while (WithIteratorNext(&it, &it_self));
    }
    WithIteratorEnd(&it, &it_self, &it_other);
}

// Every button back to its normal look, then this one selected.
void SelectOnly(CInstance* self, CInstance* other);

// The current language is Spanish (is_spanish above 0.5).
bool Spanish();
inline RValue Lang(const char* english, const char* spanish) {
    return RValue::Text(Spanish() ? spanish : english);
}

void SetAlign(CInstance* self, CInstance* other, double halign, double valign);
// draw_text_transformed(x, y, text, scale, scale, 0).
void DrawText(CInstance* self, CInstance* other, double x, double y, const RValue& text,
              double scale);
// The label of a plain button: the parent's drawing, then the text centred
// on the button at text_scale; the alignment back to left and bottom.
void DrawButtonWithLabel(CInstance* self, CInstance* other, const RValue& text);
// The title screen's column: the parent's centring, then y is yshift above
// the bottom line of the screen.
void PlaceInTitleColumn(CInstance* self, CInstance* other);
// Is the current room this one.
bool InRoom(CInstance* self, int32_t room);
void GotoRoom(CInstance* self, CInstance* other, int32_t room);

// A black cover over the whole screen while the flicker fix is asked for,
// drawn once.
void FlickerCover(CInstance* self, CInstance* other);

// The settings file: "Other"/key = value, written at once.
void WriteSetting(CInstance* self, CInstance* other, const char* key, double value);
// Player 1's save (slot `user`): "Options"/key = value, written at once.
void WriteOption(CInstance* self, CInstance* other, const char* key, double value);

// A two-line caption centred on the button, dy below its y, at 0.9 of
// text_scale; the alignment back to left and bottom. Drawn in the colour
// the button's own drawing leaves (black).
void DrawCaption(CInstance* self, CInstance* other, const RValue& text, double dy,
                 double separation);

}  // namespace menus
