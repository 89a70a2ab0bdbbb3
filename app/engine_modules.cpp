// Sections: [the table] [the entry points]
//
// Start-up steps run top to bottom before the data file is read; shutdown
// steps run top to bottom once the game has ended. Rows that only shut down
// follow the order the shutdown needs: the collector releases objects while
// their instances still exist; live rooms go before the instances they list,
// instances before the object definitions they point at, and the data image
// and the loader's records last among the game's tables.
//
// Each row also names the record(s) the module keeps its state in and the
// reset that puts them back as a fresh process has them; Modules_Reset runs
// every shutdown step, then every reset, so a module whose shutdown already
// leaves its records fresh needs no reset. A module with state no other step
// clears gets a row here, even with nothing else to do: that row is what
// starts the next game (the runner's restart, the runner program's end, each
// test's game) clean.
#include "app/engine_modules.h"

#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_install.h"
#include "engine/audio/audio_sync_groups.h"
#include "engine/audio/legacy_sound.h"
#include "engine/audio/sound_system.h"
#include "engine/builtins/action/action_builtins.h"
#include "engine/builtins/constants/builtin_constants.h"
#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/builtins/misc/date_time.h"
#include "engine/builtins/misc/misc_builtins.h"
#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/builtins/common/builtins_install.h"
#include "engine/builtins/d3d/d3d_builtins.h"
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
#include "engine/data/vector_draw.h"
#include "engine/effects/effects_install.h"
#include "engine/effects/motion_planning.h"
#include "engine/effects/particles.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/effects/skeleton/skeleton_module.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/graphics_install.h"
#include "engine/graphics/lights.h"
#include "engine/graphics/model_3d.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/primitives_3d.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/graphics/view_table.h"
#include "engine/graphics/window_state.h"
#include "engine/net/debugger_hooks.h"
#include "engine/net/extension_packages.h"
#include "engine/net/external_library.h"
#include "engine/net/net_install.h"
#include "engine/net/socket_table.h"
#include "engine/net/steam/steam.h"
#include "engine/objrt/js_runtime.h"
#include "engine/objrt/objrt_install.h"
#include "engine/room/collision_index.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_install.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/room/window_mapping.h"
#include "engine/run/dialog_requests.h"
#include "engine/run/frame_loop.h"
#include "engine/run/game_save.h"
#include "engine/run/gestures.h"
#include "engine/run/high_score.h"
#include "engine/run/input_state.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/run/profiler.h"
#include "engine/run/room_switch.h"
#include "engine/run/run_install.h"
#include "engine/run/run_state.h"
#include "engine/runtime/bounds_checking.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/crc32.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_install.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/timing.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/code.h"
#include "engine/script/constants.h"
#include "engine/script/error_report.h"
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
#include "engine/shell/window_delegate.h"
#include "engine/support/async_requests.h"
#include "engine/support/buffer_async.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_handles.h"
#include "engine/support/language.h"
#include "engine/support/save_area.h"

// [the table] -----------------------------------------------------------------

