// The Resource family's sprite members that make or write images: adding and
// replacing from files (or addresses), creating from the screen or a surface,
// appending grabbed frames, and saving frames as PNG files in the save area.
//
// The creating built-ins exist in two argument forms (the current and the
// legacy one); the count of arguments given, not the data file, picks the
// form. A count that fits neither form would read arguments that were not
// passed: such a call does nothing and yields -1.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/builtins/resource/resource_builtin_parts.h"
#include "engine/data/game_header.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/image_limits.h"
#include "engine/graphics/png_writer.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

using Args = RValue*;

// Reads a script number as a boolean: 1 and above is true, while 0 and negative numbers are false.
bool Flag(Args args, int n) {
    return GetArgInt32(args, n) > 0;
}

// --- Files -------------------------------------------------------------------

void SpriteAdd(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    result = RValue::Real(-1);
    const char* name = GetArgString(args, 0);
    const int32_t count = GetArgInt32(args, 1);
    // The short form has no arguments for the third and sixth parameters of Sprite_Add, so both
    // are fixed to false. Its arguments 2 and 3 therefore land where the long form passes its
    // arguments 3 and 4. A count of 7 fits neither branch and keeps the -1.
    if (argc == 6) {
        const bool removeBack = Flag(args, 2), smooth = Flag(args, 3);
        result = RValue::Real(Sprite_Add(name, count, false, removeBack, smooth, false,
                                         GetArgInt32(args, 4), GetArgInt32(args, 5)));
    } else if (argc >= 8) {
        result =
            RValue::Real(Sprite_Add(name, count, Flag(args, 2), Flag(args, 3), Flag(args, 4),
                                    Flag(args, 5), GetArgInt32(args, 6), GetArgInt32(args, 7)));
    }
}

void SpriteReplace(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    result = RValue::Real(-1);
    const int32_t index = GetArgInt32(args, 0);
    // A missing sprite answers -1 without an error, the same answer as for a count that fits no
    // form.
    if (!Sprite_Exists(index)) return;
    const char* name = GetArgString(args, 1);
    const int32_t count = GetArgInt32(args, 2);
    ResourceNames_Changed();
    bool ok = false;
    // Both counts must match exactly here, whereas sprite_add also takes more than eight. The
    // short form fixes the first and last of the four flags to true and reads the two between them
    // from arguments 3 and 4.
    if (argc == 7) {
        ok = Sprite_Replace(index, name, count, true, Flag(args, 3), Flag(args, 4), true,
                            GetArgInt32(args, 5), GetArgInt32(args, 6));
    } else if (argc == 9) {
        ok = Sprite_Replace(index, name, count, Flag(args, 3), Flag(args, 4), Flag(args, 5),
                            Flag(args, 6), GetArgInt32(args, 7), GetArgInt32(args, 8));
    } else {
        return;
    }
    // From here the answer tells 1 for a replacement that worked from 0 for one that failed; -1 is
    // kept for calls that never tried.
    result = RValue::Real(ok ? 1 : 0);
}

// Gives each of the two names its own instantiation, though both do the same.
enum class Unsupported { AddSprite, ReplaceSprite };
template <Unsupported>
void SpriteUnsupported(RValue& result, CInstance*, CInstance*, int, Args) {
    ReleaseConsole.Output("unsupported function\n");
    result = RValue::Real(-1);
}

// --- Screen and surface grabs ------------------------------------------------

struct CreateFlags {
    // The structure is filled by position in the functions below, so changing the order of these
    // fields would silently swap flags there.
    bool precise, transparent, smooth, preload, keepAlpha;
    int32_t xorigin, yorigin;
};

// A new sprite is appended first and is the result even when the grab
// yields nothing (it then stays empty).
void CreateFromGrab(RValue& result, const std::unique_ptr<TBitmap>& grab, const CreateFlags& f) {
    const int32_t index = Sprite_AddNew();
    result = RValue::Real(index);
    // The grab fails for an area with no readable pixels. The index is already in result, so the
    // script still receives a sprite it can add frames to.
    if (!grab) return;
    // The bitmap stays owned by the caller's unique_ptr and is destroyed when the calling
    // statement ends, so the sprite must not keep this pointer.
    Sprite_Data(index)->CreateFromBitmap(grab.get(), f.precise, f.transparent, f.smooth, f.preload,
                                         f.xorigin, f.yorigin, f.keepAlpha);
}

