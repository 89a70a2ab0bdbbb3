// Particles in a running game (in process, null video, virtual clock): the
// step updates every automatically updated system after the end-step events,
// effects lose their particles at a room change, and a script's system keeps
// its particles and stream across it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/effects/particles.h"
#include "engine/run/room_commands.h"
#include "engine/script/event_info.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"

namespace {

using Lines = std::vector<std::string>;

class ParticleRunTest : public GameTest {
protected:
    int Run(std::vector<std::string> options) {
        const std::string path = temp.File("game.ios");
        std::string error;
        EXPECT_TRUE(game.file.WriteTo(path, &error)) << error;
        std::vector<std::string> args = {"tessrift",     "-game",        path,
                                         "--video=null", "--audio=null", "--clock=virtual",
                                         "--no-splash"};
        args.insert(args.end(), options.begin(), options.end());
        return game.RunMain(args);
    }
};

int32_t g_system = -1;

// "<label> effects=<n> system=<n> age=<age of the oldest>"
void LogCounts(const char* label) {
    const CParticleSystem* s = ParticleSystem_Get(g_system);
    EventLog_Add(std::string(label) + " effects=" +
                 std::to_string(ParticleSystem_CountParticles(Particles.effects.above)) +
                 " system=" + std::to_string(ParticleSystem_CountParticles(g_system)) +
                 " age=" + std::to_string(s && s->count ? s->particles[0].age : -1));
}

TEST_F(ParticleRunTest, SystemsStepAfterTheEndStepAndEffectsEndWithTheRoom) {
    const int a = game.file.AddObject("obj_a");
    const int b = game.file.AddObject("obj_b");
    game.On(a, EVENT_CREATE, 0, "create", [](CInstance*) {
        Effect_Create(false, EFFECT_RING, 10, 10, 0, 0xFFFFFF);
        g_system = ParticleSystem_Create(-1, true);
        const int32_t type = ParticleType_Create();
        const int32_t e = ParticleEmitter_Create(g_system);
        ParticleEmitter_SetStream(g_system, e, type, 1);
    });
    game.On(a, EVENT_STEP, EVENT_STEP_END, "end_step", [](CInstance*) {
        LogCounts("a");
        if (ParticleSystem_CountParticles(g_system) == 2) Command_RoomGoto(1);
    });
    game.On(b, EVENT_STEP, EVENT_STEP_END, "end_step", [](CInstance*) { LogCounts("b"); });
    game.Place(game.file.AddRoom("rm_a"), a, 0, 0);
    game.Place(game.file.AddRoom("rm_b"), b, 0, 0);

    EXPECT_EQ(Run({"--max-steps=4"}), 0);
    Lines log;
    for (const std::string& line : EventLog())
        if (line[1] == ' ') log.push_back(line);
    // The stream adds one particle a step after the end step; the ring lives
    // on until the room changes. The room change in the end step ends that
    // step before the particles' phase, so the system stands still once.
    EXPECT_EQ(log, (Lines{"a effects=1 system=0 age=-1", "a effects=1 system=1 age=0",
                          "a effects=1 system=2 age=1", "b effects=0 system=2 age=1"}));
}

}  // namespace
