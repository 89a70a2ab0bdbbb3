// The flow actions: messages and videos, game control, replacing resources
// from files, the questions (answering 1 or 0) and running scripts.
//
// Questions that test the caller's place answer nothing without a caller.
#include <climits>
#include <cmath>
#include <string>

#include "engine/builtins/action/action_builtins.h"
#include "engine/builtins/game/game_builtins.h"
#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/data/background.h"
#include "engine/data/runner_load.h"
#include "engine/data/sound_asset.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/run/dialog_requests.h"
#include "engine/run/game_save.h"
#include "engine/run/input_state.h"
#include "engine/run/instance_commands.h"
#include "engine/run/room_commands.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/random.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/script/scripts.h"
#include "engine/shell/message_window.h"
#include "engine/support/ds_values.h"
#include "engine/support/file_paths.h"

namespace {

#define F(n) GetArgFloat(args, n)
#define I(n) GetArgInt32(args, n)

constexpr int kScriptArguments = 5;
// action_if_dice throws 0 .. n - 1 with n = sides x this, and wins at or
// below it.
constexpr double kDiceScale = 1000.0;

// [messages and videos] --------------------------------------------------------------

// One "OK" button in the middle of the window's three places.
ACTION_BUILTIN(F_ActionMessage) {
    const std::string text = Action_ValueText(&args[0], true);
    ShowMessageExtM(text.c_str(), "", "OK", "");
    IO_Clear();
}

// No game-information window: only the input state is cleared.
ACTION_BUILTIN(F_ActionShowInfo) {
    IO_Clear();
}

ACTION_BUILTIN(F_ActionShowVideo) {
    GetArgString(args, 0);
    const bool fullscreen = GetArgBool(args, 1);
    GetArgBool(args, 2);
    InteractionFamily.splash.fullscreen = fullscreen;
    InteractionFamily.splash.main = !fullscreen;
    if (!Splash_ShowVideo()) RaiseError("Video file not found (or name too long).", false);
    IO_Clear();
}

// [game control] ---------------------------------------------------------------------

ACTION_BUILTIN(F_ActionEndGame) {
    action_end_game_direct();
}
ACTION_BUILTIN(F_ActionRestartGame) {
    action_restart_game_direct();
}
ACTION_BUILTIN(F_ActionSaveGame) {
    GameSave_ToFile(GetArgString(args, 0));
}
ACTION_BUILTIN(F_ActionLoadGame) {
    GameLoad_Queue(GetArgString(args, 0));
}

// [resources] ------------------------------------------------------------------------

// The resource must exist and the file must be found in the save area or
// the bundle; the replacement's own answer is not used.
bool MayReplace(bool exists, const char* file) {
    if (!exists) {
        RaiseError("Trying to replace non-existing resource.", false);
        return false;
    }
    if (!file || !FileExistsSaveOrBundle(file)) {
        RaiseError("File does not exist.", false);
        return false;
    }
    return true;
}

// The sprite keeps its collision, transparency, smoothing, preload and
// origin settings.
ACTION_BUILTIN(F_ActionReplaceSprite) {
    const int32_t index = I(0);
    const char* file = GetArgString(args, 1);
    const int32_t count = I(2);
    CSprite* s = Sprite_Data(index);
    if (!MayReplace(s != nullptr, file)) return;
    Sprite_Replace(index, file, count, s->m_precise, s->m_transparent, s->m_smooth, s->m_preload,
                   s->m_xorigin, s->m_yorigin);
}

ACTION_BUILTIN(F_ActionReplaceSound) {
    const int32_t index = I(0);
    const char* file = GetArgString(args, 1);
    CSound* s = SoundAssets_Data(index);
    if (!MayReplace(s != nullptr, file)) return;
    SoundAssets_Replace(index, file, s->m_kind, s->m_preload);
}

ACTION_BUILTIN(F_ActionReplaceBackground) {
    const int32_t index = I(0);
    const char* file = GetArgString(args, 1);
    CBackground* b = Background_Data(index);
    if (!MayReplace(b != nullptr, file)) return;
    Background_Replace(index, file, b->GetTransparent(), b->GetSmooth(), b->GetPreload());
}

// [questions] ------------------------------------------------------------------------

// Objects 0: free of solid instances; anything else: free of all.
bool PlaceClear(CInstance* self, RValue* args) {
    const float x = Action_RelX(self, F(0));
    const float y = Action_RelY(self, F(1));
    return I(2) == 0 ? Command_PlaceFree(self, x, y) : Command_PlaceEmpty(self, x, y);
}

ACTION_BUILTIN(F_ActionIfEmpty) {
    if (self) Action_Answer(result, PlaceClear(self, args));
}

ACTION_BUILTIN(F_ActionIfCollision) {
    if (self) Action_Answer(result, !PlaceClear(self, args));
}

// A copy of the value, of whatever kind.
ACTION_BUILTIN(F_ActionIf) {
    result = args[0];
}

ACTION_BUILTIN(F_ActionIfNumber) {
    const int32_t object = I(0);
    const double number = GetArgReal(args, 1);
    Action_Answer(result, action_if_number_direct(object, number, I(2)));
}

// The object goes to the meeting test as given: -1, -2 and -4 are not
// turned into the caller, the other instance or nobody.
ACTION_BUILTIN(F_ActionIfObject) {
    const int32_t object = I(0);
    const float x = F(1);
    const float y = F(2);
    if (self)
        Action_Answer(
            result, Command_PlaceMeeting(self, object, Action_RelX(self, x), Action_RelY(self, y)));
}

// The panel blocks the frame loop until the player answers.
ACTION_BUILTIN(F_ActionIfQuestion) {
    const std::string text = Action_ValueText(&args[0], true);
    Action_Answer(result, InputQuery_BlockingQuestion(text.c_str()));
    IO_Clear();
}

// 1001 chances in n = sides x 1000: slightly more than one in sides. Sides of
// 1 or less (or not a number) always win; n is capped at the largest 32-bit
// count, so a huge number of sides still throws a die of positive size.
ACTION_BUILTIN(F_ActionIfDice) {
    const double sides = GetArgReal(args, 0);
    if (!(sides > 1.0)) {
        Action_Answer(result, true);
        return;
    }
    const double scaled = std::rint(sides * kDiceScale);
    const int32_t n =
        scaled >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(scaled);
    Action_Answer(result, RandomInt(n) <= static_cast<uint32_t>(kDiceScale));
}

// Buttons 1-3: held or released this step on mouse device 0; any other
// value: no button held.
ACTION_BUILTIN(F_ActionIfMouse) {
    const int32_t button = I(0);
    if (button >= 1 && button <= 3) {
        Action_Answer(result, IO_MouseButtonDown(button, 0) || IO_MouseButtonReleased(button, 0));
        return;
    }
    Action_Answer(result, IO_GetMouseButton(0) == 0);
}

// place_snapped's test, on the same two arguments.
ACTION_BUILTIN(F_ActionIfAligned) {
    F_PlaceSnapped(result, self, other, argc, args);
}

// [code] -----------------------------------------------------------------------------

// The five arguments after the script, copied (each copy holds its own
// reference, which the run consumes); the script's result is the action's.
ACTION_BUILTIN(F_ActionExecuteScript) {
    const int32_t script = I(0);
    RValue copies[kScriptArguments];
    for (int i = 0; i < kScriptArguments; ++i) copies[i] = args[i + 1];
    Script_Perform(script, self, other, kScriptArguments, &result, copies);
}

ACTION_BUILTIN(F_ActionInherited) {
    event_inherited_direct(self, other);
}

// Operation 1 a < b, 2 a > b, 3 a <= b, 4 a >= b, anything else a = b, with
// values of any kind compared within the equality epsilon.
ACTION_BUILTIN(F_ActionIfVariable) {
    Action_Answer(result, action_if_variable_direct(&args[0], &args[1], I(2)));
}

constexpr ActionName kFlow[] = {
    {"action_message", F_ActionMessage, 1, false},
    {"action_show_info", F_ActionShowInfo, 0, false},
    {"action_show_video", F_ActionShowVideo, 3, true},
    {"action_end_game", F_ActionEndGame, 0, false},
    {"action_restart_game", F_ActionRestartGame, 0, false},
    {"action_save_game", F_ActionSaveGame, 1, false},
    {"action_load_game", F_ActionLoadGame, 1, false},
    {"action_replace_sprite", F_ActionReplaceSprite, 3, true},
    {"action_replace_sound", F_ActionReplaceSound, 2, true},
    {"action_replace_background", F_ActionReplaceBackground, 2, true},
    {"action_if_empty", F_ActionIfEmpty, 3, false},
    {"action_if_collision", F_ActionIfCollision, 3, false},
    {"action_if", F_ActionIf, 1, false},
    {"action_if_number", F_ActionIfNumber, 3, false},
    {"action_if_object", F_ActionIfObject, 3, false},
    {"action_if_question", F_ActionIfQuestion, 1, false},
    {"action_if_dice", F_ActionIfDice, 1, false},
    {"action_if_mouse", F_ActionIfMouse, 1, false},
    {"action_if_aligned", F_ActionIfAligned, 2, false},
    {"action_execute_script", F_ActionExecuteScript, 6, false},
    {"action_inherited", F_ActionInherited, 0, false},
    {"action_if_variable", F_ActionIfVariable, 3, false},
};

}  // namespace

ActionNames Action_FlowNames() {
    return kFlow;
}

void action_end_game_direct() {
    Command_GameEnd();
}

void action_restart_game_direct() {
    Command_GameRestart();
}

bool action_if_number_direct(int32_t object, double number, int32_t operation) {
    return Action_Compare(Command_InstanceNumber(object), number, operation);
}

bool action_if_variable_direct(const RValue* a, const RValue* b, int32_t operation) {
    const int32_t order = CompareValues(a, b, ValueSettings.epsilon);
    switch (operation) {
        case 1:
            return order < 0;
        case 2:
            return order > 0;
        case 3:
            return order <= 0;
        case 4:
            return order >= 0;
        default:
            return order == 0;
    }
}
