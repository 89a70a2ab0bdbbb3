// Sections: [runner games] [compiled calls: name records] [test built-ins]
// [compiled functions] [the compiled calls game] [fixture] [by name]
#include "tests/common/prepared_games.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/audio/al.h"
#include "engine/audio/audio_assets.h"
#include "engine/data/font.h"
#include "engine/data/sprite_table.h"

#include "engine/run/room_commands.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/timing.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/scripts.h"
#include "engine/script/stack_trace.h"

// [runner games] --------------------------------------------------------------

namespace {

void MakeBuildOrder(FixtureGame& g) {
    const int a = g.file.AddObject("obj_a");
    const int b = g.file.AddObject("obj_b");
    // Only obj_b is persistent, so a change to the empty second room treats the two objects
    // differently though both have the same seven events.
    g.file.objects[b]->persistent = true;
    for (const int object : {a, b}) {
        g.On(object, EVENT_PRECREATE, 0, "precreate");
        g.On(object, EVENT_CREATE, 0, "create");
        g.On(object, EVENT_OTHER, EVENT_OTHER_GAME_START, "game_start");
        g.On(object, EVENT_OTHER, EVENT_OTHER_ROOM_START, "room_start");
        g.On(object, EVENT_OTHER, EVENT_OTHER_ROOM_END, "room_end");
        g.On(object, EVENT_CLEANUP, 0, "cleanup");
        g.On(object, EVENT_OTHER, EVENT_OTHER_GAME_END, "game_end");
    }
    const int first = g.file.AddRoom("rm_first");
    g.file.AddRoom("rm_second");
    g.Place(first, a, 10, 10, "creation_code");
    g.PreCreateCode(first, "precreate_code");
    g.Place(first, b, 20, 20, "creation_code");
    g.RoomCode(first, "room_code");
}

void MakeGotoMissing(FixtureGame& g) {
    const int a = g.file.AddObject("obj_a");
    // One room is added, so index 99 names none. The "step" event after it shows whether the frame
    // carried on past the request.
    g.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "begin_step", [](CInstance*) { Command_RoomGoto(99); });
    g.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "step");
    g.Place(g.file.AddRoom("rm_only"), a, 0, 0);
}

// Every nested user event 0 performs it once more, without end.
void MakeEndlessRecursion(FixtureGame& g) {
    // Static because the handlers run after this function has returned; it counts every nested run
    // of the user event.
    static int runs = 0;
    const int a = g.file.AddObject("obj_a");
    g.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "begin_step", [](CInstance* self) {
        // The recursion has no end of its own, so the line after it is reached only if
        // PerformEvent itself stops nesting and the calls return.
        PerformEvent(self, self, self->i_objindex, EVENT_OTHER, EVENT_OTHER_USER0);
        EventLog_Add("unwound after " + std::to_string(runs));
    });
    g.On(a, EVENT_OTHER, EVENT_OTHER_USER0, "", [](CInstance* self) {
        ++runs;
        PerformEvent(self, self, self->i_objindex, EVENT_OTHER, EVENT_OTHER_USER0);
    });
    g.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "step");
    g.Place(g.file.AddRoom("rm_only"), a, 0, 0);
}

// The files come from the environment: the test writes them beside the game.
void MakeAddedAssets(FixtureGame& g) {
    const int a = g.file.AddObject("obj_a");
    g.On(a, EVENT_CREATE, 0, "create", [](CInstance*) {
        const char* image = std::getenv("VT_ADDED_IMAGE");
        const char* font = std::getenv("VT_ADDED_FONT");
        const int32_t sprite = Sprite_Add(image ? image : "", 1, false, false, false, true, 0, 0);
        const int32_t added = Font_Add(font ? font : "", 12, false, false, 32, 127);
        // Drawing a glyph puts the font's cache on a texture of its own.
        if (CFontVT* f = Font_Data(added)) f->GetGlyph('A');
        // With both files loaded the line reads "sprite 1 font 1"; the sprite is looked up by its
        // id, the font judged by an id of 0 or more.
        EventLog_Add("sprite " + std::to_string(Sprite_Exists(sprite) ? 1 : 0) + " font " +
                     std::to_string(added >= 0 ? 1 : 0));
    });
    g.On(a, EVENT_STEP, EVENT_STEP_BEGIN, "begin_step", [](CInstance*) { Command_RoomGoto(99); });
    const int room = g.file.AddRoom("rm_only");
    g.Place(room, a, 0, 0);
    g.RoomCode(room, "room_code");
}

}  // namespace

