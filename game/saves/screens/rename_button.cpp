// The settings room's save-file buttons. On this system a save is neither
// exported nor imported: the export button hands its place to the rename
// button and goes, the import button goes, and an export helper that comes
// into being goes at once. Nothing ever reads or writes a file outside the
// save area's eleven names here. The rename button leads to the naming
// screen, which renames the save in use and returns to the settings.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

constexpr double kCaptionDrop = -2, kCaptionLines = 29;

}  // namespace

// The rename button is made where this one was placed, and its create event
// has run before this one destroys itself.
void vtl_Object_obj_btn_op_export_save_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Call(bf::instance_create, self, other, Get(self, bv::x), Get(self, bv::y),
         res::obj_btn_op_save_name);
    Call(bf::instance_destroy, self, other);
}

void vtl_Object_obj_btn_op_import_save_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Call(bf::instance_destroy, self, other);
}

void vtl_Object_obj_save_file_export_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Call(bf::instance_destroy, self, other);
}

// The caption is chosen once: a language change later in the room keeps it.
void vtl_Object_obj_btn_op_save_name_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_room) = res::rm_save_name;
    Var(self, uv::my_text) = Lang("Rename#Save File", "Renombrar#archivo");
}

// prev_room tells the naming screen where to come back to.
void vtl_Object_obj_btn_op_save_name_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    GlobalVar(uv::prev_room) = Get(self, bv::room);
    GotoRoom(self, other, res::rm_save_name);
}

void vtl_Object_obj_btn_op_save_name_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Draw_0(self, other);
    DrawCaption(self, other, GetVar(self, uv::my_text), kCaptionDrop, kCaptionLines);
}
