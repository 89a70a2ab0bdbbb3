// The about page: headings in fnt_heading, credit blocks in fnt_text, all
// centred on the room, one line every 20 pixels from 54 below the safe
// margin; "#" breaks a block's lines. The credits are the project's own and
// name no real company, person or address.
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"

using namespace menus;

namespace {

constexpr double kMacOs = 1;
constexpr const char* kVersion = "1.0.0";
constexpr const char* kCompany = "Lantern Hollow Games";
constexpr const char* kCopyrightYearAndHolder = " 2026 Lantern Hollow Games";
constexpr const char* kComposer = "Ilsa Marrow#www.example.org/music";
constexpr const char* kTesters[] = {"Teo Quill", "Maren Vost", "Odile Fenn"};

// Rows count from 0 and are added to the safe margin, so row 5 lies at the margin + 54 + 5 * 20,
// which is 154 pixels below the margin.
double Line(CInstance* self, double rows) {
    constexpr double kFirst = 54, kRow = 20;
    return Global(uv::overscan_v) + kFirst + rows * kRow;
}

}  // namespace

// Language is chosen here once. The Draw event only reads the stored strings back, so a language
// change shows after this event runs again.
void vtl_Object_obj_mnu_about_Create_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Create_0(self, other);
    // Doubled dots of a version string collapse to one.
    RValue version;
    // A version such as "1..0" would become "1.0"; one without doubled dots passes through
    // unchanged.
    CallBuiltin(bf::string_replace_all, self, other, version, RValue::Text(kVersion),
                RValue::Text(".."), RValue::Text("."));
    const std::string suffix = Equal(Get(self, bv::os_type), kMacOs) ? " 64-BIT" : "";
    const std::string versionText = TextOf(version) + suffix;
    Var(self, uv::str_dev) = Lang("Game Developer", "Desarrollador de juego");
    Var(self, uv::str_music) = Lang("Music", "Música");
    Var(self, uv::str_testing) = Lang("Additional Testing", "Probadores adicionales");
    Var(self, uv::str_version) =
        RValue::Text(((Spanish() ? "Versión: " : "Version: ") + versionText).c_str());
    Var(self, uv::str_copyright) = Lang("Copyright ©", "Derechos de autor ©");
    Var(self, uv::menu_title) = Lang("About and Credits", "Sobre y créditos");
    Var(self, uv::str_and) = Lang("and", "y");
    Var(self, uv::str_my_website) = Lang("www.example.com/en#", "www.example.com/es#");
}

// Headings go first and text blocks second, so the font changes only twice a frame. Each block
// starts one row below its heading: 0 and 1, 5 and 6, 9 and 10. The version at row 12 has no
// block.
void vtl_Object_obj_mnu_about_Draw_0(CInstance* self, CInstance* other) {
    StackTraceScope frame(__func__);
    vtl_Object_obj_par_title_Draw_0(self, other);
    const double cx = Get(self, bv::room_width) / 2;
    Call(bf::draw_set_font, self, other, res::fnt_heading);
    SetAlign(self, other, 1, 0);
    DrawText(self, other, cx, Line(self, 0), GetVar(self, uv::str_dev), 0.5);
    DrawText(self, other, cx, Line(self, 5), GetVar(self, uv::str_music), 0.5);
    DrawText(self, other, cx, Line(self, 9), GetVar(self, uv::str_testing), 0.5);
    DrawText(self, other, cx, Line(self, 12), GetVar(self, uv::str_version), 0.5);
    Call(bf::draw_set_font, self, other, res::fnt_text);
    const std::string developer = std::string(kCompany) + "#" +
                                  TextOf(GetVar(self, uv::str_my_website)) +
                                  TextOf(GetVar(self, uv::str_copyright)) + kCopyrightYearAndHolder;
    DrawText(self, other, cx, Line(self, 1), RValue::Text(developer.c_str()), 0.5);
    DrawText(self, other, cx, Line(self, 6), RValue::Text(kComposer), 0.5);
    std::string testers;
    const size_t count = std::size(kTesters);
    // Every name but the last gets a comma, then the translated "and" precedes the last: A, B, C
    // reads "A, B, and C". Writing k + 1 < count avoids subtracting from an unsigned count.
    for (size_t k = 0; k + 1 < count; ++k) testers += std::string(kTesters[k]) + ", ";
    testers += TextOf(GetVar(self, uv::str_and)) + " " + kTesters[count - 1];
    DrawText(self, other, cx, Line(self, 10), RValue::Text(testers.c_str()), 0.5);
    Call(bf::draw_set_valign, self, other, 0);
}
