// The fresh-start game (prepared_games.h): it logs what it finds at its start
// and, at its end, changes what a game may change and no shutdown step puts
// back, so that a game started after it in the same process shows anything
// the engine failed to reset.
#include <cstdio>
#include <string>

#include "engine/data/text_draw.h"
#include "engine/graphics/display_state.h"
#include "engine/script/event_info.h"
#include "tests/common/builtin_call.h"
#include "tests/common/prepared_games.h"

namespace vttest {

namespace {

constexpr double kSpaceKey = 32;

// The game's start as its code sees it: the draw and text settings, a key,
// the 3D transform stack, the window's caption, the application surface's
// switches and size, the comparison epsilon, the time zone and the vector
// sprites' anti-aliasing level.
std::string StartState() {
    char text[256];
    std::snprintf(text, sizeof text,
                  "start colour %s alpha %s align %d %d font %d space %s stack-empty %s",
                  ResultText(CallBuiltin("draw_get_colour")).c_str(),
                  ResultText(CallBuiltin("draw_get_alpha")).c_str(), TextState.halign,
                  TextState.valign, TextState.font,
                  ResultText(CallBuiltin("keyboard_check", {N(kSpaceKey)})).c_str(),
                  ResultText(CallBuiltin("d3d_transform_stack_empty")).c_str());
    std::string line = text;
    std::snprintf(text, sizeof text, " caption '%s' surface %d %d %d x %d",
                  ResultText(CallBuiltin("window_get_caption")).c_str(),
                  DisplayState.appSurfaceEnabled, DisplayState.appSurfaceDrawEnable,
                  DisplayState.appSurfaceWidth, DisplayState.appSurfaceHeight);
    line += text;
    std::snprintf(text, sizeof text, " epsilon %s timezone %s swf-aa %s",
                  ResultText(CallBuiltin("math_get_epsilon")).c_str(),
                  ResultText(CallBuiltin("date_get_timezone")).c_str(),
                  ResultText(CallBuiltin("draw_get_swf_aa_level")).c_str());
    return line + text;
}

// Step counter of the running game (its create event starts it again).
int g_steps = 0;

}  // namespace

void MakeFreshStart(FixtureGame& g) {
    const int probe = g.file.AddObject("obj_probe");
    g.On(probe, EVENT_CREATE, 0, "", [](CInstance*) {
        g_steps = 0;
        EventLog_Add(StartState());
    });
    g.On(probe, EVENT_STEP, EVENT_STEP_NORMAL, "", [](CInstance*) {
        // The keys the first step's input gave the game.
        if (g_steps == 0)
            EventLog_Add("step space " +
                         ResultText(CallBuiltin("keyboard_check", {N(kSpaceKey)})));
        // After the frame the tests keep: the application surface's next
        // size, which the following frame gives it and the display keeps.
        if (++g_steps == kFreshStartShotStep + 1)
            CallBuiltin("surface_resize", {N(DisplayState.applicationSurface), N(32), N(24)});
        // Then the game ends itself, so that a way back (-exit) restarts.
        if (g_steps == kFreshStartSteps) CallBuiltin("game_end");
    });
    g.On(probe, EVENT_DRAW, EVENT_DRAW_NORMAL, "", [](CInstance*) {
        CallBuiltin("draw_rectangle", {N(8), N(8), N(40), N(32), N(0)});
    });
    g.On(probe, EVENT_OTHER, EVENT_OTHER_GAME_END, "", [](CInstance*) {
        CallBuiltin("draw_set_colour", {N(0x0000FF)});
        CallBuiltin("draw_set_alpha", {N(0.5)});
        CallBuiltin("draw_set_halign", {N(2)});
        CallBuiltin("draw_set_valign", {N(2)});
        CallBuiltin("keyboard_key_press", {N(kSpaceKey)});
        CallBuiltin("d3d_transform_stack_push");
        CallBuiltin("window_set_caption", {S("the first game")});
        CallBuiltin("application_surface_draw_enable", {N(0)});
        CallBuiltin("math_set_epsilon", {N(0.01)});
        CallBuiltin("date_set_timezone", {N(1)});
        CallBuiltin("draw_set_swf_aa_level", {N(0.5)});
        CallBuiltin("d3d_set_fog", {N(1), N(0x0000FF), N(0), N(10)});
    });
    const int room = g.file.AddRoom("rm_fresh", 64, 48);
    g.file.rooms[static_cast<size_t>(room)]->colour = 0x804020;
    g.Place(room, probe, 0, 0);
}

}  // namespace vttest
