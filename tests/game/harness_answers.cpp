// The harness's built-in answers (see harness_answers.h).
#include "tests/game/harness_answers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/run/input_state.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"

// Puts functions of the harness in place of engine built-ins, so that a test decides what the game
// is told and can read back what it called. They share one global state, HarnessAnswers, which
// holds the call log, the window, the pads, the playing sounds and the forced random results.
// Installing resets that state and must come after the engine's built-ins are registered, since
// some answers keep the function they replace. BeginStep and EndStep bracket every step to give
// pauses and button edges their timing. Recording of rendering is a second layer, put in place on
// request, that logs a call and still runs the real function.
CHarnessAnswers HarnessAnswers;

namespace {

// A missing argument reads as 0, so the answers need not check the argument count themselves.
double ArgAt(int argc, RValue* args, int n) {
    return n < argc ? ValueToReal(&args[n]) : 0.0;
}

// Writes one line per call: the name, then each argument after a space. Sound 5 played with
// priority 10 and no loop gives "audio_play_sound 5 10 0", the form in which tests look for it.
void Log(const char* name, int argc, RValue* args) {
    std::string line = name;
    for (int i = 0; i < argc; ++i) {
        // An array (a matrix) is named, not converted: the conversion would
        // treat the borrowed argument as its own.
        if (args[i].IsArray()) {
            line += " array";
            continue;
        }
        char number[32];
        // Twelve significant digits hide binary rounding, so 0.1 is logged as 0.1. The longest
        // such number, with its leading space, takes about 20 characters and fits the buffer.
        std::snprintf(number, sizeof number, " %.12g", ValueToReal(&args[i]));
        line += number;
    }
    HarnessAnswers.calls.push_back(line);
}

// A recorder answering 0 and, for the texture getters, a handle made from
// the resource: backgrounds 1000 + b, sprites 100000 + 100 s + image.
template <int kKind>
void Record(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The position in this table is the template argument used at installation and in the
    // comparisons below (1, 2, 14, 15 and 17). A new name therefore goes at the end; one put in
    // the middle would shift the names of all that follow.
    static const char* const kNames[] = {"window_set_cursor",
                                         "background_get_texture",
                                         "sprite_get_texture",
                                         "d3d_set_lighting",
                                         "draw_background_stretched",
                                         "display_set_gui_size",
                                         "display_set_gui_maximise",
                                         "shader_set",
                                         "shader_reset",
                                         "room_set_width",
                                         "room_set_height",
                                         "room_set_view",
                                         "d3d_transform_set_identity",
                                         "draw_sprite_ext",
                                         "audio_play_sound",
                                         "audio_stop_sound",
                                         "audio_sound_gain",
                                         "audio_stop_all",
                                         "draw_text_transformed_colour",
                                         "draw_text_transformed",
                                         "draw_rectangle_colour",
                                         "d3d_transform_add_translation",
                                         "draw_healthbar",
                                         "draw_set_font",
                                         "draw_text_ext_transformed",
                                         "surface_resize",
                                         "d3d_transform_add_rotation_z",
                                         "audio_pause_all",
                                         "audio_resume_all"};
    // Catches a number past the end of the table, but not a number that stands for another name.
    static_assert(kKind < sizeof kNames / sizeof kNames[0], "a recorder without its name");
    Log(kNames[kKind], argc, args);
    double answer = 0;
    if (kKind == 1) answer = 1000 + ArgAt(argc, args, 0);
    // Sprite 3, image 2 gives 100302 and background 7 gives 1007, so a logged handle shows its
    // resource. Handles of different sprites stay apart while the image number is below 100.
    if (kKind == 2) answer = 100000 + 100 * ArgAt(argc, args, 0) + ArgAt(argc, args, 1);
    // A played sound is playing from then on (its voice id is the sound's);
    // a stop ends it.
    if (kKind == 14) {
        HarnessAnswers.playing.insert(static_cast<int32_t>(ArgAt(argc, args, 0)));
        answer = ArgAt(argc, args, 0);
    }
    // One stop ends the sound however often it was played, because the voice id is the sound's own
    // number.
    if (kKind == 15) HarnessAnswers.playing.erase(static_cast<int32_t>(ArgAt(argc, args, 0)));
    // Pausing and resuming all sounds are logged only, so a paused sound still answers that it is
    // playing.
    if (kKind == 17) HarnessAnswers.playing.clear();
    result = RValue::Real(answer);
}

void AudioIsPlaying(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue::Real(
        HarnessAnswers.playing.count(static_cast<int32_t>(ArgAt(argc, args, 0))) ? 1 : 0);
}

void WindowGetFullscreen(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(HarnessAnswers.fullScreen ? 1 : 0);
}
void WindowGetWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(HarnessAnswers.windowWidth);
}
void WindowGetHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(HarnessAnswers.windowHeight);
}
void WindowMouseGetX(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(HarnessAnswers.mouseX);
}
void WindowMouseGetY(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(HarnessAnswers.mouseY);
}
void OsIsPaused(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // BeginStep sets this value, so the answer does not change in the middle of a step by itself.
    result = RValue::Real(HarnessAnswers.paused ? 1 : 0);
}