void SpriteCreateFromScreen(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    result = RValue::Real(-1);
    // The short form reads arguments 0 to 7 and the long form 0 to 9. Nine arguments are too many
    // for the first and too few for the second, so that count is turned away here.
    if (argc != 8 && argc < 10) return;
    const int32_t x = GetArgInt32(args, 0), y = GetArgInt32(args, 1);
    const int32_t w = GetArgInt32(args, 2), h = GetArgInt32(args, 3);
    CreateFlags f{};
    if (argc == 8) {
        // One argument sets two opposite flags: removing the background makes the sprite
        // transparent and gives up the grabbed alpha, while keeping the background keeps the
        // alpha. Precise and preload have no argument in this form and are fixed to true.
        const bool removeBack = Flag(args, 4);
        f = {true,        removeBack,           Flag(args, 5),       true,
             !removeBack, GetArgInt32(args, 6), GetArgInt32(args, 7)};
    } else {
        // The long form passes the first four flags one by one and never keeps the alpha.
        f = {Flag(args, 4), Flag(args, 5),        Flag(args, 6),       Flag(args, 7),
             false,         GetArgInt32(args, 8), GetArgInt32(args, 9)};
    }
    // The grab is an argument, so the pixels are read before CreateFromGrab appends the new
    // sprite.
    CreateFromGrab(result, ResourceGrabScreen(x, y, w, h), f);
}

void SpriteCreateFromSurface(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    result = RValue::Real(-1);
    // The short form reads up to argument 8, so nine is the least that can be read.
    if (argc < 9) return;
    const int32_t surface = GetArgInt32(args, 0);
    const int32_t x = GetArgInt32(args, 1), y = GetArgInt32(args, 2);
    const int32_t w = GetArgInt32(args, 3), h = GetArgInt32(args, 4);
    CreateFlags f{};
    // Only exactly 11 arguments select the long form, which reads up to argument 10; counts of 9,
    // 10 or above 11 are read as the short form. Here the long form keeps the alpha, in contrast
    // to the grab from the screen.
    if (argc == 11) {
        f = {Flag(args, 5), Flag(args, 6),        Flag(args, 7),        Flag(args, 8),
             true,          GetArgInt32(args, 9), GetArgInt32(args, 10)};
    } else {
        const bool removeBack = Flag(args, 5);
        // Same pairing of transparent and keepAlpha as for the screen, but preload is fixed to
        // false here.
        f = {true,        removeBack,           Flag(args, 6),       false,
             !removeBack, GetArgInt32(args, 7), GetArgInt32(args, 8)};
    }
    CreateFromGrab(result, ResourceGrabSurface(surface, x, y, w, h), f);
}

// Appends a grabbed frame, rescaled to the sprite's size.
void AddGrabbedFrame(CSprite* sprite, int32_t index, const std::unique_ptr<TBitmap>& grab,
                     bool removeBack, bool smooth) {
    // A failed grab leaves the sprite as it was, and no notification is sent for it.
    if (!grab) return;
    // The last argument follows the same rule as in the creating functions: alpha is kept just
    // when the background is not removed.
    sprite->AddFrameFromBitmap(grab.get(), removeBack, smooth, !removeBack);
    if (SpriteHooks.markInstancesDirty) SpriteHooks.markInstancesDirty(index);
}

void SpriteAddFromScreen(RValue&, CInstance*, CInstance*, int argc, Args args) {
    // Argument 6 is the last one read below, so fewer than seven would read past those given.
    if (argc < 7) return;
    const int32_t index = GetArgInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (!s) return;
    // Refused before the grab, which would otherwise read the screen back for nothing.
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseError("sprite_add_from_screen: not supported with vector sprites", false);
        return;
    }
    AddGrabbedFrame(s, index,
                    ResourceGrabScreen(GetArgInt32(args, 1), GetArgInt32(args, 2),
                                       GetArgInt32(args, 3), GetArgInt32(args, 4)),
                    Flag(args, 5), Flag(args, 6));
}

