/*
 * Thin wrappers that turn plain numbers into the runtime's values and hand them to its built-ins
 * and the game's scripts for drawing, instance queries and sound, plus the choice of the saves an
 * award goes to. Nothing is cached here: language, co-op flag and save slots are read from the
 * globals at each call, so a change shows at the next one.
 */
#include "game/hud/hud_support.h"

#include <cmath>

#include "engine/script/variable_access.h"
#include "game/player/player_support.h"

namespace hud {

void DrawSpriteExt(CInstance* self, CInstance* other, double sprite, double image, double x,
                   double y, double xscale, double yscale, double angle, double colour,
                   double alpha) {
    RValue r;
    CallBuiltin(bf::draw_sprite_ext, self, other, r, Real(sprite), Real(image), Real(x), Real(y),
                Real(xscale), Real(yscale), Real(angle), Real(colour), Real(alpha));
}

void DrawSpriteScaled(CInstance* self, CInstance* other, double sprite, double image, double x,
                      double y, double scale) {
    DrawSpriteExt(self, other, sprite, image, x, y, scale, scale, 0, kWhite, 1);
}

void DrawText(CInstance* self, CInstance* other, double x, double y, const RValue& text,
              double scale) {
    RValue r;
    CallScript(vtl_Script_draw_text_transformed_2, self, other, r, Real(x), Real(y), text,
               Real(scale), Real(scale), Real(0));
}

void SetHalign(CInstance* self, CInstance* other, double align) {
    // The alignment is drawing state of the runtime and stays until it is set again, so it also
    // governs text drawn later.
    RValue r;
    CallBuiltin(bf::draw_set_halign, self, other, r, Real(align));
}

double Player1(const CompiledVariableRef& ref, int32_t index) {
    RValue value;
    // Every negative index means the plain variable; the cast alone would turn -1 into 4294967295.
    GetVariableOfTarget(res::obj_player, ref.id,
                        index < 0 ? BUILTIN_NO_INDEX : static_cast<uint32_t>(index), &value);
    return Num(value);
}

double Count(CInstance* self, CInstance* other, int32_t object) {
    RValue r;
    return Num(CallBuiltin(bf::instance_number, self, other, r, Real(object)));
}

bool Exists(CInstance* self, CInstance* other, int32_t object) {
    RValue r;
    return IsSet(CallBuiltin(bf::instance_exists, self, other, r, Real(object)));
}

void PlaySound(CInstance* self, CInstance* other, int32_t sound, bool loop, const char* name) {
    RValue r;
    CallScript(vtl_Script_audio_play_sound_2, self, other, r, Real(sound), Real(1),
               Real(loop ? 1 : 0), RValue::Text(name));
}

void PlayVoice(CInstance* self, CInstance* other, int32_t spanish, const char* spanishName,
               int32_t english, const char* englishName) {
    RValue r;
    // The stop comes first, since after PlaySound it could silence the line just started.
    CallScript(vtl_Script_scr_dialog_stop, self, other, r);
    if (IsSet(GlobalVar(uv::is_spanish)))
        PlaySound(self, other, spanish, false, spanishName);
    else
        PlaySound(self, other, english, false, englishName);
}

std::vector<RValue> PlayingSaves() {
    const RValue user = GlobalVar(uv::user), second = GlobalVar(uv::user_p2);
    // A user_p2 of -1 means no save and cancels the co-op flag: coop 1 gives 1 * 0 + 1 = 1 save,
    // while with user_p2 at 3 it gives 1 * 1 + 1 = 2.
    const double withSecond = Equal(Num(second), -1) ? 0 : 1;
    // The count is coop * (player 2 has a save) + 1, truncated; a co-op flag
    // above 1 still visits two saves at most.
    const double count = std::trunc(Num(GlobalVar(uv::coop)) * withSecond + 1);
    std::vector<RValue> slots;
    if (count >= 1) slots.push_back(user);
    if (count >= 2) slots.push_back(second);
    return slots;
}

// Reaches the saves only; the flag in memory is the caller's to set.
void WriteAwardToPlayingSaves(CInstance* self, CInstance* other, int32_t award) {
    for (const RValue& slot : PlayingSaves()) PlayerSave_WriteAward(self, other, slot, award);
}

}  // namespace hud
