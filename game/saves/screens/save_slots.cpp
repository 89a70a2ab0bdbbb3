// The save slot screen (rm_save_files) and the delete screen
// (rm_delete_save_files), which share the screen object obj_mnu_save_files
// and the ten slot buttons obj_btn_save_file. Every entry re-reads the ten
// files: a slot is a save when "Other" holds the validity marker above 0.5;
// a missing, undecodable or foreign file counts as empty, and is written
// only when the player names it. On the slot screen a save goes on to the
// main menu and an empty slot to the naming screen; on the delete screen the
// empty slots are greyed, the default selection passes up to the lowest save
// and a press deletes that slot's file.
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"
#include "game/saves/screens/slot_names.h"

using namespace menus;

namespace {

constexpr int32_t kFont = 2;
// Farthest step upwards that is searched. From slot 1 the last slot is 9 away, so this reaches
// every slot.
constexpr int32_t kMaxOffset = 10;

RValue Text(const std::string& text) {
    return RValue::Text(text.c_str());
}

// Tells the two rooms apart for the objects they share; the room, not a variable, decides how a
// button behaves.
bool DeleteScreen(CInstance* self) {
    return InRoom(self, res::rm_delete_save_files);
}

// Reads from the "Other" section of the file open at the moment, so it is called only between
// opening and closing a slot.
std::string ReadString(CInstance* self, CInstance* other, const char* key) {
    RValue value;
    CallBuiltin(bf::ini_read_string, self, other, value, RValue::Text("Other"), RValue::Text(key),
                RValue::Text(""));
    return TextOf(value);
}

// The default selection of the delete screen passes from an empty slot up to
// the next slot that can be pressed.
void PassDefaultUp(CInstance* self, CInstance* other) {
    // Only the button holding the default has something to pass on; for the others this does
    // nothing.
    if (!IsSet(GetVar(self, uv::is_default))) return;
    Var(self, bv::image_index) = 0;
    const double number = Get(self, uv::number);
    // Distance is the outer loop, so the nearest higher slot wins whatever order the instances are
    // visited in. From slot 2 it tries 3, then 4, and so on.
    for (int32_t offset = 1; offset <= kMaxOffset; ++offset) {
        CInstance* next = nullptr;
        ForEach(self, other, res::obj_btn_save_file, [&](CInstance* slot) {
            // btn_disabled is set in each button's own room-start event, so a slot whose turn has
            // not come yet still counts as pressable here.
            if (Equal(Num(GetVar(slot, uv::number)), number + offset) &&
                !IsSet(GetVar(slot, uv::btn_disabled))) {
                next = slot;
                return false;
            }
            return true;
        });
        // The script runs as the button found, with this one as other. If no higher slot can be
        // pressed the loop runs out and no button takes the selection.
        if (next) {
            RValue result;
            CallScript(vtl_Script_scr_select_by_default, next, self, result);
            return;
        }
    }
}

}  // namespace

void vtl_Object_obj_mnu_save_files_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Create_0(self, other);
    if (InRoom(self, res::rm_save_files)) {
        Var(self, uv::my_text) = Lang("Game progress is saved automatically.",
                                      "El progreso del juego se guarda automáticamente.");
        Var(self, uv::menu_title) = Lang("Save File Select", "Selección de archivos guardados");
    } else if (DeleteScreen(self)) {
        Var(self, uv::menu_title) = Lang("Delete a Save File", "Elimine un archivo guardado");
        GlobalVar(uv::prev_save) = -1;
    }
    // Both players' names are reset on entering either screen. Player 1's pair is filled again
    // when a save is pressed here or by Finish on the naming screen.
    GlobalVar(uv::user_name) = "";
    GlobalVar(uv::user_name_p2) = "";
    GlobalVar(uv::user_name_file) = "";
    GlobalVar(uv::user_name_p2_file) = "";
}

void vtl_Object_obj_mnu_save_files_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Draw_0(self, other);
    Call(bf::draw_set_font, self, other, kFont);
    // Only the slot screen's create event sets my_text, so the delete screen has to leave before
    // it is drawn.
    if (!InRoom(self, res::rm_save_files)) return;
    SetAlign(self, other, 1, 0);
    DrawText(self, other, Get(self, bv::room_width) / 2, Global(uv::overscan_v) + 36,
             GetVar(self, uv::my_text), 0.5);
    Call(bf::draw_set_valign, self, other, 1);
}

void vtl_Object_obj_btn_save_file_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Var(self, uv::save_exists) = 0;
    vtl_Object_obj_par_button_Create_0(self, other);
    // Starts as an empty slot that leads to the naming screen; the room-start event redirects it
    // when the file proves to be a save.
    if (InRoom(self, res::rm_save_files)) Var(self, uv::my_room) = res::rm_save_name;
}

void vtl_Object_obj_btn_save_file_Step_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Step_0(self, other);
}

