// The naming screen (rm_save_name): a 42-key on-screen keyboard types the
// name of player 1's save (slot `user`), at most 12 characters with a
// multi-byte letter such as "Ñ" counting one; Finish stores "Name" (trimmed)
// and the validity marker in the slot's file, keeping every other key, and
// goes on to the main menu (or back to the settings when renaming). The
// physical keyboard only navigates; its Backspace and Escape press the back
// button, which stores nothing. The name only ever lands inside the file:
// the file's name is built from the slot number alone.
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"
#include "game/saves/screens/slot_names.h"

using namespace menus;

namespace {

// Counted in characters as Length gives them, not in bytes.
constexpr int32_t kMaxLength = 12;
// Engine colours keep blue in the high byte and red in the low one, so 16711680 (FF0000 in hex) is
// blue and 255 is red.
constexpr double kWhite = 16777215, kBlue = 16711680, kRed = 255, kBlack = 0;
// Steps the alarm counts before Alarm_0 turns the frame white again.
constexpr int32_t kFlashSteps = 2;
constexpr int32_t kFont = 2;
constexpr double kBlinkStep = 0.05;

// Asks the engine because std::string would count bytes: "Ñ" takes two in UTF-8 and must count as
// one towards the limit.
double Length(CInstance* self, CInstance* other, const RValue& text) {
    RValue result;
    return Num(CallBuiltin(bf::string_length, self, other, result, text));
}

// Colours the frame around the name and starts the alarm that ends the flash. A key pressed during
// a flash sets the alarm afresh, so the newest colour gets its full two steps.
void Flash(CInstance* self, CInstance* other, double colour) {
    ForEach(self, other, res::obj_mnu_save_name, [colour](CInstance* screen) {
        Var(screen, uv::highlight_color) = colour;
        Var(screen, bv::alarm, 0) = kFlashSteps;
        return true;
    });
}

void Sound(CInstance* self, CInstance* other, int32_t sound, const char* name) {
    RValue result;
    CallScript(vtl_Script_audio_play_sound_2, self, other, result, Real(sound), Real(1), Real(0),
               RValue::Text(name));
}

// The answer to a key that changed the name, backspace included: one of two click sounds, each
// with an even chance since irandom(1) gives 0 or 1, and a blue flash.
void Accepted(CInstance* self, CInstance* other) {
    if (Call(bf::irandom, self, other, 1) >= 1)
        Sound(self, other, res::snd_key_1, "snd_key_1");
    else
        Sound(self, other, res::snd_key_2, "snd_key_2");
    Flash(self, other, kBlue);
}

// The answer to a key that changes nothing. Callers return right after it with the name untouched.
void Refused(CInstance* self, CInstance* other) {
    Sound(self, other, res::snd_key_fail, "snd_key_fail");
    Flash(self, other, kRed);
}

// A key whose neighbour above or below is a bottom-line button: the flag
// moves the selection there and is consumed.
bool Override(CInstance* self, CInstance* other, const CompiledVariableRef& target,
              const CompiledVariableRef& flag) {
    // The target holds the neighbour's object, or -1 for none. The move also needs this key to be
    // the selected one (image_index not 0) and the navigation flag to be raised; otherwise nothing
    // changes.
    const double object = Get(self, target);
    if (Equal(object, -1) || Equal(Get(self, bv::image_index), 0) || Whole(GlobalVar(flag)) <= 0)
        return false;
    Var(self, bv::image_index) = 0;
    ForEach(self, other, static_cast<int32_t>(object), [](CInstance* button) {
        Var(button, bv::image_index) = 1;
        return true;
    });
    // Cleared so that code running later in the step, the parent's included, does not see the same
    // press and move the selection a second time.
    GlobalVar(flag) = 0;
    return true;
}

}  // namespace

