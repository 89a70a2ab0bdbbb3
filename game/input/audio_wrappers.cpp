// The game's wrappers over the audio built-ins. Callers pass a sound's name
// beside its index; only the index (its place in the data file's sound
// table) counts. The "_id" forms take a playing-sound id; the gain wrapper
// of an id changes the gain at once (time 0).
#include "engine/script/stack_trace.h"
#include "game/game_support.h"

using namespace gamesupport;

// Forwards the first three arguments in order, which the built-in reads as sound index, priority
// and loop flag; anything a caller adds after them is not passed on. The answer is the id of the
// playback just started, and that id, not the index, is what the "_id" wrappers below expect, so a
// caller that wants to control this one playback has to keep it.
RValue* vtl_Script_audio_play_sound_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                      RValue** args) {
    // The scope object has a name so that it lives until the function returns and spans the
    // built-in call; an unnamed temporary would be destroyed at the end of this line.
    StackTraceScope frame(__func__);
    return PassArgs<0, 1, 2>(bf::audio_play_sound, self, other, result, argc, args);
}
// Given a sound index, the built-in answers true while at least one instance of that sound plays,
// so this form cannot tell two overlapping playbacks apart.
RValue* vtl_Script_audio_is_playing_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                      RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::audio_is_playing, self, other, result, argc, args);
}
// Makes the same call as the index form: audio_is_playing itself accepts either an index or an
// instance id, so the two wrappers differ only in what callers hand them.
RValue* vtl_Script_audio_is_playing_id_2(CInstance* self, CInstance* other, RValue* result,
                                         int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::audio_is_playing, self, other, result, argc, args);
}
// The fade time in milliseconds comes from the caller here: gain 0.5 with time 1000 reaches half
// volume after one second.
RValue* vtl_Script_audio_sound_gain_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                      RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<0, 1, 2>(bf::audio_sound_gain, self, other, result, argc, args);
}
RValue* vtl_Script_audio_sound_gain_id_2(CInstance* self, CInstance* other, RValue* result,
                                         int argc, RValue** args) {
    StackTraceScope frame(__func__);
    RValue ignored;
    // The call is written out because its third argument is a constant, not one of the caller's:
    // an id with gain 0.5 becomes (id, 0.5, 0), and a fade time passed by a caller is not read.
    // The built-in's answer goes to a local, so the caller sees only the 0 set below.
    CallBuiltin(bf::audio_sound_gain, self, other, ignored, Arg(argc, args, 0), Arg(argc, args, 1),
                Real(0));
    *result = Real(0);
    return result;
}
// With an index, all playing instances of the sound stop together; the id form ends a single
// playback.
RValue* vtl_Script_audio_stop_sound_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                      RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<0>(bf::audio_stop_sound, self, other, result, argc, args);
}
RValue* vtl_Script_audio_stop_sound_id_2(CInstance* self, CInstance* other, RValue* result,
                                         int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<0>(bf::audio_stop_sound, self, other, result, argc, args);
}
// Pausing keeps the playback position, so the matching resume wrapper continues from there, which
// is not possible after a stop.
RValue* vtl_Script_audio_pause_sound_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                       RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<0>(bf::audio_pause_sound, self, other, result, argc, args);
}
RValue* vtl_Script_audio_pause_sound_id_2(CInstance* self, CInstance* other, RValue* result,
                                          int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<0>(bf::audio_pause_sound, self, other, result, argc, args);
}
RValue* vtl_Script_audio_resume_sound_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<0>(bf::audio_resume_sound, self, other, result, argc, args);
}
RValue* vtl_Script_audio_resume_sound_id_2(CInstance* self, CInstance* other, RValue* result,
                                           int argc, RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<0>(bf::audio_resume_sound, self, other, result, argc, args);
}
RValue* vtl_Script_audio_is_paused_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                     RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::audio_is_paused, self, other, result, argc, args);
}
RValue* vtl_Script_audio_is_paused_id_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgs<0>(bf::audio_is_paused, self, other, result, argc, args);
}
RValue* vtl_Script_audio_master_gain_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                       RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<0>(bf::audio_master_gain, self, other, result, argc, args);
}
// The empty index list means that no caller argument reaches the built-in.
RValue* vtl_Script_audio_pause_all_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                     RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<>(bf::audio_pause_all, self, other, result, argc, args);
}
RValue* vtl_Script_audio_resume_all_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                      RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<>(bf::audio_resume_all, self, other, result, argc, args);
}
RValue* vtl_Script_audio_stop_all_2(CInstance* self, CInstance* other, RValue* result, int argc,
                                    RValue** args) {
    StackTraceScope frame(__func__);
    return PassArgsZero<>(bf::audio_stop_all, self, other, result, argc, args);
}
