// The Interaction family ("Interaction.."): message, question, entry and
// login dialogs, file-name choosers, the high-score table, the keyboard and
// mouse of the first mouse device, and the kept stubs for splash screens,
// menus, message styling, joysticks, waiting for input and I/O pins.
//
// Files: interaction_functions.cpp (registration and the family's record),
// interaction_dialogs.cpp (dialogs, messages, menus, file names, splash),
// interaction_input.cpp (keyboard, mouse, clearing, input stubs),
// interaction_highscore.cpp (high scores and draw_highscore).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/script/builtin_functions.h"

// Stores the default dialog caption, then registers the family's names in
// their fixed order (joysticks outside the layer format, the virtual
// keyboard in it).
void InitInteractionFunctions();

// Splash-screen settings: stored by the splash built-ins, read by nothing.
struct CSplashSettings {
    std::string caption;
    bool fullscreen = false, border = false, adapt = false, top = false, main = false;
    bool cursor = false, interrupt = false, stopKey = false, stopMouse = false;
    int32_t width = 0, height = 0;
    int32_t colour = 0;
    double scale = 0.0;
};

// The family's record.
struct CInteractionFamily {
    // The title of every dialog until the window built-ins set a caption.
    std::string dialogCaption;
    CSplashSettings splash;
    bool doubleClick = true;  // device_mouse_dbclick_enable
};
extern CInteractionFamily InteractionFamily;
// Back as at start: no dialog caption, the default splash, double clicks on.
void InteractionFamily_Reset();

// The dialogs' title: the window's caption once one was set, else the
// caption stored at registration.
const char* Interaction_DialogCaption();

// draw_highscore: the table's ten rows between y1 and y2, names from x1 and
// scores ending at x2.
void HighScore_DrawTable(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The y of row place (1-10) of draw_highscore between y1 and y2: rows are
// (y2 - y1) / 10 apart, divided in integers.
int32_t HighScore_RowY(int32_t y1, int32_t y2, int32_t place);

// One name of the family: the registration walks these lists in order.
struct InteractionName {
    const char* name;
    BuiltinFunction function;
    int32_t argumentCount;
};
using InteractionNames = std::span<const InteractionName>;

// interaction_dialogs.cpp
InteractionNames Interaction_SplashNames();      // splash_set_*, splash_show_*
InteractionNames Interaction_ShowNames();        // show_image, show_video, show_text
InteractionNames Interaction_DialogNames();      // show_message ... load_info
InteractionNames Interaction_MessageExtNames();  // show_message_ext
InteractionNames Interaction_MessageNames();     // message_*
InteractionNames Interaction_MenuNames();        // show_menu, show_menu_pos, get_color
InteractionNames Interaction_EntryNames();       // get_string ... get_login_async
InteractionNames Interaction_FileNames();        // get_open_filename ... get_directory_alt
// interaction_highscore.cpp
InteractionNames Interaction_HighScoreNames();
// interaction_input.cpp
InteractionNames Interaction_KeyboardMouseNames();
InteractionNames Interaction_JoystickNames();         // outside the layer format
InteractionNames Interaction_VirtualKeyboardNames();  // in the layer format
InteractionNames Interaction_ClearingNames();         // io_clear, io_handle, the waits
InteractionNames Interaction_StubNames();             // browser input, I/O pins, double click