void vtl_Object_obj_mnu_save_name_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Create_0(self, other);
    Var(self, uv::my_text) = Lang("Create a name for your save file. Leave empty for no name.",
                                  "Crea un nombre para su archivo o déjalo en blanco.");
    Var(self, uv::menu_title) = Lang("Save File Name", "Nombre del archivo guardado");
    const std::string userName = TextOf(GlobalVar(uv::user_name));
    const std::string slot = SaveSlot_Number(Global(uv::user));
    // An unnamed save has its slot number as user_name, as Finish stores it. In slot 3, "3" is
    // therefore not offered for editing, while a real name is, and only when the player comes from
    // the settings to rename.
    if (Equal(Global(uv::prev_room), res::rm_settings) && userName != slot)
        GlobalVar(uv::new_user_name) = GetVar(g_pGlobal, uv::user_name);
    else
        GlobalVar(uv::new_user_name) = "";
    Var(self, uv::highlight_color) = kWhite;
    Var(self, uv::blank) = 0;
}

void vtl_Object_obj_mnu_save_name_Step_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    const double blank = Get(self, uv::blank);
    // Climbs by 0.05 from 0 until it reaches about 1, then starts over, so one blink of the cursor
    // lasts some 20 steps.
    Var(self, uv::blank) = Below(blank, 1) ? blank + kBlinkStep : 0;
}

void vtl_Object_obj_mnu_save_name_Alarm_0(CInstance* self, CInstance*) {
    StackTraceScope frame(__func__);
    Var(self, uv::highlight_color) = kWhite;
}

void vtl_Object_obj_mnu_save_name_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Draw_0(self, other);
    const double ty = Global(uv::overscan_v) + 36, cx = Get(self, bv::room_width) / 2;
    Call(bf::draw_set_font, self, other, kFont);
    SetAlign(self, other, 1, 0);
    DrawText(self, other, cx, ty, GetVar(self, uv::my_text), 0.5);
    // The frame is the rim of this rectangle: the white one drawn next is 2 units smaller on each
    // side. At rest both are white and no rim shows; a flash makes it blue or red.
    Call(bf::draw_set_colour, self, other, Get(self, uv::highlight_color));
    Call(bf::draw_rectangle, self, other, cx - 128, ty + 28, cx + 128, ty + 52, 0);
    Call(bf::draw_set_colour, self, other, kWhite);
    Call(bf::draw_rectangle, self, other, cx - 126, ty + 30, cx + 126, ty + 50, 0);
    Call(bf::draw_set_colour, self, other, kBlack);
    const RValue name = GlobalVar(uv::new_user_name);
    DrawText(self, other, cx, ty + 32, name, 0.5);
    if (IsSet(GetVar(self, uv::blank))) {
        Call(bf::draw_set_colour, self, other, kBlue);
        RValue width;
        CallBuiltin(bf::string_width, self, other, width, name);
        RValue result;
        // The name is centred and drawn at half size, so its right end lies a quarter of its full
        // width from the centre. A width of 80 puts the cursor at cx + 23, 3 units past the last
        // letter.
        CallBuiltin(bf::draw_text_transformed, self, other, result, Real(cx + Num(width) / 4 + 3),
                    Real(ty + 30), RValue::Text("|"), Real(1), Real(0.6), Real(0));
    }
    Call(bf::draw_set_valign, self, other, 1);
}

void vtl_Object_obj_btn_letter_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_letter) = "A";
    Var(self, uv::is_backspace) = 0;
    Var(self, uv::is_space) = 0;
    // -1 means no bottom-line button in that direction, and Override then leaves the flag alone.
    Var(self, uv::override_nav_up) = -1;
    Var(self, uv::override_nav_down) = -1;
}

void vtl_Object_obj_btn_letter_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    // Up is tried first, and down only if up moved nothing. Both come before the parent's step, so
    // that a move to a bottom-line button is settled before the parent's code runs.
    if (!Override(self, other, uv::override_nav_up, uv::gp_nav_up))
        Override(self, other, uv::override_nav_down, uv::gp_nav_down);
    vtl_Object_obj_par_button_Step_0(self, other);
}

