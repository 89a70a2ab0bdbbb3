// The About panel: the game's name, its version from the "Mac" section of
// options.ini ("MajorVersion"."MinorVersion"."BuildVersion", 1.0.0 by
// default) and its copyright, or the engine's own line when the game gives
// none. Shown as a message box of the window; without a window a person
// can see, the answer policy closes it at once.
#pragma once

#include <string>

// The engine's line, for a game without a copyright of its own.
constexpr const char kEngineCopyright[] =
    "Vantor runner. Copyright (c) the Valmorth Tessrift developers.";

struct AboutPanelText {
    std::string title;
    std::string message;
};

// What the panel shows now.
AboutPanelText AboutPanel_Text();
// showAboutWindow: the panel, modal; returns once it is closed.
void ShowAboutWindow();
