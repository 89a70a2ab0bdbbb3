// The Resource family's background members: queries, creation from a colour,
// a gradient, the screen, a surface or a file, replacement, copies, saving,
// prefetching and flushing.
//
// Optional trailing arguments are told apart by the count given: a form
// whose arguments were not all passed does nothing.
#include <vector>

#include "engine/builtins/resource/resource_builtin_parts.h"
#include "engine/data/background.h"
#include "engine/data/game_header.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/png_writer.h"
#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

using Args = RValue*;

// True just for values above zero: 1 gives true, while 0 and -1 give false.
bool Flag(Args args, int n) {
    return GetArgInt32(args, n) > 0;
}
// May return null for an index without a background, so callers test the pointer before using it.
CBackground* BackgroundArg(Args args, int n = 0) {
    return Background_Data(GetArgInt32(args, n));
}

// --- Queries -----------------------------------------------------------------

void BackgroundExists(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(Background_Exists(GetArgInt32(args, 0)) ? 1 : 0);
}
void BackgroundName(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Text(Background_GetName(GetArgInt32(args, 0)));
}
// The getter is a template argument, so each instantiation has the plain handler signature that
// the registration tables take. A missing background answers -1.
template <int32_t (CBackground::*Get)() const>
void BackgroundIntQuery(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CBackground* b = BackgroundArg(args);
    result = RValue::Real(b ? (b->*Get)() : -1);
}
// Three answers are possible: 1, 0, or -1 for a missing background, which keeps "no such
// background" apart from a flag that is off.
template <bool (CBackground::*Get)() const>
void BackgroundFlagQuery(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CBackground* b = BackgroundArg(args);
    result = RValue::Real(b ? ((b->*Get)() ? 1 : 0) : -1);
}
// The first argument is the background changed, the second the one read from. If either is missing
// nothing happens, and the result is left untouched in both cases.
void BackgroundSetAlphaFromBackground(RValue&, CInstance*, CInstance*, int, Args args) {
    CBackground* b = BackgroundArg(args, 0);
    const CBackground* source = BackgroundArg(args, 1);
    if (b && source) b->SetAlphaFromBackground(*source);
}

// --- Creation ----------------------------------------------------------------

void BackgroundCreateColour(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    const int32_t w = GetArgInt32(args, 0), h = GetArgInt32(args, 1);
    const uint32_t colour = GetArgUInt32(args, 2);
    // The fourth argument is optional and preload defaults to true. With three arguments args[3]
    // must not be read, hence the test on argc.
    const bool preload = argc >= 4 ? Flag(args, 3) : true;
    // The slot has to exist before it can be filled, and Background_Data is used without a null
    // test because the index was just made. The asset name index notices the append through the
    // changed slot count, so ResourceNames_Changed is not called here.
    const int32_t index = Background_AddNew();
    Background_Data(index)->CreateColour(w, h, colour, preload);
    result = RValue::Real(index);
}
void BackgroundCreateGradient(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    const int32_t w = GetArgInt32(args, 0), h = GetArgInt32(args, 1);
    const uint32_t c1 = GetArgUInt32(args, 2), c2 = GetArgUInt32(args, 3);
    const int32_t kind = GetArgInt32(args, 4);
    // Same rule as for a plain colour, one position pair later: the sixth argument is preload, and
    // five arguments mean true.
    const bool preload = argc >= 6 ? Flag(args, 5) : true;
    const int32_t index = Background_AddNew();
    Background_Data(index)->CreateGradient(w, h, c1, c2, kind, preload);
    result = RValue::Real(index);
}