void vtl_Object_obj_btn_letter_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const RValue name = GlobalVar(uv::new_user_name);
    const double n = Length(self, other, name);
    RValue result;
    // Tested before the length limit, so that a full name of 12 characters can still be shortened.
    if (IsSet(GetVar(self, uv::is_backspace))) {
        if (n < 1) {
            Refused(self, other);
            return;
        }
        // Positions count from 1 and in characters, so n is the last one: "AÑO" has n = 3 and
        // loses the "O".
        CallBuiltin(bf::string_delete, self, other, result, name, Real(n), Real(1));
        GlobalVar(uv::new_user_name) = result;
        Accepted(self, other);
        return;
    }
    // With 11 characters one more is taken, making 12; at 12 the key is refused.
    if (!Below(n, kMaxLength)) {
        Refused(self, other);
        return;
    }
    const std::string added =
        IsSet(GetVar(self, uv::is_space)) ? " " : TextOf(GetVar(self, uv::my_letter));
    // Joining bytes is fine here: the letter is added whole, so a two-byte "Ñ" is never split.
    GlobalVar(uv::new_user_name) = RValue::Text((TextOf(name) + added).c_str());
    Accepted(self, other);
}

void vtl_Object_obj_btn_letter_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_letter));
}

void vtl_Object_obj_btn_save_name_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_room) = res::rm_main_menu;
}

void vtl_Object_obj_btn_save_name_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Other_4(self, other);
    Var(self, uv::my_text) = Lang("Finish", "Acabar");
}

void vtl_Object_obj_btn_save_name_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Step_0(self, other);
}

void vtl_Object_obj_btn_save_name_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Step_2(self, other);
    // Set again in each end step, after the parent's code, so the button follows a change of the
    // overscan and stays 16 units above the usable bottom edge.
    Var(self, bv::y) = Get(self, bv::room_height) - Global(uv::overscan_v) - 16;
}

// The globals and the room change only after the file has been closed successfully. Until then the
// typed name lives in new_user_name alone, so a failed store can be tried again by pressing Finish
// once more.
void vtl_Object_obj_btn_save_name_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double slot = Global(uv::user);
    const std::string file = SaveSlot_FileName(slot);
    // No slot of 1-10 chosen: nothing to name, and no file is made.
    if (file.empty()) return;
    RValue result;
    CallScript(vtl_Script_open_savefile, self, other, result, RValue::Text(file.c_str()));
    RValue trimmed;
    // Trimmed before the store, so that a name made of spaces alone counts as no name.
    CallScript(vtl_Script_string_trim, self, other, trimmed, RValue(GlobalVar(uv::new_user_name)));
    CallBuiltin(bf::ini_write_string, self, other, result, RValue::Text("Other"),
                RValue::Text("Name"), trimmed);
    // This marker is what makes the slot a save for the slot screen; without it a named file would
    // still be offered as "Create Save File".
    CallScript(vtl_Script_ini_write_real2, self, other, result, RValue::Text("Other"),
               RValue(GlobalVar(uv::str_valid_check)), Real(1));
    // Passes 1 where the code that only reads passes 0; the result tells whether the store
    // succeeded.
    CallScript(vtl_Script_close_savefile, self, other, result, Real(1));
    // A name that could not be stored (the store has said why) is not taken
    // as given: the screen stays, and Back still leaves it.
    if (!IsSet(result)) return;
    const std::string t = TextOf(trimmed);
    // Without a name the slot number stands in: slot 3 gives "3" and "File 3", or "Archivo 3" in
    // Spanish. The slot screen builds the same texts, and this screen's create event relies on the
    // plain number to recognise an unnamed save.
    if (t.empty()) {
        GlobalVar(uv::user_name) = SaveSlot_Number(slot).c_str();
        GlobalVar(uv::user_name_file) =
            ((Spanish() ? "Archivo " : "File ") + SaveSlot_Number(slot)).c_str();
    } else {
        GlobalVar(uv::user_name) = trimmed;
        GlobalVar(uv::user_name_file) = trimmed;
    }
    // The rename button sets prev_room to the settings room, a slot button to the slot screen's
    // room; this decides where Finish leads.
    GotoRoom(self, other,
             Equal(Global(uv::prev_room), res::rm_settings) ? res::rm_settings : res::rm_main_menu);
}

void vtl_Object_obj_btn_save_name_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}
