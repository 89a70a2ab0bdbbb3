// What the benchmarks of the packed game share: starting it as the runner
// starts it (engine modules installed, runtime errors recorded, the game's
// own compiled link record), placing an instance in the current room,
// leaving a level's start-up screen, and filling a save as the game does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/engine_modules.h"
#include "bench/runner_game.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/with_iterator.h"
#include "game/game_link.h"
#include "game/game_names.h"

// False (and a line on stderr) when the packed game does not start.
inline bool PackedGame_Start(RunnerConfig& config, const char* program) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    if (RunnerGame_Start(config, program, VT_GAME_DATA, CompiledGame_GetLink)) return true;
    std::fprintf(stderr, "the packed game did not start\n");
    return false;
}

// An instance of the object at (x, y), created as the game code creates one.
inline CInstance* PackedGame_Place(int32_t object, double x, double y) {
    RValue id;
    CallBuiltin(bf::instance_create, nullptr, nullptr, id, RValue::Real(x), RValue::Real(y),
                RValue::Real(object));
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext)
        if (i->i_id == static_cast<int32_t>(id.val)) return i;
    return nullptr;
}

// A level room starts paused on its start-up screen: this performs user
// event n of its pause controller (0 leaves that screen as the first
// Escape release does, 2 pauses as a pause key does). No controller: nothing.
inline void PackedGame_PauseEvent(int32_t n) {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    for (WithStatement with(self, other, res::obj_pause); with.More(); with.Next()) {
        RValue r;
        CallBuiltin(bf::event_user, self, other, r, RValue::Real(n));
    }
}

// A text argument for a script or built-in call.
inline RValue PackedGame_Text(const char* text) {
    return RValue::Text(text);
}

// One real into the open save, through the game's own save writer.
inline void PackedGame_WriteReal(const char* section, const std::string& key, double value) {
    RValue r;
    CallScript(vtl_Script_ini_write_real2, nullptr, nullptr, r, PackedGame_Text(section),
               PackedGame_Text(key.c_str()), RValue::Real(value));
}
