// InitVTLFunctions: every built-in family in its fixed order.
#include "engine/builtins/common/builtin_families.h"

#include "engine/builtins/action/action_builtins.h"
#include "engine/builtins/buffers/buffer_builtins.h"
#include "engine/builtins/buffers/vertex_builtins.h"
#include "engine/builtins/d3d/d3d_builtins.h"
#include "engine/builtins/ds/ds_builtins.h"
#include "engine/builtins/file/file_builtins.h"
#include "engine/builtins/game/game_builtins.h"
#include "engine/builtins/gamepad/gamepad_builtins.h"
#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/builtins/interaction/gesture_builtins.h"
#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/builtins/layer/layer_builtins.h"
#include "engine/builtins/math/math_builtins.h"
#include "engine/builtins/misc/misc_builtins.h"
#include "engine/builtins/network/network_builtins.h"
#include "engine/builtins/particle/particle_builtins.h"
#include "engine/builtins/physics/physics_builtins.h"
#include "engine/builtins/platform/platform_builtins.h"
#include "engine/builtins/platform/push_win8_builtins.h"
#include "engine/builtins/resource/resource_builtins.h"
#include "engine/builtins/shaders/shader_builtins.h"
#include "engine/builtins/sound/sound_builtins.h"
#include "engine/builtins/steam/steam_builtins.h"
#include "engine/run/high_score.h"
#include "engine/runtime/console.h"
#include "engine/script/builtin_functions.h"

// Fills the built-in function table family by family and can write that table out as text. This
// shared object remembers which range of the table the last registration filled and which function
// stood first in it; InitVTLFunctions compares it with the table on its next call to tell a
// repeated load from a fresh table. The listing does not use it and reads the table directly, so
// it shows whatever is registered at the time of the call.
CBuiltinFamilies BuiltinFamilies;

// Runs in three stages: drop the previous registration if it is still the tail of the table, run
// every family's steps in row order, then record the new range for the next call.
void InitVTLFunctions() {
    struct Family {
        const char* label;
        void (*steps[4])();
    };
    // A later registration never replaces an earlier one of the same name,
    // so this order fixes which function a name finds.
    static const Family kFamilies[] = {
        {"HighScore..", {HighScore_Load}},
        {"Game..", {InitGameFunctions}},
        {"Math..", {InitMathFunctions}},
        {"Graphic..", {InitGraphicFunctions}},
        {"Action..", {InitActionFunctions}},
        {"File..", {RegisterFileFunctions}},
        {"Resource..", {InitResourceFunctions}},
        {"Interaction..", {InitInteractionFunctions, RegisterGestureFunctions}},
        {"3D..", {Init3DFunctions}},
        {"Particle..", {InitParticleFunctions}},
        {"Misc..", {InitMiscFunctions}},
        {"DS..", {RegisterDataStructureFunctions}},
        {"Sound..", {InitSoundFunctions}},
        {"Physics..", {InitPhysicsFunctions}},
        {"Gamepad..", {InitGamepadFunctions}},
        {"Buffers..", {RegisterBufferFunctions, RegisterVertexFunctions}},
        {"Networking..", {InitNetworkingFunctions}},
        {"Shaders..",
         {GR_Shader_Register_Builtins, GR_VertexFormat_Register_Builtins, InitSteamFunctions,
          InitPushFunctions}},
        {"Zeko..", {RegisterOSFunctions, InitWin8Functions, InitLayerFunctions}},
    };
    // A load after another without a shutdown between finds the families
    // still at the end of the table: they are registered again in their
    // place, so every name keeps its index and the table does not grow.
    CBuiltinFamilies& f = BuiltinFamilies;
    // On the first call start is 0 and the table may be empty, so this entry can be null; the
    // condition below tests it before reading its function.
    const BuiltinFunctionEntry* first = GetBuiltinFunctionEntry(f.start);
    // All three must hold before anything is cut: a recorded range that is not empty, nothing
    // appended after it, and the same function at its start. With start 5, end 905 and 905
    // entries, the table is cut back to 5; after a shutdown that empties it, the count 0 differs
    // from 905 and nothing is cut.
    if (f.end > f.start && BuiltinFunctionCount() == f.end && first &&
        first->function == f.firstFunction)
        TruncateBuiltinFunctions(f.start);
    // Read after the possible cut, so a repeated load gets the same start again and entries below
    // it stay untouched.
    f.start = BuiltinFunctionCount();
    for (const Family& family : kFamilies) {
        DebugConsole.Output("%s", family.label);
        // Must be set before the steps run, since entries are marked with the label current while
        // they are being registered.
        BuiltinFunctions.registeringFamily = family.label;
        for (void (*step)() : family.steps)
            if (step) step();
    }
    // Cleared so that entries registered later by other code are not marked as belonging to the
    // last family.
    BuiltinFunctions.registeringFamily = nullptr;
    f.end = BuiltinFunctionCount();
    first = GetBuiltinFunctionEntry(f.start);
    // Stays null if the steps added nothing, because start is then one past the last entry.
    f.firstFunction = first ? first->function : nullptr;
    DebugConsole.Output("Fini\n");
}

std::string BuiltinFamilies_Listing() {
    std::string text;
    for (int32_t i = 0; i < BuiltinFunctionCount(); ++i) {
        const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(i);
        // An entry with a function of its own yields no shared entry, which becomes an empty last
        // field below.
        const BuiltinFunctionEntry* shared = GetBuiltinFunctionEntry(BuiltinFunctionSharedWith(i));
        // Appending a null char pointer to a std::string is undefined, so a missing family is
        // written as an empty field.
        text += e->family ? e->family : "";
        text += '\t';
        text += e->name;
        text += '\t';
        text += std::to_string(e->argumentCount);
        text += '\t';
        text += shared ? shared->name : "";
        text += '\n';
    }
    return text;
}
