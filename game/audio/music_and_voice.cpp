// Music tracks, the three volumes and the stopping of voice lines. Index
//   - scr_play_music / scr_stop_music: eight looping tracks, never the one
//     started last twice in a row;
//   - scr_set_effects_gain, scr_set_music_gain, scr_set_voice_gain: each
//     sound of a group at volume x its factor, in the group's fixed order;
//   - scr_dialog_stop: the selected language's lines that may still play.
// Sounds are reached through the audio wrapper scripts only, each call
// carrying the sound's name beside its index.
#include <cmath>

#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

// Passes game audio requests to the wrapper scripts by walking fixed tables of sounds. The gain
// setters hand one volume and one table to SetGains, which makes a wrapper call for each row. The
// music scripts work on the part of kMusic that follows its first row, and share the global
// previous_music, which playing reads and writes and stopping leaves alone. The dialog script
// reads four globals, picks one language's stop table and tests each row's When against them. Each
// entry script ends through Done, so its caller gets a real 0.
struct Sound {
    int32_t index;
    const char* name;
    double factor;
};

// Tolerance for treating two reals as equal: the drawn track against previous_music, and game_mode
// against 0.
constexpr double kEpsilon = 1e-10;
// Both the upper bound of the random draw and the number of rows read from kTrackSounds, so it
// must match the rows of kMusic after the first. A new track needs a new row and a higher count
// together.
constexpr int32_t kTracks = 8;
// The row order matters: the heart beat must stay first, because kTrackSounds skips exactly one
// row. It takes the music volume like the others but is neither drawn as a track nor stopped by
// scr_stop_music.
constexpr Sound kMusic[] = {
    {45, "snd_heart_beat", 1}, {46, "snd_music_1", 1}, {47, "snd_music_2", 1},
    {48, "snd_music_3", 1},    {49, "snd_music_4", 1}, {50, "snd_music_5", 1},
    {51, "snd_music_6", 1},    {52, "snd_music_7", 1}, {53, "snd_music_8", 1}};
// Track numbers start at 1 and this pointer at the second row of kMusic, so track 1 is sound 46
// and track 8 is sound 53.
const Sound* const kTrackSounds = kMusic + 1;  // track k is kTrackSounds[k - 1]

// Rows are in call order, not index order, so sorting them by index would change the sequence of
// gain calls. The factor scales a sound against the group volume: at volume 0.5, snd_squish is set
// to 0.4 and snd_spider_web to 0.5.
constexpr Sound kEffects[] = {{71, "snd_squish", 0.8},
                              {72, "snd_spider_web", 1},
                              {73, "snd_zombie_attack_1", 1},
                              {74, "snd_zombie_attack_2", 1},
                              {75, "snd_zombie_attack_3", 1},
                              {76, "snd_zombie_attack_4", 1},
                              {54, "snd_saw", 1},
                              {55, "snd_mini_gun", 0.405},
                              {56, "snd_shoty", 0.735},
                              {57, "snd_gun", 0.35},
                              {60, "snd_smg", 0.87},
                              {61, "snd_smg_2", 0.87},
                              {58, "snd_pickup", 0.9},
                              {59, "snd_turret", 0.9},
                              {62, "snd_door", 0.6},
                              {63, "snd_hit", 1},
                              {64, "snd_crate", 1},
                              {68, "snd_supplies_smash", 1},
                              {69, "snd_supplies_smash_2", 1},
                              {70, "snd_supplies_smash_3", 1},
                              {65, "snd_health_pack", 1},
                              {77, "snd_zombies_1", 1},
                              {78, "snd_zombies_2", 1},
                              {79, "snd_zombies_3", 1},
                              {80, "snd_zombies_4", 1},
                              {66, "snd_gold_skull", 1},
                              {67, "snd_gong", 1},
                              {84, "snd_jukebox", 1},
                              {81, "snd_key_1", 1},
                              {82, "snd_key_2", 1},
                              {83, "snd_key_fail", 1}};

