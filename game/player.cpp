// obj_player: not placed in any room yet; its events do nothing.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"

// Each handler here only opens a stack trace scope under its own function name and returns,
// touching neither instance nor any global.
void vtl_Object_obj_player_Create_0(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
}
void vtl_Object_obj_player_Step_0(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
}
void vtl_Object_obj_player_Draw_0(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
}
void vtl_Object_obj_player_Other_4(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
}
void vtl_Object_obj_player_Other_5(CInstance*, CInstance*) {
    // The scope object needs its name: an unnamed temporary would be destroyed at the semicolon,
    // not at the closing brace.
    StackTraceScope frame(__func__);
}
void vtl_Object_obj_player_Other_10(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
}
