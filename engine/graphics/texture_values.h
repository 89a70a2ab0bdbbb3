// Texture values: what scripts hold for the texture of a sprite frame, a
// background, a font's glyph image or a surface, and pass back to textured
// primitives, vertex buffers, models and the uv queries. A script number is
// never taken for an address: every value is looked up and validated here on
// each use.
//
// Two forms reach the takers:
//   - a plain texture handle: a small integer naming an entry of the texture
//     table (engine/graphics/texture_table.h), or -1 for none. Scripts may
//     pass these as numbers; they are live while the table entry is in use.
//   - a texture value: a pointer-kind script value (kind 3) whose 64-bit
//     payload names a slot of the registry below:
//       bits 48-63  kTextureValueTag, so no plain number or handle matches
//       bits 24-47  the slot's generation when the value was made
//       bits  0-23  the slot index
//     A slot holds what the value draws with: a texture-page entry (the
//     region of a page texture, ZKTPageEntry) and the handle of the texture
//     it lies on, or only a handle (a frame held as its own texture, a font
//     rendered into its own glyph texture, a surface).
//
// Slots belong to an owner (the sprite, background, font or surface whose
// texture they name). When the owner frees or replaces its textures it
// releases its slots, and freeing a texture handle releases every slot on
// it: the slot's generation moves on, so every value made before is stale
// and resolves to nothing. The same owner, entry and handle always give the
// same value while the slot lives, so values can be compared.
//
// A taker reads its argument with GetArgPtrOrInt and resolves it here on
// every use (never keeping the entry pointer past the call): None draws
// untextured, Handle with that texture, Entry with its page's texture
// (ref.handle), mapping coordinates through the entry where its built-in
// does so; Invalid is the taker's "Illegal texture supplied." or untextured
// drawing.
#pragma once

#include <cstdint>

struct ZKTPageEntry;

constexpr int64_t kTextureValueTag = 0x5458;  // "TX"

// What a texture argument names after validation.
enum class TextureValueKind : int32_t {
    None,     // -1: no texture
    Handle,   // a live texture handle (plain, or a value holding only a handle)
    Entry,    // a region of a page texture: entry and its page's handle
    Invalid,  // anything else: a stale value, a made-up number, a free handle
};

struct CTextureRef {
    TextureValueKind kind = TextureValueKind::None;
    const ZKTPageEntry* entry = nullptr;
    int32_t handle = -1;
};

// The value of the owner's texture: the entry on its page (entry non-null;
// handle is then the page's texture) or a texture handle alone. -1 when
// there is neither (no entry and a handle that is not live).
int64_t GR_TextureValue_Make(const void* owner, const ZKTPageEntry* entry, int32_t handle);
// Whether the number carries the tag (a value, live or stale).
inline bool GR_TextureValue_IsTagged(int64_t value) {
    return (value >> 48) == kTextureValueTag;
}
// Validates a texture argument as read by GetArgPtrOrInt.
CTextureRef GR_TextureValue_Resolve(int64_t value);
// The owner's slots become stale.
void GR_TextureValue_ReleaseOwner(const void* owner);
// Every slot whose texture is the handle becomes stale (the handle is freed).
void GR_TextureValue_ReleaseHandle(int32_t handle);
// Game end: every slot becomes stale.
void GR_TextureValue_ReleaseAll();
// Live slots (tests).
int32_t GR_TextureValue_LiveCount();

// Texture coordinates of a page entry's region on its page: left, top,
// right, bottom (single precision, over the page texture's allocated size).
// False, leaving uv alone, when the page texture is gone.
bool GR_TextureValue_EntryUVs(const ZKTPageEntry* entry, float uv[4]);
