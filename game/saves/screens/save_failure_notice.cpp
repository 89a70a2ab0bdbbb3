// The notice of a save that could not be written: a dark band across the
// top of the GUI layer with one or two lines of white text in the game's
// text font (over the screen's title, never over the buttons below). It stays while any save file's last store failed (a later
// store of that file that succeeds takes it away), in menus and in levels
// alike, so a player whose first save failed on a full disk is not left on
// the naming screen with nothing said.
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/menus/menu_support.h"
#include "game/saves/save_files.h"

using namespace menus;

namespace {

constexpr double kWhite = 16777215, kBlack = 0;
constexpr double kBandAlpha = 0.8;
constexpr double kScale = 0.5, kLineSeparation = 27;
// The text's margins inside the band, in GUI units.
constexpr double kMargin = 8, kPadding = 6;

}  // namespace

void SaveFiles_DrawFailureNotice(CInstance* self, CInstance* other) {
    const SaveFailure failure = SaveFiles_Failure();
    if (!failure.any) return;
    const double w = Call(bf::display_get_gui_width, self, other);
    const double h = Call(bf::display_get_gui_height, self, other);
    if (!(w > 0) || !(h > 0)) return;
    const RValue text =
        failure.nothingKept
            ? Lang("Your progress could not be saved: no file was written. Check the space left "
                   "on the disk.",
                   "No se pudo guardar tu progreso: no se escribi\u00f3 ning\u00fan archivo. "
                   "Comprueba el espacio libre del disco.")
            : Lang("Your progress could not be saved: the last saved file is kept.",
                   "No se pudo guardar tu progreso: se conserva el \u00faltimo archivo guardado.");
    const double colour = Call(bf::draw_get_colour, self, other);
    const double alpha = Call(bf::draw_get_alpha, self, other);
    Call(bf::draw_set_font, self, other, res::fnt_text);
    // The band holds as many lines as the text wraps to in the GUI's width.
    const RValue wrap = Real((w - 2 * kMargin) / kScale);
    RValue result;
    const double band =
        Num(CallBuiltin(bf::string_height_ext, self, other, result, text, Real(kLineSeparation),
                        wrap)) *
            kScale +
        2 * kPadding;
    Call(bf::draw_set_alpha, self, other, kBandAlpha);
    Call(bf::draw_set_colour, self, other, kBlack);
    Call(bf::draw_rectangle, self, other, -1, -1, w + 1, band, 0);
    Call(bf::draw_set_alpha, self, other, 1);
    Call(bf::draw_set_colour, self, other, kWhite);
    SetAlign(self, other, 1, 1);
    CallBuiltin(bf::draw_text_ext_transformed, self, other, result, Real(w / 2), Real(band / 2),
                text, Real(kLineSeparation), wrap, Real(kScale), Real(kScale),
                Real(0));
    SetAlign(self, other, 0, 0);
    Call(bf::draw_set_colour, self, other, colour);
    Call(bf::draw_set_alpha, self, other, alpha);
}