void SpriteAddFromSurface(RValue&, CInstance*, CInstance*, int argc, Args args) {
    if (argc < 8) return;
    const int32_t index = GetArgInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (!s) return;
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseError("sprite_add_from_surface: not supported with vector sprites", false);
        return;
    }
    // New frames can only join frames held as bitmaps in memory. A sprite counting 3 frames with
    // no bitmaps is refused, since the new frame would not line up with the others; a sprite with
    // 0 frames and no bitmaps is accepted as a fresh start.
    if (!s->FramesAreBitmaps() || (s->m_bitmaps.empty() && s->GetCount() > 0)) {
        RaiseError(
            "sprite_add_from_surface() requires the destination sprite to have been duplicated",
            false);
        return;
    }
    AddGrabbedFrame(
        s, index,
        ResourceGrabSurface(GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3),
                            GetArgInt32(args, 4), GetArgInt32(args, 5)),
        Flag(args, 6), Flag(args, 7));
}

// --- Saving ------------------------------------------------------------------

void SpriteSaveStrip(RValue&, CInstance*, CInstance*, int, Args args) {
    const CSprite* s = Sprite_Data(GetArgInt32(args, 0));
    // Ahead of the kind test, so a vector sprite without frames returns silently instead of
    // raising the error.
    if (!s || s->GetCount() < 1) return;
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseError("sprite_save_strip: not supported for vector sprites", false);
        return;
    }
    const char* name = GetArgString(args, 1);
    // Held in 64 bits because the products below can pass the 32-bit range: 50000 frames of width
    // 50000 make 2500000000, above the limit of 2147483647.
    const int64_t frames = s->GetCount(), w = s->m_width, h = s->m_height;
    // Also guards the indexing in the loop below, which goes through m_bitmaps up to the frame
    // count.
    if (s->m_kind != SPRITE_KIND_BITMAP || static_cast<int64_t>(s->m_bitmaps.size()) < frames) {
        ReleaseConsole.Output("sprite_save_strip() failed - Missing bitmap data\n");
        return;
    }
    const int64_t stripWidth = frames * w;
    // A strip over the picture limits is refused before it is allocated.
    if (!Image_SizeAllowed(stripWidth, h)) {
        ReleaseConsole.Output("sprite_save_strip() failed - image too large\n");
        return;
    }
    // Opaque black where a frame leaves nothing.
    std::vector<uint8_t> strip(static_cast<size_t>(stripWidth * h * 4), 0);
    // Starts at 3 and steps by 4 to reach the alpha byte of each RGBA pixel; the colour bytes keep
    // their zeros.
    for (size_t i = 3; i < strip.size(); i += 4) strip[i] = 255;
    for (int64_t f = 0; f < frames; ++f) {
        const CBitmap32* frame = s->m_bitmaps[static_cast<size_t>(f)].get();
        // One unusable frame ends the whole call. The file is written only after the loop, so no
        // partial strip reaches the disk.
        if (!frame || !frame->IsValid()) {
            ReleaseConsole.Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        const std::vector<uint8_t> rgba = ResourceBitmapRgba(*frame);
        // Frames are cut to the sprite's size, not scaled. A smaller frame sits at the top left of
        // its cell and leaves the background around it; a larger one must not spill into the next
        // cell.
        const int64_t fw = std::min<int64_t>(frame->GetWidth(), w);
        const int64_t fh = std::min<int64_t>(frame->GetHeight(), h);
        // Rows are copied one at a time because the strides differ: the strip's is stripWidth, the
        // source's is the frame's own width. With 4 frames of width 32, row 1 of frame 2 starts at
        // (1 * 128 + 2 * 32) * 4 = byte 768.
        for (int64_t row = 0; row < fh; ++row)
            std::memcpy(&strip[static_cast<size_t>((row * stripWidth + f * w) * 4)],
                        &rgba[static_cast<size_t>(row * frame->GetWidth() * 4)],
                        static_cast<size_t>(fw * 4));
    }
    // The narrowing to 32 bits comes after the size test above has passed.
    write_png_file_Support(name, strip.data(), static_cast<int32_t>(stripWidth),
                           static_cast<int32_t>(h));
}

