// The Interaction family's high-score built-ins over the table of the
// high-score module: adding, reading and clearing places 1-10, drawing the
// table, and the display settings, which are only stored here.
#include <cstdio>

#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/data/text_draw.h"
#include "engine/run/high_score.h"
#include "engine/run/input_state.h"
#include "engine/run/run_state.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"

class CInstance;

#define HIGHSCORE_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

namespace {

HIGHSCORE_BUILTIN(F_HighScoreClear) {
    HighScore_Clear();
}
HIGHSCORE_BUILTIN(F_HighScoreAdd) {
    const char* name = GetArgString(args, 0);
    HighScore_Add(name, GetArgInt32(args, 1));
}
HIGHSCORE_BUILTIN(F_HighScoreAddCurrent) {
    HighScore_Add("DEFAULT", RunState.score);
    IO_Clear();
}
// Places outside 1-10 read 0 and "".
HIGHSCORE_BUILTIN(F_HighScoreValue) {
    result = RValue::Real(HighScore_GetValue(GetArgInt32(args, 0)));
}
HIGHSCORE_BUILTIN(F_HighScoreName) {
    const char* name = HighScore_GetName(GetArgInt32(args, 0));
    SetStringValue(&result, name ? name : "");
}

HIGHSCORE_BUILTIN(F_DrawHighScore) {
    const int32_t x1 = GetArgInt32(args, 0);
    const int32_t y1 = GetArgInt32(args, 1);
    const int32_t x2 = GetArgInt32(args, 2);
    HighScore_DrawTable(x1, y1, x2, GetArgInt32(args, 3));
}

// No table display on this platform: only the input a display would have
// taken is cleared.
HIGHSCORE_BUILTIN(F_HighScoreShow) {
    GetArgInt32(args, 0);
    HighScore_Show();
    IO_Clear();
}
HIGHSCORE_BUILTIN(F_HighScoreShowExt) {
    GetArgInt32(args, 0);
    HighScores.background = GetArgInt32(args, 1);
    HighScores.border = GetArgBool(args, 2);
    HighScores.newColour = GetArgInt32(args, 3);
    HighScores.otherColour = GetArgInt32(args, 4);
    HighScore_SetFont(GetArgString(args, 5));
    HighScores.fontSize = GetArgInt32(args, 6);
    HighScore_Show();
    IO_Clear();
}
HIGHSCORE_BUILTIN(F_HighScoreSetBackground) {
    HighScores.background = GetArgInt32(args, 0);
}
HIGHSCORE_BUILTIN(F_HighScoreSetBorder) {
    HighScores.border = GetArgBool(args, 0);
}
// The style argument is not read.
HIGHSCORE_BUILTIN(F_HighScoreSetFont) {
    HighScore_SetFont(GetArgString(args, 0));
    HighScores.fontSize = GetArgInt32(args, 1);
}
HIGHSCORE_BUILTIN(F_HighScoreSetStrings) {
    HighScore_SetStrings(GetArgString(args, 0), GetArgString(args, 1), GetArgString(args, 2));
}
HIGHSCORE_BUILTIN(F_HighScoreSetColours) {
    HighScores.backColour = GetArgInt32(args, 0);
    HighScores.newColour = GetArgInt32(args, 1);
    HighScores.otherColour = GetArgInt32(args, 2);
}

constexpr InteractionName kHighScores[] = {
    {"highscore_clear", F_HighScoreClear, 0},
    {"highscore_add", F_HighScoreAdd, 2},
    {"highscore_add_current", F_HighScoreAddCurrent, 0},
    {"highscore_value", F_HighScoreValue, 1},
    {"highscore_name", F_HighScoreName, 1},
    {"draw_highscore", F_DrawHighScore, 4},
    {"highscore_show", F_HighScoreShow, 1},
    {"highscore_show_ext", F_HighScoreShowExt, 7},
    {"highscore_set_background", F_HighScoreSetBackground, 1},
    {"highscore_set_border", F_HighScoreSetBorder, 1},
    {"highscore_set_font", F_HighScoreSetFont, 3},
    {"highscore_set_strings", F_HighScoreSetStrings, 3},
    {"highscore_set_colors", F_HighScoreSetColours, 3},
};

}  // namespace

// Row by row: the name from x1, the score ending at x2, in the current
// font, colour and alpha.
void HighScore_DrawTable(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    for (int32_t place = 1; place <= HIGHSCORE_ENTRIES; ++place) {
        const float y = static_cast<float>(HighScore_RowY(y1, y2, place));
        const char* name = HighScore_GetName(place);
        if (name) GR_Text_Draw(name, -1, -1, static_cast<float>(x1), y);
        char score[16];
        std::snprintf(score, sizeof score, "%d", HighScore_GetValue(place));
        const int32_t width = GR_Text_String_Width(score, -1, -1);
        GR_Text_Draw(score, -1, -1, static_cast<float>(x2 - width), y);
    }
}

int32_t HighScore_RowY(int32_t y1, int32_t y2, int32_t place) {
    // In 64 bits: far-apart coordinates from a script must not overflow.
    const int64_t step = (static_cast<int64_t>(y2) - y1) / HIGHSCORE_ENTRIES;
    return static_cast<int32_t>(y1 + (place - 1) * step);
}

InteractionNames Interaction_HighScoreNames() {
    return kHighScores;
}
