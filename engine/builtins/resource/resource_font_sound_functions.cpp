// The Resource family's legacy sound asset and font members.
//
// With the data file's new audio system the legacy members that create,
// change or delete sound assets do nothing (their result stays undefined),
// and the existence and name queries answer for the sound engine's ids.
#include "engine/audio/audio_queries.h"
#include "engine/builtins/resource/resource_builtin_parts.h"
#include "engine/data/font.h"
#include "engine/data/options.h"
#include "engine/data/sound_asset.h"
#include "engine/data/sprite_table.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

using Args = RValue*;

// Answers script calls on sound assets and fonts by reading the arguments by position, passing
// them to the sound or font tables, and storing any answer in result. The audio engine option is
// tested at call time, not at registration, so the same built-in names exist whichever engine is
// in use. Past that test, replacing and deleting store the failure value 0 before their checks, so
// an early return still leaves a defined answer. They also report the change of names before the
// table is touched. The two registering functions at the end bind the script names to these
// functions.
bool NewAudio() {
    return Options_AudioEngine();
}

// --- Legacy sound assets -----------------------------------------------------

void SoundExists(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t id = GetArgInt32(args, 0);
    // Just one table is asked, the one of the engine in use, so the same number can exist under
    // one engine and not under the other. On the legacy side a non-null data pointer stands for
    // existence.
    const bool exists = NewAudio() ? Audio_Exists(id) : SoundAssets_Data(id) != nullptr;
    result = RValue::Real(exists ? 1 : 0);
}
void SoundName(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t id = GetArgInt32(args, 0);
    // The id is not tested first: the text for an unknown id is whatever the chosen name function
    // returns.
    result = RValue::Text(NewAudio() ? Audio_GetName(id) : SoundAssets_GetName(id));
}
// Reads the legacy table whichever engine is in use, unlike the existence and name queries. An id
// that table lacks answers -1.
void SoundGetKind(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CSound* s = SoundAssets_Data(GetArgInt32(args, 0));
    result = RValue::Real(s ? s->m_kind : -1);
}
void SoundGetPreload(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CSound* s = SoundAssets_Data(GetArgInt32(args, 0));
    // A missing sound and a sound without preload both answer 0, so 0 alone does not prove that
    // the sound exists.
    result = RValue::Real(s && s->m_preload ? 1 : 0);
}
void SoundDiscard(RValue&, CInstance*, CInstance*, int, Args args) {
    if (NewAudio()) return;
    if (CSound* s = SoundAssets_Data(GetArgInt32(args, 0))) s->Discard();
}
void SoundRestore(RValue&, CInstance*, CInstance*, int, Args args) {
    if (NewAudio()) return;
    // The id that GetSoundId returns is dropped here, and the script gets no result.
    if (CSound* s = SoundAssets_Data(GetArgInt32(args, 0))) s->GetSoundId();
}
void SoundAdd(RValue& result, CInstance*, CInstance*, int, Args args) {
    if (NewAudio()) return;
    const char* file = GetArgString(args, 0);
    result = RValue::Real(SoundAssets_Add(file, GetArgInt32(args, 1), GetArgBool(args, 2)));
}
// The index must already be in the legacy table. If it is not, the answer is 0, no error is
// raised, and the file name and the later arguments are not read; deletion, in the same case, does
// raise an error.
void SoundReplace(RValue& result, CInstance*, CInstance*, int, Args args) {
    if (NewAudio()) return;
    const int32_t index = GetArgInt32(args, 0);
    result = RValue::Real(0);
    if (!SoundAssets_Data(index)) return;
    const char* file = GetArgString(args, 1);
    // Placed after the existence test, so a rejected index leaves the name look-ups undisturbed,
    // and before the replacement, so they are told even if that then fails and the answer is 0.
    ResourceNames_Changed();
    result = RValue::Real(
        SoundAssets_Replace(index, file, GetArgInt32(args, 2), GetArgBool(args, 3)) ? 1 : 0);
}
void SoundDelete(RValue& result, CInstance*, CInstance*, int, Args args) {
    if (NewAudio()) return;
    const int32_t index = GetArgInt32(args, 0);
    result = RValue::Real(0);
    if (!SoundAssets_Data(index)) {
        RaiseError("Trying to delete non-existing sound.", false);
        return;
    }
    ResourceNames_Changed();
    result = RValue::Real(SoundAssets_Delete(index) ? 1 : 0);
}

