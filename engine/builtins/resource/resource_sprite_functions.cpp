// The Resource family's sprite members, except those that make frames from
// images (resource_sprite_images.cpp): queries, setters, copying, merging,
// prefetching and flushing, and the registration of every sprite name.
//
// Sections: queries; setters and the sprite-change notification; copies and
// deletion; prefetch and flush; registration.
#include <algorithm>
#include <string>

#include "engine/builtins/resource/resource_builtin_parts.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

using Args = RValue*;

// Gives null for an index without a sprite, so every caller tests the pointer before use. Handlers
// that also need the index, for a message or a notification, read it themselves and call
// Sprite_Data directly.
CSprite* SpriteArg(Args args, int n = 0) {
    return Sprite_Data(GetArgInt32(args, n));
}

// --- Queries ---------------------------------------------------------------
// Missing sprites answer -1 for numbers and flags alike.

void SpriteExists(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(Sprite_Exists(GetArgInt32(args, 0)) ? 1 : 0);
}
void SpriteName(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Text(Sprite_GetName(GetArgInt32(args, 0)));
}
// The field is a template argument, so each instantiation is an ordinary function with the handler
// signature and can stand directly in a registration row. A new integer query needs only a new
// row.
template <int32_t CSprite::*Field>
void SpriteIntQuery(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CSprite* s = SpriteArg(args);
    result = RValue::Real(s ? s->*Field : -1);
}
// Three answers are possible: 1 for set, 0 for clear and -1 for a missing sprite. The inner choice
// keeps a clear flag apart from a sprite that isn't there.
template <bool CSprite::*Field>
void SpriteFlagQuery(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CSprite* s = SpriteArg(args);
    result = RValue::Real(s ? (s->*Field ? 1 : 0) : -1);
}
// Works as the integer query does but goes one level deeper: the template argument picks a side of
// the rectangle, which is then read from the sprite's m_bbox.
template <int32_t tagZKRECT::*Side>
void SpriteBoxQuery(RValue& result, CInstance*, CInstance*, int, Args args) {
    const CSprite* s = SpriteArg(args);
    result = RValue::Real(s ? s->m_bbox.*Side : -1);
}
void SpriteGetSpeed(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    const CSprite* s = Sprite_Data(index);
    // Unlike the plain queries above, the speed queries also write a console line for a missing
    // sprite before answering -1.
    if (!s) ReleaseConsole.Output("Sprite id %d not found\n", index);
    result = RValue::Real(s ? static_cast<double>(s->m_playbackSpeed) : -1);
}
void SpriteGetSpeedType(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    const CSprite* s = Sprite_Data(index);
    if (!s) ReleaseConsole.Output("Sprite id %d not found\n", index);
    result = RValue::Real(s ? s->m_playbackSpeedType : -1);
}
// Texture-page and cache-size requests have nothing to act on here: each
// answers 0 (one function per name, so none reads as another's alias).
enum class FixedZero { GetTpe, CacheSize, CacheSizeExt, FontCacheSize };
template <FixedZero>
void AnswerZero(RValue& result, CInstance*, CInstance*, int, Args) {
    result = RValue::Real(0);
}

// --- Setters ---------------------------------------------------------------
// Instances of the running room showing the sprite, active and inactive,
// get their boxes recomputed after a change of origin, box or precision.

void NotifyChanged(int32_t index) {
    // The hook is optional, and without one a change just has no one to tell. Setters call this
    // after they have stored the new values, because the recomputed boxes are to be based on
    // those.
    if (SpriteHooks.markInstancesDirty) SpriteHooks.markInstancesDirty(index);
}

