// The score, lives and health actions: setting and testing the counters,
// drawing them with a caption, life images and a health bar, the caption
// settings and the high-score table. The drawing actions draw at once into
// the current frame in the current font, alignment, colour and alpha.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/builtins/action/action_builtins.h"
#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/primitives.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/high_score.h"
#include "engine/run/run_state.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"

namespace {

#define F(n) GetArgFloat(args, n)
#define I(n) GetArgInt32(args, n)
#define B(n) GetArgBool(args, n)

// The high-score box is this far from the room's centre on every side.
constexpr int32_t kHighScoreHalfBox = 100;

// Colours 0xBBGGRR.
enum : uint32_t {
    kBlack = 0x000000,
    kGray = 0x808080,
    kSilver = 0xC0C0C0,
    kWhite = 0xFFFFFF,
    kMaroon = 0x000080,
    kGreen = 0x008000,
    kOlive = 0x008080,
    kNavy = 0x800000,
    kPurple = 0x800080,
    kTeal = 0x808000,
    kRed = 0x0000FF,
    kLime = 0x00FF00,
    kYellow = 0x00FFFF,
    kBlue = 0xFF0000,
    kFuchsia = 0xFF00FF,
    kAqua = 0xFFFF00,
};
// The sixteen colours of the bar and back tables, in their order.
constexpr uint32_t kHealthColours[16] = {kBlack,  kGray, kSilver,  kWhite, kMaroon, kGreen,
                                         kOlive,  kNavy, kPurple,  kTeal,  kRed,    kLime,
                                         kYellow, kBlue, kFuchsia, kAqua};

// Back index 0 and 1 black, 2-16 gray to aqua, any other black.
uint32_t HealthBackColour(int32_t index) {
    return index >= 1 && index <= 16 ? kHealthColours[index - 1] : kBlack;
}

// Bar index 0 red-yellow-lime, 1 black-gray-white, 2-17 one colour of the
// table for all three, any other black.
void HealthBarColours(int32_t index, uint32_t colours[3]) {
    if (index == 0) {
        colours[0] = kRed, colours[1] = kYellow, colours[2] = kLime;
    } else if (index == 1) {
        colours[0] = kBlack, colours[1] = kGray, colours[2] = kWhite;
    } else {
        const uint32_t c = index >= 2 && index <= 17 ? kHealthColours[index - 2] : kBlack;
        colours[0] = colours[1] = colours[2] = c;
    }
}

// The caption's text (the "#" rule applied) followed by the counter, drawn
// at the place.
void DrawCounter(CInstance* self, RValue* args, int32_t counter) {
    const float x = Action_RelX(self, F(0));
    const float y = Action_RelY(self, F(1));
    std::string text = Action_ValueText(&args[2], true);
    text += std::to_string(counter);
    GR_Text_Draw(text.c_str(), -1, -1, x, y);
}

// A new string holding a copy of the text (empty for none); the one it
// replaces is released.
void SetCaption(RefString*& stored, const char* text) {
    RValue value;
    MakeStringValue(&value, text ? text : "");
    RefString* replacement = Builtin_CaptionString(&value);
    if (stored) stored->Release();
    stored = replacement;
}

// [score] ----------------------------------------------------------------------------

ACTION_BUILTIN(F_ActionDrawVariable) {
    const std::string text = Action_ValueText(&args[0], false);
    GR_Text_Draw(text.c_str(), -1, -1, Action_RelX(self, F(1)), Action_RelY(self, F(2)));
}

namespace {

// A relative change saturates at the ends of the 32-bit range, as the
// engine's other counters do, instead of overflowing.
int32_t Counter(int32_t value, int32_t current) {
    if (!Action_Relative()) return value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{current} + value, INT32_MIN, INT32_MAX));
}

}  // namespace

ACTION_BUILTIN(F_ActionSetScore) {
    RunState.score = Counter(I(0), RunState.score);
}

ACTION_BUILTIN(F_ActionIfScore) {
    Action_Answer(result, Action_Compare(RunState.score, GetArgReal(args, 0), I(1)));
}

ACTION_BUILTIN(F_ActionDrawScore) {
    DrawCounter(self, args, RunState.score);
}