// --- Fonts -------------------------------------------------------------------

CFontVT* FontArg(Args args) {
    return Font_Data(GetArgInt32(args, 0));
}
void FontExists(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(Font_Exists(GetArgInt32(args, 0)) ? 1 : 0);
}
void FontName(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Text(Font_GetName(GetArgInt32(args, 0)));
}
void FontGetFontName(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CFontVT* f = FontArg(args);
    // Null is turned into an empty text, so the script receives a string in either case.
    result = RValue::Text(f ? f->GetName() : "");
}
// A missing font's size, bold and italic answer 0; its first and last
// characters -1.
template <auto Get, int Missing>
void FontQuery(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CFontVT* f = FontArg(args);
    // The cast lets one template serve getters with different numeric return types. It also makes
    // the whole conditional a double, so a Missing of -1 reaches the script as -1.0.
    result = RValue::Real(f ? static_cast<double>((f->*Get)()) : Missing);
}
// Takes no font index: the switch belongs to the font table as a whole, and font_add_get_enable_aa
// reads it back.
void FontAddEnableAa(RValue&, CInstance*, CInstance*, int, Args args) {
    Font_SetAntialiasNewFonts(GetArgBool(args, 0));
}
void FontAddGetEnableAa(RValue& result, CInstance*, CInstance*, int, Args) {
    result = RValue::Real(Font_AntialiasNewFonts() ? 1 : 0);
}
void FontAdd(RValue& result, CInstance*, CInstance*, int, Args args) {
    const char* file = GetArgString(args, 0);
    result =
        RValue::Real(Font_Add(file, GetArgInt32(args, 1), GetArgBool(args, 2), GetArgBool(args, 3),
                              GetArgInt32(args, 4), GetArgInt32(args, 5)));
}
void FontAddSprite(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t sprite = GetArgInt32(args, 0);
    // The failure answer is stored before the sprite is tested, so both the early return and the
    // success path leave a number.
    result = RValue::Real(-1);
    if (!Sprite_Exists(sprite)) {
        RaiseError("Trying to create font from non-existing sprite.", false);
        return;
    }
    result = RValue::Real(
        Font_AddSprite(sprite, GetArgInt32(args, 1), GetArgBool(args, 2), GetArgInt32(args, 3)));
}
void FontAddSpriteExt(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t sprite = GetArgInt32(args, 0);
    result = RValue::Real(-1);
    if (!Sprite_Exists(sprite)) {
        RaiseError("Trying to create font from non-existing sprite.", false);
        return;
    }
    // A null map is passed on as an empty text, so Font_AddSpriteExt is given a valid string
    // pointer in either case.
    const char* map = GetArgString(args, 1);
    result = RValue::Real(
        Font_AddSpriteExt(sprite, map ? map : "", GetArgBool(args, 2), GetArgInt32(args, 3)));
}
// A missing font is reported and the replacement still tried: an index
// inside the table (an emptied slot) takes the new font.
bool ReplaceChecks(int32_t font, int32_t sprite) {
    // Runs before both tests, so the look-ups are told even when the sprite turns out to be
    // missing and nothing is replaced. Deletion differs: it reports the change only once the font
    // is known to exist.
    ResourceNames_Changed();
    if (!Font_Exists(font)) RaiseError("Trying to replace non-existing font.", false);
    // The sprite alone decides the return value. With font 7 missing and sprite 2 present, one
    // error is raised and true comes back; with both missing, two errors are raised, the font's
    // first, and false comes back.
    if (Sprite_Exists(sprite)) return true;
    RaiseError("Trying to replace font from non-existing sprite.", false);
    return false;
}
// The font index comes first, so the remaining arguments sit one place later than in
// font_add_sprite: the sprite is argument 1 and its settings are 2 to 4.
void FontReplaceSprite(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t font = GetArgInt32(args, 0), sprite = GetArgInt32(args, 1);
    result = RValue::Real(0);
    if (!ReplaceChecks(font, sprite)) return;
    result = RValue::Real(Font_ReplaceSprite(font, sprite, GetArgInt32(args, 2),
                                             GetArgBool(args, 3), GetArgInt32(args, 4))
                              ? 1
                              : 0);
}
void FontReplaceSpriteExt(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t font = GetArgInt32(args, 0), sprite = GetArgInt32(args, 1);
    result = RValue::Real(0);
    if (!ReplaceChecks(font, sprite)) return;
    const char* map = GetArgString(args, 2);
    result = RValue::Real(Font_ReplaceSpriteExt(font, sprite, map ? map : "", GetArgBool(args, 3),
                                                GetArgInt32(args, 4))
                              ? 1
                              : 0);
}
void FontDelete(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t font = GetArgInt32(args, 0);
    result = RValue::Real(0);
    if (!Font_Exists(font)) {
        RaiseError("Trying to delete non-existing font.", false);
        return;
    }
    ResourceNames_Changed();
    result = RValue::Real(Font_Delete(font) ? 1 : 0);
}
void FontSetDynamicTextureSize(RValue&, CInstance*, CInstance*, int, Args args) {
    Font_SetTexturePageSize(GetArgInt32(args, 0));
}
void FontGetDynamicTextureSize(RValue& result, CInstance*, CInstance*, int, Args) {
    result = RValue::Real(Font_GetTexturePageSize());
}

}  // namespace

