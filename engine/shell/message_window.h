// The in-window message window of show_message_ext: a window drawn into the
// game's view with the message and up to three buttons, shown in a loop
// nested inside the current tick (the runner held) until a button is
// clicked. Without a window a person could click (off-screen or null back
// ends, -headless) the answer policy closes it at once.
//
// Layout, in render-size points: the window covers the middle half of the
// view; the buttons sit on one row 20 points above its bottom. It is drawn
// with the engine's own drawing (its background and button sprite
// resources, the current font), in a frame of its own; shown from a drawing
// event it draws into the game's open frame and leaves that frame open.
// The background and the button sprite are kept as resource indexes and
// looked up at each draw, so a resource deleted since draws nothing.
#pragma once

#include <cstdint>
#include <string>

struct _windowMessageButton {
    bool bMouseWasDownOver = false;
    std::string text;  // empty: no button
};

struct _windowMessage {
    bool bIsInMessageMode = false;
    int32_t messageMode = 0;
    // 0 means the default rectangle.
    int32_t positionX = 0, positionY = 0, width = 0, height = 0;
    int32_t background = -1;  // a background resource, -1 none
    std::string message;
    std::string getStringText;
    int32_t buttonSprite = -1;  // a sprite resource, -1 none
    _windowMessageButton button[3];
    int32_t nButtonHit = 0;
};
extern _windowMessage WindowMessage;

struct MessageRect {
    float x, y, width, height;
};

// getMesageWindowRect for a render size.
MessageRect Message_WindowRect(int32_t renderWidth, int32_t renderHeight);
int32_t Message_InterButtonDist(int32_t buttons, int32_t width);
int32_t Message_ButtonWidth(int32_t buttons, int32_t width, int32_t spacing);
int32_t Message_ButtonHeight();
int32_t Message_ButtonCentreX(int32_t index, int32_t buttons, int32_t width);
// The rectangles of the shown buttons (their record indexes in shown), in
// order; answers how many.
int32_t Message_ButtonRects(const MessageRect& window, MessageRect rects[3], int32_t shown[3]);
// One button's frame: drawn, and whether it was clicked (released over it
// after a frame in which a mouse button was down).
bool Message_RenderButton(int32_t index, const MessageRect& rect);

// show_message_ext: answers 0 (logs and answers 0 while the game is quitting).
int32_t ShowMessageExtM(const char* message, const char* button1, const char* button2,
                        const char* button3);
// message_background and message_button: resource indexes (-1 none), in
// force for later messages too.
void MessageSetBackgroundM(int32_t background);
void MessageSetButtonSpriteM(int32_t sprite);
void EnterMessageWindowMode(int32_t mode);
void ExitMessageWindowMode();
// One frame of the window (beginFrame, the window, endFrame); a click ends
// the message mode and clears the keys.
void PerformMessageStep();