// Registers the shorter argument forms, along with sprite_save_strip and the two unsupported
// names, which the legacy table does not have.
void RegisterCurrentForms() {
    static const ResourceRow kRows[] = {
        {"sprite_add", SpriteAdd, 6},
        {"sprite_create_from_screen", SpriteCreateFromScreen, 8},
        {"sprite_add_from_screen", SpriteAddFromScreen, 7},
        {"sprite_create_from_surface", SpriteCreateFromSurface, 9},
        {"sprite_add_from_surface", SpriteAddFromSurface, 8},
        {"sprite_replace", SpriteReplace, 7},
        {"sprite_add_sprite", SpriteUnsupported<Unsupported::AddSprite>, 1},
        {"sprite_replace_sprite", SpriteUnsupported<Unsupported::ReplaceSprite>, 2},
        {"sprite_save_strip", SpriteSaveStrip, 2},
    };
    AddResourceRows(kRows);
}

void SpriteAddAlpha(RValue& result, CInstance*, CInstance*, int, Args args) {
    // Passes its six arguments straight through in order, so this name has one form only and does
    // not look at the count.
    result =
        RValue::Real(Sprite_AddAlpha(GetArgString(args, 0), GetArgInt32(args, 1), Flag(args, 2),
                                     Flag(args, 3), GetArgInt32(args, 4), GetArgInt32(args, 5)));
}
// The replacement happens; the answer is -1 whatever its outcome.
void SpriteReplaceAlpha(RValue& result, CInstance*, CInstance*, int, Args args) {
    // Called before the replacement and without an existence test, unlike in SpriteReplace.
    ResourceNames_Changed();
    Sprite_ReplaceAlpha(GetArgInt32(args, 0), GetArgString(args, 1), GetArgInt32(args, 2),
                        Flag(args, 3), Flag(args, 4), GetArgInt32(args, 5), GetArgInt32(args, 6));
    result = RValue::Real(-1);
}

// Files of the generation before 800 register the legacy counts; the
// functions still tell the forms apart by the count given.
void RegisterLegacyForms() {
    static const ResourceRow kRows[] = {
        {"sprite_add", SpriteAdd, 8},
        {"sprite_create_from_screen", SpriteCreateFromScreen, 10},
        {"sprite_add_from_screen", SpriteAddFromScreen, 5},
        {"sprite_create_from_surface", SpriteCreateFromSurface, 11},
        {"sprite_add_from_surface", SpriteAddFromSurface, 6},
        {"sprite_replace", SpriteReplace, 9},
        {"sprite_add_alpha", SpriteAddAlpha, 6},
        {"sprite_replace_alpha", SpriteReplaceAlpha, 7},
    };
    AddResourceRows(kRows);
}

}  // namespace

// Lives outside the unnamed namespace because the sprite registration in the other source file
// puts it in its own table.
void ResourceSpriteSave(RValue&, CInstance*, CInstance*, int, Args args) {
    const CSprite* s = Sprite_Data(GetArgInt32(args, 0));
    if (!s) return;
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseError("sprite_save: not supported for vector sprites", false);
        return;
    }
    const int32_t frame = GetArgInt32(args, 1);
    const char* name = GetArgString(args, 2);
    const CBitmap32* bitmap = nullptr;
    // The range tests come before the cast, as a negative frame would become a huge unsigned
    // index. Both the frame count and the bitmap list are checked, since the two can differ.
    if (s->m_kind == SPRITE_KIND_BITMAP && frame >= 0 && frame < s->GetCount() &&
        static_cast<size_t>(frame) < s->m_bitmaps.size())
        bitmap = s->m_bitmaps[static_cast<size_t>(frame)].get();
    // One message covers another sprite kind, a frame out of range, and an absent or invalid
    // bitmap: in the first two cases the pointer simply stays null.
    if (!bitmap || !bitmap->IsValid()) {
        ReleaseConsole.Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    const std::vector<uint8_t> rgba = ResourceBitmapRgba(*bitmap);
    write_png_file_Support(name, rgba.data(), bitmap->GetWidth(), bitmap->GetHeight());
}