void RegisterSoundResourceFunctions() {
    // SoundDelete is bound to two names, so audio_delete follows the same engine test and legacy
    // table as sound_delete. The last number of a row must cover the highest argument its function
    // reads: SoundReplace reads 0 to 3 and is given 4.
    static const ResourceRow kRows[] = {
        {"sound_name", SoundName, 1},
        {"sound_exists", SoundExists, 1},
        {"sound_get_name", SoundName, 1},
        {"sound_get_kind", SoundGetKind, 1},
        {"sound_get_preload", SoundGetPreload, 1},
        {"sound_discard", SoundDiscard, 1},
        {"sound_restore", SoundRestore, 1},
        {"sound_add", SoundAdd, 3},
        {"sound_replace", SoundReplace, 4},
        {"sound_delete", SoundDelete, 1},
        {"audio_delete", SoundDelete, 1},
    };
    AddResourceRows(kRows);
}

void RegisterFontResourceFunctions() {
    // The second template argument of FontQuery is the answer for a missing font. It is fixed here
    // per name, so a new numeric query needs just a row, not a function.
    static const ResourceRow kRows[] = {
        {"font_name", FontName, 1},
        {"font_exists", FontExists, 1},
        {"font_get_name", FontName, 1},
        {"font_get_fontname", FontGetFontName, 1},
        {"font_get_size", FontQuery<&CFontVT::GetSize, 0>, 1},
        {"font_get_bold", FontQuery<&CFontVT::GetBold, 0>, 1},
        {"font_get_italic", FontQuery<&CFontVT::GetItalic, 0>, 1},
        {"font_get_first", FontQuery<&CFontVT::GetFirst, -1>, 1},
        {"font_get_last", FontQuery<&CFontVT::GetLast, -1>, 1},
        {"font_add_enable_aa", FontAddEnableAa, 1},
        {"font_add_get_enable_aa", FontAddGetEnableAa, 0},
        {"font_add", FontAdd, 6},
        {"font_add_sprite", FontAddSprite, 4},
        {"font_add_sprite_ext", FontAddSpriteExt, 4},
        {"font_replace_sprite", FontReplaceSprite, 5},
        {"font_replace_sprite_ext", FontReplaceSpriteExt, 5},
        {"font_delete", FontDelete, 1},
        {"font_set_dynamic_texture_size", FontSetDynamicTextureSize, 1},
        {"font_get_dynamic_texture_size", FontGetDynamicTextureSize, 0},
    };
    AddResourceRows(kRows);
}
