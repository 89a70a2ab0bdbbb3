// The harness for the compiled game's code (see game_harness.h).
#include "tests/game/game_harness.h"

#include <string_view>

#include "engine/builtins/common/typed_forms.h"
#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/data/data_image.h"
#include "engine/data/runner_load.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/input_state.h"
#include "engine/run/instance_commands.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/run/load_and_start.h"
#include "engine/run/main_tick.h"
#include "engine/run/room_commands.h"
#include "engine/run/room_switch.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/compiled_link.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/variable_access.h"
#include "engine/script/with_iterator.h"
#include "game/game_link.h"
#include "game/game_names.h"
#include "game/saves/save_files.h"
#include "game/stub_support.h"
#include "platform/video/gl_dispatch.h"
#include "tests/common/build_paths.h"
#include "tests/common/offscreen_runner.h"
#include "tests/game/harness_answers.h"

namespace {

// Runs a packed game inside a test: it loads the game into the engine, advances it step by step
// and gives tests access to its objects and variables by name. SetUp brings up the built-ins, the
// data, an optional off-screen context and the harness's answers in a fixed order, and TearDown
// takes them down again. Step joins three things into one unit: the scripted input due, one engine
// frame and the room change that frame asked for. Names are resolved through two caches whose
// numbers hold only for the loaded game, so both ends of a test empty them. The engine state
// behind all this is global, hence the resets in TearDown.
uint32_t ArrayIndex(int32_t index) {
    return index < 0 ? BUILTIN_NO_INDEX : static_cast<uint32_t>(index);
}

}  // namespace

void GameHarness::SetUp() {
    LoaderTest::SetUp();
    m_objectIndex.clear();
    m_variableId.clear();
    files = std::make_unique<ScopedFileAreas>();
    // Stub counts start with this game's start-up.
    GameStub_ResetCounts();
    SaveFiles_ForgetRefusals();
    SaveFiles_ForgetFailures();
    InitBuiltinVariables();
    CommandLine_Settings().gameFile = gameFile ? gameFile : vttest::GameDataFile();
    ASSERT_EQ(RunnerLoadGame(CompiledGame_GetLink), 0);
    ASSERT_TRUE(ScanGameHeader(DataImage_Start(), DataImage_Size())) << LoadGame_Error();
    if (offscreen) {
        std::string error;
        ASSERT_TRUE(OffscreenRunner_Open(&error)) << error;
        // An off-screen fixture has its frames drawn whatever its constructor put in drawFrames.
        drawFrames = true;
    }
    // Before the binding, so that the compiled game's names find them.
    HarnessAnswers_Install(offscreen);
    ASSERT_TRUE(LoadGameData()) << LoadGame_Error();
    ASSERT_TRUE(PrepareGame());
    // The first point where a fixture can prepare answers: HarnessAnswers_Install has just reset
    // the whole state, so anything queued in a constructor is gone by now.
    BeforeStart();
    Run_Start();
    ASSERT_TRUE(FrameLoop.running);
}

void GameHarness::TearDown() {
    m_objectIndex.clear();
    m_variableId.clear();
    // GoogleTest calls TearDown even after a failed assertion in SetUp, so a load that stopped
    // half way comes through here without a started game to end.
    if (FrameLoop.running) EndGame();
    FrameLoop.running = false;
    // FrameLoop outlives the fixture; a room still pending would otherwise be met by the next
    // test.
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
    // The data is freed while the off-screen context is still open, the reverse of the order in
    // SetUp.
    LoadGame_Free();
    if (offscreen) OffscreenRunner_Close();
    files.reset();
    LoaderTest::TearDown();
    FreeBuiltinVariables();
    // The answers registered names no family has: the next load starts from
    // an empty table.
    FreeBuiltinFunctions();
}

std::vector<uint8_t> GameHarness::Screen(int32_t* width, int32_t* height) const {
    std::vector<uint8_t> rgba;
    *width = *height = 0;
    // Both sizes are zeroed first, so the caller has defined values even when no pixels are read.
    GR_Display_ReadPixels(&rgba, width, height);
    return rgba;
}

