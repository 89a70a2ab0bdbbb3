// The game controller's create event: the start-up values of the shared
// globals, its own variables and heart-beat timeline, the prop models and the
// textures of the props and floors, the challenge and best-time tables. It
// runs once per run, in the first room, before that room's game-start event
// (which then loads the settings file and the last save over several of
// these defaults).
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"

namespace {

// Saves carry this identifier and an import compares it, so it never
// changes between builds.
constexpr const char kValidCheck[] = "com.valmorth.tessrift";
// Missions count from 1, so the mission tables use this as their highest index and not as their
// size: a row runs to element 16 and has 17 slots. The C++ array kChallengeTimes is the exception,
// with 16 entries from 0.
constexpr int32_t kLevels = 16;
constexpr int32_t kNoWindowsCursor = -1;  // cr_none
constexpr int32_t kOsAndroid = 4;
constexpr int32_t kOsMac = 1;

// Mission challenge times alone, in seconds, for missions 1 to 16; co-op
// gets 0.7 of each, rounded halves to even.
constexpr double kChallengeTimes[kLevels] = {133, 125, 60, 150, 155, 143, 125, 127,
                                             277, 148, 76, 236, 158, 201, 229, 163};

// Selects the builtin that yields the texture. A background is found by its resource number alone,
// while a sprite also needs a sub-image.
enum class Source { Background, Sprite };
// The sign of first decides how a row is read. With -1 the global takes one texture, and a sprite
// uses image. With 0 or more the global is an array, image is ignored and the element number is
// also the sub-image: {txt_floor, Sprite, 109, 0, 8} puts sub-image 8 of sprite 109 in element 8,
// then 7 in 7, down to 0.
struct TextureTake {
    const CompiledVariableRef* global;
    Source source;
    int32_t resource;
    int32_t image;  // sprites: the sub-image
    int32_t first;  // arrays: the highest element, written down to 0; -1 for none
};

// The textures in the order they are taken: floor images and block faces
// are sub-images of one sprite each, written from the highest index down.
const TextureTake kTextures[] = {
    {&uv::txt_grass, Source::Background, 39, 0, -1},
    {&uv::txt_wood_floor, Source::Background, 35, 0, -1},
    {&uv::txt_wood_varnish, Source::Background, 36, 0, -1},
    {&uv::txt_sand, Source::Background, 38, 0, -1},
    {&uv::txt_snow, Source::Background, 16, 0, -1},
    {&uv::txt_road, Source::Sprite, 114, 0, -1},
    {&uv::txt_door, Source::Sprite, 82, 0, -1},
    {&uv::txt_floor, Source::Sprite, 109, 0, 8},
    {&uv::txt_car, Source::Sprite, 81, 0, -1},
    {&uv::txt_car_2, Source::Sprite, 81, 1, -1},
    {&uv::txt_car_3, Source::Sprite, 81, 2, -1},
    {&uv::txt_block, Source::Sprite, 78, 0, 4},
    {&uv::txt_zombie_spawner, Source::Background, 54, 0, -1},
    {&uv::txt_light_pole, Source::Background, 14, 0, -1},
    {&uv::txt_light, Source::Background, 53, 0, -1},
    {&uv::txt_tree, Source::Background, 5, 0, -1},
    {&uv::txt_plant_potted, Source::Background, 8, 0, -1},
    {&uv::txt_cactus, Source::Background, 1, 0, -1},
    {&uv::txt_brown_rock, Source::Background, 15, 0, -1},
    {&uv::txt_crate, Source::Background, 50, 0, -1},
    {&uv::txt_crate_cracked, Source::Background, 51, 0, -1},
    {&uv::txt_red_metal, Source::Background, 20, 0, -1},
    {&uv::txt_desk, Source::Background, 49, 0, -1},
    {&uv::txt_wall, Source::Background, 19, 0, -1},
    {&uv::txt_sheet_rock, Source::Background, 18, 0, -1},
    {&uv::txt_tall_grass, Source::Background, 0, 0, -1},
    {&uv::txt_paper_on_floor, Source::Background, 37, 0, -1},
    {&uv::txt_bush, Source::Background, 2, 0, -1},
    {&uv::txt_hay_pile, Source::Background, 13, 0, -1},
    {&uv::txt_crate_broken, Source::Background, 52, 0, -1},
    {&uv::txt_mushrooms, Source::Background, 6, 0, -1},
    {&uv::txt_big_leaves, Source::Background, 7, 0, -1},
    {&uv::txt_fog, Source::Background, 55, 0, -1},
    {&uv::txt_bales, Source::Background, 9, 0, -1},
    {&uv::txt_tractor, Source::Background, 56, 0, -1},
    {&uv::txt_rock_wall, Source::Background, 21, 0, -1},
    {&uv::txt_dirt, Source::Background, 41, 0, -1},
    {&uv::txt_palm_tree, Source::Background, 11, 0, -1},
    {&uv::txt_beach_umbrella, Source::Background, 47, 0, -1},
    {&uv::txt_cooler, Source::Background, 46, 0, -1},
    {&uv::txt_beach_towel_1, Source::Background, 45, 0, -1},
    {&uv::txt_beach_towel_2, Source::Background, 44, 0, -1},
    {&uv::txt_metal_crate, Source::Background, 22, 0, -1},
    {&uv::txt_terminal, Source::Background, 57, 0, -1},
    {&uv::txt_metal_mesh, Source::Sprite, 129, 0, -1},
    {&uv::txt_water_raft, Source::Background, 48, 0, -1},
    {&uv::txt_hay, Source::Background, 10, 0, -1},
    {&uv::txt_rock, Source::Background, 23, 0, -1},
    {&uv::txt_cement, Source::Background, 24, 0, -1},
    {&uv::txt_cement_painted, Source::Background, 25, 0, -1},
    {&uv::txt_grass_edge, Source::Background, 40, 0, -1},
    {&uv::txt_heli_pad, Source::Sprite, 133, 0, -1},
    {&uv::txt_snow_edge, Source::Background, 17, 0, -1},
    {&uv::txt_water, Source::Background, 42, 0, -1},
    {&uv::txt_water_edge, Source::Background, 43, 0, -1},
    {&uv::txt_pine_tree, Source::Background, 12, 0, -1},
    {&uv::txt_bush_red_fruit, Source::Background, 3, 0, -1},
    {&uv::txt_yellow_flower, Source::Background, 4, 0, -1},
    {&uv::txt_couch, Source::Background, 58, 0, -1},
};

// The floor and wall batch models, built by the floor objects of each room;
// mod_floor (nine) and mod_block (five) are arrays, written from the top.
struct BatchModel {
    const CompiledVariableRef* global;
    int32_t first;  // the highest element, or -1 for a plain global
};
const BatchModel kBatchModels[] = {
    {&uv::mod_heli_pad, -1},   {&uv::mod_grass_floor, -1},   {&uv::mod_dirt_floor, -1},
    {&uv::mod_road_floor, -1}, {&uv::mod_wood_floor, -1},    {&uv::mod_wood_varnish_floor, -1},
    {&uv::mod_sand_floor, -1}, {&uv::mod_snow_floor, -1},    {&uv::mod_floor, 8},
    {&uv::mod_block, 4},       {&uv::mod_sheet_rock, -1},    {&uv::mod_wall, -1},
    {&uv::mod_rock_wall, -1},  {&uv::mod_beach_towel_1, -1}, {&uv::mod_beach_towel_2, -1},
    {&uv::mod_metal_mesh, -1}, {&uv::mod_rock, -1},          {&uv::mod_cement, -1},
    {&uv::mod_grass_edge, -1}, {&uv::mod_snow_edge, -1},     {&uv::mod_water, -1},
    {&uv::mod_water_edge, -1},
};

// Writes one element of a global array. The index is either a plain element number or a row and
// column packed by At, so one helper serves both the texture lists and the two-row mission tables.
void SetGlobalAt(const CompiledVariableRef& ref, uint32_t index, const RValue& value) {
    Var(g_pGlobal, ref, index) = value;
}

void TakeTextures(CInstance* self, CInstance* other) {
    for (const TextureTake& t : kTextures) {
        // A plain global still needs one pass, so -1 becomes 0 and the loop runs once with k = 0.
        // That k is then not used as a sub-image: txt_car_3 takes its image, 2.
        const int32_t last = t.first < 0 ? 0 : t.first;
        // Counting down makes the first write the highest element, which gives the array its full
        // length at once instead of growing it at each step.
        for (int32_t k = last; k >= 0; --k) {
            RValue texture;
            if (t.source == Source::Background)
                CallBuiltin(bf::background_get_texture, self, other, texture,
                            RValue::Real(t.resource));
            else
                CallBuiltin(bf::sprite_get_texture, self, other, texture, RValue::Real(t.resource),
                            RValue::Real(t.first < 0 ? t.image : k));
            if (t.first < 0)
                GlobalVar(*t.global) = texture;
            else
                SetGlobalAt(*t.global, static_cast<uint32_t>(k), texture);
        }
    }
}

}  // namespace