// A new background is appended first and is the result even when the grab
// yields nothing or the count fits no form (it then stays empty).
void BackgroundCreateFromScreen(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    const int32_t index = Background_AddNew();
    result = RValue::Real(index);
    // The count must match exactly, since it also picks the form below; 5 or 8 arguments leave the
    // new background empty.
    if (argc != 6 && argc != 7) return;
    // The grab is owned here and freed on return, so CreateFromBitmap must not hold on to the raw
    // pointer it is given.
    const std::unique_ptr<TBitmap> grab = ResourceGrabScreen(
        GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
    if (!grab) return;
    CBackground* b = Background_Data(index);
    // The six-argument form has no preload argument and passes false for it, and its last
    // parameter is the opposite of the fifth argument: 1 passes true and then false, 0 passes
    // false and then true. The seven-argument form takes preload from the caller and passes false
    // last.
    if (argc == 6)
        b->CreateFromBitmap(grab.get(), Flag(args, 4), Flag(args, 5), false,
                            GetArgInt32(args, 4) < 1);
    else
        b->CreateFromBitmap(grab.get(), Flag(args, 4), Flag(args, 5), Flag(args, 6), false);
}
void BackgroundCreateFromSurface(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    const int32_t index = Background_AddNew();
    result = RValue::Real(index);
    // Unlike the screen form, this sets a minimum: seven or more arguments are accepted, and an
    // eighth is read as preload.
    if (argc < 7) return;
    const std::unique_ptr<TBitmap> grab =
        ResourceGrabSurface(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2),
                            GetArgInt32(args, 3), GetArgInt32(args, 4));
    if (!grab) return;
    // These flags go through GetArgBool, not the above-zero test of Flag that the screen form
    // uses.
    const bool removeBack = GetArgBool(args, 5), smooth = GetArgBool(args, 6);
    const bool preload = argc >= 8 ? GetArgBool(args, 7) : true;
    Background_Data(index)->CreateFromBitmap(grab.get(), removeBack, smooth, preload, !removeBack);
}

// The result is whatever Background_Add returns; no error is raised here when it fails.
void BackgroundAdd(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    const char* name = GetArgString(args, 0);
    const bool preload = argc >= 4 ? Flag(args, 3) : true;
    result = RValue::Real(Background_Add(name, Flag(args, 1), Flag(args, 2), preload));
}
void BackgroundAddAlpha(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(Background_AddAlpha(GetArgString(args, 0), Flag(args, 1)));
}
void BackgroundReplace(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    result = RValue::Real(0);
    if (!Background_Exists(index)) {
        RaiseError("Trying to replace non-existing background.", false);
        return;
    }
    const bool preload = argc >= 5 ? Flag(args, 4) : true;
    // A replacement need not change the slot count, so the name index would not notice it by
    // itself. Marking it stale before the work is enough, because it is rebuilt at the next
    // look-up, not here.
    ResourceNames_Changed();
    result = RValue::Real(
        Background_Replace(index, GetArgString(args, 1), Flag(args, 2), Flag(args, 3), preload)
            ? 1
            : 0);
}
// Follows BackgroundReplace in its checks: a missing index raises the error and leaves 0,
// otherwise the success of the call becomes 1 or 0. It takes no preload argument.
void BackgroundReplaceAlpha(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    result = RValue::Real(0);
    if (!Background_Exists(index)) {
        RaiseError("Trying to replace non-existing background.", false);
        return;
    }
    result =
        RValue::Real(Background_ReplaceAlpha(index, GetArgString(args, 1), Flag(args, 2)) ? 1 : 0);
}
// The value just selects an instantiation. The body does not read it, so both script names print
// the same line and answer -1.
enum class Unsupported { AddBackground, ReplaceBackground };
template <Unsupported>
void BackgroundUnsupported(RValue& result, CInstance*, CInstance*, int, Args) {
    ReleaseConsole.Output("unsupported function\n");
    result = RValue::Real(-1);
}

// --- Copies, saving ----------------------------------------------------------

