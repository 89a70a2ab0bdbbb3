// The pause menu's buttons: resume, jukebox, help, controls and quit, one
// column that obj_pause builds. Help and controls open a page of the pause
// screen; while a page is open the other buttons are disabled and not drawn,
// and resume, relabelled "Back", closes the page. One step after "Back" the
// button that opened the page is selected again (alarm 1), so the
// navigation of the closing step cannot move it at once.
#include "engine/script/stack_trace.h"
#include "game/pause/pause_support.h"

using namespace pausing;

namespace {

enum Page { kNoPage = 0, kControlsPage = 1, kHelpPage = 2 };

bool PageOpen(CInstance* self, CInstance* other) {
    return PauseFlag(self, other, uv::view_controls) || PauseFlag(self, other, uv::view_help);
}

// Every button but resume, quit only where the menu has one.
void SetOthersDisabled(CInstance* self, CInstance* other, bool disabled) {
    for (int32_t object :
         {res::obj_btn_jukebox, res::obj_btn_controls, res::obj_btn_help, res::obj_btn_quit})
        SetAll(self, other, object, uv::btn_disabled, Real(disabled ? 1 : 0));
}

// The label centred on the button at text_scale in the current font, no
// shadow; the alignment left at left and bottom.
void DrawLabel(CInstance* self, CInstance* other) {
    vtl_Object_obj_par_button_Other_13(self, other);
    SetAlign(self, other, 1, 1);
    DrawText(self, other, Get(self, bv::x), Get(self, bv::y), GetVar(self, uv::my_text),
             Get(self, uv::text_scale));
    SetAlign(self, other, 0, 2);
}

// Buttons other than resume are not drawn at all while a page is open.
void DrawUnlessPage(CInstance* self, CInstance* other) {
    if (PageOpen(self, other)) return;
    DrawLabel(self, other);
}

void OpenPage(CInstance* self, CInstance* other, const CompiledVariableRef& page) {
    SetAll(self, other, res::obj_pause, uv::str_input_disconnect, RValue::Text(""));
    SetAll(self, other, res::obj_pause, page, Real(1));
    SetOthersDisabled(self, other, true);
    SetAll(self, other, res::obj_btn_resume, uv::my_text, Lang("Back", "Volver"));
    const double mode = Global(uv::input_mode);
    if (Equal(mode, 0) || Equal(mode, gamesupport::kInputGamepad)) {
        Var(self, bv::image_index) = 0;
        SetAll(self, other, res::obj_btn_resume, bv::image_index, Real(1));
    }
}

void Captioned(CInstance* self, CInstance* other, const char* english, const char* spanish) {
    vtl_Object_obj_par_button_Create_0(self, other);
    Var(self, uv::my_text) = Lang(english, spanish);
}

}  // namespace

void vtl_Object_obj_btn_resume_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_button_Create_0(self, other);
    UserEvent(self, other, 4);
    Var(self, uv::old_select) = kNoPage;
}

// "Start" on the start-up screen, "Resume" afterwards.
void vtl_Object_obj_btn_resume_Other_14(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (PauseFlag(self, other, uv::startup_screen))
        Var(self, uv::my_text) = Lang("Start", "Empezar");
    else
        Var(self, uv::my_text) = Lang("Resume", "Reanudar");
}

void vtl_Object_obj_btn_resume_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    if (!PageOpen(self, other)) {
        CInstance* it_self = self;
        CInstance* it_other = other;
        for (WithStatement with(it_self, it_other, res::obj_pause); with.More(); with.Next())
            UserEvent(it_self, it_other, 0);
        return;
    }
    Var(self, bv::alarm, 1) = 1;
    if (PauseFlag(self, other, uv::view_controls))
        Var(self, uv::old_select) = kControlsPage;
    else if (PauseFlag(self, other, uv::view_help))
        Var(self, uv::old_select) = kHelpPage;
    SetAll(self, other, res::obj_pause, uv::view_controls, Real(0));
    SetAll(self, other, res::obj_pause, uv::view_help, Real(0));
    SetOthersDisabled(self, other, false);
    Var(self, bv::image_index) = 0;
    UserEvent(self, other, 4);
}

void vtl_Object_obj_btn_resume_Alarm_1(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    const double page = Get(self, uv::old_select);
    if (Equal(page, kControlsPage))
        SetAll(self, other, res::obj_btn_controls, bv::image_index, Real(1));
    else if (Equal(page, kHelpPage))
        SetAll(self, other, res::obj_btn_help, bv::image_index, Real(1));
    Var(self, bv::image_index) = 0;
}

void vtl_Object_obj_btn_resume_Other_13(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawLabel(self, other);
}

void vtl_Object_obj_btn_jukebox_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Captioned(self, other, "Hit Jukebox", "Pegar rocola");
}

// The knock sounds whatever plays; the music changes to another track.
void vtl_Object_obj_btn_jukebox_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    RValue result;
    CallScript(vtl_Script_audio_play_sound_2, self, other, result, Real(res::snd_jukebox), Real(1),
               Real(0), RValue::Text("snd_jukebox"));
    CallScript(vtl_Script_scr_stop_music, self, other, result);
    CallScript(vtl_Script_scr_play_music, self, other, result);
}

void vtl_Object_obj_btn_jukebox_Other_13(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawUnlessPage(self, other);
}

void vtl_Object_obj_btn_help_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Captioned(self, other, "View Help", "Ver ayuda");
}

void vtl_Object_obj_btn_help_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    OpenPage(self, other, uv::view_help);
}

void vtl_Object_obj_btn_help_Other_13(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawUnlessPage(self, other);
}

void vtl_Object_obj_btn_controls_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Captioned(self, other, "View Controls", "Ver controles");
}

void vtl_Object_obj_btn_controls_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    OpenPage(self, other, uv::view_controls);
}

void vtl_Object_obj_btn_controls_Other_13(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawUnlessPage(self, other);
}

void vtl_Object_obj_btn_quit_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    Captioned(self, other, "Quit", "Salir");
}

void vtl_Object_obj_btn_quit_Other_10(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    CInstance* it_self = self;
    CInstance* it_other = other;
    for (WithStatement with(it_self, it_other, res::obj_pause); with.More(); with.Next())
        UserEvent(it_self, it_other, 1);
}

void vtl_Object_obj_btn_quit_Other_13(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    DrawUnlessPage(self, other);
}