void GameHarness::GotoRoom(const char* name) {
    int32_t room = Room_Find(name);
    if (room < 0 && std::string(name) == kBlankRoom) {
        room = Room_Add();
        CRoom* blank = Room_Data(room);
        blank->m_name = kBlankRoom;
        blank->m_width = 1280;
        blank->m_height = 720;
        blank->m_speed = 60;
    }
    // A failed assertion returns from this helper only, so the calling test goes on in the room it
    // was in.
    ASSERT_GE(room, 0) << name << " is no room of the game";
    Command_RoomGoto(room);
    // The command only leaves the target in pendingRoom, which is why the switch can be made here
    // without running a step.
    SwitchRoom(FrameLoop.pendingRoom);
}

void GameHarness::ReleaseLevelModels() {
    CInstance* controller = First("obj_score_control");
    ASSERT_NE(controller, nullptr);
    // The compiled event is called directly, with the controller as both self and other, although
    // the code belongs to obj_par_title.
    vtl_Object_obj_par_title_Other_4(controller, controller);
}

void GameHarness::StartPlay() {
    // Instances returns a finished list, so an event that adds or removes instances does not
    // disturb this loop.
    for (CInstance* pause : Instances("obj_pause")) event_user_direct(pause, pause, 0);
}

CInstance* GameHarness::Create(const char* object, float x, float y) {
    const int32_t index = Object_FindByName(object);
    EXPECT_GE(index, 0) << object << " is no object of the game";
    // An unknown object fails the test without stopping it and gives null, which Var and Real read
    // as 0 and SetVar refuses.
    return index < 0 ? nullptr : Command_InstanceCreate(index, x, y);
}

std::vector<CInstance*> GameHarness::Instances(const char* object) const {
    std::vector<CInstance*> found;
    auto known = m_objectIndex.find(std::string_view(object));
    // A name that is no object is remembered too, as a negative index, unlike in VariableId, where
    // a miss is looked up again.
    if (known == m_objectIndex.end())
        known = m_objectIndex.emplace(object, Object_FindByName(object)).first;
    const int32_t index = known->second;
    if (index < 0) return found;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    WithIterator it;
    if (WithIteratorBegin(&it, &self, &other, index) > 0) {
        // Begin has already put the first instance in self, so it is taken before the iterator is
        // asked for the next one.
        do found.push_back(self);
        while (WithIteratorNext(&it, &self));
    }
    // Ends the iteration on both paths, also when Begin found nothing.
    WithIteratorEnd(&it, &self, &other);
    return found;
}

CInstance* GameHarness::First(const char* object) const {
    const std::vector<CInstance*> all = Instances(object);
    return all.empty() ? nullptr : all.front();
}

// The pointer of window_mouse_get_x / _y and the pads are the harness's
// answers, so scripted moves and pad axes set them as well: sticks are axes
// 0-3, the triggers axes 4 and 5 (held from half way). A scripted pad is
// connected from its first event.
static void AnswerScripted(const InputScriptEvent& e) {
    if (e.kind == InputScriptKind::MouseMove) {
        HarnessAnswers.mouseX = e.a;
        HarnessAnswers.mouseY = e.b;
    }
    if (e.kind != InputScriptKind::PadAxis || e.a < 0 || e.a >= 12) return;
    HarnessPad& pad = HarnessAnswers.pads[e.a];
    pad.connected = true;
    if (e.b < 4) {
        // Axes 0-3 keep their value as it is. The others become buttons: axis 5 at 0.7 holds
        // 32776, and at 0.3 lets it go again.
        pad.axes[e.b] = e.value;
    } else {
        constexpr int32_t kTriggers[2] = {32775, 32776};  // gp_shoulderlb, gp_shoulderrb
        const int32_t button = kTriggers[e.b == 5 ? 1 : 0];
        if (e.value >= 0.5f)
            pad.down.insert(button);
        else
            pad.down.erase(button);
    }
}