// English lines, then Spanish, in the order the voice volume sets them.
constexpr Sound kVoices[] = {{0, "snd_en_nuke", 1},
                             {1, "snd_en_one_shot_kill", 1},
                             {2, "snd_en_penetration", 1},
                             {6, "snd_en_saw", 1},
                             {7, "snd_en_assault_rifle", 1},
                             {8, "snd_en_pistols", 1},
                             {10, "snd_en_smg", 1},
                             {9, "snd_en_shotgun", 1},
                             {16, "snd_en_health_pickup", 1},
                             {17, "snd_en_turret_unlock", 1},
                             {18, "snd_en_turret_placed", 1},
                             {28, "snd_en_game_intro", 1},
                             {30, "snd_en_onslaught", 1},
                             {32, "snd_en_survival", 1},
                             {31, "snd_en_defence", 1},
                             {29, "snd_en_missions", 1},
                             {34, "snd_en_company", 1},
                             {19, "snd_en_gameover_1", 1},
                             {20, "snd_en_gameover_2", 1},
                             {21, "snd_en_gameover_3", 1},
                             {33, "snd_en_co_op", 1},
                             {35, "snd_en_mission_complete", 1},
                             {36, "snd_en_objective_complete", 1},
                             {37, "snd_es_company", 1},
                             {3, "snd_es_nuke", 1},
                             {4, "snd_es_one_shot_kill", 1},
                             {39, "snd_es_onslaught", 1},
                             {40, "snd_es_survival", 1},
                             {38, "snd_es_missions", 1},
                             {41, "snd_es_defence", 1},
                             {42, "snd_es_co_op", 1},
                             {22, "snd_es_health_pickup", 1},
                             {23, "snd_es_turret_unlock", 1},
                             {24, "snd_es_turret_placed", 1},
                             {25, "snd_es_gameover_1", 1},
                             {26, "snd_es_gameover_2", 1},
                             {27, "snd_es_gameover_3", 1},
                             {5, "snd_es_penetration", 1},
                             {11, "snd_es_saw", 1},
                             {12, "snd_es_assault_rifle", 1},
                             {13, "snd_es_pistols", 1},
                             {14, "snd_es_shotgun", 1},
                             {15, "snd_es_smg", 1},
                             {43, "snd_es_mission_complete", 1},
                             {44, "snd_es_objective_complete", 1}};

// When a voice line is stopped: in menu rooms only, in menus by game mode,
// in play and menus by mode or co-op, or always.
enum class When { Menu, MenuMissions, MenuOtherModes, OtherModes, Alone, Always };

// A row of a stop table: the sound's index and name as the wrapper wants them, and the condition
// that scr_dialog_stop evaluates for it.
struct Stop {
    int32_t index;
    const char* name;
    When when;
};

// Tried from top to bottom when is_spanish is set. A line without a row here is not stopped by
// scr_dialog_stop, whatever the mode, so a new Spanish line needs a row here as well as one in
// kVoices for its volume.
constexpr Stop kSpanishStops[] = {{37, "snd_es_company", When::Menu},
                                  {39, "snd_es_onslaught", When::Menu},
                                  {40, "snd_es_survival", When::Menu},
                                  {42, "snd_es_co_op", When::Menu},
                                  {25, "snd_es_gameover_1", When::Menu},
                                  {26, "snd_es_gameover_2", When::Menu},
                                  {27, "snd_es_gameover_3", When::Menu},
                                  {43, "snd_es_mission_complete", When::MenuMissions},
                                  {44, "snd_es_objective_complete", When::MenuOtherModes},
                                  {3, "snd_es_nuke", When::OtherModes},
                                  {4, "snd_es_one_shot_kill", When::Always},
                                  {22, "snd_es_health_pickup", When::Alone},
                                  {23, "snd_es_turret_unlock", When::Always},
                                  {24, "snd_es_turret_placed", When::Always},
                                  {5, "snd_es_penetration", When::Always},
                                  {11, "snd_es_saw", When::Always},
                                  {12, "snd_es_assault_rifle", When::Always},
                                  {13, "snd_es_pistols", When::Always},
                                  {14, "snd_es_shotgun", When::Always},
                                  {15, "snd_es_smg", When::Always}};