// A slot past the pads the harness has, or one not connected, reads 0.
HarnessPad* Pad(int argc, RValue* args) {
    const double slot = ArgAt(argc, args, 0);
    // The negated comparison also turns away a slot that is not a number. padSlots is how many
    // pads the game is told of, while 12 bounds the array; a fraction is cut off, so 1.9 is slot
    // 1.
    if (!(slot >= 0) || slot >= HarnessAnswers.padSlots || slot >= 12) return nullptr;
    HarnessPad* pad = &HarnessAnswers.pads[static_cast<int>(slot)];
    // readsLeft lets a pad drop out in the middle of a step. With 2 left, two calls get the pad
    // and the third finds it disconnected; a negative count never runs down. Every query that goes
    // through here uses up a read, gamepad_is_connected included.
    if (pad->connected && pad->readsLeft == 0) pad->connected = false;
    if (pad->connected && pad->readsLeft > 0) --pad->readsLeft;
    return pad->connected ? pad : nullptr;
}
void PadSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(HarnessAnswers.padSupported ? 1 : 0);
}
void PadCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Tells the number of slots, connected or not, and uses up no read of a pad.
    result = RValue::Real(HarnessAnswers.padSlots);
}
void PadConnected(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue::Real(Pad(argc, args) ? 1 : 0);
}
void PadDescription(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const HarnessPad* pad = Pad(argc, args);
    // A pad that is not connected has an empty description.
    result = RValue::Text(pad ? pad->description.c_str() : "");
}
template <int kButtons>
void PadCountOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const HarnessPad* pad = Pad(argc, args);
    // One template serves both counts: PadCountOf<1> answers buttons and PadCountOf<0> axes, with
    // 0 for a pad that is not there.
    result = RValue::Real(!pad ? 0 : kButtons ? pad->buttonCount : pad->axisCount);
}
void PadThreshold(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The threshold is logged and changes nothing here: PadButton looks only at the set of held
    // buttons.
    Log("gamepad_set_button_threshold", argc, args);
    result = RValue::Real(0);
}
void PadAxis(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const HarnessPad* pad = Pad(argc, args);
    // Turns the engine's axis constant into a position in axes: kPadAxisLH + 2 reads axes[2]. An
    // axis outside the four reads 0.
    const int axis = static_cast<int>(ArgAt(argc, args, 1)) - kPadAxisLH;
    result = RValue::Real(pad && axis >= 0 && axis < 4 ? pad->axes[axis] : 0);
}
template <int kEdge>  // 0 held, 1 pressed, 2 released
void PadButton(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const HarnessPad* pad = Pad(argc, args);
    const int32_t button = static_cast<int32_t>(ArgAt(argc, args, 1));
    bool answer = false;
    if (pad) {
        // wasDown is the state at the end of the step before. A button put down before step 5 is
        // pressed and held in step 5 and only held in step 6; let go before step 7, it is released
        // in step 7 alone.
        const bool now = pad->down.count(button) != 0, before = pad->wasDown.count(button) != 0;
        answer = kEdge == 0 ? now : kEdge == 1 ? now && !before : !now && before;
    }
    result = RValue::Real(answer ? 1 : 0);
}

