// The two buttons of the two-player setup: start, enabled by the screen while
// both players are ready, which goes on to the room the mode needs; and
// player 2's save chooser, whose arrows cycle guest -> the lowest usable
// slot -> ... -> the highest -> guest. A usable slot holds a valid save and
// is not player 1's; the ten flags are read once, when the room is built.
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"
#include "game/saves/screens/slot_names.h"

using namespace menus;

namespace {

constexpr double kGuest = -1;
constexpr int32_t kSlots = 10;

RValue Text(const std::string& text) {
    return RValue::Text(text.c_str());
}

// The chooser's flag of a slot; anything but a slot 1-10 is no save.
bool Usable(CInstance* self, double slot) {
    const std::string number = SaveSlot_Number(slot);
    if (number.empty() || Equal(slot, Global(uv::user))) return false;
    return Equal(Num(Var(self, uv::saves_exist, static_cast<int32_t>(slot) - 1).Get()), 1);
}

void OpenSlot(CInstance* self, CInstance* other, double slot) {
    RValue result;
    CallScript(vtl_Script_open_savefile, self, other, result, Text(SaveSlot_FileName(slot)));
}

void CloseUnwritten(CInstance* self, CInstance* other) {
    RValue result;
    CallScript(vtl_Script_close_savefile, self, other, result, Real(0));
}

void Chosen(CInstance* self, CInstance* other, double slot) {
    GlobalVar(uv::user_p2) = slot;
    UserEvent(self, other, 4);
}

}  // namespace

void vtl_Object_obj_btn_mp_start_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::yshift) = 80;
    Var(self, uv::my_text) = Lang("Start", "Empezar");
}

void vtl_Object_obj_btn_mp_start_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PlaceInTitleColumn(self, other);
}

void vtl_Object_obj_btn_mp_start_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (Equal(Global(uv::game_mode), 0))
        GotoRoom(self, other, res::rm_mission_select);
    else if (IsSet(GlobalVar(uv::survival_mode)))
        GotoRoom(self, other, res::rm_survival_desert);
    else
        GotoRoom(self, other, res::rm_level_select);
}

void vtl_Object_obj_btn_mp_start_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawButtonWithLabel(self, other, GetVar(self, uv::my_text));
}

void vtl_Object_obj_btn_p2_save_file_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    frame.SetLine(1);
    vtl_Object_obj_par_button_arrowed_Create_0(self, other);
    Var(self, uv::yshift) = 40;
    bool noOtherSave = true;
    frame.SetLine(2);
    for (int32_t slot = kSlots; slot >= 1; --slot) {
        OpenSlot(self, other, slot);
        RValue valid;
        CallBuiltin(bf::ini_read_real, self, other, valid, RValue::Text("Other"),
                    RValue(GlobalVar(uv::str_valid_check)), Real(0));
        RValue rounded, flag;
        CallBuiltin(bf::round, self, other, rounded, valid);
        CallBuiltin(bf::clamp, self, other, flag, rounded, Real(0), Real(1));
        Var(self, uv::saves_exist, slot - 1) = flag;
        CloseUnwritten(self, other);
        if (Equal(Num(flag), 1) && !Equal(slot, Global(uv::user))) noOtherSave = false;
    }
    frame.SetLine(3);
    if (noOtherSave) Var(self, uv::btn_disabled) = 1;
    // A remembered choice that is now player 1's or no longer a save falls
    // back to guest.
    const double second = Global(uv::user_p2);
    if (!Equal(second, kGuest) && !Usable(self, second)) GlobalVar(uv::user_p2) = kGuest;
    Var(self, uv::str_file_p2) = Lang("Player 2's Save File:#", "Archivo del jugador 2:#");
    Var(self, uv::str_file_p2_none) =
        Lang("Player 2's Save File:#none", "Archivo del jugador 2:#ninguno");
    Var(self, uv::mya_text_scale) = Spanish() ? 0.8 : 0.9;
    UserEvent(self, other, 4);
}

void vtl_Object_obj_btn_p2_save_file_Step_2(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    PlaceInTitleColumn(self, other);
}

// Next: up from guest through the usable slots, back to guest past the
// last. Ten passes always reach one or the other; should none be found the
// choice is guest, never a slot that is not usable.
void vtl_Object_obj_btn_p2_save_file_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    double slot = Global(uv::user_p2);
    for (int32_t pass = 0; pass < kSlots; ++pass) {
        if (Equal(slot, kGuest)) slot = 0;
        if (Equal(slot, kSlots)) break;
        slot += 1;
        if (Usable(self, slot)) return Chosen(self, other, slot);
    }
    Chosen(self, other, kGuest);
}

// Previous: down from guest through the usable slots, back to guest past
// the first.
void vtl_Object_obj_btn_p2_save_file_Other_11(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    double slot = Global(uv::user_p2);
    for (int32_t pass = 0; pass < kSlots; ++pass) {
        if (Equal(slot, 1)) break;
        if (Equal(slot, kGuest)) slot = kSlots + 1;
        slot -= 1;
        if (Usable(self, slot)) return Chosen(self, other, slot);
    }
    Chosen(self, other, kGuest);
}

// Player 2's save name as the screens show it: the stored name, or "File"
// and the slot number when the save has none.
void vtl_Object_obj_btn_p2_save_file_Other_14(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double slot = Global(uv::user_p2);
    if (Equal(slot, kGuest)) return;
    OpenSlot(self, other, slot);
    RValue name;
    CallBuiltin(bf::ini_read_string, self, other, name, RValue::Text("Other"), RValue::Text("Name"),
                RValue::Text(""));
    Var(self, uv::my_name) = name;
    CloseUnwritten(self, other);
    const std::string stored = TextOf(name);
    if (stored.empty()) {
        RValue number;
        CallBuiltin(bf::string, self, other, number, Real(slot));
        GlobalVar(uv::user_name_p2_file) =
            Text((Spanish() ? "Archivo " : "File ") + TextOf(number));
        GlobalVar(uv::user_name_p2) = number;
    } else {
        GlobalVar(uv::user_name_p2) = name;
        GlobalVar(uv::user_name_p2_file) = name;
    }
}

void vtl_Object_obj_btn_p2_save_file_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_arrowed_Draw_0(self, other);
    SetAlign(self, other, 1, 1);
    const RValue label = Equal(Global(uv::user_p2), kGuest)
                             ? GetVar(self, uv::str_file_p2_none)
                             : Text(TextOf(GetVar(self, uv::str_file_p2)) +
                                    TextOf(GlobalVar(uv::user_name_p2_file)));
    const double scale = Get(self, uv::text_scale);
    RValue result;
    CallBuiltin(bf::draw_text_ext_transformed, self, other, result, GetVar(self, bv::x),
                Real(Get(self, bv::y) - 1), label, Real(32), Real(1000),
                Real(scale * Get(self, uv::mya_text_scale)), Real(scale * 0.9), Real(0));
    SetAlign(self, other, 0, 2);
}