namespace vttest {

// [compiled calls: name records] ----------------------------------------------

CompiledVariableRef g_varScore;
// These records live at namespace scope because their addresses go into g.variableRefs and
// g.functionRefs and the compiled functions below read them at each call. MakeCompiledCalls fills
// them anew for every game it builds.
CompiledVariableRef g_varLives;
CompiledVariableRef g_varX;
// A second record of the name in g_varScore, so binding meets the same name twice;
// g_fnMissingAgain does so for a function.
CompiledVariableRef g_varScoreAgain;
CompiledVariableRef g_varY;
CompiledFunctionRef g_fnAdd;
CompiledFunctionRef g_fnReal;
CompiledFunctionRef g_fnRecord;
CompiledFunctionRef g_fnScript;
CompiledFunctionRef g_fnMissing;
CompiledFunctionRef g_fnMissingAgain;

namespace {

// [test built-ins] ------------------------------------------------------------

void vt_test_add(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue::Real(GetArgReal(args, 0) + GetArgReal(args, 1));
}

void vt_test_real(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result = RValue::Real(GetArgReal(args, 0));
}

void vt_test_record(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The result is left untouched; the value goes to the list that tests read through Recorded.
    Recorded().push_back(GetArgReal(args, 0));
}

bool GetZero(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(0);
    return true;
}

bool GetX(CInstance* self, uint32_t, RValue* out) {
    *out = RValue::Real(self->i_x);
    return true;
}

bool SetX(CInstance* self, uint32_t, const RValue* value) {
    // The position is set as a pair, so the current y is passed along to leave it unchanged.
    self->SetPosition(BuiltinValue_Float(value), self->i_y);
    return true;
}

}  // namespace

void RegisterFixtureBuiltins() {
    AddBuiltinFunction("vt_test_add", vt_test_add, 2, false);
    AddBuiltinFunction("vt_test_real", vt_test_real, 1, false);
    AddBuiltinFunction("vt_test_record", vt_test_record, 1, false);
    AddBuiltinVariable("x", GetX, SetX, false);
    // y is given no setter, unlike x, so the assignment in vtl_Object_obj_test_Step_1 targets a
    // variable that has no way to store it.
    AddBuiltinVariable("y", GetZero, nullptr, false);
}

std::vector<double>& Recorded() {
    // One list for the process, handed out by reference: vt_test_record adds to it and the fixture
    // clears it in SetUp and TearDown.
    static std::vector<double> values;
    return values;
}

namespace {

// [compiled functions] --------------------------------------------------------

RValue* vtl_Script_scr_double(CInstance* self, CInstance* other, RValue* result, int argc,
                              RValue** args) {
    StackTraceScope frame("vtl_Script_scr_double");
    RValue argument0;
    // A call without arguments leaves argument0 as constructed, instead of reading past args.
    if (argc > 0) argument0 = *args[0];
    // The line is set before the call, so an error raised inside it finds the frame already at the
    // right line.
    frame.SetLine(1);
    CallBuiltin(g_fnAdd, self, other, *result, argument0, argument0);
    return result;
}

RValue* vtl_Script_scr_checked(CInstance* self, CInstance* other, RValue* result, int argc,
                               RValue** args) {
    StackTraceScope frame("vtl_Script_scr_checked");
    RValue argument0;
    if (argc > 0) argument0 = *args[0];
    frame.SetLine(3);
    CallBuiltin(g_fnReal, self, other, *result, argument0);
    return result;
}

void vtl_Object_obj_test_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame("vtl_Object_obj_test_Step_0");
    static RValue s_result;
    frame.SetLine(1);
    // The ids are recorded as numbers, so a test sees what binding put into the records. A run
    // adds three values: the id of points, the id of x, then 42, which is 21 added to itself by
    // scr_double.
    CallBuiltin(g_fnRecord, self, other, s_result, RValue::Real(g_varScore.id));
    frame.SetLine(2);
    CallBuiltin(g_fnRecord, self, other, s_result, RValue::Real(g_varX.id));
    frame.SetLine(3);
    RValue doubled;
    CallScript(vtl_Script_scr_double, self, other, doubled, RValue::Real(21));
    CallBuiltin(g_fnRecord, self, other, s_result, doubled);
}

void vtl_Object_obj_test_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame("vtl_Object_obj_test_Draw_0");
    frame.SetLine(7);
    RValue result;
    RValue undefined;
    CallScript(vtl_Script_scr_checked, self, other, result, undefined);
}