namespace {

// name, install, start-up, shutdown, state record(s), reset
const EngineModule kModules[] = {
    {"input", nullptr, nullptr, IO_End, "Input", IO_Reset},
    {"gamepads", nullptr, nullptr, GamepadQuitM, "GamepadLayer GamepadMappings", nullptr},
    {"sound hardware", nullptr, nullptr, SND_Quit, "SoundEngine OggAudio ALLibrary AudioRecording",
     nullptr},
    {"profiler dump", nullptr, nullptr, Profiler_FinalDump, "", nullptr},
    {"log console", Runtime_Install, nullptr, nullptr, "g_console Routing", Console_Reset},
    {"command line", nullptr, nullptr, nullptr, "g_commandLine", CommandLine_ResetAll},
    {"error reports", nullptr, nullptr, nullptr, "g_errors", Error_Reset},
    // Not reset: the policy (end the process, or record) is the host's, and
    // a launched game's mark is what its restart reads.
    {"runtime errors", nullptr, nullptr, nullptr, "RuntimeErrors", nullptr},
    // Handed in and released by the program (Engine_ReleasePlatform).
    {"platform services", nullptr, nullptr, nullptr, "Engine", nullptr},
    {"embedded images", nullptr, EmbeddedImages_InitRunnerTable, nullptr, "", nullptr},
    {"timing", nullptr, Timing_Init, nullptr, "g_timing", Timing_Reset},
    {"bounds checking", nullptr, BoundsChecking_Reset, nullptr, "BoundsChecking",
     BoundsChecking_Reset},
    {"crc", nullptr, Crc32_BuildTable, nullptr, "Crc32Carryless", nullptr},
    {"primitive drawing", nullptr, GR_Init_Circle_Table, nullptr, "CircleTable UserPrimitive",
     nullptr},
    {"surface pixels", Graphics_Install, nullptr, nullptr, "", nullptr},
    {"script execution", Script_Install, nullptr, nullptr,
     "VMState VMTables ArgumentState EventState RunningRoom StackTrace ArrayErrorInfo", nullptr},
    {"values", nullptr, nullptr, nullptr, "ValueSettings", ValueSettings_Reset},
    {"script objects", JS_Install, nullptr, JS_ResetRuntime, "JSRuntime JSHandlerSearch", nullptr},
    {"gestures", nullptr, nullptr, Gesture_FreeAll, "Gestures", nullptr},
    {"collector", nullptr, nullptr, GC_FreeAll, "ScriptObjects GCRoots", nullptr},
    {"ds", nullptr, DS_Init, DS_FreeAll, "Ds", nullptr},
    {"collector generations", nullptr, GC_NumberGenerations, GC_ResetGenerationsAtGameEnd, "",
     nullptr},
    {"os functions", Shell_Install, nullptr, OSFunctions_Quit, "OSFunctions AchievementCache",
     OSFunctions_Reset},
    // The download and the URL opener's program stay: tests set the opener.
    {"shell", nullptr, nullptr, nullptr,
     "RunnerKeys ShellEvents ShellPanels EntryPanel WindowMessage DevDownload UrlOpener",
     Shell_Reset},
    {"window", nullptr, nullptr, nullptr, "WindowDelegate", WindowDelegate_Reset},
    {"networking", Net_Install, nullptr, Network_Shutdown, "Network NetworkEvents Rely", nullptr},
    {"external libraries", nullptr, nullptr, nullptr, "ExternalFunctions", External_Reset},
    {"remote debugger", nullptr, nullptr, Debug_Reset, "Debugger VMDebug", Debug_Reset},
    {"extension packages", nullptr, nullptr, Extension_Reset, "Extensions", Extension_Reset},
    {"dialog requests", nullptr, nullptr, InputQuery_Reset, "DialogRequests", InputQuery_Reset},
    {"async requests", nullptr, nullptr, AsyncRequest_FreeAll, "AsyncRequests", nullptr},
    {"async buffer groups", nullptr, nullptr, BufferAsync_Reset, "BufferAsync", BufferAsync_Reset},
    {"steam", nullptr, nullptr, Steam_Shutdown,
     "Steam SteamFriends SteamLeaderboards SteamRemoteStorage SteamUGC SteamUserStats", nullptr},
    {"save area", nullptr, SaveArea_ClearPartialWrites, nullptr, "", nullptr},
    {"high scores", nullptr, HighScore_Init, HighScore_Save, "HighScores", nullptr},
    {"constants", nullptr, RegisterBuiltinConstants, ClearConstants,
     "g_constants ConstantAssetFinders", nullptr},
    {"window views", nullptr, GR_Window_Reset_Views, nullptr, "ViewTable", GR_Window_Reset_Views},
    {"built-in functions", Builtins_Install, nullptr, FreeBuiltinFunctions,
     "BuiltinFunctions BuiltinFamilies BuiltinArgTexts", nullptr},
    {"interaction built-ins", nullptr, nullptr, nullptr, "InteractionFamily",
     InteractionFamily_Reset},
    {"date built-ins", nullptr, nullptr, nullptr, "DateState", Date_Reset},
    {"debug built-ins", nullptr, nullptr, nullptr, "MiscDebug", MiscDebug_Reset},
    {"3D transforms", nullptr, nullptr, nullptr, "g_stack g_level", D3DMatrixStack_Reset},
    {"3D frustum", nullptr, nullptr, nullptr, "g_frustum", D3DFrustum_Reset},
    {"3D lights", nullptr, nullptr, nullptr, "g_lights", D3DLights_Reset},
    {"action particles", nullptr, nullptr, nullptr, "ActionParticles", ActionParticles_Reset},
    {"motion planning", nullptr, nullptr, Motion_FreeAll, "Motion", nullptr},
    {"rooms", Room_Install, nullptr, Room_Shutdown, "RunRooms", nullptr},
    {"live rooms", nullptr, nullptr, RunRooms_FreeAll, "", nullptr},
    {"game load queue", nullptr, nullptr, GameLoad_ClearQueue, "GameLoadQueue", nullptr},
    {"instances", nullptr, nullptr, CInstance::DeleteAll, "Instances Activation", nullptr},
    {"collision index", nullptr, nullptr, Collision_Free, "CollisionIndex", nullptr},
    {"carried instances", nullptr, nullptr, Run_FreeCarriedInstances, "g_carried", nullptr},
    {"instance queues", Run_Install, RunQueues_Clear, RunQueues_Clear, "RunQueues", nullptr},
    {"event lists", nullptr, nullptr, Object_FreeEventLists, "", nullptr},
    {"objects", nullptr, nullptr, Object_FreeAll, "g_objects ObjectHandlers", nullptr},
    {"particles", Effects_Install, Particle_InitAll, Particle_FreeAll, "Particles ParticleShapes",
     nullptr},
    {"physics", nullptr, Physics_Startup, Physics_Shutdown,
     "PhysicsFixtures PhysicsJoints PhysicsAssert", nullptr},
    {"skeletons", Skeleton_Install, nullptr, Skeleton_Reset, "Skeletons", Skeleton_Reset},
    {"run state", nullptr, RunState_Init, nullptr, "RunState", RunState_Reset},
    {"runner", nullptr, nullptr, nullptr, "g_runner", Runner_Reset},
    {"frame loop", nullptr, FrameLoop_Init, nullptr, "FrameLoop", FrameLoop_Reset},
    {"built-in variables", nullptr, InitBuiltinVariables, nullptr, "BuiltinVariables", nullptr},
    {"paths", nullptr, Path_Init, Path_FreeAll, "g_paths", nullptr},
    {"cameras", nullptr, GR_Camera_Register_Builtins, CameraManager_FreeAll, "CameraManager",
     nullptr},
    {"sprites", nullptr, nullptr, Sprite_Free, "Sprites", nullptr},
    {"vertex buffers", nullptr, nullptr, VertexBuffer_FreeAll, "VertexBuffers VertexCursor",
     nullptr},
    {"3D models", nullptr, nullptr, D3DModel_FreeAll, "D3DModels", nullptr},
    {"vertex formats", nullptr, nullptr, VertexFormat_Free_All, "VertexFormats", nullptr},
    {"device objects", nullptr, nullptr, GR_D3D_FreeDeviceObjects, "", nullptr},
    {"backgrounds", nullptr, nullptr, Background_DeleteAll, "g_backgrounds", nullptr},
    {"textures", nullptr, nullptr, GR_Texture_FreeAll, "TextureTable PngState", nullptr},
    {"scripts", nullptr, nullptr, Script_FreeAll, "g_scripts ScriptSlots ScriptCurrentArguments",
     nullptr},
    {"variable names", nullptr, nullptr, Variable_FreeAll, "VariableSlots VariableAccess", nullptr},
    {"fonts", nullptr, nullptr, Font_FreeAll, "g_fonts", nullptr},
    {"text drawing", nullptr, nullptr, GR_Text_Free, "TextState DrawColour", nullptr},
    {"code", nullptr, nullptr, Code_FreeTable, "g_code", nullptr},
    {"binary files", nullptr, nullptr, FileBin_CloseAll, "FileHandles", nullptr},
    {"text files", nullptr, nullptr, FileText_CloseAll, "", nullptr},
    {"file listing and INI", nullptr, nullptr, FileFamily_Free, "", nullptr},
    {"timelines", nullptr, nullptr, TimeLine_FreeAll, "", nullptr},
    {"global object", nullptr, nullptr, GlobalObject_Release, "g_globalGeneration", nullptr},
    // After every owner of plain objects has released them.
    {"object pool", nullptr, nullptr, ZKObjectBase::FreePool, "", nullptr},
    {"languages", nullptr, nullptr, Language_Free, "Languages", nullptr},
    {"data image", nullptr, nullptr, DataImage_Release, "", nullptr},
    {"data loader", Data_Install, nullptr, LoadGame_Free, "g_load g_header g_walk g_options g_mac",
     Data_Reset},
    {"sounds", nullptr, nullptr, Sound_Free, "LegacySound", nullptr},
    {"sound assets", nullptr, nullptr, SoundAssets_Clear, "g_sounds", nullptr},
    {"audio assets", Audio_Install, nullptr, Audio_Free,
     "AudioAssets AudioMadeSounds AudioEmitters AudioGroups", nullptr},
    {"audio sync groups", nullptr, nullptr, nullptr, "AudioSyncGroups", AudioSyncGroups_Reset},
    {"profiler", nullptr, nullptr, Profiler_Free, "Profiler ProfilerMarkers", nullptr},
    {"graphics device", nullptr, nullptr, GR_D3D_Shutdown,
     "GraphicsDevice GLCaps GLRenderState MatrixState Viewport WindowClear Batch Surfaces "
     "Shaders GLTextures ShaderAssets RenderStateManager",
     GR_Device_Reset},
    {"lights", nullptr, nullptr, nullptr, "Shaders.lights", GR_Light_Reset},
    {"window state", nullptr, nullptr, nullptr, "WindowState", GR_Window_ResetState},
    {"display", nullptr, nullptr, nullptr, "DisplayState", DisplayState_Reset},
    {"view input", nullptr, nullptr, nullptr, "ViewInput", ViewInput_Reset},
    {"gl view", nullptr, nullptr, nullptr, "GLView", GR_Display_Reset},
    {"render front end", nullptr, nullptr, nullptr, "RenderFrontEnd", RenderFrontEnd_Reset},
    {"3D primitives", nullptr, nullptr, nullptr, "Primitive3D", GR_3D_Primitive_Reset},
    {"vector drawing", nullptr, nullptr, nullptr, "VectorDraw", VectorDraw_Reset},
    {"debug overlay", nullptr, nullptr, nullptr, "DebugOverlay", DebugOverlay_Reset},
    {"room drawing", nullptr, nullptr, nullptr, "RoomDraw", RoomDraw_Reset},
    {"window mapping", nullptr, nullptr, nullptr, "WindowMapping", WindowMapping_Reset},
    {"buffers", nullptr, nullptr, FreeAllBuffers, "Buffers", nullptr},
};

}  // namespace

