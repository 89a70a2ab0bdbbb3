// Sections: [the table] [the entry points]
//
// Start-up steps run top to bottom before the data file is read; shutdown
// steps run top to bottom once the game has ended. Rows that only shut down
// follow the order the shutdown needs: the collector releases objects while
// their instances still exist; live rooms go before the instances they list,
// instances before the object definitions they point at, and the data image
// and the loader's records last among the game's tables.
#include "app/engine_modules.h"

#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_install.h"
#include "engine/audio/legacy_sound.h"
#include "engine/audio/sound_system.h"
#include "engine/builtins/constants/builtin_constants.h"
#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/builtins/common/builtins_install.h"
#include "engine/builtins/file/file_builtins.h"
#include "engine/builtins/graphic/camera_builtins.h"
#include "engine/data/background.h"
#include "engine/data/data_image.h"
#include "engine/data/data_install.h"
#include "engine/data/embedded_images.h"
#include "engine/data/font.h"
#include "engine/data/path.h"
#include "engine/data/runner_load.h"
#include "engine/data/sound_asset.h"
#include "engine/data/sprite_table.h"
#include "engine/data/text_draw.h"
#include "engine/data/timeline.h"
#include "engine/effects/effects_install.h"
#include "engine/effects/motion_planning.h"
#include "engine/effects/particles.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/effects/skeleton/skeleton_module.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/device.h"
#include "engine/graphics/graphics_install.h"
#include "engine/graphics/model_3d.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/graphics/view_table.h"
#include "engine/net/debugger_hooks.h"
#include "engine/net/extension_packages.h"
#include "engine/net/net_install.h"
#include "engine/net/socket_table.h"
#include "engine/net/steam/steam.h"
#include "engine/objrt/js_runtime.h"
#include "engine/objrt/objrt_install.h"
#include "engine/room/collision_index.h"
#include "engine/room/room_install.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/dialog_requests.h"
#include "engine/run/frame_loop.h"
#include "engine/run/game_save.h"
#include "engine/run/gestures.h"
#include "engine/run/high_score.h"
#include "engine/run/input_state.h"
#include "engine/run/profiler.h"
#include "engine/run/room_switch.h"
#include "engine/run/run_install.h"
#include "engine/run/run_state.h"
#include "engine/runtime/bounds_checking.h"
#include "engine/runtime/crc32.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_install.h"
#include "engine/runtime/timing.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/code.h"
#include "engine/script/constants.h"
#include "engine/script/gc_collector.h"
#include "engine/script/gc_generations.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"
#include "engine/script/script_install.h"
#include "engine/script/scripts.h"
#include "engine/script/variable_names.h"
#include "engine/shell/gamepad.h"
#include "engine/shell/os_functions.h"
#include "engine/shell/shell_install.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer_async.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_handles.h"
#include "engine/support/language.h"
#include "engine/support/save_area.h"

// [the table] -----------------------------------------------------------------

