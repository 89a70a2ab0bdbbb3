// Stand-in bodies' shared helpers (see stub_support.h).
#include "game/stub_support.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine/builtins/common/typed_forms.h"
#include "engine/data/sprite_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"

namespace {

// Keyed by the name's address: each stub passes its own __func__.
std::unordered_map<const char*, int64_t>& Counts() {
    // Built at the first call and shared by the functions below. Equal names at different
    // addresses get separate entries.
    static std::unordered_map<const char*, int64_t> counts;
    return counts;
}

struct Recording {
    bool on = false;
    std::vector<std::string> calls;
};
Recording& Recorded() {
    static Recording recording;
    return recording;
}

}  // namespace

void GameStub_Called(const char* name, int argc, RValue** args) {
    // The lookup creates a missing entry at zero, so 1 means the first call since the start or the
    // last reset.
    if (++Counts()[name] == 1) ReleaseConsole.Output("Game function %s is a stub\n", name);
    if (!Recorded().on) return;
    std::string line = name;
    // A null args ends the loop at once, whatever argc says, and leaves the bare name.
    for (int i = 0; i < argc && args; ++i) {
        const RValue* a = args[i];
        const uint32_t kind = a ? a->Kind() : VALUE_UNDEFINED;
        // Stays as it is for a null argument, an unlisted kind or a string without data. Arguments
        // 3 and "ak" give NAME 3 "ak".
        char number[32] = " ?";
        if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL)
            std::snprintf(number, sizeof number, " %g", ValueToReal(a));
        if (kind == VALUE_STRING && a->pString)
            line += std::string(" \"") + a->pString->Text() + "\"";
        else
            line += number;
    }
    Recorded().calls.push_back(line);
}

void GameStub_Record(bool on) {
    // Switching either way keeps the calls already gathered.
    Recorded().on = on;
}

const std::vector<std::string>& GameStub_Recorded() {
    return Recorded().calls;
}

int64_t GameStub_CallCount(const char* name) {
    // Compares the text, because a caller's literal need not share the address used as key.
    for (const auto& [key, count] : Counts())
        if (std::strcmp(key, name) == 0) return count;
    return 0;
}

void GameStub_ResetCounts() {
    Counts().clear();
    // The recording switch is left as it was.
    Recorded().calls.clear();
}

// As default drawing, an instance without a sprite draws nothing (draw_self
// would report it).
void GameStub_DrawDefault(CInstance* self) {
    if (self && Sprite_Exists(self->i_spriteindex)) draw_self_direct(self);
}
