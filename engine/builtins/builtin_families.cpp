// InitVTLFunctions: every built-in family in its fixed order.
#include "engine/builtins/builtin_families.h"

#include "engine/audio/audio_stub.h"
#include "engine/builtins/buffer_builtins.h"
#include "engine/builtins/builtin_families_stub.h"
#include "engine/builtins/ds_builtins.h"
#include "engine/builtins/file_builtins.h"
#include "engine/effects/particle_stub.h"
#include "engine/effects/physics_stub.h"
#include "engine/graphics/graphics_stub.h"
#include "engine/net/net_stub.h"
#include "engine/room/room_layers_stub.h"
#include "engine/run/high_score_stub.h"
#include "engine/runtime/console.h"
#include "engine/shell/os_stub.h"

// Walks a constant table of families in row order and calls each row's registration steps, so the
// sequence lives in data and adding a family means adding a row at the right place. The high score
// load comes first, ahead of every function registration.
void InitVTLFunctions() {
    struct Family {
        const char* label;
        // Slots a row does not name are null by aggregate initialization: "Math.." leaves three
        // nulls, "Shaders.." fills all four. A row with a fifth step would not compile until this
        // array is enlarged.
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
        {"Interaction..", {InitInteractionFunctions}},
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
    for (const Family& family : kFamilies) {
        // The label goes out before the family's steps run, so if one of them stops the program,
        // the last label printed tells which family was being registered.
        DebugConsole.Output("%s", family.label);
        // The null test is what lets rows have fewer than four steps.
        for (void (*step)() : family.steps)
            if (step) step();
    }
    DebugConsole.Output("Fini\n");
}