void vtl_Object_obj_test_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame("vtl_Object_obj_test_Other_10");
    frame.SetLine(2);
    RValue result;
    // RegisterFixtureBuiltins adds no vt_test_missing, so this calls through a record whose name
    // has no built-in.
    CallBuiltin(g_fnMissing, self, other, result, RValue::Real(1));
}

// Variables by id, the ids read from the name records at each use.
void vtl_Object_obj_test_Step_1(CInstance* self, CInstance*) {
    StackTraceScope frame("vtl_Object_obj_test_Step_1");
    frame.SetLine(1);
    // With x at 10 this makes it 14; x is the built-in registered with GetX and SetX, so the
    // instance moves.
    Var(self, g_varX) = Var(self, g_varX) + 4;
    frame.SetLine(2);
    Var(self, g_varLives) -= 1;
    frame.SetLine(3);
    // x is read again after its change, so an x of 14 gives points 28.
    SetVar(self, g_varScore, GetVar(self, g_varX) * 2);
    frame.SetLine(4);
    Var(self, g_varY) = 9;
}

// [the compiled calls game] ---------------------------------------------------

void MakeCompiledCalls(FixtureGame& g) {
    // As compiled: user variables carry their slot, built-in variables -1,
    // built-ins index 0 (an earlier game may have bound them).
    g_varScore = {"points", 0};
    g_varLives = {"lives_left", 1};
    g_varX = {"x", -1};
    g_varScoreAgain = {"points", 0};
    g_varY = {"y", -1};
    g_fnAdd = {"vt_test_add", 0};
    g_fnReal = {"vt_test_real", 0};
    g_fnRecord = {"vt_test_record", 0};
    g_fnScript = {"scr_checked", 0};
    g_fnMissing = {"vt_test_missing", 0};
    g_fnMissingAgain = {"vt_test_missing", 0};
    // User variables first, in slot order, as the compiler lists them.
    g.variableRefs = {&g_varScore, &g_varLives, &g_varX, &g_varScoreAgain, &g_varY};
    // Addresses are listed, not copies, so that binding can write into the same records the
    // compiled functions use.
    g.functionRefs = {&g_fnAdd,    &g_fnReal,    &g_fnRecord,
                      &g_fnScript, &g_fnMissing, &g_fnMissingAgain};
    g.globalVariableCount = kUserVariableCount;
    g.instanceVariableCount = kUserVariableCount;
    g.builtins = RegisterFixtureBuiltins;

    g.AddScript("scr_double", vtl_Script_scr_double);
    g.AddScript("scr_checked", vtl_Script_scr_checked);
    const int test = g.AddObject("obj_test");
    g.AddEvent(test, EVENT_STEP, EVENT_STEP_NORMAL, vtl_Object_obj_test_Step_0);
    g.AddEvent(test, EVENT_DRAW, 0, vtl_Object_obj_test_Draw_0);
    g.AddEvent(test, EVENT_OTHER, EVENT_OTHER_USER0, vtl_Object_obj_test_Other_10);
    g.AddEvent(test, EVENT_STEP, EVENT_STEP_BEGIN, vtl_Object_obj_test_Step_1);
}

}  // namespace

