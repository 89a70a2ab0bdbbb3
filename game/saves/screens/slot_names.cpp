// Save slot file names (slot_names.h).
#include "game/saves/screens/slot_names.h"

#include <cmath>

#include "engine/script/compiled_variables.h"
#include "game/game_names.h"
#include "game/game_support.h"

namespace {

// Builds save file names from a global prefix and a slot number, with both functions going through
// one test, so the cast to an integer never meets a fraction, NaN or out-of-range value.
constexpr int32_t kFirstSlot = 1, kLastSlot = 10;

bool IsSlot(double slot) {
    return std::floor(slot) == slot && slot >= kFirstSlot && slot <= kLastSlot;
}

}  // namespace

std::string SaveSlot_Number(double slot) {
    return IsSlot(slot) ? std::to_string(static_cast<int32_t>(slot)) : std::string();
}

std::string SaveSlot_FileName(double slot) {
    if (!IsSlot(slot)) return {};
    return gamesupport::TextOf(GlobalVar(uv::str_save_file_name)) + SaveSlot_Number(slot);
}