void KeyCheck(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The three keyboard answers read the engine's own input state, not HarnessAnswers, so there
    // is no separate set of keys to keep in step with it.
    result = RValue::Real(IO_KeyboardCheck(static_cast<int32_t>(ArgAt(argc, args, 0))) ? 1 : 0);
}
void KeyPressed(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue::Real(IO_KeyPressed(static_cast<int32_t>(ArgAt(argc, args, 0))) ? 1 : 0);
}
void KeyReleased(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result = RValue::Real(IO_KeyReleased(static_cast<int32_t>(ArgAt(argc, args, 0))) ? 1 : 0);
}

// The generator's own functions, kept when the forced ones replace them.
BuiltinFunction g_random = nullptr, g_irandom = nullptr, g_choose = nullptr;

void Forced(std::deque<double>& queue, BuiltinFunction real, RValue& result, CInstance* self,
            CInstance* other, int argc, RValue* args) {
    // An empty queue falls back to the real generator, so a test can force just the first few
    // results. A forced value is returned as it is, without regard to the arguments: a queued 50
    // comes back even from random(10).
    if (queue.empty()) return real(result, self, other, argc, args);
    result = RValue::Real(queue.front());
    queue.pop_front();
}
void ForcedRandom(RValue& r, CInstance* s, CInstance* o, int argc, RValue* args) {
    Forced(HarnessAnswers.forcedRandom, g_random, r, s, o, argc, args);
}
void ForcedIrandom(RValue& r, CInstance* s, CInstance* o, int argc, RValue* args) {
    Forced(HarnessAnswers.forcedIrandom, g_irandom, r, s, o, argc, args);
}
// A forced choose gives the argument at the forced position.
void ForcedChoose(RValue& r, CInstance* s, CInstance* o, int argc, RValue* args) {
    if (HarnessAnswers.forcedChoose.empty()) return g_choose(r, s, o, argc, args);
    // The queue holds positions, not values: with 1 queued, choose(10, 20, 30) gives 20. A
    // position outside the arguments gives 0 and is used up all the same.
    const int k = static_cast<int>(HarnessAnswers.forcedChoose.front());
    HarnessAnswers.forcedChoose.pop_front();
    r = k >= 0 && k < argc ? args[k] : RValue::Real(0);
}

// Gives the function registered at the time of the call, or null when there is none. After a
// replacement that is the replacement, so callers must ask before they replace.
BuiltinFunction Original(const char* name) {
    int32_t index = -1;
    BuiltinFunction function = nullptr;
    if (FindBuiltinFunction(name, &index))
        GetBuiltinFunctionInfo(index, nullptr, &function, nullptr, nullptr);
    return function;
}

// The vertex, legacy model, light and projection built-ins and the 2D draw
// state and sprite draws the recorders above leave out, logged while
// recordRendering is on and then run as registered.
const char* const kVertexLayer[] = {"vertex_format_begin",
                                    "vertex_format_add_position_3d",
                                    "vertex_format_add_colour",
                                    "vertex_format_add_textcoord",
                                    "vertex_format_add_normal",
                                    "vertex_format_end",
                                    "vertex_create_buffer",
                                    "vertex_begin",
                                    "vertex_end",
                                    "vertex_freeze",
                                    "vertex_submit",
                                    "vertex_delete_buffer",
                                    "d3d_model_create",
                                    "d3d_model_primitive_begin",
                                    "d3d_model_primitive_end",
                                    "d3d_model_vertex",
                                    "d3d_model_vertex_colour",
                                    "d3d_model_vertex_normal",
                                    "d3d_model_vertex_normal_colour",
                                    "d3d_model_vertex_texture",
                                    "d3d_model_vertex_texture_colour",
                                    "d3d_model_vertex_normal_texture",
                                    "d3d_model_vertex_normal_texture_colour",
                                    "d3d_model_draw",
                                    "d3d_model_destroy",
                                    "d3d_start",
                                    "d3d_light_define_direction",
                                    "d3d_light_define_point",
                                    "d3d_light_enable",
                                    "d3d_set_projection_ext",
                                    "draw_set_alpha_test_ref_value",
                                    "texture_set_repeat",
                                    "matrix_set",
                                    "d3d_transform_set_translation",
                                    "d3d_transform_set_rotation_z",
                                    "d3d_transform_add_scaling",
                                    "d3d_set_projection_ortho",
                                    "draw_sprite",
                                    "draw_sprite_stretched",
                                    "draw_background_stretched_ext",
                                    "draw_set_halign",
                                    "draw_set_valign",
                                    "draw_set_colour",
                                    "draw_rectangle",
                                    "texture_set_interpolation"};
