// tml_heart_rhythm: one pass is one heartbeat of the menus' backdrop. Each
// moment sets how fast heart_scale changes (the controller adds it in its
// end step); the last sets the scale back to 4, so every pass ends there.
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"

namespace {

void Rate(CInstance* self, double changeSpeed) {
    Var(self, uv::change_speed) = changeSpeed;
}

}  // namespace

void Timeline_tml_heart_rhythm_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Rate(self, 0.7);
}
void Timeline_tml_heart_rhythm_1(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Rate(self, -0.7);
}
void Timeline_tml_heart_rhythm_2(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Rate(self, 0);
}
void Timeline_tml_heart_rhythm_3(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Rate(self, -1.2);
}
void Timeline_tml_heart_rhythm_4(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Rate(self, 2.8);
}
void Timeline_tml_heart_rhythm_5(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Rate(self, -2.6);
}
void Timeline_tml_heart_rhythm_6(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Rate(self, 1);
}
void Timeline_tml_heart_rhythm_7(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Rate(self, 0);
}
void Timeline_tml_heart_rhythm_8(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Rate(self, 0.6);
}
void Timeline_tml_heart_rhythm_9(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Rate(self, -0.6);
}
void Timeline_tml_heart_rhythm_10(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Rate(self, 0);
}
void Timeline_tml_heart_rhythm_11(CInstance*, CInstance*) {
    StackTraceScope frame(__func__);
    GlobalVar(uv::heart_scale) = 4;
}
