// The in-window text entry of the entry dialogs (get_string_async,
// get_integer_async): a panel drawn by the engine over the window with the
// prompt and an editable line that starts as the default text. Characters
// typed into the view are added to the line, Backspace takes back the last
// one, Return accepts the line and Escape cancels (the empty text). While it
// is open the runner is held and the typing does not reach the game.
//
// Without a window a person could type into (off-screen or null back ends,
// -headless) the answer policy accepts the default text at once.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <string>

// At most this many characters are kept; further typing is ignored.
constexpr size_t kEntryPanelLimit = 1024;

// The panel's record.
struct CEntryPanel {
    bool open = false;
    bool accepted = false;
    std::string label;
    std::string text;  // UTF-8
};
extern CEntryPanel EntryPanel;

// Opens the panel with the prompt and the default text; the view's typed
// text and key edges are dropped, so earlier typing does not arrive here.
void EntryPanel_Open(const char* label, const char* text);
// One frame's typing taken from the view's input block (and removed from
// it). False once Return or Escape closed the panel.
bool EntryPanel_TakeInput();
// The panel in window pixels, over whatever the frame holds.
void EntryPanel_Draw();
// The whole exchange: the accepted text, or "" when cancelled; the default
// text at once without a window.
std::string EntryPanel_Run(const char* label, const char* text);
