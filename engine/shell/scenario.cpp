// Scenario runs (see scenario.h).
#include "engine/shell/scenario.h"

#include "engine/room/room_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/room_commands.h"
#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/compiled_link.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_access.h"

namespace {

// The scenario's state: what was asked, and how far it got.
struct CScenario {
    ScenarioOptions options;
    // BetweenRooms compares each coming room with this id to recognise the requested switch.
    int32_t room = -1;  // the room switched to, once resolved
    bool requested = false;
    bool applied = false;
};
CScenario Scenario;

// Returns nothing, so StepEnded can report, stop the run and leave in one return statement.
void Refuse(const std::string& why) {
    ErrorConsole.Output("tessrift: %s\n", why.c_str());
    Run_Stop(nullptr, 2);
}

// After the first complete step: the room is looked up and requested.
void StepEnded() {
    if (Scenario.requested) return;
    // Set before the lookup, so a refused scenario is not tried and reported again after later
    // steps.
    Scenario.requested = true;
    Scenario.room = Room_Find(Scenario.options.room.c_str());
    if (Scenario.room < 0)
        return Refuse("--room=" + Scenario.options.room + ": the game has no such room");
    // All names are checked before the switch is requested, so BetweenRooms can use their ids
    // without a check, and a misspelt name sets none of the globals.
    for (const ScenarioGlobal& g : Scenario.options.globals)
        if (CompiledGame_UserVariableId(g.name.c_str()) < 0)
            return Refuse("--global=" + g.name + "=...: the game's code uses no variable " +
                          g.name);
    ReleaseConsole.Output("Scenario: going to room %s (--room)\n", Scenario.options.room.c_str());
    Command_RoomGoto(Scenario.room);
}

void BetweenRooms(int32_t nextRoom) {
    // Acts once, and only on the way into the requested room. If the game goes to another room
    // first, the globals wait until the requested one comes up.
    if (Scenario.applied || !Scenario.requested || nextRoom != Scenario.room) return;
    Scenario.applied = true;
    for (const ScenarioGlobal& g : Scenario.options.globals) {
        // A value is stored as a string or a real as the option parser marked it; the log line
        // prints its text in both cases.
        const RValue value = g.isText ? RValue::Text(g.text.c_str()) : RValue::Real(g.number);
        SetVariableById(g_pGlobal, CompiledGame_UserVariableId(g.name.c_str()), BUILTIN_NO_INDEX,
                        &value);
        ReleaseConsole.Output("Scenario: global %s = %s (--global)\n", g.name.c_str(),
                              g.text.c_str());
    }
}

}  // namespace

void Scenario_Install(const ScenarioOptions& options) {
    Scenario = CScenario{};
    // Globals without a room do nothing, because the switch that would apply them is never
    // requested.
    if (options.room.empty()) return;
    Scenario.options = options;
    FrameLoopHooks.stepEnded = StepEnded;
    FrameLoopHooks.betweenRooms = BetweenRooms;
}

void Scenario_Uninstall() {
    // A hook is cleared only while it is still this scenario's, so one installed later by other
    // code survives.
    if (FrameLoopHooks.stepEnded == StepEnded) FrameLoopHooks.stepEnded = nullptr;
    if (FrameLoopHooks.betweenRooms == BetweenRooms) FrameLoopHooks.betweenRooms = nullptr;
    Scenario = CScenario{};
}