void SpriteSetOffset(RValue&, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (!s) return;
    s->m_xorigin = GetArgInt32(args, 1);
    s->m_yorigin = GetArgInt32(args, 2);
    // One notification after both coordinates, so no box is worked out from a new x and an old y.
    NotifyChanged(index);
}
void SpriteSetBboxMode(RValue&, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (!s) return;
    // The mode goes through the sprite's own method rather than straight into m_bboxmode, in
    // contrast to the origin, which is stored directly.
    s->SetBoundingBoxMode(GetArgInt32(args, 1));
    NotifyChanged(index);
}
void SpriteSetBbox(RValue&, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (!s) return;
    s->SetBoundingBox(GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3),
                      GetArgInt32(args, 4));
    NotifyChanged(index);
}
void SpriteSetPrecise(RValue&, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (!s) return;
    // Zero and negative numbers both count as off.
    const bool precise = GetArgInt32(args, 1) > 0;
    // A vector sprite can be precise only when it already has masks. Switching precision off is
    // not held back by this test, and a refused call leaves the sprite unchanged and sends no
    // notification.
    if (precise && s->m_kind == SPRITE_KIND_VECTOR && s->m_masks.empty()) {
        RaiseError(
            "sprite_set_precise: can't set precise collision on vector sprite with no collision "
            "masks generated",
            false);
        return;
    }
    s->SetPrecise(precise);
    NotifyChanged(index);
}
void SpriteCollisionMask(RValue&, CInstance*, CInstance*, int, Args args) {
    CSprite* s = SpriteArg(args);
    if (!s) return;
    // Tested before the frame count, so a vector sprite without frames still raises the error
    // instead of returning silently.
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseError("sprite_collision_mask: not supported for vector sprites", false);
        return;
    }
    // Without a frame there is no image to build a mask from. Returning here also leaves m_precise
    // as it was.
    if (s->GetCount() < 1) return;
    const bool separate = GetArgInt32(args, 1) > 0;
    const int32_t mode = GetArgInt32(args, 2);
    // The box takes arguments 3 to 6 in the field order of tagZKRECT, so the order of the
    // initialisers matters. Together with the index, the two values before it and the two after
    // it, this makes the nine arguments of the registration row.
    const tagZKRECT box = {GetArgInt32(args, 3), GetArgInt32(args, 4), GetArgInt32(args, 5),
                           GetArgInt32(args, 6)};
    const int32_t kind = GetArgInt32(args, 7);
    const uint32_t tolerance = GetArgUInt32(args, 8);
    // Precision is switched on whatever mask kind was asked for, and before the masks are built,
    // so SetCollisionMask already finds the flag set.
    s->m_precise = true;
    s->SetCollisionMask(separate, mode, box, kind, tolerance);
}
void SpriteSetAlphaFromSprite(RValue&, CInstance*, CInstance*, int, Args args) {
    CSprite* s = SpriteArg(args, 0);
    const CSprite* source = SpriteArg(args, 1);
    // Either sprite missing makes the call do nothing, without a message. Only the first sprite is
    // changed; the source is read through a const pointer.
    if (!s || !source) return;
    // The sprite to change is tested first, so when both are vector sprites the message names that
    // one and the second test is not reached.
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseError(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change "
            "is a vector sprite",
            false);
        return;
    }
    if (source->m_kind == SPRITE_KIND_VECTOR) {
        RaiseError(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
            "transparency from is a vector sprite",
            false);
        return;
    }
    s->SetAlphaFromSprite(*source);
}
void SpriteSetSpeed(RValue&, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (!s) {
        ReleaseConsole.Output("Sprite id %d not found\n", index);
        return;
    }
    // Speed and its type belong together and are set in one call. No notification follows, since
    // neither affects an instance's box.
    s->m_playbackSpeed = GetArgFloat(args, 1);
    s->m_playbackSpeedType = GetArgInt32(args, 2);
}

// --- Copies and deletion -----------------------------------------------------

void SpriteDelete(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    // Three outcomes: -1 for a missing sprite, 0 for a delete that failed and 1 for success.
    // Unlike timeline_delete, a missing sprite raises no error here.
    if (!Sprite_Exists(index)) {
        result = RValue::Real(-1);
        return;
    }
    // Reported only once the sprite is known to exist, and before it is removed.
    ResourceNames_Changed();
    result = RValue::Real(Sprite_Delete(index) ? 1 : 0);
}
void SpriteDuplicate(RValue& result, CInstance*, CInstance*, int, Args args) {
    const int32_t index = GetArgInt32(args, 0);
    const CSprite* s = Sprite_Data(index);
    if (!s) {
        result = RValue::Real(-1);
        return;
    }
    // Refused kinds raise an error and leave result unwritten, whereas a missing sprite answers -1
    // without one.
    if (s->m_kind == SPRITE_KIND_SKELETON) {
        RaiseError("sprite_duplicate: not supported for skeleton based sprites", false);
        return;
    }
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        RaiseError("sprite_duplicate: not supported for vector sprites", false);
        return;
    }
    result = RValue::Real(Sprite_Duplicate(index));
}

