// The legacy sound built-ins and the CD stubs. The legacy built-ins act only
// while the data file leaves the sound engine off; the three 3-D settings
// still look their sound up with the engine on. Looking a sound up reports
// "Sound does not exist." (non-fatal) for an index that names none and
// gives a known sound its legacy slot.
#include "engine/builtins/sound/sound_builtins.h"

#include "engine/audio/legacy_sound.h"
#include "engine/data/options.h"
#include "engine/data/sound_asset.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"
#include "engine/support/cd_audio.h"

namespace {

using Args = RValue*;

// Two separate reasons silence the legacy built-ins: the -noaudio switch, or a data file that uses
// the sound engine. As the test precedes the look-up, a bad index is not reported in either case.
bool LegacyOff() {
    return CommandLine_Settings().noAudio || Options_AudioEngine();
}

// The sound and its slot, or null after the report.
CSound* LookUp(Args args, int32_t* slot) {
    // The slot is written only on success. On null the caller's value stays, so callers use the
    // slot only inside the test of the returned pointer.
    CSound* s = SoundAssets_Data(GetArgInt32(args, 0));
    if (!s) {
        RaiseError("Sound does not exist.", false);
        return nullptr;
    }
    *slot = s->GetSoundId();
    return s;
}

// The shared body of sound_play and sound_loop, which differ only in the loop argument.
void Play(Args args, bool loop) {
    if (LegacyOff()) return;
    int32_t slot = -1;
    // The volume is set after the start, because it is applied to the slot that SND_Play has just
    // been given. It comes from the sound itself, so a level chosen earlier with sound_volume
    // holds for each later play.
    if (CSound* s = LookUp(args, &slot)) {
        SND_Play(s->m_fileName.c_str(), slot, loop);
        SND_SetVolume(slot, 1, s->m_volume);
    }
}

void SoundPlay(RValue&, CInstance*, CInstance*, int, Args args) {
    Play(args, false);
}
void SoundLoop(RValue&, CInstance*, CInstance*, int, Args args) {
    Play(args, true);
}
void SoundStop(RValue&, CInstance*, CInstance*, int, Args args) {
    if (LegacyOff()) return;
    int32_t slot = -1;
    // The engine call needs both the file name and the slot, so the sound pointer is kept here,
    // while fade and pan need only the slot.
    if (CSound* s = LookUp(args, &slot)) SND_Stop(s->m_fileName.c_str(), slot);
}
void SoundStopAll(RValue&, CInstance*, CInstance*, int, Args) {
    if (!LegacyOff()) SND_StopAll();
}
void SoundIsPlaying(RValue& result, CInstance*, CInstance*, int, Args args) {
    if (LegacyOff()) return;
    // The 0 is set first and serves as the answer for an unknown index. The sound is fetched
    // directly and not through LookUp, so asking about a missing sound raises no error.
    result = RValue::Real(0);
    CSound* s = SoundAssets_Data(GetArgInt32(args, 0));
    if (s) result = RValue::Real(SND_IsPlaying(s->m_fileName.c_str(), s->GetSoundId()) ? 1 : 0);
}
void SoundVolume(RValue&, CInstance*, CInstance*, int, Args args) {
    if (LegacyOff()) return;
    int32_t slot = -1;
    if (CSound* s = LookUp(args, &slot)) {
        // The new level is stored in the sound before it is applied, and this is what Play uses
        // later. Setting the volume of a silent sound therefore still matters.
        s->m_volume = GetArgReal(args, 1);
        SND_SetVolume(slot, 1, s->m_volume);
    }
}
void SoundFade(RValue&, CInstance*, CInstance*, int, Args args) {
    if (LegacyOff()) return;
    int32_t slot = -1;
    // The arguments are swapped for the call: sound_fade(s, 0.2, 500) becomes SND_SetVolume(slot,
    // 500, 0.2). The target is not stored in the sound, so after a fade from 1 to 0.2 the next
    // sound_play starts at 1 again.
    if (LookUp(args, &slot)) SND_SetVolume(slot, GetArgInt32(args, 2), GetArgReal(args, 1));
}
void SoundPan(RValue&, CInstance*, CInstance*, int, Args args) {
    if (LegacyOff()) return;
    int32_t slot = -1;
    // The pan goes to the slot only; nothing is kept in the sound, and Play does not set it again.
    if (LookUp(args, &slot)) SND_SetPan(slot, GetArgReal(args, 1));
}
// Kept so that scripts naming it still find a function. Its argument is not read, so no kind of
// value causes an error.
void SoundBackgroundTempo(RValue&, CInstance*, CInstance*, int, Args) {}
void SoundGlobalVolume(RValue&, CInstance*, CInstance*, int, Args args) {
    if (!LegacyOff()) SND_SetMasterVolume(GetArgFloat(args, 0));
}
void SoundSetSearchDirectory(RValue&, CInstance*, CInstance*, int, Args args) {
    // The text is read and dropped. The read still has a purpose: an argument of the wrong kind is
    // reported as it would be for a working built-in.
    if (!LegacyOff()) GetArgString(args, 0);
}
// Effects and 3-D settings have no effect beyond the look-up. Each is a
// built-in of its own (no name of the family shares another's function).
enum class SoundSetting {
    // The values are never examined at run time. They only serve as template arguments that make
    // otherwise equal functions distinct.
    EffectSet,
    EffectChorus,
    EffectCompressor,
    EffectEcho,
    EffectFlanger,
    EffectGargle,
    EffectEqualizer,
    EffectReverb,
    Position3D,
    Velocity3D,
    Distance3D,
    Cone3D,
};
// The parameter has no name because the body does not use it. What remains visible to a script is
// the error for an unknown sound; the further arguments, up to seven for the chorus, are not read.
template <SoundSetting>
void SoundLookUpOnly(RValue&, CInstance*, CInstance*, int, Args args) {
    if (LegacyOff()) return;
    int32_t slot = -1;
    LookUp(args, &slot);
}
// These look the sound up with the sound engine on too.
template <SoundSetting>
void Sound3DLookUp(RValue&, CInstance*, CInstance*, int, Args args) {
    // Only -noaudio is tested, not LegacyOff, and this is the whole difference from
    // SoundLookUpOnly. Velocity, distance and cone use this form; position is registered with the
    // other one.
    if (CommandLine_Settings().noAudio) return;
    int32_t slot = -1;
    LookUp(args, &slot);
}
using S = SoundSetting;

// None of the CD built-ins tests -noaudio or the sound engine, so they reach the CD layer in every
// configuration.
void CdInit(RValue&, CInstance*, CInstance*, int, Args) {
    CD_Init();
}
// The parameter is auto so that queries with different return types fit one template; the cast
// then makes a number of each, with true becoming 1.
template <auto Query>
void CdQuery(RValue& result, CInstance*, CInstance*, int, Args) {
    result = RValue::Real(static_cast<double>(Query()));
}
void CdTrackLength(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(CD_TrackLength(GetArgInt32(args, 0)));
}
void CdPlay(RValue&, CInstance*, CInstance*, int, Args args) {
    // The first argument is read into a local so that it is surely read before the second. Inside
    // one argument list C++ would leave the order open.
    const int32_t first = GetArgInt32(args, 0);
    CD_Play(first, GetArgInt32(args, 1));
}
template <void (*Command)()>
void CdCommand(RValue&, CInstance*, CInstance*, int, Args) {
    Command();
}
void CdSetPosition(RValue&, CInstance*, CInstance*, int, Args args) {
    CD_SetPosition(GetArgInt32(args, 0));
}
void CdSetTrackPosition(RValue&, CInstance*, CInstance*, int, Args args) {
    CD_SetTrackPosition(GetArgInt32(args, 0));
}
void MciCommand(RValue& result, CInstance*, CInstance*, int, Args) {
    // The argument is not read, and nothing is sent anywhere: each command gets the same text.
    result = RValue::Text("");
}

// The audio built-ins have a struct of the same name. Both sit in unnamed namespaces, so they are
// separate types and can change independently.
struct Row {
    const char* name;
    BuiltinFunction function;
    int32_t args;
    bool flag;
};

}  // namespace

