// The Game family's registration. Of its built-ins the room and game
// requests and the saved games exist so far. A request leaves a pending room
// code that the frame loop acts on at the end of the tick (room_commands.h);
// a load is queued and carried out at the start of the next step.
#include "engine/builtins/builtin_families.h"
#include "engine/run/game_save.h"
#include "engine/run/room_commands.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"

namespace {

void F_RoomGoto(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Command_RoomGoto(GetArgInt32(args, 0));
}
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*) {
    Command_RoomGotoPrevious();
}
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*) {
    Command_RoomGotoNext();
}
void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*) {
    Command_RoomRestart();
}
void F_GameEnd(RValue&, CInstance*, CInstance*, int, RValue*) {
    Command_GameEnd();
}
void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*) {
    Command_GameRestart();
}

void F_GameSave(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GameSave_ToFile(GetArgString(args, 0));
}
void F_GameLoad(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GameLoad_Queue(GetArgString(args, 0));
}
void F_GameSaveBuffer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GameSave_ToBuffer(GetArgInt32(args, 0));
}
void F_GameLoadBuffer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    GameLoad_QueueBuffer(GetArgInt32(args, 0));
}

}  // namespace

void InitGameFunctions() {
    AddBuiltinFunction("room_goto", F_RoomGoto, 1, false);
    AddBuiltinFunction("room_goto_previous", F_RoomGotoPrevious, 0, false);
    AddBuiltinFunction("room_goto_next", F_RoomGotoNext, 0, false);
    AddBuiltinFunction("room_restart", F_RoomRestart, 0, false);
    AddBuiltinFunction("game_end", F_GameEnd, 0, false);
    AddBuiltinFunction("game_restart", F_GameRestart, 0, false);
    AddBuiltinFunction("game_save", F_GameSave, 1, false);
    AddBuiltinFunction("game_load", F_GameLoad, 1, false);
    AddBuiltinFunction("game_save_buffer", F_GameSaveBuffer, 1, false);
    AddBuiltinFunction("game_load_buffer", F_GameLoadBuffer, 1, false);
}