// [the sound game] ------------------------------------------------------------

namespace {

// A 16-bit mono WAV at 48 kHz of frames samples of a sine with the period
// and the peak given.
std::vector<uint8_t> SineWave(uint32_t frames, double period, double peak) {
    std::vector<uint8_t> w;
    // Takes exactly four characters without the terminator, hence the space in "fmt ".
    auto raw = [&w](const char* t) { w.insert(w.end(), t, t + 4); };
    auto u32 = [&w](uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The RIFF size counts all that follows its own field: 4 for WAVE, 8 + 16 for the format
    // chunk, 8 for the data chunk's header, then 2 bytes a frame. 12000 frames give 24036.
    raw("RIFF"), u32(36 + 2 * frames), raw("WAVE"), raw("fmt "), u32(16);
    const uint8_t fmt[16] = {1, 0, 1, 0, 0x80, 0xBB, 0, 0, 0x00, 0x77, 1, 0, 2, 0, 16, 0};
    w.insert(w.end(), fmt, fmt + 16);
    raw("data"), u32(2 * frames);
    for (uint32_t i = 0; i < frames; ++i) {
        // With period 100 and peak 16384, frame 25 gives 16384 and frame 75 gives -16384. A peak
        // above 32767 would not fit the 16 bits.
        const auto v = static_cast<int16_t>(std::lround(peak * std::sin(2 * 3.14159265358979323846 * i / period)));
        w.push_back(static_cast<uint8_t>(v));
        // The low byte goes first; the cast to unsigned makes -16384 into 0xC000, so its bytes are
        // 00 and C0.
        w.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    return w;
}

// The sound asset plays on a new non-positional source of its own.
void PlayAsset(int32_t index) {
    const CAudioSound* sound = Audio_Asset(index);
    // A missing asset, or one without a library buffer, plays nothing and reports nothing.
    if (!sound || sound->libraryBuffer <= 0) return;
    ALuint source = 0;
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, sound->libraryBuffer);
    alSourcei(source, AL_NON_POSITIONAL, 1);
    alSourcePlay(source);
}

// A built-in called by name, as compiled code calls one.
RValue CallByName(const char* name, std::vector<RValue> args) {
    RValue result;
    int32_t index = -1;
    // A name that is not found leaves e null and the result as constructed. Self and other are
    // null, so only built-ins that need no instance can be called this way.
    const BuiltinFunctionEntry* e =
        FindBuiltinFunction(name, &index) ? GetBuiltinFunctionEntry(index) : nullptr;
    if (e) e->function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result;
}

// The audio engine on, one uncompressed sound, obj_player in rm_only running
// play at its step; the room's creation code logs its start, the step its play.
template <int Step>
void MakeSoundGame(FixtureGame& g, const char* name, std::vector<uint8_t> wave, void (*play)()) {
    g.file.options.flags |= vtwriter::option_bit::kAudioEngine;
    g.file.audioGroups = {"audiogroup_default"};
    vtwriter::SoundDesc sound;
    sound.name = name;
    sound.kind = 101;
    sound.fileName = std::string(name) + ".wav";
    // Index 0 is the wave pushed to g.file.audio below, so the game must hold no other audio
    // before.
    sound.audioIndex = 0;
    g.file.sounds.push_back(sound);
    g.file.audio.push_back(std::move(wave));
    const int a = g.file.AddObject("obj_player");
    // play is a plain function pointer, copied into the handler, so callers can pass only lambdas
    // without captures.
    g.On(a, EVENT_STEP, EVENT_STEP_NORMAL, "", [play](CInstance*) {
        // The counter belongs to this instantiation of the template, so games with different Step
        // values count apart. It runs on for the life of the process, so play comes once, at the
        // Step-th run of the event.
        static int step = 0;
        if (++step != Step) return;
        EventLog_Add("play " + std::to_string(Timing_Time()));
        play();
    });
    const int room = g.file.AddRoom("rm_only");
    g.Place(room, a, 0, 0);
    g.RoomCode(room, "", [](CInstance*) { EventLog_Add("start " + std::to_string(Timing_Time())); });
}

}  // namespace

void MakeSoundAtStep(FixtureGame& g) {
    // 0.25 s of a 480 Hz sine at half scale (120 whole periods).
    MakeSoundGame<kSoundStep>(g, "snd_tone", SineWave(12000, 100.0, 16384), [] { PlayAsset(0); });
}

void MakeSineFromStep(FixtureGame& g) {
    // 1 s of a 440 Hz sine at full scale: whole periods, so it loops without
    // a seam.
    MakeSoundGame<kSineStep>(g, "snd_sine", SineWave(48000, 48000.0 / 440, 32767), [] {
        // The arguments are sound 0, priority 1 and looping on; the gain call then halves the
        // returned voice's volume at once, with a fade time of 0.
        const RValue voice =
            CallByName("audio_play_sound", {RValue::Real(0), RValue::Real(1), RValue::Real(1)});
        CallByName("audio_sound_gain", {voice, RValue::Real(0.5), RValue::Real(0)});
    });
}

// [fixture] -------------------------------------------------------------------

void RunEvent(int32_t codeIndex, CInstance* self, CInstance* other) {
    const CompiledScriptEntry* entry = CompiledGame_Entry(codeIndex);
    // A failed assertion returns from this function only, so entry is not used when null, but the
    // calling test runs on.
    ASSERT_NE(entry, nullptr);
    entry->event(self, other);
}

void CompiledGameTest::SetUp() {
    RecordErrorsTest::SetUp();
    ASSERT_TRUE(FixtureGame_Make("compiled_calls", &game));
    FreeBuiltinVariables();
    game.Reset();
    Recorded().clear();
    // This setting outlives the fixture, so TearDown turns it off again for the tests that follow.
    Header_SetBytecodeFormat(true);

    game.GetLink(&m_link);
    // The engine is given the address of a member, which is why TearDown hands it null before the
    // fixture goes away.
    CompiledGame_ReceiveLink(&m_link);
    int32_t globals = 0;
    int32_t instances = 0;
    CompiledGame_BindFirstPass(&m_link, &globals, &instances);
    std::string error;
    ASSERT_TRUE(game.LoadChunks(game.file.Build(), {"SCPT"}, &error)) << error;
    CompiledGame_BindSecondPass(&m_link);
    ASSERT_TRUE(Script_Prepare());
}

void CompiledGameTest::TearDown() {
    CompiledGame_ReceiveLink(nullptr);
    FreeBuiltinVariables();
    Header_SetBytecodeFormat(false);
    Recorded().clear();
    RecordErrorsTest::TearDown();
}

}  // namespace vttest

// [by name] -------------------------------------------------------------------

bool FixtureGame_Make(const std::string& name, FixtureGame* game) {
    if (name == "build_order") {
        MakeBuildOrder(*game);
    } else if (name == "goto_missing") {
        MakeGotoMissing(*game);
    } else if (name == "endless_recursion") {
        MakeEndlessRecursion(*game);
    } else if (name == "added_assets") {
        MakeAddedAssets(*game);
    } else if (name == "sound_at_step") {
        vttest::MakeSoundAtStep(*game);
    } else if (name == "sine_from_step") {
        vttest::MakeSineFromStep(*game);
    } else if (name == "compiled_calls") {
        vttest::MakeCompiledCalls(*game);
    } else if (name == "physics_sandbox") {
        vttest::MakePhysicsSandbox(*game);
    } else if (name == "physics_pendulum") {
        vttest::MakePhysicsPendulum(*game);
    } else if (name == "fresh_start") {
        vttest::MakeFreshStart(*game);
    } else {
        // An unknown name leaves the game as it was given.
        return false;
    }
    return true;
}