// The kind tests of assign and merge, in their order: vector destination,
// vector source, skeleton destination, skeleton source. True when one
// refused (its message raised).
bool RefusedKinds(const char* name, const CSprite& to, const CSprite& from) {
    struct Test {
        const CSprite& sprite;
        int32_t kind;
        const char* text;
    };
    // The order of the rows is the order of the tests, and the first match ends the search. A
    // vector destination with a skeleton source is therefore reported only as a vector
    // destination. The rows hold references, so no sprite is copied.
    const Test tests[] = {
        {to, SPRITE_KIND_VECTOR,
         "not supported for vector sprites - destination sprite is a vector sprite"},
        {from, SPRITE_KIND_VECTOR,
         "not supported for vector sprites - source sprite is a vector sprite"},
        {to, SPRITE_KIND_SKELETON,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {from, SPRITE_KIND_SKELETON,
         "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const Test& t : tests) {
        if (t.sprite.m_kind != t.kind) continue;
        // The joined string is a temporary that lives until the end of this statement, which is
        // long enough for RaiseError to read its characters.
        RaiseError((std::string(name) + ": " + t.text).c_str(), false);
        return true;
    }
    return false;
}

void SpriteAssign(RValue&, CInstance*, CInstance*, int, Args args) {
    const int32_t to = GetArgInt32(args, 0), from = GetArgInt32(args, 1);
    // Both sprites must exist before RefusedKinds is called, because its arguments dereference the
    // Sprite_Data results without a further test.
    if (!Sprite_Exists(to) || !Sprite_Exists(from)) {
        RaiseError("Cannot assign to or from non-existing sprite", false);
        return;
    }
    if (RefusedKinds("sprite_assign", *Sprite_Data(to), *Sprite_Data(from))) return;
    ResourceNames_Changed();
    if (!Sprite_Assign(to, from)) RaiseError("Error assigning a sprite.", false);
    // Only the destination's instances are told, as the source sprite is merely copied from.
    NotifyChanged(to);
}
void SpriteMerge(RValue&, CInstance*, CInstance*, int, Args args) {
    const int32_t to = GetArgInt32(args, 0), from = GetArgInt32(args, 1);
    if (!Sprite_Exists(to) || !Sprite_Exists(from)) {
        RaiseError("Cannot merge to or from non-existing sprite", false);
        return;
    }
    if (RefusedKinds("sprite_merge", *Sprite_Data(to), *Sprite_Data(from))) return;
    // The existence test at the top covers these two dereferences as well.
    Sprite_Data(to)->Merge(*Sprite_Data(from));
}

// --- Prefetch and flush ------------------------------------------------------
// A frame's texture is its page entry's page, or its own texture without
// one. Prefetching uploads it; flushing draws the pending batch first (it may
// use the texture) and then releases the GL objects.

void TouchTexture(int32_t handle, bool prefetch) {
    GLTexture* t = GR_Texture_Get(handle);
    // A handle without a texture is passed over, so callers need not check handles first.
    if (!t) return;
    if (prefetch) {
        GLTexture_EnsureUploaded(t, false, -1);
    } else {
        GR_Batch_Flush();
        GLTexture_ReleaseGL(t);
    }
}

void TouchSprite(const CSprite& s, bool prefetch) {
    // A skeleton sprite counts its animation's frames; only frames with a
    // page entry or texture have anything to touch.
    const size_t frames = std::min(static_cast<size_t>(std::max(s.GetCount(), 0)),
                                   std::max(s.m_ppTPE.size(), s.m_textures.size()));
    // The inner max keeps a negative count from turning into a huge unsigned number. With 30
    // animation frames, 1 page entry and no own textures, frames is min(30, max(1, 0)) = 1 and the
    // loop runs once.
    for (int32_t f = 0; f < static_cast<int32_t>(frames); ++f) {
        // Frames that share a texture page lead to the same handle, so flushing one sprite
        // releases that page for everything else drawn from it.
        const ZKTPageEntry* e = s.GetFramePageEntry(f);
        TouchTexture(e ? e->texturePage : s.GetFrameTexture(f), prefetch);
    }
}

// One sprite: -1 (with its line) for a vector sprite, else 0; a missing
// sprite writes its line and still counts as done.
double PrefetchOrFlush(const char* name, int32_t index, bool prefetch) {
    // The name serves only the console lines, so the prefetch and flush built-ins can share this
    // path and still report under their own names.
    const CSprite* s = Sprite_Data(index);
    if (!s) {
        ReleaseConsole.Output("%s: Sprite id %d not found\n", name, index);
        return 0;
    }
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        ReleaseConsole.Output("%s: not supported for vector sprites (sprite id %d)\n", name, index);
        return -1;
    }
    TouchSprite(*s, prefetch);
    return 0;
}

// The template flag chooses both the reported name and the action, giving two handlers from one
// body.
template <bool Prefetch>
void SpritePrefetchOne(RValue& result, CInstance*, CInstance*, int, Args args) {
    result = RValue::Real(PrefetchOrFlush(Prefetch ? "sprite_prefetch" : "sprite_flush",
                                          GetArgInt32(args, 0), Prefetch));
}

template <bool Prefetch>
void SpritePrefetchMulti(RValue& result, CInstance*, CInstance*, int, Args args) {
    const char* name = Prefetch ? "sprite_prefetch_multi" : "sprite_flush_multi";
    // The answer starts as -1 and becomes 0 only at the end, so both early returns below report
    // failure without setting it again.
    result = RValue::Real(-1);
    const ArrayRow* row = ResourceArrayRow(name, args[0]);
    // ResourceArrayRow has already written the reason to the console.
    if (!row) return;
    for (int32_t i = 0; i < row->m_Length; ++i) {
        const RValue& entry = row->m_Elements[i];
        // An entry of another kind is reported with its position in the array and skipped; it does
        // not make the whole call fail.
        if (entry.Kind() != VALUE_REAL) {
            ReleaseConsole.Output("%s: array entry %d has wrong type\n", name, i);
            continue;
        }
        // The conversion drops the fraction: 3.7 selects sprite 3.
        const int32_t index = static_cast<int32_t>(entry.val);
        const CSprite* s = Sprite_Data(index);
        if (!s) {
            ReleaseConsole.Output("%s: Sprite id %d not found\n", name, index);
            continue;
        }
        // A vector sprite ends the run, unlike a missing one. For the entries 4, 7 and 9 with 7 a
        // vector sprite, sprite 4 is touched, 7 writes its line, 9 is not reached and the answer
        // stays -1. What was done for sprite 4 is not undone.
        if (s->m_kind == SPRITE_KIND_VECTOR) {
            ReleaseConsole.Output("%s: not supported for vector sprites (sprite id %d)\n", name,
                                  index);
            return;
        }
        TouchSprite(*s, Prefetch);
    }
    result = RValue::Real(0);
}

}  // namespace

