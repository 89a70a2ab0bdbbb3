// The typed forms: built-ins that compiled game code calls directly, with
// native arguments and a native result, instead of through the built-in table.
// Each runs the same logic as the registered built-in of the same script name
// (without the _direct or _typed ending); unlike a call through the table, it
// does not make a table entry current, so an argument error inside it names
// whichever built-in the table last ran.
//
// Instances are passed as pointers (null where there is none); "values" are
// arrays of pointers to argument values, as compiled code holds them.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// --- Instances and the game (Game family) -----------------------------------
// The new instance's id, -1 when no instance was made; never an object value.
int32_t instance_create_direct(int32_t object, float x, float y);
// Arguments as instance_destroy's: none, target, or target and the
// perform-destroy-event flag (converted with ValueToInt32 / ValueToBool).
void instance_destroy_direct(CInstance* self, CInstance* other, int argc, RValue** values);
bool instance_exists_direct(CInstance* self, CInstance* other, int32_t target);
// distance_to_object's number into *out; false without a self (the built-in's
// result is then undefined).
bool distance_to_object_typed(CInstance* self, CInstance* other, int32_t target, double* out);
int32_t instance_number_direct(CInstance* self, CInstance* other, int32_t target);
void game_end_direct();
void game_restart_direct();

// --- Actions (Action family) ---------------------------------------------------
// Each as its action, relative as the flag stands; the first three are also
// the cores of their registered actions.
void action_move_direct(CInstance* self, const char* directions, float speed);
void action_create_object_direct(CInstance* self, int32_t object, float x, float y);
void action_create_object_motion_direct(CInstance* self, int32_t object, float x, float y,
                                        float speed, float direction);
void action_set_gravity_direct(CInstance* self, float direction, float amount);
void action_move_point_direct(CInstance* self, float x, float y, float speed);
void action_reverse_xdir_direct(CInstance* self);
void action_reverse_ydir_direct(CInstance* self);
void action_path_direct(CInstance* self, int32_t path, int32_t endAction, bool absolute,
                        float speed);
void action_linear_step_direct(CInstance* self, float x, float y, float stepSize, bool checkAll);
void action_change_object_direct(CInstance* self, int32_t object, bool perform);
void action_kill_object_direct(CInstance* self);
void action_sound_direct(int32_t sound, bool loop);
void action_end_sound_direct(int32_t sound);
void action_next_room_direct();
void action_set_alarm_direct(CInstance* self, int32_t steps, int32_t alarm);
void action_end_game_direct();
void action_restart_game_direct();
bool action_if_number_direct(int32_t object, double number, int32_t operation);
bool action_if_variable_direct(const RValue* a, const RValue* b, int32_t operation);
void action_fullscreen_direct(int32_t mode);
void action_set_relative_direct(bool relative);

// --- Input (Interaction family) ------------------------------------------------
bool keyboard_check_typed(int32_t key);

// --- Events (Misc family) ------------------------------------------------------
void event_inherited_direct(CInstance* self, CInstance* other);
void event_user_direct(CInstance* self, CInstance* other, int32_t n);

// --- Drawing (Graphic family) --------------------------------------------------
// A negative sub-image draws the instance's current image index.
void draw_self_direct(CInstance* instance);
void draw_sprite_direct(CInstance* instance, int32_t sprite, int32_t subimg, float x, float y);
void draw_sprite_ext_direct(CInstance* instance, int32_t sprite, int32_t subimg, float x, float y,
                            float xscale, float yscale, float rotation, int32_t colour,
                            float alpha);
void draw_set_font_direct(int32_t font);
void draw_set_halign_direct(int32_t halign);
void draw_set_valign_direct(int32_t valign);
int32_t make_colour_rgb_direct(int32_t red, int32_t green, int32_t blue);

// shader_set_direct and shader_reset_direct are with the shader assets
// (engine/graphics/shader_assets.h).

// --- Maths and random numbers (Math family) ------------------------------------
double random_direct(double upper);
int32_t irandom_direct(int32_t n);
double abs_direct(double x);
double sign_direct(double x);
double cos_direct(double radians);
double degtorad_direct(double degrees);
// The smallest / largest of the values, written into result, which is
// returned.
RValue* min_direct(RValue* result, int argc, RValue** values);
RValue* max_direct(RValue* result, int argc, RValue** values);
float point_direction_direct(float x1, float y1, float x2, float y2);
float lengthdir_x_direct(float length, float direction);
float lengthdir_y_direct(float length, float direction);