constexpr int kVertexLayerCount = sizeof kVertexLayer / sizeof kVertexLayer[0];
// The real functions, each at the position of its name in kVertexLayer; null until wrapped.
BuiltinFunction g_vertexLayer[kVertexLayerCount] = {};

void LogLine(const std::string& line) {
    HarnessAnswers.calls.push_back(line);
}

// Uses the number format of Log, so vertices read from a buffer look the same as logged writer
// calls.
std::string Numbers(const float* v, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, " %.12g", static_cast<double>(v[i]));
        text += number;
    }
    return text;
}

// The vertices of a build about to end, as the writer calls that would make
// them: "vertex_position_3d B x y z", "vertex_colour B colour alpha" (alpha
// as stored, a 255th), "vertex_texcoord B u v", "vertex_normal B x y z".
// However the game wrote them (element by element or whole), the log shows
// what the buffer holds.
void LogBuild(int32_t id) {
    const CVertexBuffer* b = GetVertexBuffer(id);
    // Only a buffer still being built has a format here, so this must run before the real
    // vertex_end.
    if (!b || !b->data || b->buildingFormat < 0) return;
    const ZKVertexFormat* f = VertexFormat_Find(static_cast<uint32_t>(b->buildingFormat));
    // A stride of 0 would keep the loop below from ever moving on.
    if (!f || f->stride <= 0) return;
    const std::string buffer = std::string(" ").append(std::to_string(id));
    // Whole vertices only: with a stride of 24 and 60 bytes written, those at 0 and 24 are logged,
    // and the one at 48 is left out because it would end at 72.
    for (uint32_t at = 0; at + f->stride <= b->writeOffset; at += f->stride) {
        for (const VertexElement& e : f->elements) {
            const uint8_t* p = b->data + at + e.offset;
            float v[4] = {};
            if (e.usage == kUsageColour) {
                uint32_t word = 0;
                // Copied instead of read through a cast pointer, as the element may lie at any
                // byte offset.
                std::memcpy(&word, p, 4);
                char text[64];
                // The low 24 bits are the colour and the top byte the alpha: 0x800000FF is logged
                // as 255 and 0.501960784314, which is 128 / 255.
                std::snprintf(text, sizeof text, " %u %.12g", word & 0xFFFFFFu,
                              (word >> 24) / 255.0);
                LogLine("vertex_colour" + buffer + text);
                continue;
            }
            // A texture coordinate has two floats; a position or a normal has three.
            const int n = e.usage == kUsageTexcoord ? 2 : 3;
            std::memcpy(v, p, sizeof(float) * n);
            const char* name = e.usage == kUsagePosition ? "vertex_position_3d"
                               : e.usage == kUsageNormal ? "vertex_normal"
                                                         : "vertex_texcoord";
            LogLine(name + buffer + Numbers(v, n));
        }
    }
}

template <int kAt>
void RecordVertexLayer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (HarnessAnswers.recordRendering) {
        // The vertices are logged ahead of the vertex_end line, in the order in which separate
        // writer calls would have appeared.
        if (std::string(kVertexLayer[kAt]) == "vertex_end" && argc > 0)
            LogBuild(static_cast<int32_t>(ValueToReal(&args[0])));
        Log(kVertexLayer[kAt], argc, args);
    }
    // The real function runs whether or not recording is on, so the game draws and gets its
    // results as before.
    if (g_vertexLayer[kAt]) g_vertexLayer[kAt](result, self, other, argc, args);
}