// The step, alarm and draw events read these globals without testing that they exist, so a new
// shared global needs its first value here. Some steps depend on earlier ones: prev_fullscreen is
// filled before window_fullscreen copies it, and row 0 of time_challenges before row 1 is worked
// out from it.
void vtl_Object_obj_score_control_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    frame.SetLine(1);
    GlobalVar(uv::str_valid_check) = kValidCheck;
    // Only a prefix: the user number is appended when a save is opened, so user 1 has this text
    // followed by 1. A changed prefix would no longer find existing saves.
    GlobalVar(uv::str_save_file_name) = "Valmorth_Tessrift_Save_";
    GlobalVar(uv::str_temp_file_name) = "Valmorth_Tessrift_Temp";
    frame.SetLine(2);
    CallBuiltin(bf::vtl_release_mode, self, other, result, RValue::Real(1));
    frame.SetLine(3);
    // The begin step flips this before anything tests it, so the first step runs with 0. The first
    // end step therefore already looks for gamepads, and the glyph sprites are set in the step
    // after.
    GlobalVar(uv::odd_step) = 1;
    GlobalVar(uv::draw_distance) = 520;
    GlobalVar(uv::level_time) = 0;
    GlobalVar(uv::total_not_hits) = 0;
    GlobalVar(uv::total_gold) = 0;
    GlobalVar(uv::levels_sprite) = 23;
    GlobalVar(uv::supplies_under_attack) = 0;
    GlobalVar(uv::game_mode) = 0;
    GlobalVar(uv::difficulty) = 1;
    GlobalVar(uv::mission_complete) = 0;
    GlobalVar(uv::not_hit) = 1;
    GlobalVar(uv::wave_started) = 1;
    frame.SetLine(4);
    CallBuiltin(bf::window_get_fullscreen, self, other, result);
    // The end step compares the window with this value and saves any difference. Starting from the
    // real state keeps a full-screen start from counting as a change.
    Var(self, uv::prev_fullscreen) = result;
    GlobalVar(uv::is_spanish) = 1;
    frame.SetLine(5);
    // Polled slots run from 0 upwards, so -1 matches no pad until one gives input.
    GlobalVar(uv::latest_gp) = -1;
    // Mode 3 is pointer input. The begin step highlights a default button only in modes 0 and 1,
    // so none is forced on before a key or pad is used, and the GUI draw shows the pointer only in
    // mode 3.
    GlobalVar(uv::input_mode) = 3;
    GlobalVar(uv::has_touch) = 0;
    GlobalVar(uv::damage_multiplier) = 1.75;
    // Agrees with game_mode 0 above; each room start sets it again, to 2 in mode 2 and 1.5
    // otherwise.
    GlobalVar(uv::turret_bar_multiplier) = 1.5;
    GlobalVar(uv::ok_to_switch_to_mouse) = 0;
    frame.SetLine(6);
    // Writing [1][16] then [0][16] grows both rows to 17 zeros.
    SetGlobalAt(uv::gold, At(1, kLevels), RValue::Real(0));
    SetGlobalAt(uv::gold, At(0, kLevels), RValue::Real(0));
    SetGlobalAt(uv::not_hit_levels, At(1, kLevels), RValue::Real(0));
    SetGlobalAt(uv::not_hit_levels, At(0, kLevels), RValue::Real(0));
    frame.SetLine(7);
    // When it runs out, alarm 0 sets ok_to_switch_to_mouse to 1. Room start arms it again with the
    // same count.
    Var(self, bv::alarm, 0) = 3;
    frame.SetLine(8);
    GlobalVar(uv::previous_music) = -1;
    GlobalVar(uv::pause) = 0;
    GlobalVar(uv::map) = 1;
    frame.SetLine(9);
    CallBuiltin(bf::irandom, self, other, result, RValue::Real(2));
    const double r = Num(result);
    // irandom includes its upper bound, so r is 0, 1 or 2, giving weather 1, 0 or 2 in that order.
    GlobalVar(uv::weather) = r == 2 ? 2 : r == 1 ? 0 : 1;
    frame.SetLine(10);
    GlobalVar(uv::weatherSelected) = 3;
    GlobalVar(uv::player_died) = 0;
    GlobalVar(uv::supplies_destroyed) = 0;
    GlobalVar(uv::mouse_is_hovering) = 1;
    // The end step adds a third of this to heart_scale while the timeline runs, so the heart stays
    // at 4 until change_speed is given another value.
    Var(self, uv::change_speed) = 0;
    GlobalVar(uv::heart_scale) = 4;
    frame.SetLine(11);
    Var(self, bv::timeline_index) = res::tml_heart_rhythm;
    Var(self, bv::timeline_loop) = 1;
    Var(self, bv::timeline_running) = 1;
    // The timeline moves on by about one moment every three steps.
    Var(self, bv::timeline_speed) = 0.333;
    frame.SetLine(12);
    GlobalVar(uv::went_back) = 0;
    GlobalVar(uv::prev_room) = 0;
    GlobalVar(uv::prev_save) = -1;
    // The sway starts in the middle with sizex growing. At 0.0025 a step it reaches 1.1 after 40
    // unpaused steps; the 41st passes the limit, clamps the pair to 1.1 and 0.9 and turns the
    // direction.
    Var(self, uv::wind_up) = 1;
    GlobalVar(uv::sizex) = 1;
    GlobalVar(uv::sizey) = 1;
    frame.SetLine(13);
    // The GUI draw paints its own pointer, so the system cursor must be off or both would show.
    CallBuiltin(bf::window_set_cursor, self, other, result, RValue::Real(kNoWindowsCursor));
    frame.SetLine(14);
    CallBuiltin(bf::randomize, self, other, result);
    frame.SetLine(15);
    GlobalVar(uv::cam_rotating) = 1;
    GlobalVar(uv::touch_or_mouse) = 0;
    // The setting starts as the window is, so that the settings screen and
    // the window agree before any save has stored a choice (a fixed 1 read
    // "Fullscreen On" beside a windowed first start; the save's choice is
    // applied when its slot loads).
    GlobalVar(uv::window_fullscreen) = RValue(Var(self, uv::prev_fullscreen));
    GlobalVar(uv::gp_1) = -1;
    GlobalVar(uv::gp_2) = -1;
    SetGlobalAt(uv::gp_sprites, 1, RValue::Real(18));
    SetGlobalAt(uv::gp_sprites, 0, RValue::Real(18));
    frame.SetLine(16);
    // No model has index -1, so a global read before its room has built the batch gives a
    // recognisable "none" instead of an unset variable.
    for (const BatchModel& m : kBatchModels) {
        if (m.first < 0) {
            GlobalVar(*m.global) = -1;
            continue;
        }
        for (int32_t k = m.first; k >= 0; --k)
            SetGlobalAt(*m.global, static_cast<uint32_t>(k), RValue::Real(-1));
    }
    frame.SetLine(17);
    // Alarm 1 calls the same script after destroying the old prop models. Here none exist yet, so
    // nothing is destroyed first.
    CallScript(vtl_Script_scr_load_models, self, other, result);
    frame.SetLine(18);
    TakeTextures(self, other);
    frame.SetLine(19);
    // This event sets the names on Android only, so code for other systems cannot count on these
    // globals.
    if (Num(GetVar(self, bv::os_type)) == kOsAndroid) {
        GlobalVar(uv::str_controller_name_japan) = "Microsoft X-Box pad (Japan)";
        GlobalVar(uv::str_controller_name_v2) = "Microsoft X-Box pad v2 (US)";
        GlobalVar(uv::str_controller_name_chinese) = "Chinese-made Xbox Controller";
        GlobalVar(uv::str_controller_name_old) = "Old Xbox pad";
        GlobalVar(uv::str_controller_name_logic) = "Logic3 Controller";
        GlobalVar(uv::str_controller_name_generic) = "Generic X-Box pad";
        GlobalVar(uv::str_controller_name_interact) = "InterAct 'PowerPad Pro' X-Box pad (Germany)";
    }
    frame.SetLine(20);
    // Counted here as well as in the end step, because the begin step may poll pads before the
    // first end step has run. It polls from this number down to 0 inclusive: a last pad of 0 gives
    // 1, so slots 1 and 0 are read, and 0 still reads slot 0.
    CallScript(vtl_Script_gamepad_is_supported_2, self, other, result);
    if (Num(result) > 0.5) {
        CallScript(vtl_Script_scr_gamepad_last, self, other, result);
        GlobalVar(uv::gamepad_devices) = Num(result) + 1;
    } else {
        GlobalVar(uv::gamepad_devices) = 0;
    }
    frame.SetLine(21);
    // Sticks start disarmed: one already pushed to 0.6 at start-up moves nothing until every
    // polled stick has been back within 0.3.
    Var(self, uv::gp_axis_are_reset) = 0;
    if (Num(GetVar(self, bv::os_type)) == kOsMac) Var(self, uv::old_gamepad_count) = 0;
    frame.SetLine(22);
    Var(self, uv::held_right, 0) = 0;
    Var(self, uv::held_left, 0) = 0;
    Var(self, uv::held_size) = 1;
    frame.SetLine(23);
    // Mission m takes entry m - 1: mission 1 gets 133 and mission 16 gets 163.
    for (int32_t m = kLevels; m >= 1; --m)
        SetGlobalAt(uv::time_challenges, At(0, m), RValue::Real(kChallengeTimes[m - 1]));
    // Reads row 0 back, so it must follow the loop above. Mission 1 gives 133 * 0.7 = 93.1, stored
    // as 93; mission 2 gives 87.5, which goes to the even 88; mission 5 gives 108.5, which goes to
    // 108.
    for (int32_t m = kLevels; m >= 1; --m) {
        const RValue solo = Var(g_pGlobal, uv::time_challenges, At(0, m));
        CallBuiltin(bf::round, self, other, result, RValue::Real(Num(solo) * 0.7));
        SetGlobalAt(uv::time_challenges, At(1, m), result);
    }
    frame.SetLine(24);
    // A time cannot be negative, so -1 keeps a mission without a best time distinct from a time of
    // 0.
    for (int32_t row = 1; row >= 0; --row)
        for (int32_t m = kLevels; m >= 1; --m)
            SetGlobalAt(uv::best_times, At(row, m), RValue::Real(-1));
}
