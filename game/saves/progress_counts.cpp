// The progress totals the menus show, recounted from the tables a load just
// filled, and the time text of the records: hours (when asked), minutes and
// seconds, each at least two digits.
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

constexpr int32_t kMissions = 16;
constexpr int32_t kAllGoldAward = 7, kAllNotHitAward = 8;

bool Flag(const CompiledVariableRef& table, int32_t coop, int32_t mission) {
    return Num(Var(g_pGlobal, table, static_cast<int32_t>(At(coop, mission)))) > 0.5;
}

// Missions 1-16 for which any of the tables, alone or in co-op, is set.
double CountMissions(std::initializer_list<const CompiledVariableRef*> tables) {
    double total = 0;
    for (int32_t mission = 1; mission <= kMissions; ++mission) {
        bool done = false;
        for (const CompiledVariableRef* table : tables)
            done = done || Flag(*table, 0, mission) || Flag(*table, 1, mission);
        if (done) total += 1;
    }
    return total;
}

std::string TwoDigits(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%02.0f", value);
    return text;
}

}  // namespace

RValue* vtl_Script_scr_count_missions(CInstance*, CInstance*, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    GlobalVar(uv::total_missions_complete) =
        CountMissions({&uv::mcompleteE, &uv::mcompleteN, &uv::mcompleteH, &uv::mcompleteVH});
    *result = RValue::Real(0);
    return result;
}

// The missions done, at any difficulty, in an unbroken run from mission 1 in
// the row of the current coop flag: the locks of the mission select.
RValue* vtl_Script_scr_count_missions_2(CInstance*, CInstance*, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    const int32_t row = static_cast<int32_t>(Num(GlobalVar(uv::coop)));
    int32_t count = 0;
    for (int32_t mission = 1; mission <= kMissions; ++mission) {
        bool done = false;
        for (const CompiledVariableRef* table :
             {&uv::mcompleteE, &uv::mcompleteN, &uv::mcompleteH, &uv::mcompleteVH})
            done = done || Flag(*table, row, mission);
        if (!done) break;
        ++count;
    }
    *result = RValue::Real(count);
    return result;
}

RValue* vtl_Script_scr_count_gold(CInstance*, CInstance*, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    const double total = CountMissions({&uv::gold});
    GlobalVar(uv::total_gold) = total;
    if (total == kMissions) Var(g_pGlobal, uv::award, kAllGoldAward) = 1;
    *result = RValue::Real(0);
    return result;
}

RValue* vtl_Script_scr_count_not_hit_levels(CInstance*, CInstance*, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    const double total = CountMissions({&uv::not_hit_levels});
    GlobalVar(uv::total_not_hits) = total;
    if (total == kMissions) Var(g_pGlobal, uv::award, kAllNotHitAward) = 1;
    *result = RValue::Real(0);
    return result;
}

// format_time(seconds, with_hours): -1 is "no time".
RValue* vtl_Script_format_time(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    StackTraceScope frame(__func__);
    const double time = Num(Arg(argc, args, 0));
    const bool hours = Num(Arg(argc, args, 1)) > 0.5;
    frame.SetLine(1);
    std::string text;
    if (time == -1) {
        text = hours ? "--:--:--" : "--:--";
    } else {
        const double minutes = std::floor(time / 60);
        const double seconds = std::floor(time - minutes * 60);
        text = hours ? TwoDigits(std::floor(minutes / 60)) + ":" +
                           TwoDigits(std::fmod(minutes, 60)) + ":" + TwoDigits(seconds)
                     : TwoDigits(minutes) + ":" + TwoDigits(seconds);
    }
    *result = RValue::Text(text.c_str());
    return result;
}
