// A harness for the compiled game's code: the packed game (build/.../game.ios)
// loaded with the compiled game's link record, prepared and started as the
// runner starts it (its first room, rm_intro, entered with the game-start
// flag, so the persistent controller exists), with null video and audio. A
// test moves to a room, places instances, sets globals, feeds input in the
// --input format and steps; then it reads variables by name.
//
//   class ControllerTest : public GameHarness {};
//   TEST_F(ControllerTest, ...) {
//       GotoRoom(kBlankRoom);                  // an empty room
//       CInstance* z = Create("obj_zombie", 100, 100);
//       SetGlobal("pause", 1);
//       Input("1 key down down\n");            // steps count from the next one
//       Step(3);
//       EXPECT_EQ(Real(z, "alarm", 3), -1);
//   }
//
// Steps run their phases as the runner's main tick does, then act on a
// pending room change; drawing is skipped unless drawFrames is set.
//
// A fixture that sets offscreen in its constructor gets the game drawn as the
// runner draws it with --video=egl: Mesa's off-screen context at the game's
// window size, every step a whole frame of the main tick (a display reset
// asked for by window_set_fullscreen comes first), and the engine's own
// window built-ins instead of the harness's answers (the full-screen state,
// the window size, surface_resize). Screen() reads the last frame back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/shell/input_script.h"
#include "tests/common/file_areas.h"
#include "tests/common/loader_fixture.h"

class CInstance;

class GameHarness : public LoaderTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs after the game is loaded and before it starts (the controller's
    // create event): forced random results for start-up go here.
    virtual void BeforeStart() {}

    // An empty room of the harness's own, 1280 x 720 at 60 steps a second:
    // every room of the game holds something (the menu rooms their screens
    // and buttons). Added to the room table at its first use.
    static constexpr const char* kBlankRoom = "rm_harness_blank";
    // room_goto and the switch at the end of a step, at once.
    void GotoRoom(const char* name);
    // What the menu screens' room start does between two levels, run on the
    // controller: the batched floor and wall models of the level left are
    // released. The game always passes a menu screen between two levels; a
    // level room entered straight from another would find its models built,
    // keep every floor tile and draw the old level's whole floor once per
    // tile. Else only the alpha test's reference changes, which a level's
    // HUD sets again as its room starts; the menu screen's create events
    // (which set the draw font) do not run.
    void ReleaseLevelModels();
    // A level room starts paused on its start-up screen; this leaves it as
    // the first release of Escape does (the pause controller's resume), at
    // once and without a step. Nothing happens in a room without one.
    void StartPlay();
    // instance_create: pre-create and create events run before it returns.
    CInstance* Create(const char* object, float x, float y);
    // The live instances of the object and its descendants, in iteration order.
    std::vector<CInstance*> Instances(const char* object) const;
    CInstance* First(const char* object) const;

    // Runs n steps; each feeds the input queued for it first.
    void Step(int n = 1);
    // Runs n steps as Step does, but an off-screen fixture's frames are not
    // filled: their draw events and every GL call but the draws, clears and
    // blits run, as for the frames the runner's --draw-only-shots does not
    // keep. For the steps before a frame a test reads.
    void StepUnfilled(int n);
    // Queues input events in the --input format; step 1 is the next step.
    void Input(const std::string& script);

    // A variable by name: a built-in variable, else the game's own
    // (ADD_FAILURE when the game's code uses no such name). index selects an
    // array element (-1: none).
    RValue Var(CInstance* instance, const char* name, int32_t index = -1) const;
    double Real(CInstance* instance, const char* name, int32_t index = -1) const;
    void SetVar(CInstance* instance, const char* name, const RValue& value, int32_t index = -1);
    RValue Global(const char* name, int32_t index = -1) const;
    double GlobalReal(const char* name, int32_t index = -1) const;
    void SetGlobal(const char* name, const RValue& value, int32_t index = -1);
    void SetGlobal(const char* name, double value) { SetGlobal(name, RValue::Real(value)); }

    // The save area and the bundle of the run: fresh temporary folders, so
    // the game's save files can be read back (files->save.File("name")).
    std::unique_ptr<ScopedFileAreas> files;
    // The drawn frame as RGBA rows from the top (offscreen only).
    std::vector<uint8_t> Screen(int32_t* width, int32_t* height) const;

    // Steps run since SetUp.
    int64_t steps = 0;
    bool drawFrames = false;
    bool offscreen = false;
    // The data file loaded; a fixture that plays on the sample board sets
    // vttest::BoardGameFile() in its constructor.
    const char* gameFile = nullptr;

private:
    std::vector<InputScriptEvent> m_input;
    size_t m_inputNext = 0;
    // The id of a variable by name (built-in first, then the game's own),
    // or -1.
    int32_t VariableId(const char* name) const;
    // The object indices Instances found and the variable ids VariableId
    // found by name, for the game this fixture loaded (a name is searched
    // for once: the automatic player asks for the same few every step).
    mutable std::map<std::string, int32_t, std::less<>> m_objectIndex, m_variableId;
};