// A 200 x 200 box centred in the room; the arguments are not read.
ACTION_BUILTIN(F_ActionHighScoreShow) {
    const CRoom* room = RunRooms.current;
    const int32_t cx = room ? room->m_width / 2 : 0;
    const int32_t cy = room ? room->m_height / 2 : 0;
    HighScore_DrawTable(cx - kHighScoreHalfBox, cy - kHighScoreHalfBox, cx + kHighScoreHalfBox,
                        cy + kHighScoreHalfBox);
}

ACTION_BUILTIN(F_ActionHighScoreClear) {
    HighScore_Clear();
}

// [lives] ----------------------------------------------------------------------------

ACTION_BUILTIN(F_ActionSetLife) {
    RunState_SetLives(Counter(I(0), RunState.lives));
}

ACTION_BUILTIN(F_ActionIfLife) {
    Action_Answer(result, Action_Compare(RunState.lives, I(0), I(1)));
}

ACTION_BUILTIN(F_ActionDrawLife) {
    DrawCounter(self, args, RunState.lives);
}

// Frame 0 once per life, side by side one sprite width apart, unscaled,
// white and opaque whatever the draw alpha.
ACTION_BUILTIN(F_ActionDrawLifeImages) {
    const float x = Action_RelX(self, F(0));
    const float y = Action_RelY(self, F(1));
    CSprite* sprite = Sprite_Data(I(2));
    if (!sprite) return;
    // The offset in floating point: i x width may not fit in 32 bits.
    const float width = static_cast<float>(sprite->m_width);
    for (int32_t i = 0; i < RunState.lives; ++i)
        SpriteDraw(sprite, 0, kWhite, x + static_cast<float>(i) * width, y, 1.0f, 1.0f, 0.0f, 1.0f);
}

// [health] ---------------------------------------------------------------------------

ACTION_BUILTIN(F_ActionSetHealth) {
    const double value = GetArgReal(args, 0);
    RunState_SetHealth(Action_Relative() ? value + RunState.health : value);
}

ACTION_BUILTIN(F_ActionIfHealth) {
    Action_Answer(result, Action_Compare(RunState.health, GetArgReal(args, 0), I(1)));
}

// The bar keeps its left edge and shows its border; the back shows when its
// index reads as a true flag.
ACTION_BUILTIN(F_ActionDrawHealth) {
    const float x1 = Action_RelX(self, F(0));
    const float y1 = Action_RelY(self, F(1));
    const float x2 = Action_RelX(self, F(2));
    const float y2 = Action_RelY(self, F(3));
    const int32_t back = I(4);
    const bool showBack = B(4);
    uint32_t bar[3];
    HealthBarColours(I(5), bar);
    GR_Draw_Healthbar(HealthBackColour(back), bar[0], bar[1], bar[2], 0, showBack, x1, y1, x2, y2,
                      static_cast<float>(RunState.health), true);
}

// The caption-changed flag first, then each setting in argument order.
ACTION_BUILTIN(F_ActionSetCaption) {
    CRunState& s = RunState;
    s.scoreDisplayChanged = true;
    s.showScore = B(0);
    SetCaption(s.captionScore, GetArgString(args, 1));
    s.showLives = B(2);
    SetCaption(s.captionLives, GetArgString(args, 3));
    s.showHealth = B(4);
    SetCaption(s.captionHealth, GetArgString(args, 5));
}

constexpr ActionName kScore[] = {
    {"action_draw_variable", F_ActionDrawVariable, 3, false},
    {"action_set_score", F_ActionSetScore, 1, false},
    {"action_if_score", F_ActionIfScore, 2, false},
    {"action_draw_score", F_ActionDrawScore, 3, false},
    {"action_highscore_show", F_ActionHighScoreShow, 11, false},
    {"action_highscore_clear", F_ActionHighScoreClear, 0, false},
    {"action_set_life", F_ActionSetLife, 1, false},
    {"action_if_life", F_ActionIfLife, 2, false},
    {"action_draw_life", F_ActionDrawLife, 3, false},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3, false},
    {"action_set_health", F_ActionSetHealth, 1, false},
    {"action_if_health", F_ActionIfHealth, 2, false},
    {"action_draw_health", F_ActionDrawHealth, 6, false},
    {"action_set_caption", F_ActionSetCaption, 6, false},
};

}  // namespace

ActionNames Action_ScoreNames() {
    return kScore;
}