// Wraps what is registered now; a wrapper already in place is kept.
template <int... kAt>
void WrapVertexLayer(std::integer_sequence<int, kAt...>) {
    const auto wrap = [](int at, BuiltinFunction recorder) {
        const BuiltinFunction now = Original(kVertexLayer[at]);
        // Storing the recorder as its own target would make it call itself without end. A built-in
        // that is not registered is passed over.
        if (!now || now == recorder) return;
        // Stored before the recorder is registered, so the recorder has its target from the first
        // call on. If a built-in was bound anew since the last wrapping, the new function is taken
        // here.
        g_vertexLayer[at] = now;
        ReplaceBuiltinFunction(kVertexLayer[at], recorder);
    };
    (wrap(kAt, RecordVertexLayer<kAt>), ...);
}

// Reads the state at each access, so a test can change the system while the game runs.
bool ForcedOsType(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(HarnessAnswers.osType);
    return true;
}

bool ForcedOsVersion(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(HarnessAnswers.osVersion);
    return true;
}

// Replaces the registered built-in, or registers it when no family has.
void Answer(const char* name, BuiltinFunction function, int32_t argumentCount) {
    // argumentCount matters only for an addition; a replaced built-in is given just the new
    // function.
    int32_t index = -1;
    if (FindBuiltinFunction(name, &index))
        ReplaceBuiltinFunction(name, function);
    else
        AddBuiltinFunction(name, function, argumentCount, false);
}

// The keyboard answers only where no family reads the input state yet.
void AnswerWhenMissing(const char* name, BuiltinFunction function, int32_t argumentCount) {
    // A built-in the engine already has is left alone, which is how a drawn game keeps its real
    // drawing functions.
    int32_t index = -1;
    if (!FindBuiltinFunction(name, &index))
        AddBuiltinFunction(name, function, argumentCount, false);
}

}  // namespace