// Gives the single row of a one-dimensional array, or null after writing a console line under the
// caller's name. The row still belongs to the array inside value, so the pointer is good only
// while that array lives and is not resized.
const ArrayRow* ResourceArrayRow(const char* name, const RValue& value) {
    // The kind must be known before pArray is read, because that member has a meaning only for
    // arrays.
    if (value.Kind() != VALUE_ARRAY) {
        ReleaseConsole.Output("%s: parameter should be array of sprite indices\n", name);
        return nullptr;
    }
    const RefArray* a = value.pArray;
    // The tests run from left to right and each makes the next one possible: the array, then its
    // row count and row table, then the elements of row 0. An array with two or more rows is
    // refused too.
    if (!a || a->m_RowCount != 1 || !a->m_Rows || !a->m_Rows[0].m_Elements) {
        ReleaseConsole.Output("%s: array parameter invalid\n", name);
        return nullptr;
    }
    return &a->m_Rows[0];
}

// TouchTexture is private to this file; this wrapper offers the same upload and release behaviour
// to the family's other sources.
void ResourceTouchTexture(int32_t handle, bool prefetch) {
    TouchTexture(handle, prefetch);
}

// Adds the queries and setters, then the image members, then the copying, saving and prefetch
// members, and last the speed members if the data file has them. The header flags must be loaded
// by then, as they are read here while registering.
void RegisterSpriteResourceFunctions() {
    static const ResourceRow kQueries[] = {
        {"sprite_name", SpriteName, 1},
        {"sprite_exists", SpriteExists, 1},
        {"sprite_get_name", SpriteName, 1},
        {"sprite_get_number", SpriteIntQuery<&CSprite::m_numb>, 1},
        {"sprite_get_width", SpriteIntQuery<&CSprite::m_width>, 1},
        {"sprite_get_height", SpriteIntQuery<&CSprite::m_height>, 1},
        {"sprite_get_transparent", SpriteFlagQuery<&CSprite::m_transparent>, 1},
        {"sprite_get_smooth", SpriteFlagQuery<&CSprite::m_smooth>, 1},
        {"sprite_get_preload", SpriteFlagQuery<&CSprite::m_preload>, 1},
        {"sprite_get_xoffset", SpriteIntQuery<&CSprite::m_xorigin>, 1},
        {"sprite_get_yoffset", SpriteIntQuery<&CSprite::m_yorigin>, 1},
        {"sprite_get_bbox_mode", SpriteIntQuery<&CSprite::m_bboxmode>, 1},
        {"sprite_get_bbox_left", SpriteBoxQuery<&tagZKRECT::left>, 1},
        {"sprite_get_bbox_right", SpriteBoxQuery<&tagZKRECT::right>, 1},
        {"sprite_get_bbox_top", SpriteBoxQuery<&tagZKRECT::top>, 1},
        {"sprite_get_bbox_bottom", SpriteBoxQuery<&tagZKRECT::bottom>, 1},
        {"sprite_get_precise", SpriteFlagQuery<&CSprite::m_precise>, 1},
        {"sprite_collision_mask", SpriteCollisionMask, 9},
        {"sprite_set_cache_size", AnswerZero<FixedZero::CacheSize>, 2},
        {"sprite_set_cache_size_ext", AnswerZero<FixedZero::CacheSizeExt>, 3},
        {"font_set_cache_size", AnswerZero<FixedZero::FontCacheSize>, 2},
        {"sprite_get_tpe", AnswerZero<FixedZero::GetTpe>, 2},
        {"sprite_set_offset", SpriteSetOffset, 3},
        {"sprite_set_bbox_mode", SpriteSetBboxMode, 2},
        {"sprite_set_bbox", SpriteSetBbox, 5},
        {"sprite_set_precise", SpriteSetPrecise, 2},
        {"sprite_set_alpha_from_sprite", SpriteSetAlphaFromSprite, 2},
    };
    AddResourceRows(kQueries);
    // The image members pick their own argument counts by data generation, so they register
    // through a separate function instead of rows here.
    RegisterSpriteImageFunctions();
    static const ResourceRow kCopies[] = {
        {"sprite_delete", SpriteDelete, 1},
        {"sprite_duplicate", SpriteDuplicate, 1},
        {"sprite_assign", SpriteAssign, 2},
        {"sprite_merge", SpriteMerge, 2},
        {"sprite_save", ResourceSpriteSave, 3},
        {"sprite_prefetch", SpritePrefetchOne<true>, 1},
        {"sprite_prefetch_multi", SpritePrefetchMulti<true>, 1},
        {"sprite_flush", SpritePrefetchOne<false>, 1},
        {"sprite_flush_multi", SpritePrefetchMulti<false>, 1},
    };
    AddResourceRows(kCopies);
    // For older data files the three speed names are not registered at all, rather than registered
    // to answer some default.
    if (Header_IsSecondGeneration()) {
        static const ResourceRow kSpeeds[] = {
            {"sprite_set_speed", SpriteSetSpeed, 3},
            {"sprite_get_speed_type", SpriteGetSpeedType, 1},
            {"sprite_get_speed", SpriteGetSpeed, 1},
        };
        AddResourceRows(kSpeeds);
    }
}
