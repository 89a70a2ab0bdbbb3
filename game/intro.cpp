// The intro until the real game's code is compiled in: the logo turns and
// pulses to a timeline beat, five alarm stages of half a second each pace it,
// and the last moves on to the next room of the room order.
#include "engine/runtime/instance.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"

// The number of intro stages, for every room that shows the intro.
void vtl_GlobalInit_intro_globals(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    GlobalVar(uv::intro_stages) = 5;
}

// scr_intro_next_stage(stage): alarm[stage] = room_speed / 2.
RValue* vtl_Script_scr_intro_next_stage(CInstance* self, CInstance*, RValue* result, int argc,
                                        RValue** args) {
    StackTraceScope frame(__func__);
    RValue argument0;
    if (argc > 0) argument0 = *args[0];
    frame.SetLine(1);
    const int32_t stage = static_cast<int32_t>(ValueToReal(&argument0));
    Var(self, bv::alarm, stage) = GetVar(self, bv::room_speed) / 2;
    return result;
}

void vtl_Room_rm_intro_Create(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    GlobalVar(uv::intro_beats) = 0;
}

// The logo's beat: the timeline loops while the intro runs.
void vtl_RoomCC_rm_intro_1_Create(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    Var(self, bv::timeline_index) = res::tml_intro_beat;
    frame.SetLine(2);
    Var(self, bv::timeline_loop) = 1;
    frame.SetLine(3);
    Var(self, bv::timeline_running) = 1;
}

void Timeline_tml_intro_beat_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    Var(self, bv::image_alpha) = 1.0;
    frame.SetLine(2);
    GlobalVar(uv::intro_beats) += 1;
}

void Timeline_tml_intro_beat_1(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    Var(self, bv::image_alpha) = 0.8;
}

// --- obj_intro ----------------------------------------------------------------

namespace {

void NextStage(CInstance* self, CInstance* other, int stage) {
    RValue result;
    CallScript(vtl_Script_scr_intro_next_stage, self, other, result, RValue::Real(stage));
}

}  // namespace

void vtl_Object_obj_intro_Step_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    Var(self, bv::image_angle) += 2;
}
void vtl_Object_obj_intro_Step_2(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
}
void vtl_Object_obj_intro_Alarm_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    NextStage(self, other, 1);
}
void vtl_Object_obj_intro_Alarm_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    NextStage(self, other, 2);
}
void vtl_Object_obj_intro_Alarm_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    NextStage(self, other, 3);
}
void vtl_Object_obj_intro_Alarm_3(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    NextStage(self, other, 4);
}
void vtl_Object_obj_intro_Alarm_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    RValue result;
    CallBuiltin(bf::room_goto_next, self, other, result);
}
void vtl_Object_obj_intro_Other_2(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
}
void vtl_Object_obj_intro_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    NextStage(self, other, 0);
}
void vtl_Object_obj_intro_Other_5(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
}
void vtl_Object_obj_intro_Other_10(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
}
