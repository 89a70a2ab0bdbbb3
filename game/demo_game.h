// A small demo game that plays assets/game.json until the real game's code is
// compiled in: the intro logo turns, five alarms pace the intro, and the last
// one moves on to the next room of the room order. obj_player is not placed
// in any room yet; its events do nothing.
//
// Code indices follow the data file: objects by index, each object's events
// in the order the description lists them.
#pragma once

#include "engine/script/compiled_link.h"

class CInstance;

namespace demo {

// Name records of the variables and built-ins the demo uses.
extern CompiledVariableRef g_varAlarm;
extern CompiledVariableRef g_varRoomSpeed;
extern CompiledVariableRef g_varImageAngle;
extern CompiledFunctionRef g_fnRoomGotoNext;
extern CompiledVariableRef* g_variableRefs[];
extern CompiledFunctionRef* g_functionRefs[];

// obj_player (object 0): codes 0-5.
void vtl_Object_obj_player_Create_0(CInstance* self, CInstance* other);
void vtl_Object_obj_player_Step_0(CInstance* self, CInstance* other);
void vtl_Object_obj_player_Draw_0(CInstance* self, CInstance* other);
void vtl_Object_obj_player_Other_4(CInstance* self, CInstance* other);
void vtl_Object_obj_player_Other_5(CInstance* self, CInstance* other);
void vtl_Object_obj_player_Other_10(CInstance* self, CInstance* other);

// obj_intro (object 97): codes 6-17.
void vtl_Object_obj_intro_Step_0(CInstance* self, CInstance* other);
void vtl_Object_obj_intro_Step_2(CInstance* self, CInstance* other);
void vtl_Object_obj_intro_Alarm_0(CInstance* self, CInstance* other);
void vtl_Object_obj_intro_Alarm_1(CInstance* self, CInstance* other);
void vtl_Object_obj_intro_Alarm_2(CInstance* self, CInstance* other);
void vtl_Object_obj_intro_Alarm_3(CInstance* self, CInstance* other);
void vtl_Object_obj_intro_Alarm_4(CInstance* self, CInstance* other);
void vtl_Object_obj_intro_Other_2(CInstance* self, CInstance* other);
void vtl_Object_obj_intro_Other_4(CInstance* self, CInstance* other);
void vtl_Object_obj_intro_Other_5(CInstance* self, CInstance* other);
void vtl_Object_obj_intro_Other_10(CInstance* self, CInstance* other);
void vtl_Object_obj_intro_Draw_0(CInstance* self, CInstance* other);

}  // namespace demo
