// The Action family ("Action.."): one built-in per ready-made object action,
// each a thin layer over the instance commands, instance setters, room
// commands and modules the other families use.
//
// Files, in the family's table order:
//   action_family.cpp            registration and the names that do nothing
//   action_motion_functions.cpp  motion, paths and planner steps
//   action_instance_functions.cpp  instances, sprites, sounds, rooms, alarms,
//                                sleeping, timelines
//   action_flow_functions.cpp    messages, game control, resources, the
//                                questions and running scripts
//   action_score_functions.cpp   score, lives, health, caption, high scores
//   action_particle_functions.cpp  the action particle system and its tables
//   action_draw_functions.cpp    CD, cursor, web page, drawing, full screen,
//                                snapshots and effects
//
// The relative flag (argument_relative) adds the caller's own value to an
// argument: its x and y to coordinates, or the current value of what the
// action sets. Questions answer a real 1 or 0; every other action leaves the
// result as it was given.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"

class CInstance;

#define ACTION_BUILTIN(name)                                                     \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc,      \
              [[maybe_unused]] RValue* args)

// Empties the particle actions' state, then registers the 136 names.
void InitActionFunctions();

// One name of the family; flag is the table entry's flag byte.
struct ActionName {
    const char* name;
    BuiltinFunction function;
    int32_t argumentCount;
    bool flag;
};
using ActionNames = std::span<const ActionName>;

// action_set_sprite stands among the names that do nothing, second in the
// table.
ACTION_BUILTIN(F_ActionSetSprite);
ActionNames Action_MotionNames();    // action_set_relative ... action_potential_step
ActionNames Action_InstanceNames();  // action_kill_object ... action_timeline_stop
ActionNames Action_FlowNames();      // action_message ... action_if_variable
ActionNames Action_ScoreNames();     // action_draw_variable ... action_set_caption
ActionNames Action_ParticleNames();  // action_partsyst_create ... action_partemit_stream
ActionNames Action_DrawNames();      // action_cd_play ... action_effect

// --- Shared by the family's files ---------------------------------------------
bool Action_Relative();
// x + the caller's x (y, likewise) when relative and there is a caller.
float Action_RelX(const CInstance* self, float x);
float Action_RelY(const CInstance* self, float y);
// value + current when relative.
inline float Action_Rel(float value, float current) {
    return Action_Relative() ? value + current : value;
}
// A question's answer.
inline void Action_Answer(RValue& result, bool yes) {
    result = RValue::Real(yes ? 1.0 : 0.0);
}
// Comparison operation codes: 1 smaller, 2 larger, anything else equal.
bool Action_Compare(double quantity, double value, int32_t operation);
// The value's text as string() makes it; with hashRule the legacy "#" rule
// applied to it.
std::string Action_ValueText(const RValue* value, bool hashRule);

// --- The particle actions' state ----------------------------------------------
constexpr int32_t kActionParticleEntries = 16;
struct CActionParticles {
    int32_t system = -1;
    int32_t types[kActionParticleEntries];
    int32_t emitters[kActionParticleEntries];
};
extern CActionParticles ActionParticles;
// No system, every entry empty.
void ActionParticles_Reset();
