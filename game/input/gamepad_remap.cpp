// The per-slot control tables: for every slot from 0 to gamepad_devices
// inclusive, the code each game control reads on that pad. Every slot gets
// the standard codes; with gamepads supported on this platform, select is the
// pad's raw button 16 (a code below 32768 the gamepad layer passes on
// untranslated) and a button counts as down from 11 % of its travel. The
// slot past the highest connected pad is covered too, so code that reads
// element gamepad_devices finds a value.
#include "engine/script/stack_trace.h"
#include "game/game_support.h"

using namespace gamesupport;

namespace {

constexpr double kButtonThreshold = 0.11;
constexpr double kRawSelect = 16;

struct ControlCode {
    const CompiledVariableRef* table;
    double code;
};
const ControlCode kStandardCodes[] = {
    {&uv::gp_face1_2, 32769},      {&uv::gp_face2_2, 32770},     {&uv::gp_face3_2, 32771},
    {&uv::gp_face4_2, 32772},      {&uv::gp_padd_2, 32782},      {&uv::gp_padu_2, 32781},
    {&uv::gp_padl_2, 32783},       {&uv::gp_padr_2, 32784},      {&uv::gp_shoulderl_2, 32773},
    {&uv::gp_shoulderlb_2, 32775}, {&uv::gp_shoulderr_2, 32774}, {&uv::gp_shoulderrb_2, 32776},
    {&uv::gp_start_2, 32778},      {&uv::gp_select_2, 32777},    {&uv::gp_axislh_2, 32785},
    {&uv::gp_axislv_2, 32786},     {&uv::gp_axisrh_2, 32787},    {&uv::gp_axisrv_2, 32788}};

}  // namespace

RValue* vtl_Script_scr_remap_gamepads(CInstance* self, CInstance* other, RValue* result, int,
                                      RValue**) {
    StackTraceScope frame(__func__);
    for (int32_t slot = 0; !Above(slot, Num(GlobalVar(uv::gamepad_devices))); ++slot) {
        for (const ControlCode& c : kStandardCodes) Var(g_pGlobal, *c.table, slot) = c.code;
        RValue supported;
        if (IsSet(CallScript(vtl_Script_gamepad_is_supported_2, self, other, supported)) &&
            Equal(Num(GetVar(self, bv::os_type)), kOsMac)) {
            RValue ignored;
            CallBuiltin(bf::gamepad_set_button_threshold, self, other, ignored, Real(slot),
                        Real(kButtonThreshold));
            Var(g_pGlobal, uv::gp_select_2, slot) = kRawSelect;
        }
    }
    *result = Real(0);
    return result;
}