// The counterpart for when is_spanish is not set. Its order differs from the Spanish table's, so
// the two can't be paired row by row; match them by name when changing a condition in both.
constexpr Stop kEnglishStops[] = {{28, "snd_en_game_intro", When::Menu},
                                  {30, "snd_en_onslaught", When::Menu},
                                  {32, "snd_en_survival", When::Menu},
                                  {34, "snd_en_company", When::Menu},
                                  {19, "snd_en_gameover_1", When::Menu},
                                  {20, "snd_en_gameover_2", When::Menu},
                                  {21, "snd_en_gameover_3", When::Menu},
                                  {33, "snd_en_co_op", When::Menu},
                                  {35, "snd_en_mission_complete", When::MenuMissions},
                                  {36, "snd_en_objective_complete", When::MenuOtherModes},
                                  {1, "snd_en_one_shot_kill", When::Always},
                                  {0, "snd_en_nuke", When::OtherModes},
                                  {2, "snd_en_penetration", When::Always},
                                  {6, "snd_en_saw", When::Always},
                                  {7, "snd_en_assault_rifle", When::Always},
                                  {8, "snd_en_pistols", When::Always},
                                  {10, "snd_en_smg", When::Always},
                                  {9, "snd_en_shotgun", When::Always},
                                  {16, "snd_en_health_pickup", When::Alone},
                                  {17, "snd_en_turret_unlock", When::Always},
                                  {18, "snd_en_turret_placed", When::Always}};

// The wrapper's answer lands in a local value and is dropped, so callers learn nothing about
// whether the sound was playing.
void StopSound(CInstance* self, CInstance* other, int32_t index, const char* name) {
    RValue r;
    CallScript(vtl_Script_audio_stop_sound_2, self, other, r, RValue::Real(index),
               RValue::Text(name));
}

// N is deduced from the table, so rows can be added without keeping a count. This needs the array
// itself: a pointer such as kTrackSounds would not compile here.
template <size_t N>
void SetGains(CInstance* self, CInstance* other, const Sound (&group)[N], double volume) {
    // One value takes the result of every call in turn; none of them is read.
    RValue r;
    for (const Sound& s : group)
        CallScript(vtl_Script_audio_sound_gain_2, self, other, r, RValue::Real(s.index),
                   RValue::Real(s.factor == 1 ? volume : volume * s.factor), RValue::Real(0),
                   RValue::Text(s.name));
}

// Fills the caller's result with a real 0 and returns that same pointer, so a script can end with
// a single return statement.
RValue* Done(RValue* result) {
    *result = RValue::Real(0);
    return result;
}

}  // namespace

// Draws a track, plays it and remembers its number. It makes no stop call itself, so a caller that
// wants the earlier track silent has to run scr_stop_music first.
RValue* vtl_Script_scr_play_music(CInstance* self, CInstance* other, RValue* result, int,
                                  RValue**) {
    StackTraceScope frame(__func__);
    int32_t track = 0;
    RValue r;
    // Redrawn until it differs from the track started last; -1 (nothing
    // started yet) takes the first draw.
    do {
        frame.SetLine(1);
        const double n = Num(CallBuiltin(bf::random, self, other, r, RValue::Real(kTracks)));
        // The default covers draws of 7 and above, which the loop below leaves unmatched because
        // it ends at k = 7.
        track = kTracks;
        for (int32_t k = 1; k < kTracks; ++k)
            if (n < k) {
                // The first k above n wins, which rounds the draw up to a track number: n = 3.4
                // fails for 1, 2 and 3 and gives track 4, while n = 3 exactly also gives 4.
                track = k;
                // Leaves only the for loop; the do loop's condition then decides whether this
                // track is accepted or drawn again.
                break;
            }
    } while (std::fabs(Num(GlobalVar(uv::previous_music)) - track) <= kEpsilon);
    frame.SetLine(2);
    // Converts the track number, counted from 1, to a row counted from 0: track 4 reads row 3,
    // which is snd_music_4 with index 49.
    const Sound& s = kTrackSounds[track - 1];
    CallScript(vtl_Script_audio_play_sound_2, self, other, r, RValue::Real(s.index),
               RValue::Real(1), RValue::Real(1), RValue::Text(s.name));
    frame.SetLine(3);
    // Stores the track number from 1 to 8, not the sound index, since the redraw test compares
    // track numbers.
    GlobalVar(uv::previous_music) = track;
    return Done(result);
}