void InitSoundFunctions() {
    // Each looked-up setting has its own instantiation here, even though the bodies do the same,
    // and the counts are those of the full script calls, not of the arguments that are read.
    static const Row kRows[] = {
        {"sound_play", SoundPlay, 1, false},
        {"sound_loop", SoundLoop, 1, false},
        {"sound_stop", SoundStop, 1, false},
        {"sound_stop_all", SoundStopAll, 0, false},
        {"sound_isplaying", SoundIsPlaying, 1, false},
        {"sound_volume", SoundVolume, 2, false},
        {"sound_fade", SoundFade, 3, false},
        {"sound_pan", SoundPan, 2, false},
        {"sound_background_tempo", SoundBackgroundTempo, 1, false},
        {"sound_global_volume", SoundGlobalVolume, 1, false},
        {"sound_set_search_directory", SoundSetSearchDirectory, 1, false},
        {"sound_effect_set", SoundLookUpOnly<S::EffectSet>, 2, true},
        {"sound_effect_chorus", SoundLookUpOnly<S::EffectChorus>, 8, true},
        {"sound_effect_compressor", SoundLookUpOnly<S::EffectCompressor>, 7, true},
        {"sound_effect_echo", SoundLookUpOnly<S::EffectEcho>, 6, true},
        {"sound_effect_flanger", SoundLookUpOnly<S::EffectFlanger>, 8, true},
        {"sound_effect_gargle", SoundLookUpOnly<S::EffectGargle>, 3, true},
        {"sound_effect_equalizer", SoundLookUpOnly<S::EffectEqualizer>, 4, true},
        {"sound_effect_reverb", SoundLookUpOnly<S::EffectReverb>, 5, true},
        {"sound_3d_set_sound_position", SoundLookUpOnly<S::Position3D>, 4, true},
        {"sound_3d_set_sound_velocity", Sound3DLookUp<S::Velocity3D>, 4, true},
        {"sound_3d_set_sound_distance", Sound3DLookUp<S::Distance3D>, 3, true},
        {"sound_3d_set_sound_cone", Sound3DLookUp<S::Cone3D>, 7, true},
        {"cd_init", CdInit, 0, true},
        {"cd_present", CdQuery<CD_Present>, 0, true},
        {"cd_number", CdQuery<CD_Number>, 0, true},
        {"cd_playing", CdQuery<CD_Playing>, 0, true},
        {"cd_paused", CdQuery<CD_Paused>, 0, true},
        {"cd_track", CdQuery<CD_Track>, 0, true},
        {"cd_length", CdQuery<CD_Length>, 0, true},
        {"cd_track_length", CdTrackLength, 1, true},
        {"cd_position", CdQuery<CD_Position>, 0, true},
        {"cd_track_position", CdQuery<CD_TrackPosition>, 0, true},
        {"cd_play", CdPlay, 2, true},
        {"cd_stop", CdCommand<CD_Stop>, 0, true},
        {"cd_pause", CdCommand<CD_Pause>, 0, true},
        {"cd_resume", CdCommand<CD_Resume>, 0, true},
        {"cd_set_position", CdSetPosition, 1, true},
        {"cd_set_track_position", CdSetTrackPosition, 1, true},
        {"cd_open_door", CdCommand<CD_OpenDoor>, 0, true},
        {"cd_close_door", CdCommand<CD_CloseDoor>, 0, true},
        {"MCI_command", MciCommand, 1, true},
    };
    for (const Row& r : kRows) AddBuiltinFunction(r.name, r.function, r.args, r.flag);
    // Has to stay after the loop: the audio_* names close the family's fixed order.
    RegisterAudioFunctions();
}