// Turns packed colour words into tightly packed bytes in the order R, G, B, A, four per pixel,
// with the rows in their original order. The bitmap must be valid, which both callers test
// beforehand.
std::vector<uint8_t> ResourceBitmapRgba(const CBitmap32& bitmap) {
    const size_t n =
        static_cast<size_t>(bitmap.GetWidth()) * static_cast<size_t>(bitmap.GetHeight());
    std::vector<uint8_t> rgba(n * 4);
    const uint32_t* words = bitmap.GetData();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t w = words[i];  // 0xAARRGGBB
        // The shifts make the result independent of the machine's byte order. The word 0x80FF4020
        // becomes the bytes FF, 40, 20 and 80.
        rgba[i * 4 + 0] = static_cast<uint8_t>(w >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(w >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(w);
        rgba[i * 4 + 3] = static_cast<uint8_t>(w >> 24);
    }
    return rgba;
}

namespace {
// The buffer must hold w * h * 4 bytes. The loader is destroyed on return and only its first frame
// is handed out, owned by the caller; null means that no loader could be made or that it gave no
// frame.
std::unique_ptr<TBitmap> BitmapOf(const uint8_t* rgba, int32_t w, int32_t h) {
    std::unique_ptr<BitmapLoader> loader = BitmapLoader::CreateFromRGBA(rgba, w, h);
    return loader ? loader->GetFrame(0) : nullptr;
}
}  // namespace

// A rectangle starting left of or above the screen is moved to its edge with
// its size kept, then cut to the visible area's size (the view area's integer
// bounds). It is also cut to the back buffer, the only pixels there are to
// read: a view larger than the window would otherwise read undefined pixels
// into a block whose size a script chose.
std::unique_ptr<TBitmap> ResourceGrabScreen(int32_t x, int32_t y, int32_t w, int32_t h) {
    const int64_t left = std::max(x, 0), top = std::max(y, 0);
    const tagZKRECT& bounds = Viewport.bounds;
    // Starting from zero means that a size left unset gives no readable area, and the grab ends
    // with null.
    int32_t sw = 0, sh = 0;
    GR_D3D_Get_Window_Size(&sw, &sh);
    // Widened before subtracting, so bounds far apart cannot overflow.
    const int64_t width = std::min<int64_t>(int64_t{bounds.right} - bounds.left, sw);
    const int64_t height = std::min<int64_t>(int64_t{bounds.bottom} - bounds.top, sh);
    // What remains to the right of the left edge limits the width: on an area 640 wide, x = 600
    // and w = 100 give min(100, 40) = 40. The bitmap can thus be smaller than was asked for.
    const int64_t cw = std::min<int64_t>(w, width - left);
    const int64_t ch = std::min<int64_t>(h, height - top);
    // Also catches a zero or negative size from the script, and a start beyond the far edge: x =
    // 700 on a width of 640 leaves -60.
    if (cw < 1 || ch < 1) return nullptr;
    uint8_t* block = GR_GL_Read_Screen_Pixels(static_cast<int32_t>(left), static_cast<int32_t>(top),
                                              static_cast<int32_t>(cw), static_cast<int32_t>(ch));
    if (!block) return nullptr;
    std::unique_ptr<TBitmap> bitmap =
        BitmapOf(block, static_cast<int32_t>(cw), static_cast<int32_t>(ch));
    // The block is this function's to release, and that happens whether or not a bitmap came of
    // it. It must wait until BitmapOf has read the pixels.
    VT_FREE(block);
    return bitmap;
}

// The part of the rectangle outside the surface comes back transparent black;
// an empty rectangle, or one too large to allocate, gives no bitmap.
std::unique_ptr<TBitmap> ResourceGrabSurface(int32_t surface, int32_t x, int32_t y, int32_t w,
                                             int32_t h) {
    if (!GR_Surface_Exists(surface)) return nullptr;
    const std::vector<uint8_t> pixels = GR_Surface_Grab_Pixels(surface, x, y, w, h);
    if (pixels.empty()) return nullptr;
    // The size passed on is the one requested, not a clipped one, because the grabbed pixels cover
    // the whole rectangle. This differs from the screen grab, which passes its reduced size.
    return BitmapOf(pixels.data(), w, h);
}

void RegisterSpriteImageFunctions() {
    // Exactly one of the two tables is used, so names found in both, such as sprite_add, are
    // registered once with the count of their generation.
    if (Header_DataGeneration() >= 800)
        RegisterCurrentForms();
    else
        RegisterLegacyForms();
}