// Reads the slot's file, then settles the button's state and caption. This is the room-start
// event, which runs after all create events and instance creation code, so `number` is in place by
// now; the create event above does not set it.
void vtl_Object_obj_btn_save_file_Other_4(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    vtl_Object_obj_par_button_Other_4(self, other);
    const double number = Get(self, uv::number);
    const std::string file = SaveSlot_FileName(number);
    frame.SetLine(2);
    std::string name;
    // Without a valid slot number no file is opened and save_exists keeps its 0, so the button is
    // treated as an empty slot.
    if (!file.empty()) {
        RValue result;
        CallScript(vtl_Script_open_savefile, self, other, result, Text(file));
        RValue valid;
        // An absent marker reads as 0, so a file that lacks it is not taken for a save even if it
        // holds other keys.
        CallBuiltin(bf::ini_read_real, self, other, valid, RValue::Text("Other"),
                    RValue(GlobalVar(uv::str_valid_check)), Real(0));
        if (IsSet(valid)) {
            Var(self, uv::save_exists) = 1;
            if (InRoom(self, res::rm_save_files)) Var(self, uv::my_room) = res::rm_main_menu;
        }
        RValue trimmed;
        CallScript(vtl_Script_string_trim, self, other, trimmed,
                   Text(ReadString(self, other, "Name")));
        name = TextOf(trimmed);
        // Closed before the event ends, because the engine keeps a single ini open at a time and
        // the next button opens its own. Nothing was written, hence the 0.
        CallScript(vtl_Script_close_savefile, self, other, result, Real(0));
    }
    Var(self, uv::my_name) = Text(name);
    frame.SetLine(3);
    const bool exists = IsSet(GetVar(self, uv::save_exists));
    if (DeleteScreen(self) && !exists) {
        Var(self, uv::btn_disabled) = 1;
        PassDefaultUp(self, other);
        // Cleared only after PassDefaultUp, which does nothing unless it still finds this flag
        // set.
        Var(self, uv::is_default) = 0;
    }
    // On the delete screen an empty slot also shows its number, since nothing can be created
    // there. Slot 4 without a name reads "Save File: 4", or "Archivo: 4" in Spanish; a named one
    // shows its name.
    if (exists || DeleteScreen(self)) {
        const char* label = Spanish() ? "Archivo: " : "Save File: ";
        Var(self, uv::my_text) = Text(name.empty() ? label + SaveSlot_Number(number) : name);
    } else {
        Var(self, uv::my_text) = Lang("Create Save File", "Crear un archivo");
    }
}

// On the delete screen a press deletes and returns. On the slot screen it makes the slot current,
// sets the names if it is a save, loads it and moves on; the order matters, because the load takes
// the slot from the global `user`.
void vtl_Object_obj_btn_save_file_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    // Lets the naming screen see that the player did not come from the settings, so that its
    // Finish goes on to the main menu.
    GlobalVar(uv::prev_room) = GetVar(self, bv::room);
    const double number = Get(self, uv::number);
    const std::string file = SaveSlot_FileName(number);
    if (DeleteScreen(self)) {
        if (!file.empty()) CallBuiltin(bf::file_delete, self, other, result, Text(file));
        // Going back to the slot screen runs each button's room-start event again, which re-reads
        // the files and shows the deleted slot as empty.
        GotoRoom(self, other, res::rm_save_files);
        return;
    }
    // A button without a slot number of 1-10 is no slot: nothing is chosen.
    if (file.empty()) return;
    // Set before the load below; the naming screen and scr_load_highscores later build the file
    // name from it too.
    GlobalVar(uv::user) = number;
    WriteSetting(self, other, "LastSave", number);
    const bool exists = IsSet(GetVar(self, uv::save_exists));
    // Names are set for a save only; an empty slot gets its own from Finish on the naming screen.
    if (exists) {
        const std::string name = TextOf(GetVar(self, uv::my_name));
        // my_name is what the room-start event found in the file. An unnamed slot 3 becomes "File
        // 3" and "3", the same form Finish uses.
        if (name.empty()) {
            GlobalVar(uv::user_name_file) =
                Text((Spanish() ? "Archivo " : "File ") + SaveSlot_Number(number));
            GlobalVar(uv::user_name) = Text(SaveSlot_Number(number));
        } else {
            GlobalVar(uv::user_name) = Text(name);
            GlobalVar(uv::user_name_file) = Text(name);
        }
    }
    // Runs for an empty slot as well: options with a fixed default, such as the turn speed of 3.5,
    // are then reset and not carried over from the slot played before.
    CallScript(vtl_Script_scr_load_savefile, self, other, result, RValue(GlobalVar(uv::user)));
    GlobalVar(uv::prev_save) = GetVar(g_pGlobal, uv::user);
    if (exists) {
        GotoRoom(self, other, res::rm_main_menu);
    } else {
        GlobalVar(uv::weatherSelected) = 3;
        GotoRoom(self, other, res::rm_save_name);
    }
}

void vtl_Object_obj_btn_save_file_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}

void vtl_Object_obj_btn_delete_save_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_room) = res::rm_delete_save_files;
    Var(self, uv::my_text) = Lang("Delete a Save File", "Eliminar#un archivo");
}

void vtl_Object_obj_btn_delete_save_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Step_2(self, other);
    // Set after the parent's end step and afresh each time, so the button stays 56 units above the
    // usable bottom edge when the overscan changes.
    Var(self, bv::y) = Get(self, bv::room_height) - Global(uv::overscan_v) - 56;
}

void vtl_Object_obj_btn_delete_save_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GotoRoom(self, other, res::rm_delete_save_files);
}

void vtl_Object_obj_btn_delete_save_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Draw_0(self, other);
    SetAlign(self, other, 1, 1);
    // A tenth smaller than the button's own text scale: a scale of 1 draws the caption at 0.9.
    const double scale = Get(self, uv::text_scale) * 0.9;
    RValue result;
    // Drawn here and not by DrawButtonWithLabel, as the Spanish caption has two lines: the "#"
    // breaks it, 29 is the distance between lines, and the width of 10000 keeps the text from
    // wrapping anywhere else.
    CallBuiltin(bf::draw_text_ext_transformed, self, other, result, RValue(GetVar(self, bv::x)),
                Real(Get(self, bv::y) - 2), GetVar(self, uv::my_text), Real(29), Real(10000),
                Real(scale), Real(scale), Real(0));
    // Leaves bottom and left alignment set for whatever is drawn next.
    Call(bf::draw_set_valign, self, other, 2);
    Call(bf::draw_set_halign, self, other, 0);
}
