// Sections: [helpers] [listener and emitters] [playing] [gains and queries]
// [groups] [made sounds and recording] [masks] [sync groups] [registration]
//
// Every audio_* built-in returns at once with -noaudio, leaving its result
// undefined (audio_stop_recording excepted); otherwise it reads its
// arguments, calls one sound-engine operation and returns its answer.
#include "engine/audio/audio_buffer_sounds.h"
#include "engine/audio/audio_controls.h"
#include "engine/audio/audio_emitters.h"
#include "engine/audio/audio_groups.h"
#include "engine/audio/audio_queries.h"
#include "engine/audio/audio_recording.h"
#include "engine/audio/audio_sync_groups.h"
#include "engine/audio/audio_voices.h"
#include "engine/builtins/sound/sound_builtins.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"

namespace {

// [helpers] -----------------------------------------------------------------------

using Args = RValue*;
// Every body gets the same signature, so its address fits the function column of kRows. The
// instances and the argument count are unnamed, so a body cannot see how many arguments came in:
// it reads fixed positions, and these must stay below the count in its row. The maybe_unused marks
// cover bodies that write no result or read no argument.
#define AUDIO_BUILTIN(name)                                                               \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, int,               \
              [[maybe_unused]] Args args)

// Tested afresh on each call and before any argument is read, so under -noaudio an argument of the
// wrong kind is never looked at.
bool Off() {
    return CommandLine_Settings().noAudio;
}
// Several of these reads often stand in one call's argument list, where C++ leaves the order of
// evaluation open. Nothing may depend on which argument is read first; a built-in that needs an
// order has to read into locals.
int32_t I(Args a, int n) {
    return GetArgInt32(a, n);
}
// Scripts hold doubles and the sound engine takes floats, so precision drops here: 0.1 arrives as
// about 0.100000001, and whole numbers are exact only up to 16777216, so 16777217 arrives as
// 16777216.
float F(Args a, int n) {
    return static_cast<float>(GetArgReal(a, n));
}
// Script numbers are doubles, which hold every 32-bit integer exactly, so indices and masks of
// that width come back unchanged. Callers turn a bool into 1 or 0 before they get here.
RValue Real(double v) {
    return RValue::Real(v);
}

// [listener and emitters] -----------------------------------------------------------

