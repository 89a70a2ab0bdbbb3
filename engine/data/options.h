// Game options ("OPTN"): process-wide switches and numbers, and the user
// constants.
//
// New layout (first word negative): 0 marker; 4 layout version (must be 2);
//   8 u64 option flags (bit n = option bit n); 16 number A; 20 window colour;
//   24, 28, 32, 36, 40 numbers B..F; 44 8 unused bytes; 52 data offset G;
//   56 switch H; 60 constant count; 64 count x {name, value text} strings.
// Old layout: one word per option (see Options_Load); the constant count at
//   140 and the constants from 144.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDataView;

// Option bits with a meaning in the runner.
constexpr int kOptionFullScreen = 0;
constexpr int kOptionAudioEngine = 2;
constexpr int kOptionCursorShown = 4;
constexpr int kOptionSetDisplayMode = 7;
constexpr int kOptionAbortOnError = 21;
constexpr int kOptionCollisionTree = 26;
constexpr int kOptionBoxRounding = 27;

struct GameOptions {
    uint64_t flags = 0;  // bit n = option bit n
    int32_t numberA = 100;
    int32_t windowColour = 0xffffff;
    int32_t numberB = 0, numberC = 0, numberD = 0, numberE = 0, numberF = 0;
    uint32_t dataOffsetG = 0;        // an image offset, 0 = none
    bool switchH = true;             // 255 after a reset: on
    uint32_t initialDrawColour = 0;  // "@@DrawColour"; copied to the draw colour at game start
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
    std::vector<std::string> constantNames;
    std::vector<std::string> constantValues;
};

const GameOptions& Options_Get();
bool Options_Bit(int bit);
void Options_SetBit(int bit, bool on);
bool Options_AudioEngine();  // bit 2: the sound chunks go to the audio engine
// Bit 26: instances are kept in the collision spatial tree.
bool Options_CollisionTree();
// Whether the collision tree finds colliding pairs itself: the collision-tree
// option, unless the header's feature mask asks for pairs in tree mode.
bool Options_TreeFindsPairs();
// Bit 21: every error ends the game, and its dialog offers no choice.
bool Options_AbortOnError();

// Every option back to its default except bits 2, 23..27 and data offset G,
// which keep their values; the constants are forgotten; error dialogs on.
void Options_Reset();
// Back to the process-start state (also the not-reset options cleared).
void Options_ResetAll();
// Reads the chunk the view is set to. A new-layout chunk whose version is not 2
// is not read (true, every option keeps its value); false only when a field
// lies outside the chunk or the image.
bool Options_Load(CDataView& view);

int32_t Options_ConstantCount();
const char* Options_ConstantName(int32_t i);
const char* Options_ConstantValue(int32_t i);

// AddUserConstant for each constant name of the game options, in order (the
// value texts are not used); false at the first invalid name. A step of the
// game's preparation.
bool AddUserConstants();
