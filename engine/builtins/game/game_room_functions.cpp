// Sections: [room and game requests] [saved games] [the rest] [typed forms]
//
// Room and game requests only leave a pending room code (and the transition
// kind 0) for the frame loop, which acts on it at the end of the step
// (room_commands.h); a load is queued and carried out at the start of the
// next step (game_save.h).
#include "engine/builtins/game/game_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/room/room_table.h"
#include "engine/run/game_save.h"
#include "engine/run/room_commands.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/timing.h"
#include "engine/script/builtin_args.h"

// [room and game requests] -------------------------------------------------------------

GAME_BUILTIN(F_RoomGoto) {
    Command_RoomGoto(GetArgInt32(args, 0));
}

GAME_BUILTIN(F_RoomGotoPrevious) {
    Command_RoomGotoPrevious();
}

GAME_BUILTIN(F_RoomGotoNext) {
    Command_RoomGotoNext();
}

GAME_BUILTIN(F_RoomRestart) {
    Command_RoomRestart();
}

// The neighbours in the room order, -1 for a room that does not exist and
// past either end; nothing is requested.
GAME_BUILTIN(F_RoomPrevious) {
    const int32_t room = GetArgInt32(args, 0);
    const bool none = !Room_Exists(room) || room == Room_First();
    result = RValue::Real(none ? -1 : Room_Previous(room));
}

GAME_BUILTIN(F_RoomNext) {
    const int32_t room = GetArgInt32(args, 0);
    const bool none = !Room_Exists(room) || room == Room_Last();
    result = RValue::Real(none ? -1 : Room_Next(room));
}

GAME_BUILTIN(F_GameEnd) {
    game_end_direct();
}

GAME_BUILTIN(F_GameRestart) {
    game_restart_direct();
}

// [saved games] ------------------------------------------------------------------------

// 1 when the file was written, 0 when not (a full disk, a refused name).
GAME_BUILTIN(F_GameSave) {
    result = RValue::Real(GameSave_ToFile(GetArgString(args, 0)) ? 1 : 0);
}

GAME_BUILTIN(F_GameLoad) {
    GameLoad_Queue(GetArgString(args, 0));
}

// The buffer forms answer whether the buffer was written or queued.
GAME_BUILTIN(F_GameSaveBuffer) {
    result = RValue::Bool(GameSave_ToBuffer(GetArgInt32(args, 0)));
}

GAME_BUILTIN(F_GameLoadBuffer) {
    result = RValue::Bool(GameLoad_QueueBuffer(GetArgInt32(args, 0)));
}

// [the rest] ---------------------------------------------------------------------------

// Room transitions are not drawn: no kind is defined or exists.
GAME_BUILTIN(F_TransitionDefine) {
    result = RValue::Real(-1);
}

GAME_BUILTIN(F_TransitionExists) {
    result = RValue::Real(-1);
}

// Milliseconds through the engine's clock (0 or less: no wait; at most 3 s,
// Timing_Sleep's bound). Counted in 64 bits: any 32-bit count times 1000
// fits.
GAME_BUILTIN(F_Sleep) {
    Timing_Sleep(static_cast<int64_t>(GetArgInt32(args, 0)) * 1000);
}

// [typed forms] ------------------------------------------------------------------------

// The runner calls game_end_direct too: for a data file naming a variable or
// function that cannot be bound, and after fatal errors of a launched game.
void game_end_direct() {
    Command_GameEnd();
}

void game_restart_direct() {
    Command_GameRestart();
}