AUDIO_BUILTIN(ListenerPosition) {
    // The older form without a listener index: it is tied to listener 0, and the coordinates start
    // at argument 0. ListenerSetPosition reaches the same operation with the index in argument 0,
    // which moves the coordinates up by one.
    if (!Off()) Audio_SetListenerPosition(0, F(args, 0), F(args, 1), F(args, 2));
}
AUDIO_BUILTIN(ListenerVelocity) {
    if (!Off()) Audio_SetListenerVelocity(0, F(args, 0), F(args, 1), F(args, 2));
}
AUDIO_BUILTIN(ListenerOrientation) {
    // Six components for listener 0, passed on in script order. ListenerSetOrientation is the same
    // call with each position moved up by one to make room for the index.
    if (!Off())
        Audio_SetListenerOrientation(0, F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                                     F(args, 5));
}
AUDIO_BUILTIN(ListenerSetPosition) {
    if (!Off()) Audio_SetListenerPosition(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
AUDIO_BUILTIN(ListenerSetVelocity) {
    if (!Off()) Audio_SetListenerVelocity(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
AUDIO_BUILTIN(ListenerSetOrientation) {
    // Seven arguments in all: the index, then the six components at 1 to 6.
    if (!Off())
        Audio_SetListenerOrientation(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                                     F(args, 5), F(args, 6));
}
AUDIO_BUILTIN(ListenerGetData) {
    if (!Off()) result = Real(Audio_GetListenerData(I(args, 0)));
}
AUDIO_BUILTIN(EmitterPosition) {
    if (!Off()) Audio_SetEmitterPosition(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
AUDIO_BUILTIN(EmitterVelocity) {
    if (!Off()) Audio_SetEmitterVelocity(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
AUDIO_BUILTIN(System) {
    // There are three outcomes: undefined under -noaudio, 0 when the engine is present but not
    // enabled, and 1 when it is. A script that compares the answer with 0 must allow for the
    // undefined case.
    if (!Off()) result = Real(Audio_Enabled() ? 1 : 0);
}
AUDIO_BUILTIN(EmitterCreate) {
    // The number answered is what the other emitter built-ins expect as their argument 0.
    if (!Off()) result = Real(Audio_CreateEmitter());
}
AUDIO_BUILTIN(EmitterFree) {
    if (!Off()) Audio_FreeEmitter(I(args, 0));
}
AUDIO_BUILTIN(EmitterExists) {
    if (!Off()) result = Real(Audio_EmitterExists(I(args, 0)) ? 1 : 0);
}
AUDIO_BUILTIN(EmitterGain) {
    if (!Off()) Audio_SetEmitterGain(I(args, 0), F(args, 1));
}
AUDIO_BUILTIN(EmitterPitch) {
    if (!Off()) Audio_SetEmitterPitch(I(args, 0), F(args, 1));
}
AUDIO_BUILTIN(EmitterFalloff) {
    if (!Off()) Audio_SetEmitterFalloff(I(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
// A field of the emitter at the index; fallback for a bad index.
template <float CAudioEmitter::*Field, int Fallback>
AUDIO_BUILTIN(EmitterGet) {
    // This return leaves the result unwritten, which differs from the fallback below: the fallback
    // is for a running game whose engine is disabled or whose index finds no emitter.
    if (Off()) return;
    // Audio_Enabled is asked first, and the short circuit means that a disabled engine neither
    // reads the index nor searches for the emitter. Both failures end as a null pointer, so one
    // test below handles them.
    const CAudioEmitter* e = Audio_Enabled() ? Audio_Emitter(I(args, 0)) : nullptr;
    // The member pointer picks the field at compile time, so each getter in kRows is its own
    // function. With a bad index audio_emitter_get_pitch answers 1, because its row gives 1 as
    // Fallback, while the gain, position and velocity getters answer 0.
    result = Real(e ? e->*Field : Fallback);
}
AUDIO_BUILTIN(FalloffSetModel) {
    // No emitter index is taken, because the model is one setting for the whole engine and not a
    // property of an emitter. PlaySoundAt hands AudioEmitters.falloffModel to the engine with each
    // sound.
    if (!Off()) Audio_SetFalloffModel(I(args, 0));
}

// [playing] -------------------------------------------------------------------------

AUDIO_BUILTIN(PlaySound) {
    // Argument 2 is a flag read as an integer, and only values above 0 set it: 1 gives true, while
    // 0 and -1 give false. The other play built-ins treat their flag the same way.
    if (!Off()) result = Real(Audio_PlaySimpleSound(I(args, 0), F(args, 1), I(args, 2) > 0));
}
AUDIO_BUILTIN(PlaySoundOn) {
    // The flag comes before the float here, at positions 2 and 3, while PlaySound has the float at
    // 1 and the flag at 2. Keep the two layouts apart when changing either.
    if (!Off()) result = Real(Audio_PlaySound(I(args, 0), I(args, 1), I(args, 2) > 0, F(args, 3)));
}
AUDIO_BUILTIN(PlaySoundAt) {
    if (Off()) return;
    // The engine call takes ten values but the script gives nine. The falloff model is slipped in
    // after the six floats (arguments 1 to 6) from the shared emitter state, as it stands at the
    // moment of this call, and arguments 7 and 8 follow it.
    result = Real(Audio_PlaySoundAt(I(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                                    F(args, 5), F(args, 6), AudioEmitters.falloffModel,
                                    I(args, 7) > 0, F(args, 8)));
}
AUDIO_BUILTIN(StopSound) {
    if (!Off()) Audio_StopSound(I(args, 0));
}
AUDIO_BUILTIN(PauseSound) {
    if (!Off()) Audio_PauseSound(I(args, 0));
}
AUDIO_BUILTIN(ResumeSound) {
    if (!Off()) Audio_ResumeSound(I(args, 0));
}
AUDIO_BUILTIN(PauseAll) {
    // Neither this nor ResumeAll takes an index or writes a result, so a script learns nothing
    // about how many sounds were affected.
    if (!Off()) Audio_PauseAll();
}
AUDIO_BUILTIN(ResumeAll) {
    if (!Off()) Audio_ResumeAll();
}
AUDIO_BUILTIN(StopAll) {
    if (!Off()) Audio_StopAll(0);
}
AUDIO_BUILTIN(IsPlaying) {
    // The index is passed on as given, and the engine decides what it refers to. The bool is
    // turned into 1 or 0 because scripts get a number here.
    if (!Off()) result = Real(Audio_IsPlaying(I(args, 0)) ? 1 : 0);
}
AUDIO_BUILTIN(IsPaused) {
    if (!Off()) result = Real(Audio_IsPaused(I(args, 0)) ? 1 : 0);
}
AUDIO_BUILTIN(Exists) {
    if (!Off()) result = Real(Audio_Exists(I(args, 0)) ? 1 : 0);
}
AUDIO_BUILTIN(ChannelNum) {
    if (!Off()) Audio_ChannelNum(I(args, 0));
}
// The music built-ins of an older audio system: a line naming each.
template <const char* Line, bool Zero>
AUDIO_BUILTIN(DeprecatedMusic) {
    // Under -noaudio even the console line is left out, so a game that still calls these names
    // stays quiet.
    if (Off()) return;
    // Zero is true only for audio_music_is_playing, the one name of the group that asks a
    // question: its caller gets 0, meaning no music. The others leave the result as it was.
    if (Zero) result = Real(0);
    // The line goes through "%s" instead of serving as the format itself, so a percent sign in it
    // would be printed and not interpreted.
    ReleaseConsole.Output("%s", Line);
}
// These are named arrays because a template argument of type const char* must point to an object
// with static storage, and C++ does not accept a string literal there. The name inside each text
// has to be kept equal to its row in kRows by hand.
constexpr char kPlayMusic[] = "audio_play_music :: deprecated function\n";
constexpr char kStopMusic[] = "audio_stop_music :: deprecated function\n";
constexpr char kPauseMusic[] = "audio_pause_music :: deprecated function\n";
constexpr char kResumeMusic[] = "audio_resume_music :: deprecated function\n";
constexpr char kMusicIsPlaying[] = "audio_music_is_playing :: deprecated function\n";
constexpr char kMusicGain[] = "audio_music_gain :: deprecated function\n";

// [gains and queries] ---------------------------------------------------------------

AUDIO_BUILTIN(MasterGain) {
    // The short form for listener 0, like ListenerPosition. SetMasterGain takes the index first
    // and the gain second.
    if (!Off()) Audio_SetMasterGain(0, F(args, 0));
}
AUDIO_BUILTIN(SetMasterGain) {
    if (!Off()) Audio_SetMasterGain(I(args, 0), F(args, 1));
}
AUDIO_BUILTIN(GetMasterGain) {
    if (!Off()) result = Real(Audio_GetMasterGain(I(args, 0)));
}
AUDIO_BUILTIN(GetType) {
    if (!Off()) result = Real(Audio_GetType(I(args, 0)));
}
AUDIO_BUILTIN(SoundGain) {
    // The engine wants the last two values the other way round from the script:
    // audio_sound_gain(s, 0.5, 1000) becomes Audio_SoundGain(s, 1000, 0.5). Swapping them back
    // would still compile, since the numbers convert silently.
    if (!Off()) Audio_SoundGain(I(args, 0), I(args, 2), GetArgFloat(args, 1));
}
AUDIO_BUILTIN(SoundPitch) {
    if (!Off()) Audio_SoundPitch(I(args, 0), GetArgFloat(args, 1));
}
AUDIO_BUILTIN(SoundLength) {
    if (!Off()) result = Real(Audio_SoundLength(I(args, 0)));
}
AUDIO_BUILTIN(SoundGetGain) {
    if (!Off()) result = Real(Audio_GetSoundGain(I(args, 0)));
}
AUDIO_BUILTIN(SoundGetPitch) {
    if (!Off()) result = Real(Audio_GetSoundPitch(I(args, 0)));
}
AUDIO_BUILTIN(GetName) {
    // Answers text where its neighbours answer numbers, so RValue::Text is used here instead of
    // Real.
    if (!Off()) result = RValue::Text(Audio_GetName(I(args, 0)));
}
AUDIO_BUILTIN(SetTrackPosition) {
    // The position is read with GetArgFloat, so it reaches the engine in single precision, like
    // the gains and pitches above.
    if (!Off()) Audio_SetTrackPos(I(args, 0), GetArgFloat(args, 1));
}
AUDIO_BUILTIN(GetTrackPosition) {
    if (!Off()) result = Real(Audio_GetTrackPos(I(args, 0)));
}

// [groups] --------------------------------------------------------------------------

AUDIO_BUILTIN(GroupLoad) {
    // The answer is about starting the load, not about its end. A script follows the load itself
    // with audio_group_is_loaded and audio_group_load_progress.
    if (!Off()) result = Real(AudioGroup_StartLoad(I(args, 0)) ? 1 : 0);
}
AUDIO_BUILTIN(GroupUnload) {
    if (!Off()) result = Real(AudioGroup_Unload(I(args, 0)) ? 1 : 0);
}
AUDIO_BUILTIN(GroupIsLoaded) {
    if (!Off()) result = Real(AudioGroup_IsLoaded(I(args, 0)) ? 1 : 0);
}
AUDIO_BUILTIN(GroupLoadProgress) {
    if (!Off()) result = Real(AudioGroup_LoadProgress(I(args, 0)));
}
AUDIO_BUILTIN(GroupName) {
    if (!Off()) result = RValue::Text(AudioGroup_GetName(I(args, 0)));
}
AUDIO_BUILTIN(GroupStopAll) {
    // The engine is also asked whether it is enabled, which the other group built-ins do not do
    // here. The test comes before the read, so with a disabled engine the group index is not
    // looked at.
    if (!Off() && Audio_Enabled()) Audio_StopGroup(I(args, 0));
}
AUDIO_BUILTIN(GroupSetGain) {
    // Unlike SoundGain, this passes its arguments in script order: group, gain, then the integer.
    // Code copied from one to the other has to be reordered.
    if (!Off()) Audio_SetGroupGain(I(args, 0), GetArgFloat(args, 1), I(args, 2));
}

// [made sounds and recording] -------------------------------------------------------

AUDIO_BUILTIN(CreateBufferSound) {
    if (Off()) return;
    // All six arguments are read as 32-bit integers and passed in script order; the number
    // answered is what audio_free_buffer_sound takes back.
    result = Real(Audio_CreateBufferSound(I(args, 0), I(args, 1), I(args, 2), I(args, 3),
                                          I(args, 4), I(args, 5)));
}
AUDIO_BUILTIN(FreeBufferSound) {
    if (!Off()) result = Real(Audio_FreeBufferSound(I(args, 0)));
}
AUDIO_BUILTIN(CreatePlayQueue) {
    if (!Off()) result = Real(Audio_CreatePlayQueue(I(args, 0), I(args, 1), I(args, 2)));
}
AUDIO_BUILTIN(FreePlayQueue) {
    if (!Off()) result = Real(Audio_FreePlayQueue(I(args, 0)));
}
AUDIO_BUILTIN(QueueSound) {
    if (!Off()) result = Real(Audio_QueueSound(I(args, 0), I(args, 1), I(args, 2), I(args, 3)));
}
AUDIO_BUILTIN(CreateStream) {
    // The only built-in here that reads text. The number it answers is the handle for
    // audio_destroy_stream.
    if (!Off()) result = Real(Audio_CreateStream(GetArgString(args, 0)));
}
AUDIO_BUILTIN(DestroyStream) {
    if (!Off()) result = Real(Audio_DestroyStream(I(args, 0)));
}
AUDIO_BUILTIN(StartRecording) {
    if (!Off()) result = Real(Audio_StartRecording(I(args, 0)));
}
// Runs with -noaudio too, so a recording can always be ended.
AUDIO_BUILTIN(StopRecording) {
    // With no test in front, the argument is read and the result written on every call, so a wrong
    // kind of argument is reported even under -noaudio.
    result = Real(Audio_StopRecording(I(args, 0)));
}
AUDIO_BUILTIN(GetRecorderCount) {
    if (!Off()) result = Real(Audio_GetRecorderCount());
}
AUDIO_BUILTIN(GetRecorderInfo) {
    if (!Off()) result = Real(Audio_GetRecorderInfo(I(args, 0)));
}

// [masks] ---------------------------------------------------------------------------

AUDIO_BUILTIN(SoundGetListenerMask) {
    // Listener masks exist at three levels, for a sound, for an emitter and for the engine as a
    // whole. The first two take their target as argument 0 and the mask as argument 1;
    // SetListenerMask has no target, so its mask is argument 0.
    if (!Off()) result = Real(Audio_GetSoundListenerMask(I(args, 0)));
}
AUDIO_BUILTIN(SoundSetListenerMask) {
    if (!Off()) Audio_SetSoundListenerMask(I(args, 0), I(args, 1));
}
AUDIO_BUILTIN(EmitterGetListenerMask) {
    if (!Off()) result = Real(Audio_GetEmitterMask(I(args, 0)));
}
AUDIO_BUILTIN(EmitterSetListenerMask) {
    if (!Off()) Audio_SetEmitterMask(I(args, 0), I(args, 1));
}
AUDIO_BUILTIN(GetListenerMask) {
    if (!Off()) result = Real(Audio_GetListenerMask());
}
AUDIO_BUILTIN(SetListenerMask) {
    if (!Off()) Audio_SetListenerMask(I(args, 0));
}
AUDIO_BUILTIN(GetListenerInfo) {
    if (!Off()) result = Real(Audio_GetListenerInfo(I(args, 0)));
}
AUDIO_BUILTIN(GetListenerCount) {
    // A fixed answer that does not come from the engine. It also does not limit the index that the
    // other listener built-ins pass on.
    if (!Off()) result = Real(1);
}

// [sync groups] ---------------------------------------------------------------------

AUDIO_BUILTIN(CreateSyncGroup) {
    if (!Off()) result = Real(Audio_CreateSyncGroup(I(args, 0) > 0));
}
AUDIO_BUILTIN(PlayInSyncGroup) {
    if (!Off()) result = Real(Audio_PlayInSyncGroup(I(args, 0), I(args, 1)));
}
// The group operations that answer 0.
template <void (*Operation)(int32_t)>
AUDIO_BUILTIN(SyncGroupCommand) {
    // Operation is a template argument, so each group command in kRows becomes a separate function
    // with no table or switch at run time. It fits operations that take one group index and return
    // nothing; those with an answer of their own have their own built-ins.
    if (Off()) return;
    // Written before the argument is read and the operation runs, so the 0 is in place whatever
    // these two do.
    result = Real(0);
    Operation(I(args, 0));
}
AUDIO_BUILTIN(SyncGroupGetTrackPos) {
    if (!Off()) result = Real(Audio_SyncGroupGetTrackPos(I(args, 0)));
}
AUDIO_BUILTIN(SyncGroupIsPlaying) {
    if (!Off()) result = Real(Audio_SyncGroupIsPlaying(I(args, 0)) ? 1 : 0);
}
AUDIO_BUILTIN(Debug) {
    if (Off()) return;
    result = Real(0);
    // Any positive number is reduced to 1 and everything else to 0, so 5 switches it to 1 and -5
    // to 0.
    Audio_Debug(I(args, 0) > 0 ? 1 : 0);
}

// One registration: the script name, the function, the number of arguments, and a flag handed on
// to AddBuiltinFunction as it is. The count must be greater than the highest position the function
// reads: PlaySoundAt reads position 8 and so has 9.
struct Row {
    const char* name;
    BuiltinFunction function;
    int32_t args;
    bool flag;
};

using E = CAudioEmitter;

}  // namespace

// [registration] --------------------------------------------------------------------

void RegisterAudioFunctions() {
    // Functions and names are paired by hand, and all functions share one type, so the compiler
    // cannot notice a row that points to the wrong one. The table is static and its names are
    // literals, so the pointers given out below stay valid for the whole run.
    static const Row kRows[] = {
        {"audio_listener_position", ListenerPosition, 3, true},
        {"audio_listener_velocity", ListenerVelocity, 3, true},
        {"audio_listener_orientation", ListenerOrientation, 6, true},
        {"audio_emitter_position", EmitterPosition, 4, true},
        {"audio_emitter_velocity", EmitterVelocity, 4, true},
        {"audio_system", System, 0, true},
        {"audio_emitter_create", EmitterCreate, 0, true},
        {"audio_emitter_free", EmitterFree, 1, true},
        {"audio_play_sound", PlaySound, 3, true},
        {"audio_play_sound_on", PlaySoundOn, 4, true},
        {"audio_play_sound_at", PlaySoundAt, 9, true},
        {"audio_falloff_set_model", FalloffSetModel, 1, true},
        {"audio_stop_sound", StopSound, 1, true},
        {"audio_pause_sound", PauseSound, 1, true},
        {"audio_resume_sound", ResumeSound, 1, true},
        {"audio_pause_all", PauseAll, 0, true},
        {"audio_resume_all", ResumeAll, 0, true},
        {"audio_is_playing", IsPlaying, 1, true},
        {"audio_is_paused", IsPaused, 1, true},
        {"audio_exists", Exists, 1, true},
        {"audio_master_gain", MasterGain, 1, true},
        {"audio_emitter_exists", EmitterExists, 1, true},
        {"audio_get_type", GetType, 1, true},
        {"audio_emitter_gain", EmitterGain, 2, true},
        {"audio_emitter_pitch", EmitterPitch, 2, true},
        {"audio_emitter_falloff", EmitterFalloff, 4, true},
        {"audio_channel_num", ChannelNum, 1, true},
        {"audio_play_music", DeprecatedMusic<kPlayMusic, false>, 2, false},
        {"audio_stop_music", DeprecatedMusic<kStopMusic, false>, 0, true},
        {"audio_pause_music", DeprecatedMusic<kPauseMusic, false>, 0, true},
        {"audio_resume_music", DeprecatedMusic<kResumeMusic, false>, 0, true},
        {"audio_music_is_playing", DeprecatedMusic<kMusicIsPlaying, true>, 0, true},
        {"audio_music_gain", DeprecatedMusic<kMusicGain, false>, 2, true},
        {"audio_sound_gain", SoundGain, 3, true},
        {"audio_sound_pitch", SoundPitch, 2, true},
        {"audio_stop_all", StopAll, 0, true},
        {"audio_sound_length", SoundLength, 1, true},
        {"audio_emitter_get_gain", EmitterGet<&E::gain, 0>, 1, true},
        {"audio_emitter_get_pitch", EmitterGet<&E::pitch, 1>, 1, true},
        {"audio_emitter_get_x", EmitterGet<&E::x, 0>, 1, true},
        {"audio_emitter_get_y", EmitterGet<&E::y, 0>, 1, true},
        {"audio_emitter_get_z", EmitterGet<&E::z, 0>, 1, true},
        {"audio_emitter_get_vx", EmitterGet<&E::vx, 0>, 1, true},
        {"audio_emitter_get_vy", EmitterGet<&E::vy, 0>, 1, true},
        {"audio_emitter_get_vz", EmitterGet<&E::vz, 0>, 1, true},
        {"audio_listener_set_position", ListenerSetPosition, 4, true},
        {"audio_listener_set_velocity", ListenerSetVelocity, 4, true},
        {"audio_listener_set_orientation", ListenerSetOrientation, 7, true},
        {"audio_listener_get_data", ListenerGetData, 1, true},
        {"audio_set_master_gain", SetMasterGain, 2, true},
        {"audio_get_master_gain", GetMasterGain, 1, true},
        {"audio_sound_get_gain", SoundGetGain, 1, true},
        {"audio_sound_get_pitch", SoundGetPitch, 1, true},
        {"audio_get_name", GetName, 1, true},
        {"audio_sound_set_track_position", SetTrackPosition, 2, true},
        {"audio_sound_get_track_position", GetTrackPosition, 1, true},
        {"audio_group_load", GroupLoad, 1, false},
        {"audio_group_unload", GroupUnload, 1, false},
        {"audio_group_is_loaded", GroupIsLoaded, 1, false},
        {"audio_group_load_progress", GroupLoadProgress, 1, false},
        {"audio_group_name", GroupName, 1, false},
        {"audio_group_stop_all", GroupStopAll, 1, false},
        {"audio_group_set_gain", GroupSetGain, 3, false},
        {"audio_create_buffer_sound", CreateBufferSound, 6, false},
        {"audio_free_buffer_sound", FreeBufferSound, 1, false},
        {"audio_create_play_queue", CreatePlayQueue, 3, false},
        {"audio_free_play_queue", FreePlayQueue, 1, false},
        {"audio_queue_sound", QueueSound, 4, false},
        {"audio_start_recording", StartRecording, 1, false},
        {"audio_stop_recording", StopRecording, 1, false},
        {"audio_get_recorder_count", GetRecorderCount, 0, false},
        {"audio_get_recorder_info", GetRecorderInfo, 1, false},
        {"audio_sound_get_listener_mask", SoundGetListenerMask, 1, true},
        {"audio_sound_set_listener_mask", SoundSetListenerMask, 2, true},
        {"audio_emitter_get_listener_mask", EmitterGetListenerMask, 1, true},
        {"audio_emitter_set_listener_mask", EmitterSetListenerMask, 2, true},
        {"audio_get_listener_mask", GetListenerMask, 0, true},
        {"audio_set_listener_mask", SetListenerMask, 1, true},
        {"audio_get_listener_info", GetListenerInfo, 1, true},
        {"audio_get_listener_count", GetListenerCount, 0, true},
        {"audio_create_sync_group", CreateSyncGroup, 1, false},
        {"audio_destroy_sync_group", SyncGroupCommand<Audio_DestroySyncGroup>, 1, false},
        {"audio_play_in_sync_group", PlayInSyncGroup, 4, false},
        {"audio_start_sync_group", SyncGroupCommand<Audio_StartSyncGroup>, 1, false},
        {"audio_pause_sync_group", SyncGroupCommand<Audio_PauseSyncGroup>, 1, false},
        {"audio_resume_sync_group", SyncGroupCommand<Audio_ResumeSyncGroup>, 1, false},
        {"audio_stop_sync_group", SyncGroupCommand<Audio_StopSyncGroup>, 1, false},
        {"audio_sync_group_get_track_pos", SyncGroupGetTrackPos, 1, false},
        {"audio_sync_group_debug", SyncGroupCommand<Audio_SyncGroupDebug>, 1, false},
        {"audio_sync_group_is_playing", SyncGroupIsPlaying, 1, false},
        {"audio_create_stream", CreateStream, 1, false},
        {"audio_destroy_stream", DestroyStream, 1, false},
        {"audio_debug", Debug, 1, false},
    };
    // Rows are registered from top to bottom, so the order of the table is the order of
    // registration. A new name placed in the middle shifts every name after it.
    for (const Row& r : kRows) AddBuiltinFunction(r.name, r.function, r.args, r.flag);
}