void HarnessAnswers_Install(bool drawn) {
    // No call, pad, playing sound or forced result of an earlier test carries over, and recording
    // of rendering is off again.
    HarnessAnswers = CHarnessAnswers{};
    // A drawn game keeps the engine's own drawing, texture, room and window
    // built-ins: a recorder in their place draws nothing.
    const auto graphic = drawn ? AnswerWhenMissing : Answer;
    graphic("window_set_cursor", Record<0>, 1);
    graphic("background_get_texture", Record<1>, 1);
    graphic("sprite_get_texture", Record<2>, 2);
    graphic("d3d_set_lighting", Record<3>, 1);
    graphic("draw_background_stretched", Record<4>, 5);
    graphic("display_set_gui_size", Record<5>, 2);
    graphic("display_set_gui_maximise", Record<6>, -1);
    graphic("shader_set", Record<7>, 1);
    graphic("shader_reset", Record<8>, 0);
    graphic("room_set_width", Record<9>, 2);
    graphic("room_set_height", Record<10>, 2);
    graphic("room_set_view", Record<11>, 16);
    graphic("d3d_transform_set_identity", Record<12>, 0);
    graphic("draw_sprite_ext", Record<13>, 9);
    // Sounds are answered by the harness in a drawn game too, so the log of played sounds is there
    // in both modes.
    Answer("audio_play_sound", Record<14>, 3);
    Answer("audio_stop_sound", Record<15>, 1);
    Answer("audio_sound_gain", Record<16>, 3);
    Answer("audio_stop_all", Record<17>, 0);
    graphic("draw_text_transformed_colour", Record<18>, 11);
    graphic("draw_text_transformed", Record<19>, 6);
    graphic("draw_rectangle_colour", Record<20>, 9);
    graphic("d3d_transform_add_translation", Record<21>, 3);
    graphic("draw_healthbar", Record<22>, 11);
    graphic("draw_set_font", Record<23>, 1);
    graphic("draw_text_ext_transformed", Record<24>, 8);
    Answer("audio_is_playing", AudioIsPlaying, 1);
    graphic("window_get_fullscreen", WindowGetFullscreen, 0);
    graphic("window_get_width", WindowGetWidth, 0);
    graphic("window_get_height", WindowGetHeight, 0);
    // The pointer also belongs to the harness in both modes, because scripted mouse moves are
    // written to HarnessAnswers.
    Answer("window_mouse_get_x", WindowMouseGetX, 0);
    Answer("window_mouse_get_y", WindowMouseGetY, 0);
    graphic("surface_resize", Record<25>, 3);
    graphic("d3d_transform_add_rotation_z", Record<26>, 1);
    Answer("audio_pause_all", Record<27>, 0);
    Answer("audio_resume_all", Record<28>, 0);
    Answer("os_is_paused", OsIsPaused, 0);
    // The same holds for the pads: scripted axes and buttons set by a test reach the game whether
    // or not it is drawn.
    Answer("gamepad_is_supported", PadSupported, 0);
    Answer("gamepad_get_device_count", PadCount, 0);
    Answer("gamepad_is_connected", PadConnected, 1);
    Answer("gamepad_get_description", PadDescription, 1);
    Answer("gamepad_axis_count", PadCountOf<0>, 1);
    Answer("gamepad_button_count", PadCountOf<1>, 1);
    Answer("gamepad_set_button_threshold", PadThreshold, 2);
    Answer("gamepad_axis_value", PadAxis, 2);
    Answer("gamepad_button_check", PadButton<0>, 2);
    Answer("gamepad_button_check_pressed", PadButton<1>, 2);
    Answer("gamepad_button_check_released", PadButton<2>, 2);
    AnswerWhenMissing("keyboard_check", KeyCheck, 1);
    AnswerWhenMissing("keyboard_check_pressed", KeyPressed, 1);
    AnswerWhenMissing("keyboard_check_released", KeyReleased, 1);
    // Fetched before the replacements below. Afterwards Original would return the forced
    // functions, and an empty queue would make each of them call itself without end.
    g_random = Original("random");
    g_irandom = Original("irandom");
    g_choose = Original("choose");
    ReplaceBuiltinFunction("random", ForcedRandom);
    ReplaceBuiltinFunction("irandom", ForcedIrandom);
    ReplaceBuiltinFunction("choose", ForcedChoose);
    // The game reads os_type at every model call: a test picks the system.
    if (auto* entry =
            const_cast<BuiltinVariableEntry*>(GetBuiltinVariable(FindBuiltinVariable("os_type"))))
        entry->getter = ForcedOsType;
    // The lookup hands out const entries, so the cast is needed to swap the getter. The rest of
    // the entry stays as the engine set it up.
    if (auto* entry = const_cast<BuiltinVariableEntry*>(
            GetBuiltinVariable(FindBuiltinVariable("os_version"))))
        entry->getter = ForcedOsVersion;
}

void HarnessAnswers_BeginStep() {
    // A pause asked for lasts exactly one step: set before step 8, it is seen in step 8 and gone
    // in step 9 unless the test asks again.
    HarnessAnswers.paused = HarnessAnswers.pausedNextStep;
    HarnessAnswers.pausedNextStep = false;
}

void HarnessAnswers_EndStep() {
    // Copied after the frame and before the next step's input. Copied after that input instead, it
    // would equal the new state, and no button would ever count as pressed or released.
    for (HarnessPad& pad : HarnessAnswers.pads) pad.wasDown = pad.down;
}

// Gives the logged calls that begin with the prefix, in the order they were made; an empty prefix
// gives them all. "draw_text_transformed" also matches draw_text_transformed_colour, so a space
// after the name picks out the one built-in. A call without arguments is logged without that
// space, so shader_reset must be asked for without it.
std::vector<std::string> HarnessAnswers_Calls(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : HarnessAnswers.calls)
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    return found;
}

void HarnessAnswers_RecordRendering() {
    // The writers are bound again when the game starts (the release-mode
    // switch), so the wrapping is done now rather than at install.
    WrapVertexLayer(std::make_integer_sequence<int, kVertexLayerCount>());
    // Wrapping alone logs nothing. A test can clear this flag to stop the log, and the wrappers
    // then just pass calls on. Calling this function again is harmless to wrappers already in
    // place.
    HarnessAnswers.recordRendering = true;
}
