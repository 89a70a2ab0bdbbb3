// InitActionFunctions: the Action family's registration in its fixed order,
// the names that do nothing, and the helpers the family's files share.
#include <cstring>

#include "engine/builtins/action/action_builtins.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/support_various.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/code.h"

namespace {

// Actions of an older format, kept so their calls still resolve: one function
// that reads nothing and does nothing.
ACTION_BUILTIN(F_ActionNothing) {}

// F_ActionSetSprite is the one function of its own here; the other rows share the empty one and
// differ just in name and argument count.
constexpr ActionName kLeading[] = {
    {"action_path_old", F_ActionNothing, 3, false},
    {"action_set_sprite", F_ActionSetSprite, 2, false},
    {"action_draw_font", F_ActionNothing, 1, false},
    {"action_draw_font_old", F_ActionNothing, 6, false},
    {"action_fill_color", F_ActionNothing, 1, false},
    {"action_fill_colour", F_ActionNothing, 1, false},
    {"action_line_color", F_ActionNothing, 1, false},
    {"action_line_colour", F_ActionNothing, 1, false},
    {"action_highscore", F_ActionNothing, 0, false},
};

void AddNames(ActionNames names) {
    for (const ActionName& n : names)
        AddBuiltinFunction(n.name, n.function, n.argumentCount, n.flag);
}

}  // namespace

void InitActionFunctions() {
    // Reset before the names are registered, because the struct gives its type and emitter arrays
    // no initial values.
    ActionParticles_Reset();
    AddNames(kLeading);
    AddNames(Action_MotionNames());
    AddNames(Action_InstanceNames());
    AddNames(Action_FlowNames());
    AddNames(Action_ScoreNames());
    AddNames(Action_ParticleNames());
    AddNames(Action_DrawNames());
}

bool Action_Relative() {
    return GetArgumentRelative();
}

float Action_RelX(const CInstance* self, float x) {
    // The caller is tested first, so a null self yields x unchanged. With i_x 100 and the flag
    // set, x 10 becomes 110.
    return self && Action_Relative() ? x + self->i_x : x;
}

float Action_RelY(const CInstance* self, float y) {
    return self && Action_Relative() ? y + self->i_y : y;
}

// Equality is exact here, without the epsilon action_if_variable_direct uses. Codes 3 and 4 mean
// equal too, unlike there: 2 against 5 with code 3 gives false.
bool Action_Compare(double quantity, double value, int32_t operation) {
    switch (operation) {
        case 1:
            return quantity < value;
        case 2:
            return quantity > value;
        default:
            return quantity == value;
    }
}

std::string Action_ValueText(const RValue* value, bool hashRule) {
    int capacity = 16;
    char* start = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = start;
    // The buffer pointer and capacity go in by address, so the 16 bytes are just a starting size,
    // and start must be read again afterwards instead of keeping an earlier copy.
    ValueToText(&cursor, &start, &capacity, value);
    if (hashRule) Support_ConvertHashNewlines(start);
    // Copied after the newline conversion, which edits the buffer in place, and before Free
    // releases it.
    std::string text(start);
    MemoryManager::Free(start);
    return text;
}