void BackgroundDelete(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    result = RValue::Real(0);
    if (!Background_Exists(index)) {
        RaiseError("Trying to delete non-existing background.", false);
        return;
    }
    // Must not be dropped: if the slot count stayed the same, a look-up by name could still answer
    // the deleted index. It comes after the existence check, so a refused delete does not force a
    // rebuild.
    ResourceNames_Changed();
    result = RValue::Real(Background_Delete(index) ? 1 : 0);
}
void BackgroundDuplicate(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    // The failure value is -1 here, not 0 as in delete, because the result is an index and 0 can
    // be a real background.
    result = RValue::Real(-1);
    if (!Background_Exists(index)) {
        RaiseError("Trying to duplicate non-existing background.", false);
        return;
    }
    result = RValue::Real(Background_Duplicate(index));
}
void BackgroundAssign(RValue&, CInstance*, CInstance*, int, Args args) {
    // Marked stale even if the assignment then fails, which costs one rebuild at most. Existence
    // is not checked here; failure is known from the return value of Background_Assign.
    ResourceNames_Changed();
    if (!Background_Assign(GetArgInt32(args, 0), GetArgInt32(args, 1)))
        RaiseError("Error assigning a background.", false);
}
// A data-file background is read back from its page first, so any
// background that draws can be saved.
void BackgroundSave(RValue&, CInstance*, CInstance*, int, Args args) {
    CBackground* b = BackgroundArg(args);
    const char* name = GetArgString(args, 1);
    // Reads the page just when there is no bitmap yet, so an existing bitmap is saved as it is.
    if (b && !b->GetBitmap()) b->CreateBitmapFromPage();
    // The bitmap is fetched again because the read-back may not have produced one. A missing
    // background, a missing bitmap and an invalid bitmap all end in the same error.
    const CBitmap32* bitmap = b ? b->GetBitmap() : nullptr;
    if (!bitmap || !bitmap->IsValid()) {
        RaiseError("Trying to save non-existing background bitmap.", false);
        return;
    }
    // The vector holds the converted pixels and must outlive the write, which gets a bare pointer
    // into it.
    const std::vector<uint8_t> rgba = ResourceBitmapRgba(*bitmap);
    write_png_file_Support(name, rgba.data(), bitmap->GetWidth(), bitmap->GetHeight());
}

// --- Prefetch and flush ------------------------------------------------------

void TouchBackground(const CBackground& b, bool prefetch) {
    // With a page entry the texture touched is the whole page, so prefetching or flushing one
    // background also affects whatever else lies on that page. Without one, the background's own
    // texture is used.
    const ZKTPageEntry* e = b.GetPageEntry();
    ResourceTouchTexture(e ? e->texturePage : b.GetTextureId(), prefetch);
}

// The template flag sets both the direction and the name shown in the message. An unknown index is
// reported on the console, and the result is 0 either way.
template <bool Prefetch>
void BackgroundPrefetchOne(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    if (const CBackground* b = Background_Data(index))
        TouchBackground(*b, Prefetch);
    else
        ReleaseConsole.Output("%s: Background id %d not found\n",
                              Prefetch ? "background_prefetch" : "background_flush", index);
    result = RValue::Real(0);
}

template <bool Prefetch>
void BackgroundPrefetchMulti(RValue& result, CInstance*, CInstance*, int, Args args) {
    const char* name = Prefetch ? "background_prefetch_multi" : "background_flush_multi";
    // Stays -1 when the argument yields no array row; once a row is found the result becomes 0,
    // even if entries were skipped.
    result = RValue::Real(-1);
    const ArrayRow* row = ResourceArrayRow(name, args[0]);
    if (!row) return;
    for (int32_t i = 0; i < row->m_Length; ++i) {
        const RValue& entry = row->m_Elements[i];
        // A bad entry is reported and skipped without stopping the loop: for [3, "a", 5], entry 1
        // is reported while 3 and 5 are still handled.
        if (entry.Kind() != VALUE_REAL) {
            ReleaseConsole.Output("%s: array entry %d has wrong type\n", name, i);
            continue;
        }
        // The cast drops the fraction, so an entry of 2.9 means background 2.
        const int32_t index = static_cast<int32_t>(entry.val);
        if (const CBackground* b = Background_Data(index))
            TouchBackground(*b, Prefetch);
        else
            ReleaseConsole.Output("%s: Background id %d not found\n", name, index);
    }
    result = RValue::Real(0);
}

}  // namespace

