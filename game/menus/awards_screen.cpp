// The awards screen: nine rows 40 apart, each an icon (own colours when the
// save has earned the award, a black silhouette when not), the award's name
// and under it what earns it.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

// One row of the table: where the two strings are stored on the instance, and their wording in
// both languages. Create writes through the two references and Draw reads through the same ones,
// so both events agree on the variables. A row's position matters: row n - 1 describes award n.
struct Award {
    const CompiledVariableRef* name;
    const CompiledVariableRef* info;
    const char* english;
    const char* spanish;
    const char* englishInfo;
    const char* spanishInfo;
};

// clang-format off
const Award kAwards[9] = {
    {&uv::str_award_1, &uv::str_award_1_info, "The Gang's All Here", "La pandilla está toda aquí",
     "Unlock and use all 4 turrets in one game.", "Desbloquea y usa todas 4 torretas en un juego."},
    {&uv::str_award_2, &uv::str_award_2_info, "Aim High", "Apuntar alto",
     "Kill 2000 zombies in single player.", "Mata 2000 zombis en modo solo."},
    {&uv::str_award_3, &uv::str_award_3_info, "Zomboi", "Zombiño",
     "Kill 10000 zombies in single player.", "Mata 10000 zombis en modo solo."},
    {&uv::str_award_4, &uv::str_award_4_info, "Buddy System", "Sistema de amigos",
     "Play 50 co-op games.", "Juega 50 juegos cooperativos."},
    {&uv::str_award_5, &uv::str_award_5_info, "Skull Cracker", "Grietador de cráneo",
     "Collect 20 skulls in one Onslaught or Defense game.",
     "Recoge 20 calaveras en un juego de Embate o Defensa."},
    {&uv::str_award_6, &uv::str_award_6_info, "F.U.N.", "F.U.N.",
     "Play 100 co-op games.", "Juega 100 juegos cooperativos."},
    {&uv::str_award_7, &uv::str_award_7_info, "Rent Money", "Dinero por alquilar",
     "Find all golden skulls in Mission mode.", "Encuentra todas las calaveras dorada en los misións."},
    {&uv::str_award_8, &uv::str_award_8_info, "Mr. Beefy", "Sr. Carne de res",
     "Take zero damage on all missions.", "No sufras ningún daño en todas las misiones."},
    {&uv::str_award_9, &uv::str_award_9_info, "Pacifist", "Pacifista",
     "Don't kill any zombies in Onslaught mode for one minute.",
     "No matas a ningún zombis en un juego de Embate durante un minuto."},
};
// clang-format on

constexpr double kWhite = 16777215, kBlack = 0;

}  // namespace

// Stores the title and both strings of each award in the current language; Draw looks up no
// wording of its own.
void vtl_Object_obj_mnu_awards_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Create_0(self, other);
    Var(self, uv::menu_title) = Lang("Awards", "Galardónes");
    for (const Award& a : kAwards) {
        Var(self, *a.name) = Lang(a.english, a.spanish);
        Var(self, *a.info) = Lang(a.englishInfo, a.spanishInfo);
    }
}

// Names and descriptions are drawn in two passes over the same rows, so the font is set twice a
// frame instead of twice per award.
void vtl_Object_obj_mnu_awards_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Draw_0(self, other);
    SetAlign(self, other, 0, 0);
    // In a room 640 wide the icons stand at x = 120 and the text at 155.
    const double left = Get(self, bv::room_width) / 2 - 200;
    // Takes the award number counted from 1: award 1 is at y = 60 and award 9 at 380.
    const auto top = [](int n) { return 60.0 + 40 * (n - 1); };
    Call(bf::draw_set_font, self, other, res::fnt_heading);
    // The 9 here and in the next loop must match the size of kAwards, or rows are left out or read
    // past its end.
    for (int n = 1; n <= 9; ++n)
        DrawText(self, other, left + 35, top(n), GetVar(self, *kAwards[n - 1].name), 0.5);
    Call(bf::draw_set_font, self, other, res::fnt_text);
    for (int n = 1; n <= 9; ++n) {
        // The global array is indexed by award number, from 1, while the table starts at 0; hence
        // n here and n - 1 below.
        const bool earned = IsSet(Var(g_pGlobal, uv::award, n));
        // The blend colour multiplies the sprite's own: white leaves it unchanged, and black turns
        // every visible pixel black while keeping the shape.
        Call(bf::draw_sprite_ext, self, other, res::spr_award_icon, 0, left, top(n) + 1, 0.5, 0.5,
             0, earned ? kWhite : kBlack, 1);
        // The description sits 18 below the name: for award 1 at y = 78, with the next name at
        // 100.
        DrawText(self, other, left + 35, top(n) + 18, GetVar(self, *kAwards[n - 1].info), 0.5);
    }
}