// [the entry points] ----------------------------------------------------------

EngineModules Engine_Modules() {
    // The table is a constant with static storage, so whatever the returned value refers to stays
    // valid for the whole process, and every call describes the same rows in the same order. That
    // matters because the callers ask separately: Engine_InstallHooks for the install steps,
    // Runner_Main for the configuration it gives the runner, and Finish for the reset. A row
    // added, moved or removed changes all of them at once. A null entry in a row means the module
    // has no step of that kind, so no column can be assumed filled.
    return EngineModules(kModules);
}

// Runner_Main does not make this call itself: main makes it first, and another program that runs
// Runner_Main has to do the same. Finish ends a run with Modules_Reset and does not install again,
// so a shutdown or reset step that cleared an installed hook would leave a second Runner_Main in
// the same process without it. State that belongs to one game therefore goes in a row's state
// records, with a step that clears it, and not into what an install step sets up.
void Engine_InstallHooks() {
    // Only the install column is meant here; start-up steps wait for the configuration that
    // carries this same table. At this point the options are unread and GiveEnginePlatform has
    // made no clock, video or audio back end, so an install step can connect modules but cannot
    // depend on Engine.video or on the command line. Shutdown steps face the opposite case: when
    // no game file is found, Runner_Main goes straight to Finish, so they have to cope with a
    // start-up that never ran.
    Modules_Install(Engine_Modules());
}