// Registers the queries and the copy, save and prefetch names for every data generation, and one
// of two tables in between. The data generation must be known before this runs, because it decides
// that table.
void RegisterBackgroundResourceFunctions() {
    static const ResourceRow kQueries[] = {
        {"background_name", BackgroundName, 1},
        {"background_exists", BackgroundExists, 1},
        {"background_get_name", BackgroundName, 1},
        {"background_get_width", BackgroundIntQuery<&CBackground::GetWidth>, 1},
        {"background_get_height", BackgroundIntQuery<&CBackground::GetHeight>, 1},
        {"background_get_transparent", BackgroundFlagQuery<&CBackground::GetTransparent>, 1},
        {"background_get_smooth", BackgroundFlagQuery<&CBackground::GetSmooth>, 1},
        {"background_get_preload", BackgroundFlagQuery<&CBackground::GetPreload>, 1},
        {"background_set_alpha_from_background", BackgroundSetAlphaFromBackground, 2},
    };
    AddResourceRows(kQueries);
    if (Header_DataGeneration() >= 800) {
        // These counts leave out the trailing preload argument, so the handlers fall back to their
        // defaults: background_add declares 3 here and 4 in the older table. For
        // background_create_from_screen the count of 6 or 7 also matches one of the two forms in
        // its handler.
        static const ResourceRow kCurrent[] = {
            {"background_create_color", BackgroundCreateColour, 3},
            {"background_create_colour", BackgroundCreateColour, 3},
            {"background_replace", BackgroundReplace, 4},
            {"background_create_from_screen", BackgroundCreateFromScreen, 6},
            {"background_create_from_surface", BackgroundCreateFromSurface, 7},
            {"background_create_gradient", BackgroundCreateGradient, 5},
            {"background_add", BackgroundAdd, 3},
            {"background_add_background", BackgroundUnsupported<Unsupported::AddBackground>, 1},
            {"background_replace_background", BackgroundUnsupported<Unsupported::ReplaceBackground>,
             2},
        };
        AddResourceRows(kCurrent);
    } else {
        // The older table has the two alpha names, which the newer one lacks, and omits the two
        // unsupported names.
        static const ResourceRow kLegacy[] = {
            {"background_create_color", BackgroundCreateColour, 4},
            {"background_create_colour", BackgroundCreateColour, 4},
            {"background_replace", BackgroundReplace, 5},
            {"background_create_from_screen", BackgroundCreateFromScreen, 7},
            {"background_create_from_surface", BackgroundCreateFromSurface, 8},
            {"background_create_gradient", BackgroundCreateGradient, 6},
            {"background_add", BackgroundAdd, 4},
            {"background_add_alpha", BackgroundAddAlpha, 2},
            {"background_replace_alpha", BackgroundReplaceAlpha, 3},
        };
        AddResourceRows(kLegacy);
    }
    static const ResourceRow kCopies[] = {
        {"background_delete", BackgroundDelete, 1},
        {"background_duplicate", BackgroundDuplicate, 1},
        {"background_assign", BackgroundAssign, 2},
        {"background_save", BackgroundSave, 2},
        {"background_prefetch", BackgroundPrefetchOne<true>, 1},
        {"background_prefetch_multi", BackgroundPrefetchMulti<true>, 1},
        {"background_flush", BackgroundPrefetchOne<false>, 1},
        {"background_flush_multi", BackgroundPrefetchMulti<false>, 1},
    };
    AddResourceRows(kCopies);
}