namespace {

// name, install, start-up, shutdown
const EngineModule kModules[] = {
    {"input", nullptr, nullptr, IO_End},
    {"gamepads", nullptr, nullptr, GamepadQuitM},
    {"sound hardware", nullptr, nullptr, SND_Quit},
    {"profiler dump", nullptr, nullptr, Profiler_FinalDump},
    {"log console", Runtime_Install, nullptr, nullptr},
    {"embedded images", nullptr, EmbeddedImages_InitRunnerTable, nullptr},
    {"timing", nullptr, Timing_Init, nullptr},
    {"bounds checking", nullptr, BoundsChecking_Reset, nullptr},
    {"crc", nullptr, Crc32_BuildTable, nullptr},
    {"primitive drawing", nullptr, GR_Init_Circle_Table, nullptr},
    {"surface pixels", Graphics_Install, nullptr, nullptr},
    {"script execution", Script_Install, nullptr, nullptr},
    {"script objects", JS_Install, nullptr, JS_ResetRuntime},
    {"gestures", nullptr, nullptr, Gesture_FreeAll},
    {"collector", nullptr, nullptr, GC_FreeAll},
    {"ds", nullptr, DS_Init, DS_FreeAll},
    {"collector generations", nullptr, GC_NumberGenerations, GC_ResetGenerationsAtGameEnd},
    {"os functions", Shell_Install, nullptr, OSFunctions_Quit},
    {"networking", Net_Install, nullptr, Network_Shutdown},
    {"remote debugger", nullptr, nullptr, Debug_Reset},
    {"extension packages", nullptr, nullptr, Extension_Reset},
    {"dialog requests", nullptr, nullptr, InputQuery_Reset},
    {"async requests", nullptr, nullptr, AsyncRequest_FreeAll},
    {"async buffer groups", nullptr, nullptr, BufferAsync_Reset},
    {"steam", nullptr, nullptr, Steam_Shutdown},
    {"save area", nullptr, SaveArea_ClearPartialWrites, nullptr},
    {"high scores", nullptr, HighScore_Init, HighScore_Save},
    {"constants", nullptr, RegisterBuiltinConstants, ClearConstants},
    {"window views", nullptr, GR_Window_Reset_Views, nullptr},
    {"built-in functions", Builtins_Install, nullptr, FreeBuiltinFunctions},
    {"motion planning", nullptr, nullptr, Motion_FreeAll},
    {"rooms", Room_Install, nullptr, Room_Shutdown},
    {"live rooms", nullptr, nullptr, RunRooms_FreeAll},
    {"game load queue", nullptr, nullptr, GameLoad_ClearQueue},
    {"instances", nullptr, nullptr, CInstance::DeleteAll},
    {"collision index", nullptr, nullptr, Collision_Free},
    {"carried instances", nullptr, nullptr, Run_FreeCarriedInstances},
    {"instance queues", Run_Install, RunQueues_Clear, RunQueues_Clear},
    {"event lists", nullptr, nullptr, Object_FreeEventLists},
    {"objects", nullptr, nullptr, Object_FreeAll},
    {"particles", Effects_Install, Particle_InitAll, Particle_FreeAll},
    {"physics", nullptr, Physics_Startup, Physics_Shutdown},
    {"skeletons", Skeleton_Install, nullptr, Skeleton_Reset},
    {"run state", nullptr, RunState_Init, nullptr},
    {"frame loop", nullptr, FrameLoop_Init, nullptr},
    {"built-in variables", nullptr, InitBuiltinVariables, nullptr},
    {"paths", nullptr, Path_Init, Path_FreeAll},
    {"cameras", nullptr, GR_Camera_Register_Builtins, CameraManager_FreeAll},
    {"sprites", nullptr, nullptr, Sprite_Free},
    {"vertex buffers", nullptr, nullptr, VertexBuffer_FreeAll},
    {"3D models", nullptr, nullptr, D3DModel_FreeAll},
    {"vertex formats", nullptr, nullptr, VertexFormat_Free_All},
    {"device objects", nullptr, nullptr, GR_D3D_FreeDeviceObjects},
    {"backgrounds", nullptr, nullptr, Background_DeleteAll},
    {"textures", nullptr, nullptr, GR_Texture_FreeAll},
    {"scripts", nullptr, nullptr, Script_FreeAll},
    {"variable names", nullptr, nullptr, Variable_FreeAll},
    {"fonts", nullptr, nullptr, Font_FreeAll},
    {"text drawing", nullptr, nullptr, GR_Text_Free},
    {"code", nullptr, nullptr, Code_FreeTable},
    {"binary files", nullptr, nullptr, FileBin_CloseAll},
    {"text files", nullptr, nullptr, FileText_CloseAll},
    {"file listing and INI", nullptr, nullptr, FileFamily_Free},
    {"timelines", nullptr, nullptr, TimeLine_FreeAll},
    {"global object", nullptr, nullptr, GlobalObject_Release},
    {"languages", nullptr, nullptr, Language_Free},
    {"data image", nullptr, nullptr, DataImage_Release},
    {"data loader", Data_Install, nullptr, LoadGame_Free},
    {"sounds", nullptr, nullptr, Sound_Free},
    {"sound assets", nullptr, nullptr, SoundAssets_Clear},
    {"audio assets", Audio_Install, nullptr, Audio_Free},
    {"profiler", nullptr, nullptr, Profiler_Free},
    {"graphics device", nullptr, nullptr, GR_D3D_Shutdown},
    {"buffers", nullptr, nullptr, FreeAllBuffers},
};

}  // namespace

// [the entry points] ----------------------------------------------------------

EngineModules Engine_Modules() {
    return EngineModules(kModules);
}

void Engine_InstallHooks() {
    Modules_Install(Engine_Modules());
}
