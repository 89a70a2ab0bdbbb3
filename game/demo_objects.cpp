// The demo's object events.
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/demo_game.h"

namespace demo {

// The -1 means not bound yet. The runner has to fill in this id and the others here before any
// event below runs, because each access goes through these records.
CompiledVariableRef g_varAlarm = {"alarm", -1};
CompiledVariableRef g_varRoomSpeed = {"room_speed", -1};
CompiledVariableRef g_varImageAngle = {"image_angle", -1};
CompiledFunctionRef g_fnRoomGotoNext = {"room_goto_next", 0};

// The closing nullptr ends the walk in CompiledGame_GetLink, which has no count to go by. A new
// record goes in before it; one left out is neither reset nor handed to the runner.
CompiledVariableRef* g_variableRefs[] = {&g_varAlarm, &g_varRoomSpeed, &g_varImageAngle, nullptr};
CompiledFunctionRef* g_functionRefs[] = {&g_fnRoomGotoNext, nullptr};

namespace {

// alarm[n] = room_speed / 2: each intro stage lasts half a second.
void NextStage(CInstance* self, int32_t alarm) {
    // An alarm counts steps, not seconds: at a room_speed of 30 it is set to 15, at 60 to 30, so
    // the half second holds at either speed.
    Var(self, g_varAlarm, alarm) = GetVar(self, g_varRoomSpeed) / 2;
}

}  // namespace

// --- obj_player ---------------------------------------------------------------

void vtl_Object_obj_player_Create_0(CInstance*, CInstance*) {
    // An empty event still keeps its function, because the table in game_link.cpp lists it and its
    // row number is its code index.
    StackTraceScope frame("vtl_Object_obj_player_Create_0");
}
void vtl_Object_obj_player_Step_0(CInstance*, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_player_Step_0");
}
void vtl_Object_obj_player_Draw_0(CInstance*, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_player_Draw_0");
}
void vtl_Object_obj_player_Other_4(CInstance*, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_player_Other_4");
}
void vtl_Object_obj_player_Other_5(CInstance*, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_player_Other_5");
}
void vtl_Object_obj_player_Other_10(CInstance*, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_player_Other_10");
}

// --- obj_intro ----------------------------------------------------------------

void vtl_Object_obj_intro_Step_0(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_intro_Step_0");
    frame.SetLine(1);
    // Two degrees a step make a full turn in 180 steps, which is 3 seconds at a room_speed of 60.
    // The angle is not wrapped here.
    Var(self, g_varImageAngle) += 2;
}
void vtl_Object_obj_intro_Step_2(CInstance*, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_intro_Step_2");
}
void vtl_Object_obj_intro_Alarm_0(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_intro_Alarm_0");
    frame.SetLine(1);
    // Each alarm arms only its successor, so leaving out one link of the chain would stop the
    // intro before the room change.
    NextStage(self, 1);
}
void vtl_Object_obj_intro_Alarm_1(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_intro_Alarm_1");
    frame.SetLine(1);
    NextStage(self, 2);
}
void vtl_Object_obj_intro_Alarm_2(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_intro_Alarm_2");
    frame.SetLine(1);
    NextStage(self, 3);
}
void vtl_Object_obj_intro_Alarm_3(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_intro_Alarm_3");
    frame.SetLine(1);
    NextStage(self, 4);
}
void vtl_Object_obj_intro_Alarm_4(CInstance* self, CInstance* other) {
    StackTraceScope frame("vtl_Object_obj_intro_Alarm_4");
    frame.SetLine(1);
    RValue result;
    // The chain ends here, with no further alarm armed. Five waits of half a second put the room
    // change about 2.5 seconds after the start. The call needs a place for its answer, which is
    // not used.
    CallBuiltin(g_fnRoomGotoNext, self, other, result);
}
void vtl_Object_obj_intro_Other_2(CInstance*, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_intro_Other_2");
}
void vtl_Object_obj_intro_Other_4(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_intro_Other_4");
    frame.SetLine(1);
    // This starts the chain: no other event here arms alarm 0. Other_4 is the room start event, so
    // the stages begin anew whenever a room with this object starts.
    NextStage(self, 0);
}
void vtl_Object_obj_intro_Other_5(CInstance*, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_intro_Other_5");
}
void vtl_Object_obj_intro_Other_10(CInstance*, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_intro_Other_10");
}
void vtl_Object_obj_intro_Draw_0(CInstance*, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_intro_Draw_0");
}

}  // namespace demo