void GameHarness::Step(int n) {
    for (int i = 0; i < n && FrameLoop.running; ++i) {
        // Counted before the input is looked at, so the first step after SetUp is step 1. The loop
        // also ends early once the game has stopped running.
        ++steps;
        // Looks ahead with its own index and leaves m_inputNext alone, because InputScript_Feed
        // takes the same events afterwards. With events at steps 3, 3 and 5, step 3 answers two of
        // them and stops at the third.
        for (size_t k = m_inputNext; k < m_input.size() && m_input[k].step <= steps; ++k)
            AnswerScripted(m_input[k]);
        InputScript_Feed(m_input, &m_inputNext, steps);
        ViewInput_UpdateMouseEvents();
        const bool draw = FrameLoop.drawEventSwitch;
        // Set for this frame only; the engine's own switch is put back after it.
        FrameLoop.drawEventSwitch = drawFrames;
        HarnessAnswers_BeginStep();
        if (offscreen) {
            // As the shell brackets a frame: the view takes the window's
            // current drawable size first, so a room that resized the window
            // is drawn (and sized by the game) at that size.
            GR_View_BeginRender(false);
            // Cleared before the frame, so that EndRender is told about this frame and not an
            // earlier one.
            GR_Frame_SetPresented(false);
            RunFrame();
            GR_View_EndRender(GR_Frame_Presented());
        } else
            DoAStep();
        HarnessAnswers_EndStep();
        FrameLoop.drawEventSwitch = draw;
        // Read after the frame, so a room change the game asked for is complete when Step returns.
        const int32_t pending = FrameLoop.pendingRoom;
        if (pending >= 0 && Run_CheckRoomIndex(pending)) SwitchRoom(pending);
    }
}

void GameHarness::StepUnfilled(int n) {
    // Covers all n steps, whose game logic and input run as usual.
    GL_DropDraws(true);
    Step(n);
    GL_DropDraws(false);
}

void GameHarness::Input(const std::string& script) {
    std::vector<InputScriptEvent> events;
    std::string error;
    ASSERT_TRUE(InputScript_Parse(script, &events, &error)) << error;
    // Script steps count from now: with 10 steps run, an event at step 2 is moved to step 12.
    for (InputScriptEvent& e : events) e.step += steps;
    // Appended without sorting, while Step stops at the first event that lies ahead. An event
    // queued behind a later one therefore waits for it, so scripts should be queued in ascending
    // order.
    m_input.insert(m_input.end(), events.begin(), events.end());
}

int32_t GameHarness::VariableId(const char* name) const {
    auto known = m_variableId.find(std::string_view(name));
    if (known != m_variableId.end()) return known->second;
    // Built-in first, then the game's own; a name found nowhere is asked
    // for again.
    int32_t id = FindBuiltinVariable(name);
    if (id < 0) id = CompiledGame_UserVariableId(name);
    if (id >= 0) m_variableId.emplace(name, id);
    return id;
}

RValue GameHarness::Var(CInstance* instance, const char* name, int32_t index) const {
    RValue value = RValue::Real(0);
    const int32_t id = VariableId(name);
    if (id < 0) {
        ADD_FAILURE() << name << " is no variable of the runner or the game";
        return value;
    }
    // A null instance reads as 0 without a failure; only an unknown name fails the test.
    if (!instance) return value;
    GetVariableById(instance, id, ArrayIndex(index), &value);
    return value;
}

double GameHarness::Real(CInstance* instance, const char* name, int32_t index) const {
    const RValue value = Var(instance, name, index);
    return ValueToReal(&value);
}

void GameHarness::SetVar(CInstance* instance, const char* name, const RValue& value,
                         int32_t index) {
    const int32_t id = VariableId(name);
    ASSERT_GE(id, 0) << name << " is no variable of the runner or the game";
    ASSERT_NE(instance, nullptr);
    SetVariableById(instance, id, ArrayIndex(index), &value);
}

RValue GameHarness::Global(const char* name, int32_t index) const {
    RValue value = RValue::Real(0);
    const int32_t id = VariableId(name);
    if (id < 0) {
        ADD_FAILURE() << name << " is no variable of the runner or the game";
        return value;
    }
    // Globals are variables of the global object, so they share the ids and the access path of
    // instance variables.
    GetVariableById(g_pGlobal, id, ArrayIndex(index), &value);
    return value;
}

double GameHarness::GlobalReal(const char* name, int32_t index) const {
    const RValue value = Global(name, index);
    return ValueToReal(&value);
}

void GameHarness::SetGlobal(const char* name, const RValue& value, int32_t index) {
    const int32_t id = VariableId(name);
    ASSERT_GE(id, 0) << name << " is no variable of the runner or the game";
    SetVariableById(g_pGlobal, id, ArrayIndex(index), &value);
}