// Asks for all the tracks to be stopped rather than only previous_music. That global keeps its
// value, so the next scr_play_music still avoids the track heard before the stop.
RValue* vtl_Script_scr_stop_music(CInstance* self, CInstance* other, RValue* result, int,
                                  RValue**) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    for (int32_t k = 0; k < kTracks; ++k)
        StopSound(self, other, kTrackSounds[k].index, kTrackSounds[k].name);
    return Done(result);
}

RValue* vtl_Script_scr_set_effects_gain(CInstance* self, CInstance* other, RValue* result, int argc,
                                        RValue** args) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    // The volume is used as given, with no clamping here; with 1, snd_mini_gun gets 0.405.
    SetGains(self, other, kEffects, Num(Arg(argc, args, 0)));
    return Done(result);
}

RValue* vtl_Script_scr_set_music_gain(CInstance* self, CInstance* other, RValue* result, int argc,
                                      RValue** args) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    SetGains(self, other, kMusic, Num(Arg(argc, args, 0)));
    return Done(result);
}

RValue* vtl_Script_scr_set_voice_gain(CInstance* self, CInstance* other, RValue* result, int argc,
                                      RValue** args) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    // Both languages are set whatever is_spanish holds, so changing the language later needs no
    // second call to bring its lines to the same volume.
    SetGains(self, other, kVoices, Num(Arg(argc, args, 0)));
    return Done(result);
}

// Silences the selected language's voice lines, as far as the menu, game mode and co-op flags
// allow.
RValue* vtl_Script_scr_dialog_stop(CInstance* self, CInstance* other, RValue* result, int,
                                   RValue**) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    // The four flags are read once, before the first stop call, so every row is judged against the
    // same state.
    const bool spanish = Num(GlobalVar(uv::is_spanish)) > 0.5;
    const bool menu = Num(GlobalVar(uv::is_menu)) > 0.5;
    // Game mode 0 counts as missions here; any other value takes the other-modes branches.
    const bool missions = std::fabs(Num(GlobalVar(uv::game_mode))) <= kEpsilon;
    const bool alone = Num(GlobalVar(uv::coop)) <= 0.5;
    auto stops = [&](const Stop& s) {
        switch (s.when) {
            case When::Menu:
                return menu;
            case When::MenuMissions:
                // With the menu open and game_mode 0, the mission-complete line is stopped and the
                // objective-complete line is left alone; with game_mode 2 it is the other way
                // round.
                return menu && missions;
            case When::MenuOtherModes:
                return menu && !missions;
            case When::OtherModes:
                // The menu flag plays no part: in mode 0 the nuke line is left to finish even in a
                // menu, and in other modes it is stopped during play too.
                return !missions;
            case When::Alone:
                // In co-op the health pickup line is left playing, in menus as well.
                return alone;
            case When::Always:
                return true;
        }
        // Reached only by a value outside the enumerators; such a row is not stopped.
        return false;
    };
    frame.SetLine(2);
    // Only one table is walked, so a line of the other language that is still playing when
    // is_spanish changes is not stopped by this call.
    if (spanish) {
        for (const Stop& s : kSpanishStops)
            if (stops(s)) StopSound(self, other, s.index, s.name);
    } else {
        for (const Stop& s : kEnglishStops)
            if (stops(s)) StopSound(self, other, s.index, s.name);
    }
    return Done(result);
}
