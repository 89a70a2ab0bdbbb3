/*
 * Both calls pass straight to the room commands and report no result.
 */
#include "engine/builtins/game_end.h"

#include "engine/run/room_commands.h"

void game_end_direct() {
    Command_GameEnd();
}
void game_restart_direct() {
    Command_GameRestart();
}
