// The run state: the game state the built-in variables read and write
// directly (the current room's index, score, lives, health and their
// captions, the cursor, the frame counters). Main thread only.
#pragma once

#include <cstdint>

struct RefString;

// Captions are shared strings (one reference held here, or none).
struct CRunState {
    int32_t room = 0;            // index of the current room; -1 after the game ends
    int32_t transitionKind = 0;  // kept at 0: transitions are not drawn; a room change resets it
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100.0;
    bool showScore = true;
    bool scoreDisplayChanged = false;  // written into game saves
    bool showLives = false;
    bool showHealth = false;
    RefString* captionScore = nullptr;
    RefString* captionLives = nullptr;
    RefString* captionHealth = nullptr;
    int32_t cursorSprite = -1;
    int32_t fps = 0;            // frames counted by the main loop in the last second
    int64_t deltaTime = 0;      // length of the last frame in microseconds
    int32_t eventDataMap = -1;  // ds map of the gesture or animation event, -1 outside one
};
extern CRunState RunState;

// lives and health as their variables and actions set them: going from above
// 0 to 0 or less runs every instance's no-more-lives (no-more-health) event
// once. Health is compared in double precision.
void RunState_SetLives(int32_t lives);
void RunState_SetHealth(double health);

// The run initialisation's values (captions released).
void RunState_Reset();
// The start-up values: those of RunState_Reset, with the health caption
// "Health: ".
void RunState_Init();
